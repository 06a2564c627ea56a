// The long operations' window-free tables: the lock choice, the result messages, the progress
// counters with their places and rate, and totals past 32 bits.
#include "shelfui/ProgressCounter.h"
#include "shelfui/ShelfOperation.h"

#include "shelf/BookShelf.h"
#include "shelf/FolioStorage.h"
#include "shelf/PCFPStorage.h"
#include "shelf/PCHDDStorage.h"
#include "tests/support/TestFolder.h"

#include "platform/window/MessageBox.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A null text cannot build a std::string, so it becomes a visible marker. A report without a
// message then compares equal to the "(none)" rows and still differs from an empty message.
std::string Text(const char* text) { return text ? text : "(none)"; }

constexpr uint64_t kGiB = 1024ull * 1024 * 1024;

} // namespace

// Checks the choice in two steps: first the table over storage kinds and the smart flag, then the
// overload that takes a storage and a target shelf. The rows pin down that a device or a smart
// target adds the device lock and a PC card on either side adds the card lock, while disk to disk
// needs neither.
TEST(ShelfOperationTables, LockChoiceByOwnStorageTargetStorageAndTargetShelf)
{
    const struct {
        StorageKind own, target;
        bool smart;
        int locks;
    } cases[] = {
        {STORAGE_KIND_PC_DISK, STORAGE_KIND_PC_DISK, false, STORAGE_LOCK_NONE},
        {STORAGE_KIND_PC_DISK, STORAGE_KIND_NONE, false, STORAGE_LOCK_NONE},
        {STORAGE_KIND_PC_CARD, STORAGE_KIND_NONE, false, STORAGE_LOCK_CARD},
        {STORAGE_KIND_PC_DISK, STORAGE_KIND_PC_CARD, false, STORAGE_LOCK_CARD},
        {STORAGE_KIND_PC_CARD, STORAGE_KIND_PC_DISK, false, STORAGE_LOCK_CARD},
        {STORAGE_KIND_DEVICE, STORAGE_KIND_NONE, false, STORAGE_LOCK_DEVICE},
        {STORAGE_KIND_PC_DISK, STORAGE_KIND_DEVICE, false, STORAGE_LOCK_DEVICE},
        {STORAGE_KIND_DEVICE, STORAGE_KIND_PC_DISK, false, STORAGE_LOCK_DEVICE},
        {STORAGE_KIND_DEVICE, STORAGE_KIND_DEVICE, false, STORAGE_LOCK_DEVICE},
        {STORAGE_KIND_PC_DISK, STORAGE_KIND_NONE, true, STORAGE_LOCK_DEVICE},
        // Between the PC card and the device both are held, so the card shelf cannot be detached
        // and deleted under the operation.
        {STORAGE_KIND_PC_CARD, STORAGE_KIND_DEVICE, false, STORAGE_LOCK_DEVICE | STORAGE_LOCK_CARD},
        {STORAGE_KIND_DEVICE, STORAGE_KIND_PC_CARD, false, STORAGE_LOCK_DEVICE | STORAGE_LOCK_CARD},
        {STORAGE_KIND_PC_CARD, STORAGE_KIND_NONE, true, STORAGE_LOCK_DEVICE | STORAGE_LOCK_CARD},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.own << " " << c.target << " " << c.smart);
        EXPECT_EQ(c.locks, ChooseStorageLocks(c.own, c.target, c.smart));
    }

    // The kinds of the real storages: the PC card storage is a PC disk storage too.
    TestFolder folder;
    // Since the card storage is a disk storage as well, StorageKindOf has to recognise the card
    // before it settles for the disk. With the tests the other way round, the card would come back
    // as STORAGE_KIND_PC_DISK and its lock would be lost.
    CPCHDDStorage disk(folder.File("data").c_str());
    CPCFPStorage card(folder.File("card").c_str(), folder.File("data").c_str());
    CFolioStorage device(nullptr, FOLIO_TARGET_MEMORY);
    EXPECT_EQ(STORAGE_KIND_PC_DISK, StorageKindOf(&disk));
    EXPECT_EQ(STORAGE_KIND_PC_CARD, StorageKindOf(&card));
    EXPECT_EQ(STORAGE_KIND_DEVICE, StorageKindOf(&device));
    EXPECT_EQ(STORAGE_KIND_NONE, StorageKindOf(nullptr));
    CFolioSmartBookShelf smart(nullptr);
    // Same results as the table rows for a card with no target storage: with the smart flag both
    // locks, without it the card lock alone. A null target shelf is allowed and adds no lock.
    EXPECT_EQ(STORAGE_LOCK_DEVICE | STORAGE_LOCK_CARD, ChooseStorageLocks(&card, &smart));
    EXPECT_EQ(STORAGE_LOCK_CARD, ChooseStorageLocks(&card, nullptr));
}

// Every row sends one result code through three reports: a delete away from the PC card, a delete
// on it, and a transfer. A null text means that no box is shown. The texts are compared in full,
// so a changed line break fails too.
TEST(ShelfOperationTables, ResultMessagesOfDeletesAndTransfers)
{
    const std::string failedDelete = "予期せぬエラーによって削除処理が中断されました。\n";
    const std::string failedTransfer = "予期せぬエラーによってコピー/移動処理が中断されました。\n";
    const std::string lockedDelete = "削除できません。読み取り専用のFlashpodかまたはFlashpodがロックされています。\n";
    const std::string lockedTransfer = "転送できません。読み取り専用のFlashpodかまたはFlashpodがロックされています\n";
    const std::string pcCard = "Flashpodが抜かれたか、予期せぬFlashpodエラーが発生しました。\n"
                               "お使いのパソコンのFlashpodの接続を御確認ください。";
    const std::string noSpace = "転送先の本棚の空き容量が不足しているため書籍が転送できません。\n"
                                "空き容量を確保してもう一度転送を行ってください。";
    const std::string builtIn = "r-Edir Aruruz の内蔵辞書は削除できません。\n";
    const std::string none = "(none)";
    const struct {
        int result;
        std::string deleteText; // own storage not the PC card
        std::string deleteOnCard; // own storage the PC card
        std::string transferText;
        UINT icon; // of both, where they show a box
    } cases[] = {
        {SHELF_OK, none, none, none, 0},
        {SHELF_FAILED, failedDelete, failedDelete, failedTransfer, MB_ICONSTOP},
        {SHELF_NO_SPACE, none, none, noSpace, MB_ICONEXCLAMATION},
        {SHELF_CARD_LOCKED_DELETE, lockedDelete, lockedDelete, lockedDelete, MB_ICONEXCLAMATION},
        {SHELF_CARD_LOCKED_REPLACE, lockedTransfer, lockedTransfer, lockedTransfer, MB_ICONEXCLAMATION},
        {SHELF_LINK_LOST, none, none, none, 0},
        {SHELF_CANCELLED, none, none, none, 0},
        // Read-only says the kind's locked-card text; not writable and unknown codes the kind's
        // unexpected error, so that the stop does not look like the end.
        {SHELF_READ_ONLY, lockedDelete, lockedDelete, lockedTransfer, MB_ICONEXCLAMATION},
        {SHELF_NOT_WRITABLE, failedDelete, failedDelete, failedTransfer, MB_ICONSTOP},
        {SHELF_DEVICE_CARD_REMOVED, none, none, none, 0},
        {SHELF_MEDIUM_MISSING, failedDelete, pcCard, pcCard, MB_ICONSTOP},
        {SHELF_BUILT_IN_DICTIONARY, builtIn, builtIn, builtIn, MB_ICONEXCLAMATION},
        {SHELF_SKIPPED, none, none, none, 0},
        {SHELF_SCRAP_EXISTS, failedDelete, failedDelete, failedTransfer, MB_ICONSTOP},
        {12345, failedDelete, failedDelete, failedTransfer, MB_ICONSTOP},
        {-7, failedDelete, failedDelete, failedTransfer, MB_ICONSTOP},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result);
        // The flag says whether the books' own storage is the PC card. In this table it changes
        // the text for SHELF_MEDIUM_MISSING only, where the card message replaces the general
        // delete error.
        const ShelfResultReport del = DeleteResultReport(c.result, false);
        const ShelfResultReport delOnCard = DeleteResultReport(c.result, true);
        const ShelfResultReport transfer = TransferResultReport(c.result);
        EXPECT_EQ(c.deleteText, Text(del.text));
        EXPECT_EQ(c.deleteOnCard, Text(delOnCard.text));
        EXPECT_EQ(c.transferText, Text(transfer.text));
        // An icon is expected only together with a text. SHELF_NO_SPACE shows this: the transfer
        // has a message and the exclamation icon, while the delete has no message and must report
        // icon 0.
        EXPECT_EQ(del.text ? c.icon : 0u, del.icon);
        EXPECT_EQ(transfer.text ? c.icon : 0u, transfer.icon);
        // A lost link has no text in the report itself. It is passed on as -2 from a delete and -1
        // from a transfer, and LinkLostText turns those values into two different messages; 0
        // means that the link was not lost.
        EXPECT_EQ(c.result == SHELF_LINK_LOST ? -2 : 0, del.linkLost);
        EXPECT_EQ(c.result == SHELF_LINK_LOST ? -1 : 0, transfer.linkLost);
        // A removed device card is silent as well: both texts are null, so this flag is the only
        // sign of it that the caller gets.
        EXPECT_EQ(c.result == SHELF_DEVICE_CARD_REMOVED, del.deviceCardRemoved);
        EXPECT_EQ(c.result == SHELF_DEVICE_CARD_REMOVED, transfer.deviceCardRemoved);
    }
    EXPECT_NE(nullptr, LinkLostText(-1));
    EXPECT_NE(nullptr, LinkLostText(-2));
    // The std::string on the left makes this compare characters; two plain pointers would differ
    // even with equal texts.
    EXPECT_NE(std::string(LinkLostText(-1)), LinkLostText(-2));
    EXPECT_EQ(nullptr, LinkLostText(0));
}

TEST(ShelfOperationTables, OperationCodesAndKinds)
{
    // Indexed by operation code: codes 0 to 2 share progress kind 0, codes 3 and 4 have kind 1,
    // codes 5 and 6 kind 2, and code 7 kind 4.
    const int kinds[] = {0, 0, 0, 1, 1, 2, 2, 4};
    for (int code = 0; code < 8; ++code)
        EXPECT_EQ(kinds[code], ShelfOperationInfoOf(code)->progressKind) << code;
    // Codes outside 0 to 7 give null, so a caller with an unchecked code must test the pointer
    // before using it.
    EXPECT_EQ(nullptr, ShelfOperationInfoOf(8));
    EXPECT_EQ(nullptr, ShelfOperationInfoOf(-1));
    EXPECT_STREQ("書籍一覧を更新中・・・", ShelfOperationInfoOf(SHELF_OP_REFRESH)->caption);
    EXPECT_FALSE(ProgressKindInfoOf(PROGRESS_REFRESH).cancel);
    EXPECT_EQ(0u, ProgressKindInfoOf(PROGRESS_REFRESH).animation);
    EXPECT_EQ(169u, ProgressKindInfoOf(PROGRESS_SEARCH).animation);
}

TEST(ProgressCounterText, DigitsAndTheTwoCounters)
{
    const struct {
        // Zero still takes one place, and a minus sign is not counted: -10 gives 2.
        int n, places;
    } places[] = {{0, 1}, {9, 1}, {10, 2}, {99, 2}, {100, 3}, {-5, 1}, {-10, 2}};
    for (const auto& p : places)
        EXPECT_EQ(p.places, digits(p.n)) << p.n;

    // 12 books, 3 done, a quarter of the bytes through.
    CProgressCounter copy(PROGRESS_COPY);
    // Bytes come first, then the number of books. Each book here has 1000 of the 12000 bytes, so
    // three finished books make 25%.
    EXPECT_TRUE(copy.SetTotals(12000, 12));
    for (int i = 0; i < 3; ++i) {
        // The size has to be set before the step, because the step completes the book whose size
        // was announced last.
        copy.SetCurrentSize(1000);
        copy.StepItem();
    }
    // The count is padded to the digits of the total and the rate to three places. With a total of
    // 12, the 3 gets one blank besides the separating one, so the text keeps its width as it
    // counts up.
    EXPECT_STREQ("転送済み  3/12, 転送率  25%", copy.MakeText().GetString());
    // The fourth book starts: the third counts as done bytes now, the rate stays.
    copy.SetCurrentSize(1000);
    CBookShelf idle;
    copy.SetShelf(&idle); // no transfer running: the book's progress stays as it was
    EXPECT_STREQ("転送済み  3/12, 転送率  25%", copy.MakeText().GetString());
    copy.StepItem();
    // 4000 of 12000 bytes are 33.3%, shown as 33.
    EXPECT_STREQ("転送済み  4/12, 転送率  33%", copy.MakeText().GetString());
    // The counter keeps a pointer to the shelf, and idle is destroyed before copy, so the pointer
    // is dropped here.
    copy.DetachShelf();
    EXPECT_EQ(nullptr, copy.GetShelf());
    EXPECT_STREQ("転送済み  3/12, 転送率  25%", FormatTransferCounter(3, 12, 25).GetString());
    EXPECT_STREQ("転送済み 3/9, 転送率 100%", FormatTransferCounter(3, 9, 100).GetString());

    CProgressCounter del(PROGRESS_DELETE);
    EXPECT_TRUE(del.SetTotals(10, 100));
    for (int i = 0; i < 7; ++i)
        del.StepItem();
    // A delete shows the count alone; the 7 is padded to the three digits of 100 and the byte
    // total does not appear.
    EXPECT_STREQ("削除済み   7/100", del.MakeText().GetString());

    // Kinds without a counter make no text.
    EXPECT_STREQ("", CProgressCounter(PROGRESS_SEARCH).MakeText().GetString());
    EXPECT_STREQ("", CProgressCounter(PROGRESS_REFRESH).MakeText().GetString());
}

TEST(ProgressCounterText, TotalBytesZeroTakesNothing)
{
    CProgressCounter counter(PROGRESS_MOVE);
    // A refused total leaves the count at 0 and the byte total at 1, not at the 0 that was passed.
    EXPECT_FALSE(counter.SetTotals(0, 5));
    EXPECT_EQ(0, counter.GetTotalCount());
    EXPECT_EQ(1u, counter.GetTotalBytes());
}

// Totals past 42,949,672 bytes (where x 100 leaves 32 bits) and past 4 GiB run 0 to 100.
TEST(ProgressCounterText, LargeTotalsRunFromNoneToAll)
{
    // The first size is the smallest that overflows: 42949673 x 100 is 4294967300, just above the
    // 32-bit limit of 4294967295. With 3 GiB a single book still fits into 32 bits but the total
    // does not; with 5 GiB neither does.
    for (uint64_t size : {uint64_t{42949673}, uint64_t{400000000}, 3 * kGiB, 5 * kGiB}) {
        SCOPED_TRACE(size);
        const int books = 4;
        CProgressCounter counter(PROGRESS_COPY);
        ASSERT_TRUE(counter.SetTotals(size * books, books));
        unsigned last = 0;
        for (int i = 0; i < books; ++i) {
            counter.SetCurrentSize(size);
            for (float p : {0.0f, 0.25f, 0.5f, 0.75f}) {
                // The arguments are the bytes done, the current book's size, the part of it that
                // is through, and the total. With four equal books each is worth 25 points, so the
                // second book at one half stands at 37.5. Carrying last across the books also
                // catches a rate that falls back when the next one starts.
                const unsigned rate = TransferRate(size * i, size, p, size * books);
                EXPECT_GE(rate, last);
                EXPECT_LE(rate, 100u);
                last = rate;
            }
            counter.StepItem();
        }
        EXPECT_EQ(0u, TransferRate(0, size, 0.0f, size * books));
        // Three books done plus the whole of the fourth must reach exactly 100, with no rounding
        // loss.
        EXPECT_EQ(100u, TransferRate(size * (books - 1), size, 1.0f, size * books));
        EXPECT_EQ(50u, TransferRate(size * 2, size, 0.0f, size * books));
        EXPECT_STREQ("転送済み 4/4, 転送率 100%", counter.MakeText().GetString());
    }
    // A total of zero gives rate 0 instead of a division by zero.
    EXPECT_EQ(0u, TransferRate(0, 0, 0.0f, 0));
}
