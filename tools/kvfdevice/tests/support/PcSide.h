// The PC's side of the device's transactions, only as far as the tests of the device and the
// link need it, over the device link's calls. Each transaction opens and closes its session and
// gives the device's status, or kLinkFailed / kUnexpected.
#pragma once

#include "device/DevicePackets.h"

#include <string>
#include <utility>
#include <vector>

constexpr int kLinkFailed = 1000; // a call of the link failed
constexpr int kUnexpected = 1001; // the device answered with another packet

struct SReceivedFile {
    std::string name;
    std::string bytes;
};

// Clock, index reply and index files; status of the final status packet.
int PcConnect(SIndexReply* reply, std::vector<SReceivedFile>* files, SHORT* clockStatus = nullptr);
int PcSendBook(WORD target, const std::string& name, const std::string& bytes, const std::string& memo = {});
int PcFetchBook(WORD target, const std::string& name, std::vector<SReceivedFile>* files);
int PcDeleteBook(WORD target, const std::string& name);
int PcSendSetMember(WORD target, const std::string& folder, const SReceivedFile* index, const SReceivedFile& member);
int PcDeleteSetMember(WORD target, const std::string& folder, const std::string& name);
int PcFetchSetMember(WORD target, const std::string& folder, const std::string& name, SReceivedFile* file);

// Within an open session: one request and its reply of the given length.
int PcExchange(const std::vector<BYTE>& request, size_t replyLength, std::vector<BYTE>* reply);
int PcReadStatus(SStatusPacket* status);
int PcSendStatus(SHORT status);
