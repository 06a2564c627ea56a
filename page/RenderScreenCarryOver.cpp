// The screen: what a screen takes over from the one before it (the panels, the advances set
// and the pane rule carried on).
#include "page/RenderScreen.h"

#include "render/RenderHeaderFooter.h"
#include "render/RenderState.h"

namespace {

// Lays out a length in layout units for the damped text scale.
LONG ScaleByDamped(LONG value)
{
    SRatio damped;
    GetDampedTextScale10(damped);
    return MulDiv(value, damped.num, damped.den);
}

} // namespace

void CRenderScreen::CarryOver(CRenderScreen* previous)
{
    if (!previous)
        previous = this;
    // Read before the panes are dropped and set again: both change this screen's own state, which
    // is the previous screen's when a screen takes over its own.
    SRenderElement* const ruleControl = previous->m_carriedRuleControl;
    const int32_t ruleCarry = previous->m_ruleCarry;
    const int32_t inlineAdvance = previous->m_carriedInlineAdvance;
    const int32_t progressAdvance = previous->m_carriedProgressAdvance;
    if (m_contentsPanel) {
        m_contentsPanel->ClearPanes();
        m_contentsPanel->m_paneIndex = 0;
        m_contentsPanel->RebuildFreeRegion();
        m_contentsPanel->SetLayoutPos(0, 0);
    }
    if (ruleCarry && ruleControl)
        DispatchTag(ruleControl);
    m_carriedRuleControl = ruleControl;
    m_ruleCarry = ruleCarry;
    if (m_contentsPanel) {
        m_contentsPanel->SetProgressPos(ScaleByDamped(progressAdvance));
        m_contentsPanel->SetInlinePos(ScaleByDamped(inlineAdvance));
    }
    previous->m_carriedProgressAdvance = 0;
    m_carriedInlineAdvance = inlineAdvance;
    // A run set upright goes on upright on the next screen.
    m_uprightRun = previous->m_uprightRun;
}

void CRenderScreen::SetCarriedAdvance(int32_t inlineAdvance, int32_t progressAdvance, int32_t ruleCarry)
{
    m_carriedInlineAdvance = inlineAdvance;
    m_carriedProgressAdvance = progressAdvance;
    m_ruleCarry = ruleCarry;
    m_inlineAdvanceSet = 1;
    m_progressAdvanceSet = 1;
}

void CRenderScreen::ClearAdvanceUnlessSet()
{
    if (!m_inlineAdvanceSet)
        m_carriedInlineAdvance = 0;
    if (!m_progressAdvanceSet)
        m_carriedProgressAdvance = 0;
    m_inlineAdvanceSet = 0;
    m_progressAdvanceSet = 0;
}
