// Non-client strips: borders and scroll bars outside the client area, their painting through
// WM_NCPAINT, hit codes, the scroll state of the bars and the tracking of a press on a bar.
#include "platform/window/NonClientQt.h"

#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/window/Menu.h"

#include <QTimer>

#include <cstring>

namespace winqt {

namespace {

bool Decorated(const NativeWindow* native)
{
    // A child's strips are drawn here whatever its style bits say, so WS_CAPTION or WS_THICKFRAME
    // on a child does not make it decorated.
    if (native->IsChild())
        return false;
    // WS_CAPTION is WS_BORDER and WS_DLGFRAME together, so both bits must be compared: a pop-up
    // with WS_BORDER alone is not decorated and gets its border from this layer.
    return !(native->style & WS_POPUP) || (native->style & WS_CAPTION) == WS_CAPTION || (native->style & WS_THICKFRAME);
}

// The border strips of the style, the same width on every side.
int BorderWidth(const NativeWindow* native)
{
    // A decorated window has its border outside these strips; its scroll bars still count, because
    // FrameInsets adds them separately.
    if (Decorated(native))
        return 0;
    int width = 0;
    // WS_DLGFRAME hides WS_BORDER, while the two edges add to whichever was taken. With metrics of
    // 3 for the dialog frame and 2 for the edge, WS_DLGFRAME with WS_EX_CLIENTEDGE gives 5 on
    // every side.
    if (native->style & WS_DLGFRAME)
        width += GetSystemMetrics(SM_CXDLGFRAME);
    else if (native->style & WS_BORDER)
        width += GetSystemMetrics(SM_CXBORDER);
    if (native->exStyle & WS_EX_CLIENTEDGE)
        width += GetSystemMetrics(SM_CXEDGE);
    if (native->exStyle & WS_EX_STATICEDGE)
        width += GetSystemMetrics(SM_CXBORDER);
    return width;
}

// Pixels of a picture, clipped to it and to an area.
void Fill(gfx::Bitmap* picture, const QRect& box, uint32_t rgb, const QRegion& clip)
{
    // The box is cut to the picture before the rows are written, because the loop below goes
    // straight to scanline memory and has no bounds check of its own. An empty intersection leaves
    // the loop with nothing to do.
    QRegion area = clip.intersected(box.intersected(QRect(0, 0, picture->Width(), picture->Height())));
    for (const QRect& r : area)
        for (int y = r.top(); y <= r.bottom(); ++y)
            std::fill_n(picture->Scanline(y) + r.left(), r.width(), 0xFF000000u | rgb);
}

// Colours of the layer's own strips (0xRRGGBB).
constexpr uint32_t kBorder = 0x646464;
constexpr uint32_t kFace = 0xF0F0F0;
constexpr uint32_t kShadow = 0xA0A0A0;
constexpr uint32_t kDarkShadow = 0x696969;
constexpr uint32_t kLight = 0xE3E3E3;
constexpr uint32_t kHighlight = 0xFFFFFF;
constexpr uint32_t kTrack = 0xF0F0F0;
constexpr uint32_t kButtonPressed = 0xDADADA;
constexpr uint32_t kGlyph = 0x606060;
constexpr uint32_t kGlyphDisabled = 0xBFBFBF;
constexpr uint32_t kThumbFace = 0xCDCDCD;
constexpr uint32_t kThumbPressed = 0xA6A6A6;

// A one-pixel frame of a box: top and left in one colour, bottom and right in another.
void Edge(gfx::Bitmap* picture, const QRect& box, uint32_t topLeft, uint32_t bottomRight, const QRegion& clip)
{
    // The order decides the corners: the bottom and right lines come last, so the top right and
    // bottom left pixels take the bottomRight colour.
    Fill(picture, QRect(box.left(), box.top(), box.width(), 1), topLeft, clip);
    Fill(picture, QRect(box.left(), box.top(), 1, box.height()), topLeft, clip);
    Fill(picture, QRect(box.left(), box.bottom(), box.width(), 1), bottomRight, clip);
    Fill(picture, QRect(box.right(), box.top(), 1, box.height()), bottomRight, clip);
}

// A small filled triangle in the middle of a button, pointing the bar's way.
void Arrow(gfx::Bitmap* picture, const QRect& button, bool vertical, bool first, uint32_t rgb, const QRegion& clip)
{
    int side = std::min(button.width(), button.height());
    // A button 17 pixels square gives half = 4, so the rows are 1, 3, 5 and 7 pixels wide. At
    // least one row is drawn, however thin the button.
    int half = std::max(1, side / 4);
    QPoint centre = button.center();
    for (int i = 0; i < half; ++i) {
        // Row i from the point: 2i + 1 pixels wide.
        int along = first ? centre.y() - half / 2 + i : centre.y() + half / 2 - i;
        if (vertical)
            Fill(picture, QRect(centre.x() - i, along, 2 * i + 1, 1), rgb, clip);
        else
            Fill(picture,
                 QRect(first ? centre.x() - half / 2 + i : centre.x() + half / 2 - i, centre.y() - i, 1, 2 * i + 1),
                 rgb, clip);
    }
}

} // namespace

RECT FrameInsets(const NativeWindow* native)
{
    // Bars lie inside the borders, so their sizes are added to the border width. With a border of
    // 2 and a vertical bar of 17, the insets are 2 on the left and 19 on the right, or the reverse
    // with WS_EX_LEFTSCROLLBAR.
    int border = BorderWidth(native);
    RECT insets{border, border, border, border};
    if (native->style & WS_VSCROLL) {
        LONG& side = (native->exStyle & WS_EX_LEFTSCROLLBAR) ? insets.left : insets.right;
        side += GetSystemMetrics(SM_CXVSCROLL);
    }
    if (native->style & WS_HSCROLL)
        insets.bottom += GetSystemMetrics(SM_CYHSCROLL);
    return insets;
}

QRect ClientBox(const NativeWindow* native)
{
    // The place comes from the stored frame, which RecalcFrame fills from the window's answer to
    // WM_NCCALCSIZE, and not from the style. A style change therefore moves nothing until
    // RecalcFrame has run.
    SIZE client = native->ClientSize();
    return QRect(native->frame.left, native->frame.top, client.cx, client.cy);
}

bool BarBox(const NativeWindow* native, int bar, QRect* box)
{
    // Bars are placed outward from the client area, so they follow it when a window's procedure
    // answers WM_NCCALCSIZE in its own way.
    QRect client = ClientBox(native);
    if (bar == SB_VERT && (native->style & WS_VSCROLL)) {
        int width = GetSystemMetrics(SM_CXVSCROLL);
        // QRect::right() is left + width - 1, so left + width is used to start the bar one pixel
        // past the client area's last column.
        int x = (native->exStyle & WS_EX_LEFTSCROLLBAR) ? client.left() - width : client.left() + client.width();
        *box = QRect(x, client.top(), width, client.height());
        return true;
    }
    if (bar == SB_HORZ && (native->style & WS_HSCROLL)) {
        *box = QRect(client.left(), client.top() + client.height(), client.width(), GetSystemMetrics(SM_CYHSCROLL));
        return true;
    }
    return false;
}

bool SizeBox(const NativeWindow* native, QRect* box)
{
    QRect vertical, horizontal;
    // The corner takes its columns from the vertical bar and its rows from the horizontal one, so
    // it moves to the bottom left together with a left scroll bar.
    if (!BarBox(native, SB_VERT, &vertical) || !BarBox(native, SB_HORZ, &horizontal))
        return false;
    *box = QRect(vertical.left(), horizontal.top(), vertical.width(), horizontal.height());
    return true;
}

bool BarEnabled(const NativeWindow* native, int bar)
{
    const SCROLLINFO& info = native->bars[bar];
    // The range counts both ends, and long long keeps 0 to INT_MAX from overflowing at the + 1.
    // For 0 to 99 it is 100: a page of 100 leaves nothing to scroll and disables the bar, a page
    // of 99 still enables it.
    long long range = static_cast<long long>(info.nMax) - info.nMin + 1;
    return !(native->style & WS_DISABLED) && range > 1 && (info.nPage == 0 || info.nPage < range);
}

BarParts LayOutBar(const NativeWindow* native, int bar)
{
    // Hit testing, dragging and painting all take their geometry from here, so they agree on where
    // the thumb is. Early returns leave a usable partial result: an empty bar when the window has
    // none, and arrows without a thumb when the bar is disabled or the track too short.
    BarParts parts;
    if (!BarBox(native, bar, &parts.bar))
        return parts;
    bool vertical = bar == SB_VERT;
    int length = vertical ? parts.bar.height() : parts.bar.width();
    int thickness = vertical ? parts.bar.width() : parts.bar.height();
    // Arrows are square until the bar is shorter than two of them, then they share it: 20 long and
    // 17 thick gives two arrows of 10 and a track of 0.
    int arrow = std::min(thickness, length / 2);
    // Places along the bar are worked out as distances from its start; this turns one into a
    // rectangle across the bar's full thickness, for either direction.
    auto span = [&](int from, int size) {
        return vertical ? QRect(parts.bar.left(), parts.bar.top() + from, parts.bar.width(), size)
                        : QRect(parts.bar.left() + from, parts.bar.top(), size, parts.bar.height());
    };
    parts.first = span(0, arrow);
    parts.second = span(length - arrow, arrow);
    parts.trackStart = arrow;
    parts.track = length - 2 * arrow;
    parts.enabled = BarEnabled(native, bar);
    if (!parts.enabled)
        return parts;
    const SCROLLINFO& info = native->bars[bar];
    long long range = static_cast<long long>(info.nMax) - info.nMin + 1;
    // The thumb takes the page's share of the track. A bar 200 long and 17 thick has a track of
    // 166, so a page of 25 in a range of 100 gives 166 * 25 / 100 = 41 pixels. Without a page the
    // thumb is as long as the bar is thick.
    int thumb =
        info.nPage == 0 ? thickness : static_cast<int>(static_cast<long long>(parts.track) * info.nPage / range);
    // A small page in a large range would shrink the thumb to nothing, so it keeps at least 8/17
    // of the thickness: 8 pixels for a bar of 17.
    thumb = std::max(thumb, std::min(8 * thickness / 17, thickness));
    if (thumb > parts.track)
        return parts;
    long long top = static_cast<long long>(info.nMax) - std::max<long long>(0, static_cast<long long>(info.nPage) - 1);
    // During a drag the thumb follows the pointer through nTrackPos, since nPos stays put until
    // the window's handler sets it.
    int pos = native->barTracking[bar] ? info.nTrackPos : info.nPos;
    // The position is scaled to the pixels the thumb can travel. With a track of 166, a thumb of
    // 41, positions 0 to 75 and position 30, the offset is 125 * 30 / 75 = 50. With a single
    // position the offset is 0, which also avoids a division by zero.
    long long offset =
        top > info.nMin ? (static_cast<long long>(parts.track) - thumb) * (pos - info.nMin) / (top - info.nMin) : 0;
    parts.thumbLength = thumb;
    parts.thumb = span(arrow + static_cast<int>(offset), thumb);
    parts.hasThumb = true;
    return parts;
}

int MostPosition(const SCROLLINFO& info)
{
    // The highest position shows the last page in full: 0 to 99 with a page of 25 ends at 75. A
    // page of 0 counts like a page of 1, and the result is not below nMin even when the page
    // exceeds the range.
    long long top = static_cast<long long>(info.nMax) - std::max<long long>(0, static_cast<long long>(info.nPage) - 1);
    return static_cast<int>(std::max<long long>(info.nMin, top));
}

namespace {

// The press being tracked on a bar.
struct Tracking {
    // A handle and not a pointer, because the scroll handlers run during the tracking and may
    // destroy the window; it is looked up again after messages are sent.
    HWND hwnd = nullptr;
    int bar = SB_VERT;
    int part = 0; // TrackPart
    bool over = true; // the pointer is on the part pressed
    int grab = 0; // pointer offset into the thumb
    // Set at the button's release or when Repeat finds the window gone; the modal loop in Track
    // ends on it.
    bool done = false;
    // Null while a thumb is dragged and once the loop has ended, which keeps Repeat from starting
    // the timer again.
    QTimer* repeat = nullptr;
};
// Points to a local of Track, so it is valid only while that call's modal loop and first message
// run, and Track clears it before sending the closing messages.
Tracking* g_tracking = nullptr;

enum TrackPart { kNone, kFirst, kSecond, kPageBefore, kPageAfter, kThumb };

int PartAt(const NativeWindow* native, int bar, QPoint pt)
{
    BarParts parts = LayOutBar(native, bar);
    if (!parts.bar.contains(pt))
        return kNone;
    if (parts.first.contains(pt))
        return kFirst;
    if (parts.second.contains(pt))
        return kSecond;
    // A track without a thumb has no side to page towards, so a press there does nothing.
    if (!parts.hasThumb)
        return kNone;
    if (parts.thumb.contains(pt))
        return kThumb;
    // The thumb fills the bar's thickness, so a point left over here lies on the track, and its
    // distance along the bar tells which side.
    int along = bar == SB_VERT ? pt.y() : pt.x();
    int thumbStart = bar == SB_VERT ? parts.thumb.top() : parts.thumb.left();
    return along < thumbStart ? kPageBefore : kPageAfter;
}

QPoint WindowPoint(const NativeWindow* native, POINT screen)
{
    POINT origin = native->WindowOrigin();
    return QPoint(screen.x - origin.x, screen.y - origin.y);
}

void SendScroll(Tracking* t, UINT code, int pos = 0)
{
    // The message word holds 16 bits of the position: 70000 arrives as 4464. A handler with a
    // larger range reads the full value with GetScrollInfo and SIF_TRACKPOS.
    SendMessage(t->hwnd, t->bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, pos), 0);
}

UINT CodeOf(int part)
{
    // One set of codes serves both directions, as SB_LINELEFT, SB_PAGELEFT and their opposites
    // have the same values as the vertical ones.
    switch (part) {
    case kFirst:
        return SB_LINEUP;
    case kSecond:
        return SB_LINEDOWN;
    case kPageBefore:
        return SB_PAGEUP;
    case kPageAfter:
        return SB_PAGEDOWN;
    default:
        return SB_ENDSCROLL;
    }
}

void InvalidateBar(NativeWindow* native, int bar)
{
    QRect box;
    if (BarBox(native, bar, &box))
        native->InvalidateFrame(QRegion(box));
}

// Repeats the pressed arrow or page while the pointer stays on it.
void Repeat(Tracking* t)
{
    // The handler of an earlier repeat may have destroyed the window; setting done then ends the
    // loop.
    NativeWindow* native = FromHandle(t->hwnd);
    if (native == nullptr) {
        t->done = true;
        return;
    }
    if (t->part == kPageBefore || t->part == kPageAfter) {
        // The track repeats until the thumb has come to the pointer.
        t->over = PartAt(native, t->bar, WindowPoint(native, g_cursorPos)) == t->part;
    }
    // For an arrow, over is kept up to date by TrackerTakes as the mouse moves.
    if (t->over)
        SendScroll(t, CodeOf(t->part));
    // The timer is single-shot and started again after the handler returns, so a slow handler does
    // not pile up repeats. It also runs on while the pointer is off the part, so scrolling resumes
    // when the pointer comes back.
    if (t->repeat != nullptr)
        t->repeat->start(50);
}

void DragThumb(Tracking* t, NativeWindow* native, QPoint pt)
{
    // This is the reverse of the offset computed in LayOutBar, from pixels back to a position.
    BarParts parts = LayOutBar(native, t->bar);
    SCROLLINFO& info = native->bars[t->bar];
    // The pixels the thumb can travel; with none, no position can be derived and the division
    // below would be by zero.
    int room = parts.track - parts.thumbLength;
    if (room <= 0)
        return;
    int along = (t->bar == SB_VERT ? pt.y() - parts.bar.top() : pt.x() - parts.bar.left()) - parts.trackStart;
    // Taking off grab keeps the pixel that was pressed under the pointer, and the clamp holds the
    // thumb at an end when the pointer goes beyond it.
    long long offset = std::clamp(along - t->grab, 0, room);
    long long span = static_cast<long long>(MostPosition(info)) - info.nMin;
    // Adding room / 2 rounds to the nearest position. With room 125 and span 75, offset 50 gives
    // (3750 + 62) / 125 = 30 and offset 51 gives 31.
    int pos = info.nMin + static_cast<int>((offset * span + room / 2) / room);
    // Several pixels can map to one position; the handler hears of it once.
    if (pos == info.nTrackPos)
        return;
    // Stored before the message goes out, so that a handler asking for SIF_TRACKPOS or painting
    // the bar sees the new position.
    info.nTrackPos = pos;
    InvalidateBar(native, t->bar);
    SendScroll(t, SB_THUMBTRACK, pos);
}

void Track(NativeWindow* native, int bar, POINT screen)
{
    // There is one tracking at a time: a scroll handler that leads back here during a drag gets an
    // immediate return.
    if (g_tracking != nullptr)
        return;
    QPoint pt = WindowPoint(native, screen);
    int part = PartAt(native, bar, pt);
    if (part == kNone)
        return;
    Tracking t;
    t.hwnd = native->hwnd;
    t.bar = bar;
    t.part = part;
    g_tracking = &t;
    HWND hwnd = native->hwnd;
    // Capture keeps mouse messages coming to this thread's window when the pointer leaves it with
    // the button down.
    SetCapture(hwnd);
    QTimer repeat;
    repeat.setSingleShot(true);
    // The timer is declared after t and so destroyed before it; the reference in the lambda stays
    // valid as long as the timer can fire.
    QObject::connect(&repeat, &QTimer::timeout, [&t] { Repeat(&t); });
    if (part == kThumb) {
        BarParts parts = LayOutBar(native, bar);
        t.grab = bar == SB_VERT ? pt.y() - parts.thumb.top() : pt.x() - parts.thumb.left();
        // LayOutBar switches to nTrackPos as soon as barTracking is set, so it must start at nPos
        // or the thumb would jump at the press.
        native->bars[bar].nTrackPos = native->bars[bar].nPos;
        native->barTracking[bar] = true;
    } else {
        t.repeat = &repeat;
        // The first step goes out at once; the repeats begin after the longer delay.
        SendScroll(&t, CodeOf(part));
        repeat.start(400);
    }
    // The handler just called may have destroyed the window, so the old pointer cannot be used.
    if ((native = FromHandle(hwnd)) != nullptr)
        InvalidateBar(native, bar);
    RunModalLoop(
        [](void* p) {
            auto* tracking = static_cast<Tracking*>(p);
            // The key state also ends the loop when the button was released without a message
            // reaching TrackerTakes.
            return tracking->done || !IsWindow(tracking->hwnd) || !(GetAsyncKeyState(VK_LBUTTON) & 0x8000);
        },
        &t);
    // The tracking is closed before the last messages, so their handlers get ordinary mouse input
    // and may even start a modal loop of their own.
    repeat.stop();
    t.repeat = nullptr;
    g_tracking = nullptr;
    if ((native = FromHandle(hwnd)) == nullptr)
        return;
    if (part == kThumb) {
        int pos = native->bars[bar].nTrackPos;
        // barTracking is still set here, so the handler can read the dragged position with
        // SIF_TRACKPOS. Once it is cleared the thumb is drawn at nPos, and goes back to its old
        // place if the handler did not set a new position.
        SendScroll(&t, SB_THUMBPOSITION, pos);
        if ((native = FromHandle(hwnd)) != nullptr)
            native->barTracking[bar] = false;
    }
    if (FromHandle(hwnd) != nullptr)
        SendScroll(&t, SB_ENDSCROLL);
    // A handler may have given the capture to another window, which then keeps it.
    if (GetCapture() == hwnd)
        ReleaseCapture();
    if ((native = FromHandle(hwnd)) != nullptr)
        InvalidateBar(native, bar);
}

void PaintBar(NativeWindow* native, gfx::Bitmap* picture, int bar, const QRegion& clip)
{
    BarParts parts = LayOutBar(native, bar);
    if (parts.bar.isEmpty())
        return;
    Fill(picture, parts.bar, kTrack, clip);
    bool tracked = g_tracking != nullptr && g_tracking->hwnd == native->hwnd && g_tracking->bar == bar;
    uint32_t glyph = parts.enabled ? kGlyph : kGlyphDisabled;
    for (int part : {kFirst, kSecond}) {
        const QRect& button = part == kFirst ? parts.first : parts.second;
        // An arrow looks released while the pointer is off it, though the tracking goes on; the
        // thumb keeps its pressed look for the whole drag.
        bool pressed = tracked && g_tracking->part == part && g_tracking->over;
        Fill(picture, button, pressed ? kButtonPressed : kFace, clip);
        Arrow(picture, button, bar == SB_VERT, part == kFirst, glyph, clip);
    }
    if (parts.hasThumb) {
        bool pressed = tracked && g_tracking->part == kThumb;
        // The thumb is drawn 2 pixels narrower at both long sides, but PartAt still takes a press
        // across the full thickness.
        QRect thumb = bar == SB_VERT ? parts.thumb.adjusted(2, 0, -2, 0) : parts.thumb.adjusted(0, 2, 0, -2);
        Fill(picture, thumb, pressed ? kThumbPressed : kThumbFace, clip);
    }
}

} // namespace

bool TrackerTakes(const MSG& msg)
{
    if (g_tracking == nullptr)
        return false;
    switch (msg.message) {
    case WM_MOUSEMOVE:
    case WM_NCMOUSEMOVE: {
        NativeWindow* native = FromHandle(g_tracking->hwnd);
        // The message is swallowed even though the window is gone; the loop in Track ends by its
        // own IsWindow test.
        if (native == nullptr)
            return true;
        QPoint pt = WindowPoint(native, msg.pt);
        if (g_tracking->part == kThumb) {
            DragThumb(g_tracking, native, pt);
        } else {
            bool over = PartAt(native, g_tracking->bar, pt) == g_tracking->part;
            if (over != g_tracking->over) {
                g_tracking->over = over;
                InvalidateBar(native, g_tracking->bar);
            }
        }
        return true;
    }
    case WM_LBUTTONUP:
    case WM_NCLBUTTONUP:
        // Only the flag is set here; Track sends the closing messages once its loop has returned.
        g_tracking->done = true;
        return true;
    // Other presses are swallowed so that no window reacts to them in the middle of a tracking.
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
        return true;
    // What is not listed, paint and timer messages included, goes its usual way, so the window can
    // redraw while it scrolls.
    default:
        return false;
    }
}

gfx::Bitmap* NativeWindow::FrameBacking()
{
    if (!HasFrame()) {
        frameBacking.reset();
        return nullptr;
    }
    SIZE size = WindowSize();
    // A window of zero width or height still gets a bitmap of at least one pixel.
    int width = std::max<LONG>(size.cx, 1);
    int height = std::max<LONG>(size.cy, 1);
    if (!frameBacking || frameBacking->Width() != width || frameBacking->Height() != height) {
        frameBacking = gfx::Bitmap::Create(width, height);
        if (frameBacking)
            frameBacking->Clear(0xFF000000u | kFace);
        // A new bitmap has lost what was drawn, so all the strips are marked for painting. It
        // covers the whole window, and window coordinates index it directly.
        frameInvalid = QRegion(0, 0, size.cx, size.cy).subtracted(ClientBox(this));
    }
    return frameBacking.get();
}

void NativeWindow::InvalidateFrame(const QRegion& windowRegion)
{
    if (!redraw || !HasFrame())
        return;
    SIZE size = WindowSize();
    // Marks are cut to the strips, since the client area has its own invalidation.
    QRegion strips = QRegion(0, 0, size.cx, size.cy).subtracted(ClientBox(this));
    QRegion clipped = windowRegion.intersected(strips);
    if (clipped.isEmpty())
        return;
    frameInvalid += clipped;
    // Regions here are in window pixels and the widget's are smaller by the ratio: at a ratio of
    // 2, a strip 34 pixels wide updates 17 units.
    if (widget != nullptr)
        widget->update(ScaleRegion(clipped, 1.0 / Ratio()));
}

QRegion NativeWindow::WidgetRegion(const QRegion& clientRegion) const
{
    // The shift comes before the scaling because the frame is in the same pixels as the client
    // region.
    return ScaleRegion(clientRegion.translated(frame.left, frame.top), 1.0 / Ratio());
}

bool NativeWindow::RecalcFrame()
{
    // The handle is kept in a local because the message may destroy this object; afterwards only
    // the pointer's value is compared, without reading a member, until the window is known to
    // exist.
    HWND self = hwnd;
    RECT client = rect;
    ::SendMessage(self, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&client));
    if (FromHandle(self) != this)
        return false;
    // The answer is turned into four widths. A window from x = 100 to 300 answered with 102 to 281
    // gives 2 on the left and 19 on the right; a client rectangle reaching outside the window
    // counts as 0 on that side.
    RECT insets{std::max<LONG>(0, client.left - rect.left), std::max<LONG>(0, client.top - rect.top),
                std::max<LONG>(0, rect.right - client.right), std::max<LONG>(0, rect.bottom - client.bottom)};
    // False means that the client area stayed as it was, and ShowScrollBar then sends no WM_SIZE.
    if (std::memcmp(&insets, &frame, sizeof insets) == 0)
        return false;
    // Must be set before the calls below, which find the strips through ClientBox and so through
    // this field.
    frame = insets;
    FrameBacking();
    SIZE size = WindowSize();
    InvalidateFrame(QRegion(0, 0, size.cx, size.cy));
    Invalidate(QRegion(0, 0, ClientSize().cx, ClientSize().cy), true);
    // Children are placed relative to the client area, whose origin may just have moved.
    for (NativeWindow* child : children)
        child->ApplyGeometry();
    if (widget != nullptr)
        widget->update();
    return true;
}

void PaintFrameNow(NativeWindow* native)
{
    // FrameBacking is asked first because it may itself mark the strips, after a size change for
    // example.
    if (native->FrameBacking() == nullptr || native->frameInvalid.isEmpty())
        return;
    QRegion area = native->frameInvalid;
    // Cleared before the message is sent, so that marks made by the handler are kept for the next
    // painting.
    native->frameInvalid = QRegion();
    SIZE size = native->WindowSize();
    if (area == QRegion(QRect(0, 0, size.cx, size.cy)).subtracted(ClientBox(native))) {
        SendMessage(native->hwnd, WM_NCPAINT, 1, 0);
        return;
    }
    POINT origin = native->WindowOrigin();
    HRGN region = MakeRegion(area.translated(origin.x, origin.y));
    SendMessage(native->hwnd, WM_NCPAINT, reinterpret_cast<WPARAM>(region), 0);
    // The region stays owned here; the handler only borrows it for the call.
    DeleteObject(region);
}

bool DefNonClient(NativeWindow* native, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    HWND hwnd = native->hwnd;
    *result = 0;
    switch (message) {
    case WM_NCCALCSIZE: {
        auto* r = reinterpret_cast<RECT*>(lParam);
        if (r == nullptr || wParam != FALSE)
            return true;
        RECT insets = FrameInsets(native);
        r->left += insets.left;
        r->top += insets.top;
        // The right edge is held at the new left one. In a window 10 wide with insets 2 and 19 the
        // right edge would be -9; it becomes 2, and the client area is empty instead of inverted.
        r->right = std::max(r->left, r->right - insets.right);
        r->bottom = std::max(r->top, r->bottom - insets.bottom);
        return true;
    }
    case WM_NCHITTEST: {
        // These macros keep the sign, which matters on a monitor left of or above the primary one,
        // where screen coordinates are negative.
        QPoint pt = WindowPoint(native, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        SIZE size = native->WindowSize();
        // Outside the window the message is left to other handling.
        if (!QRect(0, 0, size.cx, size.cy).contains(pt))
            return false;
        QRect box;
        if (ClientBox(native).contains(pt))
            *result = HTCLIENT;
        else if (BarBox(native, SB_VERT, &box) && box.contains(pt))
            *result = HTVSCROLL;
        else if (BarBox(native, SB_HORZ, &box) && box.contains(pt))
            *result = HTHSCROLL;
        else if (SizeBox(native, &box) && box.contains(pt))
            *result = HTGROWBOX;
        else
            *result = HTBORDER;
        return true;
    }
    case WM_NCPAINT: {
        gfx::Bitmap* picture = native->FrameBacking();
        if (picture == nullptr)
            return true;
        SIZE size = native->WindowSize();
        QRegion clip(0, 0, size.cx, size.cy);
        if (wParam > 1) {
            QRegion* given = RegionOf(reinterpret_cast<HRGN>(wParam));
            if (given == nullptr)
                return true;
            POINT origin = native->WindowOrigin();
            // The handler's copy is moved from screen to window coordinates; the caller's region
            // is left as it was.
            clip = given->translated(-origin.x, -origin.y).intersected(clip);
        }
        // The bitmap has room for the client area too, and this keeps the strips' painting out of
        // it.
        clip -= ClientBox(native);
        if (clip.isEmpty())
            return true;
        // Borders, outside in.
        QRect box(0, 0, size.cx, size.cy);
        if (!Decorated(native)) {
            if (native->style & WS_DLGFRAME) {
                Edge(picture, box, kLight, kDarkShadow, clip);
                box.adjust(1, 1, -1, -1);
                // The first ring has the light and dark lines, the rest up to the metric is plain
                // face colour. The box shrinks with each ring, so the next border starts where
                // this one ends.
                for (int i = 1; i < GetSystemMetrics(SM_CXDLGFRAME); ++i, box.adjust(1, 1, -1, -1))
                    Edge(picture, box, kFace, kFace, clip);
            } else if (native->style & WS_BORDER) {
                for (int i = 0; i < GetSystemMetrics(SM_CXBORDER); ++i, box.adjust(1, 1, -1, -1))
                    Edge(picture, box, kBorder, kBorder, clip);
            }
            if (native->exStyle & WS_EX_CLIENTEDGE) {
                Edge(picture, box, kShadow, kHighlight, clip);
                box.adjust(1, 1, -1, -1);
                Edge(picture, box, kDarkShadow, kLight, clip);
                box.adjust(1, 1, -1, -1);
            }
            if (native->exStyle & WS_EX_STATICEDGE)
                Edge(picture, box, kShadow, kHighlight, clip);
        }
        PaintBar(native, picture, SB_VERT, clip);
        PaintBar(native, picture, SB_HORZ, clip);
        if (SizeBox(native, &box))
            Fill(picture, box, kFace, clip);
        picture->MarkDirty();
        native->ShowBacking();
        return true;
    }
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
        if (wParam == HTVSCROLL || wParam == HTHSCROLL) {
            UINT command = (wParam == HTVSCROLL ? SC_VSCROLL : SC_HSCROLL) | static_cast<UINT>(wParam);
            // Sent through the window's procedure and not tracked directly, so that a procedure
            // can take or refuse the command.
            SendMessage(hwnd, WM_SYSCOMMAND, command, lParam);
            return true;
        }
        return false;
    case WM_SYSCOMMAND: {
        // The low four bits carry the hit code and are masked off: 0xF077 becomes 0xF070, which is
        // SC_VSCROLL.
        UINT command = static_cast<UINT>(wParam) & 0xFFF0;
        if (command != SC_VSCROLL && command != SC_HSCROLL)
            return false;
        // This returns when the tracking is over, and the window may be destroyed by then, so
        // native must not be used after it.
        Track(native, command == SC_VSCROLL ? SB_VERT : SB_HORZ, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return true;
    }
    default:
        return false;
    }
}

} // namespace winqt

using namespace winqt;

namespace {

NativeWindow* WindowOf(HWND hwnd)
{
    NativeWindow* native = FromHandle(hwnd);
    // A window that FromHandle no longer finds is still answered for while g_finalMessageWindow
    // holds it, so its class name can be read during that time.
    if (native == nullptr && g_finalMessageWindow != nullptr && g_finalMessageWindow->hwnd == hwnd)
        native = g_finalMessageWindow;
    return native;
}

} // namespace

HDC GetWindowDC(HWND hwnd)
{
    NativeWindow* native = FromHandle(hwnd);
    if (native == nullptr)
        return nullptr;
    // The context borrows the window's bitmap. A size change can make FrameBacking replace it, so
    // a context should be held for one piece of drawing and not kept.
    gfx::Bitmap* target = native->HasFrame() ? native->FrameBacking() : native->Backing();
    if (target == nullptr)
        return nullptr;
    auto* context = new PaintContext;
    context->target = target;
    context->graphics = std::make_unique<gfx::Graphics>(target);
    return reinterpret_cast<HDC>(context);
}

BOOL GetScrollInfo(HWND hwnd, int bar, SCROLLINFO* info)
{
    NativeWindow* native = FromHandle(hwnd);
    // Other bar values, SB_BOTH included, are refused because bar indexes the stored array. The
    // style is not checked: a hidden bar keeps its state and answers too.
    if (info == nullptr || native == nullptr || (bar != SB_VERT && bar != SB_HORZ))
        return FALSE;
    const SCROLLINFO& stored = native->bars[bar];
    UINT mask = info->fMask;
    if (mask & SIF_RANGE) {
        info->nMin = stored.nMin;
        info->nMax = stored.nMax;
    }
    if (mask & SIF_PAGE)
        info->nPage = stored.nPage;
    if (mask & SIF_POS)
        info->nPos = stored.nPos;
    // Outside a drag the stored nTrackPos is left over from the last one, so the current position
    // is given instead.
    if (mask & SIF_TRACKPOS)
        info->nTrackPos = native->barTracking[bar] ? stored.nTrackPos : stored.nPos;
    return TRUE;
}

int SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* info, BOOL redraw)
{
    NativeWindow* native = FromHandle(hwnd);
    if (info == nullptr || native == nullptr || (bar != SB_VERT && bar != SB_HORZ))
        return 0;
    SCROLLINFO& stored = native->bars[bar];
    SCROLLINFO before = stored;
    // The order matters: the page is cut to the new range, and the position is then clamped by
    // both.
    if (info->fMask & SIF_RANGE) {
        stored.nMin = info->nMin;
        // An end below the start makes a range of one position, which keeps nMin <= nMax for the
        // arithmetic elsewhere.
        stored.nMax = std::max(info->nMin, info->nMax);
    }
    if (info->fMask & SIF_PAGE)
        stored.nPage =
            static_cast<UINT>(std::min<long long>(info->nPage, static_cast<long long>(stored.nMax) - stored.nMin + 1));
    if (info->fMask & SIF_POS)
        stored.nPos = info->nPos;
    // This runs without SIF_POS too, so a smaller range pulls the position along: at 75 in 0 to 99
    // with a page of 25, a new end of 49 moves it to 25.
    stored.nPos = std::clamp(stored.nPos, stored.nMin, MostPosition(stored));
    bool changed = before.nMin != stored.nMin || before.nMax != stored.nMax || before.nPage != stored.nPage ||
                   before.nPos != stored.nPos;
    if (changed && redraw) {
        QRect box;
        if (BarBox(native, bar, &box))
            native->InvalidateFrame(QRegion(box));
    }
    return stored.nPos;
}

int GetScrollPos(HWND hwnd, int bar)
{
    SCROLLINFO info;
    info.fMask = SIF_POS;
    // A failure and a true position of 0 look the same to the caller.
    return GetScrollInfo(hwnd, bar, &info) ? info.nPos : 0;
}

int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw)
{
    int previous = GetScrollPos(hwnd, bar);
    SCROLLINFO info;
    info.fMask = SIF_POS;
    info.nPos = pos;
    // The position is clamped to the bar's range there; the value returned below is the one from
    // before the call.
    SetScrollInfo(hwnd, bar, &info, redraw);
    return previous;
}

BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show)
{
    NativeWindow* native = FromHandle(hwnd);
    if (native == nullptr)
        return FALSE;
    DWORD bits = bar == SB_VERT   ? WS_VSCROLL
                 : bar == SB_HORZ ? WS_HSCROLL
                 : bar == SB_BOTH ? WS_VSCROLL | WS_HSCROLL
                                  : 0;
    if (bits == 0)
        return FALSE;
    DWORD style = show ? native->style | bits : native->style & ~bits;
    if (style == native->style)
        return TRUE;
    SIZE before = native->ClientSize();
    // The style must change first, because the default answer to WM_NCCALCSIZE reads it through
    // FrameInsets.
    native->style = style;
    // RecalcFrame sends messages, so the window is looked up again before its size is read.
    if (native->RecalcFrame() && FromHandle(hwnd) == native) {
        SIZE after = native->ClientSize();
        if (after.cx != before.cx || after.cy != before.cy)
            SendMessage(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(after.cx, after.cy));
    }
    return TRUE;
}

int GetClassName(HWND hwnd, LPWSTR buffer, int maxCount)
{
    NativeWindow* native = WindowOf(hwnd);
    if (native == nullptr || buffer == nullptr || maxCount <= 0)
        return 0;
    // One unit is kept for the terminator: a name of 10 units with maxCount 8 gives 7 units and a
    // zero, and returns 7. With maxCount 1 only the zero is written.
    size_t n = std::min<size_t>(native->cls.name.size(), static_cast<size_t>(maxCount) - 1);
    std::copy_n(native->cls.name.begin(), n, buffer);
    buffer[n] = 0;
    return static_cast<int>(n);
}
