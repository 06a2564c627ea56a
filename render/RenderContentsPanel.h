// CRenderContentsPanel: the block that holds the body of a screen, and the base of canvases,
// mini pages, pop-up windows and headers and footers. It hands every item to its insertion
// block and turns an item that does not fit into a pagination decision: the next pane, a grown
// or reset block, or a full screen that the paginator continues at the stop element.
#pragma once

#include "render/RenderContainer.h"

class CRenderButtonInfo;

class CRenderContentsPanel : public CRenderBlock {
public:
    explicit CRenderContentsPanel(WORD direction = WritingDirection::kVertical, WORD kind = BlockKind::kContentsPanel);
    ~CRenderContentsPanel() override;

    DWORD Draw(DWORD flags) override;
    DWORD AddItem(CRenderItem* item) override;
    bool RemoveItem(CRenderItem* item) override;
    void GetAvailableRect(RECT& rect) override;
    DWORD Finish(BOOL advanceAfter) override;
    void ClearPanes() override;
    DWORD AddControlItem(CRenderControl* control) override;
    DWORD PlaceTextBlock(CRenderBlock* child) override;
    DWORD PlaceMiniPage(CRenderBlock* child) override;
    DWORD PlaceBoxBlock(CRenderBlock* child) override;

    // Breaks the line of the insertion text box before `lineBreak`; the item stays the caller's.
    virtual DWORD AddText(CRenderItem* lineBreak);
    virtual DWORD FinishAll(BOOL advanceAfter);
    virtual DWORD HandleOverflow(DWORD status, CRenderItem* item);
    virtual bool TryGrowCurrent();
    virtual DWORD OnOverflow();
    virtual void ClampChildSize(CRenderBlock* child);

    bool TryBreakToNextPane();
    // When the overflow can go on in the next pane: stops at the insertion block (or the item),
    // clears the link and turns `status` into a stop; false when there is no next pane.
    bool StopAtNextPane(DWORD& status, CRenderItem* item);
    void RebuildButtonRegions();
    void DrawBackgroundImage();

    // The page's buttons, owned.
    CList<CRenderButtonInfo*, CRenderButtonInfo*> m_buttons;
    BOOL m_drawBackgroundImage = TRUE;
};
