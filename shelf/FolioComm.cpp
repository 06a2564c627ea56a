// The device link's connection, status packets and notices.
#include "shelf/FolioComm.h"

#include "device/DevCtl.h"
#include "device/DevicePackets.h"
#include "platform/AtomicFile.h"
#include "platform/Exception.h"
#include "platform/File.h"
#include "platform/FileApi.h"
#include "platform/Interlocked.h"
#include "shelf/MgrContentsTbl.h"
#include "shelf/PCHDDStorage.h"

#include <algorithm>
#include <ctime>
#include <memory>
#include <vector>

// Can change while a session runs: a status packet that reports no card turns it to
// DEVICE_LINK_NO_CARD. At DEVICE_LINK_NOT_CONNECTED every Transaction is refused. Atomic, so it
// can also be read without DeviceLinkLock.
std::atomic<int> DeviceLinkState{DEVICE_LINK_NOT_CONNECTED};
// Held for a whole connection attempt or transaction, so the packets of two exchanges cannot mix
// on the link.
CCriticalSection DeviceLinkLock;

namespace {

std::unique_ptr<CFolioComm>& TheLink()
{
    static std::unique_ptr<CFolioComm> link;
    return link;
}

// The session of one transaction or connection attempt, closed on every way out.
class CDeviceSession {
public:
    void Open() { m_open = true; }
    ~CDeviceSession()
    {
        if (m_open)
            DevCtlCloseSession();
    }

private:
    bool m_open = false;
};

} // namespace

CFolioComm* CFolioComm::Instance(const char* dataRoot)
{
    std::unique_ptr<CFolioComm>& link = TheLink();
    // The first call makes the link and fixes its folders; the dataRoot of later calls is ignored.
    // The callback is registered after the link is in place, so a notice finds its target.
    if (!link) {
        link.reset(new CFolioComm(dataRoot));
        DevCtlSetNotifyCallback(&CFolioComm::DeviceCallback);
    }
    return link.get();
}

CFolioComm::CFolioComm(const char* dataRoot)
    : m_memoryIndexFolder(CString(dataRoot) + "/DATA/TEMP/QUILLO_RAM/"),
      m_cardIndexFolder(CString(dataRoot) + "/DATA/TEMP/QUILLO_FP/")
{}

CFolioComm::~CFolioComm() { ReleaseLink(); }

void CFolioComm::ReleaseLink()
{
    // exchange gives the old value and sets the new one in a single step: of several calls just
    // one reaches DevCtlRelease, so the destructor may follow an earlier ReleaseLink.
    if (!m_released.exchange(true))
        DevCtlRelease();
}

void CFolioComm::AcquireLink()
{
    if (m_released.exchange(false))
        DevCtlSetNotifyCallback(&CFolioComm::DeviceCallback);
}

// An answer from 0 up counts as present here and in Transaction, while ConnectDevice goes on only
// with exactly 0.
BOOL CFolioComm::IsDevicePresent() { return DevCtlIsDevicePresent() >= 0; }

void CFolioComm::PostDeviceNotice(WPARAM code, LPARAM lParam)
{
    // Read once, so the window tested is the window posted to. PostMessage does not wait for the
    // window's thread, so a notice can be sent with DeviceLinkLock held.
    HWND window = m_noticeWindow.load();
    if (window && ::IsWindow(window))
        ::PostMessage(window, UM_DEVICE_NOTICE, code, lParam);
}

void CFolioComm::DeviceCallback(int argument)
{
    CFolioComm* link = TheLink().get();
    // The notice carries 0 or a negative number: 0 stays 0, -3 stays -3, and 4 becomes -1.
    if (link)
        link->PostDeviceNotice(DEVICE_NOTICE_CHANGE, argument == 0 ? 0 : (argument < 0 ? argument : -1));
}

int CFolioComm::ReadStatusPacket(SHORT* status)
{
    BYTE bytes[kStatusPacketLength] = {};
    if (DevCtlReceivePacket(bytes, sizeof(bytes)) != 0)
        return DEVICE_RESULT_LINK_FAILED;
    SStatusPacket packet;
    if (!ParseStatusPacket(bytes, sizeof(bytes), &packet))
        return DEVICE_RESULT_FAILED;
    // Stored before the switch, so a caller that gets DEVICE_RESULT_FAILED can still see which
    // status caused it, as SetClock does. When no packet could be received or parsed, *status
    // stays untouched.
    if (status)
        *status = packet.status;
    switch (packet.status) {
    case kDeviceStatusOk:
        m_memoryFree = packet.memoryFree;
        m_cardFree = packet.cardFree;
        return DEVICE_RESULT_OK;
    case kDeviceStatusStop:
        return DEVICE_RESULT_CANCELLED;
    case kDeviceStatusCardMissing:
        DeviceLinkState = DEVICE_LINK_NO_CARD;
        return DEVICE_RESULT_CARD_MISSING;
    default:
        return DEVICE_RESULT_FAILED;
    }
}

BOOL CFolioComm::SendStatus(SHORT status)
{
    SStatusPacket packet;
    packet.status = status;
    std::vector<BYTE> bytes = BuildStatusPacket(packet);
    return DevCtlSendPacket(bytes.data(), static_cast<int>(bytes.size())) == 0;
}

void CFolioComm::SendStop()
{
    // The answer is read so that it does not stay in the link and get taken for the reply to the
    // next request. Its value is dropped, because the caller already has its own result to return.
    if (SendStatus(kDeviceStatusStop))
        ReadStatusPacket(nullptr);
}

int CFolioComm::ConnectDevice()
{
    CSingleLock lock(&DeviceLinkLock, TRUE);
    if (DeviceLinkState != DEVICE_LINK_NOT_CONNECTED)
        return 3;
    if (DevCtlIsDevicePresent() != 0)
        return DeviceLinkState;
    CDeviceSession session;
    if (DevCtlOpenSession() != 0)
        return DeviceLinkState;
    session.Open();
    // The assignment is needed although the attempt began as not connected: a status packet read
    // on the way may have set DEVICE_LINK_NO_CARD. On success DownloadIndex has set the state.
    if (!SetClock() || !DownloadIndex())
        return DeviceLinkState = DEVICE_LINK_NOT_CONNECTED;
    if (DeviceLinkState == DEVICE_LINK_CARD)
        PostDeviceNotice(DEVICE_NOTICE_CARD_INSIDE, 0);
    return DeviceLinkState;
}

void CFolioComm::DisconnectDevice()
{
    CSingleLock lock(&DeviceLinkLock, TRUE);
    DeviceLinkState = DEVICE_LINK_NOT_CONNECTED;
}

BOOL CFolioComm::SetClock()
{
    SSetClockPacket clock;
    clock.time = static_cast<DWORD>(std::time(nullptr));
    std::vector<BYTE> packet = BuildSetClockPacket(clock);
    if (DevCtlSendPacket(packet.data(), static_cast<int>(packet.size())) != 0)
        return FALSE;
    SHORT status = 0;
    int result = ReadStatusPacket(&status);
    if (result == DEVICE_RESULT_OK)
        return TRUE;
    // DEVICE_RESULT_FAILED is what ReadStatusPacket gives for each status it has no case for, so
    // the clock's own statuses arrive this way and are told apart by their raw value. Link
    // failure, stop and missing card end here.
    if (result != DEVICE_RESULT_FAILED)
        return FALSE;
    if (status == kDeviceStatusClockAccepted)
        return TRUE;
    if (status == kDeviceStatusLocked)
        PostDeviceNotice(DEVICE_NOTICE_LOCKED, 0);
    else if (status == kDeviceStatusOnBattery)
        PostDeviceNotice(DEVICE_NOTICE_ON_BATTERY, 0);
    return FALSE;
}

BOOL CFolioComm::DownloadIndex()
{
    std::vector<BYTE> request = BuildIndexRequest();
    BYTE bytes[kIndexReplyReadLength] = {};
    SIndexReply reply;
    // The range check keeps fileCount within the destinations array indexed below.
    if (DevCtlSendPacket(request.data(), static_cast<int>(request.size())) != 0 ||
        DevCtlReceivePacket(bytes, sizeof(bytes)) != 0 || !ParseIndexReply(bytes, sizeof(bytes), &reply) ||
        reply.fileCount < kMinIndexFiles || reply.fileCount > kMaxIndexFiles)
        return FALSE;
    m_cardWriteProtected = reply.cardWriteProtected > 0 ? TRUE : FALSE;
    // Files are matched by position, not by the name in their headers: the memory's pair comes
    // first and the card's pair second. With fileCount 2 the card's two are not received, and the
    // second loop removes the old ones.
    const CString destinations[kMaxIndexFiles] = {m_memoryIndexFolder + "MgrTbl.dat",
                                                  m_memoryIndexFolder + "MgrTag.dat", m_cardIndexFolder + "MgrTbl.dat",
                                                  m_cardIndexFolder + "MgrTag.dat"};
    for (WORD i = 0; i < reply.fileCount; ++i) {
        if (!ReceiveIndexFile(destinations[i]))
            return FALSE;
    }
    // No stale card index stays when the device has no card.
    for (WORD i = reply.fileCount; i < kMaxIndexFiles; ++i) {
        ::SetFileAttributes(destinations[i], FILE_ATTRIBUTE_NORMAL);
        ::DeleteFile(destinations[i]);
    }
    // The device closes the exchange with its own status, and the link state is set only after
    // that. The free space values this packet brought are then replaced by those of the index
    // reply.
    if (ReadStatusPacket(nullptr) != DEVICE_RESULT_OK)
        return FALSE;
    m_memoryFree = reply.memoryFree;
    m_cardFree = reply.cardFree;
    DeviceLinkState = reply.cardPresent == 0 ? DEVICE_LINK_NO_CARD : DEVICE_LINK_CARD;
    return TRUE;
}

BOOL CFolioComm::ReceiveIndexFile(const CString& destination)
{
    BYTE bytes[kFileHeaderReadLength] = {};
    SFileHeader header;
    if (DevCtlReceivePacket(bytes, sizeof(bytes)) != 0 || !ParseFileHeader(bytes, sizeof(bytes), &header))
        return FALSE;
    // The copy is made beside its destination and replaces it only when it is whole.
    ::SetFileAttributes(destination, FILE_ATTRIBUTE_NORMAL);
    CAtomicFileWriter file;
    if (!file.Begin(destination)) {
        SendStop();
        return FALSE;
    }
    BYTE chunk[kBulkChunkLength];
    // Each pass asks for a full chunk or for what is left, so it never asks past the announced
    // size. A size of 0 skips the loop and commits an empty file.
    for (DWORD got = 0; got < header.size;) {
        int wanted = static_cast<int>(std::min<DWORD>(kBulkChunkLength, header.size - got));
        DWORD written = 0;
        // A short or empty chunk fails the copy as a failed one does: no transfer waits on.
        if (DevCtlReadBulk(chunk, wanted) != wanted ||
            !::WriteFile(file.GetHandle(), chunk, static_cast<DWORD>(wanted), &written, nullptr) ||
            written != static_cast<DWORD>(wanted))
            return FALSE;
        got += static_cast<DWORD>(wanted);
    }
    // Commit comes first, so the device is told OK only for a file that is in place.
    return file.Commit() && SendStatus(kDeviceStatusOk);
}

namespace {

bool IsBookOrDictionaryKind(int kind)
{
    return kind == FILE_KIND_KVF || kind == FILE_KIND_KVX || kind == FILE_KIND_FPD;
}

int KindOf(const CString& name) { return CEBookStorage::GetFileKind(name, static_cast<WORD>(name.GetLength())); }

// The size of a local file; FALSE when it cannot be opened.
BOOL LocalFileSize(const CString& path, ULONGLONG* size)
{
    CFile file;
    if (path.IsEmpty() || !file.Open(path, CFile::modeRead | CFile::shareDenyNone | CFile::typeBinary))
        return FALSE;
    *size = file.GetLength();
    file.Close();
    return TRUE;
}

CString FileNameOf(const CString& path)
{
    const std::string& text = path.str();
    size_t slash = text.find_last_of('/');
    return CString(slash == std::string::npos ? text : text.substr(slash + 1));
}

CString FolderOf(const CString& path)
{
    const std::string& text = path.str();
    size_t slash = text.find_last_of('/');
    return CString(slash == std::string::npos ? std::string() : text.substr(0, slash + 1));
}

// The memo file name of a book's file name: its last three characters replaced by "ant".
CString MemoNameOf(const CString& name)
{
    return name.GetLength() < 3 ? CString() : CString(name.str().substr(0, name.str().size() - 3) + "ant");
}

// Folds only A to Z, byte by byte, so the result does not depend on the locale; bytes beyond ASCII
// must match exactly.
bool SameNameNoCase(const CString& a, const CString& b)
{
    if (a.GetLength() != b.GetLength())
        return false;
    for (int i = 0; i < a.GetLength(); ++i) {
        char x = a.GetString()[i], y = b.GetString()[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

} // namespace

// Frames every request made below: it takes the lock, tests the connection, opens a session and
// hands back whatever exchange returns. The callables have no closing to do and can return at any
// point.
template <class EXCHANGE>
int CFolioComm::Transaction(EXCHANGE exchange)
{
    CSingleLock lock(&DeviceLinkLock, TRUE);
    if (DeviceLinkState == DEVICE_LINK_NOT_CONNECTED || DevCtlIsDevicePresent() < 0 || DevCtlOpenSession() < 0)
        return DEVICE_RESULT_LINK_FAILED;
    // Declared after lock, so it is destroyed first: the session is closed before another thread
    // can open one.
    CDeviceSession session;
    session.Open();
    return exchange();
}

BOOL CFolioComm::SendRequest(const std::vector<BYTE>& packet)
{
    return DevCtlSendPacket(packet.data(), static_cast<int>(packet.size())) == 0;
}

void CFolioComm::SetProgress(int kind, ULONGLONG done, ULONGLONG total)
{
    // A total of 0 would divide by zero. The quotient is made in double and narrowed last; 3 of 4
    // bytes give 0.75.
    if (IsBookOrDictionaryKind(kind) && total > 0)
        m_progress = static_cast<float>(static_cast<double>(done) / static_cast<double>(total));
}

int CFolioComm::DeleteDeviceBook(int target, const tag_MgrContentsTbl* record)
{
    return Transaction([&] {
        std::vector<BYTE> packet;
        SBookNameRequest request{static_cast<WORD>(target), CEBookStorage::GetRecordFileName(record).str()};
        if (request.name.empty() || !BuildDeleteBookRequest(request, &packet))
            return static_cast<int>(DEVICE_RESULT_FAILED);
        if (!SendRequest(packet))
            return static_cast<int>(DEVICE_RESULT_LINK_FAILED);
        int result = ReadStatusPacket(nullptr);
        // ReadStatusPacket folds the device's refusals into DEVICE_RESULT_FAILED. For a book in
        // the memory with one of the low four flag bits set, that failure is reported as built in.
        if (result == DEVICE_RESULT_FAILED && target == kTargetMemory && (record->flags & 0x0F))
            result = DEVICE_RESULT_BUILT_IN;
        return result;
    });
}

int CFolioComm::DeleteDeviceSetMember(int target, const tag_MgrContentsTbl* record)
{
    return Transaction([&] {
        SSetMemberRequest request;
        request.target = static_cast<WORD>(target);
        request.name = CEBookStorage::GetRecordFileName(record).str();
        std::vector<BYTE> packet;
        // The name is tested first because it is empty for a null record, which contentId would
        // otherwise dereference.
        if (request.name.empty() || !MakeSetFolderName(record->contentId, &request.setFolder) ||
            !BuildDeleteSetMemberRequest(request, &packet))
            return static_cast<int>(DEVICE_RESULT_FAILED);
        if (!SendRequest(packet))
            return static_cast<int>(DEVICE_RESULT_LINK_FAILED);
        int result = ReadStatusPacket(nullptr);
        // Unlike in DeleteDeviceBook the record's flags are not asked: a failure from the memory
        // counts as built in, one from the card stays a plain failure.
        return result == DEVICE_RESULT_FAILED && target == kTargetMemory ? static_cast<int>(DEVICE_RESULT_BUILT_IN)
                                                                         : result;
    });
}

int CFolioComm::StreamFileToDevice(int* continueFlag, const CString& path, int kind)
{
    CFile file;
    // Sharing denies writing, because the size put in the header must still be true when the last
    // byte goes out. The device already waits for a file here, so each local failure has to send a
    // stop before returning.
    if (path.IsEmpty() || !file.Open(path, CFile::modeRead | CFile::shareDenyWrite | CFile::typeBinary)) {
        SendStop();
        return DEVICE_RESULT_FAILED;
    }
    ULONGLONG size = file.GetLength();
    SFileHeader header;
    header.size = static_cast<DWORD>(size);
    header.name = FileNameOf(path).str();
    std::vector<BYTE> packet;
    // The header holds the size in 32 bits. The value was already narrowed above, but a larger
    // file is turned away before its header is sent.
    if (size > 0xFFFFFFFFull || !BuildFileHeader(header, &packet)) {
        SendStop();
        return DEVICE_RESULT_FAILED;
    }
    if (!SendRequest(packet))
        return DEVICE_RESULT_LINK_FAILED;
    // The file is read in blocks of 16 chunks and sent chunk by chunk.
    constexpr size_t kReadBlock = 16 * kBulkChunkLength;
    std::vector<BYTE> block(kReadBlock);
    size_t blockAt = 0, blockEnd = 0;
    ULONGLONG sent = 0;
    // The flag is looked at once per chunk. Clearing it after the last chunk no longer cancels, as
    // sent has then reached size.
    while (ContinueFlagSet(continueFlag) && sent < size) {
        if (blockAt == blockEnd) {
            UINT wanted = static_cast<UINT>(std::min<ULONGLONG>(kReadBlock, size - sent));
            UINT got = 0;
            // An exception from Read is turned into a count of 0, so it takes the same way out as
            // a short read.
            try {
                got = file.Read(block.data(), wanted);
            } catch (CException* error) {
                error->Delete();
                got = 0;
            }
            if (got != wanted) {
                m_progress = 0.0f;
                SendStop();
                return DEVICE_RESULT_FAILED;
            }
            blockAt = 0;
            blockEnd = got;
        }
        int length = static_cast<int>(std::min(kBulkChunkLength, blockEnd - blockAt));
        if (DevCtlWriteBulk(block.data() + blockAt, length) != length) {
            m_progress = 0.0f;
            return DEVICE_RESULT_LINK_FAILED;
        }
        blockAt += static_cast<size_t>(length);
        sent += static_cast<ULONGLONG>(length);
        SetProgress(kind, sent, size);
    }
    m_progress = 0.0f;
    // Only a cleared continue flag ends the loop early. An empty file never enters it and goes
    // straight to the device's status.
    if (sent < size) {
        SendStop();
        return DEVICE_RESULT_CANCELLED;
    }
    return ReadStatusPacket(nullptr);
}

// The device has accepted the request by the time this runs, so the ways out that send no file
// send a stop instead.
int CFolioComm::SendFileByKind(int* continueFlag, CPCHDDStorage* source, const tag_MgrContentsTbl* record, int kind)
{
    CString path;
    if (kind == FILE_KIND_KVF || kind == FILE_KIND_KVX || kind == FILE_KIND_FPD) {
        path = source->GetBookPath(record);
    } else if (kind == FILE_KIND_SID) {
        CString name;
        if (!source->GetDictionaryList().GetSetIndexFileName(record->contentId, &name)) {
            SendStop();
            return DEVICE_RESULT_FAILED;
        }
        path = source->GetDictionaryFolder() + CEBookStorage::GetRecordSetFolder(record) + name;
    } else if (kind == FILE_KIND_ANT) {
        path = source->GetAnnotationPath(record);
    } else {
        SendStop();
        return DEVICE_RESULT_FAILED;
    }
    return StreamFileToDevice(continueFlag, path, kind);
}

int CFolioComm::SendBookToDevice(int target, int* continueFlag, CPCHDDStorage* source, const tag_MgrContentsTbl* record)
{
    return Transaction([&]() -> int {
        CString bookPath = source->GetBookPath(record);
        CString memoPath = source->GetAnnotationPath(record);
        ULONGLONG bookSize = 0, memoSize = 0;
        // Sizes are taken before the first packet, so a missing book needs no stop. A memo that
        // cannot be opened only lowers fileCount to 1.
        if (!LocalFileSize(bookPath, &bookSize))
            return DEVICE_RESULT_FAILED;
        bool withMemo = LocalFileSize(memoPath, &memoSize);
        ULONGLONG total = bookSize + (withMemo ? memoSize : 0);
        // Both files must fit together: 900 bytes of book and 200 of memo are refused with 1000
        // free, though the book alone would fit.
        if (total > FreeOf(target))
            return DEVICE_RESULT_NO_SPACE;
        SSendBookRequest request;
        request.target = static_cast<WORD>(target);
        request.fileCount = withMemo ? 2 : 1;
        request.totalBytes = static_cast<DWORD>(total);
        request.date = record->date;
        request.categoryId = record->categoryId;
        BYTE reply[kSendBookReplyReadLength] = {};
        SSendBookReply answer;
        if (!SendRequest(BuildSendBookRequest(request)) || DevCtlReceivePacket(reply, sizeof(reply)) != 0)
            return DEVICE_RESULT_LINK_FAILED;
        if (!ParseSendBookReply(reply, sizeof(reply), &answer))
            return DEVICE_RESULT_FAILED;
        // This reply is parsed here and not by ReadStatusPacket, so the link state has to be
        // changed here as well.
        if (answer.status == kDeviceStatusCardMissing) {
            DeviceLinkState = DEVICE_LINK_NO_CARD;
            return DEVICE_RESULT_CARD_MISSING;
        }
        if (answer.status != kDeviceStatusOk)
            return DEVICE_RESULT_FAILED;
        int result = SendFileByKind(continueFlag, source, record, KindOf(FileNameOf(bookPath)));
        if (result == DEVICE_RESULT_OK && withMemo)
            result = SendFileByKind(continueFlag, source, record, FILE_KIND_ANT);
        return result;
    });
}

int CFolioComm::SendSetMemberToDevice(int target, int* continueFlag, CPCHDDStorage* source,
                                      const tag_MgrContentsTbl* record, int withIndex)
{
    return Transaction([&]() -> int {
        SSendSetMemberRequest request;
        if (!MakeSetFolderName(record->contentId, &request.setFolder))
            return DEVICE_RESULT_FAILED;
        request.name = CEBookStorage::GetRecordFileName(record).str();
        ULONGLONG memberSize = 0, indexSize = 0;
        if (!LocalFileSize(source->GetBookPath(record), &memberSize))
            return DEVICE_RESULT_FAILED;
        if (withIndex) {
            CString name;
            if (!source->GetDictionaryList().GetSetIndexFileName(record->contentId, &name) ||
                !LocalFileSize(source->GetDictionaryFolder() + CEBookStorage::GetRecordSetFolder(record) + name,
                               &indexSize))
                return DEVICE_RESULT_FAILED;
        }
        ULONGLONG total = memberSize + indexSize;
        if (total > FreeOf(target))
            return DEVICE_RESULT_NO_SPACE;
        request.totalBytes = static_cast<DWORD>(total);
        request.target = static_cast<WORD>(target);
        request.withIndex = withIndex ? 1 : 0;
        request.categoryId = record->categoryId;
        std::vector<BYTE> packet;
        if (request.name.empty() || !BuildSendSetMemberRequest(request, &packet))
            return DEVICE_RESULT_FAILED;
        if (!SendRequest(packet))
            return DEVICE_RESULT_LINK_FAILED;
        int result = ReadStatusPacket(nullptr);
        // The index goes ahead of the member, and each is sent only after the step before it
        // returned OK.
        if (result == DEVICE_RESULT_OK && withIndex)
            result = SendFileByKind(continueFlag, source, record, FILE_KIND_SID);
        if (result == DEVICE_RESULT_OK)
            result = SendFileByKind(continueFlag, source, record, FILE_KIND_FPD);
        return result;
    });
}

// Takes in one file and leaves it in staged, not yet in place, so the callers decide when the
// files of a fetch replace the old ones.
int CFolioComm::ReceiveDeviceFile(int* continueFlag, CPCHDDStorage* destination, const tag_MgrContentsTbl* record,
                                  const std::vector<CString>& expected,
                                  std::vector<std::unique_ptr<CAtomicFileWriter>>* staged)
{
    BYTE bytes[kFileHeaderReadLength] = {};
    if (DevCtlReceivePacket(bytes, sizeof(bytes)) != 0)
        return DEVICE_RESULT_LINK_FAILED;
    // The header must hold its name and a zero byte within the bytes read.
    SFileHeader header;
    if (!ParseFileHeader(bytes, sizeof(bytes), &header)) {
        SendStop();
        return DEVICE_RESULT_FAILED;
    }
    CString name(header.name);
    // The name comes from the device, so it must be plain and one of those asked for. With "a.kvf"
    // and "a.ant" expected, "A.ANT" is accepted and "b.kvf" refused.
    bool wanted = IsPlainFileName(header.name);
    bool listed = false;
    for (const CString& one : expected)
        listed = listed || SameNameNoCase(one, name);
    CString path;
    int kind = KindOf(name);
    // Book and memo paths are built from the record, not from the received name; only a set index
    // uses the name itself. A file that fits no case leaves path empty and is refused below.
    if (wanted && listed) {
        if (kind == FILE_KIND_KVF || kind == FILE_KIND_KVX || kind == FILE_KIND_FPD)
            path = destination->GetBookPath(record);
        else if (kind == FILE_KIND_SID)
            path = destination->GetDictionaryFolder() + CEBookStorage::GetRecordSetFolder(record) + name;
        else if (kind == FILE_KIND_ANT)
            path = destination->GetAnnotationPath(record);
    }
    if (path.IsEmpty()) {
        SendStop();
        return DEVICE_RESULT_FAILED;
    }
    ::SetFileAttributes(path, FILE_ATTRIBUTE_NORMAL);
    auto file = std::make_unique<CAtomicFileWriter>();
    if (!file->Begin(path)) {
        // Read before SendStop, whose own calls could overwrite the thread's last error.
        DWORD error = ::GetLastError();
        SendStop();
        return error == ERROR_ACCESS_DENIED ? DEVICE_RESULT_ACCESS_DENIED : DEVICE_RESULT_FAILED;
    }
    // Less than 0 is treated as a failed check and 0 as too little room; in both cases the writer
    // is dropped without Commit.
    int room = CPCHDDStorage::CheckFreeSpace(FolderOf(path), header.size);
    if (room <= 0) {
        SendStop();
        return room < 0 ? DEVICE_RESULT_FAILED : DEVICE_RESULT_NO_SPACE;
    }
    BYTE chunk[kBulkChunkLength];
    DWORD got = 0;
    while (ContinueFlagSet(continueFlag) && got < header.size) {
        int length = static_cast<int>(std::min<DWORD>(kBulkChunkLength, header.size - got));
        // A short or empty chunk fails the transfer as a failed one does: no transfer waits on.
        if (DevCtlReadBulk(chunk, length) != length) {
            // The link has failed, so no stop is sent; when the write below fails instead, the
            // device is still sending and must be told.
            m_progress = 0.0f;
            return DEVICE_RESULT_LINK_FAILED;
        }
        DWORD written = 0;
        if (!::WriteFile(file->GetHandle(), chunk, static_cast<DWORD>(length), &written, nullptr) ||
            written != static_cast<DWORD>(length)) {
            m_progress = 0.0f;
            SendStop();
            return DEVICE_RESULT_FAILED;
        }
        got += static_cast<DWORD>(length);
        SetProgress(kind, got, header.size);
    }
    m_progress = 0.0f;
    if (got < header.size) {
        SendStop();
        return DEVICE_RESULT_CANCELLED;
    }
    if (!SendStatus(kDeviceStatusOk))
        return DEVICE_RESULT_LINK_FAILED;
    // Moving the writer out keeps it alive after this call; on the earlier returns it is destroyed
    // without Commit, and an existing file keeps its contents.
    staged->push_back(std::move(file));
    return DEVICE_RESULT_OK;
}

namespace {

// Puts every staged file in place; FALSE when one cannot be (those before it stay in place).
BOOL CommitAll(std::vector<std::unique_ptr<CAtomicFileWriter>>& staged)
{
    for (auto& file : staged) {
        if (!file->Commit())
            return FALSE;
    }
    return TRUE;
}

} // namespace

int CFolioComm::FetchDeviceBook(int target, int* continueFlag, CPCHDDStorage* destination,
                                const tag_MgrContentsTbl* record)
{
    return Transaction([&]() -> int {
        CString name = CEBookStorage::GetRecordFileName(record);
        std::vector<BYTE> packet;
        if (name.IsEmpty() || !BuildFetchBookRequest(SBookNameRequest{static_cast<WORD>(target), name.str()}, &packet))
            return DEVICE_RESULT_FAILED;
        BYTE reply[kFetchReplyReadLength] = {};
        SFetchReply answer;
        if (!SendRequest(packet) || DevCtlReceivePacket(reply, sizeof(reply)) != 0)
            return DEVICE_RESULT_LINK_FAILED;
        if (!ParseFetchReply(reply, sizeof(reply), &answer))
            return DEVICE_RESULT_FAILED;
        if (answer.status == kDeviceStatusCardMissing) {
            DeviceLinkState = DEVICE_LINK_NO_CARD;
            return DEVICE_RESULT_CARD_MISSING;
        }
        if (answer.status != kDeviceStatusOk)
            return DEVICE_RESULT_FAILED;
        std::vector<CString> expected{name};
        // For a book "a.kvf" the memo "a.ant" may come too; for other records only the file's own
        // name is accepted.
        if (IsBookRecord(*record))
            expected.push_back(MemoNameOf(name));
        std::vector<std::unique_ptr<CAtomicFileWriter>> staged;
        int result = DEVICE_RESULT_OK;
        for (WORD i = 0; i < answer.fileCount && result == DEVICE_RESULT_OK; ++i)
            result = ReceiveDeviceFile(continueFlag, destination, record, expected, &staged);
        if (result == DEVICE_RESULT_OK)
            result = ReadStatusPacket(nullptr);
        // Nothing replaces an existing file until the device has confirmed the whole exchange.
        // When an earlier step failed, staged is destroyed uncommitted.
        if (result == DEVICE_RESULT_OK && !CommitAll(staged))
            result = DEVICE_RESULT_FAILED;
        return result;
    });
}

int CFolioComm::FetchDeviceSetMember(int target, int* continueFlag, CPCHDDStorage* destination,
                                     const tag_MgrContentsTbl* record, int withIndex)
{
    return Transaction([&]() -> int {
        SSetMemberRequest request;
        request.target = static_cast<WORD>(target);
        CString setFolder = destination->GetDictionaryFolder() + CEBookStorage::GetRecordSetFolder(record);
        CString member = CEBookStorage::GetRecordFileName(record);
        // An empty set folder must be refused: setFolder would then name the dictionary folder
        // itself.
        if (!MakeSetFolderName(record->contentId, &request.setFolder) || member.IsEmpty() ||
            CEBookStorage::GetRecordSetFolder(record).IsEmpty())
            return DEVICE_RESULT_FAILED;
        std::vector<std::unique_ptr<CAtomicFileWriter>> staged;
        bool createdFolder = false;
        // The folder this fetch made goes again when the fetch does not succeed.
        auto fail = [&](int result) {
            // The writers go first: their files lie beside the destinations, inside setFolder, and
            // RemoveDirectory takes only an empty folder.
            staged.clear();
            if (createdFolder)
                ::RemoveDirectory(setFolder);
            return result;
        };
        // One request brings one file. The device sends a status to accept the request, then the
        // file, then a closing status. request is reused with only its name changed.
        auto fetchOne = [&](const CString& name) {
            std::vector<BYTE> packet;
            request.name = name.str();
            if (!BuildFetchSetMemberRequest(request, &packet))
                return static_cast<int>(DEVICE_RESULT_FAILED);
            if (!SendRequest(packet))
                return static_cast<int>(DEVICE_RESULT_LINK_FAILED);
            int result = ReadStatusPacket(nullptr);
            if (result != DEVICE_RESULT_OK)
                return result;
            // CreateDirectory fails on a folder that already exists, so createdFolder stays false
            // and fail leaves that folder alone. It runs only after the device has accepted, so a
            // refused request makes no folder.
            if (!createdFolder && ::CreateDirectory(setFolder, nullptr))
                createdFolder = true;
            result = ReceiveDeviceFile(continueFlag, destination, record, {name}, &staged);
            return result != DEVICE_RESULT_OK ? result : ReadStatusPacket(nullptr);
        };
        // The index is fetched ahead of the member, but both wait in staged until the CommitAll
        // below.
        int result = withIndex ? fetchOne(CString(request.setFolder) + ".SID") : DEVICE_RESULT_OK;
        if (result == DEVICE_RESULT_OK)
            result = fetchOne(member);
        if (result == DEVICE_RESULT_OK && !CommitAll(staged))
            result = DEVICE_RESULT_FAILED;
        return result == DEVICE_RESULT_OK ? result : fail(result);
    });
}
