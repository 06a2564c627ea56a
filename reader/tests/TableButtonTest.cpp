// The list button: its focus and context notices to its parent.
#include "reader/TableButton.h"

#include "ReaderWindowTest.h"

namespace {

TEST(TableButtonTest, FocusAndContextMenuAreToldToTheParent)
{
    RecordingOwner parent({WM_COMMAND});
    ASSERT_TRUE(parent.Make(300, 200));
    CTableButton first, second;
    ASSERT_TRUE(first.Create(u"first", CRect(10, 10, 110, 40), &parent, 3001));
    ASSERT_TRUE(second.Create(u"second", CRect(10, 50, 110, 80), &parent, 3002));
    EXPECT_FALSE(first.IsWindowVisible());
    first.ShowWindow(SW_SHOW);
    second.ShowWindow(SW_SHOW);

    first.SetFocus();
    PumpUntil([&] { return !parent.Taken(WM_COMMAND).empty(); }, 500);
    std::vector<RecordedMessage> commands = parent.Taken(WM_COMMAND);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].wParam, ID_TABLEBUTTON_FOCUS);
    EXPECT_EQ(commands[0].lParam, reinterpret_cast<LPARAM>(first.m_hWnd));

    parent.m_recorded.clear();
    second.SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(second.m_hWnd), MAKELPARAM(120, 70));
    PumpUntil([&] { return parent.Taken(WM_COMMAND).size() == 2; }, 500);
    commands = parent.Taken(WM_COMMAND);
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0].wParam, ID_TABLEBUTTON_FOCUS);
    EXPECT_EQ(commands[0].lParam, reinterpret_cast<LPARAM>(second.m_hWnd));
    EXPECT_EQ(commands[1].wParam, ID_TABLEBUTTON_CONTEXT);
    EXPECT_EQ(commands[1].lParam, MAKELPARAM(120, 70));
    first.DestroyWindow();
    second.DestroyWindow();
}

} // namespace
