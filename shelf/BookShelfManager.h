// The five shelves of the bookshelf, the device link and the bookmark history. The shelves of the
// card in the PC's card slot and of the reading device are attached and detached as they come and
// go, and every attach and detach is announced to the notice window with UM_SHELF_CHANGED, sent
// (not posted) so that the window has rebuilt its lists before a detached shelf is deleted.
//
// Shelves by ShelfIndex: 0 the PC disk (always), 1 the card in the PC's card slot (while a card
// drive is known), 2 the device memory and 3 the device's card (while the device is connected,
// 3 only with a card), 4 the smart shelf over 2 and 3 (always).
//
// Locks: the device-shelf lock guards shelves 2 and 3 against the device worker, the Reconnect
// command on the UI thread and the card-removed notice; the card-shelf lock guards shelf 1. The
// two are never held together. Both are re-entrant and are held while the notice is sent, so the
// UI thread must not wait for them while it handles UM_SHELF_CHANGED; GetShelf takes no lock. A
// detached shelf whose notice the window did not handle in time (a hung window) is kept aside and
// deleted with the manager, so the window never holds a pointer into a freed shelf.
#pragma once

#include "shelf/BookmarkHistoryFile.h"

#include "platform/CString.h"
#include "platform/Message.h"
#include "platform/Sync.h"
#include "platform/Types.h"

#include <atomic>
#include <vector>

class CBookShelf;
class CFolioComm;

enum ShelfIndex : int {
    SHELF_PC_DISK = 0,
    SHELF_PC_CARD = 1,
    SHELF_DEVICE_MEMORY = 2,
    SHELF_DEVICE_CARD = 3,
    SHELF_SMART = 4,
};
constexpr int kShelfCount = 5;

// wParam: ShelfChangeFlag bits; lParam 0.
#define UM_SHELF_CHANGED 0x8001

enum ShelfChangeFlag : WPARAM {
    SHELF_CHANGE_CARD_ATTACHED = 0x004,
    SHELF_CHANGE_CARD_DETACHED = 0x008,
    SHELF_CHANGE_DEVICE_MEMORY_ATTACHED = 0x100,
    SHELF_CHANGE_DEVICE_MEMORY_DETACHED = 0x200,
    SHELF_CHANGE_DEVICE_CARD_ATTACHED = 0x400,
    SHELF_CHANGE_DEVICE_CARD_DETACHED = 0x800,
};

// How long a notice waits for a window that does not answer.
constexpr UINT kShelfNoticeTimeoutMs = 5000;
// The memo files kept in each folder of books on read-only cards.
constexpr int kKeptAntFiles = 5;
// GetMediaClass at most this: a card reader candidate.
constexpr int kMaxCardMediaClass = 5;

class CBookShelfManager {
public:
    // cardDrive: the letter of the card slot, 0 to find one. No notice is sent while the shelves
    // are built.
    CBookShelfManager(const char* dataRoot, HWND noticeWindow, char cardDrive);
    virtual ~CBookShelfManager();
    CBookShelfManager(const CBookShelfManager&) = delete;
    CBookShelfManager& operator=(const CBookShelfManager&) = delete;

    // Null for an index outside 0-4 or an absent shelf.
    CBookShelf* GetShelf(int index) const;
    CFolioComm* GetDeviceLink() const { return m_link; }
    CBookmarkHistoryFile& GetBookmarkHistory() { return m_bookmarkHistory; }
    const CString& GetDataRoot() const { return m_dataRoot; }
    char GetCardDrive() const { return m_cardDrive.load(); }

    // A letter becomes the card drive and "?:/FPTARN" is made on it: TRUE when the folder was
    // made, exists or may not be written. 0 looks for a card drive: TRUE when one was found.
    BOOL SetCardDrive(char letter);
    // Shelf 1 for the card drive (none for drive 0), announced with 0x4. Nothing when it exists.
    void AttachCardShelf();
    // Shelf 1 removed, announced with 0x8.
    void DetachCardShelf();
    // Connects the device and makes its shelves, announced with 0x100 (no card) or 0x500.
    void AttachDeviceShelves();
    // Shelves 2 and 3 removed, announced with 0x200 or 0xA00.
    void DetachDeviceShelves();
    // The device arrived (0) or went (non-zero).
    void OnDeviceChange(int removed);
    // Shelf 3 removed, announced with 0x800, when the device reported that its card is gone.
    void DropDeviceCardShelf();

    // The first removable drive from A to Z whose medium may be a card and which holds the card
    // layout becomes the card drive, else 0.
    void DetectCardDrive();
    // "?:/FLASHPOD.IND" or the card's "?:/FPTARN/QUILLO/BOOKLIST/MgrTbl.dat" exists; FALSE for 0.
    static BOOL IsCardLayoutPresent(char letter);
    // The medium of drive 1 (A) to 26 (Z) from its storage media type: 350 for 3.5-inch floppy
    // kinds (2 to 5), 2 for removable media (11), 7 for fixed media (12), 525 for the other
    // floppy kinds (1 to 12), 0 for anything else, among it a drive that cannot be asked.
    static int GetMediaClass(int drive);
    // For tests: the media-type query GetMediaClass asks (null: the drive layer's).
    typedef DWORD (*MediaTypeQuery)(char letter);
    static void SetMediaTypeQuery(MediaTypeQuery query);

    // Sends UM_SHELF_CHANGED when the notice window is a window. TRUE when no window can hold a
    // pointer to a shelf that goes: the window handled the notice, or there is none.
    BOOL NotifyShelfChange(WPARAM bits);
    // Keeps the 5 newest "*.ant" files of the folder (by last-write time); a file whose status
    // cannot be read stops the pruning before anything is deleted.
    static void PruneAntFiles(const CString& folder);
    // The detached shelves kept until the end because their notice was not handled in time.
    size_t GetKeptShelfCount();

private:
    // MakeDeviceShelves: by the link state, shelves 3 and 2, or 2 alone; 0 when not connected.
    int MakeDeviceShelves();
    CBookShelf* TakeShelf(int index) { return m_shelves[index].exchange(nullptr); }
    // Deletes a detached shelf, or keeps it until the end when the window may still hold it.
    void Retire(CBookShelf* shelf, BOOL noticeHandled);

    std::atomic<CBookShelf*> m_shelves[kShelfCount] = {};
    CString m_dataRoot;
    std::atomic<char> m_cardDrive{0};
    HWND m_noticeWindow;
    CFolioComm* m_link = nullptr;
    CBookmarkHistoryFile m_bookmarkHistory;
    CCriticalSection m_deviceShelfLock;
    CCriticalSection m_cardShelfLock;
    CCriticalSection m_keptLock;
    std::vector<CBookShelf*> m_kept;
};
