// Fuzz target: a whole book file. It is opened header-only and as a reader with and without
// preloading; every object of its table is loaded in each load mode, every stream read through a
// stream cursor, reading positions converted and a search started and run.
// Run with --write-seeds=DIR once to get a starting corpus of books from the book builder.
#include "bookfile/KVFFile.h"
#include "bookfile/KVFObject.h"
#include "bookfile/KVFPositionResolver.h"
#include "bookfile/KVFReader.h"
#include "bookfile/KVFTextFinder.h"
#include "bookfile/fuzz/FuzzBooks.h"
#include "platform/Message.h"

#include <vector>

namespace {

void LoadEveryObject(CKVFReader& reader)
{
    std::vector<DWORD> ids;
    for (DWORD i = 0; i < reader.m_pObjectTable->count; ++i)
        ids.push_back(reader.m_pObjectTable->entries[i].id);
    for (DWORD id : ids)
        ExerciseObject(reader, id);
}

// stored: a reading position as a memo file would give it.
void ResolvePositions(CKVFReader& reader, const SStoredLocation& stored)
{
    CKVFPositionResolver resolver;
    if (!resolver.Attach(&reader))
        return;
    SRenderLocation first{};
    resolver.GetFirstPageLocation(&first, TRUE);
    SRenderLocation fromStored{};
    if (resolver.StoredToRender(stored, &fromStored)) {
        int index = 0;
        DWORD last = 0;
        resolver.GetPageNumber(fromStored, &index, &last);
    }
    for (DWORD fraction : {0u, 1u, 2u}) {
        DWORD value = fraction;
        DWORD maximum = 2;
        SRenderLocation at{};
        if (!resolver.LocationFromFraction(&value, &maximum, &at))
            continue;
        int index = 0;
        DWORD last = 0;
        resolver.GetPageNumber(at, &index, &last);
        SStoredLocation roundTrip{};
        SRenderLocation back{};
        if (resolver.RenderToStored(at, &roundTrip))
            resolver.StoredToRender(roundTrip, &back);
        if (at.objectIds[0]) {
            resolver.LocateObject(at.pageId, at.objectIds[0], &back);
            DWORD offset = 0;
            DWORD linked = 0;
            resolver.LinkOffset(at.pageId, at.objectIds[0], &offset);
            resolver.LinkAtOffset(at.pageId, offset, &linked);
        }
    }
    resolver.Detach();
    reader.DiscardPendingException();
}

void Search(CKVFReader& reader)
{
    CKVFPositionResolver resolver;
    SRenderLocation start{};
    if (!resolver.Attach(&reader) || (resolver.GetFirstPageLocation(&start, FALSE), start.pageId == 0))
        return;
    CMessageWindow window;
    window.CreateMessageWindow();
    {
        CKVFTextFinder finder;
        if (tagKVFFindPos* record = finder.Start(&reader, u"ab", 4, &start, window.m_hWnd)) {
            finder.FindAsync(TRUE, record);
            finder.Wait(10000);
        }
        finder.Reset();
    }
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        ;
    reader.DiscardPendingException();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    WriteSeedsIfAsked(*argc, *argv, [] { return NumberedSeeds(SeedBooks()); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzBookFile book(data, size);
    {
        CKVFFile file;
        if (file.Open(book.path())) {
            file.ComputeChecksum();
            file.GetCanonicalName(nullptr);
            file.IsCanonicalName();
        }
    }
    // The last bytes of the input, which the reader does not look at when the table comes before
    // them, double as a stored position.
    SStoredLocation stored{};
    if (size >= SStoredLocation::kSize)
        stored = SStoredLocation::Read(data + size - SStoredLocation::kSize);
    {
        CKVFReader reader;
        if (reader.Open(book.path(), TRUE)) {
            LoadEveryObject(reader);
            ResolvePositions(reader, stored);
            Search(reader);
        }
    }
    // The same beside the preload thread, which builds and caches the objects meanwhile.
    {
        CKVFReader reader;
        if (reader.Open(book.path(), FALSE)) {
            reader.ReleaseObject(reader.GetObject(reader.m_pFileHeader->rootObjectId, KVF_LOAD_NORMAL));
            LoadEveryObject(reader);
            Search(reader);
        }
    }
    return 0;
}
