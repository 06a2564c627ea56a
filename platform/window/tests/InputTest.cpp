// Toolkit events sent with its test functions arrive as the program's messages, with the right
// flags and coordinates; capture and focus move as the program expects.
#include "WindowTestSupport.h"
#include "platform/window/SimulatedInput.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QPointer>
#include <QTest>
#include <QWheelEvent>

namespace {

// Feeds synthetic Qt mouse, wheel, key, input-method and close events to the widgets behind window
// handles and checks the Windows messages that come out. A test makes LogWnd windows, names the
// messages it cares about with Watch, sends events to WidgetOf(handle), and then reads the result
// through Taken or LogWnd::Log(). The log is shared by the windows of a test, so steps that count
// messages either clear it first or count on top of what earlier steps left. Where state has to be
// sampled, or a window destroyed, while a message is being handled, the test hooks m_onMessage or
// overrides a handler. The last tests destroy windows from inside their own input, and the
// environment here shuts the window layer down once the tests are over.
class LayerEnd : public testing::Environment {
public:
    void TearDown() override { ShutdownWindowLayer(); }
};
// Registered during static initialisation, so it is in place before the tests run. The framework
// owns the object and deletes it; the variable exists only to give the call a place at namespace
// scope.
const auto* g_layerEnd = testing::AddGlobalTestEnvironment(new LayerEnd);

class InputTest : public WindowTest {};

// A double click as the toolkit delivers one: press, release, press, double click, release.
void DoubleClick(QWidget* w, QPoint pos)
{
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, pos);
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, pos);
    // This press and the double click after it must come out as one message, not two: the tests
    // send these five events and expect four messages.
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, pos);
    QTest::mouseDClick(w, Qt::LeftButton, Qt::NoModifier, pos);
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, pos);
}

TEST_F(InputTest, MouseButtonsArriveWithKeyFlagsAndClientCoordinates)
{
    LogWnd top, plain;
    ASSERT_TRUE(top.MakeTop(100, 50, 200, 150));
    ASSERT_TRUE(plain.MakeTop(400, 50, 100, 100, u"LogWndPlainClass"));
    // One event to send and the last message it must produce. The send is a closure because the
    // cases call different test functions on two different widgets.
    struct Case {
        const char* name;
        std::function<void()> send;
        HWND hwnd;
        UINT message;
        // Compared with the whole wParam, so a stray flag fails too. The button being released is
        // not in its own up message: the left release with Shift expects MK_SHIFT alone.
        WPARAM keys;
        int x, y;
    };
    QWidget* w = WidgetOf(top.m_hWnd);
    QWidget* p = WidgetOf(plain.m_hWnd);
    // The cases run in this order and build on one another: each release ends the press before it,
    // so the plain move finds no button held and expects 0. The closures refer to the local widget
    // pointers and must not outlive this test.
    std::vector<Case> cases = {
        {"left down", [&] { QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, QPoint(10, 20)); }, top.m_hWnd,
         WM_LBUTTONDOWN, MK_LBUTTON, 10, 20},
        {"left up with shift", [&] { QTest::mouseRelease(w, Qt::LeftButton, Qt::ShiftModifier, QPoint(11, 21)); },
         top.m_hWnd, WM_LBUTTONUP, MK_SHIFT, 11, 21},
        {"right down with control", [&] { QTest::mousePress(w, Qt::RightButton, Qt::ControlModifier, QPoint(5, 6)); },
         top.m_hWnd, WM_RBUTTONDOWN, MK_RBUTTON | MK_CONTROL, 5, 6},
        {"right up", [&] { QTest::mouseRelease(w, Qt::RightButton, Qt::NoModifier, QPoint(5, 6)); }, top.m_hWnd,
         WM_RBUTTONUP, 0, 5, 6},
        {"middle down", [&] { QTest::mousePress(w, Qt::MiddleButton, Qt::NoModifier, QPoint(1, 2)); }, top.m_hWnd,
         WM_MBUTTONDOWN, MK_MBUTTON, 1, 2},
        {"middle up", [&] { QTest::mouseRelease(w, Qt::MiddleButton, Qt::NoModifier, QPoint(1, 2)); }, top.m_hWnd,
         WM_MBUTTONUP, 0, 1, 2},
        {"move", [&] { QTest::mouseMove(w, QPoint(30, 40)); }, top.m_hWnd, WM_MOUSEMOVE, 0, 30, 40},
        {"double click with CS_DBLCLKS", [&] { DoubleClick(w, QPoint(70, 80)); }, top.m_hWnd, WM_LBUTTONDBLCLK,
         MK_LBUTTON, 70, 80},
        {"double click without it is a second down", [&] { DoubleClick(p, QPoint(3, 4)); }, plain.m_hWnd,
         WM_LBUTTONDOWN, MK_LBUTTON, 3, 4},
    };
    Watch({WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_RBUTTONDOWN, WM_RBUTTONUP, WM_MBUTTONDOWN, WM_MBUTTONUP,
           WM_MOUSEMOVE});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogWnd::Log().clear();
        c.send();
        std::vector<LoggedMessage> got = Taken(c.message);
        ASSERT_FALSE(got.empty());
        // The last one is taken since a send may log several of the same kind: the double click on
        // the plain class gives two downs, and the second is the one under test.
        const LoggedMessage& m = got.back();
        EXPECT_EQ(m.hwnd, c.hwnd);
        EXPECT_EQ(m.wParam, c.keys);
        EXPECT_EQ(GET_X_LPARAM(m.lParam), c.x);
        EXPECT_EQ(GET_Y_LPARAM(m.lParam), c.y);
    }
    // A double click gives down, up, double click, up; the plain class gets down, up, down, up.
    auto order = [] {
        // Moves are left out so that only the order of the button messages is compared, whatever
        // pointer moves are logged around them.
        std::vector<UINT> messages;
        for (const LoggedMessage& m : LogWnd::Log())
            if (m.message != WM_MOUSEMOVE)
                messages.push_back(m.message);
        return messages;
    };
    LogWnd::Log().clear();
    DoubleClick(w, QPoint(150, 100));
    EXPECT_EQ(order(), (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}));
    LogWnd::Log().clear();
    DoubleClick(p, QPoint(60, 60));
    EXPECT_EQ(order(), (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP}));
}

TEST_F(InputTest, WheelRightButtonUpAndLeaveBecomeTheirMessages)
{
    LogWnd top;
    ASSERT_TRUE(top.MakeTop(100, 50, 200, 150));
    QWidget* w = WidgetOf(top.m_hWnd);
    Watch({WM_MOUSEWHEEL, WM_CONTEXTMENU, WM_MOUSELEAVE, WM_SETCURSOR});

    // The window stands at (100, 50), so the local point (10, 10) is (110, 60) on the screen. The
    // pixel delta is left empty and the angle delta of -120 is one notch towards the user, which
    // must arrive with its sign in the high word of wParam.
    QWheelEvent wheel(QPointF(10, 10), QPointF(110, 60), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::ControlModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &wheel);
    auto wheels = Taken(WM_MOUSEWHEEL);
    ASSERT_EQ(wheels.size(), 1u);
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(wheels[0].wParam), -120);
    EXPECT_EQ(GET_KEYSTATE_WPARAM(wheels[0].wParam), MK_CONTROL);
    EXPECT_EQ(GET_X_LPARAM(wheels[0].lParam), 110); // screen coordinates
    EXPECT_EQ(GET_Y_LPARAM(wheels[0].lParam), 60);

    // The menu follows the button's release, at the screen point.
    QTest::mousePress(w, Qt::RightButton, Qt::NoModifier, QPoint(20, 30));
    EXPECT_TRUE(Taken(WM_CONTEXTMENU).empty());
    QTest::mouseRelease(w, Qt::RightButton, Qt::NoModifier, QPoint(20, 30));
    auto menus = Taken(WM_CONTEXTMENU);
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(reinterpret_cast<HWND>(menus[0].wParam), top.m_hWnd);
    // The client point (20, 30) plus the window's origin (100, 50) gives (120, 80).
    EXPECT_EQ(GET_X_LPARAM(menus[0].lParam), 120);
    EXPECT_EQ(GET_Y_LPARAM(menus[0].lParam), 80);
    // Every press and move asks for the cursor first.
    ASSERT_FALSE(Taken(WM_SETCURSOR).empty());
    // The low word of lParam is the hit-test code, here the client area.
    EXPECT_EQ(LOWORD(static_cast<DWORD>(Taken(WM_SETCURSOR)[0].lParam)), static_cast<WORD>(HTCLIENT));

    // Leave comes once, and only when asked for.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(w, &leave);
    EXPECT_TRUE(Taken(WM_MOUSELEAVE).empty());
    TRACKMOUSEEVENT track;
    track.dwFlags = TME_LEAVE;
    track.hwndTrack = top.m_hWnd;
    // One request pays for one leave message. The two leaves below therefore give a single
    // message, and a program that wants the next one has to ask again.
    ASSERT_TRUE(TrackMouseEvent(&track));
    QApplication::sendEvent(w, &leave);
    QApplication::sendEvent(w, &leave);
    // The log has not been cleared since the unrequested leave, so the count of one covers all
    // three leaves.
    EXPECT_EQ(Taken(WM_MOUSELEAVE).size(), 1u);
}

TEST_F(InputTest, KeysCarryVirtualCodesRepeatAndPreviousState)
{
    LogWnd top;
    ASSERT_TRUE(top.MakeTop(100, 50, 200, 150));
    QWidget* w = WidgetOf(top.m_hWnd);
    Watch({WM_KEYDOWN, WM_KEYUP, WM_CHAR, WM_SYSKEYDOWN});
    // Key state belongs to the message being handled, so it is sampled inside the handler and
    // checked after the event has returned.
    SHORT shiftDuringKey = 0;
    top.m_onMessage = [&](UINT message, WPARAM, LPARAM, LRESULT*) {
        if (message == WM_KEYDOWN)
            shiftDuringKey = GetKeyState(VK_SHIFT);
        return false;
    };

    // Filters by key because the Shift in the event's modifiers may bring key messages of its own,
    // which must not disturb the counts for the letter.
    auto keyDowns = [](WPARAM vk) {
        std::vector<LoggedMessage> out;
        for (const LoggedMessage& m : Taken(WM_KEYDOWN))
            if (m.wParam == vk)
                out.push_back(m);
        return out;
    };
    // No Shift key was pressed before this event; the held Shift seen by the handler has to come
    // from the event's modifiers.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::ShiftModifier, QString("A"));
    QApplication::sendEvent(w, &press);
    auto downs = keyDowns('A');
    ASSERT_EQ(downs.size(), 1u);
    EXPECT_EQ(downs[0].wParam, static_cast<WPARAM>('A'));
    EXPECT_EQ(LOWORD(static_cast<DWORD>(downs[0].lParam)), 1); // repeat count
    EXPECT_EQ(downs[0].lParam & (1 << 30), 0); // was up before
    // A key that is down has the top bit of the SHORT set, which makes the value negative.
    EXPECT_LT(shiftDuringKey, 0);
    auto chars = Taken(WM_CHAR);
    ASSERT_EQ(chars.size(), 1u);
    EXPECT_EQ(chars[0].wParam, static_cast<WPARAM>('A'));

    // A key held down repeats with the previous-state bit set.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_A, Qt::ShiftModifier, QString("A"), true);
    QApplication::sendEvent(w, &repeat);
    // The first press is still in the log, so the repeat is the second entry. Its bit 30 says the
    // key was already down.
    ASSERT_EQ(keyDowns('A').size(), 2u);
    EXPECT_NE(keyDowns('A')[1].lParam & (1 << 30), 0);

    // A modifier key's press reports its own modifier as held, yet the key was up before it (the
    // events are made as the desktop makes them, with the modifiers held before the key).
    LogWnd::Log().clear();
    QKeyEvent ctrl(QEvent::KeyPress, Qt::Key_Control, Qt::NoModifier);
    QApplication::sendEvent(w, &ctrl);
    QKeyEvent ctrlUp(QEvent::KeyRelease, Qt::Key_Control, Qt::ControlModifier);
    QApplication::sendEvent(w, &ctrlUp);
    ASSERT_EQ(keyDowns(VK_CONTROL).size(), 1u);
    EXPECT_EQ(keyDowns(VK_CONTROL)[0].lParam & (1 << 30), 0);
    // Exactly zero is asked for, not just a value that is not negative, so the low toggle bit must
    // be clear as well.
    EXPECT_EQ(GetKeyState(VK_CONTROL), 0);

    LogWnd::Log().clear();
    // Lets go of the A pressed at the start of the test, which stayed down through the repeat and
    // the Ctrl steps.
    QTest::keyRelease(w, Qt::Key_A, Qt::NoModifier);
    auto ups = Taken(WM_KEYUP);
    ASSERT_EQ(ups.size(), 1u);
    EXPECT_NE(ups[0].lParam & (1 << 30), 0);
    // A key-up carries both bits: 30 because the key was down before, 31 because it is now being
    // released. The value is cut to 32 bits first so that the top bit is tested as an unsigned
    // one.
    EXPECT_NE(static_cast<DWORD>(ups[0].lParam) & 0x80000000u, 0u);
    EXPECT_EQ(GetKeyState('A'), 0);

    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        UINT vk;
        // Bit 24 of lParam, which tells the separate arrow and paging keys from those of the
        // number pad. With the keypad modifier the digit 5 becomes VK_NUMPAD0 + 5 instead of the
        // character code '5'.
        bool extended;
    } cases[] = {
        {Qt::Key_Left, Qt::NoModifier, VK_LEFT, true},        {Qt::Key_PageDown, Qt::NoModifier, VK_NEXT, true},
        {Qt::Key_Return, Qt::NoModifier, VK_RETURN, false},   {Qt::Key_Escape, Qt::NoModifier, VK_ESCAPE, false},
        {Qt::Key_F5, Qt::NoModifier, VK_F1 + 4, false},       {Qt::Key_5, Qt::KeypadModifier, VK_NUMPAD0 + 5, false},
        {Qt::Key_Comma, Qt::NoModifier, VK_OEM_COMMA, false},
    };
    for (const Case& c : cases) {
        LogWnd::Log().clear();
        // A click is a press and a release, so no key stays down into the next case and each case
        // logs exactly one key-down.
        QTest::keyClick(w, c.key, c.modifiers);
        auto got = Taken(WM_KEYDOWN);
        ASSERT_EQ(got.size(), 1u) << c.vk;
        EXPECT_EQ(got[0].wParam, c.vk);
        EXPECT_EQ((got[0].lParam & (1 << 24)) != 0, c.extended) << c.vk;
    }
    // With Alt held keys are system keys and carry the context bit, the Alt key itself too when it
    // goes down; its own release does not.
    Watch({WM_KEYDOWN, WM_KEYUP, WM_SYSKEYDOWN, WM_SYSKEYUP});
    // The test function presses Alt before the letter and releases it after, so this one call
    // stands for four key messages.
    QTest::keyClick(w, Qt::Key_X, Qt::AltModifier);
    struct Sys {
        UINT message;
        WPARAM vk;
        // Bit 29 of lParam, set while Alt is down. On Alt's own release the key is already up,
        // hence false in the last row.
        bool context;
    } expected[] = {{WM_SYSKEYDOWN, VK_MENU, true},
                    {WM_SYSKEYDOWN, 'X', true},
                    {WM_SYSKEYUP, 'X', true},
                    {WM_SYSKEYUP, VK_MENU, false}};
    // A reference, not a copy: the checks for Alt alone read the new messages through it after the
    // log has been cleared.
    const auto& log = LogWnd::Log();
    ASSERT_EQ(log.size(), std::size(expected));
    for (size_t i = 0; i < log.size(); ++i) {
        EXPECT_EQ(log[i].message, expected[i].message) << i;
        EXPECT_EQ(log[i].wParam, expected[i].vk) << i;
        EXPECT_EQ((log[i].lParam & (1 << 29)) != 0, expected[i].context) << i;
    }
    // Alt alone: a system key down with the context bit, and up.
    LogWnd::Log().clear();
    QKeyEvent alt(QEvent::KeyPress, Qt::Key_Alt, Qt::NoModifier);
    QApplication::sendEvent(w, &alt);
    QKeyEvent altUp(QEvent::KeyRelease, Qt::Key_Alt, Qt::AltModifier);
    QApplication::sendEvent(w, &altUp);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].message, static_cast<UINT>(WM_SYSKEYDOWN));
    EXPECT_NE(log[0].lParam & (1 << 29), 0);
    EXPECT_EQ(log[1].message, static_cast<UINT>(WM_SYSKEYUP));
}

TEST_F(InputTest, InputMethodTextArrivesAsCharacters)
{
    LogWnd top;
    ASSERT_TRUE(top.MakeTop(100, 50, 200, 150));
    Watch({WM_CHAR});
    // The first argument is text still being composed. Nothing is committed, so no character may
    // reach the program yet.
    QInputMethodEvent composing(QString::fromUtf16(u"かん"), {});
    QApplication::sendEvent(WidgetOf(top.m_hWnd), &composing);
    EXPECT_TRUE(Taken(WM_CHAR).empty());
    QInputMethodEvent committed;
    committed.setCommitString(QString::fromUtf16(u"漢字"));
    QApplication::sendEvent(WidgetOf(top.m_hWnd), &committed);
    auto chars = Taken(WM_CHAR);
    // One message for each UTF-16 unit. Both characters fit in one unit, so the two arrive as
    // 0x6F22 and 0x5B57, in the order of the text.
    ASSERT_EQ(chars.size(), 2u);
    EXPECT_EQ(chars[0].wParam, 0x6F22u);
    EXPECT_EQ(chars[1].wParam, 0x5B57u);
}

TEST_F(InputTest, FocusMovesWithTheOtherWindowNamed)
{
    LogWnd top, a, b;
    ASSERT_TRUE(top.MakeTop(0, 0, 300, 200));
    ASSERT_TRUE(a.MakeChild(&top, 1, CRect(0, 0, 100, 100)));
    ASSERT_TRUE(b.MakeChild(&top, 2, CRect(100, 0, 200, 100)));
    Watch({WM_SETFOCUS, WM_KILLFOCUS, WM_KEYDOWN});

    SetFocus(a.m_hWnd);
    EXPECT_EQ(GetFocus(), a.m_hWnd);
    // Drops the messages of the first focus change, so that the next one can be checked as an
    // exact pair.
    LogWnd::Log().clear();
    EXPECT_EQ(SetFocus(b.m_hWnd), a.m_hWnd);
    auto& log = LogWnd::Log();
    // The loser hears first and the winner second, and the wParam of each names the other window.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].hwnd, a.m_hWnd);
    EXPECT_EQ(log[0].message, WM_KILLFOCUS);
    EXPECT_EQ(reinterpret_cast<HWND>(log[0].wParam), b.m_hWnd);
    EXPECT_EQ(log[1].hwnd, b.m_hWnd);
    EXPECT_EQ(log[1].message, WM_SETFOCUS);
    EXPECT_EQ(reinterpret_cast<HWND>(log[1].wParam), a.m_hWnd);

    // Keys go to the focus window, whichever widget of its window they reach.
    LogWnd::Log().clear();
    QTest::keyClick(WidgetOf(top.m_hWnd), Qt::Key_Space);
    ASSERT_EQ(Taken(WM_KEYDOWN).size(), 1u);
    EXPECT_EQ(Taken(WM_KEYDOWN)[0].hwnd, b.m_hWnd);

    // Hiding or destroying the focus window takes the focus away.
    b.ShowWindow(SW_HIDE);
    // Only says that the hidden window no longer has the focus, not where it went. After the
    // destruction below no window may have it.
    EXPECT_NE(GetFocus(), b.m_hWnd);
    SetFocus(a.m_hWnd);
    a.DestroyWindow();
    EXPECT_EQ(GetFocus(), nullptr);
}

TEST_F(InputTest, ASimulatedKeyStrokeReachesTheFocusWithItsModifiersHeldOnlyMeanwhile)
{
    LogWnd top, child;
    ASSERT_TRUE(top.MakeTop(0, 0, 300, 200));
    ASSERT_TRUE(child.MakeChild(&top, 1, CRect(0, 0, 100, 100)));
    SetFocus(child.m_hWnd);
    Watch({WM_KEYDOWN, WM_KEYUP, WM_CHAR});
    // Pairs each key-down with the state of Ctrl at that moment. The handler adds to both vectors
    // together, so an index means the same key in each.
    std::vector<std::pair<WPARAM, SHORT>> controlAtKey;
    std::vector<SHORT> shiftAtKey;
    child.m_onMessage = [&](UINT message, WPARAM wParam, LPARAM, LRESULT*) {
        if (message == WM_KEYDOWN) {
            controlAtKey.emplace_back(wParam, GetKeyState(VK_CONTROL));
            shiftAtKey.push_back(GetKeyState(VK_SHIFT));
        }
        return false;
    };

    SimulateKeyStroke('F', MK_CONTROL);
    // Ctrl goes down first, the letter types its control character, and nothing stays held.
    ASSERT_EQ(controlAtKey.size(), 2u);
    EXPECT_EQ(controlAtKey[0].first, static_cast<WPARAM>(VK_CONTROL));
    EXPECT_EQ(controlAtKey[1].first, static_cast<WPARAM>('F'));
    EXPECT_LT(controlAtKey[1].second, 0);
    // The code 'F' names the key, not a capital letter, so it must not bring Shift with it.
    EXPECT_EQ(shiftAtKey[1], 0);
    ASSERT_EQ(Taken(WM_CHAR).size(), 1u);
    // Ctrl with a letter types the letter's place in the alphabet: 'F' is 0x46, and 0x46 - 0x40 =
    // 6.
    EXPECT_EQ(Taken(WM_CHAR)[0].wParam, 6u);
    ASSERT_EQ(Taken(WM_KEYUP).size(), 2u);
    // Releases come in the reverse order of the presses: the letter is up first, Ctrl last.
    EXPECT_EQ(Taken(WM_KEYUP)[1].wParam, static_cast<WPARAM>(VK_CONTROL));
    EXPECT_EQ(GetKeyState(VK_CONTROL), 0);
    // The modifier's own messages must go to the focus window too, not only those of the letter.
    for (const LoggedMessage& m : LogWnd::Log())
        EXPECT_EQ(m.hwnd, child.m_hWnd);

    // Shift with a letter types it in capitals; a plain key holds nothing.
    LogWnd::Log().clear();
    controlAtKey.clear();
    shiftAtKey.clear();
    SimulateKeyStroke('A', MK_SHIFT);
    ASSERT_EQ(Taken(WM_CHAR).size(), 1u);
    EXPECT_EQ(Taken(WM_CHAR)[0].wParam, static_cast<WPARAM>('A'));
    // Index 0 is the Shift key itself and index 1 the letter, which is why the checks below look
    // at index 1.
    ASSERT_EQ(shiftAtKey.size(), 2u);
    EXPECT_LT(shiftAtKey[1], 0);
    EXPECT_EQ(controlAtKey[1].second, 0);
    LogWnd::Log().clear();
    controlAtKey.clear();
    // Without modifiers only one key goes down, so the vector must hold a single entry.
    SimulateKeyStroke(VK_ESCAPE);
    ASSERT_EQ(controlAtKey.size(), 1u);
    EXPECT_EQ(controlAtKey[0].first, static_cast<WPARAM>(VK_ESCAPE));
    EXPECT_EQ(GetKeyState(VK_SHIFT), 0);
}

TEST_F(InputTest, CaptureTakesTheMouseAndReportsItsLoss)
{
    LogWnd top, a, b;
    ASSERT_TRUE(top.MakeTop(0, 0, 300, 200));
    ASSERT_TRUE(a.MakeChild(&top, 1, CRect(10, 10, 110, 110)));
    ASSERT_TRUE(b.MakeChild(&top, 2, CRect(150, 20, 250, 120)));
    Watch({WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_CAPTURECHANGED});

    // The return value is the previous holder of the capture, and there was none.
    EXPECT_EQ(SetCapture(a.m_hWnd), nullptr);
    EXPECT_EQ(GetCapture(), a.m_hWnd);
    QTest::mousePress(WidgetOf(b.m_hWnd), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    auto downs = Taken(WM_LBUTTONDOWN);
    ASSERT_EQ(downs.size(), 1u);
    EXPECT_EQ(downs[0].hwnd, a.m_hWnd);
    // The press lands at (5, 5) in b, which is (155, 25) in the parent; less a's origin (10, 10)
    // that is (145, 15). The x lies beyond a's width of 100, so coordinates outside the client
    // area must come through unclipped.
    EXPECT_EQ(GET_X_LPARAM(downs[0].lParam), 150 + 5 - 10); // in a's client area
    EXPECT_EQ(GET_Y_LPARAM(downs[0].lParam), 20 + 5 - 10);
    QTest::mouseRelease(WidgetOf(b.m_hWnd), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(GetCapture(), a.m_hWnd); // the button's release keeps it

    LogWnd::Log().clear();
    SetCapture(b.m_hWnd);
    auto changes = Taken(WM_CAPTURECHANGED);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].hwnd, a.m_hWnd);
    // The window that loses the capture gets the message, and lParam names the one that takes it.
    // After a plain release, further down, lParam is 0.
    EXPECT_EQ(reinterpret_cast<HWND>(changes[0].lParam), b.m_hWnd);

    LogWnd::Log().clear();
    ReleaseCapture();
    EXPECT_EQ(GetCapture(), nullptr);
    changes = Taken(WM_CAPTURECHANGED);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].hwnd, b.m_hWnd);
    EXPECT_EQ(changes[0].lParam, 0);

    // Without capture the press goes where it lands.
    LogWnd::Log().clear();
    QTest::mousePress(WidgetOf(b.m_hWnd), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    ASSERT_EQ(Taken(WM_LBUTTONDOWN).size(), 1u);
    EXPECT_EQ(Taken(WM_LBUTTONDOWN)[0].hwnd, b.m_hWnd);
    QTest::mouseRelease(WidgetOf(b.m_hWnd), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
}

TEST_F(InputTest, InputMessagesPassPreTranslationAndSetTheMessageTime)
{
    // Records what passes through and swallows the press: returning true from PreTranslateMessage
    // ends a message before it is dispatched to its window, while the release is let through.
    class Filter : public LogWnd {
    public:
        BOOL PreTranslateMessage(MSG* msg) override
        {
            seen.push_back(msg->message);
            return msg->message == WM_LBUTTONDOWN;
        }
        std::vector<UINT> seen;
    };
    Filter top;
    LogWnd child;
    ASSERT_TRUE(top.MakeTop(0, 0, 300, 200));
    ASSERT_TRUE(child.MakeChild(&top, 1, CRect(0, 0, 100, 100)));
    Watch({WM_LBUTTONDOWN, WM_LBUTTONUP});
    // Taken before the first event, as the lower end for the message time.
    DWORD before = GetTickCount();
    QTest::mousePress(WidgetOf(child.m_hWnd), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QTest::mouseRelease(WidgetOf(child.m_hWnd), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    // The parent saw both on their way to the child and kept the press.
    EXPECT_EQ(top.seen, (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP}));
    EXPECT_TRUE(Taken(WM_LBUTTONDOWN).empty());
    EXPECT_EQ(Taken(WM_LBUTTONUP).size(), 1u);
    EXPECT_GE(static_cast<DWORD>(GetMessageTime()) - before, 0u);
    // The unsigned difference stays right when the tick count wraps, and also catches a time that
    // is too early: 990 against a start of 1000 gives 4294967286, far over the limit.
    EXPECT_LE(static_cast<DWORD>(GetMessageTime()) - before, 2000u);
    DWORD pos = GetMessagePos();
    // The position is in screen coordinates, x in the low word and y in the high word, both
    // signed. Parent and child both start at the origin, so the client point (5, 5) is also the
    // screen point.
    EXPECT_EQ(static_cast<int16_t>(LOWORD(pos)), 5);
    EXPECT_EQ(static_cast<int16_t>(HIWORD(pos)), 5);
}

TEST_F(InputTest, AWindowMayDestroyItselfFromItsOwnInput)
{
    // Closing from the desktop sends WM_CLOSE, whose default destroys the window.
    auto* closing = new LogWnd;
    ASSERT_TRUE(closing->MakeTop(0, 0, 100, 100));
    // Kept apart because the object forgets its handle when the window is destroyed, and the check
    // below still needs it.
    HWND closed = closing->m_hWnd;
    Watch({WM_CLOSE});
    WidgetOf(closed)->close();
    EXPECT_EQ(Taken(WM_CLOSE).size(), 1u);
    EXPECT_FALSE(IsWindow(closed));
    // This object does not delete itself when its window goes, unlike SelfDeletingWnd below, so
    // the test has to.
    delete closing;

    // A handler that destroys its window and its parent inside the press.
    LogWnd top, child;
    ASSERT_TRUE(top.MakeTop(0, 0, 100, 100));
    ASSERT_TRUE(child.MakeChild(&top, 1, CRect(0, 0, 50, 50)));
    // Destroying the parent takes the child with it while the child's press is still being
    // delivered. The objects are locals and live on, but both windows are gone when the handler
    // returns.
    child.m_onMessage = [&](UINT message, WPARAM, LPARAM, LRESULT*) {
        if (message == WM_LBUTTONDOWN)
            top.DestroyWindow();
        return false;
    };
    // The widget may be deleted at any point after the press, and the guarded pointer then turns
    // null instead of dangling.
    QPointer<QWidget> widget = WidgetOf(child.m_hWnd);
    QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(top.m_hWnd, nullptr);
    EXPECT_EQ(child.m_hWnd, nullptr);
    if (widget)
        QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5)); // nothing left to take it
    PumpWindowEvents();
    // Deferred deletions are delivered explicitly here, as no event loop returns during the test
    // to do it. Only then can the last check ask that the widget is really gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(widget.isNull());
}

// Frames delete their object once their window has gone; the handler that destroyed the window
// returns into an object that no longer exists.
class SelfDeletingWnd : public LogWnd {
public:
    explicit SelfDeletingWnd(int* deleted) : m_deleted(deleted) {}
    // The counter lives outside the object, so it can still be read after the deletion. It must
    // outlive the window.
    ~SelfDeletingWnd() override { ++*m_deleted; }
    // The object must come from new and must not be touched after this call, by the test or by the
    // code that called it.
    void PostNcDestroy() override { delete this; }
    // By the time DestroyWindow returns, PostNcDestroy has deleted this object, so nothing here
    // may use a member after it.
    void OnLButtonDown(UINT, CPoint) override { DestroyWindow(); }

private:
    int* m_deleted;
};

TEST_F(InputTest, AnObjectThatDeletesItselfMayDestroyItsWindowFromItsOwnHandler)
{
    int deleted = 0;
    // By the default handling of WM_CLOSE.
    auto* closing = new SelfDeletingWnd(&deleted);
    ASSERT_TRUE(closing->MakeTop(0, 0, 100, 100));
    // Read before the close, since the object may not be asked afterwards.
    HWND closed = closing->m_hWnd;
    WidgetOf(closed)->close();
    EXPECT_FALSE(IsWindow(closed));
    // Exactly one: the object is deleted by the time close() returns, and not twice.
    EXPECT_EQ(deleted, 1);

    // By its own click handler, the press arriving from the toolkit.
    auto* clicked = new SelfDeletingWnd(&deleted);
    ASSERT_TRUE(clicked->MakeTop(0, 0, 100, 100));
    HWND gone = clicked->m_hWnd;
    QPointer<QWidget> widget = WidgetOf(gone);
    QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_FALSE(IsWindow(gone));
    // The count carries on from the first object, so two means that this one was also deleted
    // once, inside the press.
    EXPECT_EQ(deleted, 2);
    // Clears away the destroyed window's pending events and its widget, so that they do not run
    // into a later test.
    PumpWindowEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace
