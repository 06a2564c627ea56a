// Imports: the location in the import's stream, file locations confined to the open book's folder
// tree, web locations, and objects of another book found by BookID or by path.
#include "bookfile/KVFImport.h"

#include "bookfile/KVFImportDownload.h"
#include "bookfile/KVFObjectAccess.h"
#include "bookfile/KVFPlaneStream.h"
#include "bookfile/KVFStreamCursor.h"
#include "bookfile/KVFTagCodes.h"
#include "bookfile/tests/ReaderTestBook.h"
#include "platform/FileApi.h"
#include "platform/TextConv.h"
#include "platform/net/tests/FakeUrlDownloader.h"
#include "tests/support/FakeBookLookup.h"
#include "tests/support/MediaObjectWriter.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>

namespace fs = std::filesystem;

namespace {

// The id that the second Load overload gives its import. Tests that load several imports in one
// ImportBook, or that must name the id themselves, build the object with ids such as 51, 52 and 53
// instead.
constexpr DWORD kImportId = 50;

// Makes a file (or, with a trailing "/", a folder) and the folders above it.
void MakeEntry(const std::string& path)
{
    // back() needs a non-empty path. The trailing "/" also lets a test make a folder with a
    // picture's name, such as "a.gif/", to show that a pattern passes over it.
    if (path.back() == '/') {
        fs::create_directories(path);
        return;
    }
    fs::create_directories(fs::path(path).parent_path());
    // The stream is a temporary, so the file is written and closed when this statement ends,
    // before a test looks for it.
    std::ofstream(path, std::ios::binary) << "x";
}

std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that can't be opened reads as an empty string, so a comparison with expected bytes
    // fails rather than crashes.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A book holding one import, opened while the fake bookshelf says that the open book lies at
// <folder>/books/b.kvf.
struct ImportBook {
    // Members are destroyed in reverse order: the reader closes first, then the book goes, and the
    // fake bookshelf is taken down last.
    ScopedFakeBookLookup environment;
    ReaderTestBook book;
    std::unique_ptr<CKVFReader> reader;

    // Runs after book is constructed, which BooksFolder() needs. It sets only the path the fake
    // reports and makes no folder, so tests that look for files there create them first.
    ImportBook() { environment.facade.bookPath = BooksFolder() + "b.kvf"; }

    std::string BooksFolder() const { return book.folder.Path() + "/books/"; }

    // Adds the import to whatever the book already holds, writes and opens it, and returns null
    // when the reader refuses the object. Assigning reader destroys the previous one, so an import
    // from an earlier Load must not be used afterwards. A test that loads twice clears
    // book.builder.objects in between, or the new book would hold the earlier import as well.
    CKVFImport* Load(ObjectWriter import)
    {
        book.Add(import);
        reader = book.Open();
        return static_cast<CKVFImport*>(reader->GetObject(import.id(), KVF_LOAD_NORMAL));
    }
    CKVFImport* Load(WORD importType, const Bytes& stream) { return Load(ImportObject(kImportId, importType, stream)); }
};

} // namespace

TEST(KVFImport, StreamIsExactlyOneLocationTag)
{
    // A complete, valid location followed by a single zero byte: the parser has to insist on
    // reaching the end of the stream, not just on finding a location at its start.
    Bytes trailingByte = LocationStream(KVF_LOCATION_FILE, u"a.jpg");
    trailingByte.push_back(0);
    const struct {
        const char* name;
        Bytes stream;
        bool loads;
    } cases[] = {
        {"file location", LocationStream(KVF_LOCATION_FILE, u"a.jpg"), true},
        {"location with object", LocationWithObjectStream(KVF_LOCATION_BOOK_ID, u"BOOK1", 9), true},
        {"a byte after the location", trailingByte, false},
        {"a second location", TagWriter().Location(1, u"x").Location(1, u"y").bytes(), false},
        {"another tag", TagWriter().Tag(KVF_TAG_LINK, 9).bytes(), false},
        {"characters", TagWriter().Chars(u"a.jpg").bytes(), false},
        {"empty", Bytes{}, false},
    };
    // Refusal happens while the import is loaded: GetObject gives null, and no getter has to be
    // called to find the error.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ImportBook b;
        CKVFImport* import = b.Load(KVF_TYPE_IMAGE_STREAM, c.stream);
        EXPECT_EQ(import != nullptr, c.loads);
    }

    ImportBook file;
    CKVFImport* import = file.Load(KVF_TYPE_SOUND_DATA, LocationStream(KVF_LOCATION_URL, u"http://a.example/s.mp3"));
    ASSERT_NE(import, nullptr);
    EXPECT_TRUE(import->IsSoundImport());
    EXPECT_FALSE(import->IsImageImport());
    // A web location counts as a file import too. What sets the two groups apart is whether the
    // location names an object inside another book, as the BookID import below shows.
    EXPECT_TRUE(import->IsFileImport());
    EXPECT_EQ(import->m_pLocation->kind, KVF_LOCATION_URL);
    EXPECT_EQ(std::u16string(import->m_pLocation->Text()), u"http://a.example/s.mp3");

    // No book is registered under BOOK1 here, yet the import loads: loading keeps the location and
    // its object id 9, and the other book is looked up only on use.
    ImportBook other;
    import = other.Load(KVF_TYPE_IMAGE_STREAM, LocationWithObjectStream(KVF_LOCATION_BOOK_ID, u"BOOK1", 9));
    ASSERT_NE(import, nullptr);
    EXPECT_TRUE(import->IsImageImport());
    EXPECT_FALSE(import->IsFileImport());
    EXPECT_EQ(import->m_pLocation->objectId, 9u);
}

TEST(KVFImport, ResolvesFileLocationsInsideTheBookFolder)
{
    // Entries are made below <folder>, the book lies in <folder>/books; "{root}" in a location
    // stands for <folder>. The refused locations name entries that exist. The expected path is relative to <folder>/books, empty for none.
    const struct {
        const char* name;
        std::vector<std::string> entries;
        // Held as a string with a length because one case has a U+0000 inside: its explicit length
        // of 5 keeps the two dots, the zero and "/x", where a plain literal would end at the zero
        // and lose the rest.
        std::u16string location;
        WORD importType;
        // Expected paths use "/" although most locations use backslashes, so the separators must
        // be converted. In "first listed match" the .gif is expected though the .png is made
        // first: the order of creation does not decide.
        std::string expected;
    } cases[] = {
        {"leading backslash", {"books/images/a.jpg"}, u"\\images\\a.jpg", KVF_TYPE_IMAGE_STREAM, "images/a.jpg"},
        {"leading slash", {"books/a.jpg"}, u"/a.jpg", KVF_TYPE_IMAGE_STREAM, "a.jpg"},
        {"first listed match",
         {"books/images/a.png", "books/images/a.gif"},
         u"images\\a.*",
         KVF_TYPE_IMAGE_STREAM,
         "images/a.gif"},
        {"no picture extension", {"books/images/a.txt"}, u"images\\a.*", KVF_TYPE_IMAGE_STREAM, ""},
        {"extension in capitals", {"books/images/A.JPG"}, u"images\\a.*", KVF_TYPE_IMAGE_STREAM, ""},
        {"capitals skipped",
         {"books/images/A.JPG", "books/images/a.png"},
         u"images\\a.*",
         KVF_TYPE_IMAGE_STREAM,
         "images/a.png"},
        {"folders skipped",
         {"books/images/a.gif/", "books/images/a.png"},
         u"images\\a.*",
         KVF_TYPE_IMAGE_STREAM,
         "images/a.png"},
        {"sound extensions", {"books/s/t.png", "books/s/t.wav"}, u"s\\t.*", KVF_TYPE_SOUND_DATA, "s/t.wav"},
        {"missing file", {"books/images/"}, u"images\\b.jpg", KVF_TYPE_IMAGE_STREAM, ""},
        {"parent folder", {"secret.jpg"}, u"..\\secret.jpg", KVF_TYPE_IMAGE_STREAM, ""},
        {"parent inside the path",
         {"books/images/", "secret.jpg"},
         u"images\\..\\..\\secret.jpg",
         KVF_TYPE_IMAGE_STREAM,
         ""},
        {"parent by pattern", {"secret.jpg"}, u"..\\*.jpg", KVF_TYPE_IMAGE_STREAM, ""},
        {"parent before a U+0000", {"secret.jpg"}, std::u16string(u"..\0/x", 5), 17, ""},
        {"absolute path", {"secret.jpg", "books/{root}/secret.jpg"}, u"\\{root}/secret.jpg", KVF_TYPE_IMAGE_STREAM, ""},
        {"drive name", {"books/C:/images/a.jpg"}, u"C:\\images\\a.jpg", KVF_TYPE_IMAGE_STREAM, ""},
        {"drive-relative name", {"books/C:images/a.jpg"}, u"C:images\\a.jpg", KVF_TYPE_IMAGE_STREAM, ""},
        {"wildcard in a folder", {"books/*/a.jpg"}, u"*\\a.jpg", KVF_TYPE_IMAGE_STREAM, ""},
        {"single-character wildcard in a folder", {"books/im?ges/a.jpg"}, u"im?ges\\a.*", KVF_TYPE_IMAGE_STREAM, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ImportBook b;
        const std::string root = b.book.folder.Path();
        // Made for each case, because some cases list only entries outside it, such as
        // "secret.jpg". A refusal then can't be due to a missing book folder.
        MakeEntry(b.BooksFolder());
        for (std::string entry : c.entries) {
            // The root's leading "/" is dropped so that it can continue a path below books. With a
            // root of /tmp/t the entry becomes books/tmp/t/secret.jpg, while the location becomes
            // "\/tmp/t/secret.jpg". The file thus exists both at the absolute path and below the
            // book's folder, and the location must be refused whichever way it is read.
            if (size_t at = entry.find("{root}"); at != std::string::npos)
                entry.replace(at, 6, root.substr(1));
            MakeEntry(root + "/" + entry);
        }
        std::u16string location = c.location;
        if (size_t at = location.find(u"{root}"); at != std::u16string::npos)
            location.replace(at, 6, Utf8ToUtf16(root));
        CKVFImport* import = b.Load(c.importType, LocationStream(KVF_LOCATION_FILE, location));
        ASSERT_NE(import, nullptr);
        // Starts with text in it so that the check below proves a failed call empties the output
        // instead of leaving it alone.
        CString path("not cleared");
        BOOL found =
            c.importType == KVF_TYPE_IMAGE_STREAM ? import->GetImageFilePath(path) : import->GetSoundFilePath(path);
        // The return value and the path have to agree: true with a full path, or false with an
        // empty one.
        EXPECT_EQ(found, !c.expected.empty());
        EXPECT_EQ(path.str(), c.expected.empty() ? "" : b.BooksFolder() + c.expected);
    }
}

TEST(KVFImport, FilePathsOnlyForTheirKindOfImport)
{
    ImportBook b;
    MakeEntry(b.BooksFolder() + "a.jpg");
    CKVFImport* import = b.Load(KVF_TYPE_IMAGE_STREAM, LocationStream(KVF_LOCATION_FILE, u"a.jpg"));
    ASSERT_NE(import, nullptr);
    CString path;
    // The file exists and the location is good; the call fails only because this is an image
    // import.
    EXPECT_FALSE(import->GetSoundFilePath(path));
    // Without a list, the first match of the pattern whatever its extension.
    EXPECT_TRUE(import->ResolveFilePath(path, nullptr));
    EXPECT_EQ(path.str(), b.BooksFolder() + "a.jpg");

    // No open book on the shelf: no folder to take the location from.
    b.environment.facade.bookPath = "b.kvf";
    // The shelf now reports a name without a folder. The import was loaded before that change, so
    // the book's path is asked for at each resolution and not kept from loading. The path still
    // holds the earlier result, which the failure must clear.
    EXPECT_FALSE(import->GetImageFilePath(path));
    EXPECT_TRUE(path.IsEmpty());
}

TEST(KVFImport, WebLocationIsDownloadedIntoTheImportFolder)
{
    // Declared before the scoped installer, so that the fake outlives its installation.
    CFakeUrlDownloader web;
    CScopedUrlDownloader installed(web);
    web.Serve("http://books.example/p.png", {std::nullopt, "picture bytes"});
    ImportBook b;
    CKVFImport* import = b.Load(KVF_TYPE_IMAGE_STREAM, LocationStream(KVF_LOCATION_URL, u"http://books.example/p.png"));
    ASSERT_NE(import, nullptr);
    CString path;
    ASSERT_TRUE(import->GetImageFilePath(path));
    CString folder;
    GetImportTempFolder(folder);
    EXPECT_EQ(path.Left(folder.GetLength()), folder);
    // regex_match must cover all that follows the folder, so the file lies directly in it, under a
    // generated name. The .png of the address does not carry over.
    EXPECT_TRUE(std::regex_match(path.Mid(folder.GetLength()).str(), std::regex("~KVF[0-9A-Fa-f]{8}\\.tmp")));
    EXPECT_EQ(ReadWhole(path.str()), "picture bytes");
    // The download lies outside the test book's own folder, so the test removes it itself. The
    // checks before this are EXPECTs, which let the test go on to the deletion even when they
    // fail.
    DeleteFileA(path);

    // Nothing is served at this address. The path still names the deleted download, so the last
    // check shows that a failed download clears it.
    ImportBook missing;
    import = missing.Load(KVF_TYPE_IMAGE_STREAM, LocationStream(KVF_LOCATION_URL, u"http://books.example/none.png"));
    ASSERT_NE(import, nullptr);
    EXPECT_FALSE(import->GetImageFilePath(path));
    EXPECT_TRUE(path.IsEmpty());
}

namespace {

// Longer than the 1024 bytes that scrambling covers in pictures and sounds, so the picture has a
// scrambled head and a plain rest of 1976 bytes. The two contents differ, so a mix-up of objects 5
// and 6 would show.
const Bytes kPicture = NoiseBytes(3000, 5);
const Bytes kSound = NoiseBytes(5000, 6);

// The other book: a picture stream (5), compressed and scrambled sound data (6) and a page
// attribute object (7).
std::string WriteOtherBook(ReaderTestBook& other, const std::string& path)
{
    ObjectWriter picture(5, KVF_TYPE_IMAGE_STREAM);
    picture.Stream(kPicture, KVF_STREAM_SCRAMBLED, kTestKeyBase);
    ObjectWriter sound(6, KVF_TYPE_SOUND_DATA);
    sound.Stream(kSound, KVF_STREAM_COMPRESSED | KVF_STREAM_SCRAMBLED, kTestKeyBase);
    // A valid object with no stream, for imports that name an object of the wrong type.
    ObjectWriter atr(7, KVF_TYPE_PAGE_ATR);
    other.Add(picture).Add(sound).Add(atr);
    // The folder of the path must already exist, which is the caller's task. Keeping the layout
    // leaves the helper book in step with the file written.
    other.layout = other.builder.WriteTo(path);
    return path;
}

} // namespace

TEST(KVFImport, ObjectsOfAnotherBookByBookId)
{
    ImportBook b;
    ReaderTestBook other;
    b.environment.facade.booksById[u"BOOK0001"] = WriteOtherBook(other, other.folder.File("other.kvf"));

    CKVFImport* picture =
        b.Load(ImportObject(51, KVF_TYPE_IMAGE_STREAM, LocationWithObjectStream(KVF_LOCATION_BOOK_ID, u"BOOK0001", 5)));
    ASSERT_NE(picture, nullptr);
    // The first use opens the other book. The object comes from that book's reader, so it has to
    // be released through m_pSourceReader and not through the reader of the open book.
    CKVFObject* stream = picture->GetImageStreamObject();
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->m_type, KVF_TYPE_IMAGE_STREAM);
    CKVFStream* part = stream->GetStreamPart();
    EXPECT_EQ(Bytes(part->m_pData, part->m_pData + part->m_decodedLength), kPicture);
    CKVFReader* held = picture->m_pSourceReader;
    ASSERT_NE(held, nullptr);
    // No preload thread there: it would read the open book's defaults while the open book closes.
    EXPECT_EQ(held->m_hPreloadThread, nullptr);
    held->ReleaseObject(stream);
    // The other book stays open with the import.
    stream = picture->GetImageStreamObject();
    EXPECT_EQ(picture->m_pSourceReader, held);
    held->ReleaseObject(stream);
    // Two uses but one question to the bookshelf: the second went through the reader already held.
    EXPECT_EQ(b.environment.facade.askedIds, std::vector<std::u16string>{u"BOOK0001"});
    CString path;
    EXPECT_FALSE(picture->GetImageFilePath(path));

    // From here on the picture import is gone, since the next Load replaces the reader it came
    // from.
    b.book.builder.objects.clear();
    CKVFImport* sound =
        b.Load(ImportObject(52, KVF_TYPE_SOUND_DATA, LocationWithObjectStream(KVF_LOCATION_BOOK_ID, u"BOOK0001", 6)));
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->GetImageStreamObject(), nullptr);
    CKVFReader* source = nullptr;
    DWORD id = 0;
    WORD flags = 0;
    // Hands out where the sound lies, as reader, object id and stream flags, without decoding the
    // data. The reader is the one the import holds, not a new one for the caller.
    ASSERT_TRUE(sound->GetSoundStreamSource(&source, &id, &flags));
    EXPECT_EQ(source, sound->m_pSourceReader);
    EXPECT_EQ(id, 6u);
    EXPECT_EQ(flags, KVF_STREAM_COMPRESSED | KVF_STREAM_SCRAMBLED);
    // What a sound player does with the source: read the sound data through a cursor.
    CKVFStreamCursor cursor;
    ASSERT_TRUE(cursor.Open(source, id));
    // Right after Open, the remaining count is the decoded length, 5000 here, not the stored
    // length of the compressed stream.
    Bytes data(cursor.GetRemaining());
    ASSERT_TRUE(cursor.Read(data.data(), static_cast<DWORD>(data.size())));
    EXPECT_TRUE(data == kSound);
}

TEST(KVFImport, AnotherBookThatGivesNothing)
{
    ImportBook b;
    ReaderTestBook other;
    b.environment.facade.booksById[u"BOOK0001"] = WriteOtherBook(other, other.folder.File("other.kvf"));
    // The short ID leads to the same good book, so its failure below can't be blamed on an unknown
    // book or a missing file.
    b.environment.facade.booksById[u"AB"] = other.folder.File("other.kvf");

    // An object of another type: nothing, and the other book is closed again.
    CKVFImport* wrongType =
        b.Load(ImportObject(51, KVF_TYPE_IMAGE_STREAM, LocationWithObjectStream(KVF_LOCATION_BOOK_ID, u"BOOK0001", 7)));
    ASSERT_NE(wrongType, nullptr);
    EXPECT_EQ(wrongType->GetImageStreamObject(), nullptr);
    EXPECT_EQ(wrongType->m_pSourceReader, nullptr);

    // A BookID of 2 units opens nothing; the bookshelf is not asked.
    b.environment.facade.askedIds.clear();
    b.book.builder.objects.clear();
    CKVFImport* shortId =
        b.Load(ImportObject(52, KVF_TYPE_IMAGE_STREAM, LocationWithObjectStream(KVF_LOCATION_BOOK_ID, u"AB", 5)));
    ASSERT_NE(shortId, nullptr);
    EXPECT_EQ(shortId->GetImageStreamObject(), nullptr);
    EXPECT_TRUE(b.environment.facade.askedIds.empty());

    // A book the shelf does not know is looked for again at the next use.
    b.book.builder.objects.clear();
    CKVFImport* unknown =
        b.Load(ImportObject(53, KVF_TYPE_IMAGE_STREAM, LocationWithObjectStream(KVF_LOCATION_BOOK_ID, u"NOBOOK", 5)));
    ASSERT_NE(unknown, nullptr);
    EXPECT_EQ(unknown->GetImageStreamObject(), nullptr);
    EXPECT_EQ(unknown->GetImageStreamObject(), nullptr);
    // The list was still empty after the short ID, so both entries come from the two calls above:
    // a failed lookup is not remembered.
    EXPECT_EQ(b.environment.facade.askedIds.size(), 2u);
}

TEST(KVFImport, AnotherBookByPathBesideTheOpenBook)
{
    ImportBook b;
    ReaderTestBook other;
    // Must come before WriteOtherBook, which writes into this folder. The bookshelf is told of no
    // ID here; the location's path alone leads to the book.
    fs::create_directories(b.BooksFolder() + "more");
    WriteOtherBook(other, b.BooksFolder() + "more/other.kvf");
    CKVFImport* import = b.Load(
        ImportObject(51, KVF_TYPE_SOUND_DATA, LocationWithObjectStream(KVF_LOCATION_FILE, u"more\\other.kvf", 6)));
    ASSERT_NE(import, nullptr);
    CKVFReader* source = nullptr;
    DWORD id = 0;
    WORD flags = 0;
    EXPECT_TRUE(import->GetSoundStreamSource(&source, &id, &flags));
    EXPECT_EQ(id, 6u);

    b.book.builder.objects.clear();
    import = b.Load(ImportObject(52, KVF_TYPE_SOUND_DATA,
                                 LocationWithObjectStream(KVF_LOCATION_FILE, u"..\\books\\more\\other.kvf", 6)));
    ASSERT_NE(import, nullptr);
    // This path leads back to the very file that was just opened, so it is refused for its ".."
    // and not because nothing is there.
    EXPECT_FALSE(import->GetSoundStreamSource(&source, &id, &flags));
}

TEST(KVFImport, OpenBookByIdAsksForTheFirstSixteenUnits)
{
    ScopedFakeBookLookup environment;
    ReaderTestBook other;
    // The letters A to P. The ID passed below has 20 units, A to T, so the last four must be cut
    // off before the shelf is asked; the fake knows only the short form.
    const std::u16string id16 = u"ABCDEFGHIJKLMNOP";
    environment.facade.booksById[id16] = WriteOtherBook(other, other.folder.File("other.kvf"));
    CKVFReader reader;
    EXPECT_TRUE(OpenBookById(&reader, CStringX<CStringXTraitsW>(u"ABCDEFGHIJKLMNOPQRST")));
    EXPECT_EQ(environment.facade.askedIds, std::vector<std::u16string>{id16});
    // The object table serves as the sign that the reader really holds an open book. It stays null
    // in the reader whose book is not found.
    EXPECT_NE(reader.m_pObjectTable, nullptr);

    CKVFReader notFound;
    EXPECT_FALSE(OpenBookById(&notFound, CStringX<CStringXTraitsW>(u"ZZZ")));
    EXPECT_EQ(notFound.m_pObjectTable, nullptr);
}
