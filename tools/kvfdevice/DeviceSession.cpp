// The device's side of the packet protocol, one transaction after another.
#include "tools/kvfdevice/DeviceSession.h"

#include "platform/AtomicFile.h"
#include "platform/ByteOrder.h"
#include "platform/FileApi.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// A session with no frame for this long is given up; a silent device waits at most as long.
constexpr DWORD kIdleMs = 30000;
// The limit for sending one frame, and for receiving one that has begun to arrive while the device
// is silent.
constexpr DWORD kSendMs = 5000;

// A file being received: written beside its place and put there, flushed to disk, only when
// complete, so that a book on the device is always whole; removed unless it was put in place.
class CIncomingFile {
public:
    // An empty place gives a file that is not open. It still offers room for chunks, so a refused
    // file can be received to its end and dropped.
    CIncomingFile(const std::string& place)
    {
        if (!place.empty())
            m_open = m_writer.Begin(place.c_str(), -1, "kvfdevice");
    }
    bool IsOpen() const { return m_open; }
    // Removes what came so far, before the PC hears of the end of the transfer.
    void Discard()
    {
        m_writer.Abandon();
        m_open = false;
    }
    // Where the next chunk is received: the end of the block that goes to the file next. Chunks
    // of 4096 bytes go to the file in larger blocks.
    CDeviceSession::SBulkRoom Room()
    {
        // This works on a closed file too: m_used then stands still, and each chunk overwrites the
        // one before. The chunk does not count until Took is called.
        CDeviceSession::SBulkRoom room;
        room.bytes = m_block.data() + m_used;
        room.room = m_block.size() - m_used;
        return room;
    }
    // The chunk received at Room() is part of the file.
    void Took(size_t length)
    {
        if (!m_open)
            return;
        m_used += length;
        // After this m_used is below kBlockBytes again, so Room always has at least
        // kMaxFramePayload bytes to offer. With 4096-byte chunks a block goes out after every
        // 64th.
        if (m_used >= kBlockBytes)
            WriteBlock();
    }
    bool Place()
    {
        if (!m_open)
            return false;
        // The last block is usually not full and has not been written yet.
        WriteBlock();
        m_open = false;
        if (m_failed) {
            m_writer.Abandon();
            return false;
        }
        return m_writer.Commit();
    }

private:
    static constexpr size_t kBlockBytes = 256 * 1024;

    void WriteBlock()
    {
        DWORD written = 0;
        // A failed write is only remembered here. The PC goes on sending, and Place reports the
        // failure when the transfer is over.
        if (m_used > 0 &&
            !WriteFile(m_writer.GetHandle(), m_block.data(), static_cast<DWORD>(m_used), &written, nullptr))
            m_failed = true;
        m_used = 0;
    }

    CAtomicFileWriter m_writer;
    // The block fills to kBlockBytes and then goes out; it has room for one more chunk of any size.
    std::vector<BYTE> m_block = std::vector<BYTE>(kBlockBytes + kMaxFramePayload);
    size_t m_used = 0;
    bool m_open = false;
    bool m_failed = false;
};

bool IsIndexed(DeviceFileKind kind)
{
    return kind == DeviceFileKind::Book || kind == DeviceFileKind::ProtectedBook || kind == DeviceFileKind::Dictionary;
}

bool IsBookKind(DeviceFileKind kind) { return kind == DeviceFileKind::Book || kind == DeviceFileKind::ProtectedBook; }

} // namespace

// Waits between transactions. Dispatch runs a whole transaction, reading its further frames
// itself, so the frames seen here are first requests or leftovers. Returning ends the session.
void CDeviceSession::Run()
{
    for (;;) {
        SDeviceFrame frame;
        if (!Next(&frame) || frame.kind == kFrameClose)
            return;
        switch (frame.kind) {
        case kFramePacket:
            if (!Dispatch(frame.payload))
                return;
            break;
        case kFramePacketRequest:
            // A read with nothing to answer: an empty answer, which the PC takes as a failure.
            if (!Send(kFramePacketData, {}))
                return;
            break;
        case kFrameBulkRequest:
            if (!Send(kFrameStall, {}))
                return;
            break;
        case kFrameBulkOut:
            // Chunks the PC sent on after a transfer failed.
            break;
        default:
            return;
        }
    }
}

// Receives one frame from the PC and lets the faults act on it. With bulk given, a chunk goes
// straight into the caller's buffer and frame->payload stays empty. False means that the session
// is over.
bool CDeviceSession::Next(SDeviceFrame* frame, SBulkRoom* bulk)
{
    if (bulk) {
        DWORD length = 0;
        // The kind is not known before the frame arrives, so a packet also lands in the bulk
        // buffer. It is copied to the payload below, and bulk->length is 0 for it.
        if (!ReceiveDeviceFrameInto(m_connection, &frame->kind, bulk->bytes, bulk->room, &length, kIdleMs))
            return false;
        bulk->length = frame->kind == kFrameBulkOut ? length : 0;
        if (frame->kind == kFrameBulkOut)
            frame->payload.clear();
        else
            frame->payload.assign(bulk->bytes, bulk->bytes + length);
        m_device.Trace("pc", frame->kind, bulk->bytes, length);
    } else {
        if (!ReceiveDeviceFrame(m_connection, frame, kMaxFramePayload, kIdleMs))
            return false;
        m_device.Trace("pc", frame->kind, frame->payload);
    }
    // The device can be pulled out while this waits for a frame, so the check comes after the
    // wait.
    if (!m_device.IsPlugged())
        return false;
    FaultAction fired = FaultAction::None;
    // Only packets and incoming chunks are counted here; Answer and SendFile count what the device
    // sends.
    if (frame->kind == kFramePacket)
        fired = m_device.Faults().OnPacket(GetPacketCommand(frame->payload.data(), frame->payload.size()), true);
    else if (frame->kind == kFrameBulkOut)
        fired = m_device.Faults().OnChunk();
    if (fired == FaultAction::BulkFail && frame->kind == kFrameBulkOut) {
        // Tells ReceiveFile that the stall for this chunk has already gone out, so that it does
        // not send a second one.
        m_chunkFailed = true;
        return Send(kFrameStall, {});
    }
    return Apply(fired);
}

bool CDeviceSession::Send(WORD kind, const std::vector<BYTE>& payload)
{
    m_device.Trace("device", kind, payload);
    return SendDeviceFrame(m_connection, kind, payload.data(), payload.size(), kSendMs);
}

// Deals with an action that fired on a received frame. False ends the session; an action that can
// only show in something the device sends is kept in m_pending until then.
bool CDeviceSession::Apply(FaultAction action)
{
    switch (action) {
    case FaultAction::None:
        return true;
    case FaultAction::PullOut:
        m_device.Pull();
        return false;
    case FaultAction::NoAnswer:
        Silent();
        return false;
    default:
        m_pending = action;
        return true;
    }
}

void CDeviceSession::Silent()
{
    // The wait is cut into seconds so that Quitting is looked at between them. Each round counts
    // as one second even when a frame arrives at once, so there are at most 30 rounds.
    for (DWORD waited = 0; waited < kIdleMs && !m_device.Quitting(); waited += 1000) {
        int ready = m_connection.WaitReadable(1000);
        if (ready == 0)
            continue;
        SDeviceFrame frame;
        if (ready < 0 || !ReceiveDeviceFrame(m_connection, &frame, kMaxFramePayload, kSendMs) ||
            frame.kind == kFrameClose)
            return;
        // Frames are read and traced but get no answer, so to the PC the device seems connected
        // and mute.
        m_device.Trace("pc", frame.kind, frame.payload);
    }
}

// Sends a packet once the PC asks to read one. statusAt is the offset of the packet's status
// field, or 0 if it has none; offset 0 holds the command, so it can never be a status.
bool CDeviceSession::Answer(std::vector<BYTE> packet, size_t statusAt)
{
    SDeviceFrame request;
    for (;;) {
        if (!Next(&request))
            return false;
        if (request.kind == kFramePacketRequest)
            break;
        // Chunks the PC had already sent before it learned of a failure are skipped; any other
        // frame breaks the order of the protocol.
        if (request.kind != kFrameBulkOut)
            return false;
    }
    DWORD wanted = 0;
    // The length comes from the PC and sets the size of the packet below, so it is limited first.
    if (!GetFrameValue(request, &wanted) || wanted > kMaxFramePayload)
        return false;
    FaultAction fired = m_device.Faults().OnPacket(GetPacketCommand(packet.data(), packet.size()), false);
    if (fired == FaultAction::PullOut || fired == FaultAction::NoAnswer)
        return Apply(fired);
    // An action that fires at this very answer goes before one kept from earlier.
    FaultAction action = fired != FaultAction::None ? fired : m_pending;
    bool used = true;
    bool cut = false;
    switch (action) {
    case FaultAction::CardRemoved:
        // A packet without a status field cannot tell the PC that the card is gone, so the action
        // waits for one that has it.
        used = statusAt != 0;
        if (used) {
            StoreLE16(packet.data() + statusAt, static_cast<WORD>(kDeviceStatusCardMissing));
            // The card stays out from here on, so later requests for it are refused and the free
            // space in a status becomes 0.
            m_device.SetCard(CardState::Absent);
        }
        break;
    case FaultAction::Stop:
        used = statusAt != 0;
        if (used)
            StoreLE16(packet.data() + statusAt, static_cast<WORD>(kDeviceStatusStop));
        break;
    case FaultAction::WrongCommand:
        StoreLE16(packet.data(), static_cast<WORD>(LoadLE16(packet.data()) + 1));
        break;
    case FaultAction::ShortPacket:
        cut = true;
        break;
    // A BulkFail fits no packet; it stays unused here and strikes at the next chunk.
    default:
        used = false;
        break;
    }
    // An action that could not show is kept, and a kept one that has now shown is dropped. If a
    // new action showed, an older one goes on waiting.
    if (fired != FaultAction::None && !used)
        m_pending = fired;
    else if (fired == FaultAction::None && used)
        m_pending = FaultAction::None;
    // The PC gets exactly the length it asked for, filled up with zeros. A short packet has half:
    // 32 bytes if 64 were wanted.
    packet.resize(cut ? wanted / 2 : wanted, 0);
    return Send(kFramePacketData, packet);
}

bool CDeviceSession::AnswerStatus(SHORT status)
{
    SStatusPacket packet;
    packet.status = status;
    packet.memoryFree = m_device.Store(kTargetMemory)->Free();
    packet.cardFree = m_device.Card() == CardState::Absent ? 0 : m_device.Store(kTargetCard)->Free();
    // The status lies at offset 4 of a status packet, where Answer can replace it with that of a
    // fault.
    return Answer(BuildStatusPacket(packet), 4);
}

// Gives the store a request names, or null with the status to refuse with. *refusal is 3 even when
// a store is returned, so the caller must set the good status itself once its own checks pass.
CDeviceStore* CDeviceSession::Target(WORD target, SHORT* refusal, bool writing)
{
    *refusal = 3;
    if (target == kTargetMemory)
        return m_device.Store(kTargetMemory);
    if (target != kTargetCard)
        return nullptr;
    CardState card = m_device.Card();
    if (card == CardState::Absent) {
        *refusal = kDeviceStatusCardMissing;
        return nullptr;
    }
    // A write-protected card can still be read from; a request that would change it is refused
    // with the general status 3.
    if (writing && card == CardState::Protected)
        return nullptr;
    return m_device.Store(kTargetCard);
}

// The result says whether the session goes on, not whether the request succeeded: a refusal that
// reached the PC gives true.
bool CDeviceSession::Dispatch(const std::vector<BYTE>& packet)
{
    switch (GetPacketCommand(packet.data(), packet.size())) {
    case kPacketSetClock:
        return SetClock(packet);
    case kPacketIndexRequest:
        return SendIndex();
    case kPacketSendBook:
        return SendBook(packet);
    case kPacketFetchBook:
        return FetchBook(packet);
    case kPacketDeleteBook:
        return DeleteBook(packet);
    case kPacketSendSetMember:
        return SendSetMember(packet);
    case kPacketFetchSetMember:
        return FetchSetMember(packet);
    case kPacketDeleteSetMember:
        return DeleteSetMember(packet);
    case kPacketStatus:
        // An acknowledgement needs no answer; a stop outside a transfer is answered.
        return TakeAbort(packet) != Flow::Ended;
    default:
        return AnswerStatus(3);
    }
}

// Takes a status the PC sends where a chunk, a request or an acknowledgement could come. Status OK
// is an acknowledgement and gives Done; any other breaks the transfer off, is answered with OK and
// gives Aborted. Ended means that the session cannot go on.
CDeviceSession::Flow CDeviceSession::TakeAbort(const std::vector<BYTE>& packet)
{
    SStatusPacket status;
    if (!ParseStatusPacket(packet.data(), packet.size(), &status))
        return Flow::Ended;
    if (status.status == kDeviceStatusOk)
        return Flow::Done;
    return AnswerStatus(kDeviceStatusOk) ? Flow::Aborted : Flow::Ended;
}

bool CDeviceSession::SetClock(const std::vector<BYTE>& packet)
{
    SSetClockPacket clock;
    if (!ParseSetClockPacket(packet.data(), packet.size(), &clock))
        return AnswerStatus(3);
    // A locked device or one on battery says so first; the status set for the clock counts only in
    // normal mode.
    switch (m_device.Mode()) {
    case DeviceMode::Locked:
        return AnswerStatus(kDeviceStatusLocked);
    case DeviceMode::Battery:
        return AnswerStatus(kDeviceStatusOnBattery);
    case DeviceMode::Normal:
        break;
    }
    return AnswerStatus(m_device.ClockStatus());
}

bool CDeviceSession::SendIndex()
{
    CardState card = m_device.Card();
    bool hasCard = card != CardState::Absent;
    SIndexReply reply;
    reply.fileCount = hasCard ? kMaxIndexFiles : kMinIndexFiles;
    reply.memoryFree = m_device.Store(kTargetMemory)->Free();
    reply.cardFree = hasCard ? m_device.Store(kTargetCard)->Free() : 0;
    reply.cardPresent = hasCard ? 1 : 0;
    reply.cardWriteProtected = card == CardState::Protected ? 1 : 0;
    int announced = m_device.IndexFileCount();
    // A count set on the device replaces the natural one in the reply; a negative value means that
    // none is set.
    if (announced >= 0)
        reply.fileCount = static_cast<WORD>(announced);
    if (!Answer(BuildIndexReply(reply), 0))
        return false;
    // A larger announced count does not lead past the files that exist. Files 0 and 1 are the
    // memory's table and tag file, the next two the card's.
    for (WORD i = 0; i < std::min<WORD>(reply.fileCount, kMaxIndexFiles); ++i) {
        CDeviceStore* store = m_device.Store(i < 2 ? kTargetMemory : kTargetCard);
        std::string name = i % 2 == 0 ? "MgrTbl.dat" : "MgrTag.dat";
        Flow flow = SendFile(store->BooklistFolder() + name, name);
        if (flow == Flow::Ended)
            return false;
        // A failed or stopped file ends this transaction without the closing status, but the
        // session waits for the next request.
        if (flow != Flow::Done)
            return true;
    }
    return AnswerStatus(kDeviceStatusOk);
}

// Sends a header as an answer, then a chunk for each bulk request, and last takes the PC's
// acknowledgement. Failed and Aborted leave the session usable; Ended does not.
CDeviceSession::Flow CDeviceSession::SendFile(const std::string& path, const std::string& name)
{
    std::ifstream in(path, std::ios::binary);
    std::error_code error;
    uintmax_t size = fs::file_size(path, error);
    SFileHeader header;
    // A file whose size cannot be read is announced with 0 bytes. The loop is then skipped, but
    // the acknowledgement is still awaited.
    header.size = static_cast<DWORD>(error ? 0 : size);
    header.name = name;
    std::vector<BYTE> packet;
    if (!BuildFileHeader(header, &packet))
        return AnswerStatus(3) ? Flow::Failed : Flow::Ended;
    if (!Answer(packet, 0))
        return Flow::Ended;
    DWORD sent = 0;
    while (sent < header.size) {
        SDeviceFrame frame;
        if (!Next(&frame))
            return Flow::Ended;
        // The PC can send a status instead of asking for the next chunk.
        if (frame.kind == kFramePacket)
            return TakeAbort(frame.payload);
        DWORD wanted = 0;
        if (frame.kind != kFrameBulkRequest || !GetFrameValue(frame, &wanted))
            return Flow::Ended;
        // Next counts only the chunks that come in, so those going out are counted here, before
        // they are sent.
        FaultAction fired = m_device.Faults().OnChunk();
        // A BulkFail that fired at a packet waited for a chunk. The swap takes it and leaves
        // m_pending at None in one step.
        if (fired == FaultAction::None && m_pending == FaultAction::BulkFail)
            std::swap(fired, m_pending);
        if (fired == FaultAction::BulkFail)
            return Send(kFrameStall, {}) ? Flow::Failed : Flow::Ended;
        if (fired == FaultAction::PullOut || fired == FaultAction::NoAnswer) {
            Apply(fired);
            return Flow::Ended;
        }
        // A chunk is never longer than the PC asked for, than what is left of the file or than the
        // protocol's chunk length.
        DWORD length = std::min<DWORD>({wanted, header.size - sent, static_cast<DWORD>(kBulkChunkLength)});
        // The missing half is not lost: sent counts what really went out, so the next chunk
        // continues from there.
        if (fired == FaultAction::ShortPacket)
            length /= 2;
        else if (fired != FaultAction::None)
            m_pending = fired;
        std::vector<BYTE> chunk(length);
        in.read(reinterpret_cast<char*>(chunk.data()), length);
        // The file can end before the announced size; only the bytes really read are sent.
        chunk.resize(static_cast<size_t>(in.gcount()));
        if (!Send(kFrameBulkIn, chunk))
            return Flow::Ended;
        // An empty chunk would leave sent unchanged and the loop without an end, so the transfer
        // fails.
        if (chunk.empty())
            return Flow::Failed;
        sent += static_cast<DWORD>(chunk.size());
    }
    SDeviceFrame acknowledgement;
    if (!Next(&acknowledgement) || acknowledgement.kind != kFramePacket)
        return Flow::Ended;
    return TakeAbort(acknowledgement.payload);
}

// Receives a header and its chunks, puts the file in place and answers with a status. Outside a
// set, an empty *bookName means that the book itself is expected; its name is stored there when it
// has arrived, so that the next file is taken as its memo.
CDeviceSession::Flow CDeviceSession::ReceiveFile(CDeviceStore& store, const std::string& setFolder,
                                                 std::string* bookName, SDeviceIndexEntry* received)
{
    SDeviceFrame frame;
    if (!Next(&frame) || frame.kind != kFramePacket)
        return Flow::Ended;
    if (GetPacketCommand(frame.payload.data(), frame.payload.size()) == kPacketStatus)
        return TakeAbort(frame.payload);
    SFileHeader header;
    // A file that is refused here is still received to its last chunk and answered with 3 only
    // then, because the PC sends its chunks without waiting for an answer to the header.
    bool good = ParseFileHeader(frame.payload.data(), frame.payload.size(), &header);
    DeviceFileKind kind = good ? GetDeviceFileKind(header.name) : DeviceFileKind::Other;
    // A book transaction brings a book or a dictionary, then the book's memo; a set member
    // transaction the set's index file and members.
    if (setFolder.empty())
        good = good && (bookName->empty() ? kind != DeviceFileKind::Memo && kind != DeviceFileKind::SetIndex
                                          : kind == DeviceFileKind::Memo);
    std::string place = good ? store.PlaceOf(header.name, setFolder, *bookName) : std::string();
    good = good && !place.empty() && header.size <= store.Free();
    // For a refused file the empty place keeps anything from being created.
    CIncomingFile file(good ? place : std::string());
    good = good && file.IsOpen();
    DWORD got = 0;
    while (got < header.size) {
        SBulkRoom chunk = file.Room();
        if (!Next(&frame, &chunk))
            return Flow::Ended;
        if (frame.kind == kFramePacket) {
            file.Discard();
            return TakeAbort(frame.payload);
        }
        // A chunk beyond the announced size ends the session, so got never passes header.size and
        // the subtraction cannot wrap.
        if (frame.kind != kFrameBulkOut || chunk.length > header.size - got)
            return Flow::Ended;
        // The stall for m_chunkFailed was sent in Next. A BulkFail that waited in m_pending has
        // sent none yet, so it is sent here.
        if (m_chunkFailed || m_pending == FaultAction::BulkFail) {
            file.Discard();
            if (!m_chunkFailed && !Send(kFrameStall, {}))
                return Flow::Ended;
            m_chunkFailed = false;
            m_pending = FaultAction::None;
            return Flow::Failed;
        }
        if (good)
            file.Took(chunk.length);
        got += chunk.length;
    }
    // The file is put in place before the status goes out, so OK tells the PC that it is there.
    good = good && file.Place();
    if (good) {
        if (setFolder.empty() && bookName->empty())
            *bookName = header.name;
        received->setFolder = setFolder;
        received->name = header.name;
        received->path = place;
        received->size = header.size;
        // Memos and a set's index file are stored but not listed.
        if (IsIndexed(kind))
            store.Index().Added(*received);
    }
    // A CardRemoved that fires at this very answer takes the card out inside Answer, so the check
    // for a missing card has to come after it.
    if (!AnswerStatus(good ? kDeviceStatusOk : 3))
        return Flow::Ended;
    // A card taken out as the file arrived takes the file with it.
    if (good && store.IsCard() && m_device.Card() == CardState::Absent) {
        std::error_code error;
        fs::remove(place, error);
        // The entry was added before the answer, so it is taken back together with the file.
        if (IsIndexed(kind))
            store.Index().Removed(setFolder, header.name);
        return Flow::Failed;
    }
    return good ? Flow::Done : Flow::Failed;
}

// Answers the request first and receives the files, a book or dictionary and perhaps its memo,
// only if that answer was OK. A file that fails ends the transaction, and the rest is not awaited.
bool CDeviceSession::SendBook(const std::vector<BYTE>& packet)
{
    SSendBookRequest request;
    SSendBookReply reply;
    reply.status = 3;
    CDeviceStore* store = nullptr;
    if (ParseSendBookRequest(packet.data(), packet.size(), &request)) {
        store = Target(request.target, &reply.status, true);
        // On any failure here the reply keeps the status from Target: 3, or card missing.
        if (store && request.fileCount >= 1 && request.fileCount <= 2 && request.totalBytes <= store->Free())
            reply.status = kDeviceStatusOk;
    }
    if (!Answer(BuildSendBookReply(reply), 4))
        return false;
    if (reply.status != kDeviceStatusOk)
        return true;
    // Lives across both rounds: empty for the first file, the book's name for the second.
    std::string bookName;
    for (WORD i = 0; i < request.fileCount; ++i) {
        SDeviceIndexEntry entry;
        entry.date = request.date;
        entry.categoryId = request.categoryId;
        Flow flow = ReceiveFile(*store, std::string(), &bookName, &entry);
        if (flow == Flow::Ended)
            return false;
        if (flow != Flow::Done)
            return true;
    }
    return true;
}

bool CDeviceSession::FetchBook(const std::vector<BYTE>& packet)
{
    SBookNameRequest request;
    SFetchReply reply;
    reply.status = 3;
    std::vector<std::pair<std::string, std::string>> files;
    if (ParseFetchBookRequest(packet.data(), packet.size(), &request)) {
        CDeviceStore* store = Target(request.target, &reply.status, false);
        DeviceFileKind kind = GetDeviceFileKind(request.name);
        std::string place = store ? store->PlaceOf(request.name, std::string(), std::string()) : std::string();
        std::error_code error;
        // A memo cannot be fetched by its own name; it comes only along with its book.
        if (!place.empty() && (IsBookKind(kind) || kind == DeviceFileKind::Dictionary) &&
            fs::is_regular_file(place, error)) {
            files.emplace_back(place, request.name);
            std::string memo = CDeviceStore::MemoNameOf(request.name);
            std::string memoPlace = store->PlaceOf(memo, std::string(), request.name);
            // A book without a memo is no failure; the reply then announces one file instead of
            // two.
            if (IsBookKind(kind) && fs::is_regular_file(memoPlace, error))
                files.emplace_back(memoPlace, memo);
            reply.status = kDeviceStatusOk;
        }
    }
    reply.fileCount = static_cast<WORD>(files.size());
    if (!Answer(BuildFetchReply(reply), 6))
        return false;
    if (reply.status != kDeviceStatusOk)
        return true;
    for (const auto& [path, name] : files) {
        Flow flow = SendFile(path, name);
        if (flow == Flow::Ended)
            return false;
        if (flow != Flow::Done)
            return true;
    }
    return AnswerStatus(kDeviceStatusOk);
}

bool CDeviceSession::DeleteBook(const std::vector<BYTE>& packet)
{
    SBookNameRequest request;
    SHORT status = 3;
    if (ParseDeleteBookRequest(packet.data(), packet.size(), &request)) {
        // Without a store, status now holds the reason for the refusal, and the code below leaves
        // it alone.
        CDeviceStore* store = Target(request.target, &status, true);
        std::string place = store ? store->PlaceOf(request.name, std::string(), std::string()) : std::string();
        DeviceFileKind kind = GetDeviceFileKind(request.name);
        std::error_code error;
        // Only the memory can hold built-in files; a file of the same name on the card can be
        // deleted.
        bool builtIn = request.target == kTargetMemory && store && store->IsBuiltIn(request.name);
        // remove gives false when there was no such file, so deleting an unknown book is answered
        // with 3.
        if (!place.empty() && IsIndexed(kind) && !builtIn && fs::remove(place, error)) {
            // The memo goes with its book. A book that has none is still deleted successfully, as
            // this result is not looked at.
            if (IsBookKind(kind))
                fs::remove(store->PlaceOf(CDeviceStore::MemoNameOf(request.name), std::string(), request.name), error);
            store->Index().Removed(std::string(), request.name);
            status = kDeviceStatusOk;
        } else if (store) {
            status = 3;
        }
    }
    return AnswerStatus(status);
}

bool CDeviceSession::SendSetMember(const std::vector<BYTE>& packet)
{
    SSendSetMemberRequest request;
    SHORT status = 3;
    CDeviceStore* store = nullptr;
    // Both names become parts of paths below, so anything but plain file names is refused before a
    // folder is made.
    if (ParseSendSetMemberRequest(packet.data(), packet.size(), &request) && IsPlainFileName(request.setFolder) &&
        IsPlainFileName(request.name)) {
        store = Target(request.target, &status, true);
        if (store && request.totalBytes <= store->Free())
            status = kDeviceStatusOk;
        else if (store)
            status = 3;
    }
    if (!AnswerStatus(status))
        return false;
    if (status != kDeviceStatusOk)
        return true;
    std::error_code error;
    fs::path folder = fs::path(store->DictionaryFolder()) / request.setFolder;
    // True only if the folder was made just now. A set that was there before gives false, so the
    // cleanup below never removes it.
    bool created = fs::create_directory(folder, error);
    std::string member = (folder / request.name).string();
    Flow flow = Flow::Done;
    // Round 0 receives the set's index file and round 1 the member. Without an index file the
    // count starts at 1, so one file is awaited.
    for (int i = request.withIndex ? 0 : 1; i < 2 && flow == Flow::Done; ++i) {
        SDeviceIndexEntry entry;
        entry.categoryId = request.categoryId;
        // ReceiveFile stores a name only outside a set, so this copy merely fills the parameter.
        std::string unused = request.name;
        flow = ReceiveFile(*store, request.setFolder, &unused, &entry);
    }
    // A set folder this transaction made goes again when its member did not come.
    if (created && !fs::exists(member, error))
        fs::remove_all(folder, error);
    // A failed or stopped transfer has already been dealt with in ReceiveFile, so only a broken
    // session gives false.
    return flow != Flow::Ended;
}

bool CDeviceSession::FetchSetMember(const std::vector<BYTE>& packet)
{
    SSetMemberRequest request;
    SHORT status = 3;
    std::string place;
    if (ParseFetchSetMemberRequest(packet.data(), packet.size(), &request)) {
        CDeviceStore* store = Target(request.target, &status, false);
        place = store ? store->PlaceOf(request.name, request.setFolder, std::string()) : std::string();
        std::error_code error;
        // A missing store keeps the status from Target, so the PC can tell a missing card from a
        // missing file.
        status = store ? (!place.empty() && fs::is_regular_file(place, error) ? kDeviceStatusOk : 3) : status;
    }
    if (!AnswerStatus(status))
        return false;
    if (status != kDeviceStatusOk)
        return true;
    Flow flow = SendFile(place, request.name);
    if (flow == Flow::Ended)
        return false;
    // The closing status goes out only after a complete transfer; after a failed or stopped one
    // the session goes on without it.
    return flow != Flow::Done || AnswerStatus(kDeviceStatusOk);
}

bool CDeviceSession::DeleteSetMember(const std::vector<BYTE>& packet)
{
    SSetMemberRequest request;
    SHORT status = 3;
    if (ParseDeleteSetMemberRequest(packet.data(), packet.size(), &request)) {
        CDeviceStore* store = Target(request.target, &status, true);
        std::string place = store ? store->PlaceOf(request.name, request.setFolder, std::string()) : std::string();
        bool builtIn = request.target == kTargetMemory && store && store->IsBuiltIn(request.name);
        std::error_code error;
        // With a store found, every refusal below is the general 3.
        if (store)
            status = 3;
        // Only a dictionary can be deleted this way; the set's index file stays until the whole
        // folder goes.
        if (!place.empty() && !builtIn && GetDeviceFileKind(request.name) == DeviceFileKind::Dictionary &&
            fs::remove(place, error)) {
            store->Index().Removed(request.setFolder, request.name);
            // The set goes with its last member.
            fs::path folder = fs::path(place).parent_path();
            // Other files, such as the index file, do not count as members, so they cannot keep an
            // otherwise empty set alive.
            bool anyMember = false;
            for (const auto& item : fs::directory_iterator(folder, error))
                anyMember =
                    anyMember || GetDeviceFileKind(item.path().filename().string()) == DeviceFileKind::Dictionary;
            if (!anyMember)
                fs::remove_all(folder, error);
            status = kDeviceStatusOk;
        }
    }
    return AnswerStatus(status);
}
