/*
 * Builds the surroundings in which the scrapbook tests run and the files they work on.
 * ScrapTestEnvironment creates temporary folders, redirects the registry to them, and installs a
 * fixed date, a free-space query and a small fake book as the source of objects. Its destructor
 * takes these settings back, because they are global. The other functions make bitmaps and
 * scrapbooks, read and write whole files, and check that a finished book opens in the real reader.
 */
#include "scrapbook/tests/ScrapTestSupport.h"

#include "bookfile/KVFFile.h"
#include "bookfile/KVFObject.h"
#include "bookfile/KVFReader.h"
#include "bookfile/KVFTagCodes.h"
#include "bookfile/KVFXMLInfo.h"
#include "platform/Errors.h"
#include "platform/FileApi.h"
#include "platform/Registry.h"
#include "platform/TempFolder.h"
#include "scrapbook/ScrapEngine.h"
#include "scrapbook/ScrapFileWriter.h"
#include "scrapbook/ScrapSource.h"
#include "tests/support/ObjectWriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

// Static because the plain callback functions below read them. The constructor sets them again, so
// a value changed by one test does not reach the next.
int ScrapTestEnvironment::checkResult = 0;
ULONGLONG ScrapTestEnvironment::rootFree = 0;
ULONGLONG ScrapTestEnvironment::tempFree = 0;

namespace {

int CheckObject(DWORD) { return ScrapTestEnvironment::checkResult; }
// The open book holds one empty page, id 10, and nothing else.
tagQBObjInfoSet* OpenObject(DWORD id)
{
    // Static, so the pointer stays valid after the return, and zeroed, so the page has no stream.
    // Each open of id 10 hands out this same record, which is why releasing it does nothing.
    static tagQBObjInfoSet page;
    if (id != 10)
        return nullptr;
    page.objectId = 10;
    page.type = 2;
    return &page;
}
// The page has no stream, so no read can succeed.
int ReadBytes(tagQBObjInfoSet*, DWORD, DWORD, void*) { return -1; }
int ReleaseObject(tagQBObjInfoSet*) { return 0; }
WORD KeyWord() { return 0; }
// The entries go by position and must keep the order of the table's members.
const ScrapSourceCallbackTable kSource = {CheckObject, OpenObject, ReadBytes, ReleaseObject, KeyWord};

// The temporary volume is the private temporary folder and every folder inside it (the session's
// working files lie in the process's own folder there).
ULONGLONG FreeSpace(const char* folder)
{
    // The closing slash keeps a folder whose name merely begins like the temporary one from
    // matching.
    const std::string& temp = PrivateTempFolder(); // ends with "/"
    return std::strncmp(folder, temp.c_str(), temp.size()) == 0 ? ScrapTestEnvironment::tempFree
                                                                : ScrapTestEnvironment::rootFree;
}

} // namespace

// Builds a 32-bit bitmap of one colour: 54 bytes of headers, then 4 bytes a pixel, so 60 by 80
// gives 54 + 19200 = 19254 bytes. Rows need no padding at this depth. The fourth byte of a pixel
// stays zero.
std::vector<BYTE> Bmp32(int32_t width, int32_t height, BYTE b, BYTE g, BYTE r)
{
    // A zero or negative size yields the headers alone, with the size still written as given,
    // which allows malformed pictures. Widening before the product avoids overflow of int.
    const size_t pixels = width > 0 && height > 0 ? size_t(width) * size_t(height) : 0;
    std::vector<BYTE> out(54 + pixels * 4, 0);
    out[0] = 'B';
    out[1] = 'M';
    StoreLE32(&out[2], DWORD(out.size()));
    StoreLE32(&out[10], 54);
    StoreLE32(&out[14], 40);
    StoreLE32(&out[18], DWORD(width));
    StoreLE32(&out[22], DWORD(height));
    StoreLE16(&out[26], 1);
    StoreLE16(&out[28], 32);
    for (size_t i = 0; i < pixels; ++i) {
        out[54 + 4 * i] = b;
        out[55 + 4 * i] = g;
        out[56 + 4 * i] = r;
    }
    return out;
}

// A file that can't be opened gives an empty vector, the same as an empty file; callers that need
// the difference must ask FileExists.
std::vector<BYTE> ReadWholeFile(const std::string& path)
{
    std::vector<BYTE> bytes;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return bytes;
    BYTE block[4096];
    size_t n;
    while ((n = std::fread(block, 1, sizeof block, file)) > 0)
        bytes.insert(bytes.end(), block, block + n);
    std::fclose(file);
    return bytes;
}

void WriteWholeFile(const std::string& path, const std::vector<BYTE>& bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    // A failed ASSERT leaves only this function, and the calling test goes on.
    ASSERT_NE(file, nullptr) << path;
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
    std::fclose(file);
}

// True for folders too, since only the attributes are asked for.
bool FileExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Reads the object count at 16 and the table's offset at 24. Entries are 16 bytes apart, and the
// first 12 hold id, offset and size. Nothing is checked against the file's length, so the caller
// must pass a whole book.
std::vector<Entry> Table(const std::vector<BYTE>& file)
{
    std::vector<Entry> entries;
    const DWORD count = LoadLE32(&file[16]), table = LoadLE32(&file[24]);
    for (DWORD i = 0; i < count; ++i) {
        const BYTE* e = &file[table + 16 * i];
        entries.push_back({LoadLE32(e), LoadLE32(e + 4), LoadLE32(e + 8)});
    }
    return entries;
}

// Loads every object in the table, not just the header, so a wrong offset or size shows up as a
// failed load.
void ExpectOpensWithTheReader(const std::string& path, std::u16string* title, std::u16string* bookId)
{
    const std::vector<BYTE> file = ReadWholeFile(path);
    CKVFReader reader;
    ASSERT_TRUE(reader.Open(path.c_str(), TRUE));
    for (const Entry& e : Table(file)) {
        SCOPED_TRACE(e.id);
        CKVFObject* object = reader.GetObject(e.id, KVF_LOAD_NORMAL);
        EXPECT_NE(object, nullptr);
        reader.ReleaseObject(object);
    }
    // Loading may leave an exception pending instead of throwing it, so it is asked for
    // explicitly.
    EXPECT_EQ(reader.TakePendingException(), nullptr);
    // The checksum is worked out here independently: the first 84 bytes one by one, plus id,
    // offset and size of each table entry, wrapping at 32 bits.
    DWORD sum = 0;
    for (int i = 0; i < 84; ++i)
        sum += file[i];
    for (const Entry& e : Table(file))
        sum += e.id + e.offset + e.size;
    EXPECT_EQ(ComputeBookFileChecksum(path.c_str()), sum);
    // Copies by length into a string of its own, because the reader and its texts are gone when
    // this function returns.
    const auto text = [](const CKVFString& s) { return std::u16string(s.GetString(), size_t(s.GetLength())); };
    if (title)
        *title = text(reader.m_pBookHeader->xmlInfo->Title);
    if (bookId)
        *bookId = text(reader.m_pBookHeader->xmlInfo->BookID);
}

ScrapTestEnvironment::ScrapTestEnvironment()
    : m_work(m_folder.File("work")),
      m_root(m_folder.File("root")),
      m_live(m_root + "/Tarn Corporation/Lectoria/DATA/EBOOK/KOVA/BOOK/CBSCRAP.kvf")
{
    CreateDirectoryA(m_work.c_str(), nullptr);
    std::string folder = m_root;
    CreateDirectoryA(folder.c_str(), nullptr);
    // CreateDirectoryA makes one level at a time, so each parent has to exist before its child.
    for (const char* name : {"Tarn Corporation", "Lectoria", "DATA", "EBOOK", "KOVA", "BOOK"}) {
        folder += std::string("/") + name;
        CreateDirectoryA(folder.c_str(), nullptr);
    }
    // Tests work on copies, so one can replace the thumbnail, for instance, without touching the
    // shared data.
    for (const char* name : {SCRAP_TEMPLATE_NAME, SCRAP_THUMBNAIL_NAME, SCRAP_SCHEDULE_NAME})
        WriteWholeFile(WorkFile(name), ReadWholeFile(std::string(SCRAP_DATA_DIR) + "/" + name));

    // Has to come before the key is written, so that the value lands in the test's folders.
    SetRegistryFolders(m_folder.File("machine").c_str(), m_folder.File("user").c_str());
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tarn Corporation\\Lectoria", 0, nullptr, 0, KEY_WRITE,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The size of a REG_SZ value includes its terminating zero, hence the + 1.
    EXPECT_EQ(RegSetValueExA(key, "RootDataPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(m_root.c_str()),
                             DWORD(m_root.size() + 1)),
              ERROR_SUCCESS);
    RegCloseKey(key);

    ScrapSetWorkingFolder(m_work.c_str());
    SetToday(2004, 4, 9);
    checkResult = 0;
    // 2 to the power of 40 bytes is plenty for a scrap; a test of a full volume lowers one of the
    // two.
    rootFree = tempFree = ULONGLONG(1) << 40;
    ScrapSetFreeSpaceQuery(FreeSpace);
    ScrapRegisterSourceCallbacks(&kSource);
}

ScrapTestEnvironment::~ScrapTestEnvironment()
{
    ScrapRegisterSourceCallbacks(nullptr);
    ScrapSetFreeSpaceQuery(nullptr);
    // The constructor does not set this hook, but a test may have, and it would otherwise stay on
    // for later tests.
    ScrapSetSwapFailureHook(nullptr);
    ScrapSetToday(nullptr);
    ScrapSetWorkingFolder(nullptr);
    SetRegistryFolders(nullptr, nullptr);
}

void ScrapTestEnvironment::AddPictureScrap()
{
    const std::vector<BYTE> bmp = Bmp32(60, 80, 255, 255, 255);
    ScrapPicture picture;
    picture.bytes = bmp.data();
    picture.length = DWORD(bmp.size());
    ASSERT_GT(ScrapAdd(u"猫", 2, 10, 0, 0, 0, 0, &picture), 0);
}

void ScrapTestEnvironment::SetToday(int year, int month, int day)
{
    SYSTEMTIME today;
    today.wYear = WORD(year);
    today.wMonth = WORD(month);
    today.wDay = WORD(day);
    ScrapSetToday(&today);
}

// Builds a scrapbook with chosen defects or variations: without its page tree under id 53, without
// a table of contents, or with the page list ahead of the parent tag. The last has no effect
// unless pageTree is true.
BookBuilder Scrapbook(WORD keyWord, DWORD objectCount, bool pageTree, bool toc, bool pageListFirst)
{
    BookBuilder book;
    book.fileHeader.keyWord = keyWord;
    book.fileHeader.rootObjectId = 54;
    book.SetMetadataXml(
        "<?xml version=\"1.0\"?><Info><BookInfo><Title>S</Title><BookID>CBSCRAP</BookID></BookInfo></Info>");
    // Starts above the fixed ids, the highest of which is 71, so fillers don't collide with them.
    DWORD nextId = 100;
    if (pageTree) {
        ObjectWriter tree(53, KVF_TYPE_PAGE_TREE);
        if (!pageListFirst)
            tree.Tag(KVF_TAG_PARENT_PAGE_TREE, 1);
        book.AddObject(53, tree.IdList(KVF_TAG_PAGE_LIST, {kScrapbookListPage}).End());
    } else {
        // The list page is still in a page tree, but one with id 100 instead of 53.
        book.AddObject(nextId,
                       ObjectWriter(nextId, KVF_TYPE_PAGE_TREE).IdList(KVF_TAG_PAGE_LIST, {kScrapbookListPage}).End());
        ++nextId;
    }
    book.AddObject(54, ObjectWriter(54, KVF_TYPE_BOOK_ATR).End());
    book.AddObject(kScrapbookListPage, ObjectWriter(kScrapbookListPage, KVF_TYPE_PAGE)
                                           .IdList(KVF_TAG_CONTAINED_OBJECTS, {})
                                           .Tag(KVF_TAG_LINK, 65)
                                           .Stream({})
                                           .End());
    if (toc)
        book.AddObject(56, ObjectWriter(56, KVF_TYPE_TOC).Stream({0, 0, 0, 0}).End());
    for (DWORD id = 64; id <= 71; ++id) {
        // Ids 64 and 65 are page attributes, 66 to 69 block attributes, 70 and 71 text attributes.
        WORD type = id <= 65 ? KVF_TYPE_PAGE_ATR : id <= 69 ? KVF_TYPE_BLOCK_ATR : KVF_TYPE_TEXT_ATR;
        book.AddObject(id, ObjectWriter(id, type).End());
    }
    // The count is a minimum. With a table of contents there are 12 objects by now, so 20 adds 8
    // fillers and 5 adds none.
    while (book.objects.size() < objectCount) {
        book.AddObject(nextId, ObjectWriter(nextId, KVF_TYPE_PAGE_ATR).End());
        ++nextId;
    }
    return book;
}
