// The page pane: its selection prompts, the pictures of a real controller at its page offsets,
// the frame of a pop-up window's pane, page-edge clicks, the page commands and Back.
#include "page/ContentsView.h"
#include "bookfile/KVFTagCodes.h"
#include "page/tests/ButtonBookFixtures.h"
#include "page/tests/FakeEBookView.h"
#include "page/tests/PanePixels.h"

#include "bookfile/tests/ReaderTestBook.h"
#include "page/RenderScreen.h"
#include "page/ScreenViewManager.h"
#include "platform/graphics/Bitmap.h"
#include "platform/sound/WaveRecorder.h"
#include "render/KVFBmpMemManager.h"
#include "render/RenderState.h"
#include "render/WaveOutBase.h"
#include "tests/support/ObjectWriter.h"
#include "tests/support/PagedBookWriter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

bool PumpUntil(const std::function<bool()>& done, int milliseconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        PumpWindowEvents();
    }
    return true;
}

TEST(ContentsView, CreatesItsWindowAndAnInactiveSelectionTip)
{
    FakeEBookView view;
    CContentsView pane;
    EXPECT_EQ(pane.GetPanelMask(), CContentsView::kPagePanelMask);
    ASSERT_TRUE(pane.Create(WS_VISIBLE, RECT{0, 0, 200, 150}, CContentsView::kLeftSide, &view, 3));
    EXPECT_EQ(pane.GetWindowText(), u"ct");
    EXPECT_EQ(pane.GetSide(), CContentsView::kLeftSide);
    EXPECT_FALSE(pane.IsFramed());

    CToolTipCtrl& tip = pane.GetSelectionToolTip();
    EXPECT_EQ(tip.GetDelayTime(TTDT_AUTOPOP), 0xFFFF);
    EXPECT_EQ(tip.GetDelayTime(TTDT_RESHOW), 500);
    pane.SetSelectionTip(1);
    EXPECT_EQ(tip.GetText(&pane), u"終点を選択してください。");
    EXPECT_EQ(pane.EnableSelectionTips(TRUE), TRUE);
    EXPECT_EQ(tip.GetText(&pane), u"始点を選択してください。");
    pane.SetSelectionTip(1);
    pane.SetSelectionTip(7);
    EXPECT_EQ(tip.GetText(&pane), u"終点を選択してください。");
    EXPECT_EQ(pane.EnableSelectionTips(FALSE), FALSE);
}

// The tooltip sees the pane's mouse only while the view is in quotation mode.
TEST(ContentsView, RelaysTheMouseToTheTipInQuotationMode)
{
    FakeEBookView view;
    view.window.ShowWindow(SW_SHOW);
    CContentsView pane;
    ASSERT_TRUE(pane.Create(WS_VISIBLE, RECT{0, 0, 200, 150}, CContentsView::kRightSide, &view, 1));
    CToolTipCtrl& tip = pane.GetSelectionToolTip();
    pane.EnableSelectionTips(TRUE);
    tip.SetDelayTime(TTDT_INITIAL, 1);
    MSG move{pane, WM_MOUSEMOVE, 0, MAKELPARAM(20, 20), 0, POINT{20, 20}};

    pane.PreTranslateMessage(&move);
    EXPECT_FALSE(PumpUntil([&] { return tip.IsTipShown() != FALSE; }, 100));

    view.quotationMode = TRUE;
    pane.PreTranslateMessage(&move);
    ASSERT_TRUE(PumpUntil([&] { return tip.IsTipShown() != FALSE; }, 5000));
    EXPECT_EQ(tip.GetShownText(), u"始点を選択してください。");
}

TEST(ContentsView, PaintsThePictureTheDrawingManagerHandsIt)
{
    FakeEBookView view;
    view.window.ShowWindow(SW_SHOW);
    CContentsView pane;
    ASSERT_TRUE(pane.Create(WS_VISIBLE, RECT{0, 0, 120, 90}, CContentsView::kRightSide, &view, 1));
    auto picture = gfx::Bitmap::Create(120, 90);
    picture->Clear(0xFFFF0000);
    for (int y = 10; y < 20; ++y)
        for (int x = 30; x < 40; ++x)
            picture->SetPixel(x, y, 0xFF0000FF);

    CKVFBmpMemManager manager(&view);
    manager.m_panes[0] = &pane;
    ASSERT_TRUE(manager.SetPaneBitmap(picture.get(), 0));
    EXPECT_EQ(pane.GetPicture(), picture.get());
    auto shown = CaptureWindowPicture(pane);
    ASSERT_TRUE(shown);
    for (auto [x, y, colour] :
         {std::tuple{0, 0, 0xFFFF0000u}, std::tuple{30, 10, 0xFF0000FFu}, std::tuple{39, 19, 0xFF0000FFu},
          std::tuple{40, 20, 0xFFFF0000u}, std::tuple{119, 89, 0xFFFF0000u}}) {
        gfx::ARGB pixel = 0;
        shown->GetPixel(x, y, &pixel);
        EXPECT_EQ(pixel, colour) << x << ", " << y;
    }
    manager.m_panes[0] = nullptr;
    pane.SetPicture(nullptr);
}

// A book of short pages behind a real controller whose two panes are windows: the first screen of
// each pair goes to the right-hand pane, or to the left-hand one in a book that reads left to right.
struct PanedBook {
    static constexpr int kWidth = 300;
    static constexpr int kHeight = 400;

    // Six short pages, or pages of the given text streams and the objects `more` adds.
    explicit PanedBook(BOOL leftToRight = FALSE, std::vector<Bytes> texts = {},
                       const std::function<void(ReaderTestBook&)>& more = {})
    {
        view.progressionRight = leftToRight;
        view.window.ShowWindow(SW_SHOW);
        if (texts.empty())
            for (const char16_t* text : {u"一頁目。", u"二頁目。", u"三頁目。", u"四頁目。", u"五頁目。", u"六頁目。"})
                texts.push_back(Utf16Bytes(text));
        for (const Bytes& text : texts)
            pages.push_back(writer.Page({writer.TextBlock(text)}));
        if (more)
            more(book);
        writer.Finish();
        reader = book.Open();
        ResetRenderGlobals();
        manager = std::make_unique<CKVFBmpMemManager>(&view);
        right.Create(WS_VISIBLE, RECT{kWidth, 0, 2 * kWidth, kHeight}, CContentsView::kRightSide, &view, 1);
        left.Create(WS_VISIBLE, RECT{0, 0, kWidth, kHeight}, CContentsView::kLeftSide, &view, 2);
        manager->m_panes[0] = leftToRight ? &left : &right;
        manager->m_panes[1] = leftToRight ? &right : &left;
        controller.Initialize(&view, reader.get(), manager.get(), SIZE{kWidth, kHeight}, TRUE,
                              static_cast<CContentsView*>(manager->m_panes[0]),
                              static_cast<CContentsView*>(manager->m_panes[1]));
        view.activeController = &controller;
    }
    ~PanedBook()
    {
        controller.Reset();
        manager->m_panes[0] = manager->m_panes[1] = nullptr;
        right.SetPicture(nullptr);
        left.SetPicture(nullptr);
        ResetRenderGlobals();
    }

    // The page of the pair's second screen: the page on show after the blank of the first.
    DWORD ShownPage() const
    {
        CRenderScreen* screen = controller.SecondScreen();
        return screen ? screen->m_pageId : 0;
    }

    FakeEBookView view;
    ReaderTestBook book;
    PagedBookWriter writer{book.builder};
    std::vector<DWORD> pages;
    std::unique_ptr<CKVFReader> reader;
    std::unique_ptr<CKVFBmpMemManager> manager;
    CContentsView right;
    CContentsView left;
    CScreenViewManager controller;
};

// What the window shows against what the picture holds, pixel by pixel, the picture moved by
// (dx, dy); outside the moved picture the window must be white.
int PixelsNotShownAsDrawn(const gfx::Bitmap& shown, const gfx::Bitmap& picture, int dx, int dy)
{
    int wrong = 0;
    for (int y = 0; y < shown.Height(); ++y)
        for (int x = 0; x < shown.Width(); ++x) {
            gfx::ARGB expected = 0xFFFFFFFF, pixel = 0;
            if (x - dx >= 0 && x - dx < picture.Width() && y - dy >= 0 && y - dy < picture.Height())
                picture.GetPixel(x - dx, y - dy, &expected);
            shown.GetPixel(x, y, &pixel);
            wrong += pixel != expected;
        }
    return wrong;
}

TEST(ContentsView, ShowsTheControllersPanePicturesAtThePageOffsets)
{
    PanedBook paned;
    ASSERT_TRUE(paned.controller.OpenBook(nullptr));
    ASSERT_EQ(paned.ShownPage(), paned.pages[0]);
    ASSERT_EQ(paned.right.GetPicture(), paned.controller.m_firstBitmap.get());
    ASSERT_EQ(paned.left.GetPicture(), paned.controller.m_secondBitmap.get());
    const gfx::Bitmap& page = *paned.controller.m_secondBitmap;
    ASSERT_GT(InkBounds(page).width, 0) << "the first page has text";

    auto shown = CaptureWindowPicture(paned.left);
    ASSERT_TRUE(shown);
    SaveForReader(*shown, "contents-view-page.png");
    EXPECT_EQ(PixelsNotShownAsDrawn(*shown, page, 0, 0), 0);

    paned.controller.m_pageXOffset = -40;
    paned.controller.m_pageYOffset = 25;
    paned.left.InvalidateErase();
    shown = CaptureWindowPicture(paned.left);
    ASSERT_TRUE(shown);
    SaveForReader(*shown, "contents-view-page-moved.png");
    EXPECT_EQ(PixelsNotShownAsDrawn(*shown, page, -40, 25), 0);
}

// The first pane of a pop-up window's pair: a white line of 10 book units on the client edge
// and a black one of 5 units inside it, both scaled by the display zoom.
TEST(ContentsView, AFramedPaneDrawsAWhiteLineAndABlackFrameInsideIt)
{
    struct Case {
        SRatio zoom;
        int white, black, picture; // distances from the edge that show each
    } cases[] = {{{1, 1}, 2, 7, 12}, {{2, 1}, 4, 12, 22}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zoom.num);
        ResetRenderGlobals();
        SetDisplayZoom(c.zoom);
        FakeEBookView view;
        view.window.ShowWindow(SW_SHOW);
        CContentsView pane;
        ASSERT_TRUE(pane.Create(WS_VISIBLE, RECT{0, 0, 120, 100}, CContentsView::kRightSide, &view, 1));
        auto picture = gfx::Bitmap::Create(120, 100);
        picture->Clear(0xFFFF0000);
        pane.SetPicture(picture.get());

        auto plain = CaptureWindowPicture(pane);
        ASSERT_TRUE(plain);
        EXPECT_EQ(PixelsNotShownAsDrawn(*plain, *picture, 0, 0), 0) << "a pane that is not framed shows no frame";

        pane.SetFramed(TRUE);
        pane.InvalidateErase();
        auto framed = CaptureWindowPicture(pane);
        ASSERT_TRUE(framed);
        SaveForReader(*framed, "contents-view-framed-" + std::to_string(c.zoom.num) + ".png");
        // Across the left, right, top and bottom edges at their middles.
        for (auto [d, colour] :
             {std::pair{c.white, 0xFFFFFFFFu}, std::pair{c.black, 0xFF000000u}, std::pair{c.picture, 0xFFFF0000u}})
            for (auto [x, y] : {std::pair{d, 50}, std::pair{119 - d, 50}, std::pair{60, d}, std::pair{60, 99 - d}}) {
                gfx::ARGB pixel = 0;
                framed->GetPixel(x, y, &pixel);
                EXPECT_EQ(pixel, colour) << x << ", " << y;
            }
        pane.SetPicture(nullptr);
    }
    ResetRenderGlobals();
}

// A left button pressed and released in the pane, as the window system delivers it.
void Click(CContentsView& pane, int x, int y)
{
    pane.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    pane.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(x, y));
}

// The mouse moved to a point of the pane, the cursor with it.
void MoveMouse(CContentsView& pane, int x, int y)
{
    POINT cursor{x, y};
    ::ClientToScreen(pane.GetSafeHwnd(), &cursor);
    ::SetCursorPos(cursor.x, cursor.y);
    pane.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
}

// Clicks in the strips at the outer edges become page commands sent through the view's
// dispatcher, addressed to the pane.
TEST(ContentsView, ClicksOnTheOuterEdgeStripsBecomePageCommands)
{
    struct Case {
        int zoom;
        int side;
        int x;
        UINT command; // 0: none
    } cases[] = {
        {10000, CContentsView::kLeftSide, 0, ID_PAGE_LEFT},
        {10000, CContentsView::kLeftSide, 49, ID_PAGE_LEFT},
        {10000, CContentsView::kLeftSide, 50, 0},
        {10000, CContentsView::kLeftSide, 299, 0},
        {10000, CContentsView::kRightSide, 299, ID_PAGE_RIGHT},
        {10000, CContentsView::kRightSide, 250, ID_PAGE_RIGHT},
        {10000, CContentsView::kRightSide, 249, 0},
        {10000, CContentsView::kRightSide, 0, 0},
        {15000, CContentsView::kLeftSide, 74, ID_PAGE_LEFT},
        {15000, CContentsView::kRightSide, 225, ID_PAGE_RIGHT},
        {15000, CContentsView::kRightSide, 224, 0},
        {10000, 2, 0, 0},
        {10000, 2, 299, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "zoom " << c.zoom << ", side " << c.side << ", x " << c.x);
        FakeEBookView view(c.zoom);
        CContentsView pane;
        ASSERT_TRUE(pane.Create(WS_VISIBLE, RECT{0, 0, 300, 200}, c.side, &view, 1));
        Click(pane, c.x, 100);
        if (c.command == 0) {
            EXPECT_TRUE(view.dispatched.empty());
            continue;
        }
        ASSERT_EQ(view.dispatched.size(), 1u);
        EXPECT_EQ(view.dispatched[0].hwnd, pane.GetSafeHwnd());
        EXPECT_EQ(view.dispatched[0].message, static_cast<UINT>(WM_COMMAND));
        EXPECT_EQ(LOWORD(static_cast<DWORD>(view.dispatched[0].wParam)), c.command);
    }
}

// A wait that cannot be dropped, the open search dialog or a release without a press in the pane
// keeps an edge click from turning the page.
TEST(ContentsView, AnEdgeClickTurnsNoPageWhenSomethingElseHasIt)
{
    for (const std::string why : {"wait", "search", "no press"}) {
        SCOPED_TRACE(why);
        FakeEBookView view;
        CContentsView pane;
        ASSERT_TRUE(pane.Create(WS_VISIBLE, RECT{0, 0, 300, 200}, CContentsView::kLeftSide, &view, 1));
        view.waitCanBeDropped = why != "wait";
        view.searchOpen = why == "search";
        if (why == "no press")
            pane.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(10, 100));
        else
            Click(pane, 10, 100);
        EXPECT_TRUE(view.dispatched.empty());
    }
    // One press serves one release.
    FakeEBookView view;
    CContentsView pane;
    ASSERT_TRUE(pane.Create(WS_VISIBLE, RECT{0, 0, 300, 200}, CContentsView::kLeftSide, &view, 1));
    Click(pane, 10, 100);
    pane.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(10, 100));
    EXPECT_EQ(view.dispatched.size(), 1u);
}

// An edge click and the command it sends turn the page on: forward on the left in a book that
// reads right to left, forward on the right in one that reads left to right.
TEST(ContentsView, EdgeClicksTurnPagesByThePageProgression)
{
    for (BOOL leftToRight : {FALSE, TRUE}) {
        SCOPED_TRACE(leftToRight ? "left to right" : "right to left");
        PanedBook paned(leftToRight);
        ASSERT_TRUE(paned.controller.OpenBook(nullptr));
        ASSERT_EQ(paned.ShownPage(), paned.pages[0]);
        CContentsView& forward = leftToRight ? paned.right : paned.left;
        CContentsView& back = leftToRight ? paned.left : paned.right;
        const int forwardX = leftToRight ? PanedBook::kWidth - 1 : 0;
        const int backX = leftToRight ? 0 : PanedBook::kWidth - 1;

        Click(forward, forwardX, 100);
        ASSERT_EQ(paned.view.dispatched.size(), 1u);
        const MSG command = paned.view.dispatched.back();
        forward.SendMessage(command.message, command.wParam, command.lParam);
        const DWORD turned = paned.ShownPage();
        EXPECT_NE(turned, paned.pages[0]);

        Click(back, backX, 100);
        ASSERT_EQ(paned.view.dispatched.size(), 2u);
        back.SendMessage(WM_COMMAND, paned.view.dispatched.back().wParam, 0);
        EXPECT_EQ(paned.ShownPage(), paned.pages[0]);
    }
}

// The page commands by page direction, and what each does to the active controller.
TEST(ContentsView, PageCommandsAddressTheActiveController)
{
    PanedBook paned;
    ASSERT_TRUE(paned.controller.OpenBook(nullptr));
    CContentsView& pane = paned.right;
    const DWORD first = paned.ShownPage();
    auto command = [&](UINT id) { return pane.SendMessage(WM_COMMAND, id, 0); };

    command(ID_PAGE_LEFT); // right to left: the left is later
    const DWORD second = paned.ShownPage();
    EXPECT_NE(second, first);
    command(ID_PAGE_RIGHT);
    EXPECT_EQ(paned.ShownPage(), first);

    paned.view.progressionRight = TRUE;
    command(ID_PAGE_RIGHT);
    EXPECT_EQ(paned.ShownPage(), second);
    command(ID_PAGE_LEFT);
    EXPECT_EQ(paned.ShownPage(), first);

    // Enter turns on unless a wait that cannot be dropped holds the page; then it is used up.
    paned.view.waitCanBeDropped = FALSE;
    EXPECT_EQ(command(ID_PAGE_ENTER), 1);
    EXPECT_EQ(paned.ShownPage(), first);
    paned.view.waitCanBeDropped = TRUE;
    command(ID_PAGE_ENTER);
    EXPECT_EQ(paned.ShownPage(), second);

    const SHORT percent = paned.controller.CurrentPercentage();
    command(ID_ZOOM_IN);
    EXPECT_GT(paned.controller.CurrentPercentage(), percent);
    EXPECT_EQ(paned.view.zoomLevelShown, 1);
    command(ID_ZOOM_OUT);
    EXPECT_EQ(paned.controller.CurrentPercentage(), percent);
    EXPECT_EQ(paned.view.zoomLevelShown, 2);

    // Another controller made active takes the commands.
    PanedBook other;
    ASSERT_TRUE(other.controller.OpenBook(nullptr));
    paned.view.activeController = &other.controller;
    command(ID_PAGE_ENTER);
    EXPECT_EQ(paned.ShownPage(), second);
    EXPECT_NE(other.ShownPage(), other.pages[0]);
    paned.view.activeController = &paned.controller;

    // The end of a sound that held the page ends the wait, and is answered with 0.
    paned.controller.m_pendingKind = SVM_PENDING_TIMED;
    EXPECT_EQ(pane.SendMessage(UM_WAVE_DONE, 0, 0), 0);
    EXPECT_EQ(paned.controller.m_pendingKind, SVM_PENDING_NONE);
}

// Back first ends a sound that holds the page, and then that is all it does; with no such sound
// it drops a pending wait silently and goes back.
TEST(ContentsView, BackEndsASoundThatHoldsThePageFirst)
{
    CWaveRecorder recorder;
    recorder.SetRealTime(true);
    PanedBook paned;
    CScreenViewManager& c = paned.controller;
    ASSERT_TRUE(c.OpenBook(nullptr));
    _SVMStatus start{};
    ASSERT_TRUE(c.GetStatus(&start));
    c.PushHistory(start);
    c.PushHistory(start);
    paned.right.SendMessage(WM_COMMAND, ID_PAGE_LEFT, 0);
    const DWORD turned = paned.ShownPage();
    ASSERT_NE(turned, paned.pages[0]);
    ASSERT_TRUE(paned.manager->PlaySoundFile(KVF_TONE_MP3, 0, FALSE));
    ASSERT_TRUE(paned.manager->IsSoundPlaying(2));
    const int cancels = paned.view.hideOnlyCancels;

    EXPECT_EQ(paned.right.SendMessage(WM_COMMAND, ID_PAGE_BACK, 0), 1);
    EXPECT_FALSE(paned.manager->IsSoundPlaying(2));
    EXPECT_EQ(paned.view.hideOnlyCancels, cancels);
    EXPECT_EQ(paned.ShownPage(), turned);

    paned.right.SendMessage(WM_COMMAND, ID_PAGE_BACK, 0);
    EXPECT_GT(paned.view.hideOnlyCancels, cancels);
    EXPECT_EQ(paned.ShownPage(), paned.pages[0]);
}

// Tab and Shift+Tab of the view reach the pane as commands that move the active controller's
// button focus.
TEST(ContentsView, ButtonCommandsMoveTheActiveControllersFocus)
{
    using namespace buttonbook;
    ButtonBook book;
    const DWORD first = book.Button({{}, {}, {}}), second = book.Button({{}, {}, {}});
    book.PageWithButtons({first, second});
    book.PageWithButtons({});
    Viewer viewer(book);
    ASSERT_TRUE(viewer.controller.OpenBook(nullptr));
    const std::vector<CRenderButtonInfo*> buttons = viewer.Buttons();
    ASSERT_EQ(buttons.size(), 2u);
    CContentsView pane;
    ASSERT_TRUE(pane.Create(WS_VISIBLE, RECT{0, 0, 600, 800}, CContentsView::kLeftSide, &viewer.view, 1));

    pane.SendMessage(WM_COMMAND, ID_NEXT_BUTTON, 0);
    EXPECT_EQ(viewer.controller.m_focusButton, buttons[0]);
    pane.SendMessage(WM_COMMAND, ID_NEXT_BUTTON, 0);
    EXPECT_EQ(viewer.controller.m_focusButton, buttons[1]);
    pane.SendMessage(WM_COMMAND, ID_PREVIOUS_BUTTON, 0);
    EXPECT_EQ(viewer.controller.m_focusButton, buttons[0]);
}

// A click in the edge strip on a button goes to the button and turns no page; away from it in the
// strip it turns the page.
TEST(ContentsView, AnEdgeClickOnAButtonRunsTheButtonInstead)
{
    constexpr DWORD kButton = 500;
    const auto addButton = [](ReaderTestBook& book) {
        ObjectWriter button(kButton, KVF_TYPE_BUTTON);
        for (int state = 0; state < 4; ++state)
            button.Tag(ButtonStateOpenCode(state)).Tag(ButtonStateCloseCode(state));
        book.Add(button);
    };
    const Bytes withButton =
        TagWriter().Tag(KVF_TAG_BUTTON_BEGIN, kButton).Chars(u"釦を押す").Tag(KVF_TAG_BUTTON_END).Chars(u"。").bytes();
    PanedBook paned(FALSE, {Utf16Bytes(u"一頁目。"), withButton, Utf16Bytes(u"三頁目。")}, addButton);
    CScreenViewManager& c = paned.controller;
    ASSERT_TRUE(c.OpenBook(nullptr));
    c.NextPage(FALSE);
    CRenderScreen* screen = c.FirstScreen();
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->m_pageId, paned.pages[1]);
    ASSERT_EQ(paned.right.GetPicture(), c.m_firstBitmap.get());
    POSITION pos = screen->FirstShownButton();
    CRenderButtonInfo* shown = screen->NextShownButton(pos);
    ASSERT_NE(shown, nullptr);
    const RECT& cell = shown->GetFirstPart()->m_hitRect;
    const SRatio& z = c.m_displayZoom;
    const int x = MulDiv((cell.left + cell.right) / 2, z.num, z.den * 7200);
    const int y = MulDiv((cell.top + cell.bottom) / 2, z.num, z.den * 7200);
    ASSERT_GE(x, PanedBook::kWidth - CContentsView::kEdgeStripPixels) << "the button lies in the strip";

    MoveMouse(paned.right, x, y);
    Click(paned.right, x, y);
    EXPECT_TRUE(paned.view.dispatched.empty());
    EXPECT_EQ(c.FirstScreen(), screen);

    MoveMouse(paned.right, PanedBook::kWidth - 1, PanedBook::kHeight - 1);
    Click(paned.right, PanedBook::kWidth - 1, PanedBook::kHeight - 1);
    ASSERT_EQ(paned.view.dispatched.size(), 1u);
    EXPECT_EQ(LOWORD(static_cast<DWORD>(paned.view.dispatched[0].wParam)), ID_PAGE_RIGHT);
}

} // namespace
