// One session of the simulated device: the device's side of every transaction of the packet
// protocol, with the scripted faults applied to the frames as they pass.
#pragma once

#include "tools/kvfdevice/SimulatedDevice.h"

#include "device/DeviceFrame.h"
#include "device/DevicePackets.h"

class CDeviceSession {
public:
    CDeviceSession(CSimulatedDevice& device, CLocalConnection& connection) : m_device(device), m_connection(connection)
    {}
    // Serves requests until the PC closes the session, the device is pulled out or a frame breaks.
    void Run();

    // Where a bulk chunk of the PC is received in place: room bytes at bytes (at least
    // kMaxFramePayload). Next puts the chunk's length in length and leaves the frame's payload empty.
    struct SBulkRoom {
        BYTE* bytes = nullptr;
        size_t room = 0;
        DWORD length = 0;
    };

private:
    enum class Flow { Done, Aborted, Failed, Ended };

    // The PC's next frame, traced and counted; false when the session ends.
    bool Next(SDeviceFrame* frame, SBulkRoom* bulk = nullptr);
    bool Send(WORD kind, const std::vector<BYTE>& payload);
    // Answers the PC's next packet read with the packet (padded or cut to the length read);
    // statusAt: where the packet's status word lies, or 0 for packets without one.
    bool Answer(std::vector<BYTE> packet, size_t statusAt);
    bool AnswerStatus(SHORT status);
    // Applies a fault that fired; false when it ends the session.
    bool Apply(FaultAction action);
    // Reads frames without answering until the PC gives up.
    void Silent();

    bool Dispatch(const std::vector<BYTE>& packet);
    bool SetClock(const std::vector<BYTE>& packet);
    bool SendIndex();
    bool SendBook(const std::vector<BYTE>& packet);
    bool FetchBook(const std::vector<BYTE>& packet);
    bool DeleteBook(const std::vector<BYTE>& packet);
    bool SendSetMember(const std::vector<BYTE>& packet);
    bool FetchSetMember(const std::vector<BYTE>& packet);
    bool DeleteSetMember(const std::vector<BYTE>& packet);

    // Sends one file: its header, its body on the PC's reads, then takes the PC's acknowledgement.
    Flow SendFile(const std::string& path, const std::string& name);
    // Takes one file: the PC's header, its body, then answers with a status. The place of the
    // file comes from its name; set folder and book name as for CDeviceStore::PlaceOf.
    Flow ReceiveFile(CDeviceStore& store, const std::string& setFolder, std::string* bookName,
                     SDeviceIndexEntry* received);
    // The PC sent a status packet in the middle of a transfer: a status 1 stops it and is answered.
    Flow TakeAbort(const std::vector<BYTE>& packet);

    CDeviceStore* Target(WORD target, SHORT* refusal, bool writing);

    CSimulatedDevice& m_device;
    CLocalConnection& m_connection;
    FaultAction m_pending = FaultAction::None;
    bool m_chunkFailed = false;
};
