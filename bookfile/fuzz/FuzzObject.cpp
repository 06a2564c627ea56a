// Fuzz target: one book object. The first input byte picks the object type, the rest is the
// object after its first tag (its tags, parameters and streams). The object is placed into a
// small valid book that links it from its page, so the input reaches the object's parser at
// once; it is loaded in every load mode, its stream read through a stream cursor, and the book
// searched. Run with --write-seeds=DIR once to get a starting corpus.
#include "bookfile/KVFObject.h"
#include "bookfile/KVFPositionResolver.h"
#include "bookfile/KVFReader.h"
#include "bookfile/KVFTextFinder.h"
#include "bookfile/fuzz/FuzzBooks.h"
#include "platform/Message.h"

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
    ExerciseObject(reader, kFuzzObjectId);

    CKVFPositionResolver resolver;
    SRenderLocation start{};
    if (resolver.Attach(&reader)) {
        resolver.GetFirstPageLocation(&start, TRUE);
        DWORD offset = 0;
        resolver.LinkOffset(start.pageId, kFuzzObjectId, &offset);
    }
    if (start.pageId) {
        CMessageWindow window;
        window.CreateMessageWindow();
        {
            CKVFTextFinder finder;
            if (tagKVFFindPos* record = finder.Start(&reader, u"ab", 4, &start, window.m_hWnd)) {
                finder.FindAsync(TRUE, record);
                finder.Wait(10000);
            }
        }
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            ;
    }
    return 0;
}
