/*
 * Tests the element list dump on a book with one page, one block and one text. It calls the dump
 * function directly, then runs the built tool with the same page and expects the same text. Page
 * ids that are absent or malformed must be refused, by the function's result or by the tool's exit
 * status.
 */
#include "tools/kvfdump/ElementDump.h"

#include "bookfile/KVFTagCodes.h"
#include "tests/support/BlockObjectWriter.h"
#include "tests/support/BookBuilder.h"
#include "tests/support/ObjectWriter.h"
#include "tests/support/TestFolder.h"
#include "tools/kvfdump/JsonWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Removes spaces inside strings too, so expected pieces must be written without them.
std::string Compact(std::string text)
{
    std::string out;
    for (char c : text)
        if (c != ' ' && c != '\n')
            out += c;
    return out;
}

} // namespace

TEST(ElementDumpTest, PrintsThePagesElementsWithTheirPartners)
{
    BookBuilder builder;
    // Page 10 links to block 20, whose content is text 21 with three characters.
    for (ObjectWriter object : {ObjectWriter(10, KVF_TYPE_PAGE).Stream(TagWriter().Tag(KVF_TAG_LINK, 20).bytes()),
                                ObjectWriter(20, KVF_TYPE_BLOCK).Stream(BlockContentStream(21)),
                                ObjectWriter(21, KVF_TYPE_TEXT).Stream(TagWriter().Chars(u"字AB").bytes())})
        builder.AddObject(object.id(), object.End());
    TestFolder folder;
    const std::string path = folder.File("book.kvf");
    builder.WriteTo(path);

    JsonWriter json;
    ASSERT_TRUE(DumpPageElements(path.c_str(), 10, json));
    const std::string text = Compact(json.Text());
    // Partners point at each other: 1 and 9 are the block's begin and end, 4 and 7 the tags around
    // the Latin letters. Offsets count bytes, so B, the third character, is at 4.
    for (const char* expected : {R"({"index":0,"kind":"begin","type":2,"id":10,"role":0})",
                                 R"({"index":1,"kind":"begin","type":6,"id":20,"role":0,"partner":9})",
                                 R"({"index":3,"kind":"character","text":"字","offset":0})",
                                 R"({"index":4,"kind":"tag","tag":"0x8002","offset":2,"partner":7})",
                                 R"({"index":6,"kind":"character","text":"B","offset":4})",
                                 R"({"index":7,"kind":"tag","tag":"0x8003","offset":6,"partner":4})",
                                 R"({"index":9,"kind":"end","type":6,"id":20,"partner":1}])"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    EXPECT_EQ(text.find("buildError"), std::string::npos);

    // A page that is not in the book gives no list, and the tool says so in its exit status.
    JsonWriter missing;
    EXPECT_FALSE(DumpPageElements(path.c_str(), 11, missing));
    EXPECT_NE(Compact(missing.Text()).find(R"("buildError":4)"), std::string::npos);

    const std::string out = folder.File("out.json");
    // The tool accepts a hexadecimal id, and 0xA is page 10 again.
    const std::string command = std::string("'") + KVFDUMP_PATH + "' --elements 0xA '" + path + "' > '" + out + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream file(out);
    std::stringstream printed;
    printed << file.rdbuf();
    EXPECT_EQ(printed.str(), json.Text());
    // Parsing stops at the x, and the tool refuses an id with anything left over.
    const std::string bad = std::string("'") + KVFDUMP_PATH + "' --elements 1x '" + path + "' 2>/dev/null";
    EXPECT_NE(std::system(bad.c_str()), 0);
}
