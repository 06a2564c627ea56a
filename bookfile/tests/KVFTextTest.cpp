// Text attributes and texts: the set-bit rule, the defaults the open book gives, the merge of the
// linked attribute object with its records, and wrong links.
#include "bookfile/KVFText.h"
#include "bookfile/KVFBookAtr.h"
#include "bookfile/KVFCurrentReader.h"
#include "bookfile/KVFTagCodes.h"
#include "bookfile/tests/ReaderTestBook.h"

#include <functional>
#include <string>

namespace {

// Publishes a reader as the open book for one scope.
struct OpenBookSlot {
    // The slot stores the address of this member, so it stays valid just while this object lives
    // and is not moved.
    CKVFReader* reader;
    // With a null reader the slot itself is set but leads to a null pointer, which is how the case
    // without an open book is made.
    explicit OpenBookSlot(CKVFReader* r) : reader(r) { CurrentReaderSlot = &reader; }
    // Clears the slot instead of putting back an earlier value, so two of these must not be
    // nested: once the inner one ends, the outer one's book is no longer published.
    ~OpenBookSlot() { CurrentReaderSlot = nullptr; }
};

constexpr DWORD kRootId = 1;

// Record lengths count bytes, hence the halving. An odd last byte is dropped: 5 bytes give 2
// characters.
std::u16string Text(const char16_t* text, WORD byteLength) { return std::u16string(text, byteLength / 2); }

// A book whose root is a book attribute object with an emphasis-dot record.
void AddBookWithRecord(ReaderTestBook& book)
{
    ObjectWriter root(kRootId, KVF_TYPE_BOOK_ATR);
    // The values 2 to 6 differ from each other and from the 0 and 1 expected without a book, so a
    // default taken from the wrong tag shows up.
    root.Tag(KVF_TAG_RUBY_ALIGN, 2)
        .Tag(KVF_TAG_RUBY_OVERHANG, 3)
        .Tag(KVF_TAG_EMP_DOTS_POSITION, 4)
        .Tag(KVF_TAG_EMP_LINE_POSITION, 5)
        .Tag(KVF_TAG_EMP_LINE_MODE, 6);
    // The first number comes back as the record's value and the last as its value2.
    root.EmphasisDot(0xB00C, u"\u30FB", 8);
    book.Add(root);
    book.builder.fileHeader.rootObjectId = kRootId;
}

} // namespace

// Builds an attribute object directly, with no record to read, so its fields hold just what the
// constructor and the open book supply.
TEST(KVFTextAtr, DefaultsFromTheOpenBook)
{
    const struct {
        const char* name;
        std::function<void(ReaderTestBook&)> root; // null: no book is open
        WORD ruby, overhang, dotPosition, linePosition, lineMode;
        DWORD recordValue; // 0: no record
    } cases[] = {
        {"no open book", nullptr, 1, 0, 0, 0, 1, 0},
        {"book attribute object without the tags",
         [](ReaderTestBook& b) {
             // A root of the right type counts even when it has no tags: ruby alignment and line
             // mode become 0, where they are 1 without a book.
             ObjectWriter root(kRootId, KVF_TYPE_BOOK_ATR);
             b.Add(root);
         },
         0, 0, 0, 0, 0, 0},
        {"book attribute object with values and a record", AddBookWithRecord, 2, 3, 4, 5, 6, 0xB00C},
        {"root is a text attribute object",
         [](ReaderTestBook& b) {
             // A root of another type is ignored as a source of defaults. Its ruby alignment of 9
             // must not come through, and the result equals that of no open book.
             ObjectWriter root(kRootId, KVF_TYPE_TEXT_ATR);
             root.Tag(KVF_TAG_RUBY_ALIGN, 9);
             b.Add(root);
         },
         1, 0, 0, 0, 1, 0},
        {"root not in the table", [](ReaderTestBook&) {}, 1, 0, 0, 0, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReaderTestBook book;
        // Set for every case, so in the last one the header names id 1 while no such object was
        // added.
        book.builder.fileHeader.rootObjectId = kRootId;
        std::unique_ptr<CKVFReader> reader;
        if (c.root) {
            c.root(book);
            reader = book.Open();
        }
        // Must follow the reader and precede the attribute object: destruction runs backwards, so
        // the attribute object goes first, then the slot is cleared, then the reader is freed.
        OpenBookSlot slot(reader.get());
        CKVFTextAtr atr;
        EXPECT_EQ(atr.m_rubyAlignment, c.ruby);
        EXPECT_EQ(atr.m_rubyOverhang, c.overhang);
        EXPECT_EQ(atr.m_emphasisDotPosition, c.dotPosition);
        EXPECT_EQ(atr.m_emphasisLinePosition, c.linePosition);
        EXPECT_EQ(atr.m_emphasisLineMode, c.lineMode);
        // Defaults never count as set, even those the book gave. The merge of a linked attribute
        // object relies on this to tell real values from defaults.
        EXPECT_EQ(atr.m_setBits, 0u);
        EXPECT_EQ(atr.m_fontSize, 200);
        EXPECT_EQ(atr.m_fontWidth, 0xFFF6);
        EXPECT_EQ(atr.m_textBackgroundColor, 0xFFFFFFFFu);
        EXPECT_EQ(atr.m_alignment, 1);
        if (!c.recordValue) {
            EXPECT_EQ(atr.m_pEmphasisDot, nullptr);
            continue;
        }
        ASSERT_NE(atr.m_pEmphasisDot, nullptr);
        EXPECT_EQ(atr.m_pEmphasisDot->value, c.recordValue);
        EXPECT_EQ(atr.m_pEmphasisDot->value2, 8);
        EXPECT_EQ(Text(atr.m_pEmphasisDot->Text(), atr.m_pEmphasisDot->length), u"\u30FB");
        auto* root = dynamic_cast<CKVFBookAtr*>(reader->GetObject(kRootId, KVF_LOAD_NORMAL));
        ASSERT_NE(root, nullptr);
        // The attribute object holds its own copy of the book's record, not the root's pointer.
        EXPECT_NE(atr.m_pEmphasisDot, root->m_pEmphasisDot);
    }
}

TEST(KVFTextAtr, ObjectsThePreloadBuildsTakeTheDefaultsOfTheirBook)
{
    ReaderTestBook book;
    AddBookWithRecord(book);
    ObjectWriter atr(11, KVF_TYPE_TEXT_ATR);
    book.Add(atr);
    ReaderTestBook other;
    other.builder.fileHeader.rootObjectId = kRootId;
    // This root has no tags and no record, so defaults taken from the wrong book would show as
    // alignment 0 and a null emphasis dot.
    ObjectWriter plainRoot(kRootId, KVF_TYPE_BOOK_ATR);
    other.Add(plainRoot);
    auto open = other.Open();

    // Another book is published as the open one while the preload runs (a thread checker sees
    // any read of the slot on the preload thread): its objects take their own book's defaults.
    CKVFReader reader;
    ASSERT_TRUE(reader.Open(book.Write().c_str(), FALSE));
    OpenBookSlot slot(open.get());
    // The thread handle is signalled when the thread ends, so the cache is looked at after the
    // preload has finished.
    WaitForSingleObject(reader.m_hPreloadThread, INFINITE);
    auto* cached = dynamic_cast<CKVFTextAtr*>(reader.FindCached(11));
    ASSERT_NE(cached, nullptr);
    EXPECT_EQ(cached->m_rubyAlignment, 2);
    EXPECT_EQ(cached->m_rubyOverhang, 3);
    ASSERT_NE(cached->m_pEmphasisDot, nullptr);
    EXPECT_EQ(cached->m_pEmphasisDot->value, 0xB00Cu);
}

// A text attribute object starts with the book's defaults, then its own tags replace them. Among
// repeated tags the first is kept: font size 120 stays when 130 follows, and the same holds for
// records.
TEST(KVFTextAtr, OwnRecordsReplaceTheBooksCopyAndTheFirstValueWins)
{
    ReaderTestBook book;
    AddBookWithRecord(book);
    ObjectWriter atr(11, KVF_TYPE_TEXT_ATR);
    atr.Tag(KVF_TAG_FONT_SIZE, 120)
        .Tag(KVF_TAG_FONT_SIZE, 130)
        .Tag(KVF_TAG_RUBY_ALIGN, 7)
        .Tag(KVF_TAG_LINE_COLOR, 0x123456);
    atr.EmphasisDot(0xA1, u"\u25CF", 1).EmphasisDot(0xA2, u"x", 2);
    atr.CountedText(KVF_TAG_FONT_FACENAME, u"Mincho").CountedText(KVF_TAG_FONT_FACENAME, u"Gothic");
    book.Add(atr);
    auto reader = book.Open();
    OpenBookSlot slot(reader.get());
    auto* object = dynamic_cast<CKVFTextAtr*>(reader->GetObject(11, KVF_LOAD_NORMAL));
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->m_fontSize, 120);
    EXPECT_EQ(object->m_rubyAlignment, 7);
    EXPECT_EQ(object->m_rubyOverhang, 3); // from the book
    // The line colour tag fills the pen colour field and sets the pen colour bit.
    EXPECT_EQ(object->m_penColor, 0x123456u);
    ASSERT_NE(object->m_pEmphasisDot, nullptr);
    EXPECT_EQ(object->m_pEmphasisDot->value, 0xA1u);
    ASSERT_NE(object->m_pFaceName, nullptr);
    EXPECT_EQ(Text(object->m_pFaceName->Text(), object->m_pFaceName->length), u"Mincho");
    // Exactly the five attributes the object stores itself are marked. Ruby overhang is 3 here but
    // came from the book, so its bit stays clear.
    EXPECT_EQ(object->m_setBits, KVF_TEXTATR_FONT_SIZE | KVF_TEXTATR_RUBY_ALIGNMENT | KVF_TEXTATR_PEN_COLOR |
                                     KVF_TEXTATR_EMPHASIS_DOT | KVF_TEXTATR_FACE_NAME);
}

// Three levels are layered: font size 100 is the text's own and beats 300 from the link, width 7
// comes from the link, and ruby alignment 2 comes from the book.
TEST(KVFText, OwnTagsWinOverTheAttributeObjectWhichWinsOverTheBook)
{
    ReaderTestBook book;
    AddBookWithRecord(book);
    ObjectWriter atr(11, KVF_TYPE_TEXT_ATR);
    atr.Tag(KVF_TAG_FONT_SIZE, 300)
        .Tag(KVF_TAG_FONT_WIDTH, 7)
        .Tag(KVF_TAG_COLUMN_COUNT, 2)
        .EmphasisDot(0xA2, u"\u25CB", 3);
    atr.CountedTextBytes(KVF_TAG_FONT_FACENAME, Bytes{'M', 0, 'S', 0, '!'}); // odd length: the record ends early
    ObjectWriter own(12, KVF_TYPE_TEXT);
    // The link comes after the text's own tags here, so merging it must not overwrite values
    // already read.
    own.Tag(KVF_TAG_FONT_SIZE, 100).EmphasisDot(0xA1, u"\u25CF", 1).Tag(KVF_TAG_LINK, 11);
    own.Stream(Utf16Bytes(u"\u3042\u3044"), 0x300, kTestKeyBase);
    ObjectWriter bare(13, KVF_TYPE_SIMPLE_TEXT);
    bare.Tag(KVF_TAG_LINK, 11).Stream(Utf16Bytes(u"\u3046"));
    ObjectWriter unlinked(14, KVF_TYPE_TEXT);
    unlinked.Stream(Utf16Bytes(u"\u3048"));
    book.Add(atr).Add(own).Add(bare).Add(unlinked);
    auto reader = book.Open();
    OpenBookSlot slot(reader.get());

    auto* text = dynamic_cast<CKVFText*>(reader->GetObject(12, KVF_LOAD_NORMAL));
    ASSERT_NE(text, nullptr);
    ASSERT_TRUE(text->IsLoaded());
    // The decoded length is in bytes: two UTF-16 characters make 4.
    EXPECT_EQ(text->m_decodedLength, 4u);
    EXPECT_EQ(text->m_fontSize, 100);
    EXPECT_EQ(text->m_fontWidth, 7);
    EXPECT_EQ(text->m_columnCount, 2);
    EXPECT_EQ(text->m_rubyAlignment, 2); // from the book
    ASSERT_NE(text->m_pEmphasisDot, nullptr);
    EXPECT_EQ(text->m_pEmphasisDot->value, 0xA1u);
    ASSERT_NE(text->m_pFaceName, nullptr);
    // The odd length is kept as stored, while the comparison below takes just the 4 bytes that
    // form whole characters.
    EXPECT_EQ(text->m_pFaceName->length, 5);
    EXPECT_EQ(Text(text->m_pFaceName->Text(), 4), u"MS");
    auto* cachedAtr = dynamic_cast<CKVFTextAtr*>(reader->GetObject(11, KVF_LOAD_NORMAL));
    ASSERT_NE(cachedAtr, nullptr);
    // The merge gives the text a separate copy of the face name, so neither object depends on the
    // other's record.
    EXPECT_NE(text->m_pFaceName, cachedAtr->m_pFaceName);

    // Without a record of its own, the text drops the book's copy for the attribute object's.
    auto* simple = dynamic_cast<CKVFSimpleText*>(reader->GetObject(13, KVF_LOAD_NORMAL));
    ASSERT_NE(simple, nullptr);
    ASSERT_NE(simple->m_pEmphasisDot, nullptr);
    EXPECT_EQ(simple->m_pEmphasisDot->value, 0xA2u);
    EXPECT_NE(simple->m_pEmphasisDot, cachedAtr->m_pEmphasisDot);
    EXPECT_EQ(simple->m_fontSize, 300);

    // With no link, the book's record stays in place and font size keeps its built-in default of
    // 200.
    auto* plain = dynamic_cast<CKVFText*>(reader->GetObject(14, KVF_LOAD_NORMAL));
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(plain->m_pEmphasisDot, nullptr);
    EXPECT_EQ(plain->m_pEmphasisDot->value, 0xB00Cu);
    EXPECT_EQ(plain->m_fontSize, 200);
}

// A link is accepted by the type of the object it reaches, for both kinds of text. Another text
// passes because it is a text attribute object too.
TEST(KVFText, AttributeLinkMustNameATextAttributeObject)
{
    const struct {
        const char* name;
        DWORD link;
        bool loads;
    } cases[] = {
        {"text attribute object", 11, true},
        {"a text, which derives from it", 10, true},
        {"block attribute object", 7, false},
        {"id not in the table", 99, false},
    };
    for (WORD type : {KVF_TYPE_TEXT, KVF_TYPE_SIMPLE_TEXT}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (type == KVF_TYPE_TEXT ? " (text)" : " (simple text)"));
            ObjectWriter textAtr(11, KVF_TYPE_TEXT_ATR);
            // Both valid targets carry weight 700, so one expectation below proves the merge for
            // either link.
            textAtr.Tag(KVF_TAG_FONT_WEIGHT, 700);
            ObjectWriter otherText(10, KVF_TYPE_TEXT);
            otherText.Tag(KVF_TAG_FONT_WEIGHT, 700).Stream(Utf16Bytes(u"a"));
            ObjectWriter blockAtr(7, KVF_TYPE_BLOCK_ATR);
            ObjectWriter text(20, type);
            text.Tag(KVF_TAG_LINK, c.link).Stream(Utf16Bytes(u"b"));
            // A new book and reader for each case keep objects cached by one case out of the next.
            ReaderTestBook book;
            book.Add(textAtr).Add(otherText).Add(blockAtr).Add(text);
            auto reader = book.Open();
            // Checks that the linked text loads by itself, so a failure in its case points to the
            // link.
            ASSERT_NE(reader->GetObject(10, KVF_LOAD_NORMAL), nullptr);
            auto* object = dynamic_cast<CKVFText*>(reader->GetObject(20, KVF_LOAD_NORMAL));
            // A wrong link makes the whole text fail to load; it does not fall back to the
            // defaults.
            EXPECT_EQ(object != nullptr, c.loads);
            if (object) {
                EXPECT_EQ(object->m_weight, 700);
            }
        }
    }
}
