// CRenderContentsPanel, the block of a page body, and CRenderCanvas, the drawing surface of a
// canvas object with its own pen and fill. This file holds their data.
#pragma once

#include "platform/graphics/Forward.h"
#include "render/RenderContentsPanel.h"

#include <memory>

class CRenderCtrlMoveObj;

class CRenderCanvas : public CRenderContentsPanel {
public:
    explicit CRenderCanvas(WORD direction = WritingDirection::kHorizontal)
        : CRenderContentsPanel(direction, BlockKind::kCanvas)
    {
        m_active = 0;
    }

    // A canvas's content is its whole layout rect.
    void GetContentRect(RECT& rect) override { rect = m_layoutRect; }

    DWORD m_penColour = 0x00FFFFFF;
    float m_penWidth = 0; // layout units
    SHORT m_penStyle = 16;
    DWORD m_fillColour = 0x00FFFFFF; // no fill
    SHORT m_fillKind = 1;
    std::shared_ptr<gfx::Bitmap> m_fillTexture;
    SRatio m_canvasZoom{0, 1};
    CRenderCtrlMoveObj* m_pendingMove = nullptr;
    BOOL m_fullSize = FALSE;
    WORD m_mode = 2;
};
