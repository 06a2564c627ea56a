// The screen: drawing it, its bookmark mark, and arming its timed controls again.
#include "page/RenderScreen.h"

#include "page/RenderScreenAttr.h"
#include "render/RenderButtonInfo.h"
#include "render/RenderController.h"
#include "render/RenderDrawContext.h"
#include "render/RenderHeaderFooter.h"
#include "render/RenderState.h"

namespace {

constexpr int kShowOrderStep = 2; // the controller's pending action of a show-order wait

} // namespace

// Drains the list, so a control is handled once and the list is empty afterwards. The stored
// pointer is followed only after ContainsItem has found it in one of the trees, and an entry found
// in none is dropped.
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

// The returned status comes from the contents panel alone; what the header and footer draws answer
// is ignored.
DWORD CRenderScreen::Draw(DWORD flags)
{
    // Headers and footers are drawn at 100 % and never highlighted.
    const SRatio scale = GetTextScale();
    // The text scale is shared state, so it must be put back before the contents panel is drawn,
    // or the contents would come out at 1/1 too.
    SetTextScale(SRatio{1, 1});
    for (CRenderHeaderFooter* panel : {m_drawnHeader, m_drawnFooter}) {
        if (!panel || m_bookEnd)
            continue;
        // Only on or off is remembered here: a mode above 0 comes back as 1, and 0 or less comes
        // back as -1.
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
    // The read reset wins when both reset flags are given. Within it, option bit 2 wins over bit
    // 1, so options 3 shows all steps instead of restarting the order.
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
    // A pending step goes on by itself only without a reset flag, while kNextStep steps even
    // together with one. Without an interactive controller the panel is drawn once and no wait is
    // set.
    const bool stepping = HasShowOrder() &&
                          ((flags & DrawFlag::kNextStep) ||
                           (m_showOrderPending && !(flags & (DrawFlag::kResetUnread | DrawFlag::kResetRead)))) &&
                          controller && controller->IsInteractive();
    DWORD status = RenderStatus::kDone;
    if (stepping) {
        m_showOrderPending = 0;
        // Takes entries until one wait has been drawn or the list runs out. With block A, wait 5,
        // block B, and B on this screen, one call shows A, draws, sets the wait with 5 and takes
        // it; B is left for the next stepping call.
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
            // Drawn before the wait is set, so the blocks shown so far are visible while it runs.
            // A negative status sets no wait.
            status = m_contentsPanel->Draw(flags);
            if (!RenderStatus::IsNegative(status)) {
                controller->SetPending(kShowOrderStep, nullptr);
                controller->ShowWaitSign(static_cast<int>(entry->value));
            }
            TakeShowOrderEntry();
            break;
        }
        // Entries left over are reported as a full screen, so the caller can tell that this screen
        // has more to show.
        if (CurrentShowOrderEntry())
            status |= RenderStatus::kFull;
    } else {
        status = m_contentsPanel->Draw(flags);
    }
    // A page picture is drawn without the bookmark mark.
    if (!(flags & DrawFlag::kPagePicture))
        DrawBookmarkMark();
    return status;
}

void CRenderScreen::DrawBookmarkMark()
{
    // Both getters answer null while the page id is 0, so nothing is marked before
    // ComputeLocations has filled the two ends.
    if (!GetStartLocation() || !GetEndLocation())
        return;
    IRenderDrawContext* context = GetDrawContext();
    gfx::Bitmap* target = GetDrawTarget(this);
    if (!context || !target)
        return;
    // Works on a copy, so putting in the reader's position below leaves m_startLocation as it was.
    // Without a controller or a current location the computed start stays.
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
