// The reader on a generated book of about 10 MB (pages of compressed, scrambled text and some
// large pictures): opening with the table check, beside reading the header and the table with
// pread alone; loading every object cold and from the cache; reading one picture stream; and, for
// comparison, reading and inflating the same bytes once with zlib directly.
#include "bookfile/KVFFile.h"
#include "bookfile/KVFObject.h"
#include "bookfile/KVFReader.h"
#include "bookfile/KVFTagCodes.h"
#include "platform/ByteOrder.h"
#include "tests/support/BookBuilder.h"
#include "tests/support/ObjectWriter.h"
#include "tests/support/TestFolder.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <vector>
#include <zlib.h>

namespace {

// Times the reader against one generated book that every benchmark here shares. GeneratedBook
// writes the file and keeps two things beside it: the object ids, which drive the load loops, and
// the stored streams, which the zlib baseline decodes by itself. Book() is called ahead of each
// timing loop, so building the book is not in the figures. The key base below goes into the file
// header, the stream encoding and the baseline's own descrambling, and must be the same in all
// three.
constexpr BYTE kKeyBase = 0x35;
constexpr DWORD kPages = 400;
constexpr DWORD kPictures = 8;
constexpr size_t kPictureBytes = 1000000;
constexpr size_t kPageChars = 6000;

// Repeatable pseudo-random bytes from a xorshift generator, one step a byte. Xorshift never leaves
// the state 0, and the + 1 keeps seed 0, which the first page uses, away from it: x starts at 1,
// is 0x42021 after one step, and the first byte is 0x21.
Bytes Noise(size_t count, DWORD seed)
{
    Bytes out(count);
    DWORD x = seed * 2654435761u + 1;
    for (BYTE& b : out) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = static_cast<BYTE>(x);
    }
    return out;
}

Bytes PageText(DWORD seed)
{
    static const char16_t kana[] = u"\u3042\u3044\u3046\u3048\u304a\u304b\u304d\u304f\u3051\u3053\u3055\u3057"
                                   u"\u3059\u305b\u305d\u305f\u3061\u3064\u3066\u3068\u306a\u306b\u306c\u306d"
                                   u"\u306e\u306f\u3072\u3075\u3078\u307b\u307e\u307f\u3080\u3081\u3082\u3002";
    Bytes noise = Noise(kPageChars, seed);
    TagWriter text;
    for (size_t i = 0; i < kPageChars; ++i) {
        // One noise byte picks one of the 36 characters: 0x21 is 33 and takes entry 33. The modulo
        // also keeps the index off the literal's closing zero.
        text.Chars(std::u16string(1, kana[noise[i] % 36]));
        // Falls at 399, 799 and so on up to 5999: 15 paragraph ends a page, the last one closing
        // the text.
        if (i % 400 == 399)
            text.Tag(KVF_TAG_PARAGRAPH_END);
    }
    return text.bytes();
}

// Object ids: 1 book attributes, 2 page tree, 3 page attributes, 100.. pages, 1000.. pictures.
struct GeneratedBook {
    TestFolder folder;
    std::string path;
    // Every object's id in the order written: 3 + 400 + 8 = 411 of them.
    std::vector<DWORD> ids;
    // The stored streams with their flags, for the zlib baseline.
    std::vector<std::pair<Bytes, WORD>> streams;

    GeneratedBook()
    {
        BookBuilder builder;
        builder.fileHeader.keyWord = kKeyBase;
        builder.fileHeader.rootObjectId = 1;
        std::vector<DWORD> pageIds;
        for (DWORD i = 0; i < kPages; ++i)
            pageIds.push_back(100 + i);

        ObjectWriter root(1, KVF_TYPE_BOOK_ATR);
        root.Tag(KVF_TAG_PAGE_TREE, 2);
        ObjectWriter tree(2, KVF_TYPE_PAGE_TREE);
        tree.IdList(KVF_TAG_PAGE_LIST, pageIds);
        ObjectWriter atr(3, KVF_TYPE_PAGE_ATR);
        atr.Tag(KVF_TAG_TEXT_HEIGHT, 700).Tag(KVF_TAG_TEXT_WIDTH, 500);
        for (ObjectWriter* w : {&root, &tree, &atr})
            Add(builder, *w);
        for (DWORD i = 0; i < kPages; ++i) {
            ObjectWriter page(100 + i, KVF_TYPE_PAGE);
            page.Tag(KVF_TAG_LINK, 3).Tag(KVF_TAG_PARENT_PAGE_TREE, 2);
            // The baseline below takes the bit 0x100 as compressed, and descrambles such a stream
            // over its whole length.
            Bytes stored = EncodeStream(PageText(i), 0x300, kKeyBase, KVF_TYPE_PAGE);
            streams.emplace_back(stored, 0x300);
            page.StoredStream(stored, 0x300);
            Add(builder, page);
        }
        for (DWORD i = 0; i < kPictures; ++i) {
            ObjectWriter picture(1000 + i, KVF_TYPE_IMAGE_STREAM);
            // Noise hardly compresses, so the pictures go in with 0x200 alone, which the baseline
            // treats as plain bytes scrambled in the first 1024 only. A seed for each picture
            // makes the eight differ.
            Bytes stored = EncodeStream(Noise(kPictureBytes, 77 + i), 0x200, kKeyBase, KVF_TYPE_IMAGE_STREAM);
            streams.emplace_back(stored, 0x200);
            picture.StoredStream(stored, 0x200);
            Add(builder, picture);
        }
        path = folder.File("generated.kvf");
        builder.WriteTo(path);
    }

    // The one way into the book, so that ids lists exactly what the file holds; an object given to
    // the builder directly would be missed by the load loops.
    void Add(BookBuilder& builder, ObjectWriter& writer)
    {
        ids.push_back(writer.id());
        builder.AddObject(writer.id(), writer.End());
    }
};

GeneratedBook& Book()
{
    static GeneratedBook book;
    return book;
}

// Each object is released before the next is asked for, so the loop holds one at a time and what
// stays loaded is up to the reader.
void LoadEveryObject(CKVFReader& reader, const std::vector<DWORD>& ids, benchmark::State& state)
{
    for (DWORD id : ids) {
        CKVFObject* object = reader.GetObject(id, KVF_LOAD_NORMAL);
        if (!object)
            state.SkipWithError("an object did not load");
        reader.ReleaseObject(object);
    }
}

// The open alone: the temporary folder is set up once, outside the loop, by a reader that stays
// (as it is for every book opened while another is open).
void BM_OpenWithTableCheck(benchmark::State& state)
{
    GeneratedBook& book = Book();
    const CKVFReader holdsTheTemporaryFolder;
    for (auto _ : state) {
        // Made anew in each round, so the figure covers the reader's construction and destruction
        // too.
        CKVFReader reader;
        if (!reader.Open(book.path.c_str(), TRUE))
            state.SkipWithError("the book did not open");
        benchmark::DoNotOptimize(reader.m_pObjectTable);
    }
    state.counters["objects"] = static_cast<double>(book.ids.size());
    // Opened at its end, so that tellg gives the file's size.
    std::ifstream file(book.path, std::ios::binary | std::ios::ate);
    state.counters["bookMB"] = static_cast<double>(file.tellg()) / 1e6;
}
BENCHMARK(BM_OpenWithTableCheck)->Unit(benchmark::kMicrosecond);

// The least an open can do: the file header and the object table read with pread and summed.
void BM_OpenBaselinePread(benchmark::State& state)
{
    GeneratedBook& book = Book();
    // Kept outside the loop: from the second round on, resize finds the room already there and
    // allocates nothing.
    std::vector<BYTE> table;
    for (auto _ : state) {
        const int fd = ::open(book.path.c_str(), O_RDONLY | O_CLOEXEC);
        BYTE head[KVF_CHECKSUM_HEADER_BYTES];
        if (fd < 0 || ::pread(fd, head, sizeof head, 0) != ssize_t(sizeof head)) {
            state.SkipWithError("the book did not read");
            break;
        }
        // The entry count and the table's offset stand little-endian at bytes 16 and 24 of the
        // header.
        const DWORD count = LoadLE32(head + 16), tableOffset = LoadLE32(head + 24);
        table.resize(size_t(count) * KVF_TABLE_ENTRY_SIZE);
        if (::pread(fd, table.data(), table.size(), tableOffset) != ssize_t(table.size()))
            state.SkipWithError("the table did not read");
        // The sum only forces every header byte and three fields of each entry to be read; it may
        // wrap and is compared with nothing.
        DWORD sum = 0;
        for (BYTE b : head)
            sum += b;
        for (size_t at = 0; at < table.size(); at += KVF_TABLE_ENTRY_SIZE)
            sum += LoadLE32(&table[at]) + LoadLE32(&table[at + 4]) + LoadLE32(&table[at + 8]);
        benchmark::DoNotOptimize(sum);
        ::close(fd);
    }
}
BENCHMARK(BM_OpenBaselinePread)->Unit(benchmark::kMicrosecond);

// Cold refers to the reader's own cache: each round starts with a new reader, while nothing here
// empties the system's file cache. The open with its table check is in the time.
void BM_LoadEveryObjectCold(benchmark::State& state)
{
    GeneratedBook& book = Book();
    for (auto _ : state) {
        CKVFReader reader;
        reader.Open(book.path.c_str(), TRUE);
        LoadEveryObject(reader, book.ids, state);
    }
}
BENCHMARK(BM_LoadEveryObjectCold)->Unit(benchmark::kMillisecond);

void BM_LoadEveryObjectCached(benchmark::State& state)
{
    GeneratedBook& book = Book();
    CKVFReader reader;
    reader.Open(book.path.c_str(), TRUE);
    // An untimed pass that fills the cache, so that the first timed round is like the later ones.
    LoadEveryObject(reader, book.ids, state);
    for (auto _ : state)
        LoadEveryObject(reader, book.ids, state);
}
BENCHMARK(BM_LoadEveryObjectCached)->Unit(benchmark::kMillisecond);

void BM_LoadEveryObjectCachedWithoutPictures(benchmark::State& state)
{
    GeneratedBook& book = Book();
    // Picture ids start at 1000, so this keeps 403 of the 411 objects. Pictures are read again on
    // every load, and their cost would hide that of the cache hits.
    std::vector<DWORD> ids;
    for (DWORD id : book.ids)
        if (id < 1000)
            ids.push_back(id);
    CKVFReader reader;
    reader.Open(book.path.c_str(), TRUE);
    LoadEveryObject(reader, ids, state);
    for (auto _ : state)
        LoadEveryObject(reader, ids, state);
}
BENCHMARK(BM_LoadEveryObjectCachedWithoutPictures)->Unit(benchmark::kMicrosecond);

// One picture stream of about 1 MB (scrambled in its head), read afresh each time as pictures are.
void BM_ReadPictureStream(benchmark::State& state)
{
    GeneratedBook& book = Book();
    CKVFReader reader;
    reader.Open(book.path.c_str(), TRUE);
    for (auto _ : state) {
        CKVFObject* picture = reader.GetObject(1000, KVF_LOAD_NORMAL);
        if (!picture)
            state.SkipWithError("the picture did not load");
        reader.ReleaseObject(picture);
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kPictureBytes));
}
BENCHMARK(BM_ReadPictureStream)->Unit(benchmark::kMicrosecond);

// Reading the whole file and descrambling and inflating every stream once, with nothing else.
void BM_ReadAndInflateOnce(benchmark::State& state)
{
    GeneratedBook& book = Book();
    for (auto _ : state) {
        std::ifstream file(book.path, std::ios::binary | std::ios::ate);
        Bytes all(static_cast<size_t>(file.tellg()));
        file.seekg(0);
        file.read(reinterpret_cast<char*>(all.data()), static_cast<std::streamsize>(all.size()));
        // The file is read for its cost alone; the decoding below works on the streams kept in
        // memory.
        benchmark::DoNotOptimize(all.data());
        for (const auto& [stored, flags] : book.streams) {
            // A copy, because the descrambling works in place and the kept stream must stay as
            // stored for the next round.
            Bytes raw = stored;
            BYTE key = StreamKey(static_cast<DWORD>(raw.size()), kKeyBase);
            // A picture of 1,000,000 bytes has its first 1024 XORed, a page stream all of its
            // bytes.
            size_t limit = (flags & 0x100) ? raw.size() : std::min<size_t>(raw.size(), 1024);
            for (size_t i = 0; i < limit; ++i)
                raw[i] ^= key;
            if (flags & 0x100) {
                // The first four bytes give the inflated size, little-endian, and the zlib data
                // follows them. uncompress takes size as the room in out and sets it to the length
                // written.
                uLongf size = LoadLE32(raw.data());
                Bytes out(size);
                uncompress(out.data(), &size, raw.data() + 4, static_cast<uLong>(raw.size() - 4));
                benchmark::DoNotOptimize(out.data());
            } else {
                // Copied so that a plain stream, too, ends in a buffer of its own, as an inflated
                // one does.
                Bytes out(raw);
                benchmark::DoNotOptimize(out.data());
            }
        }
    }
}
BENCHMARK(BM_ReadAndInflateOnce)->Unit(benchmark::kMillisecond);

} // namespace
