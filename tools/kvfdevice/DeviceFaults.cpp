// The simulated device's scripted faults.
#include "tools/kvfdevice/DeviceFaults.h"

#include <sstream>

// Fills *fault only when the whole description is accepted; on false it keeps its old value.
// "short packet 3" gives ShortPacket at the third packet.
bool ParseFault(const std::string& text, SFault* fault)
{
    static const struct {
        const char* name;
        FaultAction action;
    } kActions[] = {
        {"removed", FaultAction::CardRemoved},   {"stop", FaultAction::Stop},
        {"wrongcmd", FaultAction::WrongCommand}, {"short", FaultAction::ShortPacket},
        {"bulkfail", FaultAction::BulkFail},     {"noanswer", FaultAction::NoAnswer},
        {"pull", FaultAction::PullOut},
    };
    std::istringstream in(text);
    std::string action, trigger;
    long long at = 0;
    // The number is read into a wider type so that its range can be checked before it is narrowed
    // to a DWORD. Counting starts at 1, so 0 could never fire and is refused.
    if (!(in >> action >> trigger >> at) || at <= 0 || at > 0xFFFFFFFFLL)
        return false;
    SFault parsed;
    // An unknown word leaves the action at None, the default of SFault, which the check after the
    // loop refuses.
    for (const auto& entry : kActions) {
        if (action == entry.name)
            parsed.action = entry.action;
    }
    if (parsed.action == FaultAction::None)
        return false;
    if (trigger == "packet")
        parsed.trigger = FaultTrigger::Packet;
    else if (trigger == "chunk")
        parsed.trigger = FaultTrigger::Chunk;
    else if (trigger == "command")
        parsed.trigger = FaultTrigger::Command;
    else
        return false;
    parsed.at = static_cast<DWORD>(at);
    *fault = parsed;
    return true;
}

// Replaces a fault that still waits and starts both counts again, so its number is counted from
// this call.
void CFaultScript::Set(const SFault& fault)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_fault = fault;
    m_packets = 0;
    m_chunks = 0;
}

void CFaultScript::Clear() { Set(SFault()); }

// The caller must hold m_lock; the mutex is not recursive, so this must not lock it again. The
// fault is cleared before the action is returned, so it fires once.
FaultAction CFaultScript::Fire()
{
    FaultAction action = m_fault.action;
    m_fault = SFault();
    return action;
}

FaultAction CFaultScript::OnPacket(WORD command, bool fromPc)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_fault.action == FaultAction::None)
        return FaultAction::None;
    // Requests and answers share this count: with a fault set before a plain request, the request
    // is packet 1 and its answer packet 2.
    ++m_packets;
    if (m_fault.trigger == FaultTrigger::Packet && m_packets == m_fault.at)
        return Fire();
    // Only the PC's request fires a command fault; an answer that carries the same command passes.
    if (m_fault.trigger == FaultTrigger::Command && fromPc && command == m_fault.at)
        return Fire();
    return FaultAction::None;
}

FaultAction CFaultScript::OnChunk()
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_fault.action == FaultAction::None)
        return FaultAction::None;
    ++m_chunks;
    if (m_fault.trigger == FaultTrigger::Chunk && m_chunks == m_fault.at)
        return Fire();
    return FaultAction::None;
}

bool CFaultScript::IsPending()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_fault.action != FaultAction::None;
}
