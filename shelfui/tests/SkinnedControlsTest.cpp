// The bookshelf's own controls on the offscreen platform: labels divided into cells, the radio
// button's dot and posted command, the shelf icons shown by their shelves, offered only while
// visible and enabled, and drawn pressed only while highlighted. With KVF_PICTURE_DIR set, the
// controls are written there as skinned-controls.png.
#include "shelfui/BookShelfIcon.h"
#include "shelfui/LabelEx.h"
#include "shelfui/RadioButtonEx.h"
#include "shelfui/UiFont.h"

#include "shelf/BookShelf.h"
#include "shelf/BookShelfManager.h"

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Graphics.h"
#include "platform/window/Controls.h"
#include "platform/window/GdiObject.h"
#include "platform/window/Wnd.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

namespace {

// Packs the pixel as a COLORREF, which has blue in the high byte and red in the low one, and drops
// the alpha. The expected 0xE0F0FF is therefore red FF, green F0, blue E0.
COLORREF PixelOf(const gfx::Bitmap& picture, int x, int y)
{
    gfx::ARGB c = 0;
    picture.GetPixel(x, y, &c);
    return static_cast<COLORREF>(gfx::blueOf(c)) << 16 | static_cast<COLORREF>(gfx::greenOf(c)) << 8 | gfx::redOf(c);
}

// The parent of the controls under test. It records the command ids and right-button releases that
// reach it, so the tests can check what the controls pass on.
class CPanelWindow : public CWnd {
public:
    BOOL OnCommand(WPARAM wParam, LPARAM) override
    {
        commands.push_back(LOWORD(static_cast<DWORD>(wParam)));
        return TRUE;
    }
    void OnRButtonUp(UINT, CPoint point) override { releases.push_back(point); }
    std::vector<UINT> commands;
    std::vector<POINT> releases;
};

class CFakeShelves : public CShelfSource {
public:
    // An index that was never set reads as false from the map, so shelves are absent until a test
    // marks them present. The index must stay within 0 to 4, the size of the array.
    CBookShelf* GetShelf(int index) override { return present[index] ? &shelves[index] : nullptr; }
    std::map<int, bool> present;
    CBookShelf shelves[5];
};

struct ControlsFixture : ::testing::Test {
    CPanelWindow panel;
    void SetUp() override
    {
        // The window classes have to be registered before the first CreateEx, because the panel is
        // itself a WC_STATIC window.
        RegisterStandardControls();
        ASSERT_TRUE(panel.CreateEx(0, WC_STATIC, u"", WS_POPUP | WS_VISIBLE, 0, 0, 420, 300, nullptr, nullptr));
    }
    // Handles what is still queued, so that messages posted in one test do not run into the next.
    // The test's own controls are already gone by then; the panel still exists.
    void TearDown() override { PumpWindowEvents(); }
};

TEST_F(ControlsFixture, LabelCellsSplitTheWidth)
{
    CLabelEx label;
    ASSERT_TRUE(label.Create(&panel, CRect(10, 10, 110, 40), WS_VISIBLE, 0, 3, 0xE0F0FF, 0x808080, 0x000000));
    EXPECT_EQ(3, label.GetCellCount());
    for (int cell = 0; cell < 3; ++cell) {
        // 100 / 3 is cut to 33, so the cells cover x 0 to 98 and one column is left over.
        const RECT r = CLabelEx::CellRect(100, 30, 3, cell);
        EXPECT_EQ(33 * cell, r.left);
        EXPECT_EQ(33 * cell + 33, r.right);
    }
    label.SetText("12冊", LABEL_RIGHT | LABEL_VCENTER, 0);
    label.SetText("検索", LABEL_CENTER | LABEL_VCENTER, 1);
    label.SetText("ここは", LABEL_VCENTER, 2);
    // Cell 3 is one past the last cell; the call must be harmless.
    label.SetText("無視", 0, 3);
    EXPECT_EQ(CString("検索"), label.GetCellText(1));
    auto picture = CaptureWindowPicture(label.m_hWnd);
    ASSERT_NE(nullptr, picture);
    // The last pixel column lies beyond the three cells: background only.
    for (int y = 0; y < 30; ++y)
        EXPECT_EQ(0xE0F0FFu, PixelOf(*picture, 99, y)) << y;
    int ink = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 33; x < 66; ++x)
            ink += PixelOf(*picture, x, y) != 0xE0F0FF;
    // A low bound is enough to prove that text was drawn in the middle cell, without tying the
    // test to the exact shape of a font.
    EXPECT_GT(ink, 20);
    label.SetFramed(TRUE);
    label.RedrawWindow();
    auto framed = CaptureWindowPicture(label.m_hWnd);
    // One point on the top edge and one on the left edge stand for the frame.
    EXPECT_EQ(0x808080u, PixelOf(*framed, 50, 0));
    EXPECT_EQ(0x808080u, PixelOf(*framed, 0, 15));

    // A right-button release over the label reaches the panel in the panel's coordinates.
    label.SendMessage(WM_RBUTTONUP, 0, MAKELPARAM(5, 6));
    ASSERT_EQ(1u, panel.releases.size());
    // The label's corner is at (10, 10) in the panel, so its point (5, 6) arrives as (15, 16).
    EXPECT_EQ(15, panel.releases[0].x);
    EXPECT_EQ(16, panel.releases[0].y);
    // TRUE tells the system that the label has dealt with the cursor itself.
    EXPECT_EQ(TRUE, label.SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(label.m_hWnd), HTCLIENT));
}

TEST_F(ControlsFixture, RadioShowsItsDotAndPostsItsCommand)
{
    CRadioButtonEx title;
    ASSERT_TRUE(title.Create(u"タイトル", WS_VISIBLE, CRect(10, 10, 110, 30), &panel, 1031, 0xFFFFFF));
    // This control uses 2 for unchecked and 1 for checked; a new button starts unchecked.
    EXPECT_EQ(2, title.GetCheck());
    auto unchecked = CaptureWindowPicture(title.m_hWnd);
    ASSERT_NE(nullptr, unchecked);
    // The circle's square: x 2.5 to 12.5, y 4 to 14; its centre is inside the dot when checked.
    EXPECT_EQ(0xFFFFFFu, PixelOf(*unchecked, 7, 9));
    title.SetCheck(1);
    auto checked = CaptureWindowPicture(title.m_hWnd);
    EXPECT_EQ(0x787070u, PixelOf(*checked, 7, 9));
    // x 1 lies left of the circle, so checking the button must not change it.
    EXPECT_EQ(0xFFFFFFu, PixelOf(*checked, 1, 9));

    title.SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(5, 5));
    title.SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(5, 5)); // the checked button again
    title.SendMessage(WM_KEYDOWN, VK_SPACE, 0);
    title.SendMessage(WM_KEYDOWN, 'A', 0);
    // The commands are posted, not sent, so the panel has none of them until the queue is pumped.
    PumpWindowEvents();
    // Two clicks and the space key give one command each, even though the button is already
    // checked; the letter key gives none.
    EXPECT_EQ((std::vector<UINT>{1031, 1031, 1031}), panel.commands);
    // Pressing does not toggle: the checked button stays checked.
    EXPECT_EQ(1, title.GetCheck());
    EXPECT_EQ(title.m_hWnd, ::GetFocus());
}

TEST_F(ControlsFixture, ShelfIconsFollowTheirShelves)
{
    CFakeShelves shelves;
    CBookShelfIcon disk, card, smart;
    ASSERT_TRUE(disk.Create(&panel, CRect(10, 10, 87, 58), SHELF_PC_DISK, &shelves));
    ASSERT_TRUE(card.Create(&panel, CRect(90, 10, 167, 58), SHELF_PC_CARD, &shelves));
    ASSERT_TRUE(smart.Create(&panel, CRect(170, 10, 247, 58), SHELF_SMART, &shelves));
    shelves.present[SHELF_PC_DISK] = true;
    shelves.present[SHELF_SMART] = true;
    // ShowIcon(SW_SHOW) is only a request. The icon asks the source for its shelf and stays hidden
    // when there is none.
    for (CBookShelfIcon* icon : {&disk, &card, &smart})
        icon->ShowIcon(SW_SHOW);
    EXPECT_TRUE(disk.IsWindowVisible());
    EXPECT_FALSE(card.IsWindowVisible());
    // The smart shelf itself is present here, but its icon also depends on the device memory
    // shelf.
    EXPECT_FALSE(smart.IsWindowVisible()); // no device memory shelf
    EXPECT_EQ(nullptr, smart.GetShelf());
    EXPECT_EQ(nullptr, card.GetShelf());
    EXPECT_EQ(&shelves.shelves[SHELF_PC_DISK], disk.GetShelf());
    shelves.present[SHELF_DEVICE_MEMORY] = true;
    smart.ShowIcon(SW_SHOW);
    EXPECT_TRUE(smart.IsWindowVisible());
    EXPECT_EQ(&shelves.shelves[SHELF_SMART], smart.GetShelf());
    smart.EnableWindow(FALSE);
    // A disabled icon offers no shelf even while it is visible, so callers must be ready for null.
    EXPECT_EQ(nullptr, smart.GetShelf());
    smart.EnableWindow(TRUE);

    // Pressed only while highlighted.
    auto plain = CaptureWindowPicture(disk.m_hWnd);
    RECT window;
    disk.GetWindowRect(&window);
    // OnDragOver takes screen coordinates, which is why the points are built from the window
    // rectangle.
    disk.OnDragOver(POINT{window.left + 20, window.top + 20});
    EXPECT_TRUE(disk.IsDropHighlighted());
    auto pressed = CaptureWindowPicture(disk.m_hWnd);
    EXPECT_NE(PixelOf(*plain, 10, 24), PixelOf(*pressed, 10, 24));
    // Five pixels left of the icon is outside, and moving there takes the highlight away again.
    disk.OnDragOver(POINT{window.left - 5, window.top + 20});
    EXPECT_FALSE(disk.IsDropHighlighted());
    disk.OnDragOver(POINT{window.left + 20, window.top + 20});
    // The highlight can also be ended without another move, and the face must return to the plain
    // picture.
    disk.ClearDropHighlight();
    EXPECT_FALSE(disk.IsDropHighlighted());
    EXPECT_EQ(PixelOf(*plain, 10, 24), PixelOf(*CaptureWindowPicture(disk.m_hWnd), 10, 24));
    disk.SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(20, 20));
    // A mouse press alone does not draw the pressed face; only the drop highlight does.
    EXPECT_EQ(PixelOf(*plain, 10, 24), PixelOf(*CaptureWindowPicture(disk.m_hWnd), 10, 24));
    disk.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(20, 20));
    smart.OnDragOver(POINT{window.left + 20, window.top + 20}); // over another icon: not this one
    EXPECT_FALSE(smart.IsDropHighlighted());
    card.ShowIcon(SW_HIDE);
    card.OnDragOver(POINT{0, 0});
    EXPECT_FALSE(card.IsDropHighlighted());
}

TEST(ShelfIconWithManager, AManagerWithoutDeviceKeepsTheSmartIconHidden)
{
    // This test has no fixture, so it registers the classes and creates its panel itself.
    RegisterStandardControls();
    CPanelWindow panel;
    ASSERT_TRUE(panel.CreateEx(0, WC_STATIC, u"panel", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr));
    CBookShelfIcon smart;
    // The manager pointer is null, so there is nothing to look a shelf up in. The icon must still
    // be created, stay hidden and return a null shelf.
    ASSERT_TRUE(smart.Create(&panel, CRect(0, 0, 77, 48), SHELF_SMART, static_cast<CBookShelfManager*>(nullptr)));
    smart.ShowIcon(SW_SHOW);
    EXPECT_FALSE(smart.IsWindowVisible());
    EXPECT_EQ(nullptr, smart.GetShelf());
}

TEST_F(ControlsFixture, PictureOfTheControls)
{
    CFont font;
    CreateUiFont(font, 14, FALSE, "ＭＳ ゴシック");
    CFont bold;
    CreateUiFont(bold, 14, TRUE, "ＭＳ ゴシック");
    LOGFONT logFont{};
    ASSERT_NE(0, bold.GetLogFont(&logFont));
    // The bold flag must give weight 700, the standard bold weight, and the Japanese face name the
    // Shift JIS character set.
    EXPECT_EQ(700, logFont.lfWeight);
    EXPECT_EQ(SHIFTJIS_CHARSET, logFont.lfCharSet);

    CLabelEx count;
    ASSERT_TRUE(count.Create(&panel, CRect(10, 70, 210, 94), WS_VISIBLE, 0, 2, 0xFFFFFF, 0xB8B8B8, 0x000000));
    // A control does not own the font set on it. The fonts are declared before the controls and so
    // outlive them.
    count.SetFont(&font);
    count.SetFramed(TRUE);
    count.SetText("冊数", LABEL_VCENTER, 0);
    count.SetText("1,234冊", LABEL_RIGHT | LABEL_VCENTER, 1);
    CLabelEx time;
    ASSERT_TRUE(time.Create(&panel, CRect(220, 70, 410, 94), WS_VISIBLE, 0, 1, 0xF7DBCA, 0, 0x000000));
    time.SetFont(&bold);
    time.SetText("検索日時 2021/03/15", LABEL_CENTER | LABEL_VCENTER, 0);
    CRadioButtonEx title, author;
    ASSERT_TRUE(title.Create(u"タイトル", WS_VISIBLE, CRect(10, 110, 110, 130), &panel, 1031, 0xFFFFFF));
    ASSERT_TRUE(author.Create(u"著者", WS_VISIBLE, CRect(120, 110, 220, 130), &panel, 1032, 0xFFFFFF));
    title.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font.GetSafeHandle()), TRUE);
    author.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font.GetSafeHandle()), TRUE);
    title.SetCheck(1);
    author.SetCheck(2);
    author.SetFocus();
    CFakeShelves shelves;
    shelves.present[0] = shelves.present[1] = shelves.present[2] = shelves.present[4] = true;
    CBookShelfIcon icons[3];
    const int indexes[] = {SHELF_PC_DISK, SHELF_PC_CARD, SHELF_SMART};
    for (int i = 0; i < 3; ++i) {
        // Icons 77 wide at steps of 85 leave gaps of 8 and stand at x 10, 95 and 180, the same
        // columns as the lower row of faces.
        ASSERT_TRUE(icons[i].Create(&panel, CRect(10 + 85 * i, 150, 87 + 85 * i, 198), indexes[i], &shelves));
        icons[i].ShowIcon(SW_SHOW);
    }
    // The picture shows three states side by side: a plain icon, a highlighted one and a disabled
    // one.
    icons[2].EnableWindow(FALSE);
    RECT at;
    icons[1].GetWindowRect(&at);
    icons[1].OnDragOver(POINT{at.left + 30, at.top + 20});
    // Below them, the selector faces.
    PumpWindowEvents();
    auto picture = CaptureWindowPicture(panel.m_hWnd);
    ASSERT_NE(nullptr, picture);
    {
        // The faces are drawn straight onto the captured picture, not into the window. The block
        // ends the Graphics object before the picture is saved.
        gfx::Graphics g(picture.get());
        const struct {
            UINT id;
            float x, y;
        } faces[] = {{236, 10, 212}, {240, 150, 212}, {232, 10, 240}, {239, 95, 240}, {245, 180, 240}};
        for (const auto& face : faces) {
            CBitmap bitmap;
            ASSERT_TRUE(bitmap.LoadBitmap(face.id));
            const gfx::Bitmap* image = bitmap.GetImage();
            const auto w = static_cast<float>(image->Width());
            const auto h = static_cast<float>(image->Height());
            g.DrawImage(*image, gfx::RectF{face.x, face.y, w, h}, gfx::RectF{0, 0, w, h});
        }
    }
    // Without the variable no file is written, and the checks above are the whole test.
    if (const char* folder = std::getenv("KVF_PICTURE_DIR"))
        picture->SavePng(std::string(folder) + "/skinned-controls.png");
}

} // namespace
