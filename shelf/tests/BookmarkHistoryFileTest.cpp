// The bookmark history: entries kept newest first up to 50, the file's validity, and a write or a
// read error that never loses the history.
#include "shelf/BookmarkHistoryFile.h"
#include "shelf/MgrTblFile.h"

#include "shelf/tests/support/ShelfTestSupport.h"

#include "platform/ByteOrder.h"
#include "platform/Errors.h"
#include "platform/FileFaults.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace {

// Frees a whole chain through FreeRecordList, so a record is also released when a failed ASSERT
// leaves the test early.
struct ChainDeleter {
    void operator()(tag_MgrContentsTbl* r) const { FreeRecordList(r); }
};
using Record = std::unique_ptr<tag_MgrContentsTbl, ChainDeleter>;

// The fields follow from n: 50 gives two exclamation marks (50 % 3), the ID BOOKY (50 % 26 = 24)
// and the checksum 0xC0DE0032. IDs repeat after 26 records, so tests tell entries apart by
// checksum.
Record BookRecord(int n, bool onCard = false)
{
    TestRecordTexts texts;
    texts.title = u"坊っちゃん" + std::u16string(n % 3, u'!');
    texts.bookId = u"BOOK" + std::u16string(1, static_cast<char16_t>(u'A' + n % 26));
    Record record(MakeTestRecord(texts, static_cast<DWORD>(n)));
    record->checksum = 0xC0DE0000u + static_cast<DWORD>(n);
    if (onCard)
        record->flags |= CONTENTS_ON_CARD;
    return record;
}

// For n = 50 the time is 1050 and the memo has two characters (50 % 4). A multiple of 4 gives an
// empty memo.
CKVFBookmark Bookmark(int n)
{
    CKVFBookmark bookmark;
    bookmark.m_time = 1000 + static_cast<uint64_t>(n);
    const std::u16string memo(static_cast<size_t>(n % 4), u'メ');
    // The length is in bytes, two for each UTF-16 unit.
    bookmark.SetText(memo.data(), static_cast<DWORD>(memo.size() * 2));
    return bookmark;
}

class BookmarkHistory : public testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(m_root.File("DATA/COMMON"));
        m_path = m_root.File("DATA/COMMON/BOOKMARKHISTORY.dat");
    }

    // A history of `count` entries written to the file.
    void WriteHistory(int count)
    {
        CBookmarkHistoryFile history;
        history.Open(m_root.Path().c_str(), nullptr);
        // Odd n go on the card and even n on the disk, which makes neighbouring entries differ.
        for (int n = 0; n < count; ++n)
            history.AddHistoryEntry(*BookRecord(n, n % 2 == 1), Bookmark(n));
    }

    // Counts through a fresh object, so the number comes from the file and not from memory.
    // Loading has a side effect: a damaged file is deleted by it.
    int LoadedCount()
    {
        CBookmarkHistoryFile history;
        history.Open(m_root.Path().c_str(), nullptr);
        return history.GetEntryCount();
    }

    TestFolder m_root;
    std::string m_path;
};

} // namespace

TEST_F(BookmarkHistory, KeepsFiftyNewestFirstAndReadsThemBack)
{
    WriteHistory(51);
    CBookmarkHistoryFile history;
    history.Open(m_root.Path().c_str(), nullptr);
    ASSERT_EQ(50, history.GetEntryCount());
    EXPECT_EQ(nullptr, history.GetEntry(50));
    EXPECT_EQ(nullptr, history.GetEntry(-1));
    // Entry 0 is the 51st addition (n = 50, on the disk); the first addition (n = 0) is gone.
    const CBookmarkHistoryRecord* newest = history.GetEntry(0);
    EXPECT_EQ(0xC0DE0000u + 50, newest->GetChecksum());
    EXPECT_TRUE(newest->IsOnHardDisk());
    // Entry i holds n = 50 - i, so entry 1 is n = 49, odd and on the card, and entry 49 is n = 1.
    EXPECT_FALSE(history.GetEntry(1)->IsOnHardDisk());
    EXPECT_EQ(0xC0DE0000u + 1, history.GetEntry(49)->GetChecksum());
    WCHAR bookId[16];
    newest->GetBookId(bookId);
    EXPECT_EQ(std::u16string(u"BOOKY"), std::u16string(bookId, 5));
    // The buffer starts uninitialised, so this zero has to come from GetBookId.
    EXPECT_EQ(0, bookId[5]);
    WCHAR title[16] = {};
    // Title lengths are in bytes: five characters and two exclamation marks make 7 units, or 14
    // bytes. The 4 passed to GetTitle is bytes as well and yields two characters; the zeroed
    // buffer ends the string after them.
    ASSERT_EQ(14, newest->GetTitleLength()); // 坊っちゃん!!
    newest->GetTitle(title, 4);
    EXPECT_EQ(std::u16string(u"坊っ"), std::u16string(title));
    CKVFBookmark bookmark;
    newest->GetBookmark(&bookmark);
    EXPECT_EQ(1050u, bookmark.m_time);
    EXPECT_EQ(std::u16string(u"メメ"), bookmark.GetText());
}

TEST_F(BookmarkHistory, TitleOfAnOddByteLengthKeepsItsWholeUnits)
{
    Record record = BookRecord(0);
    // Seven bytes are three and a half units, well inside the 10 bytes of this title, so the half
    // unit is dropped and 6 remain.
    record->titleLength = 7;
    CBookmarkHistoryFile history;
    history.Open(m_root.Path().c_str(), nullptr);
    history.AddHistoryEntry(*record, Bookmark(1));
    EXPECT_EQ(6, history.GetEntry(0)->GetTitleLength());
    // The first object is still alive here, so the count of 1 shows that AddHistoryEntry itself
    // had written the file.
    EXPECT_EQ(1, LoadedCount());
}

TEST_F(BookmarkHistory, DamagedFileLoadsEmptyAndIsDeleted)
{
    WriteHistory(2);
    const std::vector<BYTE> good = ReadBytes(m_path);
    // Both helpers patch a fresh copy of the good bytes, so each case has one defect. The header
    // takes 10 bytes: magic at 0, total at 4, 16-bit count at 8. The first record follows, with
    // its title length 5 bytes in.
    auto patched32 = [&](size_t at, DWORD delta) {
        std::vector<BYTE> bytes = good;
        StoreLE32(bytes.data() + at, LoadLE32(bytes.data() + at) + delta);
        return bytes;
    };
    auto patched16 = [&](size_t at, WORD value) {
        std::vector<BYTE> bytes = good;
        StoreLE16(bytes.data() + at, value);
        return bytes;
    };
    // A bare header whose total and count agree on zero; it is still expected to be treated like a
    // damaged file.
    std::vector<BYTE> empty = good;
    empty.resize(10);
    StoreLE32(empty.data() + 4, 0);
    StoreLE16(empty.data() + 8, 0);
    const struct {
        const char* name;
        std::vector<BYTE> bytes;
        int entries;
    } cases[] = {
        {"as written", good, 2},
        {"total + 1", patched32(4, 1), 0},
        {"a count above its records", patched16(8, 3), 0},
        {"a title longer than the file", patched16(10 + 5, 0xFFFE), 0},
        {"another magic", patched32(0, 1), 0},
        {"a short header", std::vector<BYTE>(good.begin(), good.begin() + 9), 0},
        {"no entries", empty, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(m_path, c.bytes);
        EXPECT_EQ(c.entries, LoadedCount());
        // This has to come after LoadedCount, since it is the load that deletes a refused file.
        // The unpatched case shows that a good file stays.
        EXPECT_EQ(c.entries > 0, std::filesystem::exists(m_path));
    }
}

TEST_F(BookmarkHistory, FileOfMoreThanFiftyRecordsLoadsTheFiftyNewest)
{
    WriteHistory(50);
    std::vector<BYTE> bytes = ReadBytes(m_path);
    CBookmarkHistoryRecord extra;
    extra.SetFrom(*BookRecord(99), Bookmark(99));
    // Records appended at the end count as the oldest, because the file is newest first. They must
    // be the ones dropped, leaving n = 0 at index 49 and not n = 99.
    for (int i = 0; i < 3; ++i)
        extra.AppendRecord(bytes);
    // The total and the count are raised together; a mismatch would have the file refused as
    // damaged before the limit of 50 mattered.
    StoreLE32(bytes.data() + 4, LoadLE32(bytes.data() + 4) + 3 * extra.GetRecordBytes());
    StoreLE16(bytes.data() + 8, 53);
    WriteBytes(m_path, bytes);
    CBookmarkHistoryFile history;
    history.Open(m_root.Path().c_str(), nullptr);
    ASSERT_EQ(50, history.GetEntryCount());
    EXPECT_EQ(0xC0DE0000u, history.GetEntry(49)->GetChecksum());
}

TEST_F(BookmarkHistory, ReadErrorLeavesTheFileInPlace)
{
    WriteHistory(3);
    const std::vector<BYTE> old = ReadBytes(m_path);
    // The old bytes are read before the injector exists, so the fault hits the first read of the
    // load. Unlike damage, a failed read says nothing about the contents, so the file must
    // survive.
    FileFaultPlan plan;
    plan.ops = FILE_FAULT_READ;
    plan.nth = 1;
    plan.error = ERROR_IO_DEVICE;
    CFileFaultInjector injector(plan);
    EXPECT_EQ(0, LoadedCount());
    EXPECT_EQ(old, ReadBytes(m_path));
}

TEST_F(BookmarkHistory, EveryFaultWhileSavingLeavesTheOldHistory)
{
    WriteHistory(3);
    CBookmarkHistoryFile history;
    history.Open(m_root.Path().c_str(), nullptr);
    history.AddHistoryEntry(*BookRecord(7), Bookmark(7));
    // Another object writes the file after history has taken entry 7, so the save under test
    // replaces a file that history was not the last to write. The final count of 4 is what history
    // holds in memory.
    WriteHistory(3);
    ExpectFaultsLeaveOldFile(m_path, [&] { return history.SaveHistory() == TRUE; });
    EXPECT_EQ(4, LoadedCount());
}

TEST(BookmarkHistoryInstance, IsTheOneSetAndGoesWithIt)
{
    {
        CBookmarkHistoryFile history;
        CBookmarkHistoryFile::SetInstance(&history);
        EXPECT_EQ(&history, CBookmarkHistoryFile::Instance());
    }
    // The inner scope has destroyed the object, so its destructor must have cleared the pointer,
    // which would otherwise dangle.
    EXPECT_EQ(nullptr, CBookmarkHistoryFile::Instance());
}
