// The view controller draws the current pair into its pane bitmaps and keeps track of the pages
// already read.
#include "page/ScreenViewManager.h"

#include "bookfile/KVFBookAtr.h"
#include "bookfile/KVFTag.h"
#include "page/EBookViewServices.h"
#include "page/RenderScreen.h"
#include "render/KVFBmpMemManager.h"
#include "render/RenderState.h"
#include "render/RenderStatus.h"

namespace {

// Bits in the result of a screen's Draw. A result with this one ends the drawing of the pair, so
// the pages that would follow are not marked as read.
constexpr DWORD kStop = 0x80000000;
// Looked at only after the first pass of the first screen in DrawScreens: 0x80000000 alone ends
// the drawing there, while 0x90000000 lets it go on.
constexpr DWORD kStopButContinue = 0x10000000;
constexpr DWORD kDrawAgain = 0x40000000;
constexpr DWORD kDrawAgainAfterWait = 0x20000000;
// The reset passes: pages already read replay their timed items differently.
constexpr DWORD kResetRead = 0x10E0;
constexpr DWORD kResetUnread = 0x4E0;

} // namespace

// Clears both bitmaps, draws the pair and hands the result to the panes. The results of
// ClearBitmap are stored before the draw targets are set, so the targets name the bitmaps that the
// panes get afterwards. With no first screen or an empty pane nothing is touched.
void CScreenViewManager::Refresh(DWORD flags)
{
    CRenderScreen* first = FirstScreen();
    if (first == nullptr || m_paneWidth <= 0 || m_paneHeight <= 0)
        return;
    PublishRenderState();
    m_secondBitmap = CKVFBmpMemManager::ClearBitmap(m_secondBitmap, m_paneWidth, m_paneHeight);
    m_firstBitmap = CKVFBmpMemManager::ClearBitmap(m_firstBitmap, m_paneWidth, m_paneHeight);
    SetFirstDrawTarget(m_firstBitmap.get());
    SetSecondDrawTarget(m_secondBitmap.get());

    DrawScreens(flags);

    if (m_manager != nullptr) {
        // A split page uses one pane for both halves, so one bitmap is chosen. Reading left to
        // right, the first half is the second bitmap and the second half the first; right to left
        // it is the other way round.
        if (m_status.splitPage) {
            const bool leftToRight = IsLeftToRight() != FALSE;
            const bool firstHalf = m_status.secondHalf == 0;
            gfx::Bitmap* shown = (leftToRight == firstHalf) ? m_secondBitmap.get() : m_firstBitmap.get();
            m_manager->SetPaneBitmap(shown, m_firstPaneSlot);
        } else {
            m_manager->SetPaneBitmap(m_firstBitmap.get(), m_firstPaneSlot);
            m_manager->SetPaneBitmap(m_secondBitmap.get(), m_secondPaneSlot);
        }
    }
    GetCurrentLocation(&m_status.location);
    if (m_view != nullptr)
        m_view->UpdateSlider();
}

// Forgetting the screens drawn last makes DrawScreens run its reset pass and DrawInSlot rearm the
// fired controls, which a plain Refresh of an unchanged pair does not do.
void CScreenViewManager::Redraw()
{
    CancelInteraction(TRUE);
    m_lastDrawnFirst = nullptr;
    m_lastDrawnSecond = nullptr;
    Refresh(0);
}

// Returns 0 for a page up to the furthest one read, 1 for a later page and 2 when the page can't
// be placed. With ids 10, 20, 30 and furthest 20, pages 10 and 20 give 0, 30 gives 1 and 40 gives
// 2.
DWORD CScreenViewManager::PageState(DWORD pageId) const
{
    if (pageId == 0 || m_pageTree == nullptr || m_bookAtr == nullptr || m_pageTree->m_id != m_bookAtr->m_pageTreeId ||
        m_pageTree->m_pPageIds == nullptr)
        return 2;
    const DWORD furthest = m_view != nullptr ? m_view->GetFurthestReadPage() : 0;
    if (pageId == furthest)
        return 0;
    // With no furthest page recorded, every page in the list counts as not yet read.
    bool passedFurthest = furthest == 0;
    const DWORD* ids = m_pageTree->m_pPageIds->Ids();
    for (int i = 0; i < m_pageTree->m_pPageIds->count; ++i) {
        if (ids[i] == pageId)
            return passedFurthest ? 1 : 0;
        if (ids[i] == furthest)
            passedFurthest = true;
    }
    return 2;
}

// Only state 1 moves the mark, so going back to an earlier page never pulls it back.
void CScreenViewManager::NotePageShown(DWORD pageId)
{
    if (IsInteractive() && PageState(pageId) == 1 && m_view != nullptr)
        m_view->SetFurthestReadPage(pageId);
}

void CScreenViewManager::DrawScreens(DWORD flags)
{
    CRenderScreen* a = FirstScreen();
    CRenderScreen* b = SecondScreen();
    if (a == nullptr || b == nullptr)
        return;

    // A new pair or a changed half resets both screens before the real drawing. A page of unknown
    // state is reset like an unread one.
    if (a != m_lastDrawnFirst || (flags & (SVM_DRAW_NEW_PAIR | SVM_DRAW_HALF_CHANGED)) != 0) {
        for (CRenderScreen* s : {a, b})
            s->Draw(PageState(s->m_pageId) == 0 ? kResetRead : kResetUnread);
    }

    bool stopped = false;
    auto stopsAt = [](DWORD r) { return (r & kStop) != 0; };
    // In the coupled case one screen is drawn twice: a first pass, then the other screen, then a
    // full draw on a whitened target. Split pages and page pictures take the plain order below.
    const bool coupled = !m_status.splitPage && IsInteractive() && (b->m_canvasFlags & 1) != 0 &&
                         (a->m_canvasFlags & 3) == 3 && (flags & SVM_DRAW_PAGE_PICTURE) == 0;

    if (coupled && (b->m_canvasFlags & 2) == 0) {
        DWORD r = DrawFirst(a, flags | SVM_DRAW_FIRST_PASS);
        if ((r & kStop) && !(r & kStopButContinue)) {
            stopped = true;
        } else if (stopsAt(DrawSecond(b, flags))) {
            stopped = true;
        } else {
            WhitenTarget(a);
            r = DrawFirst(a, flags);
            // When both screens belong to one page, that page is not finished yet; it is left to
            // the check after the drawing.
            if (stopsAt(r))
                stopped = true;
            else if (a->m_pageId != b->m_pageId)
                NotePageShown(a->m_pageId);
        }
    } else if (coupled) {
        // The result of this first pass is ignored; only the full draws can stop the pair.
        DrawSecond(b, flags | SVM_DRAW_FIRST_PASS);
        if (stopsAt(DrawFirst(a, flags))) {
            stopped = true;
        } else {
            WhitenTarget(b);
            if (a->m_pageId != b->m_pageId)
                NotePageShown(a->m_pageId);
            if (stopsAt(DrawSecond(b, flags)))
                stopped = true;
        }
    } else {
        if (stopsAt(DrawFirst(a, flags))) {
            stopped = true;
        } else {
            if (a->m_pageId != b->m_pageId)
                NotePageShown(a->m_pageId);
            if (stopsAt(DrawSecond(b, flags)))
                stopped = true;
        }
    }
    if (!stopped) {
        // The second screen's page counts as read only if no screen follows it in the list, since
        // its page might go on there.
        POSITION p = m_screens.Find(b);
        if (p != nullptr) {
            m_screens.GetNext(p);
            if (p == nullptr)
                NotePageShown(b->m_pageId);
        }
    }
    m_lastDrawnSecond = b;
    if (m_popupBlock != nullptr)
        m_popupBlock->Draw(flags & ~SVM_DRAW_FIRST_PASS);
}

// The target is matched by address against the two pane bitmaps; a target that is neither leaves
// both as they are.
void CScreenViewManager::WhitenTarget(CRenderScreen* screen)
{
    gfx::Bitmap* target = GetDrawTarget(screen);
    for (std::shared_ptr<gfx::Bitmap>* bitmap : {&m_firstBitmap, &m_secondBitmap})
        if (target != nullptr && bitmap->get() == target)
            *bitmap = CKVFBmpMemManager::ClearBitmap(*bitmap, 0, 0);
}

DWORD CScreenViewManager::DrawFirst(CRenderScreen* screen, DWORD flags)
{
    // The 0 carries no stop bit, so DrawScreens goes on to the second screen, the half on show.
    // DrawSecond answers kStop in the opposite case, which also keeps its page from being noted.
    if (m_status.splitPage && m_status.secondHalf)
        return 0;
    if (m_selectionScreen >= 0) {
        // Where the selection began is found in the list as it is now: trimming pages before the
        // pair shifts the indices recorded when it was picked.
        bool startBefore = false;
        for (POSITION p = m_screens.GetHeadPosition(); p != nullptr;) {
            const CRenderScreen* s = m_screens.GetNext(p);
            if (s == screen)
                break;
            if (s == m_selectionStartScreen) {
                startBefore = true;
                break;
            }
        }
        SetHighlightMode(startBefore ? 1 : -1);
    }
    return DrawInSlot(screen, flags, m_lastDrawnFirst);
}

DWORD CScreenViewManager::DrawSecond(CRenderScreen* screen, DWORD flags)
{
    if (m_status.splitPage && !m_status.secondHalf)
        return kStop;
    // On the page where the selection began the mode is left as it stands, so that a range can run
    // on from the first screen.
    if (m_selectionScreen >= 0 && m_selectionPage != screen->m_pageId)
        SetHighlightMode(-1);
    return DrawInSlot(screen, flags, m_lastDrawnSecond);
}

// The slot is passed by reference, so each side remembers its own last screen and a repaint of the
// same screen rearms nothing.
DWORD CScreenViewManager::DrawInSlot(CRenderScreen* screen, DWORD flags, CRenderScreen*& lastDrawn)
{
    if (screen != lastDrawn)
        screen->RearmFiredControls();
    DWORD r = screen->Draw(flags);
    // The second draw's result replaces the first, so a stop is judged by the repeated drawing.
    if (r & kDrawAgain) {
        if ((r & kDrawAgainAfterWait) && m_view != nullptr)
            m_view->CancelWaitSign(FALSE);
        r = screen->Draw(0);
    }
    screen->RefreshButtonLists();
    lastDrawn = screen;
    return r;
}
