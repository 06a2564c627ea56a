/*
 * Tests the conversion of a scrapbook into a regular book named after the day. The conversion
 * tests build a scrapbook of one picture in a ScrapTestEnvironment, convert it and compare the
 * bytes before and after. MakeScrapbook leaves the date at 9 April 2004, which is where 040409 in
 * the expected names and titles comes from. The metadata text is also tested by itself, and
 * Metadata unpacks it from a finished file for comparison.
 */
#include "scrapbook/ScrapRegularBook.h"
#include "bookfile/Inflate.h"
#include "platform/ByteOrder.h"
#include "platform/FileApi.h"
#include "platform/TextConv.h"
#include "scrapbook/ScrapEngine.h"
#include "scrapbook/ScrapFileWriter.h"
#include "scrapbook/tests/ScrapTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

const char16_t kLabel[] = u"猫";

// A scrapbook of one picture scrap, made on the day given.
void MakeScrapbook(int year, int month, int day)
{
    // The day set here is the one the scrapbook keeps as its creation date; it has to be set
    // before the scrap is added.
    ScrapTestEnvironment::SetToday(year, month, day);
    const std::vector<BYTE> bmp = Bmp32(60, 80, 255, 255, 255);
    ScrapPicture picture;
    picture.bytes = bmp.data();
    picture.length = DWORD(bmp.size());
    ASSERT_GT(ScrapAdd(kLabel, 2, 10, 0, 0, 0, 0, &picture), 0);
    // Puts the day of conversion back, so that creation and conversion dates can differ within a
    // test.
    ScrapTestEnvironment::SetToday(2004, 4, 9);
}

// Keeps the final "/", so a file name can be appended directly. A path without "/" gives an empty
// string, because npos + 1 wraps to 0.
std::string Folder(const std::string& path) { return path.substr(0, path.rfind('/') + 1); }

// Zero parts are passed on as they are; the metadata test uses them for an incomplete date.
SYSTEMTIME Date(int year, int month, int day)
{
    SYSTEMTIME date;
    date.wYear = WORD(year);
    date.wMonth = WORD(month);
    date.wDay = WORD(day);
    return date;
}

// Unpacks the metadata block at offset 84, whose packed length is the 16-bit value at 76. The
// block begins with its unpacked length, which must agree with what the inflater produced. The
// buffer belongs to the caller and is freed here.
std::string Metadata(const std::vector<BYTE>& file)
{
    DWORD length = 0;
    BYTE* text = InflateToNewBuffer(&file[84], LoadLE16(&file[76]), &length);
    EXPECT_NE(text, nullptr);
    std::string metadata(reinterpret_cast<char*>(text), length);
    delete[] text;
    EXPECT_EQ(LoadLE32(&file[84]), length);
    return metadata;
}

TEST(ScrapMakeRegularBook, DatedBookKeepsTheObjectsAndLosesTheMarker)
{
    ScrapTestEnvironment env;
    MakeScrapbook(2004, 3, 1);
    const std::vector<BYTE> before = ReadWholeFile(env.LivePath());

    char16_t titleText[25] = {};
    // The record points at the caller's 25 units and starts with length 0; the conversion fills in
    // both.
    ScrapTitleRecord title{titleText, 0};
    char path[MAX_PATH] = {};
    char16_t bookId[16] = {};
    ASSERT_EQ(ScrapMakeRegularBook(&title, path, bookId, env.LivePath().c_str()), 0);

    const std::string expectedPath = Folder(env.LivePath()) + "CBSCRAP_04040900.kvf";
    EXPECT_EQ(std::string(path), expectedPath);
    // The eight characters "CBSCRAP_" and eight digits fill all sixteen units, so the id has no
    // terminating zero and must be read by length.
    EXPECT_EQ(std::u16string(bookId, 16), u"CBSCRAP_04040900");
    // The length is in bytes and counts the terminating zero: 24 characters and the zero make 25
    // units, or 50 bytes.
    EXPECT_EQ(title.length, 50);
    EXPECT_EQ(std::u16string(titleText, 25),
              std::u16string(u"ＳＣＲＡＰＢＯＯＫ\u3000\u2015\u2015 040409 版 \u2015\u2015", 25));
    // The scrapbook does not stay behind as a copy; its old path is free for a new one.
    EXPECT_FALSE(FileExists(env.LivePath()));
    EXPECT_FALSE(FileExists(env.WorkFile(SCRAP_NEW_FILE_NAME)));

    const std::vector<BYTE> after = ReadWholeFile(expectedPath);
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(after[10], before[10]);
    // Byte 11 is the marker that sets a scrapbook apart from a regular book. It is the only byte
    // before offset 76 that may change.
    EXPECT_EQ(after[11], 0);
    for (DWORD i = 0; i < 76; ++i) {
        if (i != 11) {
            ASSERT_EQ(after[i], before[i]) << "offset " << i;
        }
    }
    // The objects start at 4096 and keep their places, so the offsets in the object table stay
    // valid without being rewritten.
    EXPECT_TRUE(std::equal(after.begin() + 4096, after.end(), before.begin() + 4096));

    // Metadata block, the thumbnail byte for byte, then zeros: no creation date any more.
    const DWORD m = LoadLE16(&after[76]), t = LoadLE32(&after[80]);
    EXPECT_EQ(LoadLE16(&after[78]), 19);
    const std::vector<BYTE> thumb = ReadWholeFile(env.WorkFile(SCRAP_THUMBNAIL_NAME));
    ASSERT_EQ(t, thumb.size());
    EXPECT_EQ(std::vector<BYTE>(&after[84 + m], &after[84 + m + t]), thumb);
    // For example, metadata of 500 bytes and a thumbnail of 1000 would end at 84 + 500 + 1000 =
    // 1584, and the bytes from there to 4096 must be zero.
    EXPECT_EQ(std::vector<BYTE>(&after[84 + m + t], &after[4096]), std::vector<BYTE>(4096 - (84 + m + t), 0));
    const std::string metadata = Metadata(after);
    // The conversion day comes first and the creation day second; swapping them would exchange the
    // two dated lines in the text.
    EXPECT_EQ(metadata, ScrapRegularMetadataText(Date(2004, 4, 9), Date(2004, 3, 1), "CBSCRAP_04040900"));

    std::u16string readTitle, readId;
    ExpectOpensWithTheReader(expectedPath, &readTitle, &readId);
    EXPECT_EQ(readTitle, u"ＳＣＲＡＰＢＯＯＫ\u3000\u2015\u2015 040409 版 \u2015\u2015");
    EXPECT_EQ(readId, u"CBSCRAP_04040900");
}

// The creation line needs a whole date: a zero year, month or day each drops that line and leaves
// the rest of the text unchanged.
TEST(ScrapRegularMetadataText, LinesOfTheRegularBookWithAndWithoutCreationDate)
{
    const struct {
        SYSTEMTIME created;
        bool madeLine;
    } cases[] = {
        {Date(2004, 3, 1), true}, {Date(0, 3, 1), false}, {Date(2004, 0, 1), false}, {Date(2004, 3, 0), false}};
    for (const auto& c : cases) {
        // The function returns Shift_JIS bytes, converted here so that they can be compared with
        // the UTF-8 literals.
        const std::string text = Cp932ToUtf8(ScrapRegularMetadataText(Date(2004, 4, 9), c.created, "CBSCRAP_04040901"));
        SCOPED_TRACE(text);
        EXPECT_EQ(text.find("新規作成日　2004年03月01日\r\n") != std::string::npos, c.madeLine);
        const std::string expected =
            std::string(
                "<?xml version=\"1.0\" encoding=\"Shift_JIS\" ?>\r\n"
                "<Info version=\"1.0\">\r\n<BookInfo>\r\n"
                "<Title reading=\"ＳＣＲＡＰＢＯＯＫ０４０４０９\"> ＳＣＲＡＰＢＯＯＫ　―― 040409 版 ――</Title>\r\n"
                "<Author reading=\"サクセイビ０４０４０９\">作成日 040409 </Author>\r\n"
                "<BookID> CBSCRAP_04040901 </BookID>\r\n"
                "<Publisher reading=\"クイロフォーウィンドウズ\">Quillo for Windows</Publisher>\r\n"
                "<Label reading=\"クイロフォーウィンドウズ\">Quillo for Windows</Label>\r\n"
                "<Category> スクラップブック </Category>\r\n"
                "<Classification> </Classification>\r\n<FreeText>\r\n") +
            (c.madeLine ? "新規作成日　2004年03月01日\r\n" : "") +
            "通常書籍化　2004年04月09日\r\n</FreeText>\r\n</BookInfo>\r\n<DocInfo>\r\n"
            "<Language> ja </Language>\r\n<Creator> FPENGINE 1.0 </Creator>\r\n"
            "<CreationDate> 2004-04-09</CreationDate>\r\n<Producer>Quillo for Windows</Producer>\r\n"
            "<Page> </Page>\r\n</DocInfo>\r\n</Info>\r\n";
        EXPECT_EQ(text, expected);
    }
}

// Each refusal has a single cause: no path, a name in the wrong case, a cleared marker, or a file
// that does not exist. Neither the sources nor the caller's buffer may change.
TEST(ScrapMakeRegularBook, RefusedSourcesAndAnOversizedThumbnailChangeNothing)
{
    ScrapTestEnvironment env;
    MakeScrapbook(2004, 3, 1);
    const std::vector<BYTE> scrapbook = ReadWholeFile(env.LivePath());
    const std::string folder = Folder(env.LivePath());
    const std::string lower = folder + "cbscrap.kvf";
    // The content is that of the valid scrapbook, so only the name can be the reason for the
    // refusal.
    WriteWholeFile(lower, scrapbook);
    std::vector<BYTE> unmarked = scrapbook;
    // Here the name is right and the marker is missing.
    unmarked[11] = 0;
    const std::string unmarkedFolder = env.WorkFile("other");
    CreateDirectoryA(unmarkedFolder.c_str(), nullptr);
    const std::string unmarkedPath = unmarkedFolder + "/CBSCRAP.kvf";
    const std::string missing = folder + "x/CBSCRAP.kvf";
    WriteWholeFile(unmarkedPath, unmarked);

    const struct {
        const char* path;
        int result;
    } cases[] = {{nullptr, -1}, {lower.c_str(), -1}, {unmarkedPath.c_str(), -1}, {missing.c_str(), -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path ? c.path : "null");
        // The first unit is a sentinel that shows a refused call writes no id.
        char16_t bookId[16] = {u'x'};
        EXPECT_EQ(ScrapMakeRegularBook(nullptr, nullptr, bookId, c.path), c.result);
        EXPECT_EQ(bookId[0], u'x');
    }
    EXPECT_EQ(ReadWholeFile(lower), scrapbook);
    EXPECT_EQ(ReadWholeFile(unmarkedPath), unmarked);

    // The head ends at 4096. With 84 bytes before the metadata and 4000 for the thumbnail, only 12
    // would be left for the metadata text, so the conversion gives up with -5.
    WriteWholeFile(env.WorkFile(SCRAP_THUMBNAIL_NAME), std::vector<BYTE>(4000, 0x42));
    EXPECT_EQ(ScrapMakeRegularBook(nullptr, nullptr, nullptr, env.LivePath().c_str()), -5);
    EXPECT_EQ(ReadWholeFile(env.LivePath()), scrapbook);
    EXPECT_FALSE(FileExists(folder + "CBSCRAP_04040900.kvf"));
    EXPECT_FALSE(FileExists(env.WorkFile(SCRAP_NEW_FILE_NAME)));
}

TEST(ScrapMakeRegularBook, SecondConversionOnTheSameDayTakesTheNextSuffix)
{
    ScrapTestEnvironment env;
    MakeScrapbook(2004, 3, 1);
    // All three outputs are optional; null pointers only mean that nothing is handed back.
    ASSERT_EQ(ScrapMakeRegularBook(nullptr, nullptr, nullptr, env.LivePath().c_str()), 0);
    const std::string folder = Folder(env.LivePath());
    const std::vector<BYTE> first = ReadWholeFile(folder + "CBSCRAP_04040900.kvf");
    ASSERT_FALSE(first.empty());

    // The first conversion took the live file away, so this starts a new scrapbook.
    MakeScrapbook(2004, 4, 9);
    char path[MAX_PATH] = {};
    char16_t bookId[16] = {};
    ASSERT_EQ(ScrapMakeRegularBook(nullptr, path, bookId, env.LivePath().c_str()), 0);
    // Suffix 00 is taken by the first book, so the second gets 01 and the first must not be
    // overwritten.
    EXPECT_EQ(std::string(path), folder + "CBSCRAP_04040901.kvf");
    EXPECT_EQ(std::u16string(bookId, 16), u"CBSCRAP_04040901");
    EXPECT_EQ(ReadWholeFile(folder + "CBSCRAP_04040900.kvf"), first);
    std::u16string readId;
    ExpectOpensWithTheReader(path, nullptr, &readId);
    EXPECT_EQ(readId, u"CBSCRAP_04040901");
    // The suffix has to reach the metadata as well as the file name, or two books would carry the
    // same id.
    EXPECT_NE(Metadata(ReadWholeFile(path)).find("CBSCRAP_04040901"), std::string::npos);
}

} // namespace
