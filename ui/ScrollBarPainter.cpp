/*
 * Paints a control's scroll bars in the program's own style while the control keeps its own
 * scrolling. Messages enter through WindowProc, which lets the default handling run and then
 * paints the bars over its result, or hides them from it by cutting their strips out of the window
 * region. LayOut gives painting and hit testing the same geometry, and m_pressed carries the
 * pressed part from the button press to the painting. While the system tracks a press in its own
 * message loop, a message hook reached through g_tracking does the repainting.
 */
#include "ui/ScrollBarPainter.h"

#include "platform/Clock.h"
#include "platform/window/Gdi.h"
#include "platform/window/NonClient.h"
#include "ui/UIWidgetPaint.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr UINT kListBoxMessage = 0x01AE; // a list box's internal repaint
constexpr UINT kTreeViewMessage = 0x2100;
constexpr UINT kListViewMessage = 0x1007;
constexpr UINT kCustomDraw = static_cast<UINT>(-12); // NM_CUSTOMDRAW

// The tracking of the system's bar tracking: one at a time, on the UI thread.
struct Tracking {
    ScrollBarPainter* painter = nullptr;
    HHOOK hook = nullptr;
    // Set while ThumbHook drops a waiting move, so that the hook call caused by that very removal
    // is ignored.
    bool reentry = false;
} g_tracking;

// The painter may be destroyed during tracking, which clears the pointer; messages then just pass
// through.
bool IsTracked(const MSG* msg) { return g_tracking.painter != nullptr && msg->hwnd == g_tracking.painter->GetHwnd(); }

// Buttons and track: each move asks for a repaint once the move has been handled.
LRESULT SimpleHook(int code, WPARAM wParam, LPARAM lParam)
{
    auto* msg = reinterpret_cast<MSG*>(lParam);
    if (code == HC_ACTION && IsTracked(msg)) {
        if (msg->message == WM_MOUSEMOVE)
            PostMessage(msg->hwnd, UM_SCROLLBAR_HOVER, 0, 0);
        else if (msg->message == UM_SCROLLBAR_HOVER)
            g_tracking.painter->RepaintBars(TRUE);
    }
    return CallNextHookEx(g_tracking.hook, code, wParam, lParam);
}

// The thumb: the control's own bar drawing stays hidden while a move is handled; then the bars
// are painted once and one waiting move is dropped, so that fast drags do not pile up.
LRESULT ThumbHook(int code, WPARAM wParam, LPARAM lParam)
{
    auto* msg = reinterpret_cast<MSG*>(lParam);
    if (code == HC_ACTION && IsTracked(msg)) {
        ScrollBarPainter* painter = g_tracking.painter;
        if (msg->message == WM_MOUSEMOVE && !g_tracking.reentry) {
            // The hook runs before the move is dispatched, so the region is in place when the
            // control handles it. The posted message comes round after that.
            painter->HideBars();
            PostMessage(msg->hwnd, UM_SCROLLBAR_HOVER, 0, 0);
        } else if (msg->message == UM_SCROLLBAR_HOVER) {
            // Answers the HideBars of the move that posted this message. The bars must be back in
            // the region before painting, or the paint would be clipped away.
            painter->ShowBars();
            painter->RepaintBars(TRUE);
            g_tracking.reentry = true;
            MSG pending;
            PeekMessage(&pending, msg->hwnd, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE);
            g_tracking.reentry = false;
        }
    }
    return CallNextHookEx(g_tracking.hook, code, wParam, lParam);
}

// Compares without regard to ASCII case, as Windows treats window class names. Both strings must
// end together, so a mere prefix does not match.
bool SameName(const char16_t* a, const char16_t* b)
{
    for (; *a != 0 && *b != 0; ++a, ++b) {
        auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; };
        if (lower(*a) != lower(*b))
            return false;
    }
    return *a == *b;
}

RECT Moved(RECT r, int dx, int dy) { return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }

bool Touches(HRGN region, const RECT& rect)
{
    HRGN box = CreateRectRgnIndirect(&rect);
    // CombineRgn needs an existing region for its result, hence the empty one made first.
    HRGN both = CreateRectRgn(0, 0, 0, 0);
    bool touches = CombineRgn(both, region, box, RGN_AND) != NULLREGION;
    DeleteObject(box);
    DeleteObject(both);
    return touches;
}

} // namespace

// ---------------------------------------------------------------- geometry

ScrollBarPainter::Layout ScrollBarPainter::LayOut(bool vertical, int length, int side, const SCROLLINFO& info)
{
    // The rectangles are relative to the bar's own corner, and length runs along the bar whichever
    // way it lies. Example: length 200, side 17, nMax 99, nPage 25 gives buttons of 17 and a track
    // of 166. The thumb is 24 * 166 / 99 = 40 long; at position 30 it starts at 17 + 126 * 30 / 75
    // = 67, and at the last position, 75, it starts at 143 and ends at 183, where the second
    // button begins.
    Layout layout;
    // Square buttons at both ends; on a bar shorter than two of them, each takes half.
    const int button = std::max(0, std::min(side, length / 2));
    auto span = [&](int from, int size) {
        return vertical ? RECT{0, from, side, from + size} : RECT{from, 0, from + size, side};
    };
    layout.first = span(0, button);
    layout.second = span(length - button, button);
    const int64_t max = info.nMax;
    const int64_t page = info.nPage;
    // Everything fits on one page, so there is no thumb. The test also keeps max from being zero
    // as a divisor and positions at 1 or more.
    if (max < page || max == 0)
        return layout;
    // 64-bit products: very long ranges overflow int.
    const int64_t track = length - 2 * button;
    constexpr int64_t kShortest = 7;
    // The clamp below needs a track at least as long as the shortest thumb; a shorter one shows
    // just the buttons.
    if (track < kShortest)
        return layout;
    const int64_t thumb = std::clamp<int64_t>((page - 1) * track / max, kShortest, track);
    const int64_t positions = max - page + 1;
    // A position outside the range is pulled back, so the thumb stays between the buttons.
    const int64_t pos = std::clamp<int64_t>(info.nPos, 0, positions);
    const int64_t start = button + (track - thumb) * pos / positions;
    layout.thumb = span(static_cast<int>(start), static_cast<int>(thumb));
    layout.hasThumb = true;
    return layout;
}

// Gives the bar's strip in screen coordinates, derived from the client area it borders. The window
// style decides whether the bar exists; without it the result is FALSE.
BOOL ScrollBarPainter::GetBarRect(int bar, RECT* rect) const
{
    HWND hwnd = GetHwnd();
    RECT client;
    if (hwnd == nullptr || rect == nullptr || !GetClientRect(hwnd, &client))
        return FALSE;
    POINT origin{0, 0};
    ClientToScreen(hwnd, &origin);
    client = Moved(client, origin.x, origin.y);
    DWORD style = GetWindowStyle(hwnd);
    if (bar == SB_VERT && (style & WS_VSCROLL)) {
        const int width = GetSystemMetrics(SM_CXVSCROLL);
        // With WS_EX_LEFTSCROLLBAR the vertical bar lies to the left of the client area.
        const LONG x = (GetWindowExStyle(hwnd) & WS_EX_LEFTSCROLLBAR) ? client.left - width : client.right;
        *rect = RECT{x, client.top, x + width, client.bottom};
        return TRUE;
    }
    if (bar == SB_HORZ && (style & WS_HSCROLL)) {
        *rect = RECT{client.left, client.bottom, client.right, client.bottom + GetSystemMetrics(SM_CYHSCROLL)};
        return TRUE;
    }
    return FALSE;
}

// The corner left between two bars exists only when both do: it takes its width from the vertical
// bar and its height from the horizontal one.
BOOL ScrollBarPainter::GetSizeBoxRect(RECT* rect) const
{
    RECT vertical, horizontal;
    if (rect == nullptr || !GetBarRect(SB_VERT, &vertical) || !GetBarRect(SB_HORZ, &horizontal))
        return FALSE;
    *rect = RECT{vertical.left, horizontal.top, vertical.right, horizontal.bottom};
    return TRUE;
}

// Unites the bars and the corner in screen coordinates. The caller owns the region and must delete
// it; null means that there are no bars.
HRGN ScrollBarPainter::BarsRegion() const
{
    HRGN region = nullptr;
    RECT box;
    auto add = [&region](const RECT& r) {
        HRGN part = CreateRectRgnIndirect(&r);
        if (region == nullptr) {
            region = part;
            return;
        }
        CombineRgn(region, region, part, RGN_OR);
        DeleteObject(part);
    };
    if (GetBarRect(SB_VERT, &box))
        add(box);
    if (GetBarRect(SB_HORZ, &box))
        add(box);
    if (GetSizeBoxRect(&box))
        add(box);
    return region;
}

// Names the part under a screen point as a part code plus an axis bit: 0x1000 for the thumb, 0x110
// for the first button, 0x120 for the second, with 1 for vertical and 2 for horizontal. The
// vertical thumb is therefore 0x1001. The bare track and points off the bars give 0. PaintBar,
// RepaintBars and OnTrackingCommand rely on these bits.
int ScrollBarPainter::HitTest(POINT screen) const
{
    HWND hwnd = GetHwnd();
    if (hwnd == nullptr)
        return 0;
    // The window itself decides which bar the point is on, so its own hit-test handling counts.
    LRESULT hit = ::SendMessage(hwnd, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
    if (hit != HTVSCROLL && hit != HTHSCROLL)
        return 0;
    const bool vertical = hit == HTVSCROLL;
    const int bar = vertical ? SB_VERT : SB_HORZ;
    RECT box;
    if (!GetBarRect(bar, &box))
        return 0;
    SCROLLINFO info;
    info.fMask = SIF_ALL;
    GetScrollInfo(hwnd, bar, &info);
    Layout layout = LayOut(vertical, vertical ? box.bottom - box.top : box.right - box.left,
                           vertical ? box.right - box.left : box.bottom - box.top, info);
    const POINT local{screen.x - box.left, screen.y - box.top};
    auto in = [local](const RECT& r) {
        return local.x >= r.left && local.x < r.right && local.y >= r.top && local.y < r.bottom;
    };
    const int axis = vertical ? 1 : 2;
    if (layout.hasThumb && in(layout.thumb))
        return 0x1000 | axis;
    if (in(layout.first))
        return 0x110 | axis;
    if (in(layout.second))
        return 0x120 | axis;
    return 0;
}

// ---------------------------------------------------------------- painting

void ScrollBarPainter::PaintBar(int bar)
{
    HWND hwnd = GetHwnd();
    RECT box;
    // A window DC has its origin at the window's corner, so the screen rectangle is converted
    // first.
    if (hwnd == nullptr || !IsWindow(hwnd) || !GetBarRect(bar, &box) || !ScreenToWindowRect(box))
        return;
    const bool vertical = bar == SB_VERT;
    const int width = box.right - box.left;
    const int height = box.bottom - box.top;
    if (width <= 0 || height <= 0)
        return;
    SCROLLINFO info;
    info.fMask = SIF_ALL;
    GetScrollInfo(hwnd, bar, &info);
    Layout layout = LayOut(vertical, vertical ? height : width, vertical ? width : height, info);

    // Off-screen in a bitmap of the bar's size, then one blit.
    HDC memory = CreateCompatibleDC(nullptr);
    HBITMAP picture = CreateCompatibleBitmap(nullptr, width, height);
    if (memory == nullptr || picture == nullptr) {
        if (memory != nullptr)
            DeleteDC(memory);
        return;
    }
    HGDIOBJ old = SelectObject(memory, picture);
    CDC dc(memory);
    const UIWidgetPaint& paint = UIWidgetPaint::Instance();
    paint.FillBackground(&dc, RECT{0, 0, width, height});
    const int axis = vertical ? 1 : 2;
    const BOOL firstPressed = m_pressed == (0x110 | axis);
    const BOOL secondPressed = m_pressed == (0x120 | axis);
    paint.DrawButton(&dc, layout.first, firstPressed);
    paint.DrawArrow(&dc, layout.first, vertical ? UIWidgetPaint::kUp : UIWidgetPaint::kLeft, firstPressed);
    paint.DrawButton(&dc, layout.second, secondPressed);
    paint.DrawArrow(&dc, layout.second, vertical ? UIWidgetPaint::kDown : UIWidgetPaint::kRight, secondPressed);
    if (layout.hasThumb)
        paint.DrawButton(&dc, layout.thumb, m_pressed == (0x1000 | axis));
    // Takes the context back from the wrapper, because it is still needed for the blit and is
    // deleted by hand below.
    dc.Detach();
    if (HDC window = GetWindowDC(hwnd)) {
        BitBlt(window, box.left, box.top, width, height, memory, 0, 0, SRCCOPY);
        ReleaseDC(hwnd, window);
    }
    // A bitmap cannot be deleted while it is selected into a context, so the old one goes back
    // first.
    SelectObject(memory, old);
    DeleteObject(picture);
    DeleteDC(memory);
}

void ScrollBarPainter::PaintSizeBox()
{
    HWND hwnd = GetHwnd();
    RECT box;
    if (hwnd == nullptr || !GetSizeBoxRect(&box) || !ScreenToWindowRect(box))
        return;
    if (HDC window = GetWindowDC(hwnd)) {
        CDC dc(window);
        UIWidgetPaint::Instance().FillBackground(&dc, box);
        dc.Detach();
        ReleaseDC(hwnd, window);
    }
}

// Paints the bars that the style shows. With keep set and a part held, only the held bar is
// painted: for 0x1001 the vertical one. The corner is painted just when both bars are.
void ScrollBarPainter::RepaintBars(BOOL keep)
{
    HWND hwnd = GetHwnd();
    if (hwnd == nullptr || !IsWindow(hwnd))
        return;
    DWORD style = GetWindowStyle(hwnd);
    const bool verticalHeld = keep && m_pressed != 0 && (m_pressed & 1);
    const bool horizontalHeld = keep && m_pressed != 0 && (m_pressed & 2);
    const bool vertical = (style & WS_VSCROLL) && !horizontalHeld;
    const bool horizontal = (style & WS_HSCROLL) && !verticalHeld;
    if (vertical)
        PaintBar(SB_VERT);
    if (horizontal)
        PaintBar(SB_HORZ);
    if (vertical && horizontal)
        PaintSizeBox();
}

// ---------------------------------------------------------------- hiding

void ScrollBarPainter::HideBars()
{
    HWND hwnd = GetHwnd();
    if (hwnd == nullptr)
        return;
    // Calls nest, and only the outermost one changes the window region.
    if (m_hideCount == 0) {
        HRGN bars = BarsRegion();
        if (bars == nullptr)
            return; // no bars: nothing to hide, and the count stays 0
        RECT window;
        GetWindowRect(hwnd, &window);
        HRGN region = CreateRectRgn(0, 0, window.right - window.left, window.bottom - window.top);
        // The bars come in screen coordinates, but a window region is measured from the window's
        // corner.
        OffsetRgn(bars, -window.left, -window.top);
        // What remains is the window without its bars, so drawing done by the default handling
        // cannot reach their strips.
        CombineRgn(region, region, bars, RGN_DIFF);
        DeleteObject(bars);
        m_region = region;
        SetWindowRgn(hwnd, region, FALSE); // the window owns the region now
    }
    ++m_hideCount;
}

void ScrollBarPainter::ShowBars()
{
    // A HideBars that found no bars left the count at 0, so the matching call here does nothing.
    if (m_hideCount <= 0)
        return;
    if (--m_hideCount == 0) {
        m_region = nullptr;
        // The window is left without any region, so an attached control cannot keep one of its
        // own. FALSE asks for no redraw; painting is up to the callers.
        if (GetHwnd() != nullptr)
            SetWindowRgn(GetHwnd(), nullptr, FALSE);
    }
}

// Runs the default handling with the bars cut out of the window, so that the system's bars do not
// flash over the painted ones.
LRESULT ScrollBarPainter::DefaultHidden()
{
    HideBars();
    LRESULT result = Default();
    ShowBars();
    return result;
}

// ---------------------------------------------------------------- messages

ScrollBarPainter::ScrollBarPainter() : m_parentHook(new ScrollBarParent(this)) {}

ScrollBarPainter::~ScrollBarPainter()
{
    // The hook procedures reach the painter through this pointer, so it must be cleared before the
    // object goes.
    if (g_tracking.painter == this)
        g_tracking.painter = nullptr;
    // Deleted before this window is unhooked, so the parent's notifications no longer lead to this
    // painter.
    delete m_parentHook;
    HookWindow(static_cast<HWND>(nullptr));
}

BOOL ScrollBarPainter::Attach(CWnd* wnd)
{
    if (wnd == nullptr || wnd->m_hWnd == nullptr)
        return FALSE;
    HWND hwnd = wnd->m_hWnd;
    char16_t name[65] = {};
    GetClassName(hwnd, name, 65);
    // The kind must be known before HookWindow below, since messages arriving from then on are
    // sorted by it in HandleByClass.
    m_handler = SameName(name, u"ListBox") || SameName(name, u"ComboLBox") ? kListBox
                : SameName(name, u"Edit")                                  ? kEdit
                : SameName(name, u"SysTreeView32")                         ? kTreeView
                : SameName(name, u"SysListView32")                         ? kListView
                                                                           : kOther;
    // These two kinds report their custom drawing to the parent, so the parent is hooked as well.
    // The child is set first because the parent's filter compares against it.
    if (m_handler == kTreeView || m_handler == kListView) {
        m_parentHook->SetChild(hwnd);
        m_parentHook->HookWindow(GetParent(hwnd));
    }
    return HookWindow(hwnd);
}

// Handles the messages that WindowProc does not treat itself, by kind of control. Either the bars
// are painted again after the default handling, or they are hidden while it runs.
LRESULT ScrollBarPainter::HandleByClass(UINT message, WPARAM wParam, LPARAM lParam)
{
    const bool dragging = message == WM_MOUSEMOVE && (wParam & MK_LBUTTON);
    switch (m_handler) {
    case kListBox: {
        // The default handling comes first because it may draw over the bars.
        LRESULT result = Default();
        if (message == WM_PAINT || message == WM_CTLCOLORLISTBOX || message == kListBoxMessage || message == WM_PRINT ||
            dragging)
            RepaintBars(FALSE);
        return result;
    }
    case kEdit: {
        if (message == WM_CHAR)
            return DefaultHidden();
        LRESULT result = Default();
        if (dragging)
            RepaintBars(FALSE);
        return result;
    }
    case kTreeView: {
        LRESULT result = Default();
        if (message == kTreeViewMessage)
            RepaintBars(FALSE);
        return result;
    }
    case kListView:
        return message == kListViewMessage ? DefaultHidden() : Default();
    default:
        (void)lParam;
        return Default();
    }
}

LRESULT ScrollBarPainter::OnScroll(UINT message, WPARAM wParam, LPARAM)
{
    const int bar = message == WM_VSCROLL ? SB_VERT : SB_HORZ;
    SCROLLINFO info;
    info.fMask = SIF_ALL;
    GetScrollInfo(GetHwnd(), bar, &info);
    const UINT code = LOWORD(static_cast<DWORD>(wParam));
    // The last reachable position: with nMax 99 and nPage 25 it is 99 - 24 = 75, which matches
    // LayOut. A page of 0 counts like a page of 1.
    const int64_t last = static_cast<int64_t>(info.nMax) - std::max<int64_t>(0, static_cast<int64_t>(info.nPage) - 1);
    // The line, page and end codes have the same values for both directions, so the vertical names
    // also serve the horizontal bar.
    const bool atEnd = info.nPos >= last && (code == SB_LINEDOWN || code == SB_PAGEDOWN || code == SB_BOTTOM);
    const bool atStart = info.nPos <= info.nMin && (code == SB_LINEUP || code == SB_PAGEUP || code == SB_TOP);
    // The scroll asks to go beyond an end already reached, so the bar is left visible and painted
    // after the default handling.
    if (atEnd || atStart) {
        LRESULT result = Default();
        PaintBar(bar);
        return result;
    }
    PaintBar(bar);
    return DefaultHidden();
}

LRESULT ScrollBarPainter::OnSize()
{
    HWND hwnd = GetHwnd();
    RECT before[2];
    bool had[2];
    // Taken before the default handling, which may remove a bar. SB_HORZ is 0 and SB_VERT is 1, so
    // they serve as indexes.
    for (int bar : {SB_HORZ, SB_VERT})
        had[bar] = GetBarRect(bar, &before[bar]) && ScreenToWindowRect(before[bar]);
    LRESULT result = DefaultHidden();
    // The default handling may have destroyed the window, which is why the handle was copied at
    // the start.
    if (!IsWindow(hwnd))
        return result;
    RepaintBars(FALSE);
    // A bar that went leaves its strip to the client area, which paints it.
    RECT window;
    GetWindowRect(hwnd, &window);
    POINT client{0, 0};
    ClientToScreen(hwnd, &client);
    for (int bar : {SB_HORZ, SB_VERT}) {
        RECT now;
        if (!had[bar] || GetBarRect(bar, &now))
            continue;
        // Converts from window to client coordinates, as InvalidateRect expects. With the window
        // at x 100 and its client area at 102, a strip at 200 moves to 198.
        RECT area = Moved(before[bar], window.left - client.x, window.top - client.y);
        InvalidateRect(hwnd, &area, TRUE);
    }
    return result;
}

LRESULT ScrollBarPainter::OnTrackingCommand(WPARAM wParam)
{
    HWND hwnd = GetHwnd();
    LRESULT result;
    // Only a press on a bar starts tracking, and just one painter can hold g_tracking at a time;
    // other commands get the plain default handling.
    if ((wParam == (SC_VSCROLL | HTVSCROLL) || wParam == (SC_HSCROLL | HTHSCROLL)) && g_tracking.painter == nullptr) {
        g_tracking.painter = this;
        // m_pressed was set by the button press that led here. Dragging the thumb needs the hook
        // that hides the bars; buttons and track need only repaints.
        g_tracking.hook = SetWindowsHookEx(WH_GETMESSAGE, (m_pressed & 0x1000) ? &ThumbHook : &SimpleHook, nullptr,
                                           GetCurrentThreadId());
        // Does not return until the mouse button is released: the system runs its own message loop
        // here, and the hook sees the messages it fetches.
        result = Default();
        if (g_tracking.hook != nullptr)
            UnhookWindowsHookEx(g_tracking.hook);
        g_tracking = Tracking{};
    } else {
        result = Default();
    }
    if (IsWindow(hwnd)) {
        // The tracking loop consumes the button's release, so the pressed part is cleared here and
        // the bars are painted raised again.
        m_pressed = 0;
        RepaintBars(FALSE);
    }
    return result;
}

LRESULT ScrollBarPainter::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_NCPAINT: {
        HWND hwnd = GetHwnd();
        RECT window;
        GetWindowRect(hwnd, &window);
        HRGN update = CreateRectRgnIndirect(&window);
        // Values 0 and 1 are no region handles but mean the whole window. A real region is copied,
        // because it belongs to the sender and is needed intact below.
        if (wParam > 1)
            CombineRgn(update, reinterpret_cast<HRGN>(wParam), nullptr, RGN_COPY);
        HRGN bars = BarsRegion();
        if (bars != nullptr) {
            // The default handling still paints the frame but is kept off the bars.
            CombineRgn(update, update, bars, RGN_DIFF);
            DeleteObject(bars);
        }
        LRESULT result = CSubclassWnd::WindowProc(WM_NCPAINT, reinterpret_cast<WPARAM>(update), lParam);
        DeleteObject(update);
        if (wParam <= 1) {
            RepaintBars(FALSE);
            return result;
        }
        // The layer names the strips that changed: only those are painted again, so that a
        // drag on one bar leaves the other alone.
        auto given = reinterpret_cast<HRGN>(wParam);
        RECT vertical, horizontal, corner;
        bool v = GetBarRect(SB_VERT, &vertical) && Touches(given, vertical);
        bool h = GetBarRect(SB_HORZ, &horizontal) && Touches(given, horizontal);
        if (v)
            PaintBar(SB_VERT);
        if (h)
            PaintBar(SB_HORZ);
        if (GetSizeBoxRect(&corner) && Touches(given, corner))
            PaintSizeBox();
        return result;
    }
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
        // Set before the default handling, which turns the press into the WM_SYSCOMMAND whose
        // handler reads it. The coordinates are signed, as screens left of or above the main one
        // have negative ones.
        m_pressed = HitTest(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return Default();
    case WM_NCLBUTTONUP: {
        // Cleared first, so that the bar is painted with its parts raised.
        m_pressed = 0;
        LRESULT result = Default();
        if (wParam == HTHSCROLL)
            PaintBar(SB_HORZ);
        else if (wParam == HTVSCROLL)
            PaintBar(SB_VERT);
        return result;
    }
    case WM_SYSCOMMAND:
        return OnTrackingCommand(wParam);
    case WM_VSCROLL:
    case WM_HSCROLL:
        return OnScroll(message, wParam, lParam);
    case WM_SIZE:
        return OnSize();
    case WM_ENABLE:
    case WM_KEYDOWN:
    case WM_MOUSEWHEEL: {
        LRESULT result = Default();
        RepaintBars(FALSE);
        return result;
    }
    case WM_DESTROY:
        // Takes the hiding region off and lets go of the parent while the window still exists.
        ShowBars();
        m_parentHook->HookWindow(static_cast<HWND>(nullptr));
        return HandleByClass(message, wParam, lParam);
    default:
        return HandleByClass(message, wParam, lParam);
    }
}

// Adds a list box's own rules: for some messages the bars stay hidden during the whole handling,
// and painting messages that arrive inside it bring them back for their duration.
LRESULT ScrollBarPainter_ListBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    const bool hideFor = (message == WM_SETREDRAW && wParam != FALSE) ||
                         (message == WM_KEYDOWN && (wParam == VK_PRIOR || wParam == VK_NEXT)) ||
                         message == WM_MOUSEWHEEL;
    const bool showFor = message == WM_PAINT || message == WM_CTLCOLORLISTBOX || message == kListBoxMessage ||
                         message == WM_PRINT || (message == WM_MOUSEMOVE && (wParam & MK_LBUTTON));
    // m_barsHidden marks that a hiding message is in progress, so one nested in it does not hide
    // again.
    if (hideFor && !m_barsHidden) {
        HideBars();
        m_barsHidden = TRUE;
        LRESULT result = ScrollBarPainter::WindowProc(message, wParam, lParam);
        ShowBars();
        m_barsHidden = FALSE;
        return result;
    }
    // A paint sent from within the hiding message: without ShowBars, the bars it paints would be
    // clipped away. They are hidden again for the rest of the outer message.
    if (showFor && m_barsHidden) {
        ShowBars();
        LRESULT result = ScrollBarPainter::WindowProc(message, wParam, lParam);
        HideBars();
        return result;
    }
    return ScrollBarPainter::WindowProc(message, wParam, lParam);
}

LRESULT ScrollBarParent::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* header = reinterpret_cast<const NMHDR*>(lParam);
    // The message is tested first, because lParam points to an NMHDR only for WM_NOTIFY.
    if (message == WM_NOTIFY && header != nullptr && header->hwndFrom == m_child && header->code == kCustomDraw) {
        LRESULT result = Default();
        // The child's bars are painted after the parent has answered the notification.
        m_painter->RepaintBars(FALSE);
        return result;
    }
    return CSubclassWnd::WindowProc(message, wParam, lParam);
}
