// The long operations of the bookshelf lists apart from their windows: the operation codes with
// their captions and dialog kinds, the two process-wide storage locks and which of them an
// operation takes, and the messages that an operation's result turns into.
//
// Lock order: DeviceStorageLock, then CardStorageLock, then the shelf manager's sections, then
// the device link's lock, the PC card storage's own lock innermost. Only an operation between the
// PC card and the device holds both storage locks (device first); the device worker takes only
// the device lock and the card worker only the card lock, so no cycle can form.
#pragma once

#include "platform/Sync.h"
#include "platform/Types.h"

class CBookShelf;
class CEBookStorage;

// The operation codes of RunShelfOperation.
enum ShelfOperation : int {
    SHELF_OP_DELETE_BOOKS = 0,
    SHELF_OP_DELETE_CATEGORIES = 1,
    SHELF_OP_DELETE_CATEGORY_BOOKS = 2,
    SHELF_OP_COPY_TO_SHELF = 3,
    SHELF_OP_COPY_TO_LIST = 4,
    SHELF_OP_MOVE_TO_SHELF = 5,
    SHELF_OP_MOVE_TO_LIST = 6,
    SHELF_OP_REFRESH = 7,
};

struct ShelfOperationInfo {
    const char* caption; // UTF-8
    int progressKind;
    bool transfer; // copies and moves: the target is the pointed target's shelf
    bool toShelfIcon; // the pointed target is a shelf icon (else another list)
};

// Null for a code outside 0-7.
const ShelfOperationInfo* ShelfOperationInfoOf(int code);

// The caption of the search's progress dialog.
inline constexpr const char* kSearchProgressCaption = "書籍を検索しています・・・・・";

// Made before the program's main code runs and destroyed at exit.
extern CCriticalSection DeviceStorageLock;
extern CCriticalSection CardStorageLock;

// What a storage is, for the lock choice.
enum StorageKind : int { STORAGE_KIND_NONE = 0, STORAGE_KIND_PC_DISK, STORAGE_KIND_PC_CARD, STORAGE_KIND_DEVICE };
StorageKind StorageKindOf(CEBookStorage* storage);

// The storage locks an operation takes, as bits.
enum StorageLocks : int { STORAGE_LOCK_NONE = 0, STORAGE_LOCK_DEVICE = 1, STORAGE_LOCK_CARD = 2 };
// The device lock when a device storage or the smart shelf takes part; the card lock when the
// PC card does; both when both do.
int ChooseStorageLocks(StorageKind own, StorageKind target, bool targetIsSmartShelf);
int ChooseStorageLocks(CEBookStorage* own, CBookShelf* targetShelf);

// Holds the chosen locks for a scope, the device lock first, each with an unlimited wait.
class CStorageLockScope {
public:
    explicit CStorageLockScope(int locks);
    ~CStorageLockScope();
    CStorageLockScope(const CStorageLockScope&) = delete;
    CStorageLockScope& operator=(const CStorageLockScope&) = delete;

private:
    int m_locks;
};

// What an operation's result means to the user: a message box, and what the runner shows after
// the dialog (the link-lost code, the device-card flag).
struct ShelfResultReport {
    const char* text = nullptr; // UTF-8; null for no box
    UINT icon = 0;
    int linkLost = 0; // -2 after a delete, -1 after a copy or move
    bool deviceCardRemoved = false;
};

// ownIsPCCard: the operation's own storage is the PC card.
ShelfResultReport DeleteResultReport(int result, bool ownIsPCCard);
ShelfResultReport TransferResultReport(int result);

// Shown by the runner once the dialog closed.
inline constexpr const char* kDeviceCardRemovedText =
    "r-Edir Aruruz のFlashpodが抜かれたか、予期せぬFlashpodエラーが発生しました。\nr-Edir Aruruz "
    "のFlashpodの接続を御確認ください。";
// The link-lost code's text: -2 after a delete, -1 after a copy or move; null for another code.
const char* LinkLostText(int linkLost);
