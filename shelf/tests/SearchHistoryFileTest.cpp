// The search history file: what reads back, what reads as bad, and a save that never loses the
// old file.
#include "shelf/SearchHistoryFile.h"
#include "shelf/MgrTblFile.h"

#include "shelf/tests/support/ShelfTestSupport.h"

#include "platform/Errors.h"
#include "platform/FileFaults.h"
#include "tests/support/ByteWriter.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Saves searches and loads them again, comparing the bytes on disk with a file image built by
// hand. The image has a header of magic, path count, field and time, then the text with its byte
// length, then the paths, each behind a one-byte length. A load that fails returns 0, empties the
// path list and leaves the other outputs as they were. A save that fails must leave the previous
// file in place.
struct ChainDeleter {
    void operator()(tag_MgrContentsTbl* r) const { FreeRecordList(r); }
};
using Record = std::unique_ptr<tag_MgrContentsTbl, ChainDeleter>;

// Only the path is set here; the other texts keep the helper's defaults.
Record WithPath(const std::string& path)
{
    TestRecordTexts texts;
    texts.path = path;
    return Record(MakeTestRecord(texts));
}

// Builds the expected file independently of the class under test. The count is written as given,
// not derived from the paths, so that a file can announce more than it holds. A textBytes of
// 0xFFFF means the true length; another value is written as it stands to make a wrong one. Paths
// must already be in code page 932.
std::vector<BYTE> File(WORD count, std::u16string_view text, const std::vector<std::string>& paths,
                       WORD textBytes = 0xFFFF)
{
    ByteWriter w;
    w.U32(kSearchHistoryMagic).U16(count).U32(1).U32(1234567890);
    // The length counts bytes, not characters: a text of two UTF-16 units is written as 4.
    w.U16(textBytes == 0xFFFF ? static_cast<WORD>(text.size() * 2) : textBytes).Utf16(text);
    for (const std::string& path : paths)
        w.U8(static_cast<BYTE>(path.size())).Bytes(path.data(), path.size());
    return w.Data();
}

} // namespace

TEST(SearchHistoryFile, SearchReadsBack)
{
    TestFolder folder;
    CSearchHistoryFile file(folder.File("SearchHistory.dat").c_str());
    Record a = WithPath("/DATA/EBOOK/KOVA/BOOK/猫.kvf");
    Record b = WithPath("a:/EBOOK/KOVA/BOOK/B.kvx");
    ASSERT_EQ(1, file.SaveSearchHistory({a.get(), b.get()}, 1, "夏目", 1234567890));
    // Two kanji are stored as L = 4; the kanji of the path as its two code page 932 bytes.
    EXPECT_EQ(File(2, u"夏目", {"/DATA/EBOOK/KOVA/BOOK/\x94\x4C.kvf", "a:/EBOOK/KOVA/BOOK/B.kvx"}),
              ReadBytes(file.GetPath().GetString()));
    std::vector<CString> paths;
    DWORD field = 0, time = 0;
    CString text;
    // Reading converts the path's code page 932 bytes back, so the caller gets the same text it
    // saved.
    ASSERT_EQ(1, file.LoadSearchHistory(paths, field, text, time));
    ASSERT_EQ(2u, paths.size());
    EXPECT_STREQ("/DATA/EBOOK/KOVA/BOOK/猫.kvf", paths[0]);
    EXPECT_EQ(1u, field);
    EXPECT_EQ(1234567890u, time);
    EXPECT_STREQ("夏目", text);
    // A search that found nothing.
    ASSERT_EQ(1, file.SaveSearchHistory({}, 0, "", 5));
    // The vector still holds the two paths of the search before, so an empty result shows that the
    // load replaces the list and does not append to it.
    EXPECT_EQ(1, file.LoadSearchHistory(paths, field, text, time));
    EXPECT_TRUE(paths.empty());
    EXPECT_EQ(0u, field);
    EXPECT_STREQ("", text);
}

TEST(SearchHistoryFile, BadFilesReadAsNoSearchAndTellTheCallerNothing)
{
    // Flipping one bit of the magic leaves everything else well formed, so only the magic can be
    // the reason for the refusal.
    std::vector<BYTE> foreign = File(0, u"x", {});
    foreign[0] ^= 1;
    // An empty search is a good file and returns 1 with no paths; the other cases return 0. Nine
    // bytes are too few for the 16 that come before the text.
    const struct {
        const char* name;
        std::vector<BYTE> bytes;
        int result;
        size_t paths;
    } cases[] = {
        {"N = 0", File(0, u"猫", {}), 1, 0},
        {"three announced, two held", File(3, u"猫", {"/A.kvf", "/B.kvf"}), 0, 0},
        {"L beyond the end", File(0, u"猫", {}, 40), 0, 0},
        {"a path of length 0 in the middle", File(3, u"猫", {"/A.kvf", "", "/B.kvf"}), 0, 0},
        {"a path length beyond the end",
         [] {
             std::vector<BYTE> bytes = File(1, u"猫", {"/A.kvf"});
             // The length byte still says 6 for "/A.kvf", but only 5 bytes are left.
             bytes.pop_back();
             return bytes;
         }(),
         0, 0},
        {"another magic", foreign, 0, 0},
        {"a short header", std::vector<BYTE>(9, 0), 0, 0},
    };
    TestFolder folder;
    const std::string path = folder.File("SearchHistory.dat");
    CSearchHistoryFile file(path.c_str());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(path, c.bytes);
        // Starts with values no file here contains, so it shows whether a failed load emptied the
        // list or wrote to the other outputs.
        std::vector<CString> paths = {"left over"};
        DWORD field = 77, time = 88;
        CString text = "kept";
        EXPECT_EQ(c.result, file.LoadSearchHistory(paths, field, text, time));
        EXPECT_EQ(c.paths, paths.size());
        if (c.result == 0) {
            EXPECT_EQ(77u, field);
            EXPECT_EQ(88u, time);
            EXPECT_STREQ("kept", text);
        }
    }
    // A text of an odd byte length keeps its whole units.
    std::vector<CString> paths;
    DWORD field = 0, time = 0;
    CString text;
    std::vector<BYTE> odd = File(0, u"猫", {}, 3);
    // The text is 2 bytes long but announced as 3. The extra byte keeps that length inside the
    // file, so this is not the case of a length beyond the end; 3 / 2 leaves one whole unit.
    odd.push_back(0);
    WriteBytes(path, odd);
    EXPECT_EQ(1, file.LoadSearchHistory(paths, field, text, time));
    EXPECT_STREQ("猫", text);
}

TEST(SearchHistoryFile, ReadErrorReadsAsNoSearch)
{
    TestFolder folder;
    CSearchHistoryFile file(folder.File("SearchHistory.dat").c_str());
    Record a = WithPath("/DATA/EBOOK/KOVA/BOOK/A.kvf");
    ASSERT_EQ(1, file.SaveSearchHistory({a.get()}, 0, "A", 1));
    FileFaultPlan plan;
    plan.ops = FILE_FAULT_READ;
    plan.nth = 1;
    plan.error = ERROR_IO_DEVICE;
    // Created after the save, so the first read it counts belongs to the load.
    CFileFaultInjector injector(plan);
    std::vector<CString> paths;
    DWORD field = 9, time = 9;
    CString text;
    EXPECT_EQ(0, file.LoadSearchHistory(paths, field, text, time));
    // As with a bad file, a read error leaves the caller's field untouched.
    EXPECT_EQ(9u, field);
}

TEST(SearchHistoryFile, PathOverTwoHundredFiftyFiveBytesIsLeftOut)
{
    TestFolder folder;
    CSearchHistoryFile file(folder.File("SearchHistory.dat").c_str());
    // 22 bytes of folder, 240 of name and 4 of extension make 266, more than a one-byte length can
    // express.
    Record longPath = WithPath("/DATA/EBOOK/KOVA/BOOK/" + std::string(240, 'x') + ".kvf");
    Record a = WithPath("/DATA/EBOOK/KOVA/BOOK/A.kvf");
    // The long path stands in the middle to show that the record after it is still stored. The
    // count written must be 2 and not 3, since a file announcing more paths than it holds reads as
    // bad. The same record given twice is stored twice.
    ASSERT_EQ(1, file.SaveSearchHistory({a.get(), longPath.get(), a.get()}, 0, "x", 1));
    std::vector<CString> paths;
    DWORD field = 0, time = 0;
    CString text;
    ASSERT_EQ(1, file.LoadSearchHistory(paths, field, text, time));
    ASSERT_EQ(2u, paths.size());
    EXPECT_STREQ("/DATA/EBOOK/KOVA/BOOK/A.kvf", paths[1]);
}

TEST(SearchHistoryFile, EveryFaultWhileSavingLeavesTheOldFile)
{
    TestFolder folder;
    CSearchHistoryFile file(folder.File("SearchHistory.dat").c_str());
    Record a = WithPath("/DATA/EBOOK/KOVA/BOOK/A.kvf");
    ASSERT_EQ(1, file.SaveSearchHistory({a.get()}, 0, "old", 1));
    // The callback reports whether the save succeeded. The new search differs from the old one in
    // its paths, field, text and time, so the two files cannot be mistaken for each other.
    ExpectFaultsLeaveOldFile(file.GetPath().GetString(), [&] {
        return file.SaveSearchHistory({a.get(), a.get()}, 1, "new", 2) == 1;
    });
}
