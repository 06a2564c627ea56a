// Buttons of the reader's panes: CThroughKeyButton passes the keys typed on it to the active view
// of its frame, and CTableButton, an owner-drawn button of three lent images, tells its parent
// when it takes the focus or is asked for its context menu.
#pragma once

#include "platform/window/Controls.h"

namespace gfx {
class Bitmap;
}

inline constexpr UINT ID_TABLEBUTTON_FOCUS = 2031;
inline constexpr UINT ID_TABLEBUTTON_CONTEXT = 2098;

class CThroughKeyButton : public CButton {
protected:
    void OnKeyDown(UINT key, UINT repeat, UINT flags) override;
};

class CTableButton : public CThroughKeyButton {
public:
    // An owner-drawn child button, hidden until shown.
    BOOL Create(LPCWSTR windowName, const RECT& rect, CWnd* parent, UINT id);
    // The owner keeps the images and deletes them; the button repaints.
    void SetImages(const gfx::Bitmap* normal, const gfx::Bitmap* focused, const gfx::Bitmap* pressed);
    void DrawItem(LPDRAWITEMSTRUCT item) override;

protected:
    void OnSetFocus(CWnd* oldWnd) override;
    void OnKillFocus(CWnd* newWnd) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnContextMenu(CWnd* wnd, CPoint point) override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }

private:
    const gfx::Bitmap* m_normal = nullptr;
    const gfx::Bitmap* m_focused = nullptr;
    const gfx::Bitmap* m_pressed = nullptr;
    // The table button that took the focus from this one, by handle: it may be gone by the time
    // this one redraws.
    HWND m_focusTaker = nullptr;
    BOOL m_hasFocus = FALSE;
};
