// The reader: object table checks, loading in each mode, the cache, the pending-exception slot,
// the preload thread and the temporary folder.
#include "bookfile/KVFBlock.h"
#include "bookfile/KVFObjectAccess.h"
#include "bookfile/KVFPage.h"
#include "bookfile/KVFPlaneStream.h"
#include "bookfile/KVFTagCodes.h"
#include "bookfile/KVFTempFolder.h"
#include "bookfile/tests/ReaderTestBook.h"
#include "platform/Exception.h"
#include "platform/FileApi.h"
#include "platform/Thread.h"

#include <thread>

namespace {

// Gives the whole object as bytes: start tag, one margin tag and end tag. It has no stream, so
// loading it depends on the tags alone and tests can append to the bytes or store them under
// another id.
Bytes PageAtrObject(DWORD id, WORD topMargin = 1)
{
    ObjectWriter w(id, KVF_TYPE_PAGE_ATR);
    w.Tag(KVF_TAG_TOP_MARGIN, topMargin);
    return w.End();
}

Bytes PageObject(DWORD id, const std::u16string& text = u"page text")
{
    ObjectWriter w(id, KVF_TYPE_PAGE);
    w.Stream(Utf16Bytes(text), 0x300, kTestKeyBase);
    return w.End();
}

// The stream decodes to 2000 bytes, which the image stream test checks again through
// m_decodedLength.
Bytes ImageStreamObject(DWORD id)
{
    ObjectWriter w(id, KVF_TYPE_IMAGE_STREAM);
    w.CountedText(KVF_TAG_OBJECT_NAME, u"pic");
    w.Stream(NoiseBytes(2000), 0x200, kTestKeyBase);
    return w.End();
}

// Takes no lock itself. A caller must hold CKVFReaderLock while a preload thread may still be
// filling entries, or wait until that thread has ended.
DWORD CachedCount(const CKVFReader& reader)
{
    DWORD cached = 0;
    // Each comparison adds 0 or 1, so an empty table gives 0. The table pointer must not be null,
    // which holds after a successful open.
    for (DWORD i = 0; i < reader.m_pObjectTable->count; ++i)
        cached += reader.m_pObjectTable->entries[i].cached != nullptr;
    return cached;
}

// Hands the base constructor a null in place of a temporary folder, so that Open can be tested in
// that state without touching the disk.
class ReaderWithoutTempFolder : public CKVFReader {
public:
    ReaderWithoutTempFolder() : CKVFReader(nullptr) {}
};

} // namespace

// Every case starts from the same three good objects and spoils one thing in the builder. Open
// must then either succeed with a full table or fail and leave the table pointer null.
TEST(KVFReaderTable, ChecksTheObjectTable)
{
    // The lambdas capture nothing, so they convert to plain function pointers; whatever a case
    // needs has to come in through the builder or the layout.
    const struct {
        const char* name;
        void (*damage)(BookBuilder&, const BookLayout&);
        bool opens;
    } cases[] = {
        {"objects that touch", [](BookBuilder&, const BookLayout&) {}, true},
        {"repeated id", [](BookBuilder& b, const BookLayout&) { b.objects[1].id = b.objects[0].id; }, false},
        {"reserved word set", [](BookBuilder& b, const BookLayout&) { b.objects[2].entryReserved = 1; }, false},
        {"overlapping ranges",
         [](BookBuilder& b, const BookLayout& l) { b.objects[1].entryOffset = l.objectOffsets[0] + 2; }, false},
        {"range inside another", [](BookBuilder& b, const BookLayout&) { b.objects[0].entrySize = 200; }, false},
        {"empty entry at the offset of a later one",
         [](BookBuilder& b, const BookLayout& l) {
             // Object 11 now covers no bytes and ends exactly where 12 starts, so the two merely
             // touch. Its former bytes belong to no entry, and the book must open all the same.
             b.objects[0].entryOffset = l.objectOffsets[1];
             b.objects[0].entrySize = 0;
         },
         true},
        {"full entry at the offset of a later empty one",
         [](BookBuilder& b, const BookLayout& l) {
             // Here 12 comes first in the table and has bytes, so it ends beyond the start of 13
             // at the same offset. With equal offsets the order of the entries decides the
             // outcome.
             b.objects[2].entryOffset = l.objectOffsets[1];
             b.objects[2].entrySize = 0;
         },
         false},
        {"table reaching past the end of the file",
         [](BookBuilder& b, const BookLayout&) { b.fileHeader.objectCount = 0x10000000; }, false},
        {"short table", [](BookBuilder& b, const BookLayout&) { b.fileHeader.objectCount = 4; }, false},
        {"no objects", [](BookBuilder& b, const BookLayout&) { b.objects.clear(); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReaderTestBook book;
        for (DWORD id : {11u, 12u, 13u})
            book.builder.AddObject(id, PageAtrObject(id));
        // This first build serves to learn the offsets, which some cases need. The damage must
        // come after it and before Write, which puts the changed builder on disk.
        BookLayout layout;
        book.builder.Build(&layout);
        c.damage(book.builder, layout);
        CKVFReader reader;
        // A failed assertion leaves the whole test, so later cases do not run; the trace above
        // tells which case it was.
        ASSERT_EQ(reader.Open(book.Write().c_str(), TRUE), c.opens ? TRUE : FALSE);
        if (c.opens)
            EXPECT_EQ(reader.m_pObjectTable->count, book.builder.objects.size());
        else
            EXPECT_EQ(reader.m_pObjectTable, nullptr);
    }

    // A table with objects is loaded once; an empty one may be loaded again, and nothing of the
    // first load is left behind (the leak checker watches).
    ReaderTestBook full;
    full.builder.AddObject(11, PageAtrObject(11));
    auto loaded = full.Open();
    EXPECT_FALSE(loaded->LoadObjectTable());
    EXPECT_EQ(loaded->m_pObjectTable->count, 1u);
    ReaderTestBook empty;
    auto emptyReader = empty.Open();
    // Unlike the full table, the empty one reports success on a second load, and a lookup in it
    // gives null.
    EXPECT_TRUE(emptyReader->LoadObjectTable());
    EXPECT_EQ(emptyReader->GetObject(11, KVF_LOAD_NORMAL), nullptr);
}

// An entry that overlaps nothing passes the table check even when the file is too short for it.
// The failure comes when that object is asked for, and the other objects stay usable.
TEST(KVFReaderTable, EntryPastTheEndOfTheFileGivesNoObject)
{
    ReaderTestBook book;
    book.builder.AddObject(11, PageAtrObject(11));
    book.builder.AddObject(12, PageAtrObject(12));
    book.builder.objects[1].entryOffset = 0x7FFFFFF0;
    // Offset plus size is 0xFFFFFFE0, which still fits in 32 unsigned bits but would be negative
    // as a signed number. A bounds check has to cope with both readings.
    book.builder.objects[1].entrySize = 0x7FFFFFF0;
    auto reader = book.Open();
    EXPECT_NE(reader->GetObject(11, KVF_LOAD_NORMAL), nullptr);
    EXPECT_EQ(reader->GetObject(12, KVF_LOAD_NORMAL), nullptr);
}

// All the bad objects share one book with a good one, so each refusal must stay confined to its
// own object and the open itself must succeed.
TEST(KVFReaderObjects, RefusesObjectsThatDoNotMatchTheirEntryOrClass)
{
    ObjectWriter otherId(20, KVF_TYPE_PAGE_ATR);
    ObjectWriter unsupported(22, 15);
    ObjectWriter refusedTag(23, KVF_TYPE_PAGE_TREE);
    refusedTag.Tag(KVF_TAG_TOP_MARGIN, 3);
    ObjectWriter character(24, KVF_TYPE_PAGE_ATR);
    character.Chars(u"x");
    ObjectWriter noEnd(26, KVF_TYPE_PAGE_ATR);
    noEnd.Tag(KVF_TAG_TOP_MARGIN, 3);

    ReaderTestBook book;
    // The bytes name object 20 in their start tag while the table entry says 21.
    book.builder.AddObject(21, otherId.End());
    book.Add(unsupported).Add(refusedTag).Add(character);
    // Written with TagWriter directly, because ObjectWriter would put the start tag in front.
    book.builder.AddObject(25, TagWriter().Tag(KVF_TAG_TOP_MARGIN, 1).Tag(KVF_TAG_OBJECT_END).bytes());
    // Takes the bytes without calling End, so the object stops right after its margin tag.
    book.builder.AddObject(26, noEnd.bytes());
    Bytes trailing = PageAtrObject(27);
    // The entry size grows with these two bytes, so the end tag is reached before the entry is
    // used up.
    trailing.push_back(0);
    trailing.push_back(0);
    book.builder.AddObject(27, trailing);
    book.builder.AddObject(28, PageAtrObject(28));
    auto reader = book.Open();

    const struct {
        DWORD id;
        const char* why;
    } cases[] = {
        {0, "id 0"},
        {99, "not in the table"},
        {21, "first tag names another id"},
        {22, "unsupported type"},
        {23, "tag the class does not take"},
        {24, "character inside an object"},
        {25, "no object start tag"},
        {26, "no end tag"},
        {27, "bytes after the end tag"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(reader->GetObject(c.id, KVF_LOAD_NORMAL), nullptr) << c.why;
    // Loaded last on purpose: nine refused requests must not have spoiled the reader for a good
    // object.
    EXPECT_NE(reader->GetObject(28, KVF_LOAD_NORMAL), nullptr);
}

TEST(KVFReaderObjects, AnObjectWhoseLoadNeedsItselfFails)
{
    // Blocks without a stream take their attribute object as soon as their tags are complete: a
    // link back to the block itself, or round a ring of blocks, would be loaded without end.
    ObjectWriter self(31, KVF_TYPE_BLOCK);
    self.Tag(KVF_TAG_LINK, 31);
    ObjectWriter ringA(32, KVF_TYPE_BLOCK);
    // Loading 32 asks for 33, which asks for 32 again while its load is still running. Starting
    // from 33 meets the same ring from the other side.
    ringA.Tag(KVF_TAG_LINK, 33);
    ObjectWriter ringB(33, KVF_TYPE_BLOCK);
    ringB.Tag(KVF_TAG_LINK, 32);
    ObjectWriter atr(34, KVF_TYPE_BLOCK_ATR);
    atr.Tag(KVF_TAG_BLOCK_WIDTH, 300);
    ObjectWriter linked(35, KVF_TYPE_BLOCK);
    linked.Tag(KVF_TAG_LINK, 34);

    ReaderTestBook book;
    book.Add(self).Add(ringA).Add(ringB).Add(atr).Add(linked);
    auto reader = book.Open();
    for (DWORD id : {31u, 32u, 33u})
        EXPECT_EQ(reader->GetObject(id, KVF_LOAD_NORMAL), nullptr) << id;
    // The cast gives null for a missing object and for one of another class, so the assertion
    // covers both.
    auto* block = dynamic_cast<CKVFBlock*>(reader->GetObject(35, KVF_LOAD_NORMAL));
    ASSERT_NE(block, nullptr);
    // Block 35 has no width tag of its own; the 300 comes from object 34 through the link.
    EXPECT_EQ(block->m_width, 300);
}

TEST(KVFReaderObjects, ALongChainOfLinkedBlocksFailsInsteadOfRecursingWithoutBound)
{
    // Each block without a stream loads the block it links while its own load runs, so a
    // chain as long as the book allows would nest that many loads on the stack.
    constexpr DWORD kChain = 20000;
    // The ids run from 100 to 20099. Each block links the next id, and the last one carries the
    // width in place of a link.
    constexpr DWORD kFirst = 100;
    ReaderTestBook book;
    for (DWORD i = 0; i < kChain; ++i) {
        ObjectWriter block(kFirst + i, KVF_TYPE_BLOCK);
        if (i + 1 < kChain)
            block.Tag(KVF_TAG_LINK, kFirst + i + 1);
        else
            block.Tag(KVF_TAG_BLOCK_WIDTH, 300);
        book.Add(block);
    }
    auto reader = book.Open();
    // The result must be null rather than a block with missing attributes, and the call has to
    // return at all instead of exhausting the stack.
    EXPECT_EQ(reader->GetObject(kFirst, KVF_LOAD_NORMAL), nullptr);

    // A short chain still takes the attributes from its far end.
    auto* near = dynamic_cast<CKVFBlock*>(reader->GetObject(kFirst + kChain - 8, KVF_LOAD_NORMAL));
    // The start is id 20092, so eight blocks and seven links lead to the width in 20099. The
    // failed load before it must leave nothing behind that blocks these objects.
    ASSERT_NE(near, nullptr);
    EXPECT_EQ(near->m_width, 300);
}

// The cache holds one object per entry. A mode decides whether a request may be served from it,
// but a cached object is never replaced by a later load.
TEST(KVFReaderObjects, CachesObjectsAndKeepsTheCachedOneInEveryMode)
{
    ReaderTestBook book;
    book.builder.AddObject(11, PageAtrObject(11));
    book.builder.AddObject(12, PageObject(12));
    auto reader = book.Open();

    CKVFObject* first = reader->GetObject(11, KVF_LOAD_NORMAL);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->m_cached, 1);
    // Releasing a cached object does not delete it: the next request returns the same pointer.
    // Callers can therefore release whatever they got without asking whether it is cached.
    reader->ReleaseObject(first);
    EXPECT_EQ(reader->GetObject(11, KVF_LOAD_NORMAL), first);
    EXPECT_EQ(reader->GetObject(11, KVF_LOAD_LOCKED), first);

    // With the entry already filled, these two modes build a second object that belongs to the
    // caller. It is marked as not cached, and the entry keeps the first one.
    for (int mode : {KVF_LOAD_ALL, KVF_LOAD_LAZY}) {
        CKVFObject* fresh = reader->GetObject(11, mode);
        ASSERT_NE(fresh, nullptr);
        EXPECT_NE(fresh, first);
        EXPECT_EQ(fresh->m_cached, 0);
        EXPECT_EQ(reader->FindCached(11), first);
        reader->ReleaseObject(fresh); // deleted: the sanitizer reports a leak otherwise
    }

    // An object with a stream that is not cached cannot load while the caller holds the lock.
    EXPECT_EQ(reader->GetObject(12, KVF_LOAD_LOCKED), nullptr);
    // The entry for 12 is still empty here, so the lazy object goes into the cache, as the locked
    // request at the end shows. Its stream is unread, and m_access is what later reads go through.
    CKVFObject* lazy = reader->GetObject(12, KVF_LOAD_LAZY);
    ASSERT_NE(lazy, nullptr);
    EXPECT_FALSE(lazy->GetStreamPart()->IsLoaded());
    EXPECT_NE(lazy->GetStreamPart()->m_access, nullptr);
    EXPECT_EQ(reader->GetObject(12, KVF_LOAD_LOCKED), lazy);
}

// Even the normal mode gives each caller an object of its own, so both must be released; otherwise
// they leak.
TEST(KVFReaderObjects, ImageStreamsAreBuiltAnewAndNeverCached)
{
    ReaderTestBook book;
    book.builder.AddObject(17, ImageStreamObject(17));
    auto reader = book.Open();
    CKVFObject* a = reader->GetObject(17, KVF_LOAD_NORMAL);
    CKVFObject* b = reader->GetObject(17, KVF_LOAD_NORMAL);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->m_cached, 0);
    EXPECT_EQ(reader->FindCached(17), nullptr);
    EXPECT_EQ(a->GetStreamPart()->m_decodedLength, 2000u);
    reader->ReleaseObject(a);
    reader->ReleaseObject(b);
    // Releasing null is allowed, so callers need no check after a failed load.
    reader->ReleaseObject(nullptr);
}

// The first call reads the bytes and reports their size; later calls return the same buffer. The
// test does not free it, since it stays with the object.
TEST(KVFReaderObjects, GetDataGivesTheStoredBytesOnce)
{
    ReaderTestBook book;
    Bytes attributes = PageAtrObject(11);
    Bytes page = PageObject(12);
    book.builder.AddObject(11, attributes);
    book.builder.AddObject(12, page);
    auto reader = book.Open();

    CKVFObject* object = reader->GetObject(11, KVF_LOAD_NORMAL);
    int size = 0;
    BYTE* data = object->GetData(reader.get(), &size);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(Bytes(data, data + size), attributes);
    // A value that no size can have, to show that the second call leaves the argument untouched. A
    // caller has to keep the size from its first call.
    int again = -5;
    EXPECT_EQ(object->GetData(reader.get(), &again), data);
    EXPECT_EQ(again, -5);

    // An object with a stream gives its tags up to and including KVF_TAG_STREAM_BEGIN.
    CKVFObject* withStream = reader->GetObject(12, KVF_LOAD_NORMAL);
    data = withStream->GetData(reader.get(), &size);
    ASSERT_NE(data, nullptr);
    // The stream bytes that follow in the file are not part of the result, so the size is smaller
    // than the stored object.
    EXPECT_EQ(size, 20);
    EXPECT_EQ(Bytes(data, data + size), Bytes(page.begin(), page.begin() + 20));
}

// Setting hands the exception over to the slot and taking hands it back, after which the slot is
// empty. An exception is thus owned by one side at a time.
TEST(KVFReaderPending, SlotHoldsOneExceptionAtATime)
{
    ReaderTestBook book;
    book.builder.AddObject(11, PageAtrObject(11));
    auto reader = book.Open();

    EXPECT_EQ(reader->TakePendingException(), nullptr);
    auto* first = new CFileException(CFileException::fileNotFound);
    auto* second = new CFileException(CFileException::accessDenied);
    reader->SetPendingException(first);
    reader->SetPendingException(second); // deletes the first
    CException* taken = reader->TakePendingException();
    EXPECT_EQ(taken, second);
    EXPECT_EQ(reader->TakePendingException(), nullptr);

    // The exception returns to the slot's ownership, so the test must not delete it after the next
    // call has emptied the slot.
    reader->SetPendingException(taken);
    reader->GetObject(11, KVF_LOAD_NORMAL); // a call starts with an empty slot
    EXPECT_EQ(reader->TakePendingException(), nullptr);

    reader->SetPendingException(new CFileException(CFileException::hardIO));
    reader->DiscardPendingException();
    EXPECT_EQ(reader->TakePendingException(), nullptr);
}

TEST(KVFReaderPending, EachThreadHasItsOwnSlot)
{
    ReaderTestBook book;
    book.builder.AddObject(11, PageAtrObject(11));
    auto reader = book.Open();
    auto* own = new CFileException(CFileException::fileNotFound);
    // Filled before the thread starts, so that a slot shared between threads would show up in the
    // first check inside it.
    reader->SetPendingException(own);

    // Another thread's loads and exceptions stay in that thread's slot; what it leaves there is
    // freed with the thread (the leak checker would see it otherwise).
    std::thread other([&] {
        EXPECT_EQ(reader->TakePendingException(), nullptr);
        reader->GetObject(11, KVF_LOAD_NORMAL);
        auto* theirs = new CFileException(CFileException::accessDenied);
        reader->SetPendingException(theirs);
        EXPECT_EQ(reader->TakePendingException(), theirs);
        reader->SetPendingException(theirs);
    });
    // The join comes first so that the other thread has finished all its loads and its cleanup
    // before this slot is looked at.
    other.join();
    EXPECT_EQ(reader->TakePendingException(), own);
    // Whoever takes an exception must delete it.
    own->Delete();
}

namespace {

// A book of many small objects, a few of each kind.
void AddManyObjects(ReaderTestBook& book, DWORD count)
{
    for (DWORD id = 1; id <= count; ++id) {
        // This test has to come before the one for odd ids, since multiples of 50 are even and
        // would otherwise become attribute objects. A count of 200 gives four image streams: 50,
        // 100, 150 and 200.
        if (id % 50 == 0)
            book.builder.AddObject(id, ImageStreamObject(id));
        else if (id % 2)
            book.builder.AddObject(id, PageObject(id));
        else
            book.builder.AddObject(id, PageAtrObject(id));
    }
}

} // namespace

TEST(KVFReaderPreload, LoadsEveryObjectButImageStreams)
{
    ReaderTestBook book;
    AddManyObjects(book, 200);
    CKVFReader reader;
    ASSERT_TRUE(reader.Open(book.Write().c_str(), FALSE));
    // An assertion that ends the test, because waiting on a null handle would return at once and
    // the counts below would mean nothing.
    ASSERT_NE(reader.m_hPreloadThread, nullptr);
    WaitForSingleObject(reader.m_hPreloadThread, INFINITE);
    // 200 objects less the four image streams. The thread has ended, so counting needs no lock.
    EXPECT_EQ(CachedCount(reader), 196u);
    EXPECT_EQ(reader.FindCached(50), nullptr);
    EXPECT_NE(reader.FindCached(51), nullptr);
}

// The preload runs many loads, and each load empties the slot of its own thread. The exception set
// here must survive all of them.
TEST(KVFReaderPreload, LeavesThePendingExceptionOfTheOpenerAlone)
{
    ReaderTestBook book;
    AddManyObjects(book, 2000);
    CKVFReader reader;
    ASSERT_TRUE(reader.Open(book.Write().c_str(), FALSE));
    auto* own = new CFileException(CFileException::fileNotFound);
    {
        // While this lock is held the preload cannot add objects, so the count stays true until
        // the exception is set. The block must end before the wait below, or the thread would
        // never get the lock and the wait would not return.
        CKVFReaderLock lock(&reader);
        ASSERT_LT(CachedCount(reader), 1900u) << "the preload should still have most loads ahead";
        reader.SetPendingException(own);
    }
    WaitForSingleObject(reader.m_hPreloadThread, INFINITE);
    EXPECT_EQ(reader.TakePendingException(), own);
    own->Delete();
}

TEST(KVFReaderPreload, StopsAtTheNextEntry)
{
    ReaderTestBook book;
    AddManyObjects(book, 5000);
    std::string path = book.Write();

    auto reader = std::make_unique<CKVFReader>();
    ASSERT_TRUE(reader->Open(path.c_str(), FALSE));
    DWORD cachedWhenStopped;
    {
        // Flag and count belong under one lock. Without it a load could finish between the two
        // lines and the later comparison would fail.
        CKVFReaderLock lock(reader.get());
        reader->m_stopFlag = 1;
        cachedWhenStopped = CachedCount(*reader);
    }
    reader->StopPreload();
    EXPECT_EQ(reader->m_hPreloadThread, nullptr);
    // Not a single object may be added once the flag is set, even though the thread was waiting
    // for the lock at that moment.
    EXPECT_EQ(CachedCount(*reader), cachedWhenStopped);
    // Of 5000 objects 100 are image streams, so 4900 would mean that the preload had finished
    // before it was stopped.
    EXPECT_LT(cachedWhenStopped, 4900u);

    // Closing or destroying a reader whose thread is still at work waits for it first.
    auto busy = std::make_unique<CKVFReader>();
    ASSERT_TRUE(busy->Open(path.c_str(), FALSE));
    busy->Close();
    EXPECT_EQ(busy->m_hPreloadThread, nullptr);
    // A closed reader can be opened again and gets a new preload thread, which the destructor then
    // has to deal with.
    ASSERT_TRUE(busy->Open(path.c_str(), FALSE));
    busy.reset();
}

// Acquire hands out shared ownership per path: a second call for a live folder returns the same
// object, and the folder on disk lasts as long as the last owner.
TEST(KVFReaderTempFolder, IsSharedByLiveReadersAndRemovedWithTheLast)
{
    TestFolder root;
    CString path(root.File("KVF"));
    auto first = CKVFTempFolder::Acquire(path);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(GetFileAttributesA(path), INVALID_FILE_ATTRIBUTES);
    auto second = CKVFTempFolder::Acquire(path);
    EXPECT_EQ(first, second);

    std::string imported = root.File("KVF/~KVF0000ABCD.tmp");
    HANDLE file = CreateFileA(imported.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // The file was opened without sharing, so an open handle would keep it from being deleted
    // along with the folder.
    CloseHandle(file);

    first.reset();
    EXPECT_NE(GetFileAttributesA(imported.c_str()), INVALID_FILE_ATTRIBUTES);
    // The file is still inside, so removing the folder has to include its contents; a directory
    // that is not empty cannot be removed by itself.
    second.reset();
    EXPECT_EQ(GetFileAttributesA(path), INVALID_FILE_ATTRIBUTES);

    // Every reader of the process shares the default folder.
    CKVFReader a, b;
    EXPECT_EQ(a.GetTempFolder(), b.GetTempFolder());
    EXPECT_GT(a.GetTempFolder().GetLength(), 0);
}

TEST(KVFReaderTempFolder, NoFolderMeansTheBookDoesNotOpen)
{
    TestFolder root;
    std::string blocked = root.File("KVF");
    // A plain file takes the folder's name, so no directory can be created there and Acquire has
    // to return null.
    HANDLE file = CreateFileA(blocked.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
    EXPECT_EQ(CKVFTempFolder::Acquire(CString(blocked)), nullptr);

    ReaderTestBook book;
    book.builder.AddObject(11, PageAtrObject(11));
    ReaderWithoutTempFolder reader;
    // The open reports failure through its result, and the reason waits in the pending slot of the
    // calling thread.
    EXPECT_FALSE(reader.Open(book.Write().c_str(), TRUE));
    CException* error = reader.TakePendingException();
    ASSERT_NE(error, nullptr);
    char text[256] = {};
    EXPECT_TRUE(error->GetErrorMessage(text, sizeof text));
    EXPECT_NE(std::string(text), "");
    error->Delete();
}
