// The long operations' tables, the storage locks and the result messages.
#include "shelfui/ShelfOperation.h"

#include "shelfui/ProgressCounter.h"

#include "shelf/BookShelf.h"
#include "shelf/FolioStorage.h"
#include "shelf/PCFPStorage.h"
#include "shelf/PCHDDStorage.h"

#include "platform/window/MessageBox.h"

// Translates between the codes of a long operation and what its runner needs. An operation code
// picks a row of a constant table; the storages taking part are sorted into kinds, which give a
// bit mask of locks that CStorageLockScope takes and releases. When the operation ends, its result
// code becomes a report with a message box text, a link-lost code or a card flag, and LinkLostText
// turns the link-lost code into words. The two locks below are the only changing state here.
CCriticalSection DeviceStorageLock;
CCriticalSection CardStorageLock;

namespace {

constexpr const char* kDeleteCaption = "書籍または分類を削除しています・・・・・";
constexpr const char* kCopyCaption = "書籍をコピーしています・・・・・";
constexpr const char* kMoveCaption = "書籍を移動しています・・・・・";

// Indexed directly by the ShelfOperation code, so the rows must stay in the order of the enum.
// Code 3, SHELF_OP_COPY_TO_SHELF, finds the fourth row: the copy caption, a transfer, aimed at a
// shelf icon.
constexpr ShelfOperationInfo kOperations[] = {
    {kDeleteCaption, PROGRESS_DELETE, false, false}, {kDeleteCaption, PROGRESS_DELETE, false, false},
    {kDeleteCaption, PROGRESS_DELETE, false, false}, {kCopyCaption, PROGRESS_COPY, true, true},
    {kCopyCaption, PROGRESS_COPY, true, false},      {kMoveCaption, PROGRESS_MOVE, true, true},
    {kMoveCaption, PROGRESS_MOVE, true, false},      {"書籍一覧を更新中・・・", PROGRESS_REFRESH, false, false},
};

constexpr const char* kDeleteFailedText = "予期せぬエラーによって削除処理が中断されました。\n";
constexpr const char* kTransferFailedText = "予期せぬエラーによってコピー/移動処理が中断されました。\n";
constexpr const char* kNoSpaceText = "転送先の本棚の空き容量が不足しているため書籍が転送できません。\n"
                                     "空き容量を確保してもう一度転送を行ってください。";
constexpr const char* kCardLockedDeleteText =
    "削除できません。読み取り専用のFlashpodかまたはFlashpodがロックされています。\n";
constexpr const char* kCardLockedTransferText =
    "転送できません。読み取り専用のFlashpodかまたはFlashpodがロックされています\n";
constexpr const char* kPCCardMissingText = "Flashpodが抜かれたか、予期せぬFlashpodエラーが発生しました。\n"
                                           "お使いのパソコンのFlashpodの接続を御確認ください。";
constexpr const char* kBuiltInDictionaryText = "r-Edir Aruruz の内蔵辞書は削除できません。\n";

// The rows both kinds share; readOnlyText and failedText are the kind's own.
ShelfResultReport ReportResult(int result, bool pcCardText, const char* readOnlyText, const char* failedText,
                               int linkLost)
{
    // Starts with a null text, which means no box. Results that only break out of the switch
    // therefore stay silent.
    ShelfResultReport report;
    switch (result) {
    case SHELF_OK:
    case SHELF_CANCELLED:
    case SHELF_SKIPPED:
        break;
    case SHELF_FAILED:
        report = {failedText, MB_ICONSTOP};
        break;
    case SHELF_CARD_LOCKED_DELETE:
        report = {kCardLockedDeleteText, MB_ICONEXCLAMATION};
        break;
    case SHELF_CARD_LOCKED_REPLACE:
        report = {kCardLockedTransferText, MB_ICONEXCLAMATION};
        break;
    case SHELF_LINK_LOST:
        // Sets just the code and leaves the text null, so the report itself asks for no box;
        // LinkLostText supplies the words for this code.
        report.linkLost = linkLost;
        break;
    case SHELF_DEVICE_CARD_REMOVED:
        report.deviceCardRemoved = true;
        break;
    case SHELF_MEDIUM_MISSING:
        // The card text is used only when the caller says the PC card may be named; otherwise the
        // kind's general failure text stands in.
        report = {pcCardText ? kPCCardMissingText : failedText, MB_ICONSTOP};
        break;
    case SHELF_BUILT_IN_DICTIONARY:
        report = {kBuiltInDictionaryText, MB_ICONEXCLAMATION};
        break;
    // A read-only shelf stopped the operation: said as the locked card of the kind.
    case SHELF_READ_ONLY:
        report = {readOnlyText, MB_ICONEXCLAMATION};
        break;
    // Not writable, and any code without a text of its own, stopped the operation too: it must
    // not look finished.
    default:
        report = {failedText, MB_ICONSTOP};
        break;
    }
    return report;
}

} // namespace

const ShelfOperationInfo* ShelfOperationInfoOf(int code)
{
    // The range is checked before the table is read, so a new operation needs both a row and a
    // wider upper bound. The pointer refers to constant static data and must not be freed.
    return code >= SHELF_OP_DELETE_BOOKS && code <= SHELF_OP_REFRESH ? &kOperations[code] : nullptr;
}

// Goes by the object's real class, so a class derived from one of the three counts as that kind. A
// null or unrecognised storage gives STORAGE_KIND_NONE, which by itself asks for no lock.
StorageKind StorageKindOf(CEBookStorage* storage)
{
    if (!storage)
        return STORAGE_KIND_NONE;
    if (dynamic_cast<CFolioStorage*>(storage))
        return STORAGE_KIND_DEVICE;
    if (dynamic_cast<CPCFPStorage*>(storage))
        return STORAGE_KIND_PC_CARD;
    if (dynamic_cast<CPCHDDStorage*>(storage))
        return STORAGE_KIND_PC_DISK;
    return STORAGE_KIND_NONE;
}

// From the PC card to the device gives 1 | 2 = 3, both locks. Between two PC disk storages the
// result is 0, as the disk has no lock here.
int ChooseStorageLocks(StorageKind own, StorageKind target, bool targetIsSmartShelf)
{
    int locks = STORAGE_LOCK_NONE;
    if (own == STORAGE_KIND_DEVICE || target == STORAGE_KIND_DEVICE || targetIsSmartShelf)
        locks |= STORAGE_LOCK_DEVICE;
    if (own == STORAGE_KIND_PC_CARD || target == STORAGE_KIND_PC_CARD)
        locks |= STORAGE_LOCK_CARD;
    return locks;
}

int ChooseStorageLocks(CEBookStorage* own, CBookShelf* targetShelf)
{
    // A null target shelf is allowed: its kind becomes STORAGE_KIND_NONE and the cast of null is
    // null, so the operation's own storage alone decides.
    return ChooseStorageLocks(StorageKindOf(own), StorageKindOf(targetShelf ? targetShelf->GetStorage() : nullptr),
                              dynamic_cast<CFolioSmartBookShelf*>(targetShelf) != nullptr);
}

// The mask is kept so that the destructor releases exactly what was taken here. The device lock
// must stay first: two threads taking both locks in opposite orders could wait for each other
// forever.
CStorageLockScope::CStorageLockScope(int locks) : m_locks(locks)
{
    if (m_locks & STORAGE_LOCK_DEVICE)
        DeviceStorageLock.Lock();
    if (m_locks & STORAGE_LOCK_CARD)
        CardStorageLock.Lock();
}

CStorageLockScope::~CStorageLockScope()
{
    // Releases in the reverse order of the constructor.
    if (m_locks & STORAGE_LOCK_CARD)
        CardStorageLock.Unlock();
    if (m_locks & STORAGE_LOCK_DEVICE)
        DeviceStorageLock.Unlock();
}

ShelfResultReport DeleteResultReport(int result, bool ownIsPCCard)
{
    // Lack of space has nothing to say after a delete.
    if (result == SHELF_NO_SPACE)
        return {};
    // -2 makes LinkLostText ask the user to repeat the delete, where the -1 of a transfer speaks
    // of copying or moving.
    return ReportResult(result, ownIsPCCard, kCardLockedDeleteText, kDeleteFailedText, -2);
}

ShelfResultReport TransferResultReport(int result)
{
    if (result == SHELF_NO_SPACE)
        return {kNoSpaceText, MB_ICONEXCLAMATION};
    // Passes true for the card text, so a missing medium in a transfer is reported as the PC card
    // whichever storage the operation started from.
    return ReportResult(result, true, kCardLockedTransferText, kTransferFailedText, -1);
}

const char* LinkLostText(int linkLost)
{
    switch (linkLost) {
    case -2:
        return "何らかの理由により r-Edir Aruruz "
               "との接続が切断されました。\n接続を確認の上もう一度削除を行ってください。";
    case -1:
        return "何らかの理由により r-Edir Aruruz "
               "との接続が切断されました。\n接続を確認の上もう一度コピー/移動を行ってください。";
    default:
        // Covers 0 too, the value a report keeps when the link was not lost.
        return nullptr;
    }
}
