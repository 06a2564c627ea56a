// CRenderMiniPage: a sub-page inside the page body. Laid out from the insertion position, it
// routes its text around its floats, grows or shrinks to its content when finished, and
// handles its own overflow: it refits its insertion block, resets it or gives it up.
#pragma once

#include "render/RenderContentsPanel.h"

class CRenderMiniPage : public CRenderContentsPanel {
public:
    explicit CRenderMiniPage(WORD direction = WritingDirection::kVertical);

    // The block's draw, without the page background picture.
    DWORD Draw(DWORD flags) override { return CRenderBlock::Draw(flags); }
    BOOL LoadFromBookObject(const CKVFObject* object, SRatio textScale, const RECT* parentRect) override;
    void GetContentRect(RECT& rect) override;
    void MarkPlaced(BOOL placed) override { m_placed = placed; }
    void GetFreeRect(RECT& rect) override;
    // A mini page has no panes.
    DWORD SetPanes(int32_t count, LONG gap, int32_t separatorMode, LONG separatorWidth, DWORD separatorColour) override;
    DWORD PlaceInParent() override;
    void GetRect(RECT& rect) override;
    DWORD PlaceTextBlock(CRenderBlock* child) override;
    bool CanPlace(RECT& candidate, CRenderBlock* child, int flag) override;
    void AdvanceAfterChild(CRenderBlock* child) override;
    DWORD HandleOverflow(DWORD status, CRenderItem* item) override;
    DWORD OnOverflow() override;
    void ClampChildSize(CRenderBlock* child) override;

    // Widens the insertion block into the free area at its leading corner: kind 2 across the
    // mini page's direction, kind 3 along its own rule. False when nothing changed.
    virtual bool TryRefit(int kind, CRenderItem* item);

private:
    // The extent the children use: the far edge of the active child blocks inside the content
    // rect, with the frame width.
    LONG MeasureContentEdge();
};
