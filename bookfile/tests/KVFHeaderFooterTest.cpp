// Headers and footers, mini pages, canvases, pop-up windows and paragraph attributes: replacing
// fields, defaults, and the tags each class refuses.
#include "bookfile/KVFHeaderFooter.h"
#include "bookfile/KVFParagraphAtr.h"
#include "bookfile/KVFPopUpWin.h"
#include "bookfile/KVFTagCodes.h"
#include "bookfile/tests/ReaderTestBook.h"
#include "tests/support/BlockObjectWriter.h"

// Headers and footers load into the same class, so both types run through the same checks. A
// repeated tag overwrites what the earlier one set, and object 4, which has no such tags, shows
// the defaults.
TEST(KVFHeaderFooter, LaterTagReplacesTheValue)
{
    for (WORD type : {KVF_TYPE_HEADER, KVF_TYPE_FOOTER}) {
        SCOPED_TRACE(type);
        ObjectWriter header(3, type);
        header.Tag(KVF_TAG_BACKGROUND_COLOR, 0x01020304)
            .Tag(KVF_TAG_BACKGROUND_COLOR, 0x05060708)
            .Tag(KVF_TAG_DIRECTION, 0x34)
            .Tag(KVF_TAG_FRAME_STYLE, 2)
            .Tag(KVF_TAG_FRAME_STYLE, 3);
        // The two UTF-16 units of "p." take 4 bytes and the link tag takes 6, which gives the
        // decoded length of 10 checked below.
        header.Stream(TagWriter().Tag(KVF_TAG_LINK, 40).Chars(u"p.").bytes(), 0x100);
        ObjectWriter bare(4, type);
        bare.Stream(Bytes{});
        ReaderTestBook book;
        book.Add(header).Add(bare);
        auto reader = book.Open();
        // The cast also checks the class that GetObject chose for the type; an unrelated one would
        // give null.
        auto* object = dynamic_cast<CKVFHeaderFooter*>(reader->GetObject(3, KVF_LOAD_NORMAL));
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->m_backgroundColor, 0x05060708u);
        EXPECT_EQ(object->m_directionCode, 0x34);
        EXPECT_EQ(object->m_frameStyle, 3);
        EXPECT_EQ(object->m_decodedLength, 10u);
        auto* defaults = dynamic_cast<CKVFHeaderFooter*>(reader->GetObject(4, KVF_LOAD_NORMAL));
        ASSERT_NE(defaults, nullptr);
        EXPECT_EQ(defaults->m_directionCode, 0x41);
        EXPECT_EQ(defaults->m_backgroundColor, 0xFF000000u);
        EXPECT_EQ(defaults->m_frameWidth, 0);
        EXPECT_EQ(defaults->m_frameColor, 0x00FFFFFFu);
        EXPECT_EQ(defaults->m_frameStyle, 1);
    }
}

TEST(KVFMiniPage, TakesItsSizeAndBackgroundAndTheHeaderTags)
{
    ObjectWriter mini(8, KVF_TYPE_MINI_PAGE);
    mini.Tag(KVF_TAG_MINI_PAGE_WIDTH, 400)
        .Tag(KVF_TAG_MINI_PAGE_HEIGHT, 300)
        .Tag(KVF_TAG_FRAME_WIDTH, 2)
        .Tag(KVF_TAG_BACKGROUND, BackgroundParameter(1, 50));
    // The second background takes the place of the first, so the image id ends up as 51, not 50.
    // The link stands inside the stream, where it is content and not a tag of the object.
    mini.Tag(KVF_TAG_BACKGROUND, BackgroundParameter(2, 51)).Stream(TagWriter().Tag(KVF_TAG_LINK, 6).bytes());
    ObjectWriter bare(9, KVF_TYPE_MINI_PAGE);
    bare.Stream(Bytes{});
    ReaderTestBook book;
    book.Add(mini).Add(bare);
    auto reader = book.Open();
    auto* object = dynamic_cast<CKVFMiniPage*>(reader->GetObject(8, KVF_LOAD_NORMAL));
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->m_width, 400);
    EXPECT_EQ(object->m_height, 300);
    EXPECT_EQ(object->m_frameWidth, 2);
    ASSERT_NE(object->m_pBackground, nullptr);
    EXPECT_EQ(object->m_pBackground->imageId(), 51u);
    auto* defaults = dynamic_cast<CKVFMiniPage*>(reader->GetObject(9, KVF_LOAD_NORMAL));
    ASSERT_NE(defaults, nullptr);
    EXPECT_EQ(defaults->m_width, 800);
    EXPECT_EQ(defaults->m_height, 600);
    // Without a background tag there is no record at all, so code that uses m_pBackground has to
    // test it for null.
    EXPECT_EQ(defaults->m_pBackground, nullptr);
}

// A canvas takes a frame colour as headers do, and adds a rule code and a mode word, which comes
// from the show order tag.
TEST(KVFCanvas, TakesItsSizeRuleAndModeWord)
{
    ObjectWriter canvas(13, KVF_TYPE_CANVAS);
    canvas.Tag(KVF_TAG_CANVAS_WIDTH, 100)
        .Tag(KVF_TAG_CANVAS_HEIGHT, 200)
        .Tag(KVF_TAG_RULE_CODE, 0x41)
        .Tag(KVF_TAG_SHOW_ORDER_OPTIONS, 1)
        .Tag(KVF_TAG_FRAME_COLOR, 9);
    canvas.Stream(Bytes{});
    ObjectWriter bare(14, KVF_TYPE_CANVAS);
    bare.Stream(Bytes{});
    ReaderTestBook book;
    book.Add(canvas).Add(bare);
    auto reader = book.Open();
    auto* object = dynamic_cast<CKVFCanvas*>(reader->GetObject(13, KVF_LOAD_NORMAL));
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->m_width, 100);
    EXPECT_EQ(object->m_height, 200);
    EXPECT_EQ(object->m_ruleCode, 0x41);
    EXPECT_EQ(object->m_modeWord, 1);
    EXPECT_EQ(object->m_frameColor, 9u);
    auto* defaults = dynamic_cast<CKVFCanvas*>(reader->GetObject(14, KVF_LOAD_NORMAL));
    ASSERT_NE(defaults, nullptr);
    EXPECT_EQ(defaults->m_width, 800);
    EXPECT_EQ(defaults->m_height, 600);
    EXPECT_EQ(defaults->m_ruleCode, 0x22);
    // With no tag the mode word is 0xFFFF, not 0, so testing it for zero does not tell whether it
    // was given.
    EXPECT_EQ(defaults->m_modeWord, 0xFFFF);
}

// Neither object is given a stream. For the pop-up window the plain link becomes m_windowId and
// the info link is kept apart from it; the sound tag of the paragraph attribute becomes m_soundId.
TEST(KVFPopUpWinAndParagraphAtr, TakeTheirOneLink)
{
    ObjectWriter popup(21, KVF_TYPE_POPUP_WIN);
    popup.Tag(KVF_TAG_LINK, 70).Tag(KVF_TAG_INFO_LINK, 5);
    ObjectWriter paragraph(22, KVF_TYPE_PARAGRAPH_ATR);
    paragraph.Tag(KVF_TAG_PARAGRAPH_SOUND_DATA, 71);
    ReaderTestBook book;
    book.Add(popup).Add(paragraph);
    auto reader = book.Open();
    auto* window = dynamic_cast<CKVFPopUpWin*>(reader->GetObject(21, KVF_LOAD_NORMAL));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->m_windowId, 70u);
    EXPECT_EQ(window->m_infoLink, 5u);
    auto* atr = dynamic_cast<CKVFParagraphAtr*>(reader->GetObject(22, KVF_LOAD_NORMAL));
    ASSERT_NE(atr, nullptr);
    EXPECT_EQ(atr->m_soundId, 71u);
}

// One tag that its class does not accept makes the whole object fail to load, so GetObject gives
// null instead of an object with that tag left out. Each row gets a book of its own.
TEST(KVFContainerObjects, RefuseTagsOfOtherClasses)
{
    const struct {
        const char* name;
        WORD type;
        WORD code;
        // Set for the types that the tests above write with a stream, so that a missing stream
        // cannot be what makes the load fail.
        bool stream;
    } cases[] = {
        {"header with a block width", KVF_TYPE_HEADER, KVF_TAG_BLOCK_WIDTH, true},
        {"header with a mini page width", KVF_TYPE_HEADER, KVF_TAG_MINI_PAGE_WIDTH, true},
        {"header with a link", KVF_TYPE_FOOTER, KVF_TAG_LINK, true},
        {"mini page with a canvas width", KVF_TYPE_MINI_PAGE, KVF_TAG_CANVAS_WIDTH, true},
        {"canvas with a mini page height", KVF_TYPE_CANVAS, KVF_TAG_MINI_PAGE_HEIGHT, true},
        {"canvas with a background", KVF_TYPE_CANVAS, KVF_TAG_BACKGROUND, true},
        {"pop-up window with a sound", KVF_TYPE_POPUP_WIN, KVF_TAG_PARAGRAPH_SOUND_DATA, false},
        {"pop-up window with a stream", KVF_TYPE_POPUP_WIN, KVF_TAG_STREAM_FLAGS, false},
        {"paragraph attribute with a link", KVF_TYPE_PARAGRAPH_ATR, KVF_TAG_LINK, false},
        {"text attribute with a block width", KVF_TYPE_TEXT_ATR, KVF_TAG_BLOCK_WIDTH, false},
        {"text attribute with a link", KVF_TYPE_TEXT_ATR, KVF_TAG_LINK, false},
        {"block attribute with a link", KVF_TYPE_BLOCK_ATR, KVF_TAG_LINK, false},
        {"block attribute with a text size", KVF_TYPE_BLOCK_ATR, KVF_TAG_FONT_SIZE, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ObjectWriter object(30, c.type);
        // The background tag carries a record instead of a number. Writing it in its proper form
        // means that the refusal comes from the tag and not from a malformed parameter.
        if (c.code == KVF_TAG_BACKGROUND)
            object.Tag(c.code, BackgroundParameter(0, 1));
        else
            object.Tag(c.code, 1);
        if (c.stream)
            object.Stream(Bytes{});
        ReaderTestBook book;
        book.Add(object);
        auto reader = book.Open();
        EXPECT_EQ(reader->GetObject(30, KVF_LOAD_NORMAL), nullptr);
    }
}
