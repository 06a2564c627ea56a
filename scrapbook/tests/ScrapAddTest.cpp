#include "bookfile/Inflate.h"
#include "bookfile/KVFFile.h"
#include "bookfile/KVFObject.h"
#include "bookfile/KVFReader.h"
#include "bookfile/KVFStream.h"
#include "bookfile/KVFTagCodes.h"
#include "bookfile/KVFXMLInfo.h"
#include "platform/ByteOrder.h"
#include "platform/Errors.h"
#include "platform/FileApi.h"
#include "platform/FileFind.h"
#include "platform/Registry.h"
#include "platform/TextConv.h"
#include "scrapbook/ScrapEngine.h"
#include "scrapbook/ScrapFileWriter.h"
#include "scrapbook/tests/ScrapTestSupport.h"
#include "tests/support/BookBuilder.h"
#include "tests/support/ObjectWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>

namespace {

constexpr DWORD kListPage = kScrapbookListPage;

// The decoded table-of-contents stream of a plain TOC object at the offset.
struct Toc {
    DWORD count = 0;
    std::vector<DWORD> offsets;
    struct Item {
        DWORD page, object;
        std::u16string label;
    };
    std::vector<Item> items;
};

Toc ReadToc(const std::vector<BYTE>& file, DWORD offset)
{
    // KVF_TAG_OBJECT_BEGIN {id, type}, KVF_TAG_STREAM_FLAGS {flags}, KVF_TAG_STORED_LENGTH {length}, KVF_TAG_STREAM_BEGIN, stream.
    const BYTE* p = &file[offset];
    EXPECT_EQ(LoadLE16(p + 8), KVF_TAG_STREAM_FLAGS);
    EXPECT_EQ(LoadLE16(p + 10) & 0x300, 0);
    const BYTE* s = p + 20;
    Toc toc;
    toc.count = LoadLE32(s);
    for (DWORD i = 0; i < toc.count; ++i)
        toc.offsets.push_back(LoadLE32(s + 4 + 4 * i));
    const BYTE* first = s + 4 + 4 * toc.count;
    for (DWORD i = 0; i < toc.count; ++i) {
        const BYTE* item = first + toc.offsets[i];
        WORD length = LoadLE16(item + 8);
        toc.items.push_back({LoadLE32(item), LoadLE32(item + 4),
                             std::u16string(reinterpret_cast<const char16_t*>(item + 10), length / 2)});
    }
    return toc;
}

const char16_t kLabel[] = u"吾輩は猫である";

int AddPicture(const std::vector<BYTE>& bmp)
{
    ScrapPicture picture;
    picture.bytes = bmp.data();
    picture.length = DWORD(bmp.size());
    return ScrapAdd(kLabel, sizeof kLabel - 2, 10, 0, 0, 0, 0, &picture);
}

int AddWhitePicture() { return AddPicture(Bmp32(600, 800, 255, 255, 255)); }

TEST(ScrapAdd, NewScrapbookFromTheTemplateHoldsThePictureScrap)
{
    ScrapTestEnvironment env;
    ASSERT_EQ(AddWhitePicture(), SCRAP_KEPT_NEW);
    const std::vector<BYTE> file = ReadWholeFile(env.LivePath());
    ASSERT_GT(file.size(), 4096u);
    EXPECT_FALSE(FileExists(env.WorkFile(SCRAP_NEW_FILE_NAME)));
    EXPECT_FALSE(FileExists(env.WorkFile(SCRAP_BACKUP_NAME)));

    // File header and book header.
    const BYTE magic[8] = {'K', 0, 'V', 0, 'F', 0, 0, 0};
    EXPECT_EQ(std::memcmp(file.data(), magic, 8), 0);
    const struct {
        DWORD offset;
        int width;
        DWORD value;
    } fields[] = {{8, 2, 991},   {10, 2, 0xFF6D}, {12, 4, 54},  {20, 4, 0},   {28, 4, 0},  {32, 4, 0}, {36, 2, 1},
                  {38, 2, 1600}, {40, 2, 0},      {42, 2, 600}, {44, 2, 800}, {46, 2, 24}, {78, 2, 19}};
    for (const auto& f : fields) {
        SCOPED_TRACE(f.offset);
        EXPECT_EQ(f.width == 2 ? LoadLE16(&file[f.offset]) : LoadLE32(&file[f.offset]), f.value);
    }
    EXPECT_EQ(std::vector<BYTE>(&file[48], &file[68]), std::vector<BYTE>(20, 0));

    // Metadata, thumbnail byte for byte, creation date, zeros up to the first object.
    const DWORD m = LoadLE16(&file[76]), t = LoadLE32(&file[80]);
    const std::vector<BYTE> thumb = ReadWholeFile(env.WorkFile(SCRAP_THUMBNAIL_NAME));
    EXPECT_EQ(t, thumb.size());
    EXPECT_EQ(std::vector<BYTE>(&file[84 + m], &file[84 + m + t]), thumb);
    const BYTE* date = &file[84 + m + t];
    EXPECT_EQ(LoadLE16(date), 2004);
    EXPECT_EQ(LoadLE16(date + 2), 4);
    EXPECT_EQ(LoadLE16(date + 4), 9);
    EXPECT_EQ(std::vector<BYTE>(date + 6, &file[4096]), std::vector<BYTE>(&file[4096] - (date + 6), 0));
    DWORD textLength = 0;
    BYTE* text = InflateToNewBuffer(&file[84], m, &textLength);
    ASSERT_NE(text, nullptr);
    const std::string metadata = Cp932ToUtf8(std::string(reinterpret_cast<char*>(text), textLength));
    delete[] text;
    EXPECT_EQ(LoadLE32(&file[84]), textLength);
    EXPECT_NE(metadata.find("<Author reading=\"サクセイビ０４０４０９\">作成日 040409 </Author>\r\n"),
              std::string::npos);
    EXPECT_NE(metadata.find("新規作成　2004年04月09日\r\n"), std::string::npos);
    EXPECT_NE(metadata.find("<CreationDate> 2004-04-09</CreationDate>\r\n"), std::string::npos);

    // Objects from 4096, then 1 to 16 zero bytes, then the table to the file's end.
    const std::vector<Entry> table = Table(file);
    const DWORD tableOffset = LoadLE32(&file[24]);
    EXPECT_EQ(table.front().offset, 4096u);
    EXPECT_EQ(tableOffset % 16, 0u);
    EXPECT_EQ(file.size(), tableOffset + 16 * table.size());
    const Entry& last = table.back();
    const DWORD objectsEnd = last.offset + last.size;
    ASSERT_GE(tableOffset, objectsEnd + 1);
    ASSERT_LE(tableOffset, objectsEnd + 16);
    EXPECT_EQ(std::vector<BYTE>(&file[objectsEnd], &file[tableOffset]), std::vector<BYTE>(tableOffset - objectsEnd, 0));

    // The table of contents named by the header holds the scrap's entry.
    const DWORD tocId = LoadLE32(&file[68]), tocOffset = LoadLE32(&file[72]);
    EXPECT_EQ(LoadLE16(&file[tocOffset + 6]), KVF_TYPE_TOC);
    EXPECT_EQ(LoadLE32(&file[tocOffset + 2]), tocId);
    Toc toc = ReadToc(file, tocOffset);
    ASSERT_EQ(toc.count, 1u);
    EXPECT_EQ(toc.offsets[0], 0u);
    EXPECT_EQ(toc.items[0].page, kListPage);
    EXPECT_EQ(toc.items[0].label, kLabel);
    std::map<DWORD, WORD> types;
    for (const Entry& e : table)
        types[e.id] = LoadLE16(&file[e.offset + 6]);
    EXPECT_EQ(types[toc.items[0].object], KVF_TYPE_BLOCK);

    // The label text: the title in brackets, then the date between KVF_TAG_KOMA_BEGIN and KVF_TAG_KOMA_END.
    const Entry* labelText = nullptr;
    for (const Entry& e : table)
        if (types[e.id] == KVF_TYPE_TEXT)
            labelText = &e;
    ASSERT_NE(labelText, nullptr);
    std::u16string units;
    for (DWORD i = 0; i + 1 < labelText->size; i += 2)
        units += char16_t(LoadLE16(&file[labelText->offset + i]));
    const size_t begin = units.find(char16_t(KVF_TAG_KOMA_BEGIN)), end = units.find(char16_t(KVF_TAG_KOMA_END));
    ASSERT_NE(begin, std::u16string::npos);
    ASSERT_NE(end, std::u16string::npos);
    EXPECT_EQ(units.substr(begin + 1, end - begin - 1), u"  2004/ 4/ 9 ");
    EXPECT_NE(units.find(std::u16string(u"\u300E") + kLabel + u"\u300F"), std::u16string::npos);

    std::u16string title;
    ExpectOpensWithTheReader(env.LivePath(), &title);
    EXPECT_EQ(title, u"ＳＣＲＡＰＢＯＯＫ");
}

TEST(ScrapAdd, SecondScrapKeepsTheHeaderAndAddsAnEntry)
{
    ScrapTestEnvironment env;
    ASSERT_EQ(AddWhitePicture(), SCRAP_KEPT_NEW);
    const std::vector<BYTE> before = ReadWholeFile(env.LivePath());
    ScrapTestEnvironment::SetToday(2004, 5, 1);
    ASSERT_EQ(ScrapAdd(kLabel, sizeof kLabel - 2, 10, 1, 0, 1, 4, nullptr), SCRAP_KEPT_ADDED);
    const std::vector<BYTE> after = ReadWholeFile(env.LivePath());
    ASSERT_GT(after.size(), 4096u);
    for (DWORD i = 0; i < 4096; ++i) {
        if (i >= 16 && i < 24)
            continue;
        if ((i >= 24 && i < 28) || (i >= 72 && i < 76))
            continue; // the table's and the table of contents' places are patched
        ASSERT_EQ(after[i], before[i]) << "offset " << i;
    }
    EXPECT_EQ(LoadLE32(&after[16]), Table(after).size());
    EXPECT_EQ(LoadLE32(&after[20]), 0u);
    Toc toc = ReadToc(after, LoadLE32(&after[72]));
    ASSERT_EQ(toc.count, 2u);
    ExpectOpensWithTheReader(env.LivePath());
}

// A scrapbook made by the book builder: page tree 53 listing page 55, book attribute 54, the
// table of contents 56, the attributes 64 to 71 that scraps refer to, then filler attribute
// objects up to the object count.
TEST(ScrapAdd, ChecksRefuseInTheirOrderAndLeaveTheScrapbookAsItWas)
{
    const struct {
        const char* name;
        BookBuilder book;
        int result;
    } cases[] = {
        {"no page tree", Scrapbook(0xFF6D, 4, false), SCRAP_DAMAGED},
        {"no table of contents", Scrapbook(0xFF6D, 4, true, false), SCRAP_DAMAGED},
        {"page list not first", Scrapbook(0xFF6D, 4, true, true, false), SCRAP_DAMAGED},
        {"last page is a block",
         [] {
             BookBuilder book = Scrapbook(0xFF6D, 12);
             book.objects[0].bytes =
                 ObjectWriter(53, KVF_TYPE_PAGE_TREE).IdList(KVF_TAG_PAGE_LIST, {kListPage, 150}).End();
             book.AddObject(150, ObjectWriter(150, KVF_TYPE_BLOCK)
                                     .IdList(KVF_TAG_CONTAINED_OBJECTS, {})
                                     .Tag(KVF_TAG_LINK, 66)
                                     .Stream({})
                                     .End());
             return book;
         }(),
         SCRAP_DAMAGED},
        {"damaged before full", Scrapbook(0x0000, 32513, false), SCRAP_DAMAGED},
        {"full before not a scrapbook", Scrapbook(0x0000, 32513), SCRAP_FULL},
        {"not a scrapbook", Scrapbook(0x006D, 4), SCRAP_NOT_SCRAPBOOK},
        {"full at 32512 is still room", Scrapbook(0xFF6D, 32512), SCRAP_KEPT_ADDED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScrapTestEnvironment env;
        c.book.WriteTo(env.LivePath());
        const std::vector<BYTE> before = ReadWholeFile(env.LivePath());
        EXPECT_EQ(AddWhitePicture(), c.result);
        if (c.result < 0) {
            EXPECT_EQ(ReadWholeFile(env.LivePath()), before);
            EXPECT_FALSE(FileExists(env.WorkFile(SCRAP_NEW_FILE_NAME)));
        } else {
            ExpectOpensWithTheReader(env.LivePath());
        }
    }
}

// The list page 55 of a builder scrapbook with the given links in its stream, stored with flags.
BookBuilder ScrapbookWithLinks(int links, WORD flags = 0, const std::vector<DWORD>& contents = {57, 300})
{
    BookBuilder book = Scrapbook(0xFF6D, 12);
    TagWriter stream;
    for (int i = 0; i < links; ++i)
        stream.Tag(KVF_TAG_ADVANCE_ACROSS_LINES, 5).Tag(KVF_TAG_LINK, 200 + i);
    book.objects[2].bytes = ObjectWriter(kListPage, KVF_TYPE_PAGE)
                                .IdList(KVF_TAG_CONTAINED_OBJECTS, contents)
                                .Tag(KVF_TAG_LINK, 65)
                                .Stream(stream.bytes(), flags, 0x6D)
                                .End();
    return book;
}

std::vector<DWORD> PageTreeIds(const std::vector<BYTE>& file)
{
    for (const Entry& e : Table(file)) {
        if (e.id != 53)
            continue;
        std::vector<DWORD> ids;
        const BYTE* p = &file[e.offset];
        EXPECT_EQ(LoadLE16(p + 8), KVF_TAG_PAGE_LIST);
        for (WORD i = 0; i < LoadLE16(p + 10); ++i)
            ids.push_back(LoadLE32(p + 12 + 4 * i));
        return ids;
    }
    return {};
}

// The contents list of the receiving page.
std::vector<DWORD> PageContents(const std::vector<BYTE>& file, DWORD pageId)
{
    for (const Entry& e : Table(file)) {
        if (e.id != pageId)
            continue;
        const BYTE* contents = &file[e.offset + 8];
        EXPECT_EQ(LoadLE16(contents), KVF_TAG_CONTAINED_OBJECTS);
        std::vector<DWORD> ids;
        for (WORD i = 0; i < LoadLE16(contents + 2); ++i)
            ids.push_back(LoadLE32(contents + 4 + 4 * i));
        return ids;
    }
    return {};
}

TEST(ScrapAdd, ListPageTakesScrapsUntilItHoldsSevenLinks)
{
    const struct {
        int links;
        WORD flags;
        std::vector<DWORD> pageTree;
        DWORD receivingPage;
    } cases[] = {{6, 0, {kListPage}, kListPage},
                 {7, 0, {kListPage, 72}, 72}, // 71 is the highest id before the scrap
                 // links stored compressed or scrambled are counted from the decoded stream
                 {6, 0x300, {kListPage}, kListPage},
                 {7, 0x100, {kListPage, 72}, 72},
                 {7, 0x300, {kListPage, 72}, 72}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.links << " links, flags " << c.flags);
        ScrapTestEnvironment env;
        ScrapbookWithLinks(c.links, c.flags).WriteTo(env.LivePath());
        ASSERT_EQ(AddWhitePicture(), SCRAP_KEPT_ADDED);
        const std::vector<BYTE> file = ReadWholeFile(env.LivePath());
        EXPECT_EQ(PageTreeIds(file), c.pageTree);
        Toc toc = ReadToc(file, LoadLE32(&file[72]));
        ASSERT_EQ(toc.count, 1u);
        EXPECT_EQ(toc.items[0].page, c.receivingPage);
        // The receiving page's contents: its own ids first, then the scrap's, 57 written once.
        const std::vector<DWORD> ids = PageContents(file, c.receivingPage);
        ASSERT_EQ(ids.size(), c.links == 6 ? 11u : 10u);
        if (c.links == 6) {
            EXPECT_EQ(ids[0], 300u);
        }
        EXPECT_EQ(std::count(ids.begin(), ids.end(), 57u), 1);
        EXPECT_EQ(ids[ids.size() - 9], 57u);
        ExpectOpensWithTheReader(env.LivePath());
    }
}

TEST(ScrapAdd, SharedIdsAlreadyInTheContentsListAreWrittenOnceAtTheEnd)
{
    ScrapTestEnvironment env;
    ScrapbookWithLinks(2, 0, {57, 58, 300, 59, 67, 68, 71, 301}).WriteTo(env.LivePath());
    ASSERT_EQ(AddWhitePicture(), SCRAP_KEPT_ADDED);
    const std::vector<DWORD> ids = PageContents(ReadWholeFile(env.LivePath()), kListPage);
    ASSERT_EQ(ids.size(), 12u);
    EXPECT_EQ(ids[0], 300u);
    EXPECT_EQ(ids[1], 301u);
    // button, 57, 58, 59, button block, 67, label text, label block, 68, 71
    const std::vector<DWORD> shared = {ids[3], ids[4], ids[5], ids[7], ids[10], ids[11]};
    EXPECT_EQ(shared, (std::vector<DWORD>{57, 58, 59, 67, 68, 71}));
    for (DWORD id : {57u, 58u, 59u, 67u, 68u, 71u})
        EXPECT_EQ(std::count(ids.begin(), ids.end(), id), 1) << id;
    EXPECT_EQ(ids[6], ids[2] + 1); // the button block follows its button
    ExpectOpensWithTheReader(env.LivePath());
}

// Two scraps read back through the book reader: the list page's decoded stream ends with the
// links of the range scrap after those of the picture scrap, and the table of contents holds both
// entries in order.
TEST(ScrapAdd, ScrapsReadBackThroughTheBookReader)
{
    ScrapTestEnvironment env;
    ASSERT_EQ(AddWhitePicture(), SCRAP_KEPT_NEW);
    ASSERT_EQ(ScrapAdd(kLabel, sizeof kLabel - 2, 10, 1, 0, 1, 4, nullptr), SCRAP_KEPT_ADDED);
    const std::vector<BYTE> file = ReadWholeFile(env.LivePath());
    const Toc toc = ReadToc(file, LoadLE32(&file[72]));
    ASSERT_EQ(toc.count, 2u);

    CKVFReader reader;
    ASSERT_TRUE(reader.Open(env.LivePath().c_str(), TRUE));
    CKVFObject* page = reader.GetObject(kListPage, KVF_LOAD_ALL);
    ASSERT_NE(page, nullptr);
    CKVFStream* stream = page->GetStreamPart();
    ASSERT_NE(stream, nullptr);
    ASSERT_TRUE(stream->IsLoaded());
    // Picture scrap: KVF_TAG_ADVANCE_ACROSS_LINES {5}, KVF_TAG_ADVANCE_ACROSS_LINES {10}, button block, KVF_TAG_ADVANCE_ACROSS_LINES {5}, label block, KVF_TAG_ADVANCE_ACROSS_LINES {25};
    // the range scrap that copied nothing: its label block.
    std::vector<BYTE> expected;
    const auto tag16 = [&](WORD code, WORD value) {
        for (WORD w : {code, value})
            expected.insert(expected.end(), {BYTE(w), BYTE(w >> 8)});
    };
    const auto tag32 = [&](WORD code, DWORD value) {
        expected.insert(expected.end(), {BYTE(code), BYTE(code >> 8)});
        for (int i = 0; i < 4; ++i)
            expected.push_back(BYTE(value >> (8 * i)));
    };
    tag16(KVF_TAG_ADVANCE_ACROSS_LINES, 5);
    tag16(KVF_TAG_ADVANCE_ACROSS_LINES, 10);
    tag32(KVF_TAG_LINK, toc.items[0].object);
    tag16(KVF_TAG_ADVANCE_ACROSS_LINES, 5);
    tag32(KVF_TAG_LINK, toc.items[0].object + 2); // the label block follows the button block, its text between
    tag16(KVF_TAG_ADVANCE_ACROSS_LINES, 25);
    tag32(KVF_TAG_LINK, toc.items[1].object);
    ASSERT_GE(stream->m_decodedLength, expected.size());
    EXPECT_EQ(std::vector<BYTE>(stream->m_pData + stream->m_decodedLength - expected.size(),
                                stream->m_pData + stream->m_decodedLength),
              expected);
    reader.ReleaseObject(page);

    CKVFObject* tocObject = reader.GetObject(LoadLE32(&file[68]), KVF_LOAD_ALL);
    ASSERT_NE(tocObject, nullptr);
    CKVFStream* tocStream = tocObject->GetStreamPart();
    ASSERT_NE(tocStream, nullptr);
    ASSERT_GE(tocStream->m_decodedLength, 4u);
    EXPECT_EQ(LoadLE16(tocStream->m_pData), 2);
    EXPECT_EQ(toc.items[0].page, kListPage);
    EXPECT_EQ(toc.items[1].page, kListPage);
    EXPECT_EQ(toc.items[1].label, kLabel);
    reader.ReleaseObject(tocObject);
}

// A scrapbook copied back from elsewhere may store its list page or table of contents
// compressed or scrambled: both are decoded, extended and written plain.
TEST(ScrapAdd, ReceivingPageAndContentsStoredCompressedOrScrambledAreDecoded)
{
    // One earlier entry {page 55, object 64, label "あ"}.
    const std::vector<BYTE> tocStream = {1, 0, 0, 0, 0, 0, 0, 0, 55, 0, 0, 0, 64, 0, 0, 0, 2, 0, 0x42, 0x30};
    for (WORD flags : {WORD(0x100), WORD(0x200), WORD(0x300)}) {
        SCOPED_TRACE(flags);
        ScrapTestEnvironment env;
        BookBuilder book = ScrapbookWithLinks(2, flags);
        book.objects[3].bytes = ObjectWriter(56, KVF_TYPE_TOC).Stream(tocStream, flags, 0x6D).End();
        book.WriteTo(env.LivePath());
        ASSERT_EQ(AddWhitePicture(), SCRAP_KEPT_ADDED);
        const std::vector<BYTE> file = ReadWholeFile(env.LivePath());
        const Toc toc = ReadToc(file, LoadLE32(&file[72]));
        ASSERT_EQ(toc.count, 2u);
        EXPECT_EQ(toc.items[0].object, 64u);
        EXPECT_EQ(toc.items[0].label, u"あ");
        EXPECT_EQ(toc.items[1].page, kListPage);
        EXPECT_EQ(toc.items[1].label, kLabel);

        CKVFReader reader;
        ASSERT_TRUE(reader.Open(env.LivePath().c_str(), TRUE));
        CKVFObject* page = reader.GetObject(kListPage, KVF_LOAD_ALL);
        ASSERT_NE(page, nullptr);
        CKVFStream* stream = page->GetStreamPart();
        ASSERT_NE(stream, nullptr);
        EXPECT_EQ(stream->m_streamFlags & 0x300, 0);
        // The old links first (KVF_TAG_ADVANCE_ACROSS_LINES {5}, KVF_TAG_LINK {200 + i}), then the six tags of the scrap.
        const std::vector<BYTE> oldLinks = {0x46, 0xF5, 5, 0, 0x03, 0xF5, 200, 0, 0, 0,
                                            0x46, 0xF5, 5, 0, 0x03, 0xF5, 201, 0, 0, 0};
        ASSERT_EQ(stream->m_decodedLength, oldLinks.size() + 28);
        EXPECT_EQ(std::vector<BYTE>(stream->m_pData, stream->m_pData + oldLinks.size()), oldLinks);
        reader.ReleaseObject(page);
        ExpectOpensWithTheReader(env.LivePath());
    }
}

TEST(ScrapAdd, ReceivingPageOrContentsThatDoNotDecodeAreDamaged)
{
    const std::vector<BYTE> garbage = {1, 2, 3, 4, 5, 6, 7, 8};
    for (int which : {0, 1}) {
        SCOPED_TRACE(which);
        ScrapTestEnvironment env;
        BookBuilder book = ScrapbookWithLinks(2);
        if (which == 0)
            book.objects[2].bytes = ObjectWriter(kListPage, KVF_TYPE_PAGE)
                                        .IdList(KVF_TAG_CONTAINED_OBJECTS, {57})
                                        .StoredStream(garbage, 0x100)
                                        .End();
        else
            book.objects[3].bytes = ObjectWriter(56, KVF_TYPE_TOC).StoredStream(garbage, 0x100).End();
        book.WriteTo(env.LivePath());
        const std::vector<BYTE> before = ReadWholeFile(env.LivePath());
        EXPECT_EQ(AddWhitePicture(), SCRAP_DAMAGED);
        EXPECT_EQ(ReadWholeFile(env.LivePath()), before);
        EXPECT_FALSE(FileExists(env.WorkFile(SCRAP_NEW_FILE_NAME)));
    }
}

TEST(ScrapAdd, ExistingScrapbookKeepsItsKeyByteAndKeyByteZeroTakesTheFixedOne)
{
    const struct {
        WORD keyWord;
        WORD written;
    } cases[] = {{0xFF37, 0xFF37}, {0xFF00, 0xFF6D}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keyWord);
        ScrapTestEnvironment env;
        ASSERT_EQ(AddWhitePicture(), SCRAP_KEPT_NEW);
        std::vector<BYTE> live = ReadWholeFile(env.LivePath());
        StoreLE16(&live[10], c.keyWord);
        WriteWholeFile(env.LivePath(), live);
        ASSERT_EQ(AddWhitePicture(), SCRAP_KEPT_ADDED);
        EXPECT_EQ(LoadLE16(&ReadWholeFile(env.LivePath())[10]), c.written);
        ExpectOpensWithTheReader(env.LivePath());
    }
}

TEST(ScrapAdd, FreeSpaceMustCoverTheScrapbookAndOneMebibyte)
{
    const ULONGLONG need = ReadWholeFile(std::string(SCRAP_DATA_DIR) + "/" + SCRAP_TEMPLATE_NAME).size() + 0x100000;
    const ULONGLONG big = ULONGLONG(5) << 32;
    const struct {
        const char* name;
        ULONGLONG temp, root;
        int result;
    } cases[] = {
        {"exactly enough", need, need, SCRAP_KEPT_NEW},
        {"temporary volume one byte short", need - 1, need, SCRAP_NO_ROOM_OR_SWAP},
        {"data volume one byte short", need, need - 1, SCRAP_NO_DATA_ROOM},
        {"temporary volume checked first", need - 1, need - 1, SCRAP_NO_ROOM_OR_SWAP},
        {"over 4 GiB with small low bits", big + 1, big + 1, SCRAP_KEPT_NEW},
        {"nothing free", 0, 0, SCRAP_NO_ROOM_OR_SWAP},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScrapTestEnvironment env;
        ScrapTestEnvironment::tempFree = c.temp;
        ScrapTestEnvironment::rootFree = c.root;
        EXPECT_EQ(AddWhitePicture(), c.result);
        EXPECT_EQ(FileExists(env.LivePath()), c.result > 0);
    }
}

TEST(ScrapAdd, RefusedSourceAndBadPictureChangeNothing)
{
    ScrapTestEnvironment env;
    ScrapTestEnvironment::checkResult = -2;
    EXPECT_EQ(AddWhitePicture(), SCRAP_SOURCE_REFUSED);
    EXPECT_EQ(ScrapAdd(kLabel, 2, 10, 1, 0, 1, 2, nullptr), SCRAP_SOURCE_REFUSED);
    ScrapTestEnvironment::checkResult = 0;
    std::vector<BYTE> bmp24 = Bmp32(600, 800, 1, 2, 3);
    StoreLE16(&bmp24[28], 24);
    EXPECT_EQ(AddPicture(bmp24), SCRAP_CANNOT_OPEN);
    EXPECT_FALSE(FileExists(env.LivePath()));
    EXPECT_FALSE(FileExists(env.WorkFile(SCRAP_NEW_FILE_NAME)));
}

TEST(ScrapAdd, NoScrapbookAndNoTemplateCannotOpen)
{
    ScrapTestEnvironment env;
    DeleteFileA(env.WorkFile(SCRAP_TEMPLATE_NAME).c_str());
    EXPECT_EQ(AddWhitePicture(), SCRAP_CANNOT_OPEN);
}

TEST(ScrapAdd, ScrapbookThatExistsButDoesNotOpenIsNotReplacedByANewOne)
{
    ScrapTestEnvironment env;
    ASSERT_EQ(AddWhitePicture(), SCRAP_KEPT_NEW);
    const std::vector<BYTE> before = ReadWholeFile(env.LivePath());
    // Held by an opener that shares no reading.
    HANDLE holder = CreateFileA(env.LivePath().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    EXPECT_EQ(AddWhitePicture(), SCRAP_CANNOT_OPEN);
    CloseHandle(holder);
    EXPECT_EQ(ReadWholeFile(env.LivePath()), before);
    EXPECT_EQ(AddWhitePicture(), SCRAP_KEPT_ADDED);
}

TEST(ScrapAdd, ThumbnailTooLargeForTheHeaderFailsBeforeAnythingIsWritten)
{
    ScrapTestEnvironment env;
    WriteWholeFile(env.WorkFile(SCRAP_THUMBNAIL_NAME), std::vector<BYTE>(4000, 0x42));
    EXPECT_EQ(AddWhitePicture(), SCRAP_WRITE_FAILED);
    EXPECT_FALSE(FileExists(env.LivePath()));
    EXPECT_FALSE(FileExists(env.WorkFile(SCRAP_NEW_FILE_NAME)));
}

TEST(ScrapAdd, TemplateWithoutTheScrapbookMarkerIsRefused)
{
    ScrapTestEnvironment env;
    std::vector<BYTE> scrapTemplate = ReadWholeFile(env.WorkFile(SCRAP_TEMPLATE_NAME));
    StoreLE16(&scrapTemplate[10], 0x006D);
    WriteWholeFile(env.WorkFile(SCRAP_TEMPLATE_NAME), scrapTemplate);
    EXPECT_EQ(AddWhitePicture(), SCRAP_NOT_SCRAPBOOK);
    EXPECT_FALSE(FileExists(env.LivePath()));
    EXPECT_FALSE(FileExists(env.WorkFile(SCRAP_NEW_FILE_NAME)));
}

void SetRootValue(DWORD type, const std::string& value)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tarn Corporation\\Lectoria", 0, KEY_WRITE, &key),
              ERROR_SUCCESS);
    if (type == REG_NONE)
        RegDeleteValueA(key, "RootDataPath");
    else
        RegSetValueExA(key, "RootDataPath", 0, type, reinterpret_cast<const BYTE*>(value.c_str()),
                       DWORD(value.size() + 1));
    RegCloseKey(key);
}

TEST(ScrapAdd, DataRootFromTheSettingOrTheUsersDataFolder)
{
    ScrapTestEnvironment env;
    const std::string xdg = env.Root() + "/xdg";
    const char* saved = std::getenv("XDG_DATA_HOME");
    const std::string savedValue = saved ? saved : "";
    setenv("XDG_DATA_HOME", xdg.c_str(), 1);

    SetRootValue(REG_NONE, "");
    EXPECT_EQ(AddWhitePicture(), SCRAP_KEPT_NEW);
    EXPECT_TRUE(FileExists(xdg + "/Tarn Corporation/Lectoria/DATA/EBOOK/KOVA/BOOK/CBSCRAP.kvf"));
    SetRootValue(REG_SZ, std::string(300, 'x'));
    EXPECT_EQ(AddWhitePicture(), SCRAP_NO_ROOT);
    SetRootValue(REG_BINARY, "/tmp");
    EXPECT_EQ(AddWhitePicture(), SCRAP_NO_ROOT);

    if (saved)
        setenv("XDG_DATA_HOME", savedValue.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}

TEST(ScrapMetadataText, NewScrapbookMetadataLineByLine)
{
    SYSTEMTIME date;
    date.wYear = 2004;
    date.wMonth = 4;
    date.wDay = 9;
    const char* lines[] = {
        "<?xml version=\"1.0\" encoding=\"Shift_JIS\" ?>",
        "<Info version=\"1.0\">",
        "<BookInfo>",
        "<Title reading=\"ＳＣＲＡＰＢＯＯＫ\"> ＳＣＲＡＰＢＯＯＫ </Title>",
        "<Author reading=\"サクセイビ０４０４０９\">作成日 040409 </Author>",
        "<BookID> CBSCRAP </BookID>",
        "<Publisher reading=\"クイロフォーウィンドウズ\">Quillo for Windows</Publisher>",
        "<Label reading=\"クイロフォーウィンドウズ\">Quillo for Windows</Label>",
        "<Category> スクラップブック </Category>",
        "<Classification> </Classification>",
        "<FreeText>",
        "新規作成　2004年04月09日",
        "</FreeText>",
        "</BookInfo>",
        "<DocInfo>",
        "<Language> ja </Language>",
        "<Creator> FPENGINE 1.0 </Creator>",
        "<CreationDate> 2004-04-09</CreationDate>",
        "<Producer>Quillo for Windows</Producer>",
        "<Page> </Page>",
        "</DocInfo>",
        "</Info>",
    };
    std::string expected;
    for (const char* line : lines)
        expected += Utf8ToCp932(line) + "\r\n";
    EXPECT_EQ(ScrapMetadataText("", date), expected);
    const std::string titled = ScrapMetadataText(Utf8ToCp932("猫<&>"), date);
    EXPECT_NE(titled.find(Utf8ToCp932("\"> 猫&lt;&amp;&gt; </Title>\r\n")), std::string::npos);
}

ScrapSwapStep g_failingStep;
BOOL FailAt(ScrapSwapStep step) { return step == g_failingStep; }

TEST(ScrapAdd, FailedSwapAtAnyStepLeavesTheLiveScrapbook)
{
    ScrapTestEnvironment env;
    ASSERT_EQ(AddWhitePicture(), SCRAP_KEPT_NEW);
    const std::vector<BYTE> before = ReadWholeFile(env.LivePath());
    for (ScrapSwapStep step : {SCRAP_SWAP_READ_ROOT, SCRAP_SWAP_MAKE_FOLDER, SCRAP_SWAP_OPEN_NEW,
                               SCRAP_SWAP_BEGIN_STAGING, SCRAP_SWAP_COPY, SCRAP_SWAP_COMMIT}) {
        SCOPED_TRACE(int(step));
        g_failingStep = step;
        ScrapSetSwapFailureHook(FailAt);
        EXPECT_EQ(AddWhitePicture(), SCRAP_NO_ROOM_OR_SWAP);
        ScrapSetSwapFailureHook(nullptr);
        EXPECT_EQ(ReadWholeFile(env.LivePath()), before);
        // Nothing but the live scrapbook is left in its folder.
        const std::string folder = env.LivePath().substr(0, env.LivePath().rfind('/'));
        int entries = 0;
        WIN32_FIND_DATAA found;
        HANDLE find = FindFirstFileA((folder + "/*").c_str(), &found);
        ASSERT_NE(find, INVALID_HANDLE_VALUE);
        do {
            entries += std::strcmp(found.cFileName, ".") != 0 && std::strcmp(found.cFileName, "..") != 0;
        } while (FindNextFileA(find, &found));
        FindClose(find);
        EXPECT_EQ(entries, 1);
    }
    EXPECT_EQ(AddWhitePicture(), SCRAP_KEPT_ADDED);
}

TEST(ScrapAdd, ScheduleTitleIsEscapedAndClearedBetweenSessions)
{
    ScrapTestEnvironment env;
    const std::string schedule = Utf8ToCp932("1\n0401 0410\n\n<猫> & \"犬\"\n\n\n\n\n\n1\n");
    WriteWholeFile(env.WorkFile(SCRAP_SCHEDULE_NAME), std::vector<BYTE>(schedule.begin(), schedule.end()));
    ASSERT_EQ(AddWhitePicture(), SCRAP_KEPT_NEW);
    std::u16string title;
    ExpectOpensWithTheReader(env.LivePath(), &title);
    EXPECT_EQ(title, u"<猫> & \"犬\"");

    DeleteFileA(env.LivePath().c_str());
    ScrapTestEnvironment::SetToday(2004, 4, 11);
    ASSERT_EQ(AddWhitePicture(), SCRAP_KEPT_NEW);
    ExpectOpensWithTheReader(env.LivePath(), &title);
    EXPECT_EQ(title, u"ＳＣＲＡＰＢＯＯＫ");
}

TEST(ScrapBuildNewFile, TableFollowsOneToSixteenZeroBytes)
{
    const struct {
        DWORD objectsLength;
        DWORD padding;
    } cases[] = {{32, 16}, {33, 15}, {47, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.objectsLength);
        ScrapTestEnvironment env;
        ASSERT_EQ(ScrapOpenSession(), SCRAP_KIND_TEMPLATE);
        ASSERT_EQ(ScrapCheckScrapbook(), 0);
        CScrapTempFile objects;
        ASSERT_TRUE(objects.Create("OBJ"));
        const std::vector<BYTE> bytes(c.objectsLength, 0xAB);
        ASSERT_TRUE(ScrapWriteAll(objects.Handle(), bytes.data(), DWORD(bytes.size())));
        ScrapEngineState& state = ScrapState();
        state.objects.clear();
        state.tocNode = ScrapAddNode(7, KVF_TYPE_TOC, objects.Handle(), 0, c.objectsLength);
        ASSERT_EQ(ScrapBuildNewFile(SCRAP_KIND_TEMPLATE), 0);
        ScrapCloseSession();

        const std::vector<BYTE> file = ReadWholeFile(env.WorkFile(SCRAP_NEW_FILE_NAME));
        const DWORD tableOffset = 4096 + c.objectsLength + c.padding;
        ASSERT_EQ(file.size(), tableOffset + 16);
        EXPECT_EQ(LoadLE32(&file[16]), 1u);
        EXPECT_EQ(LoadLE32(&file[24]), tableOffset);
        EXPECT_EQ(LoadLE32(&file[68]), 7u);
        EXPECT_EQ(LoadLE32(&file[72]), 4096u);
        EXPECT_EQ(std::vector<BYTE>(&file[4096], &file[4096 + c.objectsLength]), bytes);
        EXPECT_EQ(std::vector<BYTE>(&file[4096 + c.objectsLength], &file[tableOffset]),
                  std::vector<BYTE>(c.padding, 0));
        EXPECT_EQ(LoadLE32(&file[tableOffset]), 7u);
        EXPECT_EQ(LoadLE32(&file[tableOffset + 4]), 4096u);
        EXPECT_EQ(LoadLE32(&file[tableOffset + 8]), c.objectsLength);
    }
}

} // namespace
