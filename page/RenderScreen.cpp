// The screen: set-up and the shared panels, the open-object stack, ending a screen, show order,
// reading positions, buttons, hits and drawing.
#include "page/RenderScreen.h"

#include "bookfile/KVFLocation.h"
#include "page/RenderScreenAttr.h"
#include "render/RenderButtonInfo.h"
#include "render/RenderContentsPanel.h"
#include "render/RenderController.h"
#include "render/RenderDrawContext.h"
#include "render/RenderElement.h"
#include "render/RenderHeaderFooter.h"
#include "render/RenderKomaPlot.h"
#include "render/RenderState.h"
#include "render/RenderStatus.h"
#include "render/RenderTextBox.h"

#include "bookfile/KVFObject.h"
#include "bookfile/KVFTag.h"

#include <cstring>
#include <new>
#include <utility>
#include <vector>

namespace {

constexpr int kShowOrderStep = 2; // the controller's pending action of a show-order wait

// Object types the stack's top entry may hold while text, images and buttons are placed.
bool IsContentContainerType(WORD type)
{
    return type == KVF_TYPE_BLOCK || type == KVF_TYPE_BLOCK_LIST || type == KVF_TAG_PLOT || type == KVF_TAG_PLOT_TEXT;
}

// Empties an entry of the open-object stack. A plot's entry owns the synthetic block that its
// tag made for the plot's content.
void ClearNestingEntry(SRenderNesting& entry)
{
    if (entry.type == KVF_TAG_PLOT || entry.type == KVF_TAG_PLOT_TEXT)
        delete entry.object;
    entry = SRenderNesting{};
}

// Lays out a length in layout units for the damped text scale, and back.
LONG ScaleByDamped(LONG value)
{
    SRatio damped;
    GetDampedTextScale10(damped);
    return MulDiv(value, damped.num, damped.den);
}
LONG UnscaleByDamped(LONG value)
{
    SRatio damped;
    GetDampedTextScale10(damped);
    return damped.num != 0 ? MulDiv(value, damped.den, damped.num) : value;
}

// Whether the text box is collecting the glyphs of a ruby koma that is not closed yet.
bool InsideOpenRuby(const CRenderTextBox* box)
{
    for (const CRenderKoma* koma = box->m_openKoma; koma; koma = koma->m_enclosingKoma)
        if (koma->m_komaKind == KomaKind::kRuby)
            return true;
    return false;
}

// The offset recorded for a part: its own id, or for the end of a location the offset just
// after it where that can be told.
DWORD PartValue(CRenderParts* part, bool end)
{
    if (CRenderKoma* koma = AsKoma(part)) {
        if (koma->m_komaKind == KomaKind::kGaiji) {
            // The end of a gaiji is its closing element.
            if (end && koma->m_sourceElement && koma->m_sourceElement->partner &&
                koma->m_sourceElement->partner->element)
                return koma->m_sourceElement->partner->element->value;
            return koma->m_sourceId;
        }
    }
    return part->m_sourceId + (end ? 2u : 0u);
}

// Drops the screen's reference to a shared panel. The panel is told the screen as its parent first,
// so that a panel that goes with its last reference answers to this screen while its tree is
// deleted; a panel that stays keeps no link to a screen that may be going.
void ReleasePanel(CRenderScreen* screen, CRenderHeaderFooter* panel)
{
    if (!panel)
        return;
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

// ---- construction ------------------------------------------------------------------------------

CRenderScreen::CRenderScreen()
{
    SetRectEmpty(&m_layoutRect);
    SetRectEmpty(&m_hitRect);
}

CRenderScreen::~CRenderScreen()
{
    for (CRenderHeaderFooter** slot : {&m_oddHeader, &m_oddFooter, &m_evenHeader, &m_evenFooter})
        ReleasePanel(this, std::exchange(*slot, nullptr));
    m_drawnHeader = m_drawnFooter = nullptr;
    if (m_attr)
        m_attr->Release();
    m_attr = nullptr;
    m_showOrderCursor = nullptr;
    ClearNesting();
    delete m_contentsPanel;
    m_contentsPanel = nullptr;
    m_currentContainer = nullptr;
    // A button range still being collected belongs to nobody else.
    delete m_openTextButton;
    m_openTextButton = nullptr;
    m_buttonList.RemoveAll();
    m_firedControls.RemoveAll();
    m_showOrderBlocks.RemoveAll();
}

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
    for (POSITION pos = m_showOrderBlocks.GetHeadPosition(); pos;) {
        const POSITION at = pos;
        if (m_showOrderBlocks.GetNext(pos) == block)
            m_showOrderBlocks.RemoveAt(at);
    }
}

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
    for (int i = 0; i < m_nestingDepth; ++i)
        if (m_nesting[i].item == part)
            m_nesting[i].item = nullptr;
}

void CRenderScreen::AddFiredControl(CRenderControl* control)
{
    if (control && !m_firedControls.Find(control))
        m_firedControls.AddTail(control);
}

// ---- set-up ------------------------------------------------------------------------------------

int CRenderScreen::BeginPage(int32_t side, CRenderScreenAttr* attr)
{
    m_side = side;
    if (attr != m_attr) {
        if (attr)
            attr->AddRef();
        if (m_attr)
            m_attr->Release();
        m_attr = attr;
    }
    m_showOrderCursor = m_attr ? m_attr->m_showOrderList.GetHeadPosition() : nullptr;
    m_showOrderPending = 1;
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
        rect = side == 1 ? m_attr->m_oddTextRect : m_attr->m_evenTextRect;
        OffsetRect(&rect, m_layoutRect.left, m_layoutRect.top);
    }
    panel->SetLayoutRect(rect);
    m_contentsPanel = panel;
    m_savedTextScale = GetTextScale();
    m_currentContainer = panel;
    return 1;
}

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
    if (!panel)
        return 0;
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
    if (slot == panel)
        return;
    panel->AddRef();
    ReleasePanel(screen, std::exchange(slot, panel));
}

} // namespace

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

CRenderHeaderFooter* CRenderScreen::AttachEvenFooter(CRenderHeaderFooter* panel)
{
    if (!panel)
        return nullptr;
    AttachPanel(this, m_evenFooter, panel);
    if (m_side == 0)
        m_drawnFooter = panel;
    return panel;
}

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

// ---- open-object stack -------------------------------------------------------------------------

int CRenderScreen::PushNesting(WORD type, CKVFObject* object, DWORD id, CRenderItem* item, SRenderElement* element,
                               bool inner)
{
    for (int i = m_nestingDepth - 1; i >= 0; --i) {
        SRenderNesting& entry = m_nesting[i];
        const bool match =
            inner ? (entry.innerType == type && entry.innerId == id) : (entry.type == type && entry.id == id);
        if (!match)
            continue;
        // The object is open already: whatever was opened inside it is closed.
        for (int j = i + 1; j < m_nestingDepth; ++j)
            ClearNestingEntry(m_nesting[j]);
        m_nestingDepth = i + 1;
        if (type != KVF_TYPE_BLOCK && item)
            entry.item = item;
        if (element)
            entry.element = element;
        return 1;
    }
    if (inner) {
        SRenderNesting* top = TopNesting();
        if (!top)
            return 0;
        top->innerType = type;
        top->innerObject = object;
        top->innerId = id;
        if (item)
            top->item = item;
        if (element)
            top->element = element;
        return 1;
    }
    if (m_nestingDepth >= kMaxNesting)
        return 0;
    SRenderNesting& entry = m_nesting[m_nestingDepth++];
    entry = SRenderNesting{};
    entry.type = type;
    entry.object = object;
    entry.id = id;
    entry.item = item;
    entry.element = element;
    return 1;
}

void CRenderScreen::PopNesting()
{
    if (m_nestingDepth <= 0)
        return;
    ClearNestingEntry(m_nesting[--m_nestingDepth]);
}

void CRenderScreen::ClearNesting()
{
    for (int i = 0; i < m_nestingDepth; ++i)
        ClearNestingEntry(m_nesting[i]);
    m_nestingDepth = 0;
}

CRenderItem* CRenderScreen::FindOpenItem(WORD type, DWORD id) const
{
    for (int i = m_nestingDepth - 1; i >= 0; --i)
        if (m_nesting[i].type == type && m_nesting[i].id == id)
            return m_nesting[i].item;
    return nullptr;
}

CKVFObject* CRenderScreen::GetTopContainerObject() const
{
    if (m_nestingDepth <= 0)
        return nullptr;
    const SRenderNesting& top = m_nesting[m_nestingDepth - 1];
    return IsContentContainerType(top.type) ? top.object : nullptr;
}

bool CRenderScreen::IsInContentContainer() const
{
    return m_nestingDepth > 0 && IsContentContainerType(m_nesting[m_nestingDepth - 1].type);
}

void CRenderScreen::SetParagraphSound(CRenderCtrlSound* control)
{
    if (SRenderNesting* top = TopNesting())
        top->paragraphSound = control;
}

CRenderCtrlSound* CRenderScreen::GetParagraphSound() const
{
    return m_nestingDepth > 0 ? m_nesting[m_nestingDepth - 1].paragraphSound : nullptr;
}

// ---- building and ending -----------------------------------------------------------------------

CRenderBlock* CRenderScreen::GetInsertionBlock()
{
    CRenderBlock* block = AsBlock(m_currentContainer);
    return block ? block->GetInsertionBlock() : nullptr;
}

void CRenderScreen::CollectGlyph(CRenderItem* glyph)
{
    CRenderButtonInfo* button = m_openTextButton;
    CRenderCharactor* character = AsGlyph(glyph);
    if (!button || !character)
        return;
    CRenderBlock* insertion = GetInsertionBlock();
    if (!insertion || !insertion->IsTextBox())
        return;
    if (InsideOpenRuby(static_cast<CRenderTextBox*>(insertion)))
        return;
    button->m_parts.AddTail(character);
    character->m_button = button;
}

DWORD CRenderScreen::EndScreen(bool withLocations)
{
    if (CRenderButtonInfo* button = m_openTextButton) {
        m_openTextButton = nullptr;
        CRenderContentsPanel* panel = AsPanel(m_currentContainer);
        if (!button->m_parts.IsEmpty() && panel)
            panel->m_buttons.AddTail(button);
        else
            delete button;
    }
    DWORD result = RenderStatus::kDone;
    bool first = true;
    for (;;) {
        CRenderBlock* current = AsBlock(m_currentContainer);
        CRenderBlock* insertion = GetInsertionBlock();
        if (!current || !insertion)
            break;
        const WORD kind = insertion->m_blockKind;
        if (kind == BlockKind::kContentsPanel || kind == BlockKind::kPopupWindow || kind == BlockKind::kHeaderFooter)
            break;
        const DWORD status = current->Finish(FALSE);
        if (first) {
            result = status;
            first = false;
            if (status & RenderStatus::kRestartInnermost)
                PopNesting();
        }
        // A finish that leaves the same block open would be asked again for ever.
        if (GetInsertionBlock() == insertion)
            break;
    }
    if (withLocations)
        ComputeLocations();
    return result;
}

bool CRenderScreen::RemoveContainer(CRenderBlock* container, bool fromPaginator)
{
    if (!container)
        container = GetInsertionBlock();
    if (!container || !m_currentContainer || container == m_currentContainer)
        return false;
    if (!fromPaginator && container->m_blockKind == BlockKind::kMiniPage)
        m_miniPageRemoved = 1;
    const bool removed = m_currentContainer->RemoveItem(container);
    PopNesting();
    return removed;
}

bool CRenderScreen::IsEmpty() { return !m_contentsPanel || (m_contentsPanel->IsBlank(false) && !HasShowOrder()); }

bool CRenderScreen::IsInsertionBlockEmpty()
{
    CRenderBlock* block = GetInsertionBlock();
    return !block || block->m_children.IsEmpty();
}

bool CRenderScreen::IsInsertionBlockContinued()
{
    CRenderBlock* block = GetInsertionBlock();
    return block && block->m_continued;
}

// ---- show order --------------------------------------------------------------------------------

bool CRenderScreen::IsInShowOrder(DWORD id) const
{
    if (!m_attr)
        return false;
    for (POSITION pos = m_attr->m_showOrderList.GetHeadPosition(); pos;) {
        const SShowOrder& step = m_attr->m_showOrderList.GetNext(pos);
        if (step.tag == KVF_TAG_SHOW_BLOCK && step.value == id)
            return true;
    }
    return false;
}

const SShowOrder* CRenderScreen::CurrentShowOrderEntry() const
{
    return m_attr && m_showOrderCursor ? &m_attr->m_showOrderList.GetAt(m_showOrderCursor) : nullptr;
}

const SShowOrder* CRenderScreen::PeekNextShowOrderEntry() const
{
    if (!m_attr || !m_showOrderCursor)
        return nullptr;
    POSITION pos = m_showOrderCursor;
    m_attr->m_showOrderList.GetNext(pos);
    return pos ? &m_attr->m_showOrderList.GetAt(pos) : nullptr;
}

const SShowOrder* CRenderScreen::TakeShowOrderEntry()
{
    if (!m_attr || !m_showOrderCursor)
        return nullptr;
    return &m_attr->m_showOrderList.GetNext(m_showOrderCursor);
}

bool CRenderScreen::ShowBlocksWithId(DWORD id, bool findOnly)
{
    bool found = false;
    for (POSITION pos = m_showOrderBlocks.GetHeadPosition(); pos;) {
        CRenderBlock* block = m_showOrderBlocks.GetNext(pos);
        if (block->m_sourceId != id)
            continue;
        found = true;
        if (!findOnly && !block->m_active)
            block->m_active = 1;
    }
    return found;
}

void CRenderScreen::HideBlocksWithId(DWORD id)
{
    for (POSITION pos = m_showOrderBlocks.GetHeadPosition(); pos;) {
        CRenderBlock* block = m_showOrderBlocks.GetNext(pos);
        if (block->m_sourceId == id)
            block->m_active = 0;
    }
}

void CRenderScreen::ShowAllSteps()
{
    m_showOrderCursor = m_attr ? m_attr->m_showOrderList.GetHeadPosition() : nullptr;
    m_showOrderPending = 0;
    while (const SShowOrder* step = TakeShowOrderEntry())
        if (step->tag == KVF_TAG_SHOW_BLOCK)
            ShowBlocksWithId(step->value, false);
    m_showOrderCursor = nullptr;
}

void CRenderScreen::RestartShowOrder()
{
    if (!m_attr)
        return;
    for (POSITION pos = m_attr->m_showOrderList.GetHeadPosition(); pos;) {
        const SShowOrder& step = m_attr->m_showOrderList.GetNext(pos);
        if (step.tag == KVF_TAG_SHOW_BLOCK)
            HideBlocksWithId(step.value);
    }
    m_showOrderCursor = m_attr->m_showOrderList.GetHeadPosition();
    m_showOrderPending = 1;
}

// ---- positions ---------------------------------------------------------------------------------

const SRenderLocation* CRenderScreen::GetStartLocation() const
{
    return m_startLocation.pageId != 0 ? &m_startLocation : nullptr;
}

const SRenderLocation* CRenderScreen::GetEndLocation() const
{
    return m_endLocation.pageId != 0 ? &m_endLocation : nullptr;
}

void CRenderScreen::BeginItemWalk(SRenderWalk& walk)
{
    if (m_contentsPanel)
        m_contentsPanel->BeginWalk(walk);
    else
        walk.stack.clear();
}

CRenderItem* CRenderScreen::NextWalkItem(SRenderWalk& walk)
{
    return m_contentsPanel ? m_contentsPanel->NextWalkItem(walk) : nullptr;
}

void CRenderScreen::ComputeLocations()
{
    std::memset(&m_startLocation, 0, sizeof m_startLocation);
    std::memset(&m_endLocation, 0, sizeof m_endLocation);
    m_firstItem = m_lastItem = nullptr;
    if (m_contentsPanel) {
        SRenderWalk walk;
        m_contentsPanel->BeginWalk(walk);
        while (CRenderParts* item = m_contentsPanel->NextWalkItem(walk)) {
            if (!m_firstItem)
                m_firstItem = item;
            m_lastItem = item;
        }
    }
    if (m_firstItem) {
        FillLocation(m_firstItem, &m_startLocation, false);
        // Where the screen starts inside its outermost block, so that a screen restored at this
        // position begins at the same place in that block.
        CRenderWindow* first = AsWindow(m_firstItem);
        CRenderWindow* outer = first;
        for (CRenderWindow* w = first; w && w != m_contentsPanel; w = w->m_parent)
            if (AsBlock(w))
                outer = w;
        const RECT& r = outer->m_layoutRect;
        const RECT& p = m_contentsPanel->m_layoutRect;
        LONG along, across;
        if (m_contentsPanel->GetDirection() == WritingDirection::kHorizontal) {
            along = r.left - p.left;
            across = r.top - p.top;
        } else {
            along = r.top - p.top;
            across = p.right - r.right;
        }
        m_startLocation.lineStart = static_cast<DWORD>(UnscaleByDamped(along));
        m_startLocation.crossStart = static_cast<DWORD>(UnscaleByDamped(across));
        m_startLocation.startFlag = m_contentsPanel->m_panesOn ? 1 : 0;
        // The offsets above are valid: a position restored from this start comes back at them.
        m_startLocation.marker = 1;
    }
    if (m_lastItem)
        FillLocation(m_lastItem, &m_endLocation, true);
    if (!m_firstItem || !m_lastItem) {
        std::memset(&m_startLocation, 0, sizeof m_startLocation);
        std::memset(&m_endLocation, 0, sizeof m_endLocation);
        m_startLocation.pageId = m_pageId;
        m_endLocation.pageId = m_pageId;
    }
    CollectButtons();
}

int CRenderScreen::FillLocation(CRenderItem* item, SRenderLocation* location, bool end)
{
    if (!item || !location)
        return 0;
    std::memset(location, 0, sizeof *location);
    location->pageId = m_pageId;

    if (CRenderControl* control = AsControl(item)) {
        location->charOffset = static_cast<DWORD>(control->m_source);
    } else if (CRenderBlock* block = AsBlock(item)) {
        if (block->m_blockKind == BlockKind::kFiller)
            location->charOffset = block->m_sourceId;
    } else if (CRenderKoma* koma = AsKoma(item)) {
        if (koma->m_komaKind == KomaKind::kRuby) {
            POSITION pos;
            CRenderWindow* child = end ? koma->GetLastWindowChild(pos) : koma->GetFirstWindowChild(pos);
            if (CRenderParts* part = AsParts(child))
                location->charOffset = PartValue(part, end);
        } else if (koma->m_komaKind == KomaKind::kPlot) {
            const auto* plot = static_cast<CRenderKomaPlot*>(koma);
            DWORD value = koma->m_sourceId;
            if (end) {
                if (plot->m_textFlag) {
                    value += 10;
                } else {
                    DWORD length = 0;
                    const SRenderElement* e = koma->m_sourceElement ? koma->m_sourceElement->element : nullptr;
                    if (e && e->IsTag(KVF_TAG_PLOT) && e->GetParam())
                        length = static_cast<const KVFPlotRecord*>(e->GetParam())->length;
                    value += length + 14;
                }
            }
            location->charOffset = value;
        }
    } else if (CRenderParts* part = AsParts(item)) {
        location->charOffset = part->m_sourceId;
    }

    CRenderWindow* window = AsWindow(item);
    if (!window)
        return 1;
    if (CRenderBlock* parent = AsBlock(window->m_parent); parent && parent->IsTextBox())
        location->textObjectId = static_cast<CRenderTextBox*>(parent)->m_textObjectId;

    // The enclosing objects, outermost first. A location has room for three: an item nested
    // deeper keeps the three outermost, which are the blocks the paginator finds again first.
    std::vector<DWORD> ids;
    for (CRenderWindow* w = window->m_parent; w && !w->IsScreen(); w = w->m_parent)
        if (w->m_sourceId != 0 && w->m_sourceId != m_pageId)
            ids.push_back(w->m_sourceId);
    size_t count = 0;
    for (auto it = ids.rbegin(); it != ids.rend() && count < 3; ++it)
        location->objectIds[count++] = *it;
    if (CRenderBlock* block = AsBlock(item); block && block->m_blockKind != BlockKind::kFiller && count < 3)
        location->objectIds[count] = block->m_sourceId;
    return 1;
}

CRenderItem* CRenderScreen::FindByLocation(const SRenderLocation& location)
{
    return m_contentsPanel ? m_contentsPanel->FindByLocation(location, 0) : nullptr;
}

// ---- buttons -----------------------------------------------------------------------------------

void CRenderScreen::CollectButtons()
{
    m_buttonList.RemoveAll();
    for (CRenderContentsPanel* panel : {static_cast<CRenderContentsPanel*>(m_drawnHeader), m_contentsPanel,
                                        static_cast<CRenderContentsPanel*>(m_drawnFooter)}) {
        if (!panel)
            continue;
        panel->RebuildButtonRegions();
        for (POSITION pos = panel->m_buttons.GetHeadPosition(); pos;)
            m_buttonList.AddTail(panel->m_buttons.GetNext(pos));
    }
}

void CRenderScreen::RefreshButtonLists()
{
    CRenderContentsPanel* panels[] = {m_drawnHeader, m_contentsPanel, m_drawnFooter};
    for (CRenderContentsPanel* panel : panels)
        if (panel)
            panel->RebuildButtonRegions();
    // A rebuild deletes the buttons that lost all their parts: the screen's list must not keep them.
    for (POSITION pos = m_buttonList.GetHeadPosition(); pos;) {
        const POSITION at = pos;
        CRenderButtonInfo* button = m_buttonList.GetNext(pos);
        bool alive = false;
        for (CRenderContentsPanel* panel : panels)
            if (panel && panel->m_buttons.Find(button))
                alive = true;
        if (!alive)
            m_buttonList.RemoveAt(at);
    }
}

CRenderButtonInfo* CRenderScreen::ButtonAtPoint(POINT point, CRenderParts** part)
{
    if (part)
        *part = nullptr;
    for (POSITION pos = m_buttonList.GetHeadPosition(); pos;) {
        CRenderButtonInfo* button = m_buttonList.GetNext(pos);
        if (CRenderParts* hit = button->HitTestButton(point)) {
            if (part)
                *part = hit;
            return button;
        }
    }
    return nullptr;
}

POSITION CRenderScreen::FindButtonNode(CRenderButtonInfo* button) const
{
    return button ? m_buttonList.Find(button) : nullptr;
}

POSITION CRenderScreen::FirstShownButton() const
{
    for (POSITION pos = m_buttonList.GetHeadPosition(); pos;) {
        const POSITION at = pos;
        if (m_buttonList.GetNext(pos)->m_shown)
            return at;
    }
    return nullptr;
}

POSITION CRenderScreen::LastShownButton() const
{
    for (POSITION pos = m_buttonList.GetTailPosition(); pos;) {
        const POSITION at = pos;
        if (m_buttonList.GetPrev(pos)->m_shown)
            return at;
    }
    return nullptr;
}

CRenderButtonInfo* CRenderScreen::NextShownButton(POSITION& position) const
{
    while (position) {
        CRenderButtonInfo* button = m_buttonList.GetNext(position);
        if (button->m_shown)
            return button;
    }
    return nullptr;
}

CRenderButtonInfo* CRenderScreen::PreviousShownButton(POSITION& position) const
{
    while (position) {
        CRenderButtonInfo* button = m_buttonList.GetPrev(position);
        if (button->m_shown)
            return button;
    }
    return nullptr;
}

CRenderButtonInfo* CRenderScreen::GetShownButton(POSITION node) const
{
    if (!node)
        return nullptr;
    CRenderButtonInfo* button = m_buttonList.GetAt(node);
    return button->m_shown ? button : nullptr;
}

// ---- hits --------------------------------------------------------------------------------------

CRenderWindow* CRenderScreen::HitTest(POINT point, int mode)
{
    CRenderWindow* current = m_currentContainer;
    return current ? current->HitTest(point, mode) : nullptr;
}

CRenderParts* CRenderScreen::FindEither(const CRenderItem* a, const CRenderItem* b)
{
    CRenderParts* panels[] = {m_currentContainer, m_drawnHeader, m_drawnFooter};
    for (CRenderParts* panel : panels)
        if (panel)
            if (CRenderParts* found = panel->FindEither(a, b))
                return found;
    return nullptr;
}

// ---- timed controls ----------------------------------------------------------------------------

void CRenderScreen::RearmFiredControls()
{
    CRenderContainer* trees[] = {m_contentsPanel, m_drawnHeader, m_drawnFooter};
    while (!m_firedControls.IsEmpty()) {
        CRenderItem* control = m_firedControls.RemoveHead();
        // Only a control still in the tree is touched; one deleted with a relaid block is gone.
        for (CRenderContainer* tree : trees)
            if (tree && tree->ContainsItem(control)) {
                control->m_active = 1;
                break;
            }
    }
}

// ---- drawing -----------------------------------------------------------------------------------

DWORD CRenderScreen::Draw(DWORD flags)
{
    // Headers and footers are drawn at 100 % and never highlighted.
    const SRatio scale = GetTextScale();
    SetTextScale(SRatio{1, 1});
    for (CRenderHeaderFooter* panel : {m_drawnHeader, m_drawnFooter}) {
        if (!panel || m_bookEnd)
            continue;
        const bool highlight = GetHighlightMode() > 0;
        SetHighlightMode(-1);
        panel->m_parent = this;
        panel->Draw(flags);
        SetHighlightMode(highlight ? 1 : -1);
    }
    SetTextScale(scale);

    if (!m_contentsPanel)
        return RenderStatus::kDone;

    const auto clearShownMarks = [this]() {
        for (POSITION pos = m_contentsPanel->m_buttons.GetHeadPosition(); pos;)
            m_contentsPanel->m_buttons.GetNext(pos)->m_shown = 0;
    };
    if (flags & DrawFlag::kResetRead) {
        const WORD options = GetShowOrderOptions();
        if (options & 2)
            ShowAllSteps();
        else if (options & 1)
            RestartShowOrder();
        clearShownMarks();
    } else if (flags & DrawFlag::kResetUnread) {
        RestartShowOrder();
        clearShownMarks();
    }

    IRenderController* controller = GetReaderController();
    const bool stepping = HasShowOrder() &&
                          ((flags & DrawFlag::kNextStep) ||
                           (m_showOrderPending && !(flags & (DrawFlag::kResetUnread | DrawFlag::kResetRead)))) &&
                          controller && controller->IsInteractive();
    DWORD status = RenderStatus::kDone;
    if (stepping) {
        m_showOrderPending = 0;
        for (;;) {
            const SShowOrder* entry = CurrentShowOrderEntry();
            if (!entry) {
                status = m_contentsPanel->Draw(flags);
                break;
            }
            if (entry->tag == KVF_TAG_SHOW_BLOCK) {
                ShowBlocksWithId(entry->value, false);
                TakeShowOrderEntry();
                continue;
            }
            // A wait before blocks that are not on this screen waits for nothing.
            const SShowOrder* next = PeekNextShowOrderEntry();
            if (next && next->tag == KVF_TAG_SHOW_BLOCK && !ShowBlocksWithId(next->value, true)) {
                TakeShowOrderEntry();
                continue;
            }
            status = m_contentsPanel->Draw(flags);
            if (!RenderStatus::IsNegative(status)) {
                controller->SetPending(kShowOrderStep, nullptr);
                controller->ShowWaitSign(static_cast<int>(entry->value));
            }
            TakeShowOrderEntry();
            break;
        }
        if (CurrentShowOrderEntry())
            status |= RenderStatus::kFull;
    } else {
        status = m_contentsPanel->Draw(flags);
    }
    if (!(flags & DrawFlag::kPagePicture))
        DrawBookmarkMark();
    return status;
}

void CRenderScreen::DrawBookmarkMark()
{
    if (!GetStartLocation() || !GetEndLocation())
        return;
    IRenderDrawContext* context = GetDrawContext();
    gfx::Bitmap* target = GetDrawTarget(this);
    if (!context || !target)
        return;
    SRenderLocation range[2];
    range[0] = m_startLocation;
    if (!m_previousScreen) {
        // The first screen of a page covers the page from where the reader is.
        const IRenderController* controller = GetReaderController();
        if (const SRenderLocation* current = controller ? controller->GetCurrentLocation() : nullptr)
            range[0] = *current;
    }
    range[1] = m_endLocation;
    context->DrawBookmarkCorner(target, target != GetFirstDrawTarget(), range);
}
