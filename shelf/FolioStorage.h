// The storages of the two device shelves, the reading device's memory and the card inside it,
// and the smart shelf that puts a book into the device's memory or, when that is full, onto the
// device's card.
//
// The PC never reads the device's files: every operation goes through the device link. The
// device's index files are the copies the link downloaded into the PC's TEMP folders when it
// connected; the storage reads them once and deletes them. The device keeps its own index, so
// nothing is ever saved from here.
//
// Device paths (also the path field of these shelves' records), for the memory and the card:
// books "/DATA/EBOOK/KOVA/BOOK/" and "/EBOOK/KOVA/BOOK/", dictionaries "/DATA/EBOOK/KOVA/DIC/" and
// "/EBOOK/KOVA/DIC/", set members the same DIC folder with their set folder.
//
// No lock of its own: the bookshelf's workers hold the device-storage lock, and the link
// serialises each transaction. IsAvailable and GetWriteState may be called from the UI thread.
#pragma once

#include "shelf/BookShelf.h"
#include "shelf/EBookStorage.h"

class CBookShelfManager;
class CFolioComm;
class CPCHDDStorage;

// The link's target codes.
enum FolioTarget : int { FOLIO_TARGET_MEMORY = 0, FOLIO_TARGET_CARD = 1 };

class CFolioStorage : public CEBookStorage {
public:
    // target: 0 device memory, 1 device card; any other target fails every transfer with
    // STORAGE_FAILED and gives empty device paths. The link is not owned.
    CFolioStorage(CFolioComm* link, int target);

    // The device is plugged in.
    BOOL IsAvailable() override;
    // The local copy of MgrTbl.dat, then deleted; hidden set records are dropped.
    tag_MgrContentsTbl* LoadBookTable() override;
    // The local copy of MgrTag.dat, then deleted.
    CategoryTableNode* LoadCategoryTable() override;
    // The device keeps its own index: nothing is written, STORAGE_OK.
    int SaveBookTable(const tag_MgrContentsTbl*) override { return STORAGE_OK; }
    int SaveCategoryTable(const CategoryTableNode*) override { return STORAGE_OK; }
    // Memory: STORAGE_OK; card: STORAGE_CARD_READ_ONLY when the device reported it
    // write-protected; any other target: STORAGE_FAILED.
    int GetWriteState() override;
    int DeleteBook(tag_MgrContentsTbl* record) override;
    // Sends the record's files from a PC-side storage (the PC disk or the PC card) to the device;
    // any other source gives STORAGE_FAILED.
    int ImportBook(int* continueFlag, CEBookStorage* source, tag_MgrContentsTbl* record, int newSet) override;
    void GetProgress(float* out) override;
    // The base copy, on the device card with flag 0x40.
    tag_MgrContentsTbl* CloneRecord(const tag_MgrContentsTbl* record) override;
    CString GetDevicePath(const tag_MgrContentsTbl* record) override;

    // Copies the record's files from the device into the PC-side storage and enters a
    // dictionary there. A failed or cancelled fetch leaves the PC's older copies as they were
    // and removes only what it made: a set folder it made for a new set goes again.
    int FetchFromDevice(int* continueFlag, CPCHDDStorage* target, tag_MgrContentsTbl* record, int newSet);

    int GetTarget() const { return m_target; }
    // A DeviceResult as a StorageResult.
    static int MapDeviceResult(int deviceResult);

private:
    bool HasTarget() const { return m_target == FOLIO_TARGET_MEMORY || m_target == FOLIO_TARGET_CARD; }
    // Deletes the local copy of an index file.
    static void DeleteLocalCopy(const CString& path);

    int m_target;
    CFolioComm* m_link;
};

// Shelf 4: no storage and no records of its own; a book given to it goes to the device memory's
// shelf, or to the device card's when the memory has no room and a writable card is in the device.
class CFolioSmartBookShelf : public CBookShelf {
public:
    // The manager is not owned.
    explicit CFolioSmartBookShelf(CBookShelfManager* manager);

    void GetTransferProgress(float* out) override;
    int SaveBookTable() override { return SHELF_OK; }
    // The memory's shelf first; on SHELF_NO_SPACE the card's, which inherits the overwrite answer
    // given during the memory attempt. SHELF_FAILED without a device memory shelf.
    int AddBookFromShelf(int* continueFlag, CBookShelf* source, tag_MgrContentsTbl* record, WORD categoryId) override;
    // The smart shelf takes every book; its target shelves decide.
    int GetShelfStatus() override { return SHELF_OK; }
    int SaveCategoryTable() override { return SHELF_OK; }
    // The device memory shelf's storage, null without one.
    CEBookStorage* GetStorage() override;
    void ResetApplyToAll() override;

private:
    CBookShelfManager* m_manager;
};
