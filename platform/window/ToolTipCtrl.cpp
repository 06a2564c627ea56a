// The tooltip control: the tools and their timing are the layer's; the tip shows as a Qt
// tool-tip label.
#include "platform/window/ToolTipCtrl.h"

#include "platform/window/WindowQt.h"

#include <QLabel>
#include <QTimer>

#include <cmath>
#include <vector>

namespace {

// Milliseconds. The other two defaults derive from it: 5000 for auto-pop and 100 for reshow.
constexpr int kDefaultInitial = 500;

QString ToQString(const std::u16string& text)
{
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

LRESULT ToolTipClassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProc(hwnd, message, wParam, lParam);
}

LPCWSTR ToolTipClass()
{
    // The initializer of a function-local static runs once, so the class is registered on the
    // first call however many controls are created.
    static const bool registered = [] {
        WNDCLASSW wc;
        wc.style = CS_SAVEBITS;
        wc.lpfnWndProc = &ToolTipClassProc;
        wc.lpszClassName = u"tooltips_class32";
        RegisterClass(&wc);
        return true;
    }();
    (void)registered;
    return u"tooltips_class32";
}

} // namespace

struct CToolTipCtrl::State {
    struct Tool {
        HWND hwnd;
        UINT_PTR id;
        // An empty rectangle stands for the window's whole client area; ToolAt resolves it at each
        // lookup, so such a tool follows the window's size.
        RECT rect;
        std::u16string text;
    };
    std::vector<Tool> tools;
    bool active = false;
    int initial = kDefaultInitial;
    int autoPop = kDefaultInitial * 10;
    int reshow = kDefaultInitial / 5;
    // An index into tools, or -1 for none. While shown is true it must stay a valid index, so the
    // tip is hidden before this changes or tools are erased.
    int current = -1; // the tool under the mouse
    bool shown = false;
    POINT shownAt;
    std::unique_ptr<QLabel> label;
    QTimer showTimer;
    QTimer popTimer;

    // The pointer goes into the vector, so it must not be kept across an AddTool or DelTool.
    Tool* Find(HWND hwnd, UINT_PTR id)
    {
        for (Tool& tool : tools)
            if (tool.hwnd == hwnd && tool.id == id)
                return &tool;
        return nullptr;
    }
    // The first match in the order of adding wins, so where two tools of one window overlap, the
    // earlier one gets the tip.
    int ToolAt(HWND hwnd, POINT client) const
    {
        for (size_t i = 0; i < tools.size(); ++i) {
            const Tool& tool = tools[i];
            if (tool.hwnd != hwnd)
                continue;
            RECT area = tool.rect;
            if (IsRectEmpty(&area))
                ::GetClientRect(hwnd, &area);
            if (PtInRect(&area, client))
                return static_cast<int>(i);
        }
        return -1;
    }
    // Stops a pending tip as well as a visible one. It leaves current alone, so callers that lose
    // the tool must reset it themselves.
    void Hide()
    {
        showTimer.stop();
        popTimer.stop();
        shown = false;
        if (label)
            label->hide();
    }
    void Show()
    {
        if (!active || current < 0 || current >= static_cast<int>(tools.size()))
            return;
        const Tool& tool = tools[static_cast<size_t>(current)];
        // A tool without text never sets shown and starts no auto-pop timer.
        if (tool.text.empty())
            return;
        winqt::EnsureApplication();
        if (!label) {
            label = std::make_unique<QLabel>(nullptr, Qt::ToolTip);
            label->setMargin(3);
        }
        label->setText(ToQString(tool.text));
        label->adjustSize();
        POINT cursor;
        GetCursorPos(&cursor);
        // The cursor position is divided by the pixel ratio to get the toolkit's units, and the
        // tip goes 20 of those lower: at ratio 2 a cursor at (300, 200) puts the label at (150,
        // 120).
        double ratio = label->devicePixelRatioF();
        label->move(static_cast<int>(std::lround(cursor.x / ratio)),
                    static_cast<int>(std::lround(cursor.y / ratio)) + 20);
        label->show();
        shown = true;
        shownAt = cursor;
        popTimer.start(autoPop);
    }
};

// The comma expression makes sure the application exists before State, with its QTimer members, is
// constructed.
CToolTipCtrl::CToolTipCtrl() : m_state((winqt::EnsureApplication(), std::make_unique<State>()))
{
    m_state->showTimer.setSingleShot(true);
    m_state->popTimer.setSingleShot(true);
    // The raw pointer is sound because the timers are members of State: the connections end with
    // them and cannot outlive it.
    QObject::connect(&m_state->showTimer, &QTimer::timeout, [state = m_state.get()] { state->Show(); });
    QObject::connect(&m_state->popTimer, &QTimer::timeout, [state = m_state.get()] { state->Hide(); });
}

CToolTipCtrl::~CToolTipCtrl()
{
    m_state->Hide();
    DestroyWindow();
}

BOOL CToolTipCtrl::Create(CWnd* parent, DWORD style)
{
    HWND owner = parent != nullptr ? parent->m_hWnd : nullptr;
    // Climbs out of child windows, so a button inside a panel of a dialog gives the dialog as
    // owner. A null parent gives no owner.
    while (owner != nullptr && (GetWindowStyle(owner) & WS_CHILD))
        owner = ::GetParent(owner);
    // WS_VISIBLE is masked out and the size is zero because this window only receives messages;
    // the label is what the user sees.
    return CreateEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, ToolTipClass(), u"", WS_POPUP | (style & ~WS_VISIBLE), 0, 0, 0, 0,
                    owner, nullptr);
}

BOOL CToolTipCtrl::AddTool(CWnd* wnd, LPCWSTR text, const RECT* rect, UINT_PTR toolId)
{
    if (wnd == nullptr || wnd->m_hWnd == nullptr)
        return FALSE;
    std::u16string value = text != nullptr ? text : u"";
    // Window and id together identify a tool, so adding the same pair again replaces its text and
    // rectangle instead of making a duplicate.
    if (State::Tool* tool = m_state->Find(wnd->m_hWnd, toolId)) {
        tool->text = value;
        tool->rect = rect != nullptr ? *rect : RECT{};
        return TRUE;
    }
    m_state->tools.push_back(State::Tool{wnd->m_hWnd, toolId, rect != nullptr ? *rect : RECT{}, value});
    return TRUE;
}

void CToolTipCtrl::DelTool(CWnd* wnd, UINT_PTR toolId)
{
    if (wnd == nullptr)
        return;
    // Erasing shifts later indices, so the tip is dropped and current reset first, whichever tool
    // goes. The next mouse move finds the tool again.
    m_state->Hide();
    m_state->current = -1;
    std::erase_if(m_state->tools, [&](const State::Tool& t) { return t.hwnd == wnd->m_hWnd && t.id == toolId; });
}

void CToolTipCtrl::UpdateTipText(LPCWSTR text, CWnd* wnd, UINT_PTR toolId)
{
    if (wnd == nullptr)
        return;
    State::Tool* tool = m_state->Find(wnd->m_hWnd, toolId);
    if (tool == nullptr)
        return;
    tool->text = text != nullptr ? text : u"";
    // Only the tool on display needs its label refreshed; shown is tested first because it
    // guarantees that current is a valid index.
    if (m_state->shown && m_state->label && &m_state->tools[static_cast<size_t>(m_state->current)] == tool) {
        m_state->label->setText(ToQString(tool->text));
        m_state->label->adjustSize();
    }
}

std::u16string CToolTipCtrl::GetText(CWnd* wnd, UINT_PTR toolId) const
{
    State::Tool* tool = wnd != nullptr ? m_state->Find(wnd->m_hWnd, toolId) : nullptr;
    return tool != nullptr ? tool->text : std::u16string();
}

void CToolTipCtrl::Activate(BOOL activate)
{
    m_state->active = activate != FALSE;
    if (!m_state->active) {
        m_state->Hide();
        m_state->current = -1;
    }
}

void CToolTipCtrl::SetDelayTime(UINT which, int milliseconds)
{
    // -1 restores the default.
    int value = milliseconds < 0 ? kDefaultInitial : milliseconds;
    switch (which) {
    case TTDT_AUTOMATIC:
        m_state->initial = value;
        m_state->autoPop = value * 10;
        m_state->reshow = value / 5;
        break;
    case TTDT_RESHOW:
        // Tests the argument, not value, because value already holds the initial delay's default
        // of 500 where this one needs 100.
        m_state->reshow = milliseconds < 0 ? kDefaultInitial / 5 : value;
        break;
    case TTDT_AUTOPOP:
        m_state->autoPop = milliseconds < 0 ? kDefaultInitial * 10 : value;
        break;
    case TTDT_INITIAL:
        m_state->initial = value;
        break;
    default:
        break;
    }
}

int CToolTipCtrl::GetDelayTime(UINT which) const
{
    switch (which) {
    case TTDT_RESHOW:
        return m_state->reshow;
    case TTDT_AUTOPOP:
        return m_state->autoPop;
    default:
        return m_state->initial;
    }
}

void CToolTipCtrl::RelayEvent(MSG* msg)
{
    if (msg == nullptr)
        return;
    State& s = *m_state;
    switch (msg->message) {
    case WM_MOUSEMOVE: {
        POINT pt{GET_X_LPARAM(msg->lParam), GET_Y_LPARAM(msg->lParam)};
        int tool = s.ToolAt(msg->hwnd, pt);
        if (tool != s.current) {
            // Read before Hide clears it: going straight from a visible tip to another tool waits
            // only the reshow delay, while crossing an empty area first brings back the initial
            // one.
            bool wasShown = s.shown;
            s.Hide();
            s.current = tool;
            if (tool >= 0 && s.active)
                s.showTimer.start(wasShown ? s.reshow : s.initial);
        } else if (tool >= 0 && s.active && !s.shown && !s.showTimer.isActive() && !s.popTimer.isActive()) {
            // Same tool with nothing pending, as after auto-pop, a button press or activation with
            // the mouse already there. Moves during a running delay do not restart it.
            s.showTimer.start(s.initial);
        }
        break;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MOUSELEAVE:
        s.Hide();
        if (msg->message == WM_MOUSELEAVE)
            s.current = -1;
        break;
    default:
        break;
    }
}

void CToolTipCtrl::Pop() { m_state->Hide(); }

BOOL CToolTipCtrl::IsTipShown() const { return m_state->shown ? TRUE : FALSE; }

std::u16string CToolTipCtrl::GetShownText() const
{
    if (!m_state->shown || m_state->current < 0)
        return {};
    return m_state->tools[static_cast<size_t>(m_state->current)].text;
}

LRESULT CToolTipCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case TTM_ACTIVATE:
        Activate(static_cast<BOOL>(wParam));
        return 0;
    case TTM_SETDELAYTIME:
        // Only the low word counts: 0xFFFF is read as -1 and restores the default, while 40000
        // stays 40000 instead of turning negative.
        SetDelayTime(static_cast<UINT>(wParam), static_cast<int16_t>(LOWORD(static_cast<DWORD>(lParam))) == -1
                                                    ? -1
                                                    : LOWORD(static_cast<DWORD>(lParam)));
        return 0;
    case TTM_RELAYEVENT:
        RelayEvent(reinterpret_cast<MSG*>(lParam));
        return 0;
    case TTM_POP:
        Pop();
        return 0;
    default:
        return CWnd::WindowProc(message, wParam, lParam);
    }
}
