// The screen: construction, set-up for a side of a page, the container that receives items and
// the shared header and footer panels.
#include "page/RenderScreen.h"

#include "page/RenderScreenAttr.h"
#include "render/RenderButtonInfo.h"
#include "render/RenderController.h"
#include "render/RenderHeaderFooter.h"
#include "render/RenderState.h"
#include "render/RenderTextBox.h"

namespace {

// Drops the screen's reference to a shared panel. The panel is told the screen as its parent first,
// so that a panel that goes with its last reference answers to this screen while its tree is
// deleted; a panel that stays keeps no link to a screen that may be going.
void ReleasePanel(CRenderScreen* screen, CRenderHeaderFooter* panel)
{
    if (!panel)
        return;
    // Read before Release, because a panel holding its last reference is gone afterwards. With a
    // count of 2, last is false, the panel lives on and its parent link is cleared below; with a
    // count of 1, the test of last comes first and the panel is not touched again.
    const bool last = panel->m_refCount <= 1;
    panel->m_parent = screen;
    panel->Release();
    if (!last && panel->m_parent == screen)
        panel->m_parent = nullptr;
}

} // namespace

CRenderContentsPanel* AsPanel(CRenderContainer* container)
{
    CRenderBlock* block = AsBlock(container);
    if (!block)
        return nullptr;
    // The cast is unchecked, so a kind may be listed here only if its class derives from
    // CRenderContentsPanel. A kind left out gives null, and its callers then treat it as owning no
    // buttons.
    switch (block->m_blockKind) {
    case BlockKind::kCanvas:
    case BlockKind::kMiniPage:
    case BlockKind::kPopupWindow:
    case BlockKind::kContentsPanel:
    case BlockKind::kHeaderFooter:
        return static_cast<CRenderContentsPanel*>(block);
    default:
        return nullptr;
    }
}

CRenderScreen::CRenderScreen()
{
    SetRectEmpty(&m_layoutRect);
    SetRectEmpty(&m_hitRect);
}

CRenderScreen::~CRenderScreen()
{
    // Each slot is emptied before its panel is released, so no slot still names a panel while that
    // panel is being deleted. A panel attached to two slots holds two references and is released
    // once for each.
    for (CRenderHeaderFooter** slot : {&m_oddHeader, &m_oddFooter, &m_evenHeader, &m_evenFooter})
        ReleasePanel(this, std::exchange(*slot, nullptr));
    m_drawnHeader = m_drawnFooter = nullptr;
    if (m_attr)
        m_attr->Release();
    m_attr = nullptr;
    // The cursor is a position inside the attribute record's show-order list, so it means nothing
    // once the record is released.
    m_showOrderCursor = nullptr;
    ClearNesting();
    delete m_contentsPanel;
    m_contentsPanel = nullptr;
    m_currentContainer = nullptr;
    // A button range still being collected belongs to nobody else.
    delete m_openTextButton;
    m_openTextButton = nullptr;
    // The lists hold plain pointers: emptying them frees the nodes and leaves the listed objects
    // alone.
    m_buttonList.RemoveAll();
    m_firedControls.RemoveAll();
    m_showOrderBlocks.RemoveAll();
}

// Call this before BeginPage, which offsets the contents panel by this rectangle's corner; a later
// call does not move a panel already made.
void CRenderScreen::SetLayoutRect(const RECT& rect)
{
    m_layoutRect = rect;
    m_hitRect = rect;
}

CRenderBlock* CRenderScreen::GetContentsPanel() { return m_contentsPanel; }

const SRenderImage* CRenderScreen::GetPageBackgroundImage() const
{
    return m_attr ? m_attr->m_backgroundImage : nullptr;
}

void CRenderScreen::ClearPaneFlag() { m_ruleCarry = 0; }

WORD CRenderScreen::GetShowOrderOptions() const { return static_cast<WORD>(m_attr ? m_attr->m_showOrderOptions : 2); }

void CRenderScreen::RemoveBlock(CRenderBlock* block)
{
    // GetNext moves pos on before the node is removed, so the walk survives the removal. It runs
    // to the end of the list, which also drops repeated entries.
    for (POSITION pos = m_showOrderBlocks.GetHeadPosition(); pos;) {
        const POSITION at = pos;
        if (m_showOrderBlocks.GetNext(pos) == block)
            m_showOrderBlocks.RemoveAt(at);
    }
}

// Clears the screen's plain pointers to a part that is going away, by comparing addresses.
void CRenderScreen::ForgetPart(CRenderParts* part)
{
    if (!part)
        return;
    if (m_firstItem == part)
        m_firstItem = nullptr;
    if (m_lastItem == part)
        m_lastItem = nullptr;
    if (m_lastCommittedPart == part)
        m_lastCommittedPart = nullptr;
    if (m_lastBlockListTextBox == part)
        m_lastBlockListTextBox = nullptr;
    if (CRenderBlock* block = AsBlock(part))
        RemoveBlock(block);
    // The entry stays on the stack with a null item, so the depth and the object types still match
    // the ends to come. Entries at or above m_nestingDepth are not in use and are skipped.
    for (int i = 0; i < m_nestingDepth; ++i)
        if (m_nesting[i].item == part)
            m_nesting[i].item = nullptr;
}

void CRenderScreen::AddFiredControl(CRenderControl* control)
{
    if (control && !m_firedControls.Find(control))
        m_firedControls.AddTail(control);
}

// The side and the attributes are already the new ones when this returns 0, while the contents
// panel and the current container are null.
int CRenderScreen::BeginPage(int32_t side, CRenderScreenAttr* attr)
{
    m_side = side;
    if (attr != m_attr) {
        // The new record gains its reference before the old one loses its own. Passing the record
        // already held changes no count.
        if (attr)
            attr->AddRef();
        if (m_attr)
            m_attr->Release();
        m_attr = attr;
    }
    m_showOrderCursor = m_attr ? m_attr->m_showOrderList.GetHeadPosition() : nullptr;
    m_showOrderPending = 1;
    // With option bit 2 set and the controller in page state 0 the cursor is dropped, so
    // HasShowOrder answers false although the page may list steps.
    if (m_attr && (m_attr->m_showOrderOptions & 2)) {
        const IRenderController* controller = GetReaderController();
        if (controller && controller->GetPageState() == 0)
            m_showOrderCursor = nullptr;
    }

    delete m_contentsPanel;
    m_contentsPanel = nullptr;
    m_currentContainer = nullptr;
    const WORD direction = m_attr ? m_attr->m_direction : WritingDirection::kVertical;
    auto* panel = new (std::nothrow) CRenderContentsPanel(direction);
    if (!panel)
        return 0;
    panel->m_parent = this;
    panel->m_attr.ruleCode = 0;
    RECT rect = m_layoutRect;
    if (m_attr) {
        // The record's rectangles are relative to the screen's corner: a text left of 216000 on a
        // screen at left 1000 becomes 217000. A side other than 1 takes the even rectangle.
        rect = side == 1 ? m_attr->m_oddTextRect : m_attr->m_evenTextRect;
        OffsetRect(&rect, m_layoutRect.left, m_layoutRect.top);
    }
    panel->SetLayoutRect(rect);
    m_contentsPanel = panel;
    // Saved so that selecting the contents panel restores the scale in force when the page began,
    // even if no header or footer was selected in between.
    m_savedTextScale = GetTextScale();
    m_currentContainer = panel;
    return 1;
}

// The picture is switched off on the contents panel itself, so BeginPage has to come first and
// m_bookEnd has to be set by then; without a panel only the flag is kept.
void CRenderScreen::MarkBlank()
{
    m_flags |= RENDER_SCREEN_BLANK;
    if (m_contentsPanel && (!m_attr || m_attr->m_blankPageStyle == 0 || m_bookEnd))
        m_contentsPanel->m_drawBackgroundImage = FALSE;
}

int CRenderScreen::SelectContainer(int which)
{
    CRenderContainer* panel = nullptr;
    switch (which) {
    case RENDER_SELECT_CONTENTS:
        panel = m_contentsPanel;
        break;
    case RENDER_SELECT_ODD_HEADER:
        panel = m_oddHeader;
        break;
    case RENDER_SELECT_ODD_FOOTER:
        panel = m_oddFooter;
        break;
    case RENDER_SELECT_EVEN_HEADER:
        panel = m_evenHeader;
        break;
    case RENDER_SELECT_EVEN_FOOTER:
        panel = m_evenFooter;
        break;
    default:
        break;
    }
    // An absent panel leaves both the current container and the text scale as they were.
    if (!panel)
        return 0;
    // With a body scale of 3/2, selecting the odd header saves 3/2 and sets 1/1; going on to the
    // odd footer saves nothing, and returning to the contents sets 3/2 again. Selecting the
    // contents while it is already current also goes back to the saved scale.
    if (which == RENDER_SELECT_CONTENTS) {
        SetTextScale(m_savedTextScale);
    } else {
        // Headers and footers are set at 100 %; the body's scale is kept for its return. A
        // switch from one panel to another keeps the scale saved from the body.
        if (m_currentContainer == m_contentsPanel)
            m_savedTextScale = GetTextScale();
        SetTextScale(SRatio{1, 1});
    }
    m_currentContainer = panel;
    return 1;
}

namespace {

// Stores a counted reference in a slot; the panel a slot held before is released.
void AttachPanel(CRenderScreen* screen, CRenderHeaderFooter*& slot, CRenderHeaderFooter* panel)
{
    // The slot already holds its reference to this panel; counting it again would leave one that
    // no release matches.
    if (slot == panel)
        return;
    panel->AddRef();
    ReleasePanel(screen, std::exchange(slot, panel));
}

} // namespace

// m_side decides whether the panel is also the one drawn, so BeginPage must have set it. On side 0
// an odd header is held in its slot but not drawn.
CRenderHeaderFooter* CRenderScreen::AttachOddHeader(CRenderHeaderFooter* panel)
{
    if (!panel)
        return nullptr;
    AttachPanel(this, m_oddHeader, panel);
    if (m_side == 1)
        m_drawnHeader = panel;
    return panel;
}

CRenderHeaderFooter* CRenderScreen::AttachOddFooter(CRenderHeaderFooter* panel)
{
    if (!panel)
        return nullptr;
    AttachPanel(this, m_oddFooter, panel);
    if (m_side == 1)
        m_drawnFooter = panel;
    return panel;
}

CRenderHeaderFooter* CRenderScreen::AttachEvenHeader(CRenderHeaderFooter* panel)
{
    if (!panel)
        return nullptr;
    AttachPanel(this, m_evenHeader, panel);
    if (m_side == 0)
        m_drawnHeader = panel;
    return panel;
}

// The drawn pointer borrows the slot's reference and has no count of its own, which is why the
// destructor just clears it.
CRenderHeaderFooter* CRenderScreen::AttachEvenFooter(CRenderHeaderFooter* panel)
{
    if (!panel)
        return nullptr;
    AttachPanel(this, m_evenFooter, panel);
    if (m_side == 0)
        m_drawnFooter = panel;
    return panel;
}
