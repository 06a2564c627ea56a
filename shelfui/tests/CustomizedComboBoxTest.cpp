// The selectors: the face each state shows, an empty selector drawing nothing, the disabled
// shelf selector's bitmap, image items with their values. With KVF_PICTURE_DIR set, both
// selectors are written there as selectors.png.
#include "shelfui/CustomizedComboBox.h"
#include "shelfui/UiFont.h"

#include "platform/graphics/Bitmap.h"
#include "platform/window/Wnd.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Each test creates its selectors as children of one popup panel, gives them a skin and then
// checks them in one of two ways: by asking ChooseFace with the four state flags passed in, or by
// capturing the window and reading its pixels. A skin has to be set before any face but Plain can
// be chosen, and items must be added before one is selected. Pixel reads start from 0, so a
// position that GetPixel leaves unwritten compares as 0.
gfx::ARGB PixelOf(const gfx::Bitmap& picture, int x, int y)
{
    gfx::ARGB c = 0;
    picture.GetPixel(x, y, &c);
    return c;
}

// The panel outlives the selectors, which are locals of the test bodies: they are gone before
// TearDown pumps the events still queued, and the panel goes last.
struct SelectorFixture : ::testing::Test {
    CWnd panel;
    void SetUp() override
    {
        RegisterStandardControls();
        // A fatal failure here makes the test framework skip the test body, so no selector is
        // created on a missing parent.
        ASSERT_TRUE(panel.CreateEx(0, WC_STATIC, u"", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr));
    }
    void TearDown() override { PumpWindowEvents(); }
};

TEST_F(SelectorFixture, FaceByState)
{
    CCustomizedComboBox viewKinds;
    ASSERT_TRUE(viewKinds.Create(&panel, CRect(10, 10, 139, 200), 1001, 20));
    EXPECT_EQ(ComboFace::Plain, viewKinds.ChooseFace(TRUE, TRUE, FALSE, TRUE)); // no bitmaps
    // The last three arguments are the normal, hover and disabled bitmaps, with 0 for none.
    viewKinds.SetSkin(2, 3, 12, 3, 236, 240, 0);
    // Hover needs enabled, focused, closed and pointer over all at once. The first row meets all
    // four, and the next three each change one of them and fall back to Normal.
    const struct {
        BOOL enabled, focused, open, over;
        ComboFace face;
    } cases[] = {
        {TRUE, TRUE, FALSE, TRUE, ComboFace::Hover},    {TRUE, FALSE, FALSE, TRUE, ComboFace::Normal},
        {TRUE, TRUE, TRUE, TRUE, ComboFace::Normal},    {TRUE, TRUE, FALSE, FALSE, ComboFace::Normal},
        {FALSE, FALSE, FALSE, TRUE, ComboFace::Normal}, // no disabled bitmap
    };
    for (const auto& c : cases) {
        // A failing row is named by its flags as digits, such as 1101 for the hover row.
        SCOPED_TRACE(testing::Message() << c.enabled << c.focused << c.open << c.over);
        EXPECT_EQ(c.face, viewKinds.ChooseFace(c.enabled, c.focused, c.open, c.over));
    }
    CImageComboBox shelves;
    ASSERT_TRUE(shelves.Create(&panel, CRect(150, 10, 227, 200), 1002, 50));
    shelves.SetSkin(1, 3, 2, 7, 232, 0, 245); // no hover bitmap: no disabled one either
    EXPECT_EQ(ComboFace::Normal, shelves.ChooseFace(FALSE, FALSE, FALSE, FALSE));
    // Only the hover bitmap differs from the call before, so it alone turns the disabled face from
    // Normal to Disabled.
    shelves.SetSkin(1, 3, 2, 7, 232, 239, 245);
    EXPECT_EQ(ComboFace::Disabled, shelves.ChooseFace(FALSE, FALSE, FALSE, FALSE));
    EXPECT_EQ(ComboFace::Hover, shelves.ChooseFace(TRUE, TRUE, FALSE, TRUE));
    shelves.SetSkin(1, 3, 2, 7, 0, 239, 245); // nothing without the normal bitmap
    EXPECT_EQ(ComboFace::Plain, shelves.ChooseFace(FALSE, TRUE, FALSE, TRUE));
}

TEST_F(SelectorFixture, EmptySelectorDrawsNothingAndDisabledShowsItsBitmap)
{
    CImageComboBox shelves;
    ASSERT_TRUE(shelves.Create(&panel, CRect(10, 10, 87, 200), 1002, 50));
    shelves.SetSkin(1, 3, 2, 7, 232, 239, 245);
    // Captured before any item exists and while the selector is still enabled; the pixels are
    // compared further down.
    auto empty = CaptureWindowPicture(shelves.m_hWnd);
    ASSERT_NE(nullptr, empty);
    CBitmap normal, highlighted;
    ASSERT_TRUE(normal.LoadBitmap(188));
    ASSERT_TRUE(highlighted.LoadBitmap(191));
    EXPECT_EQ(-1, shelves.GetSelectedValue());
    EXPECT_EQ(0, shelves.AddImageItem(&normal, &highlighted, 0));
    // The value 4 differs from the index 1, so the check after SetCurSel(1) would fail if the
    // index were returned in place of the value.
    EXPECT_EQ(1, shelves.AddImageItem(&normal, &highlighted, 4));
    shelves.SetCurSel(1);
    EXPECT_EQ(4, shelves.GetSelectedValue());
    shelves.EnableWindow(FALSE);
    auto disabled = CaptureWindowPicture(shelves.m_hWnd);
    ASSERT_NE(nullptr, disabled);
    CBitmap face;
    ASSERT_TRUE(face.LoadBitmap(245));
    // The corner of the face is the disabled bitmap's; the empty face showed none of it.
    EXPECT_EQ(PixelOf(*face.GetImage(), 40, 1), PixelOf(*disabled, 40, 1));
    // Counts the pixels unlike the top left one; zero means the whole picture has a single colour,
    // whichever it is.
    int differing = 0;
    for (int y = 0; y < empty->Height(); ++y)
        for (int x = 0; x < empty->Width(); ++x)
            differing += PixelOf(*empty, x, y) != PixelOf(*empty, 0, 0);
    EXPECT_EQ(0, differing);
    shelves.DeleteString(0); // its record goes, not the bitmaps
    EXPECT_EQ(1, shelves.GetCount());
    EXPECT_NE(nullptr, normal.GetImage());
}

TEST_F(SelectorFixture, PictureOfBothSelectors)
{
    // Declared before the selector so that it is destroyed after it: WM_SETFONT hands over only
    // the handle, and the font must last as long as the control uses it.
    CFont font;
    CreateUiFont(font, 13, FALSE, "ＭＳ ゴシック");
    CCustomizedComboBox viewKinds;
    ASSERT_TRUE(viewKinds.Create(&panel, CRect(10, 10, 139, 180), 1001, 20));
    viewKinds.SetSkin(2, 3, 12, 3, 236, 240, 0);
    viewKinds.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font.GetSafeHandle()), TRUE);
    static const char* const kinds[] = {"タイトル順", "著者順", "サイズ順", "分類別"};
    for (const char* kind : kinds)
        viewKinds.AddString(reinterpret_cast<LPCWSTR>(kind));
    viewKinds.SetCurSel(0);
    CImageComboBox shelves;
    ASSERT_TRUE(shelves.Create(&panel, CRect(150, 10, 227, 180), 1002, 50));
    shelves.SetSkin(1, 3, 2, 7, 232, 239, 245);
    CBitmap disk, diskLit, card, cardLit;
    disk.LoadBitmap(188);
    diskLit.LoadBitmap(191);
    card.LoadBitmap(156);
    cardLit.LoadBitmap(197);
    shelves.AddImageItem(&disk, &diskLit, 0);
    shelves.AddImageItem(&card, &cardLit, 1);
    shelves.SetCurSel(1);
    // A second image selector below the first, with the same skin but disabled, puts both states
    // in one picture.
    CImageComboBox off;
    ASSERT_TRUE(off.Create(&panel, CRect(150, 70, 227, 180), 1003, 50));
    off.SetSkin(1, 3, 2, 7, 232, 239, 245);
    off.AddImageItem(&disk, &diskLit, 0);
    off.SetCurSel(0);
    off.EnableWindow(FALSE);
    // Lets pending paint messages run before the panel is captured together with its children.
    PumpWindowEvents();
    auto picture = CaptureWindowPicture(panel.m_hWnd);
    ASSERT_NE(nullptr, picture);
    // The capture is made and checked on every run; the variable decides only whether it is saved.
    if (const char* folder = std::getenv("KVF_PICTURE_DIR"))
        picture->SavePng(std::string(folder) + "/selectors.png");
}

} // namespace
