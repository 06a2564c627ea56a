// Tag table and tag decoding: parameter sizes, the custom readers in decode and skip mode.
#include "bookfile/KVFTag.h"
#include "bookfile/KVFReadBuffer.h"
#include "tests/support/ObjectWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <type_traits>
#include <utility>

namespace {

// Checks the tag table against a list of parameter sizes, then decodes single tags from bytes
// built by TagWriter. A Reading does one read as it is constructed, either decoding the parameter
// into memory the tag owns (KVF_PARAM_ALLOCATE) or stepping over it (nullptr), and frees the
// parameter when it goes out of scope. Most read tests run the same bytes through both modes and
// compare size, value and stream position, because a skip that consumed a different length would
// put the next tag out of step. TextOf copies zero-terminated text so that comparisons look at
// characters and not at pointers.
std::u16string TextOf(const char16_t* text) { return std::u16string(text); }

// Reads one unit of bytes as a decoded stream would.
struct Reading {
    // Must stay declared before access: members are initialised in the order of declaration, and
    // access is built from this vector's data pointer. Holding a copy also lets callers pass
    // temporary bytes.
    Bytes bytes;
    CKVFBufStreamAccess access;
    tagKVFTag tag;
    BOOL ok = FALSE;

    Reading(const Bytes& b, void* paramBuffer) : bytes(b), access(bytes.data(), static_cast<DWORD>(bytes.size()))
    {
        ok = access.ReadTag(&tag, paramBuffer, nullptr);
    }
    // Runs after failed and skipped reads too, so FreeParameter has to accept a tag that holds no
    // parameter.
    ~Reading() { tag.FreeParameter(); }
};

} // namespace

TEST(KVFTagTable, DefinesEveryCodeWithItsParameterSize)
{
    // Sizes as the format lists them; 'v' marks a variable parameter.
    const struct {
        // The letter is stored as its character code, which is far above the largest fixed size,
        // 14, and cannot be mistaken for one.
        int size;
        // Both ends of a range belong to it, so a single code is written as a pair of itself.
        std::vector<std::pair<WORD, WORD>> ranges;
    } sizes[] = {
        {0,
         {{KVF_TAG_OBJECT_END, KVF_TAG_OBJECT_END},
          {KVF_TAG_STREAM_BEGIN, KVF_TAG_STREAM_END},
          {KVF_TAG_NEW_LINE_AFTER_CONTENT, KVF_TAG_NEW_LINE_AFTER_CONTENT},
          {KVF_TAG_BUTTON_NORMAL_BEGIN, KVF_TAG_BUTTON_IGNORED_2},
          {KVF_TAG_COMMAND_CLOSE_POPUP, KVF_TAG_COMMAND_CLOSE_POPUP},
          {KVF_TAG_SHOW_ORDER_BEGIN, KVF_TAG_SHOW_ORDER_END},
          {KVF_TAG_ITALIC_BEGIN, KVF_TAG_ITALIC_END},
          {KVF_TAG_PARAGRAPH_END, KVF_TAG_PARAGRAPH_END},
          {KVF_TAG_GAIJI_END, KVF_TAG_GAIJI_END},
          {KVF_TAG_BUTTON_END, KVF_TAG_RUBY_END},
          {KVF_TAG_YOKOMOJI_BEGIN, KVF_TAG_EMP_DOTS_END},
          {KVF_TAG_EMP_LINE_BEGIN, KVF_TAG_EMP_LINE_END},
          {KVF_TAG_DROP_CAP_END, KVF_TAG_DROP_CAP_END},
          {KVF_TAG_BOX_KOMA_END, KVF_TAG_BOX_KOMA_END},
          {KVF_TAG_AUTO_SPACING_END, KVF_TAG_AUTO_SPACING_END},
          {KVF_TAG_LINE_END, KVF_TAG_LINE_END},
          {KVF_TAG_SOUND_STOP, KVF_TAG_SOUND_STOP}}},
        {2,
         {{KVF_TAG_IMPORT_TYPE, KVF_TAG_IMPORT_TYPE},
          {KVF_TAG_FONT_SIZE, KVF_TAG_FONT_WEIGHT},
          {KVF_TAG_WORD_SPACE, KVF_TAG_PAR_SKIP},
          {KVF_TAG_TOP_MARGIN, KVF_TAG_FOOTER_HEIGHT},
          {KVF_TAG_BLANK_PAGE_STYLE, KVF_TAG_EVEN_LEFT_MARGIN},
          {KVF_TAG_FRAME_STYLE, KVF_TAG_FRAME_STYLE},
          {KVF_TAG_BLOCK_WIDTH, KVF_TAG_RULE_CODE},
          {KVF_TAG_DIRECTION, KVF_TAG_FRAME_WIDTH},
          {KVF_TAG_HEAD_MARGIN, KVF_TAG_FOOT_MARGIN},
          {KVF_TAG_ALIGNMENT, KVF_TAG_COLUMN_GAP},
          {KVF_TAG_MINI_PAGE_WIDTH, KVF_TAG_MINI_PAGE_HEIGHT},
          {KVF_TAG_ADVANCE_ACROSS_LINES, KVF_TAG_MOVE_BESIDE_BLOCK},
          {KVF_TAG_CANVAS_WIDTH, KVF_TAG_CANVAS_HEIGHT},
          {KVF_TAG_STREAM_FLAGS, KVF_TAG_STREAM_FLAGS},
          {KVF_TAG_SOUND_REPEAT, KVF_TAG_SOUND_NO_WAIT},
          {KVF_TAG_BLOCK_LIST_VALUE, KVF_TAG_BLOCK_LIST_VALUE},
          {KVF_TAG_BUTTON_FLAGS, KVF_TAG_BUTTON_FLAGS},
          {KVF_TAG_RUBY_ALIGN, KVF_TAG_EMP_DOTS_POSITION},
          {KVF_TAG_EMP_LINE_POSITION, KVF_TAG_EMP_LINE_MODE},
          {KVF_TAG_DROP_CAP_BEGIN, KVF_TAG_DROP_CAP_BEGIN},
          {KVF_TAG_FILL_REPEAT, KVF_TAG_BOX_KOMA_BEGIN},
          {KVF_TAG_AUTO_SPACING_BEGIN, KVF_TAG_AUTO_SPACING_BEGIN},
          {KVF_TAG_SPACE, KVF_TAG_SPACE},
          {KVF_TAG_INERT_VALUE, KVF_TAG_INERT_VALUE},
          {KVF_TAG_WAIT, KVF_TAG_WAIT},
          {KVF_TAG_SHOW_ORDER_OPTIONS, KVF_TAG_CHAR_SPACE},
          {KVF_TAG_LINE_WIDTH, KVF_TAG_LINE_WIDTH},
          {KVF_TAG_LINE_MODE, KVF_TAG_LINE_MODE}}},
        {4,
         {{KVF_TAG_INFO_LINK, KVF_TAG_STORED_LENGTH},
          {KVF_TAG_ODD_HEADER, KVF_TAG_EVEN_FOOTER},
          {KVF_TAG_TEXT_COLOR, KVF_TAG_TEXT_BG_COLOR},
          {KVF_TAG_SHOW_BLOCK, KVF_TAG_SHOW_BLOCK},
          {KVF_TAG_BACKGROUND_COLOR, KVF_TAG_BACKGROUND_COLOR},
          {KVF_TAG_FRAME_COLOR, KVF_TAG_FRAME_COLOR},
          {KVF_TAG_PREVIOUS_BLOCK_LIST, KVF_TAG_NEXT_BLOCK_LIST},
          {KVF_TAG_IMAGE_SIZE, KVF_TAG_DATA_OBJECT},
          {KVF_TAG_PARAGRAPH_SOUND_DATA, KVF_TAG_PARAGRAPH_SOUND_DATA},
          {KVF_TAG_VIEW_POINT, KVF_TAG_VIEW_POINT},
          {KVF_TAG_PAGE_TREE, KVF_TAG_PARENT_PAGE_TREE},
          {KVF_TAG_PARAGRAPH_BEGIN, KVF_TAG_PARAGRAPH_BEGIN},
          {KVF_TAG_BUTTON_BEGIN, KVF_TAG_BUTTON_BEGIN},
          {KVF_TAG_EMBEDDED_FONT, KVF_TAG_EMBEDDED_FONT},
          {KVF_TAG_LINE_COLOR, KVF_TAG_FILL_COLOR},
          {KVF_TAG_MOVE_TO, KVF_TAG_DRAW_ELLIPSE}}},
        {6,
         {{KVF_TAG_OBJECT_BEGIN, KVF_TAG_OBJECT_BEGIN},
          {KVF_TAG_BACKGROUND, KVF_TAG_BACKGROUND},
          {KVF_TAG_COMMAND_SHOW_OBJECT, KVF_TAG_COMMAND_SHOW_OBJECT}}},
        {8,
         {{KVF_TAG_PUT_POSITION, KVF_TAG_IMAGE_SOURCE_RECT},
          {KVF_TAG_COMMAND_JUMP, KVF_TAG_COMMAND_JUMP},
          {KVF_TAG_PLOT_TEXT, KVF_TAG_PLOT_TEXT}}},
        {10, {{KVF_TAG_RULED_LINE, KVF_TAG_RULED_LINE}}},
        {12, {{KVF_TAG_PANES, KVF_TAG_PANES}}},
        {14, {{KVF_TAG_MOVE_OBJECT, KVF_TAG_MOVE_OBJECT}}},
        {'v',
         {{KVF_TAG_CONTAINED_OBJECTS, KVF_TAG_CONTAINED_OBJECTS},
          {KVF_TAG_PAGE_LIST, KVF_TAG_PAGE_LIST},
          {KVF_TAG_FONT_FACENAME, KVF_TAG_FONT_FACENAME},
          {KVF_TAG_OBJECT_NAME, KVF_TAG_OBJECT_NAME},
          {KVF_TAG_FONT_FACE, KVF_TAG_INFO_TEXT},
          {KVF_TAG_FONT_SECOND_TEXT, KVF_TAG_FONT_SECOND_TEXT},
          {KVF_TAG_LOCATION, KVF_TAG_LOCATION},
          {KVF_TAG_LOCATION_WITH_OBJECT, KVF_TAG_LOCATION_WITH_OBJECT},
          {KVF_TAG_COMMAND_LINK, KVF_TAG_COMMAND_LINK},
          {KVF_TAG_EMP_DOTS_CODE, KVF_TAG_EMP_DOTS_CODE},
          {KVF_TAG_GAIJI_BEGIN, KVF_TAG_GAIJI_BEGIN},
          {KVF_TAG_ALTERNATIVE_TEXT, KVF_TAG_ALTERNATIVE_TEXT},
          {KVF_TAG_PLOT, KVF_TAG_PLOT}}},
    };
    // One slot for each low byte of a code, with -1 for codes the list leaves out.
    int expected[256];
    for (int& e : expected)
        e = -1;
    // Spreads the ranges over the slots by low byte, so 0xF503 lands in slot 3. The counter is
    // wider than a WORD and therefore cannot wrap when it steps past the last code of a range. If
    // two ranges overlapped, the later row would win.
    for (const auto& row : sizes)
        for (auto [first, last] : row.ranges)
            for (unsigned code = first; code <= last; ++code)
                expected[code & 0xFF] = row.size;

    int defined = 0;
    for (unsigned low = 0; low < 256; ++low) {
        const tagKVFTag& entry = KVFTagTable[low];
        SCOPED_TRACE(testing::Message() << std::hex << "code F5" << low);
        EXPECT_EQ(entry.value, 0u);
        // A code the list leaves out must have an entry marked undefined, with size -1. The other
        // checks do not apply to it.
        if (expected[low] < 0) {
            EXPECT_EQ(entry.code, KVF_TAG_UNDEFINED);
            EXPECT_EQ(entry.size, -1);
            continue;
        }
        ++defined;
        // An entry carries its full code, and its place in the table has to agree with the low
        // byte of that code.
        EXPECT_EQ(entry.code, KVF_TAG_CODE_FIRST + low);
        // Variable parameters have size 0 in the table, the same as tags without a parameter. The
        // reader function is what tells the two apart.
        if (expected[low] == 'v') {
            EXPECT_EQ(entry.size, 0);
            EXPECT_NE(entry.reader, nullptr);
        } else {
            EXPECT_EQ(entry.size, expected[low]);
            EXPECT_EQ(entry.reader, nullptr);
        }
    }
    // Checks the number of listed codes as well, so that a code added to or dropped from the list
    // without the constant is noticed.
    EXPECT_EQ(defined, KVF_TAG_DEFINED_COUNT);
    // The loop only asks that this entry agrees with the list. This line fixes it as undefined
    // whatever the list says.
    EXPECT_EQ(KVFTagTable[0xFF].code, KVF_TAG_UNDEFINED);
}

TEST(KVFTagRead, StreamUnitsAreCharactersOrTags)
{
    Reading character(TagWriter().Chars(u"\u3042").bytes(), KVF_PARAM_ALLOCATE);
    ASSERT_TRUE(character.ok);
    // For a character the unit itself becomes the code. Size -1 marks it as a character, because 0
    // already means a tag without a parameter.
    EXPECT_EQ(character.tag.code, 0x3042);
    EXPECT_EQ(character.tag.size, -1);
    EXPECT_EQ(character.tag.value, 0u);

    Reading bare(TagWriter().Tag(KVF_TAG_PARAGRAPH_END).bytes(), KVF_PARAM_ALLOCATE);
    ASSERT_TRUE(bare.ok);
    EXPECT_EQ(bare.tag.size, 0);

    // Even in skip mode a two-byte parameter is returned, since it is kept in the tag itself and
    // needs no memory of its own.
    Reading word(TagWriter().Tag(KVF_TAG_TOP_MARGIN, 0xBEEF).bytes(), nullptr);
    ASSERT_TRUE(word.ok);
    EXPECT_EQ(word.tag.size, 2);
    EXPECT_EQ(word.tag.GetValue(), 0xBEEFu);
    EXPECT_FALSE(word.tag.OwnsParameter());

    // Little-endian 03 F5 is the code 0xF503. Only one byte follows it, so the read has to fail.
    Reading truncated(Bytes{0x03, 0xF5, 0x01}, KVF_PARAM_ALLOCATE);
    EXPECT_FALSE(truncated.ok);
}

TEST(KVFTagRead, ObjectReadGivesNonTagUnitsAsBareCodes)
{
    Bytes bytes = TagWriter().Chars(u"A").bytes();
    CKVFBufStreamAccess access(bytes.data(), static_cast<DWORD>(bytes.size()));
    tagKVFTag tag;
    // With false as the last argument a unit that is no tag comes back with size 0, where the
    // stream read above gives -1 for a character.
    ASSERT_TRUE(KVFReadTag(&access, &tag, KVF_PARAM_ALLOCATE, false));
    EXPECT_EQ(tag.code, u'A');
    EXPECT_EQ(tag.size, 0);
}

TEST(KVFTagRead, RefusesUndefinedCodes)
{
    // Four zero bytes follow the code, so the refusal comes from the code and not from reaching
    // the end. The casts give the list elements one type, which the loop needs to deduce it.
    for (WORD code : {WORD(KVF_TAG_UNDEFINED), WORD(0xF50F), WORD(0xF5E0), WORD(0xF580)}) {
        Reading r(TagWriter().U16(code).U32(0).bytes(), KVF_PARAM_ALLOCATE);
        EXPECT_FALSE(r.ok) << std::hex << code;
    }
}

TEST(KVFTagRead, LongFixedParametersAreAllocatedOrSkipped)
{
    Bytes param{1, 2, 3, 4, 5, 6, 7, 8};
    // The end tag behind the parameter gives a read that goes too far something to run into, which
    // the position checks would show.
    Bytes bytes = TagWriter().Tag(KVF_TAG_PUT_POSITION, param).Tag(KVF_TAG_OBJECT_END).bytes();

    Reading owned(bytes, KVF_PARAM_ALLOCATE);
    ASSERT_TRUE(owned.ok);
    EXPECT_TRUE(owned.tag.OwnsParameter());
    // After an allocating read the reader field holds a marker for the owned buffer, although the
    // table entry of this fixed-size tag has no reader.
    EXPECT_EQ(owned.tag.reader, KVF_TAG_OWNED_BYTES);
    EXPECT_EQ(std::memcmp(owned.tag.GetParam(), param.data(), 8), 0);
    // Two bytes of code and eight of parameter: the position stops right before the end tag.
    EXPECT_EQ(owned.access.m_position, 10u);

    Reading skipped(bytes, nullptr);
    ASSERT_TRUE(skipped.ok);
    // A skipped parameter still reports its size, but leaves no value and nothing to free.
    EXPECT_EQ(skipped.tag.size, 8);
    EXPECT_EQ(skipped.tag.value, 0u);
    EXPECT_FALSE(skipped.tag.OwnsParameter());
    EXPECT_EQ(skipped.access.m_position, 10u);

    // Seven bytes hold the code and five of the eight parameter bytes. The failed read must leave
    // the value at 0, so that the destructor has no half-filled buffer to deal with.
    Reading shortRead(Bytes(bytes.begin(), bytes.begin() + 7), KVF_PARAM_ALLOCATE);
    EXPECT_FALSE(shortRead.ok);
    EXPECT_EQ(shortRead.tag.value, 0u);
}

TEST(KVFTagRead, CustomReadersDecodeAndSkipTheSameBytes)
{
    struct Case {
        const char* name;
        Bytes bytes;
        // The bytes the parameter takes in the stream, without the two of the tag code.
        int32_t size;
        std::function<void(const void*)> check;
    };
    // Sizes count the length fields along with the content. The id list has a two-byte count and
    // three ids of four bytes, which makes 14. The location has a kind and a length of two bytes
    // each and eight characters, which makes 20.
    const Case cases[] = {
        {"id list", TagWriter().IdList(KVF_TAG_PAGE_LIST, {7, 0x10000, 9}).bytes(), 14,
         [](const void* p) {
             auto* list = static_cast<const KVFObjectIdList*>(p);
             // Fatal, so that the ids are not indexed in a list that is too short. It leaves only
             // this lambda, and the loop goes on.
             ASSERT_EQ(list->count, 3);
             // 0x10000 does not fit in 16 bits, so a reader that cut ids to a word would fail
             // here.
             EXPECT_EQ(list->Ids()[1], 0x10000u);
             EXPECT_EQ(list->Ids()[2], 9u);
         }},
        {"empty id list", TagWriter().IdList(KVF_TAG_CONTAINED_OBJECTS, {}).bytes(), 2,
         [](const void* p) {
             auto* list = static_cast<const KVFObjectIdList*>(p);
             EXPECT_EQ(list->count, 0);
             // The first slot of an empty list can still be read and is zero.
             EXPECT_EQ(list->Ids()[0], 0u);
         }},
        {"counted text", TagWriter().CountedText(KVF_TAG_OBJECT_NAME, u"name").bytes(), 10,
         [](const void* p) {
             auto* text = static_cast<const KVFCountedText*>(p);
             // Lengths are in bytes: four characters give 8.
             EXPECT_EQ(text->length, 8);
             EXPECT_EQ(TextOf(text->Text()), u"name");
         }},
        {"odd counted text", TagWriter().CountedTextBytes(KVF_TAG_FONT_FACENAME, {'a', 0, 'b', 0, 'c'}).bytes(), 7,
         [](const void* p) {
             auto* text = static_cast<const KVFCountedText*>(p);
             EXPECT_EQ(text->length, 5);
             EXPECT_EQ(TextOf(text->Text()), u"ab");
             // Five bytes hold two characters and half of a third. The stray byte at index 4 is
             // cleared, so the text ends after "ab" while the length keeps the stored 5.
             EXPECT_EQ(reinterpret_cast<const BYTE*>(text->Text())[4], 0);
         }},
        {"location", TagWriter().Location(1, u"http://x").bytes(), 20,
         [](const void* p) {
             auto* loc = static_cast<const KVFLocationRecord*>(p);
             // Both location tags decode into the same record type, and the code in the record
             // tells which of them was read. Without an object the id is 0.
             EXPECT_EQ(loc->code, KVF_TAG_LOCATION);
             EXPECT_EQ(loc->kind, 1);
             EXPECT_EQ(loc->objectId, 0u);
             EXPECT_EQ(loc->length, 16);
             EXPECT_EQ(TextOf(loc->Text()), u"http://x");
         }},
        {"location with object", TagWriter().LocationWithObject(2, u"BOOK01", 0x1234).bytes(), 20,
         [](const void* p) {
             auto* loc = static_cast<const KVFLocationRecord*>(p);
             EXPECT_EQ(loc->code, KVF_TAG_LOCATION_WITH_OBJECT);
             EXPECT_EQ(loc->kind, 2);
             EXPECT_EQ(loc->objectId, 0x1234u);
             EXPECT_EQ(TextOf(loc->Text()), u"BOOK01");
         }},
        {"two texts", TagWriter().TwoTexts(5, u"ab", u"cde").bytes(), 16,
         [](const void* p) {
             auto* r = static_cast<const KVFTwoTextsRecord*>(p);
             EXPECT_EQ(r->word, 5);
             // The two lengths are in bytes and belong to separately terminated texts, two and
             // three characters here.
             EXPECT_EQ(r->length1, 4);
             EXPECT_EQ(r->length2, 6);
             EXPECT_EQ(TextOf(r->text1), u"ab");
             EXPECT_EQ(TextOf(r->text2), u"cde");
         }},
        {"emphasis dot", TagWriter().EmphasisDot(0x01020304, u"\u30FB", 9).bytes(), 10,
         [](const void* p) {
             auto* r = static_cast<const KVFEmphasisDotRecord*>(p);
             EXPECT_EQ(r->value, 0x01020304u);
             EXPECT_EQ(r->value2, 9);
             EXPECT_EQ(TextOf(r->Text()), u"\u30FB");
         }},
        {"gaiji", TagWriter().Gaiji(77, u"g1", 3, u"x").bytes(), 18,
         [](const void* p) {
             auto* r = static_cast<const KVFGaijiRecord*>(p);
             EXPECT_EQ(r->value, 77u);
             EXPECT_EQ(r->value2, 3);
             EXPECT_EQ(TextOf(r->text1), u"g1");
             EXPECT_EQ(TextOf(r->text2), u"x");
         }},
        {"marked texts", TagWriter().MarkedTexts(u"", u"yz").bytes(), 10,
         [](const void* p) {
             auto* r = static_cast<const KVFMarkedTextsRecord*>(p);
             EXPECT_EQ(r->length1, 0);
             // An empty text gives a pointer to an empty string and not null, which TextOf could
             // not read.
             EXPECT_EQ(TextOf(r->text1), u"");
             EXPECT_EQ(TextOf(r->text2), u"yz");
         }},
        {"plot", TagWriter().Plot(1, 2, 3, 4, u"p").bytes(), 14,
         [](const void* p) {
             auto* r = static_cast<const KVFPlotRecord*>(p);
             EXPECT_EQ(r->a, 1);
             EXPECT_EQ(r->b, 2);
             EXPECT_EQ(r->c, 3u);
             EXPECT_EQ(r->d, 4);
             EXPECT_EQ(TextOf(r->Text()), u"p");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes bytes = c.bytes;
        // Puts a further tag behind the parameter, so a reader that takes too much finds bytes and
        // is caught by its position. The expected end is taken from the case's own bytes, without
        // this tag.
        AppendLE16(bytes, KVF_TAG_OBJECT_END);
        DWORD paramEnd = static_cast<DWORD>(c.bytes.size());

        Reading decoded(bytes, KVF_PARAM_ALLOCATE);
        ASSERT_TRUE(decoded.ok);
        EXPECT_EQ(decoded.tag.size, c.size);
        EXPECT_TRUE(decoded.tag.OwnsParameter());
        EXPECT_EQ(decoded.access.m_position, paramEnd);
        // The check runs while decoded is alive, because the record it looks at belongs to that
        // tag.
        c.check(decoded.tag.GetParam());

        Reading skipped(bytes, nullptr);
        ASSERT_TRUE(skipped.ok);
        EXPECT_EQ(skipped.tag.size, c.size);
        EXPECT_EQ(skipped.tag.value, 0u);
        // The skip has to stop at the byte where the decoding read stopped.
        EXPECT_EQ(skipped.access.m_position, paramEnd);

        // Without its last byte the parameter is incomplete, and both modes must notice. The null
        // pointer is cast so that both list elements have the type void pointer.
        for (void* mode : {KVF_PARAM_ALLOCATE, static_cast<void*>(nullptr)}) {
            Reading cut(Bytes(c.bytes.begin(), c.bytes.end() - 1), mode);
            EXPECT_FALSE(cut.ok);
            EXPECT_EQ(cut.tag.value, 0u);
        }
    }
}

TEST(KVFTagRead, WrongMarkerWordFailsInBothModes)
{
    // The last argument replaces the marker word expected inside the parameter by the code of
    // another tag. Skip mode must fail as well, so it has to look at the marker and cannot just
    // jump by the lengths.
    for (const Bytes& bytes : {TagWriter().EmphasisDot(1, u"a", 2, KVF_TAG_OBJECT_NAME).bytes(),
                               TagWriter().MarkedTexts(u"a", u"b", KVF_TAG_FONT_FACENAME).bytes()}) {
        for (void* mode : {KVF_PARAM_ALLOCATE, static_cast<void*>(nullptr)}) {
            Reading r(bytes, mode);
            EXPECT_FALSE(r.ok);
            EXPECT_EQ(r.tag.value, 0u);
        }
    }
}

TEST(KVFTagRead, ATagOwnsItsParameterOnce)
{
    // A copied tag would give one buffer two owners, and it would be freed twice.
    static_assert(!std::is_copy_constructible_v<tagKVFTag> && !std::is_copy_assignable_v<tagKVFTag>);
    Bytes first{1, 2, 3, 4, 5, 6, 7, 8};
    Bytes second{9, 10, 11, 12, 13, 14, 15, 16};
    Bytes bytes = TagWriter().Tag(KVF_TAG_PUT_POSITION, first).Tag(KVF_TAG_IMAGE_SOURCE_RECT, second).bytes();
    CKVFBufStreamAccess access(bytes.data(), static_cast<DWORD>(bytes.size()));

    // Reading over a tag that still owns its parameter frees that parameter (the leak checker
    // sees the first buffer otherwise).
    tagKVFTag tag;
    ASSERT_TRUE(access.ReadTag(&tag, KVF_PARAM_ALLOCATE, nullptr));
    ASSERT_TRUE(access.ReadTag(&tag, KVF_PARAM_ALLOCATE, nullptr));
    EXPECT_EQ(tag.code, KVF_TAG_IMAGE_SOURCE_RECT);
    EXPECT_EQ(std::memcmp(tag.GetParam(), second.data(), 8), 0);

    // A move hands the buffer over: the source no longer frees it.
    tagKVFTag moved(std::move(tag));
    // Looks at the tag that was moved from on purpose: it must have given up its claim for the
    // buffer to have just one owner.
    EXPECT_FALSE(tag.OwnsParameter());
    ASSERT_TRUE(moved.OwnsParameter());
    EXPECT_EQ(std::memcmp(moved.GetParam(), second.data(), 8), 0);
}
