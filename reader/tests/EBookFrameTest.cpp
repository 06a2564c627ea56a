// The reader frame and document around a real view: the trimmed system menu, closing and
// maximising turned into the view's commands, minimising while the application is inactive and
// coming back in full screen, the window title, the scrapbook check, the stored reader settings
// and the stale-command filter.
#include "ReaderFixture.h"

#include "reader/ReaderSettings.h"
#include "reader/ViewCtrlDlg.h"
#include "render/KVFBmpMemManager.h"

namespace {

class EBookFrameTest : public ReaderFixture {};

TEST_F(EBookFrameTest, TheSystemMenuCannotMoveSizeOrMaximiseAndItsCommandsReachTheView)
{
    ASSERT_NE(Open(WriteBook("menu.kvf", FALSE)), nullptr);
    CWnd* frame = Frame();
    HMENU system = ::GetSystemMenu(frame->m_hWnd, FALSE);
    ASSERT_NE(system, nullptr);
    for (UINT removed : {SC_MOVE, SC_SIZE, SC_MAXIMIZE})
        EXPECT_EQ(::GetMenuState(system, removed, MF_BYCOMMAND), static_cast<UINT>(-1)) << removed;
    EXPECT_NE(::GetMenuState(system, SC_CLOSE, MF_BYCOMMAND), static_cast<UINT>(-1));
    EXPECT_EQ(::GetMenu(frame->m_hWnd), nullptr);

    // Maximising toggles full screen; closing closes the book as the view's command does.
    ASSERT_TRUE(View()->IsFullScreen());
    frame->SendMessage(WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    PumpUntil([&] { return !View()->IsFullScreen(); }, 2000);
    EXPECT_FALSE(View()->IsFullScreen());
    Frame()->OnIdle(0);
    frame->SendMessage(WM_SYSCOMMAND, SC_CLOSE | 0x3, 0);
    PumpUntil([&] { return Doc() == nullptr; }, 2000);
    EXPECT_EQ(Doc(), nullptr);
    EXPECT_EQ(m_windows.events, std::vector<std::string>{"close"});
    EXPECT_EQ(m_facade.touches, 1);
}

TEST_F(EBookFrameTest, EscInTheViewClosesTheBook)
{
    ASSERT_NE(Open(WriteBook("esc.kvf", FALSE)), nullptr);
    View()->SendMessage(WM_KEYDOWN, VK_ESCAPE, 0x00010001);
    PumpUntil([&] { return Doc() == nullptr; }, 2000);
    EXPECT_EQ(Doc(), nullptr);
    EXPECT_EQ(m_windows.events, std::vector<std::string>{"close"});
}

TEST_F(EBookFrameTest, SwitchingAwayMinimisesAndSwitchingBackRestoresInFullScreen)
{
    ASSERT_NE(Open(WriteBook("away.kvf", TRUE)), nullptr);
    CWnd* frame = Frame();
    ASSERT_TRUE(View()->SetFullScreen(FALSE));
    frame->ShowWindow(SW_SHOW);
    frame->SendMessage(WM_ACTIVATEAPP, FALSE, 0);
    PumpFor(20);
    EXPECT_TRUE(frame->IsIconic());
    frame->SendMessage(WM_ACTIVATEAPP, TRUE, 0);
    PumpFor(20);
    EXPECT_FALSE(frame->IsIconic());
    EXPECT_TRUE(View()->IsFullScreen());
    EXPECT_EQ(frame->GetStyle() & WS_CAPTION, 0u);
    // Active again while not minimised: nothing changes.
    ASSERT_TRUE(View()->SetFullScreen(FALSE));
    frame->SendMessage(WM_ACTIVATEAPP, TRUE, 0);
    EXPECT_FALSE(View()->IsFullScreen());
}

TEST_F(EBookFrameTest, TheWindowKeepsTheBookTitleAndKnowsTheScrapbook)
{
    CEBookDoc* doc = Open(WriteBook("titled.kvf", FALSE));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(Utf16ToUtf8(doc->GetTitle()), "読書の本");
    EXPECT_FALSE(doc->IsScrapbook());
    CloseReader();

    // Without a title from the shelf the file name stays.
    m_facade.title = "";
    BookBuilder builder;
    builder.fileHeader.keyWord = 0x0100 | 0x35;
    builder.metadata.bookId = "CBSCRAP";
    WriteSampleBook(builder, 2);
    const std::string scrapbook = m_folder.File("CBSCRAP.kvf");
    builder.WriteTo(scrapbook);
    doc = Open(scrapbook);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(Utf16ToUtf8(doc->GetTitle()), "CBSCRAP.kvf");
    EXPECT_TRUE(doc->IsScrapbook());
    CloseReader();

    // The same book ID without the key word's high byte is not the live scrapbook.
    builder.fileHeader.keyWord = 0x35;
    builder.WriteTo(scrapbook);
    doc = Open(scrapbook);
    ASSERT_NE(doc, nullptr);
    EXPECT_FALSE(doc->IsScrapbook());
}

TEST_F(EBookFrameTest, StoredSettingsApplyAndClosingStoresThemAgain)
{
    ASSERT_TRUE(WriteReaderSettings(SReaderSettings{FALSE, TRUE, FALSE, FALSE}));
    ASSERT_NE(Open(WriteBook("settings.kvf", FALSE)), nullptr);
    CEBookView* view = View();
    EXPECT_FALSE(view->IsWaitSignShown());
    EXPECT_TRUE(view->GetControlPanel()->IsCompact());
    EXPECT_EQ(view->GetPanelMask() & kCompactPanelBit, kCompactPanelBit);
    EXPECT_FALSE(view->IsAntialiasingOn());
    EXPECT_FALSE(view->IsSimilarResize());

    Command(ID_PANEL_NORMAL);
    EXPECT_FALSE(view->GetControlPanel()->IsCompact());
    Command(ID_SIMILAR_RESIZE_ON);
    EXPECT_TRUE(view->IsSimilarResize());
    Command(ID_CLOSE_BOOK);
    PumpUntil([&] { return Doc() == nullptr; }, 2000);
    SReaderSettings stored;
    ASSERT_TRUE(ReadReaderSettings(&stored));
    EXPECT_FALSE(stored.waitSign);
    EXPECT_FALSE(stored.compactPanel);
    EXPECT_FALSE(stored.antialiasing);
    EXPECT_TRUE(stored.similarResize);
}

TEST_F(EBookFrameTest, CommandsQueuedWhileBusyAreDroppedUntilTheIdleStep)
{
    ASSERT_NE(Open(WriteBook("filter.kvf", FALSE)), nullptr);
    CEBookView* view = View();
    auto dispatch = [&](DWORD time) {
        MSG msg{view->m_hWnd, WM_COMMAND, ID_PAGE_LEFT, 0, time, POINT{}};
        return view->DispatchCommand(&msg);
    };
    // Two commands far apart arm the filter whatever came before; the idle step disarms it.
    dispatch(100);
    dispatch(300);
    view->ResetCommandFilter(0);
    EXPECT_TRUE(dispatch(1000)); // the first after an idle step
    EXPECT_TRUE(dispatch(1030)); // close behind it
    EXPECT_TRUE(dispatch(1100)); // 70 ms later: carried out, and the filter is armed
    EXPECT_FALSE(dispatch(1164)); // 64 ms after the one before, while armed: dropped
    EXPECT_TRUE(dispatch(1130)); // close behind the last one carried out
    Frame()->OnIdle(0);
    EXPECT_TRUE(dispatch(5000));
    // The frame's idle step and the document's both disarm it.
    EXPECT_TRUE(dispatch(5100));
    Doc()->OnIdle();
    EXPECT_TRUE(dispatch(9000));
}

} // namespace
