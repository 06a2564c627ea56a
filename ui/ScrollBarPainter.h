// Scroll bars in the program's own look over a standard control that keeps its own scrolling
// (range, page, position, arrows, track, thumb drag, wheel). The painter subclasses the control,
// lets every message take its normal course and paints its bars into the non-client area
// afterwards; while the control would draw a bar in between, a window region hides the bar area.
// The book lists use the list-box variant, one painter per list, attached right after the list is
// made.
#pragma once

#include "ui/SubclassWnd.h"

// Posted to the tracked window by the tracking hooks (WPARAM and LPARAM 0); the window ignores it.
inline constexpr UINT UM_SCROLLBAR_HOVER = WM_USER;

class ScrollBarParent;

class ScrollBarPainter : public CSubclassWnd {
public:
    // Part codes: low bits 1 vertical, 2 horizontal; 0x10 first button, 0x20 second, 0x100 a
    // button, 0x1000 the thumb.
    static constexpr int kUpButton = 0x111;
    static constexpr int kDownButton = 0x121;
    static constexpr int kVerticalThumb = 0x1001;
    static constexpr int kLeftButton = 0x112;
    static constexpr int kRightButton = 0x122;
    static constexpr int kHorizontalThumb = 0x1002;

    ScrollBarPainter();
    ~ScrollBarPainter() override;

    // Chooses the handling by the window's class name, hooks the parent for tree and list views,
    // and hooks the window.
    BOOL Attach(CWnd* wnd);
    // Paints the bars the window has; with keep and a part pressed, the other bar is left alone.
    void RepaintBars(BOOL keep);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // The bar's rectangle on the screen (SB_VERT or SB_HORZ); FALSE when the window has none.
    BOOL GetBarRect(int bar, RECT* rect) const;
    BOOL GetSizeBoxRect(RECT* rect) const;
    // The part under a screen point: the thumb first, then the first button, then the second;
    // 0 on the track or off the bars.
    int HitTest(POINT screen) const;
    int GetPressedPart() const { return m_pressed; }
    // Counted hiding of the bars behind a window region.
    void HideBars();
    void ShowBars();
    int GetHideCount() const { return m_hideCount; }

    // The buttons and thumb of a bar in the bar's own coordinates: length along the bar, side
    // across it; the thumb only when the range exceeds the page and it fits the track.
    struct Layout {
        RECT first{};
        RECT second{};
        RECT thumb{};
        bool hasThumb = false;
    };
    static Layout LayOut(bool vertical, int length, int side, const SCROLLINFO& info);

protected:
    enum Handler { kOther, kListBox, kEdit, kTreeView, kListView };
    int m_pressed = 0;
    HRGN m_region = nullptr;
    int m_hideCount = 0;
    Handler m_handler = kOther;
    ScrollBarParent* m_parentHook;

private:
    LRESULT HandleByClass(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT DefaultHidden();
    void PaintBar(int bar);
    void PaintSizeBox();
    // The bars and the size box, in screen coordinates.
    HRGN BarsRegion() const;
    LRESULT OnScroll(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnSize();
    LRESULT OnTrackingCommand(WPARAM wParam);
};

// The variant the book lists use: page keys, the wheel and redraw switching run with the bars
// hidden; painting and dragging with them shown.
class ScrollBarPainter_ListBox : public ScrollBarPainter {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    BOOL m_barsHidden = FALSE;
};

// Hooks the parent of a tree or list view: after the view's custom-draw notice, its bars are
// painted again.
class ScrollBarParent : public CSubclassWnd {
public:
    explicit ScrollBarParent(ScrollBarPainter* painter) : m_painter(painter) {}
    void SetChild(HWND child) { m_child = child; }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    HWND m_child = nullptr;
    ScrollBarPainter* m_painter;
};
