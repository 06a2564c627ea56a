// Faults the simulated device can be told to make once: at the n-th packet or bulk chunk of
// the frames it sees and sends (counted from when the fault is set), or at the first request of
// a given command.
#pragma once

#include "platform/Types.h"

#include <mutex>
#include <string>

enum class FaultAction {
    None,
    CardRemoved, // the card is taken out: the answer's status becomes -2
    Stop, // the answer's status becomes 1
    WrongCommand, // the answer carries another command
    ShortPacket, // the answer is shorter than the PC reads
    BulkFail, // the bulk transfer fails (a stall)
    NoAnswer, // the device stops answering
    PullOut, // the device is pulled out of the PC
};

enum class FaultTrigger { Packet, Chunk, Command };

struct SFault {
    FaultAction action = FaultAction::None;
    FaultTrigger trigger = FaultTrigger::Packet;
    DWORD at = 0; // the n-th packet or chunk (from 1), or the command
};

// "ACTION packet|chunk|command N" with ACTION one of removed, stop, wrongcmd, short, bulkfail,
// noanswer, pull.
bool ParseFault(const std::string& text, SFault* fault);

class CFaultScript {
public:
    void Set(const SFault& fault);
    void Clear();
    // Counts a packet of the given command (the PC's request or the device's answer) and gives
    // the action that fires at it, once.
    FaultAction OnPacket(WORD command, bool fromPc);
    FaultAction OnChunk();
    // TRUE while a fault waits to fire.
    bool IsPending();

private:
    FaultAction Fire();

    std::mutex m_lock;
    SFault m_fault;
    DWORD m_packets = 0;
    DWORD m_chunks = 0;
};
