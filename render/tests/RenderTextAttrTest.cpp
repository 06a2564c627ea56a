/*
 * Follows text attributes from a book's record into a text box and on to the drawing calls.
 * Loading starts from defaults, scales the book's values into layout units and converts its
 * colours; the box then derives its font, pen and first line position from the result. Control
 * items may change these values during a layout pass, and a reset reloads them from the book by
 * object id. Conversion to pixels waits until the box is drawn. Loading by id needs a book reader
 * set beforehand, and a load that fails leaves the box without attributes.
 */
#include "TextFixtures.h"

#include "bookfile/KVFTag.h"
#include "bookfile/KVFText.h"
#include "bookfile/tests/ReaderTestBook.h"
#include "render/RenderControls.h"

#include <cstring>
#include <vector>

namespace {

// A face-name record as the tag decoder leaves it: a byte length, then the UTF-16 text.
KVFCountedText* FaceRecord(const std::u16string& name, WORD byteLength)
{
    // The byte length is passed apart from the name so that a test can make the two disagree. The
    // buffer is zeroed and two bytes longer than the text, so the text is followed by a zero unit.
    std::vector<unsigned char> bytes(sizeof(KVFCountedText) + name.size() * 2 + 2, 0);
    std::memcpy(bytes.data(), &byteLength, sizeof byteLength);
    std::memcpy(bytes.data() + sizeof(KVFCountedText), name.data(), name.size() * 2);
    // The local vector dies on return, so the caller is given a copy.
    return static_cast<KVFCountedText*>(KVFCopyParameter(bytes.data(), bytes.size()));
}

class RenderTextAttrTest : public TextItemTest {
protected:
    void SetUp() override
    {
        // The base set-up runs first, so the base unit and scale chosen here are the ones in force
        // during the test. The expected numbers depend on them.
        TextItemTest::SetUp();
        SetBaseUnit(160);
        SetTextScale({1, 1});
    }
};

TEST_F(RenderTextAttrTest, DefaultsAreInBaseUnits)
{
    CRenderTextAttr attr;
    // Defaults are multiples of the base unit of 160: 200 * 160 = 32000 for the font size, 50 *
    // 160 = 8000 for the word space, 350 * 160 = 56000 for the line skip.
    EXPECT_EQ(attr.fontSize, 32000);
    EXPECT_EQ(attr.wordSpace, 8000);
    EXPECT_EQ(attr.baseLineSkip, 56000);
    EXPECT_EQ(attr.lineSpace, 8000);
    EXPECT_EQ(attr.parIndent, 32000);
    EXPECT_EQ(attr.parSkip, 56000);
    EXPECT_EQ(attr.textColor, 0xFF000000u);
    EXPECT_EQ(attr.textBgColor, 0u);
    EXPECT_EQ(attr.lineColor, 0xFF000000u);
    EXPECT_EQ(attr.lineWidth, 28800);
    EXPECT_EQ(attr.empLineMode, 16);
    EXPECT_EQ(attr.columnCount, 1);
    EXPECT_EQ(attr.alignment, 1);
    EXPECT_EQ(attr.empDots, nullptr);
}

TEST_F(RenderTextAttrTest, BookValuesAreScaledAndColoursConvertedOnlyWhenSet)
{
    CKVFTextAtr unset;
    CRenderTextAttr plain;
    ASSERT_TRUE(plain.LoadFromBook(unset, {1, 1}));
    EXPECT_EQ(plain.textColor, 0xFF000000u) << "a text that sets no colour is set in opaque black";
    EXPECT_EQ(plain.textBgColor, 0u);
    EXPECT_EQ(plain.lineColor, 0xFF000000u);
    EXPECT_EQ(plain.fontWidth, -1600) << "the stored width -10 stays negative";
    EXPECT_EQ(plain.lineWidth, 28800) << "pen width 4 x 7200, whatever the base unit";
    // The constructor leaves this null, but loading creates the record even for a text without
    // emphasis dots, with a dot code of 0.
    ASSERT_NE(plain.empDots, nullptr);
    EXPECT_EQ(plain.empDots->dotCode, 0);

    CKVFTextAtr book;
    // A colour is taken from the book only when its bit is set here; otherwise the default stays,
    // as in the first half of the test.
    book.m_setBits = KVF_TEXTATR_TEXT_COLOR | KVF_TEXTATR_TEXT_BACKGROUND_COLOR | KVF_TEXTATR_PEN_COLOR;
    book.m_textColor = 0x00FFFFFF;
    book.m_textBackgroundColor = 0xFFFFFFFF;
    book.m_penColor = 0x332211FF; // transparency 0xFF: invisible blue-green-red line
    book.m_fontSize = 0xFFF0; // negative: the default size stays
    book.m_wordSpace = 10;
    book.m_columnGap = 100;
    SetTextScale({3, 1}); // column gap is scaled by (3 + 1) / 2
    CRenderTextAttr attr;
    ASSERT_TRUE(attr.LoadFromBook(book, {3, 1}));
    // Book colours hold blue, green, red and transparency from the high byte down, and the result
    // is alpha, red, green, blue with alpha = 0xFF - transparency. So 0x00FFFFFF has blue 0 and
    // transparency 0xFF, and becomes 0x00FFFF00.
    EXPECT_EQ(attr.textColor, 0x00FFFF00u);
    EXPECT_EQ(attr.textBgColor, 0x00FFFFFFu);
    EXPECT_EQ(attr.lineColor, 0x00112233u);
    EXPECT_EQ(attr.fontSize, 32000 * 3 / 3) << "defaults are not scaled";
    // The word space takes the full scale, 10 * 160 * 3 = 4800, but the column gap the damped one,
    // 100 * 160 * 2 = 32000.
    EXPECT_EQ(attr.wordSpace, 4800);
    EXPECT_EQ(attr.columnGap, 32000);
}

TEST_F(RenderTextAttrTest, FaceNamesAreByteCountedAndBounded)
{
    struct Case {
        std::u16string name;
        WORD bytes;
        bool loads;
        std::u16string face; // the face the box's font takes
    };
    const std::u16string longest(31, u'M');
    // The limit is 31 units, or 62 bytes; a name of 32 is refused and not cut short. A length of 7
    // bytes holds three whole units, which gives "Ser".
    const Case cases[] = {
        {u"Serif", 10, true, u"Serif"},
        {longest, 62, true, longest},
        {std::u16string(32, u'M'), 64, false, u""},
        {u"Serif", 7, true, u"Ser"}, // an odd byte length keeps whole units only
    };
    for (const Case& c : cases) {
        CKVFTextAtr book;
        book.m_pFaceName = FaceRecord(c.name, c.bytes);
        book.m_setBits = KVF_TEXTATR_FACE_NAME;
        CRenderTextBox box(WritingDirection::kVertical);
        EXPECT_EQ(box.LoadAttributes(&book, FALSE), c.loads ? TRUE : FALSE) << c.bytes;
        if (c.loads)
            EXPECT_EQ(std::u16string(box.m_font.face), c.face);
        else
            EXPECT_EQ(box.m_textAttr, nullptr);
    }
    // Without a face name loading still succeeds and the box falls back to the default font's
    // face.
    CKVFTextAtr faceless;
    CRenderTextBox box(WritingDirection::kVertical);
    ASSERT_TRUE(box.LoadAttributes(&faceless, FALSE));
    EXPECT_EQ(std::u16string(box.m_font.face), std::u16string(DefaultRenderFont()->face));
}

TEST_F(RenderTextAttrTest, LoadingSetsTheDrawingRecordsAndTheLineStart)
{
    struct Case {
        WORD weight;
        BOOL noFirstIndent;
        WORD direction;
        int32_t style;
        LONG x, y;
    };
    // Bold starts at weight 600. The line skip of 56000 goes to the axis across the lines, x in
    // vertical text and y in horizontal; the first indent of 32000 goes to the other axis, or is 0
    // when it is suppressed.
    const Case cases[] = {
        {599, TRUE, WritingDirection::kVertical, 0, 56000, 0},
        {600, FALSE, WritingDirection::kVertical, 1, 56000, 32000},
        {700, FALSE, WritingDirection::kHorizontal, 1, 32000, 56000},
    };
    for (const Case& c : cases) {
        CKVFTextAtr book;
        book.m_weight = c.weight;
        CRenderTextBox box(c.direction);
        ASSERT_TRUE(box.LoadText(book, 77, {1, 1}, c.noFirstIndent));
        EXPECT_EQ(box.m_textObjectId, 77u);
        EXPECT_EQ(box.m_font.style, c.style) << c.weight;
        EXPECT_EQ(box.m_font.size, 32000.0f);
        EXPECT_EQ(box.m_font.flags, c.direction == WritingDirection::kVertical ? SRenderFont::kVertical : 0);
        EXPECT_EQ(dc.GetCurrentFont(), &box.m_font);
        EXPECT_EQ(box.m_xOffset, c.x);
        EXPECT_EQ(box.m_yOffset, c.y);
        EXPECT_EQ(box.m_pen.width, 28800.0f);
    }
    // The context keeps a pointer to the font inside the box, so destroying the box has to put the
    // context's own font back, or the pointer would dangle.
    EXPECT_EQ(dc.GetCurrentFont(), &dc.font) << "a destroyed box's font is no longer current";
}

TEST_F(RenderTextAttrTest, DrawSelectsTheBoxRecordsInPixels)
{
    CKVFTextAtr book;
    book.m_setBits = KVF_TEXTATR_TEXT_BACKGROUND_COLOR;
    book.m_textBackgroundColor = 0x00FF0000; // opaque green background
    book.m_emphasisLineMode = 0x20;
    auto* box = new CRenderTextBox(WritingDirection::kVertical);
    panel->CRenderContainer::AddItem(box);
    ASSERT_TRUE(box->LoadAttributes(&book, FALSE));
    // The zoom changes after loading, yet the pixel sizes below include it: the box keeps layout
    // units and converts them while drawing.
    SetDisplayZoom({1, 2});
    box->m_nekaseAngle = 90;
    RenderRangeState() = 0xFF;
    // Discards the calls recorded during loading, so that the list below begins with the first
    // call made by Draw.
    dc.Take();
    box->Draw(0);
    const auto calls = dc.Take();
    ASSERT_GE(calls.size(), 4u);
    EXPECT_EQ(calls[0], "SelectFont 2.22222 0 -0.111111 2 1") << "32000 / 7200 / 2 px, the default face differs";
    // The pen width is 28800 / 7200 / 2 = 2 pixels, and 32 is the emphasis line mode 0x20.
    EXPECT_EQ(calls[1], "SelectPen ff000000 2 32");
    EXPECT_EQ(calls[2], "SelectBrush ff000000 0");
    EXPECT_EQ(calls[3], "SelectBackBrush ff00ff00");
    EXPECT_EQ(box->m_nekaseAngle, 0);
    // Only the bits in the clear mask go; the other range bits pass through the draw unchanged.
    EXPECT_EQ(RenderRangeState(), 0xFFu & ~RangeState::kTextBoxClearMask);
}

TEST_F(RenderTextAttrTest, ResetReloadsTheBookValuesAfterAPass)
{
    ReaderTestBook book;
    ObjectWriter atr(3, KVF_TYPE_TEXT_ATR);
    atr.Tag(KVF_TAG_FONT_SIZE, 20).Tag(KVF_TAG_WORD_SPACE, 30);
    book.Add(atr);
    auto reader = book.Open();
    SetBookReader(reader.get());

    auto* box = new CRenderTextBox(WritingDirection::kVertical);
    panel->CRenderContainer::AddItem(box);
    box->SetLayoutRect(Rect(0, 0, 100000, 100000));
    box->m_textObjectId = 3;
    box->ResetLayout();
    ASSERT_NE(box->m_textAttr, nullptr);
    // 20 * 160 = 3200, and the word space below is 30 * 160 = 4800.
    EXPECT_EQ(box->m_textAttr->fontSize, 3200);
    EXPECT_EQ(box->m_textAttr->wordSpace, 4800);

    // The box's own AddItem applies controls as they arrive. Their values are already layout
    // units, so 1000 and 7 are taken without scaling, and the koma begin leaves an open koma that
    // the next reset has to drop.
    box->AddItem(new CRenderCtrlFontSize(0, 1000));
    box->AddItem(new CRenderCtrlWordSpace(0, 7));
    box->AddItem(new CRenderControl(KVF_TAG_KOMA_BEGIN, 0));
    EXPECT_EQ(box->m_font.size, 1000);
    EXPECT_EQ(box->m_textAttr->wordSpace, 7);
    box->ResetLayout();
    EXPECT_EQ(box->m_font.size, 3200);
    EXPECT_EQ(box->m_textAttr->wordSpace, 4800);
    EXPECT_TRUE(box->m_pendingLine.IsEmpty());
    EXPECT_EQ(box->m_openKoma, nullptr);

    box->m_textObjectId = 99; // no such object
    // With no attribute record passed in, the box looks up its object id. The failure also
    // discards the attributes loaded before, so no stale values remain.
    EXPECT_FALSE(box->LoadAttributes(nullptr, FALSE));
    EXPECT_EQ(box->m_textAttr, nullptr);
    // The reader is a local object, so the global pointer is cleared before it is destroyed.
    SetBookReader(nullptr);
}

TEST_F(RenderTextAttrTest, EmphasisDotFontMustBeAFontOfTheBook)
{
    struct Case {
        // Id 0 means no font is named and loads; 9 exists but is a text attribute object, and 99
        // does not exist, so both make the whole load fail.
        DWORD fontId;
        bool loads;
    };
    ReaderTestBook book;
    ObjectWriter notAFont(9, KVF_TYPE_TEXT_ATR);
    book.Add(notAFont);
    DWORD id = 20;
    for (Case c : {Case{0, true}, Case{9, false}, Case{99, false}}) {
        ObjectWriter atr(id++, KVF_TYPE_TEXT_ATR);
        atr.EmphasisDot(c.fontId, u"Dots", 0x25CF);
        book.Add(atr);
    }
    auto reader = book.Open();
    SetBookReader(reader.get());
    // The ids restart at 20 because the cases are matched to the stored objects by order alone;
    // both loops must list the same cases in the same sequence.
    id = 20;
    for (Case c : {Case{0, true}, Case{9, false}, Case{99, false}}) {
        auto* object = reader->GetObject(id++, KVF_LOAD_NORMAL);
        auto* atr = dynamic_cast<CKVFTextAtr*>(object);
        ASSERT_NE(atr, nullptr);
        CRenderTextAttr attr;
        EXPECT_EQ(attr.LoadFromBook(*atr, {1, 1}), c.loads ? TRUE : FALSE) << c.fontId;
        if (c.loads) {
            ASSERT_NE(attr.empDots, nullptr);
            EXPECT_EQ(attr.empDots->dotCode, 0x25CF);
            EXPECT_EQ(attr.empDots->fontObjectId, 0u);
        }
        reader->ReleaseObject(object);
    }
    SetBookReader(nullptr);
}

} // namespace
