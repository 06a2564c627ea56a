// The page slider and its knob.
#include "reader/CustomSliderCtrl.h"

#include "ui/DrawBitmap.h"
#include "ui/RegisterWindowClass.h"

namespace {
// Implements a slider from two windows: the slider paints track and fill, and its child knob
// handles the mouse. A drag runs from the knob's mouse moves to OnThumbDrag, which snaps the
// point, moves the knob and stores the position. The release goes through OnThumbReleased to the
// slider's parent. The track object holds range, position and direction and does the conversions
// between position and x, so it needs the client area before anything is placed.
const LPCWSTR kSliderClass = u"CustomSliderCtrlClass";
const LPCWSTR kThumbClass = u"SliderThumbClass";
} // namespace

BOOL CSliderThumb::Create(CCustomSliderCtrl* slider, const RECT& rect, UINT id)
{
    RegisterWindowClass(kThumbClass);
    return CreateEx(0, kThumbClass, u"", WS_CHILD | WS_VISIBLE, rect, slider, id);
}

BOOL CSliderThumb::LoadBitmaps(UINT normal, UINT dragging, UINT focused, UINT disabled)
{
    // The order must match the Look enumeration, which indexes both arrays.
    const UINT ids[LookCount] = {normal, dragging, focused, disabled};
    BOOL loaded = TRUE;
    for (int look = 0; look < LookCount; ++look) {
        m_bitmaps[look].DeleteObject();
        // An ID of 0 leaves the look without a bitmap, and OnPaint then falls back to the normal
        // one.
        if (ids[look] != 0)
            loaded &= m_bitmaps[look].LoadBitmap(ids[look]);
    }
    // The normal look is required even if no load failed, because the other looks fall back to it.
    return loaded && m_bitmaps[Normal].GetSafeHandle() != nullptr;
}

CCustomSliderCtrl* CSliderThumb::Slider() const { return dynamic_cast<CCustomSliderCtrl*>(GetParent()); }

void CSliderThumb::OnMouseMove(UINT flags, CPoint point)
{
    if (m_dragging) {
        // A move without the button means the release was not seen here; the drag then ends
        // without notifying the parent.
        if ((flags & MK_LBUTTON) != 0) {
            if (CCustomSliderCtrl* slider = Slider()) {
                // The point is relative to the knob, which itself moves. With the knob's client
                // area starting at x 100, a point at 5 is 105 in the slider.
                POINT inSlider = point;
                ::MapWindowPoints(m_hWnd, slider->m_hWnd, &inSlider, 1);
                slider->OnThumbDrag(inSlider);
            }
            Invalidate(FALSE);
        } else {
            m_dragging = FALSE;
        }
    } else if ((flags & MK_LBUTTON) != 0) {
        // The drag begins with the first move while the button is held, so a click without any
        // move sends no notification.
        m_dragging = TRUE;
        // Capture keeps the moves and the release coming while the pointer is outside the small
        // knob.
        SetCapture();
    }
    Default();
}

void CSliderThumb::OnLButtonUp(UINT, CPoint)
{
    if (m_dragging) {
        ReleaseCapture();
        // Cleared before the slider is told, so a parent handling the release finds the drag
        // finished.
        m_dragging = FALSE;
        Invalidate(FALSE);
        if (CCustomSliderCtrl* slider = Slider())
            slider->OnThumbReleased();
    }
    Default();
}

void CSliderThumb::OnSetFocus(CWnd*)
{
    Default();
    Invalidate(FALSE);
}

void CSliderThumb::OnKillFocus(CWnd*)
{
    Default();
    Invalidate(FALSE);
}

void CSliderThumb::OnPaint()
{
    CPaintDC dc(this);
    Look look = Normal;
    CWnd* parent = GetParent();
    // The enabled state is the slider's, not the knob's own; disabled outranks dragging, and
    // dragging outranks focus.
    if (parent != nullptr && !parent->IsWindowEnabled())
        look = Disabled;
    else if (m_dragging)
        look = Dragging;
    else if (GetFocus() == this)
        look = Focused;
    CBitmap& bitmap = m_bitmaps[look].GetSafeHandle() != nullptr ? m_bitmaps[look] : m_bitmaps[Normal];
    CRect client;
    GetClientRect(&client);
    DrawBitmap(dc, bitmap, client);
}

BOOL CCustomSliderCtrl::Create(CWnd* parent, DWORD style, UINT id, const RECT& rect)
{
    RegisterWindowClass(kSliderClass);
    return CreateEx(0, kSliderClass, u"", style | WS_CHILD | WS_CLIPCHILDREN, rect, parent, id);
}

int CCustomSliderCtrl::OnCreate(LPCREATESTRUCT cs)
{
    if (CWnd::OnCreate(cs) == -1)
        return -1;
    // Filled once the window handle exists and kept as a member, since each release sends its
    // address.
    m_notify = NMHDR{m_hWnd, static_cast<UINT_PTR>(GetDlgCtrlID()), kSliderReleased};
    TakeClient();
    m_track.SetPos(0);
    // This is the x of position 0: one inset from the left end, or from the right end when the
    // track runs right to left.
    const int x =
        m_track.IsLeftToRight() ? m_track.Left() + CSliderTrack::kInset : m_track.Right() - CSliderTrack::kInset;
    m_thumb.Create(this, m_track.KnobRect(x), static_cast<UINT>(GetDlgCtrlID()));
    return 0;
}

void CCustomSliderCtrl::TakeClient()
{
    CRect client;
    GetClientRect(&client);
    m_track.SetClient(client.left, client.top, client.right);
}

void CCustomSliderCtrl::OnSize(UINT type, int cx, int cy)
{
    CWnd::OnSize(type, cx, cy);
    TakeClient();
    // A size message can arrive during creation, before OnCreate has made the knob.
    if (m_thumb.m_hWnd != nullptr)
        PlaceThumb(m_track.PositionToX(m_track.GetPos()));
}

BOOL CCustomSliderCtrl::LoadBitmaps(UINT track, UINT fill, UINT knobNormal, UINT knobDragging, UINT knobFocused,
                                    UINT knobDisabled)
{
    m_trackBitmap.DeleteObject();
    m_fillBitmap.DeleteObject();
    BOOL loaded = m_trackBitmap.LoadBitmap(track);
    // The &= does not short-circuit, so the remaining bitmaps are loaded even after one fails.
    loaded &= m_fillBitmap.LoadBitmap(fill);
    loaded &= m_thumb.LoadBitmaps(knobNormal, knobDragging, knobFocused, knobDisabled);
    Invalidate(FALSE);
    return loaded;
}

void CCustomSliderCtrl::PlaceThumb(int x)
{
    const RECT knob = m_track.KnobRect(x);
    m_thumb.SetWindowPos(nullptr, knob.left, knob.top, knob.right - knob.left, knob.bottom - knob.top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
}

void CCustomSliderCtrl::SetRange(int n)
{
    // When the track does not take the range, the position stays as it is; otherwise it starts
    // again at 0.
    if (!m_track.SetRange(n))
        return;
    SetPos(0);
    Invalidate(FALSE);
}

void CCustomSliderCtrl::SetPos(int p)
{
    // A position out of range is ignored, not clamped: with range 9, both -1 and 10 change
    // nothing.
    if (p < 0 || p > m_track.GetRange())
        return;
    if (m_thumb.m_hWnd != nullptr)
        PlaceThumb(m_track.PositionToX(p));
    m_track.SetPos(p);
    Invalidate(FALSE);
    if (m_thumb.m_hWnd != nullptr)
        m_thumb.Invalidate(FALSE);
}

void CCustomSliderCtrl::SetLeftToRight()
{
    m_track.SetLeftToRight(TRUE);
    SetPos(0);
}

void CCustomSliderCtrl::SetRightToLeft()
{
    m_track.SetLeftToRight(FALSE);
    SetPos(0);
}

void CCustomSliderCtrl::OnEnable(BOOL enable)
{
    CWnd::OnEnable(enable);
    // Setting the same position again repaints slider and knob, which brings the disabled look in
    // or out.
    SetPos(GetPos());
}

void CCustomSliderCtrl::OnThumbDrag(CPoint point)
{
    // The knob is placed at the snapped x and the position is derived from that same x, so the two
    // agree.
    const int x = m_track.SnapX(point.x);
    PlaceThumb(x);
    m_track.SetPos(m_track.XToPosition(x));
    Invalidate(FALSE);
}

void CCustomSliderCtrl::OnThumbReleased()
{
    // Sent, not posted: the parent has handled the new position before this returns.
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_NOTIFY, static_cast<WPARAM>(GetDlgCtrlID()), reinterpret_cast<LPARAM>(&m_notify));
}

void CCustomSliderCtrl::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    CBitmap backBitmap; // outlives the context it is selected into
    CDC back;
    // The bitmap is made compatible with the window's context, because a new memory context holds
    // a monochrome bitmap.
    if (!back.CreateCompatibleDC(&dc) || !backBitmap.CreateCompatibleBitmap(&dc, client.Width(), client.Height()))
        return;
    back.SelectObject(&backBitmap);
    CDC source;
    if (source.CreateCompatibleDC(&dc)) {
        if (m_trackBitmap.GetSafeHandle() != nullptr) {
            source.SelectObject(&m_trackBitmap);
            back.BitBlt(0, 0, client.Width(), client.Height(), &source, 0, 0, SRCCOPY);
        }
        if (m_fillBitmap.GetSafeHandle() != nullptr) {
            const SIZE fill = m_fillBitmap.GetSize();
            const RECT band = m_track.FillRect();
            source.SelectObject(&m_fillBitmap);
            // An empty band, with the knob at the start, is not drawn.
            if (band.right > band.left)
                back.StretchBlt(band.left, band.top, band.right - band.left, band.bottom - band.top, &source, 0, 0,
                                fill.cx, fill.cy, SRCCOPY);
        }
    }
    // The finished picture arrives in one copy, so track and fill do not flicker.
    dc.BitBlt(0, 0, client.Width(), client.Height(), &back, 0, 0, SRCCOPY);
    if (m_thumb.m_hWnd != nullptr)
        m_thumb.Invalidate(FALSE);
}
