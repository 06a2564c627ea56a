// The painting of rows on memory bitmaps: the frames and marks, book rows by mark and column
// kind, bookmark rows and category rows by mark and book count. Rows are compared pixel by pixel
// where a colour is the point, as rows of text ('.' white, 'F' frame) where a shape is.
#include "shelfui/ListItem.h"
#include "shelfui/TagItem.h"

#include "shelf/UserTag.h"

#include "platform/graphics/Bitmap.h"
#include "platform/window/DC.h"
#include "platform/window/GdiObject.h"

#include "tests/support/shelf/FakeShelf.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// A white memory bitmap with a drawing context on it.
class Canvas {
public:
    Canvas(int width, int height) : m_width(width), m_height(height)
    {
        m_dc.CreateCompatibleDC(nullptr);
        m_bitmap.CreateCompatibleBitmap(&m_dc, width, height);
        m_old = m_dc.SelectObject(&m_bitmap);
        m_dc.FillSolidRect(RECT{0, 0, width, height}, 0xFFFFFF);
    }
    ~Canvas() { m_dc.SelectObject(m_old); }
    CDC* DC() { return &m_dc; }
    // The pixel as COLORREF (0x00BBGGRR).
    COLORREF At(int x, int y)
    {
        gfx::ARGB c = 0;
        m_bitmap.GetImage()->GetPixel(x, y, &c);
        return static_cast<COLORREF>(gfx::blueOf(c)) << 16 | static_cast<COLORREF>(gfx::greenOf(c)) << 8 |
               gfx::redOf(c);
    }
    // The row y from x0 to x1 (exclusive): 'F' where the pixel is the colour, '.' where white, '?' else.
    std::string Row(int y, int x0, int x1, COLORREF colour)
    {
        std::string row;
        for (int x = x0; x < x1; ++x)
            row += At(x, y) == colour ? 'F' : At(x, y) == 0xFFFFFF ? '.' : '?';
        return row;
    }
    std::string Column(int x, int y0, int y1, COLORREF colour)
    {
        std::string column;
        for (int y = y0; y < y1; ++y)
            column += At(x, y) == colour ? 'F' : At(x, y) == 0xFFFFFF ? '.' : '?';
        return column;
    }
    int Count(COLORREF colour)
    {
        int n = 0;
        for (int y = 0; y < m_height; ++y)
            for (int x = 0; x < m_width; ++x)
                n += At(x, y) == colour;
        return n;
    }
    // Pixels within 24 levels of the colour in every channel: text is drawn smoothed, so its
    // strokes come near their colour.
    int CountNear(COLORREF colour)
    {
        auto near = [](COLORREF a, COLORREF b, int shift) {
            return std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) <= 24;
        };
        int n = 0;
        for (int y = 0; y < m_height; ++y)
            for (int x = 0; x < m_width; ++x) {
                const COLORREF c = At(x, y);
                n += near(c, colour, 0) && near(c, colour, 8) && near(c, colour, 16);
            }
        return n;
    }
    void Save(const char* name)
    {
        if (const char* folder = std::getenv("KVF_PICTURE_DIR"))
            m_bitmap.GetImage()->SavePng(std::string(folder) + "/" + name);
    }

private:
    int m_width;
    int m_height;
    CDC m_dc;
    CBitmap m_bitmap;
    CBitmap* m_old = nullptr;
};

TEST(RowFrames, TwoPixelFrameWithoutItsOuterCorners)
{
    for (COLORREF colour : {kRowFocusFrame, kRowGreyFrame}) {
        SCOPED_TRACE(colour);
        Canvas canvas(12, 8);
        if (colour == kRowFocusFrame)
            CListItem::DrawFocusFrame(0, 0, 12, 8, canvas.DC());
        else
            CListItem::DrawSelectionFrame(0, 0, 12, 8, canvas.DC());
        EXPECT_EQ(".FFFFFFFFFF.", canvas.Row(0, 0, 12, colour));
        EXPECT_EQ("FFFFFFFFFFFF", canvas.Row(1, 0, 12, colour));
        EXPECT_EQ("FF........FF", canvas.Row(3, 0, 12, colour));
        EXPECT_EQ("FFFFFFFFFFFF", canvas.Row(6, 0, 12, colour));
        EXPECT_EQ(".FFFFFFFFFF.", canvas.Row(7, 0, 12, colour));
    }
}

TEST(RowFrames, InsertionBarAndDashedFrame)
{
    Canvas canvas(40, 25);
    CListItem::DrawInsertionBar(5, 0, 35, 25, canvas.DC());
    for (int y = 0; y < 3; ++y)
        EXPECT_EQ(std::string(5, '.') + std::string(30, 'F') + std::string(5, '.'),
                  canvas.Row(y, 0, 40, kRowInsertionBar));
    EXPECT_EQ(std::string(40, '.'), canvas.Row(3, 0, 40, kRowInsertionBar));

    Canvas dashed(40, 25);
    CListItem::DrawDashedFrame(0, 0, 40, 25, dashed.DC());
    // Dashes along the top: dark and light pixels by turns; nothing inside the frame.
    int darkest = 255, lightest = 0;
    for (int x = 2; x < 38; ++x) {
        const int level = static_cast<int>(dashed.At(x, 0) & 0xFF);
        darkest = std::min(darkest, level);
        lightest = std::max(lightest, level);
    }
    EXPECT_LT(darkest, 128);
    EXPECT_GT(lightest - darkest, 60);
    EXPECT_EQ(std::string(30, 'F'), dashed.Row(12, 5, 35, 0xFFFFFF));
}

struct BookRowFixture : ::testing::Test {
    CScopedTimeZone zone{"JST-9"};
    CFakeShelf fake;
    std::unique_ptr<CBookShelf> shelf;
    void SetUp() override { CBookItem::LoadBookRowBitmaps(); }
    tag_MgrContentsTbl* Record(const FakeBook& book)
    {
        const int index = fake.AddBook(book);
        shelf = fake.MakeShelf();
        return CFakeShelf::GetRecordAt(*shelf, index);
    }
};

TEST_F(BookRowFixture, MovingRowIsGreyWithoutFrame)
{
    FakeBook book;
    book.title = u"吾輩は猫である";
    book.author = u"夏目漱石";
    CBookItem row(Record(book), 0, nullptr);
    row.SetSelected(TRUE);
    row.SetListFocused();
    Canvas normal(400, 25);
    row.Draw(0, 0, 400, 25, normal.DC());
    EXPECT_EQ(kRowFocusFrame, normal.At(100, 0));
    EXPECT_GT(normal.CountNear(0x000000), 0);
    normal.Save("book-row-selected.png");

    row.SetMark(ITEM_MARK_MOVING);
    Canvas moving(400, 25);
    row.Draw(0, 0, 400, 25, moving.DC());
    EXPECT_EQ(0, moving.Count(kRowFocusFrame));
    EXPECT_EQ(0, moving.Count(kRowGreyFrame));
    EXPECT_EQ(0, moving.CountNear(0x000000)); // the text is grey
    EXPECT_GT(moving.CountNear(kRowGreyText), 0);
    moving.Save("book-row-moving.png");
    // The indent stays white; the box's frame starts at 15.
    EXPECT_EQ(std::string(15, '.'), moving.Row(12, 0, 15, 0));
    EXPECT_EQ(0xB8B8B8u, moving.At(15, 12));
}

TEST_F(BookRowFixture, NeverReadIconIsCentredInItsCell)
{
    FakeBook book;
    book.flags = CONTENTS_BOOK;
    CBookItem neverRead(Record(book), 2, nullptr);
    Canvas canvas(400, 25);
    neverRead.Draw(0, 0, 400, 25, canvas.DC());
    // Box 15..398 x 0..24: the middle m = 206, the cell from row 1 to 23 (22 pixels).
    const int m = (15 + 398) / 2;
    EXPECT_EQ(kRowSeparator, canvas.At(m, 12));
    EXPECT_EQ(kRowSeparator, canvas.At(m + 25, 12));
    EXPECT_EQ(kRowSeparator, canvas.At(m + 54, 12));
    // The 22 x 13 icon: x from m + 1 to m + 22, y from 5 to 17; white around it.
    int left = 1000, right = -1, top = 1000, bottom = -1;
    for (int y = 1; y < 23; ++y)
        for (int x = m + 1; x < m + 25; ++x)
            if (canvas.At(x, y) != 0xFFFFFF) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    EXPECT_GE(left, m + 1);
    EXPECT_LE(right, m + 22);
    EXPECT_GE(top, 5);
    EXPECT_LE(bottom, 17);
    EXPECT_NEAR((left + right) / 2.0, m + 1 + 10.5, 1.5);
    EXPECT_NEAR((top + bottom) / 2.0, 11.0, 1.5);

    book.flags = CONTENTS_BOOK_PROTECTED;
    CBookItem protectedBook(Record(book), 2, nullptr);
    Canvas plain(400, 25);
    protectedBook.Draw(0, 0, 400, 25, plain.DC());
    EXPECT_EQ(std::string(23, '.'), plain.Row(11, m + 1, m + 24, 0));
    canvas.Save("book-row-never-read.png");
}

TEST_F(BookRowFixture, SecondColumnShowsTheColumnKindsText)
{
    FakeBook book;
    book.author = u"漱石";
    book.fileSize = 2097152;
    tag_MgrContentsTbl* record = Record(book);
    // The second column is ink only for kinds with a text.
    const struct {
        int kind;
        bool inked;
    } cases[] = {{0, true}, {2, true}, {5, true}, {6, false}, {3, false}, {8, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        CBookItem row(record, c.kind, nullptr);
        Canvas canvas(400, 25);
        row.Draw(0, 0, 400, 25, canvas.DC());
        int ink = 0;
        for (int y = 3; y < 21; ++y)
            for (int x = 206 + 60; x < 392; ++x)
                ink += canvas.At(x, y) != 0xFFFFFF;
        EXPECT_EQ(c.inked, ink > 0);
    }
}

TEST(CategoryRows, ColoursByMarkAndBookCount)
{
    CUserTag filled("小説", 1, 1);
    tag_MgrContentsTbl record;
    filled.AddBook(&record);
    CUserTag empty("空", 2, 2);
    const struct {
        CUserTag* category;
        int mark;
        COLORREF fill;
        bool textWhite;
    } cases[] = {
        {&filled, ITEM_MARK_NONE, 0xF7DBCA, false},   {&empty, ITEM_MARK_NONE, 0xE4E4E4, false},
        {&filled, ITEM_MARK_DROP, 0x505050, true},    {&empty, ITEM_MARK_DROP, 0x505050, true},
        {&filled, ITEM_MARK_INSERT, 0xF7DBCA, false}, {&filled, ITEM_MARK_DASHED, 0xF7DBCA, false},
        {&filled, ITEM_MARK_MOVING, 0xFFFFFF, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mark << " " << c.category->GetBookCount());
        CTagItem row(c.category);
        row.SetMark(c.mark);
        row.SetSelected(TRUE);
        Canvas canvas(300, 25);
        row.Draw(0, 0, 300, 25, canvas.DC());
        EXPECT_EQ(c.fill, canvas.At(40, 12));
        if (c.mark == ITEM_MARK_MOVING) {
            EXPECT_EQ(0xB8B8B8u, canvas.At(100, 0)); // the row frame, no selection frame
            EXPECT_GT(canvas.CountNear(0x787878), 0); // the name in grey
        } else {
            EXPECT_EQ(kRowGreyFrame, canvas.At(100, 0)); // the selection frame: the list has no focus
        }
        if (c.mark == ITEM_MARK_INSERT) {
            EXPECT_EQ(kRowInsertionBar, canvas.At(100, 2));
        }
        if (c.textWhite) {
            EXPECT_GT(canvas.Count(0xFFFFFF), 0);
        } else if (c.mark != ITEM_MARK_MOVING) {
            EXPECT_GT(canvas.CountNear(c.category == &empty ? 0xB4B4B4 : 0x000000), 0);
        }
        row.SetTag(nullptr);
    }
}

TEST(CategoryRows, FixedRowsHaveTwoLooks)
{
    CUserTag empty("旅行記", 3, 3);
    CFixedTagItem row(&empty);
    row.SetSelected(TRUE);
    row.SetListFocused();
    Canvas normal(300, 25);
    row.Draw(0, 0, 300, 25, normal.DC());
    EXPECT_EQ(0xF7DBCAu, normal.At(40, 12)); // whatever the book count
    EXPECT_EQ(0, normal.Count(kRowFocusFrame));
    EXPECT_GT(normal.CountNear(0x000000), 0);
    row.SetMark(ITEM_MARK_DROP);
    Canvas drop(300, 25);
    row.Draw(0, 0, 300, 25, drop.DC());
    EXPECT_EQ(0x505050u, drop.At(40, 12));
    EXPECT_GT(drop.Count(0xFFFFFF), 0);
}

} // namespace
