// The Title/Author radio buttons of the search panel in the program's look: a grey circle with a
// dot when checked, the text beside it, a dotted frame round the text while focused. A click,
// Space or Enter takes the focus and posts the button's command to the parent; the state changes
// only through SetCheck (the parent sets both buttons of the pair).
#pragma once

#include "platform/window/Controls.h"
#include "platform/window/GdiObject.h"

class CRadioButtonEx : public CButton {
public:
    // The width of the circle's strip at the left.
    static constexpr int kCircleStrip = 15;

    CRadioButtonEx() = default;
    ~CRadioButtonEx() override;

    BOOL Create(LPCWSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id, COLORREF background);
    // 1 checked, 2 unchecked.
    void SetCheck(int state);
    int GetCheck() const { return m_check; }

    void DrawItem(LPDRAWITEMSTRUCT item) override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    void InvalidateCircle();
    void PostCommand();

    COLORREF m_background = 0xFFFFFF;
    CBrush m_backgroundBrush;
    int m_check = 2;
};
