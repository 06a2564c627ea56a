// The view controller's page turns: stepping pair by pair (or half by half in split-page mode),
// laying out the neighbour pages when the screen list runs out, blank facing screens so that each
// page starts where its attributes ask, and trimming pages out of reach.
#include "page/ScreenViewManager.h"

#include "bookfile/KVFBookAtr.h"
#include "bookfile/KVFException.h"
#include "bookfile/KVFHeldObject.h"
#include "bookfile/KVFReader.h"
#include "bookfile/KVFTag.h"
#include "page/EBookViewServices.h"
#include "page/RenderScreen.h"
#include "page/RenderScreenAttr.h"
#include "platform/TextConv.h"
#include "platform/window/MessageBox.h"
#include "platform/window/Window.h"
#include "platform/window/Wnd.h"
#include "render/KVFBmpMemManager.h"
#include "render/RenderButtonInfo.h"

namespace {

constexpr UINT kMessageRangeExceeded = 6411;
constexpr UINT kMessagePageSkipped = 6318;
constexpr WORD kHorizontal = 0x34;
constexpr WORD kVertical = 0x41;

// A pop-up window whose pages run against the book's progression turns the other way.
bool RunsAgainstProgression(const CRenderScreen* screen, bool leftToRight)
{
    if (screen == nullptr || screen->m_attr == nullptr)
        return false;
    const WORD direction = screen->m_attr->m_direction;
    return (leftToRight && direction == kVertical) || (!leftToRight && direction == kHorizontal);
}

bool IsBlank(const CRenderScreen* screen) { return screen != nullptr && (screen->m_flags & RENDER_SCREEN_BLANK) != 0; }

bool IsCut(const CRenderScreen* screen)
{
    return screen != nullptr && (screen->m_flags & RENDER_SCREEN_AT_TARGET) != 0;
}

// The button focus as a page turn finds it: dropped for the turn, put back when the turn fails.
struct SKeptFocus {
    CRenderScreen* screen;
    POSITION position;
    CRenderButtonInfo* button;
    DWORD keyFlags;
    int32_t state;
};

} // namespace

namespace {

SKeptFocus KeepAndDropFocus(CScreenViewManager& c)
{
    SKeptFocus kept{c.m_focusScreen, c.m_focusPosition, c.m_focusButton, c.m_keyFlags,
                    c.m_focusButton != nullptr ? c.m_focusButton->m_state : 0};
    if (c.m_focusButton != nullptr)
        c.m_focusButton->m_state = 0;
    return kept;
}

// Only a button still listed on a screen of the pair's list is given its focus back.
void PutFocusBack(CScreenViewManager& c, const SKeptFocus& kept)
{
    if (kept.button == nullptr || !c.IsListedButton(kept.button))
        return;
    c.m_focusScreen = kept.screen;
    c.m_focusPosition = kept.position;
    c.m_focusButton = kept.button;
    c.m_keyFlags = kept.keyFlags;
    kept.button->m_state = kept.state;
}

} // namespace

void CScreenViewManager::NextPage(BOOL noSwap)
{
    if (!noSwap && IsPopupWindowController() && RunsAgainstProgression(FirstScreen(), IsLeftToRight() != FALSE)) {
        PreviousPage(TRUE);
        return;
    }
    const SKeptFocus kept = KeepAndDropFocus(*this);
    if (StepForward(m_screens, m_current)) {
        if (m_mode != 3)
            m_mode = 0;
    } else {
        PutFocusBack(*this, kept);
        Refresh(0);
    }
}

void CScreenViewManager::PreviousPage(BOOL noSwap)
{
    if (!noSwap && IsPopupWindowController() && RunsAgainstProgression(FirstScreen(), IsLeftToRight() != FALSE)) {
        NextPage(TRUE);
        return;
    }
    const SKeptFocus keptFocus = KeepAndDropFocus(*this);
    const _SVMStatus kept = m_status;
    if (StepBackward(m_screens, m_current)) {
        if (m_mode != 3)
            m_mode = 0;
        return;
    }
    if (IsPopupWindowController()) {
        CancelInteraction(TRUE);
        if (m_view != nullptr && m_view->GetViewWindow() != nullptr) {
            // The view closes the pop-up window when it runs the deferred close.
            ::PostMessage(m_view->GetViewWindow()->GetSafeHwnd(), UM_DEFERRED_ACTION, KVF_TAG_COMMAND_CLOSE_POPUP, 0);
        }
        return;
    }
    if (m_view != nullptr && m_view->ClosePopupPanes())
        return;
    if (kept.returnLocation.pageId != 0) {
        const SHORT percentage = kept.zoomMode ? kept.zoomModePercentage : kept.normalPercentage;
        if (LayoutAt(m_screens, m_current, kept.returnLocation, percentage, FALSE, FALSE)) {
            PushHistory(kept);
            if (m_view != nullptr)
                m_view->SyncMainController(this);
        }
        return;
    }
    PutFocusBack(*this, keptFocus);
    Refresh(0);
}

BOOL CScreenViewManager::ShowHalf(DWORD secondHalf, DWORD flags)
{
    m_status.secondHalf = secondHalf;
    if (m_view != nullptr)
        m_view->SyncMainController(this);
    CancelInteraction(FALSE);
    Refresh(flags);
    return TRUE;
}

BOOL CScreenViewManager::StepForward(CRenderScreenList& screens, POSITION& current)
{
    if (m_status.splitPage && !m_status.secondHalf) {
        if (m_lastDrawnSecond == nullptr)
            return FALSE;
        if (!IsBlank(m_lastDrawnSecond))
            return ShowHalf(1, SVM_DRAW_HALF_CHANGED);
    }
    if (PairState(screens, current) != SVM_PAIR_COMPLETE)
        return FALSE;

    // A damaged book cannot keep this going: every round appends screens or fails.
    for (;;) {
        POSITION next = current;
        screens.GetNext(next);
        if (next != nullptr)
            screens.GetNext(next);
        const int state = PairState(screens, next);
        if (state == SVM_PAIR_COMPLETE)
            break;
        if (m_view != nullptr && m_view->IsQuotationMode() && next == nullptr) {
            AfxMessageBox(kMessageRangeExceeded, MB_ICONEXCLAMATION);
            return FALSE;
        }
        const INT_PTR before = screens.GetCount();
        if (!LoadNextPage(screens, state))
            return FALSE;
        if (screens.GetCount() == before)
            return FALSE;
    }

    if (m_status.splitPage)
        m_status.secondHalf = 0;
    ClosePopupBlock();
    screens.GetNext(current);
    screens.GetNext(current);
    if (m_status.splitPage) {
        if (IsBlank(FirstScreen()))
            m_status.secondHalf = 1;
        if (m_view != nullptr)
            m_view->SyncMainController(this);
    }
    CancelInteraction(FALSE);
    Refresh(0);
    TrimBefore(current);
    return TRUE;
}

BOOL CScreenViewManager::StepBackward(CRenderScreenList& screens, POSITION& current)
{
    // Each round of a natural relayout steps back at most once more; the bound keeps a damaged
    // book from turning for ever.
    for (int round = 0; round < 8; ++round) {
        // The first half is the pair's own first screen: the first slot's last drawn screen may
        // belong to a later pair when this one was entered on its second half.
        if (m_status.splitPage && m_status.secondHalf && PairState(screens, current) == SVM_PAIR_COMPLETE) {
            if (!IsBlank(screens.GetAt(current)))
                return ShowHalf(0, SVM_DRAW_HALF_CHANGED | SVM_DRAW_BACKWARD);
        }
        if (current == nullptr)
            return FALSE;
        for (;;) {
            // The screens before the current pair: two make the pair before complete.
            POSITION probe = current;
            screens.GetPrev(probe);
            const bool one = probe != nullptr;
            const bool two = one && (screens.GetPrev(probe), probe != nullptr);
            if (two)
                break;
            CRenderScreen* head = screens.GetHead();
            if (m_trimmedPage != 0 && head->m_pageId == m_trimmedPage && head->GetStartLocation() != nullptr) {
                // The screens of this page before the list's first were given back: the page is
                // laid out again (as it was, without a target) as far as that screen.
                const SRenderLocation start = *head->GetStartLocation();
                m_trimmedPage = 0;
                if (!LayoutAt(screens, current, start, CurrentPercentage(), TRUE, TRUE))
                    return FALSE;
                continue;
            }
            if (m_view != nullptr && m_view->IsQuotationMode() && !one) {
                AfxMessageBox(kMessageRangeExceeded, MB_ICONEXCLAMATION);
                return FALSE;
            }
            const INT_PTR countBefore = screens.GetCount();
            if (!LoadPreviousPage(screens, one ? SVM_PAIR_FIRST_ONLY : SVM_PAIR_NONE))
                return FALSE;
            if (screens.GetCount() == countBefore)
                return FALSE;
        }
        if (m_status.splitPage)
            m_status.secondHalf = 1;
        ClosePopupBlock();
        screens.GetPrev(current);
        screens.GetPrev(current);
        if (m_status.splitPage) {
            if (IsBlank(SecondScreen()))
                m_status.secondHalf = 0;
            if (m_view != nullptr)
                m_view->SyncMainController(this);
        }
        if (!IsCut(FirstScreen()) && !IsCut(SecondScreen())) {
            CancelInteraction(FALSE);
            Refresh(SVM_DRAW_BACKWARD);
            TrimAfter(current);
            return TRUE;
        }
        // Laid out around a target: the screens before it are shorter than natural ones. Lay the
        // page out naturally at the position shown before this step.
        const SRenderLocation shown = m_status.location;
        if (!LayoutAt(screens, current, shown, CurrentPercentage(), TRUE, FALSE))
            return FALSE;
        if (!SameLocation(m_status.location, shown))
            return TRUE;
    }
    return FALSE;
}

BOOL CScreenViewManager::LoadNextPage(CRenderScreenList& screens, int state)
{
    // The page at the list's end is laid out on as far as the pair needs.
    if (m_paginator.IsPaginating(screens)) {
        if (state == SVM_PAIR_COMPLETE)
            return TRUE;
        PublishRenderState();
        m_pageState = m_runPageState;
        return m_paginator.ResumePagination(state == SVM_PAIR_FIRST_ONLY ? 1 : kScreensPerTurn) !=
               CRenderPaginator::kPaginationFailed;
    }
    m_paginator.EndPagination();
    DWORD pageId = 0;
    const int index = NextPageIndex(screens, &pageId);
    if (state == SVM_PAIR_COMPLETE)
        return TRUE;
    PublishRenderState();
    const CRenderScreen* last = screens.IsEmpty() ? nullptr : screens.GetTail();
    const int32_t side = last != nullptr && last->m_side == 0 ? 1 : 0;

    CRenderScreenAttr* attr = nullptr;
    if (index >= 0) {
        attr = m_paginator.CreateScreenAttr(pageId, index, CurrentPercentage());
        if (attr == nullptr)
            return FALSE;
        attr->AddRef();
    }
    if (state == SVM_PAIR_FIRST_ONLY && (index < 0 || attr->m_spreadCode == 1)) {
        if (attr != nullptr)
            attr->Release();
        return m_paginator.CreateBlankScreenLike(screens, side, screens.GetTail(), m_pageTree) != nullptr;
    }
    if (index < 0)
        return FALSE;

    CRenderPaginator::FreeElements(&m_elements);
    SRenderElementNode* elements = m_paginator.BuildPageElements(pageId);
    m_pageState = PageState(pageId);
    m_runPageState = m_pageState;
    const int ok = elements != nullptr &&
                   m_paginator.StartPagination(screens, m_pageTree, pageId, side, elements, attr, &m_layoutTarget, TRUE,
                                               state == SVM_PAIR_FIRST_ONLY ? 1 : kScreensPerTurn);
    attr->Release();
    m_layoutTarget = SRenderLocation{};
    if (!ok)
        return FALSE;
    if (m_manager != nullptr)
        m_manager->StopSound(1, FALSE);
    return TRUE;
}

BOOL CScreenViewManager::LoadPreviousPage(CRenderScreenList& screens, int state)
{
    if (screens.IsEmpty())
        return FALSE;
    DWORD pageId = 0;
    const int index = PreviousPageIndex(screens, &pageId);
    PublishRenderState();
    if (state == SVM_PAIR_COMPLETE)
        return TRUE;
    CRenderScreen* head = screens.GetHead();

    if (index < 0) {
        if (state != SVM_PAIR_FIRST_ONLY)
            return FALSE;
        CRenderScreenList blank;
        CRenderScreen* made = m_paginator.CreateBlankScreenLike(blank, head->m_side == 0 ? 1 : 0, head, m_pageTree);
        if (made == nullptr)
            return FALSE;
        screens.AddHead(blank.RemoveHead());
        return TRUE;
    }

    // The page's last screen must be the one before the list's first.
    const int32_t wantedLast = head->m_side == 0 ? 1 : 0;
    CRenderScreenList fresh;
    for (int attempt = 0; attempt < 2; ++attempt) {
        CRenderScreenAttr* attr = m_paginator.CreateScreenAttr(pageId, index, CurrentPercentage());
        if (attr == nullptr)
            return FALSE;
        attr->AddRef();
        // The first page of its tree begins after a blank facing screen, as when it is laid out
        // on its own.
        if (index == 0 && attr->m_spreadCode == 0)
            attr->m_spreadCode = 2;
        const SHORT spread = attr->m_spreadCode;
        const bool fixed = spread == 1 || spread == 2;
        // A first guess of the start: pages of one screen end where they start.
        int32_t start = fixed ? (spread == 1 ? 0 : 1) : (attempt == 0 ? wantedLast : 1 - wantedLast);
        CRenderPaginator::FreeElements(&m_elements);
        m_elements = m_paginator.BuildPageElements(pageId);
        m_pageState = PageState(pageId);
        const int ok = m_elements != nullptr && m_paginator.PaginatePage(fresh, m_pageTree, pageId, start, m_elements,
                                                                         attr, &m_layoutTarget, FALSE);
        CRenderPaginator::FreeElements(&m_elements);
        if (!ok) {
            attr->Release();
            CRenderPaginator::DeleteScreens(fresh);
            return FALSE;
        }
        attr->Release();
        if (fresh.IsEmpty())
            return FALSE;
        if (fresh.GetTail()->m_side == wantedLast)
            break;
        if (!fixed && attempt == 0) {
            CRenderPaginator::DeleteScreens(fresh);
            continue;
        }
        CRenderScreen* model = wantedLast == 1 ? fresh.GetTail() : head;
        if (m_paginator.CreateBlankScreenLike(fresh, wantedLast, model, m_pageTree) == nullptr) {
            CRenderPaginator::DeleteScreens(fresh);
            return FALSE;
        }
        break;
    }
    m_layoutTarget = SRenderLocation{};
    while (!fresh.IsEmpty())
        screens.AddHead(fresh.RemoveTail());
    if (m_manager != nullptr)
        m_manager->StopSound(1, FALSE);
    return TRUE;
}

int CScreenViewManager::NextPageIndex(CRenderScreenList& screens, DWORD* pageId)
{
    if (m_pageTree == nullptr || m_pageTree->m_pPageIds == nullptr || pageId == nullptr || screens.IsEmpty())
        return -1;
    const CRenderScreen* last = screens.GetTail();
    const int from = (last->m_attr != nullptr ? last->m_attr->m_pageIndex : -1) + 1;
    return FindLoadablePage(from, +1, pageId);
}

int CScreenViewManager::PreviousPageIndex(CRenderScreenList& screens, DWORD* pageId)
{
    if (screens.IsEmpty())
        return 0;
    if (m_pageTree == nullptr || m_pageTree->m_pPageIds == nullptr || pageId == nullptr)
        return -1;
    const CRenderScreen* first = screens.GetHead();
    const int from = (first->m_attr != nullptr ? first->m_attr->m_pageIndex : 0) - 1;
    return FindLoadablePage(from, -1, pageId);
}

int CScreenViewManager::FindLoadablePage(int from, int step, DWORD* pageId)
{
    const int count = m_pageTree->m_pPageIds->count;
    const DWORD* ids = m_pageTree->m_pPageIds->Ids();
    CException* error = nullptr;
    int answer = -1;
    for (int i = from; i >= 0 && i < count; i += step) {
        CKVFObject* page = m_reader->GetObject(ids[i], KVF_LOAD_NORMAL);
        if (page != nullptr) {
            m_reader->ReleaseObject(page);
            *pageId = ids[i];
            answer = i;
            break;
        }
        if (CException* taken = m_reader->TakePendingException()) {
            if (error != nullptr)
                error->Delete();
            error = taken;
        }
    }
    if (error != nullptr) {
        if (IsInteractive()) {
            if (answer >= 0) {
                AfxMessageBox(kMessagePageSkipped, MB_OK);
            } else {
                char text[256] = {};
                if (error->GetErrorMessage(text, sizeof text, nullptr) && text[0] != 0)
                    AfxMessageBox(Utf8ToUtf16(text).c_str(), MB_OK);
            }
        }
        error->Delete();
    }
    return answer;
}

void CScreenViewManager::TrimBefore(POSITION pairStart)
{
    if (pairStart == nullptr)
        return;
    const DWORD keep = m_screens.GetAt(pairStart)->m_pageId;
    DWORD noted = 0;
    POSITION p = m_screens.GetHeadPosition();
    while (p != nullptr && p != pairStart) {
        POSITION node = p;
        CRenderScreen* s = m_screens.GetNext(p);
        if (s->m_pageId == keep)
            continue;
        if (s->m_pageId != noted) {
            NotePageShown(s->m_pageId);
            noted = s->m_pageId;
        }
        DeleteScreenAt(node);
    }
    // The screens of the page far behind the pair go as well, an even number so that pairs stay
    // pairs: a long page would otherwise keep every screen it was turned through. Stepping back to
    // them lays the page out again.
    int behind = 0;
    for (POSITION q = m_screens.GetHeadPosition(); q != nullptr && q != pairStart; m_screens.GetNext(q))
        ++behind;
    int surplus = behind - kScreensKeptBehind;
    surplus -= surplus % 2;
    for (; surplus > 0; --surplus) {
        DeleteScreenAt(m_screens.GetHeadPosition());
        m_trimmedPage = keep;
    }
}

void CScreenViewManager::TrimAfter(POSITION pairStart)
{
    if (pairStart == nullptr)
        return;
    POSITION p = pairStart;
    m_screens.GetNext(p);
    if (p == nullptr)
        return;
    const DWORD keep = m_screens.GetNext(p)->m_pageId;
    while (p != nullptr) {
        POSITION node = p;
        CRenderScreen* s = m_screens.GetNext(p);
        if (s == nullptr)
            break;
        if (s->m_pageId == keep)
            continue;
        DeleteScreenAt(node);
    }
}

void CScreenViewManager::DeleteScreenAt(POSITION node)
{
    CRenderScreen* s = m_screens.GetAt(node);
    // The page being laid out loses the screen its run goes on from.
    if (s == m_screens.GetTail())
        m_paginator.EndPagination();
    else
        m_paginator.ForgetScreen(s);
    if (s->m_nextScreen != nullptr && s->m_nextScreen->m_previousScreen == s)
        s->m_nextScreen->m_previousScreen = nullptr;
    if (s->m_previousScreen != nullptr && s->m_previousScreen->m_nextScreen == s)
        s->m_previousScreen->m_nextScreen = nullptr;
    if (s == m_lastDrawnFirst)
        m_lastDrawnFirst = nullptr;
    if (s == m_lastDrawnSecond)
        m_lastDrawnSecond = nullptr;
    m_screens.RemoveAt(node);
    delete s;
}
