// The list button: its focus and context notices to its parent, and its keys to the frame's
// active view.
#include "reader/TableButton.h"

#include "ReaderWindowTest.h"
#include "platform/window/DocView.h"

namespace {

TEST(TableButtonTest, FocusAndContextMenuAreToldToTheParent)
{
    RecordingOwner parent({WM_COMMAND});
    ASSERT_TRUE(parent.Make(300, 200));
    CTableButton first, second;
    ASSERT_TRUE(first.Create(u"first", CRect(10, 10, 110, 40), &parent, 3001));
    ASSERT_TRUE(second.Create(u"second", CRect(10, 50, 110, 80), &parent, 3002));
    // Creating the button leaves it hidden, so its user has to show it.
    EXPECT_FALSE(first.IsWindowVisible());
    first.ShowWindow(SW_SHOW);
    second.ShowWindow(SW_SHOW);

    first.SetFocus();
    // The notice may need the message loop to reach the parent, so the test pumps before it
    // counts. A timeout is not checked here; the count below then fails.
    PumpUntil([&] { return !parent.Taken(WM_COMMAND).empty(); }, 500);
    std::vector<RecordedMessage> commands = parent.Taken(WM_COMMAND);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].wParam, ID_TABLEBUTTON_FOCUS);
    EXPECT_EQ(commands[0].lParam, reinterpret_cast<LPARAM>(first.m_hWnd));

    // Emptied so that the two notices counted next both come from the second button.
    parent.m_recorded.clear();
    second.SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(second.m_hWnd), MAKELPARAM(120, 70));
    PumpUntil([&] { return parent.Taken(WM_COMMAND).size() == 2; }, 500);
    commands = parent.Taken(WM_COMMAND);
    ASSERT_EQ(commands.size(), 2u);
    // A context request first reports focus, then the menu. The order matters: the menu notice
    // carries only the screen point in lParam, so the parent learns which button is meant from the
    // focus notice before it.
    EXPECT_EQ(commands[0].wParam, ID_TABLEBUTTON_FOCUS);
    EXPECT_EQ(commands[0].lParam, reinterpret_cast<LPARAM>(second.m_hWnd));
    EXPECT_EQ(commands[1].wParam, ID_TABLEBUTTON_CONTEXT);
    EXPECT_EQ(commands[1].lParam, MAKELPARAM(120, 70));
    first.DestroyWindow();
    second.DestroyWindow();
}

} // namespace

namespace {

// A view that records the keys it is given; the frame deletes it with itself.
class KeyView : public CView {
public:
    void OnDraw(CDC*) override {}
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Recorded before the base class handles the message, so its handling cannot affect what
        // the test sees.
        if (message == WM_KEYDOWN)
            keys.push_back(RecordedMessage{message, wParam, lParam});
        return CView::WindowProc(message, wParam, lParam);
    }
    std::vector<RecordedMessage> keys;
};

TEST(TableButtonTest, KeyDownsGoToTheActiveViewOfTheFrame)
{
    // Frame and view come from new without a matching delete; destroying the frame at the end
    // disposes of both, so the view's records must be read before that.
    auto* frame = new CFrameWnd;
    ASSERT_TRUE(frame->CreateEx(0, nullptr, u"frame", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr));
    auto* view = new KeyView;
    ASSERT_TRUE(view->Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 300), frame, 0xE900));
    // The button finds its target through the frame, so a view must be made active before any key
    // is sent.
    frame->SetActiveView(view, FALSE);
    CTableButton button;
    ASSERT_TRUE(button.Create(u"row", CRect(10, 10, 110, 40), view, 3001));
    button.SendMessage(WM_KEYDOWN, VK_DOWN, 0x00500001);
    PumpUntil([&] { return !view->keys.empty(); }, 500);
    ASSERT_EQ(view->keys.size(), 1u);
    EXPECT_EQ(view->keys[0].wParam, VK_DOWN);
    // The key data must arrive unchanged, not just the key code.
    EXPECT_EQ(view->keys[0].lParam, 0x00500001);
    // The button is a local object while its parent view is not, so its window is taken down
    // first, before the frame takes the view with it.
    button.DestroyWindow();
    frame->DestroyWindow();
}

} // namespace
