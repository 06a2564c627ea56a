// The drag picture: each row's opacity, the blend over a background with its truncations, DIB
// access clipped to the DIB, the picture of a list's selection, and a picture moved over the
// screen that leaves nothing behind. With KVF_PICTURE_DIR set, the list under a fifteen-row drag
// picture is written there as book-list-drag.png.
#include "shelfui/DragImageDrawing.h"
#include "shelfui/BookManagementController.h"
#include "shelfui/ListBoxEx.h"
#include "shelfui/ListItem.h"

#include "platform/graphics/Bitmap.h"
#include "platform/window/Controls.h"
#include "platform/window/DC.h"
#include "platform/window/GdiObject.h"
#include "platform/window/Layered.h"
#include "platform/window/Wnd.h"

#include "tests/support/shelf/FakeShelf.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// A picture of the size: white, with black in the rows given.
struct Picture {
    Picture(int width, int height)
    {
        dc.CreateCompatibleDC(nullptr);
        bitmap.CreateCompatibleBitmap(&dc, width, height);
        old = dc.SelectObject(&bitmap);
        dc.FillSolidRect(RECT{0, 0, width, height}, 0xFFFFFF);
    }
    // Members are destroyed in reverse order, bitmap before dc, so the context's first bitmap is
    // selected back while both still exist. Without this, the bitmap would be destroyed while
    // selected in a live context.
    ~Picture() { dc.SelectObject(old); }
    void Ink(int x0, int y0, int x1, int y1) { dc.FillSolidRect(RECT{x0, y0, x1, y1}, 0x000000); }
    CDC dc;
    CBitmap bitmap;
    CBitmap* old = nullptr;
};

// Starts a drag of a plain white picture with the hot spot at x 10 and row hotY. Callers vary the
// height and hotY and read the opacities worked out from them. The local Picture is gone on
// return, so nothing read later may depend on it.
std::unique_ptr<CDragImageDrawing> Drag(int width, int height, int hotY)
{
    Picture picture(width, height);
    auto drag = std::make_unique<CDragImageDrawing>();
    EXPECT_TRUE(drag->Create(width, height, 1, 1, 1));
    // The result is false here on a created drag image and also false before Create, so it does
    // not tell the two cases apart.
    EXPECT_FALSE(drag->SetImage(&picture.bitmap, 0xFFFFFF));
    EXPECT_TRUE(drag->BeginDrag(0, 10, hotY));
    return drag;
}

TEST(DragImage, RowOpacities)
{
    auto oneRow = Drag(100, 25, 12);
    for (float a : oneRow->GetRowAlpha())
        EXPECT_EQ(0.5f, a);

    auto fifteen = Drag(100, 375, 12);
    // 283 is the height 375 less the hot row 12 less 80, the distance up to which rows keep the
    // full 0.5.
    EXPECT_EQ(283.0f, fifteen->GetFadeBase());
    const std::vector<float>& alpha = fifteen->GetRowAlpha();
    ASSERT_EQ(375u, alpha.size());
    // Row 92 is the last one 80 rows from the hot row 12; row 93 is 81 away and already fades.
    for (int y = 0; y <= 92; ++y)
        EXPECT_EQ(0.5f, alpha[static_cast<size_t>(y)]) << y;
    EXPECT_LT(alpha[93], 0.5f);
    // The last row is 362 from the hot row, 282 beyond the flat part, so 1/283 of the half opacity
    // is left: nearly nothing, but not zero.
    EXPECT_FLOAT_EQ(0.5f * (283.0f - 282.0f) / 283.0f, alpha[374]);
    EXPECT_GT(alpha[200], alpha[300]);

    // Rows 0 and 199 are 100 and 99 rows from the hot row, beyond the flat 80, and still keep 0.5:
    // a base of 20 (200 - 100 - 80) gives no fade.
    auto middle = Drag(100, 200, 100);
    EXPECT_EQ(20.0f, middle->GetFadeBase());
    for (float a : middle->GetRowAlpha())
        EXPECT_EQ(0.5f, a);
}

// A drag image without Create has no picture to take, move or show, so the calls must report
// failure and leave the picture uncreated.
TEST(DragImage, SetImageBeforeCreateDoesNothing)
{
    Picture picture(30, 25);
    CDragImageDrawing drag;
    EXPECT_FALSE(drag.SetImage(&picture.bitmap, 0xFFFFFF));
    EXPECT_FALSE(drag.GetPicture().IsCreated());
    EXPECT_FALSE(drag.DragMove(5, 5));
    EXPECT_FALSE(drag.Show(TRUE));
    EXPECT_FALSE(drag.DragEnter(nullptr, 5, 5));
}

TEST(DragImage, BlendTruncatesEachProduct)
{
    CDIBObject picture, background, composite;
    ASSERT_TRUE(picture.Create(4, 2));
    // A DIB is created once; a second Create is refused, even with the same size.
    ASSERT_FALSE(picture.Create(4, 2));
    ASSERT_TRUE(background.Create(4, 2));
    ASSERT_TRUE(composite.Create(4, 2));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            background.SetPixel(CRGBInfo(51, 100, 201), x, y);
    picture.SetPixel(CRGBInfo(255, 255, 255), 0, 0); // the key: the background shows
    picture.SetPixel(CRGBInfo(0, 0, 0), 1, 0); // black halves it
    // Truncating the sum instead of the two products would show here: 100.5 + 25.5 is 126, while
    // 100 + 25 is 125.
    picture.SetPixel(CRGBInfo(201, 101, 1), 2, 0); // both halves rounded down
    picture.SetPixel(CRGBInfo(255, 255, 254), 3, 0); // near white is no key
    // The opacities go by row: 0.5 for y 0 and 0.25 for y 1. The picture's row 1 was never written
    // and counts as black.
    BlendPicture(picture, background, {0.5f, 0.25f}, 0xFFFFFF, &composite);
    EXPECT_EQ(CRGBInfo(51, 100, 201), composite.GetPixel(0, 0));
    EXPECT_EQ(CRGBInfo(25, 50, 100), composite.GetPixel(1, 0));
    EXPECT_EQ(CRGBInfo(100 + 25, 50 + 50, 0 + 100), composite.GetPixel(2, 0));
    EXPECT_EQ(CRGBInfo(127 + 25, 127 + 50, 127 + 100), composite.GetPixel(3, 0));
    // Row 1 at 0.25: black gives trunc(0.75 x background).
    EXPECT_EQ(CRGBInfo(38, 75, 150), composite.GetPixel(1, 1));

    CRGBInfo pixel(10, 20, 30);
    // The products are cut, not rounded: 5.5 becomes 5 and 16.5 becomes 16.
    pixel.Scale(0.55f);
    EXPECT_EQ(CRGBInfo(5, 11, 16), pixel);
    // 5 + 250 lands exactly on 255, the top of a channel, so no sum overflows here.
    pixel.Add(CRGBInfo(250, 0, 1));
    EXPECT_EQ(CRGBInfo(255, 11, 17), pixel);
    EXPECT_TRUE(CRGBInfo(0xD0, 0x41, 0x0E).Equals(0xD0410E)); // blue, green, red of 0x00BBGGRR
    EXPECT_FALSE(CRGBInfo(0x0E, 0x41, 0xD0).Equals(0xD0410E));
}

TEST(DragImage, DibAccessStaysInsideTheDib)
{
    CDIBObject small, large;
    ASSERT_TRUE(small.Create(3, 3));
    ASSERT_TRUE(large.Create(5, 4));
    EXPECT_FALSE(CDIBObject().Create(0, 3));
    // The third channel, 10 * y + x, differs from pixel to pixel, so a copy that lands one column
    // or row off is noticed.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            small.SetPixel(CRGBInfo(1, 2, static_cast<BYTE>(10 * y + x)), x, y);
    // Writes outside are dropped, and reads outside give a default pixel instead of a neighbour's
    // value.
    small.SetPixel(CRGBInfo(9, 9, 9), 3, 0);
    small.SetPixel(CRGBInfo(9, 9, 9), -1, 2);
    EXPECT_EQ(CRGBInfo(), small.GetPixel(3, 0));
    EXPECT_EQ(CRGBInfo(), small.GetPixel(0, -1));
    // Partly outside the target: only what falls inside is written.
    small.BlitTo(&large, POINT{3, 2});
    // The target is 5 by 4, so at (3, 2) just the source's upper left 2 by 2 pixels fit: (0, 0)
    // goes to (3, 2) and (1, 1) to (4, 3).
    EXPECT_EQ(small.GetPixel(0, 0), large.GetPixel(3, 2));
    EXPECT_EQ(small.GetPixel(1, 1), large.GetPixel(4, 3));
    // With a negative offset the source's first two columns and rows are cut off, and its pixel
    // (2, 2) lands on (0, 0).
    small.BlitTo(&large, POINT{-2, -2});
    EXPECT_EQ(small.GetPixel(2, 2), large.GetPixel(0, 0));
    small.BlitTo(&large, POINT{40, 40});
    // A region partly outside the source: the rest stays.
    CDIBObject copy;
    ASSERT_TRUE(copy.Create(3, 3));
    // Pixel (x, y) is read from (3 + x, 2 + y). That puts (2, 2) at (5, 4), outside the 5 by 4
    // source, so it keeps its initial black.
    copy.CopyRegionFrom(&large, POINT{3, 2});
    EXPECT_EQ(large.GetPixel(4, 3), copy.GetPixel(1, 1));
    EXPECT_EQ(CRGBInfo(), copy.GetPixel(2, 2));
    // Nothing overlaps here, the next source is null and the last DIB was never created; these
    // calls just have to return.
    copy.CopyRegionFrom(&large, POINT{-10, -10});
    copy.CopyRegionFrom(nullptr, POINT{0, 0});
    CDIBObject().BlitTo(&large, POINT{0, 0});

    // Drawn on a context's bitmap and read back, partly outside it.
    Picture canvas(4, 4);
    // The canvas is 4 by 4, so a 3 by 3 DIB drawn at (2, 2) loses its last column and row.
    small.Draw(&canvas.dc, POINT{2, 2});
    CDIBObject back;
    ASSERT_TRUE(back.Create(3, 3));
    back.CopyFromDC(&canvas.dc, POINT{2, 2});
    EXPECT_EQ(small.GetPixel(1, 1), back.GetPixel(1, 1));
    EXPECT_EQ(CRGBInfo(), back.GetPixel(2, 2)); // beyond the bitmap: black
    // The second read starts at a corner that Draw did not touch, so it finds the canvas's white.
    back.CopyFromDC(&canvas.dc, POINT{0, 0});
    EXPECT_EQ(CRGBInfo(255, 255, 255), back.GetPixel(0, 0));
}

// A list of twenty books in a popup at the screen's corner, so list coordinates are also screen
// coordinates. The shelf is declared last and is therefore destroyed first, before the list.
struct ScreenFixture : ::testing::Test {
    CScopedTimeZone zone{"JST-9"};
    CWnd shelfWindow;
    CListBoxEx list;
    CFakeShelf fake;
    std::unique_ptr<CBookShelf> shelf;
    void SetUp() override
    {
        RegisterStandardControls();
        ASSERT_TRUE(
            shelfWindow.CreateEx(0, WC_STATIC, u"本棚", WS_POPUP | WS_VISIBLE, 0, 0, 420, 520, nullptr, nullptr));
        ASSERT_TRUE(list.Create(WS_VISIBLE, CRect(0, 0, 420, 520), &shelfWindow, 117, kBookRowHeight, 0xFFFFFF));
        FakeBook book;
        book.author = u"夏目漱石";
        const char16_t* titles[] = {u"吾輩は猫である", u"坊っちゃん", u"草枕", u"三四郎", u"それから"};
        for (int i = 0; i < 20; ++i) {
            book.title = titles[i % 5];
            fake.AddBook(book);
        }
        shelf = fake.MakeShelf();
        // The items are built on the shelf's records, so the shelf has to be filled before the
        // list.
        for (int i = 0; i < 20; ++i)
            list.AddItem(new CBookItem(CFakeShelf::GetRecordAt(*shelf, i), 0, nullptr));
        PumpWindowEvents();
    }
    void TearDown() override
    {
        // Emptied here because the shelf and its records are destroyed before the list, whose
        // items would otherwise outlive them.
        list.ResetContent();
        PumpWindowEvents();
    }
};

TEST_F(ScreenFixture, DragPictureOfTheSelectionNearTheHitRow)
{
    // Index -1 stands for the whole list. With row 5 taken out again, nineteen rows are selected,
    // more than the picture holds.
    list.SetItemSelected(-1, TRUE);
    list.SetItemSelected(5, FALSE);
    POINT origin{-1, -1};
    // The point is in row index 9, and the picture takes seven rows on either side of it, 2 to 16.
    std::unique_ptr<CDragImageDrawing> drag(list.CreateDragImageAt(POINT{30, 9 * kBookRowHeight + 5}, &origin));
    ASSERT_NE(nullptr, drag);
    // Rows 3 to 17 of the selection (indexes 2 to 16), their first row's corner the origin.
    EXPECT_EQ(0, origin.x);
    EXPECT_EQ(2 * kBookRowHeight, origin.y);
    const CDIBObject& picture = drag->GetPicture();
    EXPECT_EQ(15 * kBookRowHeight, picture.GetHeight());
    // Looks for non-white pixels in the text area, leaving out three pixel rows at the top and
    // bottom so that a frame line does not count as ink.
    auto inked = [&](int row) {
        int ink = 0;
        for (int y = row * kBookRowHeight + 3; y < (row + 1) * kBookRowHeight - 3; ++y)
            for (int x = 20; x < 200; ++x)
                ink += !picture.GetPixel(x, y).Equals(0xFFFFFF);
        return ink > 0;
    };
    for (int row = 0; row < 15; ++row)
        EXPECT_EQ(row != 3, inked(row)) << row; // the unselected index 5 stays white
    // Plain rows: no frame although selected and focused.
    EXPECT_FALSE(picture.GetPixel(100, 0).Equals(kRowFocusFrame));
    EXPECT_FALSE(picture.GetPixel(100, 0).Equals(kRowGreyFrame));
}

TEST_F(ScreenFixture, MovedPictureLeavesNothingBehind)
{
    auto before = CaptureScreenPicture();
    ASSERT_NE(nullptr, before);
    for (int i = 3; i < 18; ++i)
        list.SetItemSelected(i, TRUE);
    POINT origin;
    std::unique_ptr<CDragImageDrawing> drag(list.CreateDragImageAt(POINT{40, 10 * kBookRowHeight + 12}, &origin));
    ASSERT_NE(nullptr, drag);
    PumpWindowEvents();
    // Taken with the rows selected but before the picture appears, so the later difference from it
    // comes from the drag picture alone.
    auto selected = CaptureScreenPicture();
    EXPECT_EQ(15 * kBookRowHeight, drag->GetPicture().GetHeight());
    // The hot spot is relative to the picture, so the origin's y is taken off the list point; the
    // same point of the picture then stays under the pointer.
    ASSERT_TRUE(drag->BeginDrag(0, 40, 10 * kBookRowHeight + 12 - origin.y));
    ASSERT_TRUE(drag->DragEnter(nullptr, 60, 260));
    PumpWindowEvents();
    for (POINT p : {POINT{64, 263}, POINT{90, 280}, POINT{120, 300}}) {
        ASSERT_TRUE(drag->DragMove(p.x, p.y));
        PumpWindowEvents();
    }
    auto during = CaptureScreenPicture();
    if (const char* folder = std::getenv("KVF_PICTURE_DIR"))
        during->SavePng(std::string(folder) + "/book-list-drag.png");
    const RECT at = drag->GetRect();
    // The window's left edge is the pointer's x less the hot spot's 40, after the last of the
    // moves.
    EXPECT_EQ(120 - 40, at.left);
    int changed = 0;
    for (int y = 0; y < 520; ++y)
        for (int x = 0; x < 420; ++x) {
            gfx::ARGB a = 0, b = 0;
            selected->GetPixel(x, y, &a);
            during->GetPixel(x, y, &b);
            changed += a != b;
        }
    EXPECT_GT(changed, 1000);
    // Hidden in the middle of the drag and shown again where it was.
    ASSERT_TRUE(drag->Show(FALSE));
    EXPECT_FALSE(::IsWindowVisible(drag->GetWindow()));
    ASSERT_TRUE(drag->Show(TRUE));
    EXPECT_TRUE(::IsWindowVisible(drag->GetWindow()));
    EXPECT_EQ(120 - 40, drag->GetRect().left);
    drag->DragLeave();
    PumpWindowEvents();
    // The first capture had no selection, so the rows must be cleared and repainted before the two
    // screens can be equal.
    list.SetItemSelected(-1, FALSE);
    PumpWindowEvents();
    auto after = CaptureScreenPicture();
    int differing = 0;
    for (int y = 0; y < 520; ++y)
        for (int x = 0; x < 420; ++x) {
            gfx::ARGB a = 0, b = 0;
            before->GetPixel(x, y, &a);
            after->GetPixel(x, y, &b);
            differing += a != b;
        }
    EXPECT_EQ(0, differing);
}

} // namespace
