/*
 * Builds a small book of a page, a page tree, a contents object and one object of a type the
 * reader does not build, then searches its JSON dump for pieces of each. The searches are
 * independent of order. A second dump, of a path with no file, must return false.
 */
#include "tools/kvfdump/ObjectDump.h"

#include "bookfile/KVFTagCodes.h"
#include "tests/support/BookBuilder.h"
#include "tests/support/ObjectWriter.h"
#include "tests/support/TestFolder.h"
#include "tools/kvfdump/JsonWriter.h"

#include <gtest/gtest.h>

#include <string>

TEST(ObjectDumpTest, ListsTheTableAndEachObjectWithItsTextStream)
{
    TagWriter content;
    // Three tags split the characters, so the dump must join "ab" and "c" to "abc" and count 3
    // tags. The face name "ruby" belongs to its tag and stays out of the text.
    content.Chars(u"ab")
        .Tag(KVF_TAG_PARAGRAPH_END)
        .Tag(KVF_TAG_TOP_MARGIN, 4)
        .CountedText(KVF_TAG_FONT_FACENAME, u"ruby")
        .Chars(u"c");
    ObjectWriter page(8, KVF_TYPE_PAGE);
    page.Tag(KVF_TAG_TEXT_HEIGHT, 500).Stream(content.bytes(), 0x300, 0x35);
    ObjectWriter tree(7, KVF_TYPE_PAGE_TREE);
    tree.IdList(KVF_TAG_PAGE_LIST, {8});
    Bytes toc = TocStream({{8, 0, u"Go"}});
    ObjectWriter contents(9, KVF_TYPE_TOC);
    contents.Stream(toc, 0x100, 0x35);
    // The dump reports this object by an error of its own and still returns true.
    ObjectWriter unknown(10, 15);

    BookBuilder builder;
    builder.fileHeader.keyWord = 0x35;
    for (ObjectWriter* w : {&page, &tree, &contents, &unknown})
        builder.AddObject(w->id(), w->End());
    TestFolder folder;
    std::string path = folder.File("book.kvf");
    builder.WriteTo(path);

    JsonWriter json;
    ASSERT_TRUE(DumpBookObjects(path.c_str(), json));
    const std::string& text = json.Text();
    for (const char* expected :
         {"\"objectTable\"", "\"class\": \"CKVFPage\"", "\"textHeight\": 500", "\"text\": \"abc\"", "\"tags\": 3",
          "\"pageIds\"", "\"title\": \"Go\"", "\"error\": \"the reader does not build this type\""})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;

    JsonWriter broken;
    EXPECT_FALSE(DumpBookObjects(folder.File("missing.kvf").c_str(), broken));
}
