// The paginator's screens: the attribute record of a page, new and blank screens, the chain of
// screens of a page and their deletion.
#include "page/RenderPaginator.h"

#include "bookfile/KVFBookAtr.h"
#include "bookfile/KVFFile.h"
#include "bookfile/KVFHeldObject.h"
#include "bookfile/KVFPage.h"
#include "bookfile/KVFReader.h"
#include "page/RenderScreen.h"
#include "page/RenderScreenAttr.h"

#include <new>

namespace {

int32_t PageCount(const CKVFPageTree* pageTree)
{
    // A missing tree or id list counts as zero pages.
    return pageTree && pageTree->m_pPageIds ? pageTree->m_pPageIds->count : 0;
}

} // namespace

// Builds the record from the page object, which stays held until the return. An id that does not
// resolve to a page gives null, as does a failed allocation.
CRenderScreenAttr* CRenderPaginator::CreateScreenAttr(DWORD pageId, int32_t pageIndex, SHORT zoomPercent)
{
    CKVFHeldObject held(m_pReader, pageId);
    CKVFPage* page = held.As<CKVFPage>();
    if (!page)
        return nullptr;
    auto* attr = new (std::nothrow) CRenderScreenAttr;
    if (!attr)
        return nullptr;
    attr->LoadPageAttr(page, page->m_type == KVF_TYPE_WINDOW);
    attr->m_zoomPercent = zoomPercent;
    attr->m_pageIndex = pageIndex;
    attr->m_parentPageTreeId = page->m_parentPageTreeId;
    return attr;
}

// Returns a screen already appended to `screens`, or null with the list unchanged.
CRenderScreen* CRenderPaginator::CreateScreen(CRenderScreenList& screens, int32_t side, DWORD pageId,
                                              CRenderScreenAttr* attr)
{
    auto* screen = new (std::nothrow) CRenderScreen;
    if (!screen)
        return nullptr;
    int32_t width = 0, height = 0;
    // The page's own window size counts only when both sides are nonzero; a width without a height
    // falls back to the book's size for both.
    if (attr && attr->m_windowWidth != 0 && attr->m_windowHeight != 0) {
        width = attr->m_windowWidth;
        height = attr->m_windowHeight;
    } else {
        GetBookScreenSize(m_pReader, width, height);
    }
    screen->SetLayoutRect(RECT{0, 0, width * CRenderScreenAttr::kUnit, height * CRenderScreenAttr::kUnit});
    screen->m_pageId = pageId;
    screen->m_paginator = this;
    // The screen joins the list only after its page has begun, so on failure nothing else refers
    // to it and it is deleted here.
    if (!screen->BeginPage(side, attr)) {
        delete screen;
        return nullptr;
    }
    screens.AddTail(screen);
    return screen;
}

CRenderScreen* CRenderPaginator::CreateBlankScreen(CRenderScreenList& screens, int32_t side, DWORD pageId,
                                                   CRenderScreenAttr* attr, const CKVFPageTree* pageTree)
{
    if (!attr)
        return nullptr;
    CRenderScreen* screen = CreateScreen(screens, side, pageId, attr);
    if (!screen)
        return nullptr;
    // The blank before the book's first page and the one after its last.
    const bool beforeFirst = attr->m_pageIndex <= 0 && side == 0;
    // Page indexes start at 0: in a tree of 10 pages, index 9 on side 1 is after the last.
    const bool afterLast = pageTree && attr->m_pageIndex + 1 == PageCount(pageTree) && side == 1;
    if (beforeFirst || afterLast)
        screen->m_bookEnd = 1;
    screen->MarkBlank();
    return screen;
}

CRenderScreen* CRenderPaginator::CreateBlankScreenLike(CRenderScreenList& screens, int32_t side, CRenderScreen* model,
                                                       const CKVFPageTree* pageTree)
{
    if (!model)
        return nullptr;
    CRenderScreen* screen = CreateBlankScreen(screens, side, model->m_pageId, model->m_attr, pageTree);
    // A screen here means the model has an attribute record, since CreateBlankScreen returns null
    // without one.
    if (screen && model->m_attr->m_blankPageStyle != 0) {
        screen->AttachOddHeader(model->m_oddHeader);
        screen->AttachEvenHeader(model->m_evenHeader);
        screen->AttachOddFooter(model->m_oddFooter);
        screen->AttachEvenFooter(model->m_evenFooter);
    }
    return screen;
}

int CRenderPaginator::DeleteScreens(CRenderScreenList& screens)
{
    // Each screen is unlinked before it is deleted, so the list never holds a deleted one.
    while (!screens.IsEmpty())
        delete screens.RemoveHead();
    return 0;
}

// Moves `current` and `side` on to the screen to fill next. Returns 0 when a screen cannot be
// created; `current` then stays as it was, but `side` may already have changed.
int CRenderPaginator::NextScreen(CRenderScreenList& screens, CRenderScreen*& current, int32_t& side, DWORD pageId,
                                 CRenderScreenAttr* attr, bool breakBefore)
{
    if (!current) {
        current = CreateScreen(screens, side, pageId, attr);
        return current ? 1 : 0;
    }
    // This comes before the break test, so an empty screen is reused on its present side even when
    // a break is asked for.
    if (current->IsEmpty()) {
        // Nothing shows yet: the screen starts over instead of leaving an empty one behind.
        current->CarryOver(current);
        current->ClearNesting();
        return 1;
    }
    if (breakBefore) {
        if (side == 0) {
            // The target begins a pair: the facing side of this one stays blank.
            CRenderScreen* blank = CreateScreen(screens, 1, pageId, attr);
            if (!blank)
                return 0;
            // The blank goes into the list between the two screens but not into their chain, which
            // links `current` directly to `next`.
            blank->MarkBlank();
        }
        side = 0;
    } else {
        // Without a break the sides alternate: 0, 1, 0.
        side = side == 1 ? 0 : 1;
    }
    CRenderScreen* next = CreateScreen(screens, side, pageId, attr);
    if (!next)
        return 0;
    // The state is taken from the old screen before `current` is moved to the new one.
    next->CarryOver(current);
    current->m_nextScreen = next;
    next->m_previousScreen = current;
    current = next;
    return 1;
}
