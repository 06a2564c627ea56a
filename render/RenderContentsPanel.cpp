// The contents panel: items through the insertion block, overflow into the next pane, growth
// of the insertion block, and the statuses that tell the paginator a screen is full.
#include "render/RenderContentsPanel.h"

#include "bookfile/KVFTagCodes.h"
#include "platform/graphics/GraphicsTypes.h"
#include "render/RenderBrush.h"
#include "render/RenderButtonInfo.h"
#include "render/RenderDrawContext.h"
#include "render/RenderImage.h"
#include "render/RenderPen.h"
#include "render/RenderScopedClip.h"
#include "render/RenderScreenBase.h"
#include "render/RenderState.h"

#include <algorithm>

namespace {

// OnOverflow returns this after it has removed the insertion block that did not fit.
constexpr DWORD kScreenFullAfterCut =
    RenderStatus::kFull | RenderStatus::kNoRetryCount | RenderStatus::kRestartInnermost | RenderStatus::kNoContentYet;

} // namespace

CRenderContentsPanel::CRenderContentsPanel(WORD direction, WORD kind) : CRenderBlock(kind, direction) { m_active = 1; }

CRenderContentsPanel::~CRenderContentsPanel()
{
    // The panel owns its button infos. They go first; the base destructor deletes the child items
    // afterwards.
    while (!m_buttons.IsEmpty())
        delete m_buttons.RemoveHead();
}

// While there is an insertion block, items are passed to it; otherwise the panel takes them
// itself, and a block it takes becomes the insertion block for the items that follow. A negative
// status from either way goes through HandleOverflow, which may turn it into a pane break or a new
// layout.
DWORD CRenderContentsPanel::AddItem(CRenderItem* item)
{
    // With the panel as its own insertion block, the forwarding below would call this method for
    // ever.
    if (m_insertionBlock == this)
        m_insertionBlock = nullptr;
    DWORD result;
    if (CRenderBlock* insertion = m_insertionBlock) {
        result = insertion->AddItem(item);
    } else if (CRenderWindow* window = AsWindow(item)) {
        result = AddWindowItem(window);
        if (result == RenderStatus::kDone)
            if (CRenderBlock* block = AsBlock(window))
                m_insertionBlock = block;
    } else if (CRenderControl* control = AsControl(item)) {
        result = AddControlItem(control);
    } else {
        result = RenderStatus::kNotTaken;
    }
    if (RenderStatus::IsNegative(result)) {
        result = HandleOverflow(result, item);
        // The item will be offered again from the outside, and CRenderContainer::AddItem sets a
        // parent only where there is none, so the old one is cleared here.
        if ((result & RenderStatus::kRestartOutermost) &&
            !(result & (RenderStatus::kLayoutAgain | RenderStatus::kSqueezed)))
            if (CRenderWindow* window = AsWindow(item))
                window->m_parent = nullptr;
    }
    return result;
}

DWORD CRenderContentsPanel::AddControlItem(CRenderControl* control)
{
    switch (control->m_code) {
    case KVF_TAG_LINE_END:
        // The line end only moves the inline position back to the start. The control is deleted
        // although the call succeeds, so the caller must not touch it afterwards; AddItem uses the
        // item again only after a negative status.
        SetInlinePos(0);
        delete control; // not kept
        return RenderStatus::kDone;
    case KVF_TAG_WAIT:
    case KVF_TAG_SOUND_STOP:
        // The owner is set here because the call goes directly to the container's append and skips
        // CRenderBlock::AddControlItem.
        control->m_owner = this;
        return CRenderContainer::AddItem(control);
    default:
        return CRenderBlock::AddControlItem(control);
    }
}

DWORD CRenderContentsPanel::AddText(CRenderItem* lineBreak)
{
    CRenderBlock* insertion = GetInsertionBlock();
    DWORD result = RenderStatus::kDone;
    // A text box breaks its own line; a mini page passes the break on to its own insertion block.
    // The tests against `this` matter: a mini page that is its own innermost block would otherwise
    // call itself without end. Other blocks take no break and give kDone.
    if (insertion != this && insertion->IsTextBox())
        result = insertion->BreakLine(lineBreak);
    else if (insertion != this && insertion->IsMiniPage())
        result = static_cast<CRenderContentsPanel*>(insertion)->AddText(lineBreak);
    if (RenderStatus::IsNegative(result))
        result = HandleOverflow(result, nullptr);
    return result;
}

// The remedies are tried in order: first the next pane, then growing the insertion block. If
// neither works, the status goes back unchanged. A chain member's overflow is not handled here at
// all.
DWORD CRenderContentsPanel::HandleOverflow(DWORD status, CRenderItem* item)
{
    if (status & RenderStatus::kChainMember)
        return status;
    if (StopAtNextPane(status, item))
        return status;
    CRenderBlock* insertion = m_insertionBlock;
    if (insertion && TryGrowCurrent()) {
        if (insertion->IsMiniPage()) {
            // The mini page forgets its own insertion block before the reset, so that the new pass
            // does not go on in a block of the old one.
            insertion->SetInsertionBlock(nullptr, true);
            insertion->ResetLayout();
            insertion->RaiseLayoutStage(3, false);
            // In effect kFull is taken out and kRestartOutermost is set, with the other bits kept.
            // A block that is not a mini page gets kLayoutAgain instead.
            return (status & ~(RenderStatus::kFull | RenderStatus::kRestartOutermost)) |
                   RenderStatus::kRestartOutermost;
        }
        insertion->ResetLayout();
        insertion->RaiseLayoutStage(3, false);
        return (status & ~(RenderStatus::kFull | RenderStatus::kLayoutAgain)) | RenderStatus::kLayoutAgain;
    }
    return status;
}

bool CRenderContentsPanel::StopAtNextPane(DWORD& status, CRenderItem* item)
{
    // The pointer is read before the break, because the stop element and the blank test below
    // concern the block that was current before the pane changed.
    CRenderBlock* insertion = m_insertionBlock;
    if (!TryBreakToNextPane())
        return false;
    if (insertion)
        SetStopElement(insertion->m_sourceElement);
    else if (CRenderParts* parts = AsParts(item))
        SetStopElement(parts->m_sourceElement);
    if (insertion && insertion->IsBlank(false))
        SetLayoutStatus(LayoutStatus::kBlankAfterSplit);
    // The next item then starts fresh in the panel instead of being added to the block just
    // finished.
    m_insertionBlock = nullptr;
    status = (status & ~(RenderStatus::kFull | RenderStatus::kStopped)) | RenderStatus::kStopped;
    return true;
}

bool CRenderContentsPanel::TryBreakToNextPane()
{
    CRenderBlock* b = m_insertionBlock;
    // Without a current block there is nothing to finish, so it is enough to move to the next
    // pane, if there is one.
    if (!b)
        return m_panesOn && HasNextPane() && NextPane();
    RECT r;
    GetRect(r);
    const LONG gap = GetBlockGap();
    const SHORT rule = b->m_attr.ruleCode;
    const RECT& br = b->m_layoutRect;
    // This asks whether a second block of the same width, plus the gap, fits to the left. With
    // left 600, right 1000 and gap 50, 1200 - 1000 - 50 = 150 is where it would start, so a
    // content left of 0 leaves room and one of 200 does not.
    const bool besideVertical = rule == 0x14 && IsVertical() && br.top == r.top && br.bottom == r.bottom &&
                                2 * br.left - br.right - gap >= r.left;
    // The same test downwards: top 0, bottom 400 and gap 50 give 850 as the end of an equal block
    // below, which fits when the content bottom is 1000.
    const bool belowHorizontal = rule == 0x41 && !IsVertical() && br.left == r.left && br.right == r.right &&
                                 2 * br.bottom - br.top + gap <= r.bottom;
    if (besideVertical || belowHorizontal) {
        if (b->Finish(FALSE) != RenderStatus::kDone)
            return false;
        MarkPlaced(TRUE);
        return true;
    }
    // A block whose direction differs from the panel's does not trigger a pane change. A mini page
    // is closed with FinishAll, so that the blocks still open inside it are finished too.
    if (b->GetDirection() == GetDirection() && m_panesOn && HasNextPane()) {
        if (b->IsMiniPage())
            static_cast<CRenderContentsPanel*>(b)->FinishAll(FALSE);
        else
            b->Finish(FALSE);
        return NextPane();
    }
    return false;
}

bool CRenderContentsPanel::TryGrowCurrent()
{
    CRenderBlock* b = m_insertionBlock;
    // A block at stage 3 is not grown again. True is returned only with a current block, which
    // OnOverflow relies on when it uses m_insertionBlock without a test.
    if (!b || b == this || b->m_layoutStage == 3 || (b->IsMiniPage() && b->m_continued))
        return false;
    RECT r;
    GetRect(r);
    RECT grown;
    // The block keeps the edge where it starts and takes the rest of the content rect. In a
    // content rect of 0, 0, 1000, 800, a block at 100, 200, 600, 500 becomes 0, 200, 1000, 800
    // here, and 0, 0, 600, 800 in the vertical case.
    if (!IsVertical() && b->m_attr.ruleCode == 0x21)
        grown = RECT{r.left, b->m_layoutRect.top, r.right, r.bottom};
    else if (IsVertical() && b->m_attr.ruleCode == 0x12)
        grown = RECT{r.left, r.top, b->m_layoutRect.right, r.bottom};
    else
        return false;
    // A new layout in an unchanged rect would overflow again, so this counts as no growth.
    if (b->m_layoutRect == grown)
        return false;
    b->SetLayoutRect(grown);
    b->RaiseLayoutStage(3, false);
    b->m_shrinkToContent = FALSE;
    return true;
}

DWORD CRenderContentsPanel::OnOverflow()
{
    if (GetLayoutStatus() == LayoutStatus::kChildDidNotFit) {
        SetLayoutStatus(LayoutStatus::kNone);
        CRenderBlock* insertion = m_insertionBlock;
        // The pointer is cleared before RemoveItem deletes the block it refers to.
        m_insertionBlock = nullptr;
        if (insertion)
            RemoveItem(insertion);
        return kScreenFullAfterCut;
    }
    if (TryGrowCurrent()) {
        m_insertionBlock->ResetLayout();
        return RenderStatus::kLayoutAgain;
    }
    return RenderStatus::kDone;
}

// One call closes one level: the insertion block if there is one, otherwise the panel itself. An
// insertion block that reports kDone but is not marked finished stays current, so the call has to
// be repeated, as FinishAll does.
DWORD CRenderContentsPanel::Finish(BOOL advanceAfter)
{
    if (m_insertionBlock == this)
        m_insertionBlock = nullptr;
    if (CRenderBlock* b = m_insertionBlock) {
        const DWORD r = b->Finish(advanceAfter);
        if (r == RenderStatus::kDone) {
            if (b->m_finished)
                m_insertionBlock = nullptr;
            AdvancePastContent();
            return RenderStatus::kDone;
        }
        if (r & RenderStatus::kRestartInnermost) {
            // The block has nothing in it, so it is removed before the restart and kNoContentYet
            // is stripped from what the caller sees.
            if (r & RenderStatus::kNoContentYet) {
                m_insertionBlock = nullptr;
                RemoveItem(b);
                return r & ~RenderStatus::kNoContentYet;
            }
            return r;
        }
        if (r & (RenderStatus::kLayoutAgain | RenderStatus::kAccepted))
            return r;
        // OnOverflow gives kDone, which counts as zero here, when it had no remedy. The block's
        // status is then dropped and the finish counts as done.
        if (const DWORD e = OnOverflow())
            return e;
        if (m_insertionBlock == b && b->m_finished)
            m_insertionBlock = nullptr;
        return RenderStatus::kDone;
    }
    if (const DWORD r = CRenderBlock::Finish(advanceAfter))
        return r;
    m_active = 1;
    AdvancePastContent();
    return RenderStatus::kDone;
}

DWORD CRenderContentsPanel::FinishAll(BOOL advanceAfter)
{
    DWORD r = Finish(advanceAfter);
    // Each round works on the insertion block left by the one before. The first status other than
    // kDone ends the loop and is returned, leaving the panel itself open.
    while (r == RenderStatus::kDone && m_insertionBlock) {
        CRenderBlock* before = m_insertionBlock;
        r = Finish(advanceAfter);
        // A finish that leaves the same insertion block would repeat for ever.
        if (r == RenderStatus::kDone && m_insertionBlock == before)
            break;
    }
    if (r != RenderStatus::kDone)
        return r;
    return CRenderBlock::Finish(FALSE);
}

bool CRenderContentsPanel::RemoveItem(CRenderItem* item)
{
    // Null counts as already removed.
    if (!item)
        return true;
    if (m_insertionBlock == this)
        m_insertionBlock = nullptr;
    // The item may lie deeper inside the insertion block, while the generic removal looks at
    // direct children only, so the block is asked first. If it cannot remove the item, the panel
    // tries its own list.
    if (m_insertionBlock && item != m_insertionBlock && m_insertionBlock->ContainsItem(item) &&
        m_insertionBlock->RemoveItem(item))
        return true;
    // The base call deletes the item, so the insertion pointer must not keep it.
    if (item == m_insertionBlock)
        m_insertionBlock = nullptr;
    return CRenderContainer::RemoveItem(item);
}

// This ends the climb through the parents that the base version makes.
void CRenderContentsPanel::GetAvailableRect(RECT& rect) { GetContentRect(rect); }

void CRenderContentsPanel::ClampChildSize(CRenderBlock* child)
{
    // The limit is the panel's own layout rect: in a panel 1000 wide, a natural width of 1200
    // becomes 1000 and one of 300 stays. The three placement overrides below do this before the
    // base placement runs.
    child->m_attr.naturalWidth = std::min(child->m_attr.naturalWidth, m_layoutRect.right - m_layoutRect.left);
    child->m_attr.naturalHeight = std::min(child->m_attr.naturalHeight, m_layoutRect.bottom - m_layoutRect.top);
}

void CRenderContentsPanel::ClearPanes()
{
    if (CRenderScreenBase* screen = GetScreen())
        screen->ClearPaneFlag();
    CRenderBlock::ClearPanes();
}

DWORD CRenderContentsPanel::PlaceTextBlock(CRenderBlock* child)
{
    ClampChildSize(child);
    return CRenderBlock::PlaceTextBlock(child);
}

DWORD CRenderContentsPanel::PlaceMiniPage(CRenderBlock* child)
{
    ClampChildSize(child);
    return CRenderBlock::PlaceMiniPage(child);
}

DWORD CRenderContentsPanel::PlaceBoxBlock(CRenderBlock* child)
{
    ClampChildSize(child);
    return CRenderBlock::PlaceBoxBlock(child);
}

void CRenderContentsPanel::RebuildButtonRegions()
{
    for (POSITION pos = m_buttons.GetHeadPosition(); pos;) {
        const POSITION at = pos;
        CRenderButtonInfo* button = m_buttons.GetNext(pos);
        // A button with no parts left is dropped from the list and deleted; pos has already moved
        // on, so the loop can continue.
        if (button->m_parts.IsEmpty()) {
            m_buttons.RemoveAt(at);
            delete button;
        } else {
            button->BuildHitRegion();
        }
    }
}

void CRenderContentsPanel::DrawBackgroundImage()
{
    CRenderScreenBase* screen = GetScreen();
    const SRenderImage* image = screen ? screen->GetPageBackgroundImage() : nullptr;
    gfx::Bitmap* target = GetDrawTarget(this);
    IRenderDrawContext* context = GetDrawContext();
    // If any of these is absent, no background image is drawn, and that is not an error.
    if (!image || !image->bitmap || !target || !context)
        return;
    gfx::RectF area;
    LayoutRectToPixels(m_layoutRect, area);
    SRenderBrush brush;
    std::shared_ptr<gfx::Bitmap> texture;
    if (!PrepareImageBrush(context, *image, area, brush, texture))
        return;
    SRenderPen none;
    none.Init();
    SRenderPen* oldPen = context->SelectPen(&none);
    SRenderBrush* oldBrush = context->SelectBrush(&brush);
    context->FillRect(target, area, GetDirection());
    // The brush and pen are locals, so the old ones must be selected again before this method
    // returns; otherwise the context would keep pointers to dead objects.
    context->SelectBrush(oldBrush);
    context->SelectPen(oldPen);
}

DWORD CRenderContentsPanel::Draw(DWORD flags)
{
    if (m_drawBackgroundImage && GetDrawContext()) {
        gfx::RectF area;
        LayoutRectToPixels(m_layoutRect, area);
        // The clip lasts until the end of this scope, so it limits the background image but not
        // the block drawing that follows.
        ScopedClip clip(GetDrawContext(), area);
        DrawBackgroundImage();
    }
    return CRenderBlock::Draw(flags);
}
