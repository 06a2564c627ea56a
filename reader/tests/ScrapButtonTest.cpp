// The scrap button in a plain test window, its five looks painted from their bitmaps, the
// pointer's events, and the scrap mode dialog answered through the dialog layer.
#include "reader/ScrapButton.h"

#include "ReaderWindowTest.h"
#include "platform/window/Dialog.h"

#include <array>

namespace {

// Runs a real CScrapButton inside a small owner window and observes it from three sides: the
// pixels it paints, the WM_COMMAND messages that reach the view, and the dialogs it opens.
// ScrapView answers whether scrapping is allowed and records the commands, while ModeDialogDriver
// answers each dialog from within the dialog layer's callback. The tests send mouse messages to
// the button, pump events so that posted commands arrive, and then compare. Several tests set the
// button's state machine directly to reach a starting point.
class ScrapView : public RecordingOwner, public IScrapButtonOwner {
public:
    ScrapView() : RecordingOwner({WM_COMMAND}) {}
    BOOL CanScrap() override { return canScrap; }
    std::vector<UINT> Commands() const
    {
        std::vector<UINT> ids;
        // The low word of wParam holds the command id; the high word is the notification code and
        // is dropped.
        for (const RecordedMessage& m : Taken(WM_COMMAND))
            ids.push_back(LOWORD(static_cast<DWORD>(m.wParam)));
        return ids;
    }
    BOOL canScrap = TRUE;
};

// Answers the scrap mode dialog: clicks the radios, then OK or Cancel; keeps what it saw.
class ModeDialogDriver : public CDialogObserver {
public:
    // Registers itself for the whole life of the fixture; the destructor must unregister it, or
    // the dialog layer would keep a pointer to a dead observer.
    ModeDialogDriver() { SetDialogObserver(this); }
    ~ModeDialogDriver() override { SetDialogObserver(nullptr); }
    void OnDialogOpened(const DialogInfo& dialog) override
    {
        // Kept before any click, so the entry shows the dialog as it first appeared.
        opened.push_back(dialog);
        SavePicture(dialog.hwnd, "scrap-mode-dialog");
        for (UINT id : clicks)
            DialogClick(dialog.hwnd, id);
        // Has to be taken before the answer below, which ends the dialog.
        afterClicks = DescribeDialog(dialog.hwnd);
        if (clicks.size() == 1 && clicks[0] == IDC_SCRAP_METHOD_RANGE)
            SavePicture(dialog.hwnd, "scrap-mode-dialog-range");
        DialogClick(dialog.hwnd, answer);
    }
    std::vector<UINT> clicks;
    UINT answer = IDOK;
    std::vector<DialogInfo> opened;
    DialogInfo afterClicks;
};

class ScrapButtonTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_view.Make(200, 200));
        ASSERT_TRUE(m_button.Create(&m_view));
    }
    void Show()
    {
        // SWP_NOSIZE makes the two zeros for width and height count for nothing; the button only
        // moves and becomes visible.
        m_button.SetWindowPos(nullptr, 70, 16, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
        m_button.EnableWindow(TRUE);
        PumpFor(10);
    }
    void Click()
    {
        // Client coordinates (27, 27) are the middle of the 55 x 55 button.
        m_button.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(27, 27));
        m_button.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(27, 27));
        // Lets posted commands reach the view, so that Commands() can be read right after a click.
        PumpFor(10);
    }

    // Members are destroyed in reverse order: the driver unregisters first, then the button goes,
    // and its parent view goes last.
    ScrapView m_view;
    CScrapButton m_button;
    ModeDialogDriver m_driver;
};

TEST_F(ScrapButtonTest, IsAHiddenDisabled55x55ChildOfItsClassAndEachLookPaintsItsBitmap)
{
    EXPECT_EQ(m_button.GetDlgCtrlID(), int(IDC_SCRAP_BUTTON));
    EXPECT_FALSE(m_button.IsWindowVisible());
    EXPECT_FALSE(m_button.IsWindowEnabled());
    EXPECT_EQ(m_button.GetParent(), &m_view);
    CRect rect;
    m_button.GetClientRect(&rect);
    EXPECT_EQ(rect.Size(), CSize(55, 55));
    WNDCLASSW info{};
    EXPECT_TRUE(GetClassInfo(nullptr, u"ScrapButtonClass", &info));

    Show();
    struct Look {
        const char* name;
        int state;
        BOOL enabled;
    } looks[] = {{"scrap-button-normal", 0, TRUE},
                 {"scrap-button-choosing", 1, TRUE},
                 {"scrap-button-hover", 2, TRUE},
                 {"scrap-button-pressed", 3, TRUE},
                 {"scrap-button-disabled", 0, FALSE}};
    std::vector<std::vector<gfx::ARGB>> seen;
    for (const Look& look : looks) {
        SCOPED_TRACE(look.name);
        // Setting the state directly bypasses the mouse handlers that would ask for a repaint,
        // hence the explicit Invalidate and UpdateWindow below.
        m_button.m_machine.m_state = look.state;
        m_button.EnableWindow(look.enabled);
        m_button.Invalidate(FALSE);
        m_button.UpdateWindow();
        PumpFor(10);
        SavePicture(m_button.m_hWnd, look.name);
        std::unique_ptr<gfx::Bitmap> painted = CaptureWindowPicture(m_button.m_hWnd);
        ASSERT_NE(painted, nullptr);
        CBitmap bitmap;
        ASSERT_TRUE(bitmap.LoadBitmap(ScrapButtonBitmapId(look.state, look.enabled)));
        std::vector<gfx::ARGB> pixels;
        // Steps of 6 from 0 to 54 give 10 positions each way, so 100 sample pixels that include
        // the corners.
        for (int y = 0; y < 55; y += 6) {
            for (int x = 0; x < 55; x += 6) {
                gfx::ARGB got = 0, want = 0;
                painted->GetPixel(x, y, &got);
                bitmap.GetImage()->GetPixel(x, y, &want);
                ASSERT_EQ(want, got) << x << ", " << y;
                pixels.push_back(got);
            }
        }
        // Matching its own bitmap is not enough: if two ids loaded the same picture, the
        // comparison above would still pass for both.
        for (const std::vector<gfx::ARGB>& other : seen)
            EXPECT_NE(other, pixels) << "two looks paint alike";
        seen.push_back(pixels);
    }
}

TEST_F(ScrapButtonTest, ADisabledOrRefusingButtonIgnoresThePointerAndHoverEndsWhenThePointerLeaves)
{
    // Shown but not enabled, unlike Show(): the button is still disabled from its creation.
    m_button.SetWindowPos(nullptr, 70, 16, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
    m_button.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    EXPECT_EQ(m_button.m_machine.m_state, SCRAP_BUTTON_NORMAL);
    Click();
    EXPECT_EQ(m_button.m_machine.m_state, SCRAP_BUTTON_NORMAL);
    EXPECT_TRUE(m_driver.opened.empty());

    Show();
    // Now the button is enabled, and only the owner's refusal holds the pointer events back.
    m_view.canScrap = FALSE;
    m_button.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    Click();
    EXPECT_EQ(m_button.m_machine.m_state, SCRAP_BUTTON_NORMAL);
    EXPECT_TRUE(m_driver.opened.empty());

    m_view.canScrap = TRUE;
    m_button.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    EXPECT_EQ(m_button.m_machine.m_state, SCRAP_BUTTON_HOVER);
    m_button.SendMessage(WM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(m_button.m_machine.m_state, SCRAP_BUTTON_NORMAL);
    EXPECT_TRUE(m_view.Commands().empty());
}

TEST_F(ScrapButtonTest, AReleaseWhileARangeModeRunsEndsItAndOpensNoDialog)
{
    Show();
    // Sets up a running range mode by hand, since a choice in the dialog leaves m_mode at 0.
    m_button.m_machine.m_state = SCRAP_BUTTON_CHOOSING;
    m_button.m_machine.m_mode = 1;
    Click();
    EXPECT_EQ(m_view.Commands(), std::vector<UINT>{ID_QUOTATION_END});
    EXPECT_TRUE(m_driver.opened.empty());
    EXPECT_EQ(m_button.m_machine.m_state, SCRAP_BUTTON_NORMAL);
    EXPECT_EQ(m_button.m_machine.m_mode, 0);
}

TEST_F(ScrapButtonTest, TheDialogsChoicePostsItsCommandAndKeepRangeHoldsThePageRadiosOff)
{
    Show();
    struct Case {
        const char* what;
        std::vector<UINT> clicks;
        UINT answer;
        std::vector<UINT> commands;
        bool pagesEnabled;
        int stateAfter;
    } cases[] = {
        {"right page", {}, IDOK, {ID_SCRAP_RIGHT_PAGE}, true, SCRAP_BUTTON_CHOOSING},
        {"left page", {IDC_SCRAP_PAGE_LEFT}, IDOK, {ID_SCRAP_LEFT_PAGE}, true, SCRAP_BUTTON_CHOOSING},
        {"range after left page",
         {IDC_SCRAP_PAGE_LEFT, IDC_SCRAP_METHOD_RANGE},
         IDOK,
         {ID_QUOTATION},
         false,
         SCRAP_BUTTON_CHOOSING},
        {"range", {IDC_SCRAP_METHOD_RANGE}, IDOK, {ID_QUOTATION}, false, SCRAP_BUTTON_CHOOSING},
        {"pictures again",
         {IDC_SCRAP_METHOD_RANGE, IDC_SCRAP_METHOD_PICTURE},
         IDOK,
         {ID_SCRAP_RIGHT_PAGE},
         true,
         SCRAP_BUTTON_CHOOSING},
        {"cancel", {IDC_SCRAP_PAGE_LEFT}, IDCANCEL, {}, true, SCRAP_BUTTON_NORMAL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Messages, dialogs and state outlive a round. Most rows leave the button in
        // SCRAP_BUTTON_CHOOSING, so it is put back to normal before the click.
        m_view.m_recorded.clear();
        m_driver.opened.clear();
        m_driver.clicks = c.clicks;
        m_driver.answer = c.answer;
        m_button.m_machine.m_state = SCRAP_BUTTON_NORMAL;
        Click();
        // Fatal, because opened[0] is read next.
        ASSERT_EQ(m_driver.opened.size(), 1u);
        const DialogInfo& opened = m_driver.opened[0];
        EXPECT_EQ(opened.templateId, IDD_SCRAP_MODE);
        EXPECT_EQ(opened.caption, u"Scrapbook Retention");
        // These are the settings before the driver's clicks. The row after "left page" still
        // expects the right page here, so a dialog does not remember the choice made in the last
        // one.
        EXPECT_EQ(opened.Find(IDC_SCRAP_METHOD_PICTURE)->check, BST_CHECKED);
        EXPECT_EQ(opened.Find(IDC_SCRAP_PAGE_RIGHT)->check, BST_CHECKED);
        EXPECT_TRUE(opened.Find(IDC_SCRAP_PAGE_RIGHT)->enabled);
        EXPECT_TRUE(opened.Find(IDC_SCRAP_PAGE_LEFT)->enabled);
        // Choosing a range turns both page radios off, and going back to pictures turns them on
        // again. In "range after left page" the page picked earlier has no influence on the
        // command.
        EXPECT_EQ(m_driver.afterClicks.Find(IDC_SCRAP_PAGE_RIGHT)->enabled, c.pagesEnabled);
        EXPECT_EQ(m_driver.afterClicks.Find(IDC_SCRAP_PAGE_LEFT)->enabled, c.pagesEnabled);
        EXPECT_EQ(m_view.Commands(), c.commands);
        EXPECT_EQ(m_button.m_machine.m_state, c.stateAfter);
        EXPECT_EQ(m_button.m_machine.m_mode, 0);
    }
}

} // namespace
