// The category file: its bytes, the 17 defaults, what makes it invalid and writes that keep the
// old file.
#include "shelf/MgrTagFile.h"

#include "shelf/tests/support/ShelfTestSupport.h"

#include "tests/support/ByteWriter.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The length is in bytes, two for each UTF-16 unit, and the text is cut by it and not by a
// terminator: 28 bytes give the 14 units of "Mystery/Horror".
std::u16string Name(const CategoryTableNode& node) { return std::u16string(node.name, node.nameLength / 2); }

// Builds one 40-byte record: three words, the name field from byte 6 up to byte 38, then the
// count. The name length is passed separately so that a test can store one that does not fit the
// name.
std::vector<BYTE> Record(WORD id, WORD order, std::u16string_view name, WORD nameLength, WORD count)
{
    ByteWriter w;
    w.U16(id).U16(order).U16(nameLength).Utf16(name).PadTo(38).U16(count);
    return w.Data();
}

} // namespace

// The expected bytes are put together here from the names, independently of the class, and
// compared with the file it creates in an empty folder.
TEST(MgrTagFile, DefaultsAreTheSeventeenNamesWithTheirBytes)
{
    const char16_t* names[] = {u"Mystery/Horror",
                               u"Sci-Fi Fantasy",
                               u"歴史時代小説",
                               u"恋愛小説",
                               u"文芸一般",
                               u"政治・経済・国際",
                               u"ノンフィクション",
                               u"スポーツ",
                               u"旅・紀行",
                               u"官能",
                               u"コミック",
                               u"辞書",
                               u"歴史・地理",
                               u"学芸一般",
                               u"コンピュータ・インターネット",
                               u"語学・資格・教養",
                               u"趣味・実用"};
    std::vector<BYTE> expected;
    WORD id = 1;
    for (const char16_t* name : names) {
        const std::u16string text(name);
        // The ID doubles as the order, running from 1 to 17, and the count starts at 0.
        const std::vector<BYTE> record = Record(id, id, text, static_cast<WORD>(text.size() * 2), 0);
        expected.insert(expected.end(), record.begin(), record.end());
        ++id;
    }
    TestFolder folder;
    CMgrTagFile file(folder.File("MgrTag.dat").c_str());
    // No file exists yet, so this call has to write the defaults as well as return them.
    CategoryTableNode* nodes = file.LoadOrCreateTagFile();
    EXPECT_EQ(expected, ReadBytes(file.GetPath().GetString()));
    int count = 0;
    for (CategoryTableNode* n = nodes; n; n = n->next, ++count)
        EXPECT_EQ(names[count], Name(*n));
    EXPECT_EQ(17, count);
    FreeCategoryList(nodes);
}

// A file is valid when its size is a multiple of 40 and its name lengths fit the 32-byte field. No
// bytes at all is a multiple too and means an empty list.
TEST(MgrTagFile, ValidityOfTheFile)
{
    // Sixteen units take 32 bytes and fill the name field to its end, leaving no room for a
    // terminator.
    const std::u16string sixteen = u"ABCDEFGHIJKLMNOP";
    std::vector<BYTE> two = Record(3, 9, u"旅", 2, 4);
    const std::vector<BYTE> second = Record(4, 2, sixteen, 32, 0);
    two.insert(two.end(), second.begin(), second.end());
    std::vector<BYTE> fortyOne = Record(3, 9, u"旅", 2, 4);
    // One byte beyond a whole record makes the file invalid, although the record itself is sound.
    fortyOne.push_back(0);
    const struct {
        const char* name;
        std::vector<BYTE> bytes;
        int result;
        int nodes;
    } cases[] = {
        {"0 bytes: valid and empty", {}, CMgrTagFile::TAG_READ_OK, 0},
        {"40 bytes", Record(3, 9, u"旅", 2, 4), CMgrTagFile::TAG_READ_OK, 1},
        {"a name of exactly 16 units", two, CMgrTagFile::TAG_READ_OK, 2},
        {"41 bytes", fortyOne, CMgrTagFile::TAG_READ_INVALID, 0},
        {"39 bytes", std::vector<BYTE>(39), CMgrTagFile::TAG_READ_INVALID, 0},
        {"a name length of 34", Record(3, 9, u"旅", 34, 0), CMgrTagFile::TAG_READ_INVALID, 0},
    };
    TestFolder folder;
    const std::string path = folder.File("MgrTag.dat");
    CMgrTagFile file(path.c_str());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(path, c.bytes);
        // Starts as null, so the cases that expect 0 nodes also notice a refused read that hands
        // out a partial list.
        CategoryTableNode* nodes = nullptr;
        EXPECT_EQ(c.result, file.ReadTagFile(&nodes));
        int count = 0;
        for (CategoryTableNode* n = nodes; n; n = n->next)
            ++count;
        EXPECT_EQ(c.nodes, count);
        // Picks out the case with two records, whose second name is the full one.
        if (count == 2) {
            EXPECT_EQ(sixteen, Name(*nodes->next));
            // In memory the name has a seventeenth unit that holds the terminator, which the file
            // does not store.
            EXPECT_EQ(0, nodes->next->name[16]);
            // Written back, the name fills its 32 bytes with no terminator.
            ASSERT_EQ(CMgrTagFile::TAG_WRITE_OK, file.WriteTagFile(nodes));
            EXPECT_EQ(c.bytes, ReadBytes(path));
        }
        FreeCategoryList(nodes);
    }
}

// An empty file is a list without categories and must not be filled with defaults again. A damaged
// file is different and gets replaced.
TEST(MgrTagFile, LoadKeepsAnEmptyListAndReplacesADamagedOneByTheDefaults)
{
    TestFolder folder;
    const std::string path = folder.File("MgrTag.dat");
    CMgrTagFile file(path.c_str());
    WriteBytes(path, {});
    EXPECT_EQ(nullptr, file.LoadOrCreateTagFile());
    EXPECT_TRUE(ReadBytes(path).empty());
    // 41 bytes are one more than a record, so the file is invalid and the defaults take its place.
    WriteBytes(path, std::vector<BYTE>(41));
    CategoryTableNode* nodes = file.LoadOrCreateTagFile();
    // Seventeen records of 40 bytes make 680.
    EXPECT_EQ(17u * 40, ReadBytes(path).size());
    ASSERT_NE(nullptr, nodes);
    EXPECT_EQ(1, nodes->id);
    FreeCategoryList(nodes);
}

// The file first holds the defaults. Writing a list of one category over it is then made to fail,
// so a partly replaced file would show.
TEST(MgrTagFile, EveryFaultWhileWritingLeavesTheOldCategories)
{
    TestFolder folder;
    CMgrTagFile file(folder.File("MgrTag.dat").c_str());
    CategoryTableNode* defaults = CMgrTagFile::MakeDefaultCategories();
    ASSERT_EQ(CMgrTagFile::TAG_WRITE_OK, file.WriteTagFile(defaults));
    // This node lives on the stack and must not go to FreeCategoryList, unlike the defaults.
    CategoryTableNode one;
    one.id = one.order = 1;
    // The helper is told whether the write reported success, and it compares the file on that
    // basis.
    ExpectFaultsLeaveOldFile(file.GetPath().GetString(),
                             [&] { return file.WriteTagFile(&one) == CMgrTagFile::TAG_WRITE_OK; });
    FreeCategoryList(defaults);
    // The folder "gone" was never created, and a path that cannot be reached counts as a missing
    // medium.
    EXPECT_EQ(CMgrTagFile::TAG_WRITE_MEDIUM_ERROR,
              CMgrTagFile(folder.File("gone/MgrTag.dat").c_str()).WriteTagFile(&one));
}
