// The texts of book rows, bookmark rows and the book details, made once from the records.
#include "shelfui/BookTexts.h"
#include "shelfui/BookDetail.h"
#include "shelfui/ListItem.h"
#include "shelfui/TagItem.h"

#include "shelf/UserTag.h"

#include "tests/support/TestFolder.h"
#include "tests/support/shelf/FakeShelf.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

namespace {

// Fake books are turned into shelf records, and the rows and details built from those records are
// checked text by text. A book goes through the fake shelf to a record, the record goes to a
// CBookItem or CBookDetail, and a getter hands back a string that is compared here. The fixture
// fixes the time zone, since dates are shown as local days. The later tests check which rows count
// as the same kind and which groups a category row frees. A null string is shown as "(null)", so a
// missing text can't pass for an empty one.
std::u16string Text(const WCHAR* text) { return text ? std::u16string(text) : u"(null)"; }

// 2021-03-04 05:06:07 UTC, 14:06:07 in Japan.
constexpr DWORD kMarch2021 = 1614834367;
// 2020-12-31 20:00:00 UTC: already 2021-01-01 in Japan.
constexpr DWORD kNewYearInJapan = 1609444800;

// Members are destroyed in reverse order: the shelf goes before the fake it was made from, and the
// time zone stays in force until both are gone. Keep this order when adding members.
struct RowFixture : ::testing::Test {
    // Zone strings of this form count hours west of Greenwich, so -9 means nine hours ahead of
    // UTC.
    CScopedTimeZone zone{"JST-9"};
    CFakeShelf fake;
    std::unique_ptr<CBookShelf> shelf;
    // Books pile up in the fake, so the new one is found by its returned index. The shelf is
    // rebuilt on each call and the previous one destroyed, so don't use a record from an earlier
    // call afterwards.
    tag_MgrContentsTbl* Record(const FakeBook& book)
    {
        const int index = fake.AddBook(book);
        shelf = fake.MakeShelf();
        return CFakeShelf::GetRecordAt(*shelf, index);
    }
};

TEST(BookTexts, SizesInMegabytesRoundAsInSinglePrecision)
{
    // Half a hundredth is added before printing, and printing rounds again, so small amounts go
    // up: 5000 bytes is 0.0048 + 0.005 = 0.0098, shown as 0.01. Single precision decides the ties:
    // 1.005 is stored slightly below and prints 1.00, while 2.005 is stored slightly above and
    // prints 2.01.
    const struct {
        DWORD bytes;
        const char16_t* text;
    } cases[] =
        {
            {0, u"0.00MB"},       {5000, u"0.01MB"},    {5243, u"0.01MB"},
            {1048576, u"1.00MB"}, {1052770, u"1.01MB"}, {1053000, u"1.01MB"},
            {1572864, u"1.50MB"}, {2097152, u"2.01MB"}, {0xFFFFFFFF, u"0.00MB"}, // read as a signed count: -1 byte
        };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(std::u16string(c.text), FormatSizeText(c.bytes));
    }
    // The same as printf for sizes across the range.
    for (DWORD bytes = 0; bytes < 0xFFFFFFF0u - 7777777u; bytes += 7777777u) {
        // The intermediate values must stay float, because double would settle ties such as 2.005
        // differently. The loop bound leaves room for one more step, so the unsigned counter can't
        // wrap round to small sizes and run forever.
        const float megabytes = static_cast<float>(static_cast<int>(bytes)) * (1.0f / 1048576.0f) + 0.005f;
        char expected[32];
        std::snprintf(expected, sizeof expected, "%.2fMB", static_cast<double>(megabytes));
        // Widening char by char is enough here, as the printed text is plain ASCII.
        ASSERT_EQ(std::u16string(expected, expected + std::strlen(expected)), FormatSizeText(bytes)) << bytes;
    }
}

TEST_F(RowFixture, DatesAreLocalDays)
{
    EXPECT_EQ(u"2021/03/04", FormatLocalDate(kMarch2021));
    // In UTC this moment still falls on 2020/12/31, so a missing zone shift would change day,
    // month and year at once.
    EXPECT_EQ(u"2021/01/01", FormatLocalDate(kNewYearInJapan));
    int year = 0, month = 0;
    ASSERT_TRUE(GetLocalYearMonth(kNewYearInJapan, &year, &month));
    EXPECT_EQ(2021, year);
    EXPECT_EQ(1, month);
}

TEST_F(RowFixture, BookRowTextsAreMadeOnce)
{
    FakeBook book;
    book.title = u"吾輩は猫である";
    book.author = u"夏目漱石";
    book.publisher = u"青空文庫";
    book.fileSize = 2097152;
    book.date = kMarch2021;
    book.lastRead = kNewYearInJapan;
    tag_MgrContentsTbl* record = Record(book);
    // The row must be built before the record is altered below, or the checks would prove nothing
    // about kept texts.
    CBookItem row(record, 2, nullptr);
    // The record changes after the row was made: the row keeps its texts.
    record->title[0] = u'X';
    record->lastRead = 0;
    EXPECT_EQ(u"吾輩は猫である", Text(row.GetTitle()));
    EXPECT_EQ(u"夏目漱石", Text(row.GetAuthor()));
    EXPECT_EQ(u"青空文庫", Text(row.GetPublisher()));
    EXPECT_EQ(u"2.01MB", Text(row.GetSizeText()));
    EXPECT_EQ(u"2021/03/04", Text(row.GetDateText()));
    EXPECT_EQ(u"2021/01/01", Text(row.GetLastReadText()));
    EXPECT_EQ(0, row.GetStatus());
    // Unlike the texts, the record is kept as a pointer, so the row still leads to the changed
    // record.
    EXPECT_EQ(record, row.GetRecord());
    EXPECT_EQ(nullptr, row.GetGroupRow());
}

TEST_F(RowFixture, TextsOutsideShiftJisStayWhole)
{
    FakeBook book;
    // The first character and the emoji below need two UTF-16 units each, and 鷗 fits in one unit
    // but has no Shift-JIS code. A detour through that code page or a cut between units would show
    // up as a mismatch.
    book.title = u"𠮷野家と鷗外";
    book.author = u"森鷗外 😀";
    book.publisher = u"𩸽出版";
    tag_MgrContentsTbl* record = Record(book);
    CBookItem row(record, 0, nullptr);
    EXPECT_EQ(book.title, Text(row.GetTitle()));
    EXPECT_EQ(book.author, Text(row.GetAuthor()));
    EXPECT_EQ(book.publisher, Text(row.GetPublisher()));
    CBookDetail detail;
    detail.FillBookDetail(record, "日本文学", 0);
    EXPECT_EQ(u"著者：森鷗外 😀", Text(detail.GetAuthor()));
    EXPECT_EQ(u"出版社：𩸽出版", Text(detail.GetPublisher()));
    EXPECT_EQ(book.title, Text(detail.GetTitle()));
}

TEST_F(RowFixture, NeverReadStatusAndTexts)
{
    // Row and details differ on purpose: with no reading time the row says 未読 for all three flags,
    // but the details show dashes for a dictionary. The never-read status is given to the plain
    // book alone, not to the protected one.
    const struct {
        BYTE flags;
        DWORD lastRead;
        int status;
        const char16_t* lastReadText;
        const char16_t* detailText;
    } cases[] = {
        {CONTENTS_BOOK, 0, kBookNeverRead, u"未読", u"未読"},
        {CONTENTS_BOOK_PROTECTED, 0, 0, u"未読", u"未読"},
        {CONTENTS_DICTIONARY, 0, 0, u"未読", u"----/--/--"},
        {CONTENTS_BOOK, kMarch2021, 0, u"2021/03/04", u"2021/03/04"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        FakeBook book;
        book.flags = c.flags;
        book.lastRead = c.lastRead;
        tag_MgrContentsTbl* record = Record(book);
        // Column kind 5 puts the last-read text in the second column, so both getters must agree.
        CBookItem row(record, 5, nullptr);
        EXPECT_EQ(c.status, row.GetStatus());
        EXPECT_EQ(std::u16string(c.lastReadText), Text(row.GetLastReadText()));
        EXPECT_EQ(std::u16string(c.lastReadText), Text(row.GetSecondColumnText()));
        CBookDetail detail;
        detail.FillBookDetail(record, "", 1);
        EXPECT_EQ(std::u16string(c.detailText), Text(detail.GetLastRead()));
    }
}

TEST_F(RowFixture, SecondColumnByColumnKind)
{
    FakeBook withAuthor;
    withAuthor.author = u"著者";
    withAuthor.publisher = u"版元";
    withAuthor.fileSize = 1048576;
    withAuthor.date = kMarch2021;
    // Copied before the author is cleared, so publisher and size stay equal and the differences
    // come from author and date alone.
    FakeBook noAuthor = withAuthor;
    noAuthor.author.clear();
    noAuthor.date = 0;
    // Both books go in before the shelf is made, because the loop needs records 0 and 1 from one
    // and the same shelf.
    fake.AddBook(withAuthor);
    fake.AddBook(noAuthor);
    shelf = fake.MakeShelf();
    // Kinds 0, 1, 4 and 7 show the author and fall back to the publisher. Kind 2 shows the size, 5
    // the last reading and 6 the date, which is null when the date is 0. Kinds 3 and 8 have no
    // text.
    const struct {
        int kind;
        const char16_t* withAuthor;
        const char16_t* noAuthor;
    } cases[] = {
        {0, u"著者", u"版元"},         {1, u"著者", u"版元"},     {4, u"著者", u"版元"},
        {7, u"著者", u"版元"},         {2, u"1.00MB", u"1.00MB"}, {5, u"未読", u"未読"},
        {6, u"2021/03/04", u"(null)"}, {3, u"(null)", u"(null)"}, {8, u"(null)", u"(null)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(std::u16string(c.withAuthor),
                  Text(CBookItem(CFakeShelf::GetRecordAt(*shelf, 0), c.kind, nullptr).GetSecondColumnText()));
        CBookItem row(CFakeShelf::GetRecordAt(*shelf, 1), c.kind, nullptr);
        EXPECT_EQ(std::u16string(c.noAuthor), Text(row.GetSecondColumnText()));
        // The fallback touches the second column only; the author itself stays null.
        EXPECT_EQ(nullptr, row.GetAuthor());
        EXPECT_EQ(nullptr, row.GetDateText());
    }
}

TEST_F(RowFixture, BookDetailTexts)
{
    FakeBook book;
    book.title = u"坊っちゃん";
    book.author = u"夏目漱石";
    book.publisher = u"青空文庫";
    book.fileSize = 2097152;
    book.lastRead = kMarch2021;
    tag_MgrContentsTbl* record = Record(book);
    CBookDetail detail;
    EXPECT_EQ(nullptr, detail.GetTitle());
    detail.FillBookDetail(record, "小説", 0);
    // No date is set on the book above, so this day comes from what the fake supplies by default.
    EXPECT_EQ(u"2004/01/30", Text(detail.GetCreationDate()));
    EXPECT_EQ(u"2021/03/04", Text(detail.GetLastRead()));
    EXPECT_EQ(u"小説", Text(detail.GetCategory()));
    EXPECT_EQ(u"坊っちゃん", Text(detail.GetTitle()));
    EXPECT_EQ(u"出版社：青空文庫", Text(detail.GetPublisher()));
    EXPECT_EQ(u"2.01MB", Text(detail.GetSize()));
    EXPECT_EQ(u"本棚：内蔵本棚", Text(detail.GetShelf()));
    EXPECT_EQ(u"著者：夏目漱石", Text(detail.GetAuthor()));

    FakeBook anonymous = book;
    anonymous.author.clear();
    // The same object is filled again, so the author of the first book must be dropped. Without an
    // author the whole text is null, not a bare label.
    detail.FillBookDetail(Record(anonymous), "", 1);
    EXPECT_EQ(nullptr, detail.GetAuthor());
    EXPECT_EQ(u"本棚：Flashpod本棚", Text(detail.GetShelf()));
    detail.Clear();
    for (const WCHAR* text : {detail.GetCreationDate(), detail.GetLastRead(), detail.GetCategory(), detail.GetTitle(),
                              detail.GetPublisher(), detail.GetSize(), detail.GetShelf(), detail.GetAuthor()})
        EXPECT_EQ(nullptr, text);
}

TEST_F(RowFixture, BookmarkRowTexts)
{
    // Declared before the history that uses its path, so the folder is removed after the history
    // is gone.
    TestFolder folder;
    CFakeBookmarkHistory history(folder.Path());
    FakeBook book;
    book.title = u"銀河鉄道の夜";
    tag_MgrContentsTbl* record = Record(book);
    history.AddEntry(*record, u"");
    history.AddEntry(*record, u"ここまで読んだ");
    // Entry 0 is the one added last: the newest bookmark comes first.
    CBookmarkItem withMemo(history.History().GetEntry(0));
    CBookmarkItem withoutMemo(history.History().GetEntry(1));
    EXPECT_EQ(u"銀河鉄道の夜", Text(withMemo.GetTitle()));
    EXPECT_EQ(u"ここまで読んだ", Text(withMemo.GetMemoText()));
    EXPECT_EQ(u"", Text(withoutMemo.GetMemoText()));
    CKVFBookmark bookmark;
    // The time is set when the entry is added and can't be written into the test, so the expected
    // text is made from the stored bookmark.
    history.History().GetEntry(0)->GetBookmark(&bookmark);
    SYSTEMTIME local;
    ASSERT_TRUE(bookmark.GetTimeLocal(&local));
    EXPECT_EQ(FormatDateText(local), Text(withMemo.GetDateText()));
    EXPECT_FALSE(withMemo.IsSameKind(&withoutMemo));
    // Bookmark rows don't match even themselves, unlike book and category rows.
    EXPECT_FALSE(withMemo.IsSameKind(&withMemo));
}

TEST_F(RowFixture, RowKinds)
{
    tag_MgrContentsTbl* record = Record(FakeBook());
    CBookItem book(record, 0, nullptr);
    CBookItem other(record, 2, nullptr);
    CTagItem group(new CTag("New"));
    CUserTag category("小説", 3, 3);
    CFixedTagItem fixed(&category);
    EXPECT_TRUE(book.IsSameKind(&other));
    EXPECT_FALSE(book.IsSameKind(&group));
    EXPECT_FALSE(book.IsSameKind(nullptr));
    // Plain and fixed category rows match in both directions, so the result doesn't depend on
    // which row is asked.
    EXPECT_TRUE(group.IsSameKind(&fixed));
    EXPECT_TRUE(fixed.IsSameKind(&group));
    EXPECT_FALSE(group.IsSameKind(&book));
}

TEST_F(RowFixture, CategoryRowsOwnOnlyTheirGroups)
{
    // This category lives on the stack, so a row that tried to free it would break the test.
    CUserTag category("小説", 1, 1);
    tag_MgrContentsTbl* record = Record(FakeBook());
    category.AddBook(record);
    {
        CTagItem row(&category);
        EXPECT_TRUE(row.IsUserCategory());
        EXPECT_EQ(1, row.GetBookCount());
        // A group bound later is owned and freed with the row; the user category stays.
        row.SetTag(new CTag("New"));
        EXPECT_FALSE(row.IsUserCategory());
        // With no group bound the count is 0 rather than a failure.
        row.SetTag(nullptr);
        EXPECT_EQ(0, row.GetBookCount());
        row.SetTag(new CTag("その他"));
    }
    EXPECT_EQ(1, category.GetBookCount());
    EXPECT_EQ(CString("小説"), category.GetName());
}

TEST_F(RowFixture, FixedCategoryRowOutlivesItsCategory)
{
    tag_MgrContentsTbl* record = Record(FakeBook());
    auto* category = new CUserTag("旅行記", 5, 7);
    category->AddBook(record);
    // The same record is added twice and counts twice, which gives the 2 expected below.
    category->AddBook(record);
    CFixedTagItem row(category);
    delete category;
    EXPECT_EQ(5, row.GetId());
    EXPECT_EQ(2, row.GetCountAtCreation());
    ASSERT_NE(nullptr, row.GetTag());
    EXPECT_EQ(CString("旅行記"), row.GetTag()->GetName());
    // The row answers from a group of its own that has the name but no books, so the live count is
    // 0 while the count taken at creation stays 2.
    EXPECT_EQ(0, row.GetTag()->GetBookCount());
    EXPECT_FALSE(row.IsUserCategory());
}

} // namespace
