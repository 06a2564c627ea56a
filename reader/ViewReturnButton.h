// The control panel's Enter button: pressing it sends the panel an Enter key-down marked so that
// the view does not take the focus, and its release (or the loss of the focus) the key-up.
#pragma once

#include "platform/window/Controls.h"

inline constexpr LPARAM kReturnKeyDown = 0x00200001;
inline constexpr LPARAM kReturnKeyUp = static_cast<LPARAM>(0xC0000001u);

class CViewReturnButton : public CBitmapButton {
protected:
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnKillFocus(CWnd* newWnd) override;

private:
    void Release();
    BOOL m_pressed = FALSE;
};
