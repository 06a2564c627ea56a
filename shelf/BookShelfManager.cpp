// The shelf manager: the shelves as the card and the device come and go.
#include "shelf/BookShelfManager.h"

#include "shelf/BookShelf.h"
#include "shelf/FolioComm.h"
#include "shelf/FolioStorage.h"
#include "shelf/PCFPStorage.h"
#include "shelf/PCHDDStorage.h"

#include "platform/Drive.h"
#include "platform/Errors.h"
#include "platform/File.h"
#include "platform/FileApi.h"
#include "platform/FileFind.h"

#include <atomic>
#include <list>

namespace {

// Null means GetMediaClass asks GetDriveMediaType itself; a query set here takes its place for the
// whole process.
std::atomic<CBookShelfManager::MediaTypeQuery> g_mediaTypeQuery{nullptr};

// Gives "E:" for 'E', with no trailing separator, so callers append paths that begin with a slash.
CString DriveRoot(char letter)
{
    const char root[] = {letter, ':', '\0'};
    return CString(root);
}

bool PathExists(const CString& path) { return ::GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES; }

} // namespace

// A card letter passed in is kept only if the card layout is found on it; otherwise the drive
// becomes 0 and no other drive is searched. Only a zero letter starts the search.
CBookShelfManager::CBookShelfManager(const char* dataRoot, HWND noticeWindow, char cardDrive)
    : m_dataRoot(dataRoot ? dataRoot : ""),
      m_noticeWindow(noticeWindow)
{
    m_link = CFolioComm::Instance(m_dataRoot);
    m_link->AcquireLink();
    m_link->SetDeviceNoticeWindow(noticeWindow);

    m_shelves[SHELF_PC_DISK] = new CBookShelf(new CPCHDDStorage(m_dataRoot));

    if (cardDrive != 0)
        m_cardDrive = IsCardLayoutPresent(cardDrive) ? cardDrive : 0;
    else
        DetectCardDrive();
    if (const char letter = m_cardDrive.load())
        m_shelves[SHELF_PC_CARD] = new CBookShelf(new CPCFPStorage(DriveRoot(letter), m_dataRoot));

    {
        // The notice window is already set, so the connection and the making of the shelves share
        // one hold of the lock that OnDeviceChange also takes.
        CSingleLock lock(&m_deviceShelfLock, TRUE);
        m_link->ConnectDevice();
        MakeDeviceShelves();
    }
    m_shelves[SHELF_SMART] = new CFolioSmartBookShelf(this);

    m_bookmarkHistory.Open(m_dataRoot, this);
    CBookmarkHistoryFile::SetInstance(&m_bookmarkHistory);

    PruneAntFiles(m_dataRoot + "/DATA/READER/FP-R/" + "KVF/");
    PruneAntFiles(m_dataRoot + "/DATA/READER/FP-R/" + "KVX/");
}

CBookShelfManager::~CBookShelfManager()
{
    // All shelves, the kept ones included, go before ReleaseLink, because the device storages were
    // built on m_link.
    for (int index = kShelfCount - 1; index >= 0; --index)
        delete TakeShelf(index);
    {
        CSingleLock lock(&m_keptLock, TRUE);
        for (CBookShelf* shelf : m_kept)
            delete shelf;
        m_kept.clear();
    }
    m_link->SetDeviceNoticeWindow(nullptr);
    m_link->ReleaseLink();
    // Cleared only while it still points at this manager's history, so that an instance set by
    // someone else stays.
    if (CBookmarkHistoryFile::Instance() == &m_bookmarkHistory)
        CBookmarkHistoryFile::SetInstance(nullptr);
}

// The pointer is lent without a lock. A caller must drop it when the window is told that the shelf
// is going, since Retire may delete it right after.
CBookShelf* CBookShelfManager::GetShelf(int index) const
{
    return index >= 0 && index < kShelfCount ? m_shelves[index].load() : nullptr;
}

// When the notice was not handled, the window may still hold the pointer, so the shelf is kept
// until the manager's destructor. A null shelf is accepted, which lets callers pass an empty
// slot's content.
void CBookShelfManager::Retire(CBookShelf* shelf, BOOL noticeHandled)
{
    if (!shelf)
        return;
    if (noticeHandled) {
        delete shelf;
        return;
    }
    CSingleLock lock(&m_keptLock, TRUE);
    m_kept.push_back(shelf);
}

size_t CBookShelfManager::GetKeptShelfCount()
{
    CSingleLock lock(&m_keptLock, TRUE);
    return m_kept.size();
}

// TRUE means that no window can still be using the old shelf: it handled the notice, or there is
// none. FALSE means it did not answer, and Retire then keeps the shelf. The handler's own result
// is not looked at.
BOOL CBookShelfManager::NotifyShelfChange(WPARAM bits)
{
    HWND window = m_noticeWindow;
    if (!window || !::IsWindow(window))
        return TRUE;
    DWORD_PTR result = 0;
    const LRESULT handled =
        ::SendMessageTimeout(window, UM_SHELF_CHANGED, bits, 0, SMTO_BLOCK | SMTO_ABORTIFHUNG | SMTO_NOTIMEOUTIFNOTHUNG,
                             kShelfNoticeTimeoutMs, &result);
    // A window that went while the notice was on its way holds nothing any more.
    return handled != 0 || !::IsWindow(window);
}

// ---- The card in the PC's card slot ----

BOOL CBookShelfManager::IsCardLayoutPresent(char letter)
{
    if (letter == 0)
        return FALSE;
    const CString root = DriveRoot(letter);
    return PathExists(root + "/FLASHPOD.IND") || PathExists(root + "/FPTARN/QUILLO/BOOKLIST/MgrTbl.dat");
}

void CBookShelfManager::SetMediaTypeQuery(MediaTypeQuery query) { g_mediaTypeQuery = query; }

int CBookShelfManager::GetMediaClass(int drive)
{
    // Drives count from 1, so 5 becomes 'E'.
    if (drive < 1 || drive > 26)
        return 0;
    const char letter = static_cast<char>('A' + drive - 1);
    MediaTypeQuery query = g_mediaTypeQuery.load();
    const DWORD type = query ? query(letter) : GetDriveMediaType(letter);
    if (type >= 2 && type <= 5)
        return 350;
    if (type == 11)
        return 2;
    if (type == 12)
        return 7;
    // Must come after the narrower tests, whose types it also covers: 3 has already given 350 and
    // 11 has given 2, which leaves 1 and 6 to 10 for 525.
    if (type >= 1 && type <= 12)
        return 525;
    return 0;
}

// Takes the lowest matching letter and overwrites the earlier one, with 0 when nothing matches.
void CBookShelfManager::DetectCardDrive()
{
    const DWORD drives = ::GetLogicalDrives();
    for (int i = 0; i < 26; ++i) {
        if (!(drives & (1u << i)))
            continue;
        const char letter = static_cast<char>('A' + i);
        // The drive type is tested first, so fixed and network drives are never asked for their
        // media or searched for card files.
        if (::GetDriveType(DriveRoot(letter) + "/") == DRIVE_REMOVABLE && GetMediaClass(i + 1) <= kMaxCardMediaClass &&
            IsCardLayoutPresent(letter)) {
            m_cardDrive = letter;
            return;
        }
    }
    m_cardDrive = 0;
}

BOOL CBookShelfManager::SetCardDrive(char letter)
{
    if (letter == 0) {
        DetectCardDrive();
        return m_cardDrive.load() != 0;
    }
    // The letter stays set even if the folder can't be made. A card shelf already in its slot
    // keeps its old storage until it is detached and attached again.
    m_cardDrive = letter;
    if (::CreateDirectory(DriveRoot(letter) + "/FPTARN", nullptr))
        return TRUE;
    const DWORD error = ::GetLastError();
    return error == ERROR_ALREADY_EXISTS || error == ERROR_ACCESS_DENIED;
}

void CBookShelfManager::AttachCardShelf()
{
    CBookShelf* attached = nullptr;
    {
        CSingleLock lock(&m_cardShelfLock, TRUE);
        const char letter = m_cardDrive.load();
        // Checked under the lock, so two callers can't both fill the slot.
        if (m_shelves[SHELF_PC_CARD].load() || letter == 0)
            return;
        attached = new CBookShelf(new CPCFPStorage(DriveRoot(letter), m_dataRoot));
        m_shelves[SHELF_PC_CARD] = attached;
    }
    // Sent after the lock is released, so the handler can take it.
    NotifyShelfChange(SHELF_CHANGE_CARD_ATTACHED);
}

void CBookShelfManager::DetachCardShelf()
{
    CSingleLock lock(&m_cardShelfLock, TRUE);
    CBookShelf* shelf = TakeShelf(SHELF_PC_CARD);
    // The notice is sent while the arguments are evaluated, so its answer is known before Retire
    // decides between deleting and keeping.
    if (shelf)
        Retire(shelf, NotifyShelfChange(SHELF_CHANGE_CARD_DETACHED));
}

// ---- The device ----

int CBookShelfManager::MakeDeviceShelves()
{
    // Callers already hold this lock, so it has to allow re-entry by the same thread.
    CSingleLock lock(&m_deviceShelfLock, TRUE);
    const int state = CFolioComm::GetDeviceLinkState();
    if (state == DEVICE_LINK_NOT_CONNECTED)
        return 0;
    if (state == DEVICE_LINK_CARD && !m_shelves[SHELF_DEVICE_CARD].load())
        m_shelves[SHELF_DEVICE_CARD] = new CBookShelf(new CFolioStorage(m_link, FOLIO_TARGET_CARD));
    if (!m_shelves[SHELF_DEVICE_MEMORY].load())
        m_shelves[SHELF_DEVICE_MEMORY] = new CBookShelf(new CFolioStorage(m_link, FOLIO_TARGET_MEMORY));
    // Tells that the device is connected, not that a shelf was made; it is also 1 when both slots
    // were already filled.
    return 1;
}

void CBookShelfManager::AttachDeviceShelves()
{
    CSingleLock lock(&m_deviceShelfLock, TRUE);
    const int state = m_link->ConnectDevice();
    if ((state == DEVICE_LINK_CARD || state == DEVICE_LINK_NO_CARD) && MakeDeviceShelves())
        NotifyShelfChange(state == DEVICE_LINK_NO_CARD
                              ? SHELF_CHANGE_DEVICE_MEMORY_ATTACHED
                              : SHELF_CHANGE_DEVICE_MEMORY_ATTACHED | SHELF_CHANGE_DEVICE_CARD_ATTACHED);
}

void CBookShelfManager::DetachDeviceShelves()
{
    CSingleLock lock(&m_deviceShelfLock, TRUE);
    // The memory shelf stands for the whole device: MakeDeviceShelves never leaves a card shelf
    // without one.
    if (!m_shelves[SHELF_DEVICE_MEMORY].load())
        return;
    CBookShelf* memory = TakeShelf(SHELF_DEVICE_MEMORY);
    CBookShelf* card = TakeShelf(SHELF_DEVICE_CARD);
    // One notice covers both shelves, so its answer decides the fate of both.
    const BOOL handled =
        NotifyShelfChange(card ? SHELF_CHANGE_DEVICE_MEMORY_DETACHED | SHELF_CHANGE_DEVICE_CARD_DETACHED
                               : SHELF_CHANGE_DEVICE_MEMORY_DETACHED);
    Retire(memory, handled);
    Retire(card, handled);
}

void CBookShelfManager::OnDeviceChange(int removed)
{
    CSingleLock lock(&m_deviceShelfLock, TRUE);
    if (removed) {
        m_link->DisconnectDevice();
        DetachDeviceShelves();
    } else {
        AttachDeviceShelves();
    }
}

void CBookShelfManager::DropDeviceCardShelf()
{
    CSingleLock lock(&m_deviceShelfLock, TRUE);
    // Only the card slot is emptied; the device is still connected and its memory shelf stays in
    // use.
    if (CFolioComm::GetDeviceLinkState() != DEVICE_LINK_NO_CARD || !m_shelves[SHELF_DEVICE_CARD].load())
        return;
    CBookShelf* card = TakeShelf(SHELF_DEVICE_CARD);
    Retire(card, NotifyShelfChange(SHELF_CHANGE_DEVICE_CARD_DETACHED));
}

// ---- Memo files of books on read-only cards ----

void CBookShelfManager::PruneAntFiles(const CString& folder)
{
    struct Found {
        CString path;
        LONGLONG written;
    };
    std::list<Found> found; // newest first
    WIN32_FIND_DATAA data;
    HANDLE find = ::FindFirstFile(folder + "*.ant", &data);
    if (find == INVALID_HANDLE_VALUE)
        return;
    bool readable = true;
    do {
        const CString path = folder + data.cFileName;
        CFileStatus status;
        if (!CFile::GetStatus(path, status)) {
            readable = false;
            break;
        }
        // Keeps the list in falling order of time: with 30 and 20 in it, 25 stops at 20 and goes
        // in between.
        auto before = found.begin();
        while (before != found.end() && before->written > status.m_mtime)
            ++before;
        found.insert(before, Found{path, status.m_mtime});
    } while (::FindNextFile(find, &data));
    ::FindClose(find);
    // With one file's time unknown the order can't be relied on, so nothing is deleted.
    if (!readable)
        return;
    // The oldest is at the back. Its attributes are reset first because DeleteFile refuses
    // read-only files, and the entry is popped even if deletion fails, so the loop ends.
    while (found.size() > static_cast<size_t>(kKeptAntFiles)) {
        ::SetFileAttributes(found.back().path, FILE_ATTRIBUTE_NORMAL);
        ::DeleteFile(found.back().path);
        found.pop_back();
    }
}
