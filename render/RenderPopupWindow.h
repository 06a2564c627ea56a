// CRenderPopupWindow: the content of a pop-up window object. Its rect is the union of its
// children's when it is finished; the screen places it, not a parent.
#pragma once

#include "render/RenderContentsPanel.h"

class CRenderPopupWindow : public CRenderContentsPanel {
public:
    explicit CRenderPopupWindow(WORD direction = WritingDirection::kVertical)
        : CRenderContentsPanel(direction, BlockKind::kPopupWindow)
    {
        m_noFit = TRUE;
    }

    DWORD PlaceInParent() override;
};
