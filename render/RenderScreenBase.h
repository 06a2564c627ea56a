// CRenderScreenBase: the root of a render tree as the render items see it. The screen of the
// page composition derives from it and answers for the references it keeps into its tree.
#pragma once

#include "render/RenderItem.h"

class CRenderButtonInfo;
struct SRenderImage;

class CRenderScreenBase : public CRenderWindow {
public:
    CRenderScreenBase() : CRenderWindow(WindowKind::kScreen) {}

    // A child block is being deleted: the screen drops it from its lists.
    virtual void RemoveBlock(CRenderBlock* block) = 0;
    // A part of the tree is being deleted: the screen drops its references to it (its first
    // item and the last committed part of its tag handlers).
    virtual void ForgetPart(CRenderParts* part) = 0;
    // A persistent timed control has acted; it is armed again before the screen is redrawn.
    virtual void AddFiredControl(CRenderControl* control) = 0;
    // The button range being collected from the text.
    virtual CRenderButtonInfo* GetOpenTextButton() const = 0;
    virtual void SetOpenTextButton(CRenderButtonInfo* button) = 0;
    // The block that holds the screen's body, or null.
    virtual CRenderBlock* GetContentsPanel() { return nullptr; }
    // The background picture of the page's attributes, or null.
    virtual const SRenderImage* GetPageBackgroundImage() const { return nullptr; }
    // The body's panes were given up (cut or cleared).
    virtual void ClearPaneFlag() {}
    // The show-order options of the screen's attributes, which canvases without a mode of
    // their own take.
    virtual WORD GetShowOrderOptions() const { return 2; }

    // 0: the first screen of a two-page spread, 1: the second.
    int32_t m_side = 0;
    // The part flags given to new glyphs (raised, lowered, emphasis-dot mode, tate, nekase).
    DWORD m_glyphFlags = 0;
    // Set while the glyphs that arrive form the ruby text of a ruby koma.
    int32_t m_rubyPart = 0;
};
