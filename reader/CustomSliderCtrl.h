// The page slider of the control panel: a track bitmap, a fill band from the start of the track
// to the knob, and the knob, a child window that is dragged under mouse capture. Releasing the
// knob sends the parent one WM_NOTIFY with the code kSliderReleased.
#pragma once

#include "platform/window/GdiObject.h"
#include "platform/window/Wnd.h"
#include "reader/SliderTrack.h"

inline constexpr UINT kSliderReleased = 0xFFF0;

class CCustomSliderCtrl;

class CSliderThumb : public CWnd {
public:
    enum Look { Normal, Dragging, Focused, Disabled, LookCount };

    BOOL Create(CCustomSliderCtrl* slider, const RECT& rect, UINT id);
    // 0 for the dragging, focused or disabled look means the normal one.
    BOOL LoadBitmaps(UINT normal, UINT dragging, UINT focused, UINT disabled);
    BOOL IsDragging() const { return m_dragging; }

protected:
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnSetFocus(CWnd* oldWnd) override;
    void OnKillFocus(CWnd* newWnd) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }

private:
    CCustomSliderCtrl* Slider() const;
    CBitmap m_bitmaps[LookCount];
    BOOL m_dragging = FALSE;
};

class CCustomSliderCtrl : public CWnd {
public:
    // The window, with WS_CLIPCHILDREN added.
    BOOL Create(CWnd* parent, DWORD style, UINT id, const RECT& rect);
    BOOL LoadBitmaps(UINT track, UINT fill, UINT knobNormal, UINT knobDragging, UINT knobFocused, UINT knobDisabled);
    void SetRange(int n);
    int GetRange() const { return m_track.GetRange(); }
    void SetPos(int p);
    int GetPos() const { return m_track.GetPos(); }
    void SetLeftToRight();
    void SetRightToLeft();

    CSliderThumb& Thumb() { return m_thumb; }
    const CSliderTrack& Track() const { return m_track; }

    // From the knob: a drag step to the point in slider coordinates, and the release.
    void OnThumbDrag(CPoint point);
    void OnThumbReleased();

protected:
    int OnCreate(LPCREATESTRUCT cs) override;
    void OnEnable(BOOL enable) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }

private:
    void PlaceThumb(int x);
    void TakeClient();

    CSliderThumb m_thumb;
    CBitmap m_trackBitmap;
    CBitmap m_fillBitmap;
    CSliderTrack m_track;
    NMHDR m_notify{};
};
