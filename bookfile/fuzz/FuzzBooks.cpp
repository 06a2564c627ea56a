// Seed books and the temporary book file of the fuzz targets.
#include "bookfile/fuzz/FuzzBooks.h"

#include "bookfile/KVFCurrentReader.h"
#include "bookfile/KVFLocation.h"
#include "bookfile/KVFObject.h"
#include "bookfile/KVFReader.h"
#include "bookfile/KVFStreamCursor.h"
#include "bookfile/KVFTagCodes.h"
#include "bookfile/KVFTempFolder.h"
#include "tests/support/BlockObjectWriter.h"
#include "tests/support/BookBuilder.h"
#include "tests/support/RichPageWriter.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>

// The position in this list is part of the input format: the first byte of an object input selects
// the type by index. Inserting or reordering entries changes what saved inputs mean, while
// appending leaves bytes below the old count as they were.
const std::vector<WORD> kFuzzObjectTypes = {
    KVF_TYPE_PAGE_TREE,  KVF_TYPE_PAGE,      KVF_TYPE_HEADER,      KVF_TYPE_FOOTER,        KVF_TYPE_PAGE_ATR,
    KVF_TYPE_BLOCK,      KVF_TYPE_BLOCK_ATR, KVF_TYPE_MINI_PAGE,   KVF_TYPE_BLOCK_LIST,    KVF_TYPE_TEXT,
    KVF_TYPE_TEXT_ATR,   KVF_TYPE_IMAGE,     KVF_TYPE_CANVAS,      KVF_TYPE_PARAGRAPH_ATR, KVF_TYPE_IMAGE_STREAM,
    KVF_TYPE_IMPORT,     KVF_TYPE_BUTTON,    KVF_TYPE_WINDOW,      KVF_TYPE_POPUP_WIN,     KVF_TYPE_SOUND,
    KVF_TYPE_SOUND_DATA, KVF_TYPE_FONT,      KVF_TYPE_OBJECT_INFO, KVF_TYPE_BOOK_ATR,      KVF_TYPE_SIMPLE_TEXT,
    KVF_TYPE_TOC};

namespace {

// Used both for the low byte of the header's keyWord, which becomes 0x0135, and as the key
// argument of the streams, so that the two stay the same.
constexpr BYTE kKeyBase = 0x35;

Bytes Links(const std::vector<DWORD>& ids)
{
    TagWriter stream;
    for (DWORD id : ids)
        stream.Tag(KVF_TAG_LINK, id);
    return stream.bytes();
}

Bytes TextStream(const std::u16string& text)
{
    // The tag in the middle splits the characters into two runs, so a reader of the stream has to
    // step over it to reach the last two.
    TagWriter stream;
    stream.Chars(text).Tag(KVF_TAG_EVEN_FOOTER, 0).Chars(u"\u3042\u3044");
    return stream.bytes();
}

// End finishes the object, so its tags and stream have to be written before this call.
void Add(BookBuilder& book, ObjectWriter& object) { book.AddObject(object.id(), object.End()); }

// A book of two pages: text blocks with streams in every encoding, a block list, a mini page, a
// canvas, media objects, the table of contents and both position tables.
BookBuilder RichBook(WORD streamFlags)
{
    // Objects refer to each other by number alone, so the ids below must agree: root 1 leads to
    // page tree 2, that to pages 10 and 11, these to objects 20 to 24, and the blocks to texts 30
    // to 32. Only some streams take streamFlags; the others keep fixed or default flags in every
    // variant.
    BookBuilder book;
    book.fileHeader.keyWord = 0x0100 | kKeyBase;
    book.fileHeader.rootObjectId = 1;
    book.bookHeader.tocObjectId = 60;
    book.thumbnail = {1, 2, 3, 4};

    ObjectWriter root(1, KVF_TYPE_BOOK_ATR);
    root.Tag(KVF_TAG_PAGE_TREE, 2);
    Add(book, root);
    ObjectWriter tree(2, KVF_TYPE_PAGE_TREE);
    tree.IdList(KVF_TAG_PAGE_LIST, {10, 11}).Tag(KVF_TAG_INFO_LINK, 3);
    Add(book, tree);
    ObjectWriter positions(3, KVF_TYPE_OBJECT_INFO);
    // The position tables have flags of their own, 0x81 here and 0x82 for the sub-page table,
    // whatever streamFlags is. The page tree links to this object and the first page to the other.
    positions.Stream(PagePositionTable({{10, 2}, {11, 1}}), 0x81);
    Add(book, positions);
    ObjectWriter subPages(4, KVF_TYPE_OBJECT_INFO);
    subPages.Stream(SubPageStartTable({{20, 0, 0, {}}, {21, 0, 4, {}}}), 0x82);
    Add(book, subPages);

    ObjectWriter page1(10, KVF_TYPE_PAGE);
    page1.Tag(KVF_TAG_PARENT_PAGE_TREE, 2).Tag(KVF_TAG_INFO_LINK, 4).Stream(Links({20, 21, 22}), streamFlags, kKeyBase);
    Add(book, page1);
    ObjectWriter page2(11, KVF_TYPE_PAGE);
    page2.Tag(KVF_TAG_PARENT_PAGE_TREE, 2).Stream(Links({23, 24}), streamFlags, kKeyBase);
    Add(book, page2);

    ObjectWriter block1(20, KVF_TYPE_BLOCK);
    block1.Stream(BlockContentStream(30), streamFlags, kKeyBase);
    Add(book, block1);
    ObjectWriter list(21, KVF_TYPE_BLOCK_LIST);
    list.Stream(BlockContentStream(31));
    Add(book, list);
    ObjectWriter mini(22, KVF_TYPE_MINI_PAGE);
    mini.Stream(Links({25}), streamFlags, kKeyBase);
    Add(book, mini);
    ObjectWriter canvas(23, KVF_TYPE_CANVAS);
    {
        // The parameter is 8 bytes, little-endian: two 16-bit numbers and a 32-bit object id, here
        // 0A 00 14 00 1A 00 00 00 for 10, 20 and block 26.
        TagWriter placed;
        Bytes parameter;
        AppendLE16(parameter, 10);
        AppendLE16(parameter, 20);
        AppendLE32(parameter, 26);
        placed.Tag(KVF_TAG_PUT_POSITION, parameter);
        canvas.Stream(placed.bytes());
    }
    Add(book, canvas);
    ObjectWriter block2(24, KVF_TYPE_BLOCK);
    block2.Stream(BlockContentStream(32));
    Add(book, block2);
    ObjectWriter block3(25, KVF_TYPE_BLOCK);
    // Text 30 is already held by block 20, and text 31 below by block list 21, so both texts are
    // reached by two paths in the book.
    block3.Stream(BlockContentStream(30));
    Add(book, block3);
    ObjectWriter block4(26, KVF_TYPE_BLOCK);
    block4.Stream(BlockContentStream(31));
    Add(book, block4);

    ObjectWriter text1(30, KVF_TYPE_TEXT);
    text1.Stream(TextStream(u"abcab"), streamFlags, kKeyBase);
    Add(book, text1);
    ObjectWriter text2(31, KVF_TYPE_SIMPLE_TEXT);
    text2.Stream(TextStream(u"xabx"));
    Add(book, text2);
    ObjectWriter text3(32, KVF_TYPE_TEXT);
    // Fixed at 0x300, so even the variant with plain streams contains one stream of this kind.
    text3.Stream(TextStream(u"ab"), 0x300, kKeyBase);
    Add(book, text3);

    const Bytes media = {0x89, 'P', 'N', 'G', 0, 1, 2, 3, 4, 5, 6, 7};
    for (WORD type : {KVF_TYPE_IMAGE_STREAM, KVF_TYPE_SOUND_DATA, KVF_TYPE_FONT}) {
        // The id comes from the type code, which keeps the objects of this loop apart. No link is
        // written to them; they are found by going through the object table.
        ObjectWriter object(40 + type, type);
        object.Stream(media, streamFlags, kKeyBase);
        Add(book, object);
    }
    for (WORD type : {KVF_TYPE_IMAGE, KVF_TYPE_SOUND, KVF_TYPE_BUTTON, KVF_TYPE_TEXT_ATR, KVF_TYPE_BLOCK_ATR,
                      KVF_TYPE_PAGE_ATR, KVF_TYPE_PARAGRAPH_ATR, KVF_TYPE_POPUP_WIN}) {
        // These objects get neither tags nor a stream, which tries the loading of a bare object.
        ObjectWriter object(70 + type, type);
        Add(book, object);
    }
    ObjectWriter toc(60, KVF_TYPE_TOC);
    // The second entry names a page but has 0 for its object.
    toc.Stream(TocStream({{10, 20, u"One"}, {11, 0, u"Two"}}), streamFlags, kKeyBase);
    Add(book, toc);
    // A stored position after the table: the second link of the first page, 2 bytes into it.
    BYTE stored[SStoredLocation::kSize];
    // The first page's stream links 20, 21 and 22, so the position falls on block list 21.
    SStoredLocation{10, 6, 2, 0, 0}.Write(stored);
    book.trailingBytes.assign(stored, stored + sizeof stored);
    return book;
}

} // namespace

std::vector<Bytes> SeedBooks()
{
    std::vector<Bytes> seeds;
    // The same book is built once for each combination of the two flag bits 0x100 and 0x200.
    for (WORD flags : {0x000, 0x100, 0x200, 0x300})
        seeds.push_back(RichBook(flags).Build());
    BookBuilder old = RichBook(0);
    // Differs from the first seed only in the header's version.
    old.fileHeader.version = 799;
    seeds.push_back(old.Build());
    BookBuilder empty;
    seeds.push_back(empty.Build());
    // A page of every kind of object: header and footer, mini page, canvas with sounds, a block
    // list chain, a button of four states, windows, a font; and the same with faults in it.
    for (bool withFaults : {false, true}) {
        BookBuilder rich;
        WriteRichPageBook(rich, withFaults);
        seeds.push_back(rich.Build());
    }
    return seeds;
}

Bytes HostBookOfInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return {};
    // The modulo makes every byte value usable: with 26 types, 27 selects index 1, a page. The
    // rest becomes the object's body and may be empty; only an input of no bytes gives no book.
    const WORD type = kFuzzObjectTypes[data[0] % kFuzzObjectTypes.size()];
    return HostBook(type, Bytes(data + 1, data + size));
}

void WriteObjectSeedsIfAsked(int* argc, char*** argv)
{
    WriteSeedsIfAsked(*argc, *argv, [] { return NumberedSeeds(SeedObjectInputs()); });
}

Bytes HostBook(WORD objectType, const Bytes& objectBody)
{
    BookBuilder book;
    book.fileHeader.keyWord = 0x0100 | kKeyBase;
    // A book attribute object under test is the book's root, a page tree the root's tree.
    book.fileHeader.rootObjectId = objectType == KVF_TYPE_BOOK_ATR ? kFuzzObjectId : 1;
    ObjectWriter root(1, KVF_TYPE_BOOK_ATR);
    // Objects 1 and 2 are added whatever is tested. With a page tree under test the root points to
    // that tree instead of 2, and with a book attribute object under test the header points past
    // root 1.
    root.Tag(KVF_TAG_PAGE_TREE, objectType == KVF_TYPE_PAGE_TREE ? kFuzzObjectId : 2);
    Add(book, root);
    ObjectWriter tree(2, KVF_TYPE_PAGE_TREE);
    tree.IdList(KVF_TAG_PAGE_LIST, {10});
    Add(book, tree);
    ObjectWriter page(10, KVF_TYPE_PAGE);
    // The page links the tested object beside an ordinary block, so it can be reached from a page
    // whatever its type is.
    page.Tag(KVF_TAG_PARENT_PAGE_TREE, 2).Stream(Links({20, kFuzzObjectId}));
    Add(book, page);
    ObjectWriter block(20, KVF_TYPE_BLOCK);
    block.Stream(BlockContentStream(30));
    Add(book, block);
    ObjectWriter text(30, KVF_TYPE_TEXT);
    text.Stream(TextStream(u"abc"));
    Add(book, text);
    ObjectWriter object(kFuzzObjectId, objectType);
    // The body goes in as it is, and bytes() is used in place of End(), so the input itself
    // decides how the object ends, or whether it does.
    object.Raw(objectBody);
    book.AddObject(kFuzzObjectId, object.bytes());
    return book.Build();
}

namespace {

// The input of the object fuzz targets for an object: its type's index, then the object after
// its header.
Bytes ObjectInput(ObjectWriter& object, size_t typeIndex)
{
    const Bytes whole = object.End();
    // The index fits into one byte and is below the number of types, so the modulo in
    // HostBookOfInput gives it back unchanged.
    Bytes input = {static_cast<BYTE>(typeIndex)};
    // The first 8 bytes are left out because HostBook writes the object's header anew. What End
    // added stays in the input, as HostBook adds no ending.
    input.insert(input.end(), whole.begin() + 8, whole.end());
    return input;
}

} // namespace

std::vector<Bytes> SeedObjectInputs()
{
    std::vector<Bytes> seeds;
    for (size_t i = 0; i < kFuzzObjectTypes.size(); ++i) {
        const WORD type = kFuzzObjectTypes[i];
        ObjectWriter object(kFuzzObjectId, type);
        // The ids used in these seeds, 10, 20 and 30, are the page, block and text of the host
        // book, so the links lead to real objects.
        object.Tag(KVF_TAG_INFO_LINK, 30);
        switch (type) {
        case KVF_TYPE_PAGE_TREE:
            object.IdList(KVF_TAG_PAGE_LIST, {10});
            break;
        case KVF_TYPE_BLOCK:
        case KVF_TYPE_BLOCK_LIST:
            object.Stream(BlockContentStream(30), 0x100, kKeyBase);
            break;
        case KVF_TYPE_OBJECT_INFO:
            object.Stream(PagePositionTable({{10, 1}}), 0x81);
            break;
        case KVF_TYPE_TOC:
            object.Stream(TocStream({{10, 20, u"One"}}), 0x300, kKeyBase);
            break;
        case KVF_TYPE_IMAGE_STREAM:
        case KVF_TYPE_SOUND_DATA:
        case KVF_TYPE_FONT:
            object.Stream(Bytes(40, 7), 0x300, kKeyBase);
            break;
        case KVF_TYPE_PAGE:
        case KVF_TYPE_WINDOW:
        case KVF_TYPE_HEADER:
        case KVF_TYPE_FOOTER:
        case KVF_TYPE_MINI_PAGE:
        case KVF_TYPE_CANVAS:
        case KVF_TYPE_IMPORT:
            object.Stream(Links({20}), 0x200, kKeyBase);
            break;
        case KVF_TYPE_TEXT:
        case KVF_TYPE_SIMPLE_TEXT:
            object.Stream(TextStream(u"ab"), 0x100);
            break;
        // The remaining types keep only the link written above.
        default:
            break;
        }
        seeds.push_back(ObjectInput(object, i));
    }
    // Texts whose runs no line can hold: a Latin word at a huge font, a yokomoji of many digits.
    const size_t text = static_cast<size_t>(std::find(kFuzzObjectTypes.begin(), kFuzzObjectTypes.end(), KVF_TYPE_TEXT) -
                                            kFuzzObjectTypes.begin());
    const Bytes longRuns[] = {
        TagWriter().Tag(KVF_TAG_FONT_SIZE, 2000).Chars(std::u16string(300, u'a')).bytes(),
        TagWriter()
            .Tag(KVF_TAG_FONT_SIZE, 160)
            .Tag(KVF_TAG_YOKOMOJI_BEGIN)
            .Chars(std::u16string(300, u'7'))
            .Tag(KVF_TAG_YOKOMOJI_END)
            .bytes(),
    };
    for (const Bytes& stream : longRuns) {
        ObjectWriter object(kFuzzObjectId, KVF_TYPE_TEXT);
        object.Stream(stream);
        seeds.push_back(ObjectInput(object, text));
    }
    // Objects the layout must pass over or mend: characters straight in a header, a page linking
    // a text no block holds, plots without an object, a block list chained to the host's block.
    auto typeIndex = [](WORD type) {
        // The type must be in the list: for a missing one find gives the end, index 26, which
        // HostBookOfInput would turn into 0, a page tree.
        return static_cast<size_t>(std::find(kFuzzObjectTypes.begin(), kFuzzObjectTypes.end(), type) -
                                   kFuzzObjectTypes.begin());
    };
    ObjectWriter header(kFuzzObjectId, KVF_TYPE_HEADER);
    header.Stream(TextStream(u"柱の見出し"));
    seeds.push_back(ObjectInput(header, typeIndex(KVF_TYPE_HEADER)));
    ObjectWriter page(kFuzzObjectId, KVF_TYPE_PAGE);
    // Text 30 is linked twice, before and after the block, so the page also has a repeated id.
    page.Stream(Links({30, 20, 30}));
    seeds.push_back(ObjectInput(page, typeIndex(KVF_TYPE_PAGE)));
    ObjectWriter plots(kFuzzObjectId, KVF_TYPE_TEXT);
    plots.Stream(TagWriter().Chars(u"前").Plot(1, 2, 0, 0, u"字").Plot(1, 2, 30, 0, u"絵").Chars(u"後").bytes());
    seeds.push_back(ObjectInput(plots, text));
    ObjectWriter member(kFuzzObjectId, KVF_TYPE_BLOCK_LIST);
    // The list has 0 as its predecessor and object 20 as its successor. In the host book 20 is a
    // plain block without a link back, so the chain is one-sided.
    member.Tag(KVF_TAG_PREVIOUS_BLOCK_LIST, 0)
        .Tag(KVF_TAG_NEXT_BLOCK_LIST, 20)
        .Tag(KVF_TAG_BLOCK_WIDTH, 40)
        .Tag(KVF_TAG_BLOCK_HEIGHT, 40)
        .Stream(BlockContentStream(30));
    seeds.push_back(ObjectInput(member, typeIndex(KVF_TYPE_BLOCK_LIST)));
    return seeds;
}

FuzzBookFile::FuzzBookFile(const uint8_t* data, size_t size)
{
    // Shared by all inputs of the process: the folder is held until exit, the random number keeps
    // parallel processes apart and the serial gives each attempt a new name.
    static std::shared_ptr<CKVFTempFolder> folder;
    static std::atomic<int> serial{0};
    static const unsigned run = std::random_device{}();
    // A folder that went away (or a full disk) gets a few more tries with the folder made again;
    // an input that still cannot be written is reported and skipped.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (attempt > 0 || !folder)
            folder = CKVFTempFolder::Acquire();
        // A folder that cannot be had uses up one of the three attempts.
        if (!folder)
            continue;
        std::string path = std::string(folder->GetPath().GetString()) + "/fuzz-" + std::to_string(run) + "-" +
                           std::to_string(serial++) + ".kvf";
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        // The flush pushes buffered bytes out, so a full disk shows here and not in the
        // destructor, where it would go unnoticed. m_path is set only after it succeeds.
        if (out.flush()) {
            m_path = path;
            return;
        }
        // Closed before the removal, since Windows does not delete a file that is still open this
        // way.
        out.close();
        std::remove(path.c_str());
    }
    std::fprintf(stderr, "fuzz input of %zu bytes not written to %s: skipped\n", size,
                 CKVFTempFolder::IntendedPath().GetString());
}

FuzzBookFile::FuzzBookFile(const Bytes& bytes) : FuzzBookFile(bytes.data(), bytes.size()) {}

FuzzBookFile::~FuzzBookFile()
{
    // An empty path means that nothing was written, so there is nothing to remove.
    if (!m_path.empty())
        std::remove(m_path.c_str());
}

FuzzOpenHostBook::FuzzOpenHostBook(const uint8_t* data, size_t size) : m_reader(std::make_unique<CKVFReader>())
{
    const Bytes host = HostBookOfInput(data, size);
    if (host.empty())
        return;
    m_file.emplace(host);
    // TRUE opens the book without the preload thread. When opening fails, m_open is not set and
    // the global slot is not touched.
    if (!m_reader->Open(m_file->path(), TRUE))
        return;
    m_current = m_reader.get();
    // The slot holds the address of a member, so this object must stay in place while the book is
    // open, and a second open one would take the slot over.
    CurrentReaderSlot = &m_current;
    m_open = true;
}

FuzzOpenHostBook::~FuzzOpenHostBook()
{
    if (!m_open)
        return;
    // Done while the reader still exists; the slot is then cleared before the member it points to
    // goes away.
    m_reader->DiscardPendingException();
    CurrentReaderSlot = nullptr;
}

void ExerciseObject(CKVFReader& reader, DWORD id)
{
    for (int mode : {KVF_LOAD_NORMAL, KVF_LOAD_ALL, KVF_LOAD_LAZY}) {
        CKVFObject* object = reader.GetObject(id, mode);
        if (object) {
            int size = 0;
            // The lock covers only GetData and is given up at the end of this block, before the
            // object is released.
            CKVFReaderLock lock(&reader);
            object->GetData(&reader, &size);
        }
        reader.ReleaseObject(object);
    }
    {
        // Here the lock is held around both the load and the release, unlike in the modes above.
        CKVFReaderLock lock(&reader);
        reader.ReleaseObject(reader.GetObject(id, KVF_LOAD_LOCKED));
    }
    CKVFStreamCursor cursor;
    if (cursor.Open(&reader, id)) {
        BYTE chunk[4096];
        while (cursor.GetRemaining() > 0) {
            // Reads at most one chunk: 5000 remaining bytes are taken as 4096 and then 904.
            const DWORD count = cursor.GetRemaining() < sizeof chunk ? cursor.GetRemaining() : sizeof chunk;
            // Leaving on a failed read is needed for the loop to end, as the remaining count might
            // not go down.
            if (!cursor.Read(chunk, count))
                break;
        }
    }
    cursor.Close();
    // An exception left pending by this object must not carry over to the next one loaded with the
    // same reader.
    reader.DiscardPendingException();
}
