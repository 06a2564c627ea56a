/*
 * Checks that pieces of an open book are copied into the scrapbook with their references
 * renumbered and their streams still readable. One fixture writes a small source book, opens it,
 * makes it the current source and opens a scrapbook session; the copy calls then append objects to
 * the global scrapbook state. The tests look at the raw bytes of those new objects, or build a
 * second book from them and read it back through the ordinary reader. The copies can be collected
 * only while the fixture lives, because its destructor closes the session.
 */
#include "scrapbook/ScrapCopy.h"
#include "bookfile/KVFObject.h"
#include "bookfile/KVFObjectAccess.h"
#include "bookfile/KVFReader.h"
#include "bookfile/KVFTagCodes.h"
#include "scrapbook/ScrapEngine.h"
#include "scrapbook/ScrapFileIo.h"
#include "scrapbook/ScrapResult.h"
#include "scrapbook/ScrapSource.h"
#include "scrapbook/tests/ScrapTestSupport.h"
#include "tests/support/BookBuilder.h"
#include "tests/support/ObjectWriter.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace {

constexpr WORD kBookKeyWord = 0x0142;
// Ids in the source book must stay below 256: several operands below are written as BYTE(id)
// followed by three zero bytes.
constexpr DWORD kPage = 10, kBlock1 = 20, kBlock2 = 21, kBlockOff = 22, kAttr = 30, kBlockAttr = 31, kText1 = 40,
                kText2 = 41, kFont = 50, kLoopText = 60, kButton = 70, kImage = 71, kImageStream = 72, kMiniPage = 80,
                kList1 = 81, kList2 = 82, kList3 = 83, kCanvas = 84, kPage2 = 85, kLoopList = 86, kWindow = 87,
                kButton2 = 88;

// Gives the same bytes for the same length, so a test can rebuild the expected data. The i / 5
// term keeps the run from repeating after 256 bytes: byte 0 is 0, but byte 256 is 51.
Bytes Pattern(size_t n)
{
    Bytes bytes(n);
    for (size_t i = 0; i < n; ++i)
        bytes[i] = BYTE(i * 31 + i / 5);
    return bytes;
}

using Units = TagWriter;

// The open book: a page with two blocks of text sharing a block attribute, a third block after
// them, a text with a gaiji whose font is stored compressed and scrambled, a text that refers
// to itself, and a button with an in-book jump.
struct SourceBook {
    // The checks are EXPECT because ASSERT returns from the function and cannot be used in a
    // constructor. Pass false when the call under test is to run without a session opened here.
    explicit SourceBook(bool session = true)
    {
        book.fileHeader.keyWord = kBookKeyWord;
        // Streams are scrambled with the low byte of the key word, here 0x42.
        const BYTE key = BYTE(kBookKeyWord);
        // The third block follows the ranges used below, so a copy that ran past its end block
        // would give a third top-level object.
        book.AddObject(kPage, ObjectWriter(kPage, KVF_TYPE_PAGE)
                                  .Stream(Units()
                                              .Tag(KVF_TAG_ADVANCE_ACROSS_LINES, 5)
                                              .Tag(KVF_TAG_LINK, kBlock1)
                                              .Tag(KVF_TAG_LINK, kBlock2)
                                              .Tag(KVF_TAG_LINK, kBlockOff)
                                              .bytes(),
                                          0x0002)
                                  .End());
        for (auto [block, text] :
             {std::pair{kBlock1, kText1}, std::pair{kBlock2, kText2}, std::pair{kBlockOff, kText2}})
            book.AddObject(block, ObjectWriter(block, KVF_TYPE_BLOCK)
                                      .Tag(KVF_TAG_LINK, kBlockAttr)
                                      .Tag(KVF_TAG_FRAME_STYLE, 1)
                                      .Stream(Units().Tag(KVF_TAG_LINK, text).bytes())
                                      .End());
        book.AddObject(kBlockAttr, ObjectWriter(kBlockAttr, KVF_TYPE_BLOCK_ATR).Tag(KVF_TAG_BLOCK_WIDTH, 100).End());
        book.AddObject(
            kAttr, ObjectWriter(kAttr, KVF_TYPE_TEXT_ATR).Tag(KVF_TAG_FONT_SIZE, 2).Tag(KVF_TAG_ALIGNMENT, 1).End());
        // The paragraph tag takes 6 bytes (a 2-byte code and a 4-byte operand) and a character 2,
        // so 'あ' is at offset 6 and 'い' at 8. The ranges that start at 8 therefore drop 'あ' alone.
        text1 = Units()
                    .Tag(KVF_TAG_PARAGRAPH_BEGIN, 0)
                    .Chars(u"あい")
                    .Gaiji(kFont, u"g", 7, u"k")
                    .Tag(KVF_TAG_GAIJI_END)
                    .Chars(u"う")
                    .Tag(KVF_TAG_PARAGRAPH_END)
                    .bytes();
        book.AddObject(kText1, ObjectWriter(kText1, KVF_TYPE_TEXT)
                                   .Tag(KVF_TAG_LINK, kAttr)
                                   .Stream(text1, KVF_STREAM_COMPRESSED | KVF_STREAM_SCRAMBLED | 0x01, key)
                                   .End());
        book.AddObject(
            kText2,
            ObjectWriter(kText2, KVF_TYPE_TEXT)
                .Stream(Units().Tag(KVF_TAG_PARAGRAPH_BEGIN, 3).Chars(u"えお").Tag(KVF_TAG_PARAGRAPH_END).bytes(), 0x01)
                .End());
        book.AddObject(kFont, ObjectWriter(kFont, KVF_TYPE_FONT)
                                  .CountedText(KVF_TAG_FONT_FACE, u"F")
                                  .Stream(font, KVF_STREAM_COMPRESSED | KVF_STREAM_SCRAMBLED | 0x03, key)
                                  .End());
        // The id sits at bytes 2 to 5 of the operand and names this same text, which makes the
        // shortest possible cycle.
        book.AddObject(kLoopText, ObjectWriter(kLoopText, KVF_TYPE_TEXT)
                                      .Stream(Units()
                                                  .Tag(KVF_TAG_PARAGRAPH_BEGIN, 0)
                                                  .Tag(KVF_TAG_PLOT_TEXT, Bytes{0, 0, BYTE(kLoopText), 0, 0, 0, 0, 0})
                                                  .bytes(),
                                              0x01)
                                      .End());
        book.AddObject(kButton, ObjectWriter(kButton, KVF_TYPE_BUTTON)
                                    .Tag(KVF_TAG_BUTTON_FLAGS, 1)
                                    .Tag(KVF_TAG_BUTTON_NORMAL_BEGIN)
                                    .Tag(KVF_TAG_LINK, kImage)
                                    .Tag(KVF_TAG_COMMAND_JUMP, Bytes{1, 0, 0, 0, 2, 0, 0, 0})
                                    .TwoTexts(1, u"other.kvf", u"p")
                                    .Tag(KVF_TAG_BUTTON_NORMAL_END)
                                    .End());
        book.AddObject(kImage, ObjectWriter(kImage, KVF_TYPE_IMAGE)
                                   .Tag(KVF_TAG_IMAGE_SIZE, 0x00100010)
                                   .Tag(KVF_TAG_DATA_OBJECT, kImageStream)
                                   .End());
        // Scrambled but not compressed, unlike the font and the first text, so the copy also meets
        // that combination.
        book.AddObject(kImageStream, ObjectWriter(kImageStream, KVF_TYPE_IMAGE_STREAM)
                                         .Stream(Pattern(1500), KVF_STREAM_SCRAMBLED | 0x04, key)
                                         .End());
        // A page holding a mini page: a chain of two block lists ending in the first text, a
        // second chain ending in the same text, a looping chain, and a canvas placing a block.
        book.AddObject(kPage2,
                       ObjectWriter(kPage2, KVF_TYPE_PAGE).Stream(Units().Tag(KVF_TAG_LINK, kMiniPage).bytes()).End());
        // The order matters to the range test: the second chain must come after the first has
        // already copied its text, and the canvas must come last because it ends the range.
        book.AddObject(kMiniPage, ObjectWriter(kMiniPage, KVF_TYPE_MINI_PAGE)
                                      .Stream(Units()
                                                  .Tag(KVF_TAG_MOVE_BESIDE_BLOCK, 1)
                                                  .Tag(KVF_TAG_LINK, kList1)
                                                  .Tag(KVF_TAG_LINK, kList3)
                                                  .Tag(KVF_TAG_LINK, kLoopList)
                                                  .Tag(KVF_TAG_LINK, kCanvas)
                                                  .bytes())
                                      .End());
        // Each of these lists holds the second text itself but names a further list. The text
        // expected from a chain is that of its last list, so a copy of 'えお' would mean the chain
        // was not followed.
        for (auto [list, next] :
             {std::pair{kList1, kList2}, std::pair{kList3, kList2}, std::pair{kLoopList, kLoopList}})
            book.AddObject(list, ObjectWriter(list, KVF_TYPE_BLOCK_LIST)
                                     .Tag(KVF_TAG_PREVIOUS_BLOCK_LIST, next)
                                     .Stream(Units().Tag(KVF_TAG_LINK, kText2).bytes())
                                     .End());
        book.AddObject(
            kList2, ObjectWriter(kList2, KVF_TYPE_BLOCK_LIST).Stream(Units().Tag(KVF_TAG_LINK, kText1).bytes()).End());
        // A position operand is two 16-bit coordinates and then the block's id. The advance tag
        // between the two placements is there to be dropped; the expected canvas lacks it.
        book.AddObject(kCanvas, ObjectWriter(kCanvas, KVF_TYPE_CANVAS)
                                    .Tag(KVF_TAG_DIRECTION, 1)
                                    .Stream(Units()
                                                .Tag(KVF_TAG_VIEW_POINT, 7)
                                                .Tag(KVF_TAG_PUT_POSITION, Bytes{1, 0, 2, 0, BYTE(kBlock1), 0, 0, 0})
                                                .Tag(KVF_TAG_ADVANCE_ACROSS_LINES, 3)
                                                .Tag(KVF_TAG_PUT_POSITION, Bytes{3, 0, 4, 0, BYTE(kBlock2), 0, 0, 0})
                                                .bytes(),
                                            0x04)
                                    .End());
        // A button that shows a window holding a block.
        book.AddObject(
            kWindow, ObjectWriter(kWindow, KVF_TYPE_WINDOW)
                         .Tag(KVF_TAG_SHOW_ORDER_OPTIONS, 3)
                         .Stream(Units().Tag(KVF_TAG_ADVANCE_ACROSS_LINES, 1).Tag(KVF_TAG_LINK, kBlock2).bytes(), 0x02)
                         .End());
        // The operand starts with a 16-bit 5, which the copy is expected to turn into 0, followed
        // by the window's id.
        book.AddObject(kButton2, ObjectWriter(kButton2, KVF_TYPE_BUTTON)
                                     .Tag(KVF_TAG_BUTTON_NORMAL_BEGIN)
                                     .Tag(KVF_TAG_COMMAND_SHOW_OBJECT, Bytes{5, 0, BYTE(kWindow), 0, 0, 0})
                                     .Tag(KVF_TAG_BUTTON_NORMAL_END)
                                     .End());
        // The file must be complete before the reader opens it, and the client needs the open
        // reader. Only then can the client be made current for the copy calls.
        book.WriteTo(folder.File("book.kvf"));
        EXPECT_TRUE(reader.Open(folder.File("book.kvf").c_str(), TRUE));
        ScrapRegisterSourceCallbacks(nullptr);
        client = std::make_unique<CScrapSourceClient>(&reader);
        ScrapSetCurrentClient(client.get());
        if (!session)
            return;
        EXPECT_GT(ScrapOpenSession(), 0);
        EXPECT_EQ(ScrapCheckScrapbook(), 0);
        // Taken after the session is open and the scrapbook checked, so objects present before the
        // test's own copies are not counted among them.
        firstNode = ScrapState().objects.size();
    }
    // The session is closed while the client still exists, and the client goes before the reader
    // it points to.
    ~SourceBook()
    {
        ScrapCloseSession();
        client.reset();
    }

    // The objects the copies wrote, by new id, and a book made of them.
    std::map<DWORD, Bytes> Copies() const
    {
        // Reads each object back from the file and offset recorded for it, so what is compared is
        // what was written and not a buffer in memory. Keyed by id, the map also lists the objects
        // in ascending id order.
        std::map<DWORD, Bytes> copies;
        const auto& objects = ScrapState().objects;
        for (size_t i = firstNode; i < objects.size(); ++i) {
            Bytes bytes(objects[i].size);
            EXPECT_TRUE(ScrapReadAt(objects[i].file, objects[i].offset, bytes.data(), DWORD(bytes.size())));
            copies[objects[i].id] = bytes;
        }
        return copies;
    }

    // Members are destroyed in reverse order, so the reader goes before the folder that holds its
    // book.
    TestFolder folder;
    ScrapTestEnvironment env;
    BookBuilder book;
    Bytes text1;
    // Initialised before the constructor body runs, which already stores it in the font object.
    const Bytes font = Pattern(3000);
    CKVFReader reader;
    std::unique_ptr<CScrapSourceClient> client;
    size_t firstNode = 0;
};

// Opens the copies as a book with the scrapbook's key word, through the book reader.
struct CopiedBook {
    // Needs the source's session still open and the copies already made; later copies do not
    // appear in this book.
    explicit CopiedBook(const SourceBook& source)
    {
        BookBuilder book;
        // The copies are scrambled with the scrapbook's key, not the source book's, so the reader
        // must be given that key word to decode them.
        book.fileHeader.keyWord = ScrapState().keyWord;
        for (auto& [id, bytes] : source.Copies())
            book.AddObject(id, bytes);
        // The template's attributes that range copies refer to.
        book.AddObject(69, ObjectWriter(69, KVF_TYPE_BLOCK_ATR).End());
        book.AddObject(70, ObjectWriter(70, KVF_TYPE_TEXT_ATR).End());
        book.WriteTo(folder.File("copies.kvf"));
        EXPECT_TRUE(reader.Open(folder.File("copies.kvf").c_str(), TRUE));
    }
    // The object's decoded stream and header as the book reader gives them.
    bool Read(DWORD id, WORD* type, Bytes* stream)
    {
        // A client of its own keeps these reads apart from the current client, which still serves
        // the source book.
        CScrapSourceClient client(&reader);
        tagQBObjInfoSet* record = client.Open(id);
        if (!record)
            return false;
        *type = record->type;
        // This is the decoded length: a compressed text comes back here exactly as long as its
        // plain units.
        stream->resize(record->streamSizeCopy);
        bool ok = client.Read(record, 0, DWORD(stream->size()), stream->data()) >= 0;
        client.Release(record);
        return ok;
    }
    TestFolder folder;
    CKVFReader reader;
};

TEST(ScrapCopy, CopiesARangeAcrossBlocksWithItsReferencesReadableThroughTheReader)
{
    SourceBook source;
    std::vector<DWORD> topLevel;
    // From 'い' of the first block to 'え' of the second.
    ASSERT_EQ(ScrapCopyRange(kPage, kBlock1, 8, kBlock2, 8, &topLevel), 0);
    // One new block for each block in the range, and none for the third block of the page.
    ASSERT_EQ(topLevel.size(), 2u);
    EXPECT_LT(topLevel[0], topLevel[1]);

    CopiedBook copies(source);
    WORD type = 0;
    Bytes stream;
    ASSERT_TRUE(copies.Read(topLevel[0], &type, &stream));
    EXPECT_EQ(type, KVF_TYPE_BLOCK);
    // The block's stream is a single link: a 2-byte code and the 4-byte id of the copied text.
    ASSERT_EQ(stream.size(), 6u);
    const DWORD text = LoadLE32(&stream[2]);
    ASSERT_TRUE(copies.Read(text, &type, &stream));
    EXPECT_EQ(type, KVF_TYPE_TEXT);
    // The font is copied right after the text that refers to it, so it gets the next id.
    const DWORD fontCopy = text + 1;
    // The paragraph is opened again although the range starts inside it, and the gaiji now names
    // the copied font in place of object 50.
    EXPECT_EQ(stream, Units()
                          .Tag(KVF_TAG_PARAGRAPH_BEGIN, 0)
                          .Chars(u"い")
                          .Gaiji(fontCopy, u"g", 7, u"k")
                          .Tag(KVF_TAG_GAIJI_END)
                          .Chars(u"う")
                          .Tag(KVF_TAG_PARAGRAPH_END)
                          .bytes());
    ASSERT_TRUE(copies.Read(fontCopy, &type, &stream));
    EXPECT_EQ(type, KVF_TYPE_FONT);
    EXPECT_EQ(stream, source.font);

    const std::map<DWORD, Bytes> written = source.Copies();
    // The compressed text stays compressed, and is scrambled; the font loses its compression.
    EXPECT_EQ(LoadLE16(&written.at(text)[8 + 6 + 2]), 0x0301);
    EXPECT_EQ(LoadLE16(&written.at(fontCopy)[8 + 6 + 2]), 0x0203);

    // Past the 8-byte header and the 6-byte attribute link, 12 bytes of stream flags, size and
    // start marker lead to the link, whose id follows its 2-byte code.
    ASSERT_TRUE(copies.Read(LoadLE32(&written.at(topLevel[1])[8 + 6 + 12 + 2]), &type, &stream));
    // The end offset is exclusive: 8 lies just behind 'え'. The paragraph end is supplied although
    // the range stops before it, and the paragraph's operand is 0, not the source's 3.
    EXPECT_EQ(stream, Units().Tag(KVF_TAG_PARAGRAPH_BEGIN, 0).Chars(u"え").Tag(KVF_TAG_PARAGRAPH_END).bytes());
}

TEST(ScrapCopy, AStartBlockOffThePageCopiesNothingAndAPageOfAnotherTypeFails)
{
    SourceBook source;
    std::vector<DWORD> topLevel;
    // The start is an existing object, but the page does not link to it. That counts as an empty
    // range and not as an error, so the result is 0.
    EXPECT_EQ(ScrapCopyRange(kPage, kText1, 0, kBlock2, 0, &topLevel), 0);
    EXPECT_TRUE(topLevel.empty());
    EXPECT_TRUE(source.Copies().empty());
    // Object 20 exists but is a block, so it cannot serve as the page.
    EXPECT_EQ(ScrapCopyRange(kBlock1, kBlock1, 0, kBlock1, 0, &topLevel), -1);
}

TEST(ScrapCopy, AButtonLosesItsJumpAndKeepsItsPictureAndOtherCommands)
{
    SourceBook source;
    const DWORD button = ScrapCopyObject(kButton);
    ASSERT_NE(button, 0u);
    const std::map<DWORD, Bytes> written = source.Copies();
    ASSERT_EQ(written.size(), 3u); // button, image, image stream
    const Bytes& bytes = written.at(button);
    // The object is compared whole, so a leftover byte of the jump would show. The picture link
    // now names the next id, and the command with the two texts is kept as it was.
    const Bytes expected = ObjectWriter(button, KVF_TYPE_BUTTON)
                               .Tag(KVF_TAG_BUTTON_FLAGS, 1)
                               .Tag(KVF_TAG_BUTTON_NORMAL_BEGIN)
                               .Tag(KVF_TAG_LINK, button + 1)
                               .TwoTexts(1, u"other.kvf", u"p")
                               .Tag(KVF_TAG_BUTTON_NORMAL_END)
                               .End();
    EXPECT_EQ(bytes, expected);
    CopiedBook copies(source);
    WORD type = 0;
    Bytes stream;
    // Ids run from parent to child here: button, image, then image stream. Reading the last one
    // back shows that the scrambled data survived the change of key.
    ASSERT_TRUE(copies.Read(button + 2, &type, &stream));
    EXPECT_EQ(type, KVF_TYPE_IMAGE_STREAM);
    EXPECT_EQ(stream, Pattern(1500));
}

TEST(ScrapCopy, CopiesBlockListsOnceAndCanvasesInsideAMiniPage)
{
    SourceBook source;
    std::vector<DWORD> topLevel;
    // The page links just to the mini page, so both ends of the range have to be found one level
    // down.
    ASSERT_EQ(ScrapCopyRange(kPage2, kList1, 8, kCanvas, 0, &topLevel), 0);
    // The first chain's text, from 'い'; the second chain's text was copied already and the
    // looping chain gives nothing; then the canvas.
    ASSERT_EQ(topLevel.size(), 2u);
    const std::map<DWORD, Bytes> written = source.Copies();
    CopiedBook copies(source);
    WORD type = 0;
    Bytes stream;
    ASSERT_TRUE(copies.Read(topLevel[0], &type, &stream));
    EXPECT_EQ(type, KVF_TYPE_BLOCK);
    const DWORD text = LoadLE32(&stream[2]);
    // The source has no block around this text, only a block list. The copy makes one, after the
    // text, so the block has the higher id.
    EXPECT_LT(text, topLevel[0]);
    ASSERT_TRUE(copies.Read(text, &type, &stream));
    EXPECT_EQ(stream, Units()
                          .Tag(KVF_TAG_PARAGRAPH_BEGIN, 0)
                          .Chars(u"い")
                          .Gaiji(text + 1, u"g", 7, u"k")
                          .Tag(KVF_TAG_GAIJI_END)
                          .Chars(u"う")
                          .Tag(KVF_TAG_PARAGRAPH_END)
                          .bytes());

    // The canvas keeps its listed tags and places copies of the two blocks, each with its own
    // copy of the attribute they share.
    const DWORD canvas = topLevel[1];
    const Bytes& canvasBytes = written.at(canvas);
    // Header 8, direction 4, stream flags 4, size 6 and start marker 2 lead to the stream. The
    // view point takes 6 more, and the id follows the placement's 2-byte code and 4 bytes of
    // coordinates. The second placement begins 10 bytes after the first.
    const DWORD block1 = LoadLE32(&canvasBytes[8 + 4 + 4 + 6 + 2 + 6 + 6]);
    const DWORD block2 = LoadLE32(&canvasBytes[8 + 4 + 4 + 6 + 2 + 6 + 10 + 6]);
    // The ids are taken from the copy itself, so this comparison covers the layout and the kept
    // tags; the loop below checks what the ids refer to.
    const Bytes expected = ObjectWriter(canvas, KVF_TYPE_CANVAS)
                               .Tag(KVF_TAG_DIRECTION, 1)
                               .Stream(Units()
                                           .Tag(KVF_TAG_VIEW_POINT, 7)
                                           .Tag(KVF_TAG_PUT_POSITION, Bytes{1, 0, 2, 0, BYTE(block1), 0, 0, 0})
                                           .Tag(KVF_TAG_PUT_POSITION, Bytes{3, 0, 4, 0, BYTE(block2), 0, 0, 0})
                                           .bytes(),
                                       0x04)
                               .End();
    EXPECT_EQ(canvasBytes, expected);
    DWORD attributes[2] = {};
    for (int i = 0; i < 2; ++i) {
        const DWORD block = i ? block2 : block1;
        ASSERT_TRUE(copies.Read(block, &type, &stream));
        EXPECT_EQ(type, KVF_TYPE_BLOCK);
        const Bytes& blockBytes = written.at(block);
        // Tags start at byte 8, after the header, and the attribute link has to be the first. Byte
        // 6 of an object is its type.
        EXPECT_EQ(LoadLE16(&blockBytes[8]), KVF_TAG_LINK);
        attributes[i] = LoadLE32(&blockBytes[10]);
        EXPECT_EQ(written.at(attributes[i])[6], KVF_TYPE_BLOCK_ATR);
    }
    EXPECT_NE(attributes[0], attributes[1]);
}

TEST(ScrapCopy, ARangeScrapOfTheOpenBookMakesAScrapbookTheReaderOpens)
{
    // No session is opened by the fixture here; ScrapAdd is called on its own, as a whole
    // operation.
    SourceBook source(false);
    const char16_t label[] = u"本";
    ASSERT_EQ(ScrapAdd(label, 2, kPage, kBlock1, 8, kBlock2, 8, nullptr), SCRAP_KEPT_NEW);
    ExpectOpensWithTheReader(source.env.LivePath());
    CKVFReader scrapbook;
    ASSERT_TRUE(scrapbook.Open(source.env.LivePath().c_str(), TRUE));
    CScrapSourceClient client(&scrapbook);
    // The receiving page shows the two copied blocks, then the label.
    tagQBObjInfoSet* page = client.Open(55);
    ASSERT_NE(page, nullptr);
    Bytes stream(page->streamSizeCopy);
    ASSERT_GE(client.Read(page, 0, DWORD(stream.size()), stream.data()), 0);
    client.Release(page);
    std::vector<WORD> types;
    // Tags lie on 2-byte steps. The bound leaves room for a code and its 4-byte id, and the extra
    // 4 after a match steps over that id.
    for (size_t i = 0; i + 6 <= stream.size(); i += 2) {
        if (LoadLE16(&stream[i]) != KVF_TAG_LINK)
            continue;
        tagQBObjInfoSet* linked = client.Open(LoadLE32(&stream[i + 2]));
        ASSERT_NE(linked, nullptr);
        types.push_back(linked->type);
        client.Release(linked);
        i += 4;
    }
    // Must stop the test when there are fewer than three links: the sizes are unsigned, and size()
    // - 3 would wrap round to a huge index.
    ASSERT_GE(types.size(), 3u);
    // Counted from the end, because the page may hold other links before the new ones; the last
    // link is the label.
    EXPECT_EQ(types[types.size() - 3], KVF_TYPE_BLOCK);
    EXPECT_EQ(types[types.size() - 2], KVF_TYPE_BLOCK);
}

TEST(ScrapCopy, AButtonShowingAWindowGetsACopyOfTheWindow)
{
    SourceBook source;
    const DWORD button = ScrapCopyObject(kButton2);
    ASSERT_NE(button, 0u);
    const std::map<DWORD, Bytes> written = source.Copies();
    const DWORD window = button + 1;
    // The window is copied next after the button, so it has the following id.
    EXPECT_EQ(written.at(button), ObjectWriter(button, KVF_TYPE_BUTTON)
                                      .Tag(KVF_TAG_BUTTON_NORMAL_BEGIN)
                                      .Tag(KVF_TAG_COMMAND_SHOW_OBJECT, Bytes{0, 0, BYTE(window), 0, 0, 0})
                                      .Tag(KVF_TAG_BUTTON_NORMAL_END)
                                      .End());
    const DWORD block = window + 1;
    // The copy gains a width, a height and a direction that the source window does not have,
    // placed before the option it keeps. Its stream is the same except for the block's new id.
    EXPECT_EQ(written.at(window),
              ObjectWriter(window, KVF_TYPE_WINDOW)
                  .Tag(KVF_TAG_WINDOW_WIDTH, 560)
                  .Tag(KVF_TAG_WINDOW_HEIGHT, 700)
                  .Tag(KVF_TAG_DIRECTION, 52)
                  .Tag(KVF_TAG_SHOW_ORDER_OPTIONS, 3)
                  .Stream(Units().Tag(KVF_TAG_ADVANCE_ACROSS_LINES, 1).Tag(KVF_TAG_LINK, block).bytes(), 0x02)
                  .End());
    EXPECT_EQ(written.at(block)[6], KVF_TYPE_BLOCK);
}

TEST(ScrapCopy, AReferenceCycleEndsTheCopy)
{
    SourceBook source;
    // Zero is the failure value, as successful copies return the new id. The test also has to
    // finish at all: following the reference without noticing the repeat would never end.
    EXPECT_EQ(ScrapCopyObject(kLoopText), 0u);
}

} // namespace
