// Fuzz target: the pagination of a page into screens. The input is one book object as FuzzObject
// takes it (the first byte picks its type, the rest follows its first tag), placed into a small
// valid book whose page links it. The host page, and the object itself when it is a page, are
// paginated from both sides; then again with the start of the last screen as the target, which
// forces a break there. Every run must end, whatever the statuses of the elements, and a run that
// pauses after every screen must give as many screens as the run over the whole page. Run with
// --write-seeds=DIR once to get a starting corpus.
#include "bookfile/KVFReader.h"
#include "bookfile/fuzz/FuzzBooks.h"
#include "page/RenderPaginator.h"
#include "page/RenderScreen.h"
#include "page/RenderScreenAttr.h"
#include "render/KVFBmpMemManager.h"
#include "render/RenderState.h"

#include <cstdlib>

namespace {

// The screens of the page laid out one at a time; -1 when the run fails.
INT_PTR PaginateLazily(CRenderPaginator& paginator, DWORD pageId, int32_t side, CRenderScreenAttr* attr)
{
    CRenderScreenList screens;
    int result = paginator.StartPagination(screens, nullptr, pageId, side, paginator.BuildPageElements(pageId), attr,
                                           nullptr, true, 1);
    while (result == CRenderPaginator::kPaginationPaused)
        result = paginator.ResumePagination(1);
    const INT_PTR count = result == CRenderPaginator::kPaginationDone ? screens.GetCount() : -1;
    CRenderPaginator::DeleteScreens(screens);
    return count;
}

constexpr DWORD kHostPageId = 10;

void Paginate(CRenderPaginator& paginator, DWORD pageId, int32_t side, SRenderLocation* target)
{
    CRenderScreenAttr* attr = paginator.CreateScreenAttr(pageId, 1, 100);
    if (!attr)
        return;
    attr->AddRef();
    SRenderElementNode* head = paginator.BuildPageElements(pageId);
    if (head) {
        CRenderScreenList screens;
        SetTextScale(SRatio{1, 1});
        if (paginator.PaginatePage(screens, nullptr, pageId, side, head, attr, target, true) && !target &&
            !screens.IsEmpty()) {
            SRenderLocation last = screens.GetTail()->m_startLocation;
            const INT_PTR whole = screens.GetCount();
            SetTextScale(SRatio{1, 1});
            if (PaginateLazily(paginator, pageId, side, attr) != whole)
                std::abort();
            CRenderPaginator::DeleteScreens(screens);
            CRenderPaginator::FreeElements(&head);
            attr->Release();
            if (last.pageId != 0)
                Paginate(paginator, pageId, side, &last);
            return;
        }
        CRenderPaginator::DeleteScreens(screens);
        CRenderPaginator::FreeElements(&head);
    }
    attr->Release();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    WriteObjectSeedsIfAsked(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzOpenHostBook book(data, size);
    if (!book.IsOpen())
        return 0;
    CKVFReader& reader = book.reader();

    static CKVFBmpMemManager manager(nullptr);
    SetBookReader(&reader);
    SetDrawContext(&manager);
    SetBaseUnit(720);
    CRenderPaginator paginator;
    paginator.Init(&reader, &manager);
    // A small limit keeps each run short; the limit's path is the same at any size.
    paginator.m_elementLimit = 20000;
    for (DWORD id : {kHostPageId, kFuzzObjectId})
        for (int32_t side : {0, 1})
            Paginate(paginator, id, side, nullptr);
    ResetRenderGlobals();
    return 0;
}
