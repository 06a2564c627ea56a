// The control panel's previous/next page button: one button of two polygon halves, each with its
// selected and focused look; a release in a half posts its page command to the panel.
#pragma once

#include "platform/window/Controls.h"
#include "reader/PageButtonShape.h"

class CViewNextPrevButton : public CBitmapButton {
public:
    CViewNextPrevButton();
    ~CViewNextPrevButton() override;
    BOOL LoadBitmaps(UINT normal, UINT rightSelected, UINT leftSelected, UINT rightFocused, UINT leftFocused,
                     UINT disabled);
    void DrawItem(LPDRAWITEMSTRUCT item) override;
    PageButtonShape::Half GetHover() const { return m_hover; }

protected:
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnMouseMove(UINT flags, CPoint point) override;

private:
    CBitmap m_looks[6]; // by PageButtonShape::Look
    HRGN m_left = nullptr;
    HRGN m_right = nullptr;
    HRGN m_both = nullptr;
    PageButtonShape::Half m_hover = PageButtonShape::None;
};
