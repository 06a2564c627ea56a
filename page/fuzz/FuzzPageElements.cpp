// Fuzz target: the element list and screen attributes of a page. The input is one book object as
// FuzzObject takes it (the first byte picks its type, the rest follows its first tag), placed
// into a small valid book whose page links it; the object may link itself, the page or the
// book's other objects. The page's element list is built and freed, and its screen attributes
// loaded. Run with --write-seeds=DIR once to get a starting corpus.
#include "bookfile/KVFHeldObject.h"
#include "bookfile/KVFPage.h"
#include "bookfile/KVFReader.h"
#include "bookfile/fuzz/FuzzBooks.h"
#include "page/RenderPaginator.h"
#include "page/RenderScreenAttr.h"
#include "render/KVFBmpMemManager.h"
#include "render/RenderState.h"

namespace {

constexpr DWORD kHostPageId = 10;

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
    SetBookReader(&reader);

    static CKVFBmpMemManager manager(nullptr);
    CRenderPaginator paginator;
    paginator.Init(&reader, &manager);
    // A small limit keeps each run short; the limit's path is the same at any size.
    paginator.m_elementLimit = 20000;
    for (DWORD id : {kHostPageId, kFuzzObjectId}) {
        SRenderElementNode* head = paginator.BuildPageElements(id);
        CRenderPaginator::FreeElements(&head);
        CKVFHeldObject page(&reader, id);
        if (auto* loaded = page.As<CKVFPage>()) {
            CRenderScreenAttr attr;
            attr.LoadPageAttr(loaded, loaded->m_type == KVF_TYPE_WINDOW);
        }
    }
    ResetRenderGlobals();
    return 0;
}
