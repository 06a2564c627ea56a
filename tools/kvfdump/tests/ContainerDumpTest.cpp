// The dump of block, container and text objects: attributes after merging, with the open book's
// defaults.
#include "tools/kvfdump/ObjectDump.h"

#include "bookfile/KVFCurrentReader.h"
#include "bookfile/KVFTagCodes.h"
#include "tests/support/BlockObjectWriter.h"
#include "tests/support/BookBuilder.h"
#include "tests/support/ObjectWriter.h"
#include "tests/support/TestFolder.h"
#include "tools/kvfdump/JsonWriter.h"

#include <gtest/gtest.h>

#include <string>

// Builds a book of eight linked objects, dumps it and looks for pieces of the output. Values an
// object takes from a linked attribute object are expected beside its own.
TEST(ContainerDumpTest, WritesMergedAttributesWithTheBooksDefaults)
{
    ObjectWriter root(1, KVF_TYPE_BOOK_ATR);
    // Set only in the book's root object, as a default for the text objects.
    root.Tag(KVF_TAG_RUBY_ALIGN, 2);
    ObjectWriter blockAtr(2, KVF_TYPE_BLOCK_ATR);
    blockAtr.Tag(KVF_TAG_BLOCK_WIDTH, 500)
        .Tag(KVF_TAG_BLOCK_HEIGHT, 200)
        .Tag(KVF_TAG_BACKGROUND, BackgroundParameter(1, 77));
    ObjectWriter block(3, KVF_TYPE_BLOCK);
    // The block sets its own width and links to object 2, which has width 500. The width 300
    // expected below shows that its own value wins, while the height 200 and image 77 come from
    // object 2.
    block.Tag(KVF_TAG_BLOCK_WIDTH, 300).Tag(KVF_TAG_LINK, 2).Stream(BlockContentStream(5));
    ObjectWriter textAtr(4, KVF_TYPE_TEXT_ATR);
    textAtr.Tag(KVF_TAG_FONT_SIZE, 250).CountedText(KVF_TAG_FONT_FACENAME, u"Mincho");
    ObjectWriter text(5, KVF_TYPE_TEXT);
    text.Tag(KVF_TAG_LINK, 4).EmphasisDot(9, u"\u30FB", 1).Stream(Utf16Bytes(u"\u3042"));
    ObjectWriter list(6, KVF_TYPE_BLOCK_LIST);
    list.Tag(KVF_TAG_PREVIOUS_BLOCK_LIST, 3).Stream(BlockContentStream(5));
    ObjectWriter canvas(7, KVF_TYPE_CANVAS);
    canvas.Tag(KVF_TAG_CANVAS_WIDTH, 120).Stream(Bytes{});
    ObjectWriter popup(8, KVF_TYPE_POPUP_WIN);
    popup.Tag(KVF_TAG_LINK, 40);

    BookBuilder builder;
    // Names the book attribute object as the root, so it must equal the id given to that writer.
    builder.fileHeader.rootObjectId = 1;
    for (ObjectWriter* w : {&root, &blockAtr, &block, &textAtr, &text, &list, &canvas, &popup})
        builder.AddObject(w->id(), w->End());
    TestFolder folder;
    std::string path = folder.File("book.kvf");
    builder.WriteTo(path);

    JsonWriter json;
    ASSERT_TRUE(DumpBookObjects(path.c_str(), json));
    // The dump publishes its reader while it runs; this checks that the slot is back to null
    // afterwards.
    EXPECT_EQ(CurrentReaderSlot, nullptr);
    const std::string& dump = json.Text();
    // The search covers the whole dump, so it does not tie a piece to one object. The full dump is
    // printed on a mismatch.
    for (const char* expected :
         {"\"class\": \"CKVFBlock\"", "\"width\": 300", "\"height\": 200", "\"imageId\": 77", "\"contentId\": 5",
          "\"fontSize\": 250", "\"faceName\": \"Mincho\"", "\"rubyAlignment\": 2", "\"emphasisDot\"",
          "\"chainF544\": 3", "\"width\": 120", "\"modeWord\": 65535", "\"windowId\": 40", "\"text\": \"\u3042\""})
        EXPECT_NE(dump.find(expected), std::string::npos) << expected << "\n" << dump;
}
