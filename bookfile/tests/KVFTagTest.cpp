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

std::u16string TextOf(const char16_t* text) { return std::u16string(text); }

// Reads one unit of bytes as a decoded stream would.
struct Reading {
    Bytes bytes;
    CKVFBufStreamAccess access;
    tagKVFTag tag;
    BOOL ok = FALSE;

    Reading(const Bytes& b, void* paramBuffer) : bytes(b), access(bytes.data(), static_cast<DWORD>(bytes.size()))
    {
        ok = access.ReadTag(&tag, paramBuffer, nullptr);
    }
    ~Reading() { tag.FreeParameter(); }
};

} // namespace

TEST(KVFTagTable, DefinesEveryCodeWithItsParameterSize)
{
    // Sizes as the format lists them; 'v' marks a variable parameter.
    const struct {
        int size;
        std::vector<std::pair<WORD, WORD>> ranges;
    } sizes[] = {
        {0,
         {{0xF501, 0xF501},
          {0xF505, 0xF506},
          {0xF54D, 0xF54D},
          {0xF562, 0xF56B},
          {0xF56E, 0xF56E},
          {0xF571, 0xF572},
          {0xF581, 0xF582},
          {0xF5A2, 0xF5A2},
          {0xF5A6, 0xF5A6},
          {0xF5A8, 0xF5AE},
          {0xF5B1, 0xF5BE},
          {0xF5C1, 0xF5C2},
          {0xF5C4, 0xF5C4},
          {0xF5C7, 0xF5C7},
          {0xF5C9, 0xF5C9},
          {0xF5D2, 0xF5D2},
          {0xF5D6, 0xF5D6}}},
        {2, {{0xF50E, 0xF50E}, {0xF511, 0xF515}, {0xF519, 0xF51E}, {0xF521, 0xF528}, {0xF52A, 0xF52C}, {0xF52E, 0xF52E},
             {0xF531, 0xF533}, {0xF535, 0xF536}, {0xF538, 0xF53A}, {0xF53C, 0xF53E}, {0xF541, 0xF542}, {0xF546, 0xF548},
             {0xF551, 0xF552}, {0xF554, 0xF554}, {0xF557, 0xF558}, {0xF55E, 0xF55E}, {0xF561, 0xF561}, {0xF575, 0xF577},
             {0xF579, 0xF57A}, {0xF5C3, 0xF5C3}, {0xF5C5, 0xF5C6}, {0xF5C8, 0xF5C8}, {0xF5CA, 0xF5CA}, {0xF5CC, 0xF5CC},
             {0xF5D4, 0xF5D4}, {0xF5DA, 0xF5DD}, {0xF5F1, 0xF5F1}, {0xF5F4, 0xF5F4}}},
        {4,
         {{0xF502, 0xF504},
          {0xF507, 0xF50A},
          {0xF517, 0xF518},
          {0xF52D, 0xF52D},
          {0xF534, 0xF534},
          {0xF537, 0xF537},
          {0xF544, 0xF545},
          {0xF54B, 0xF54C},
          {0xF553, 0xF553},
          {0xF55B, 0xF55B},
          {0xF57B, 0xF57C},
          {0xF5A1, 0xF5A1},
          {0xF5A7, 0xF5A7},
          {0xF5D8, 0xF5D8},
          {0xF5F2, 0xF5F3},
          {0xF5F5, 0xF5F8}}},
        {6, {{0xF500, 0xF500}, {0xF529, 0xF529}, {0xF5F9, 0xF5F9}}},
        {8, {{0xF549, 0xF54A}, {0xF56C, 0xF56C}, {0xF5D9, 0xF5D9}}},
        {10, {{0xF573, 0xF573}}},
        {12, {{0xF54E, 0xF54E}}},
        {14, {{0xF5D7, 0xF5D7}}},
        {'v',
         {{0xF50B, 0xF50B},
          {0xF55C, 0xF55C},
          {0xF516, 0xF516},
          {0xF555, 0xF555},
          {0xF559, 0xF55A},
          {0xF55D, 0xF55D},
          {0xF50D, 0xF50D},
          {0xF556, 0xF556},
          {0xF56D, 0xF56D},
          {0xF578, 0xF578},
          {0xF5A5, 0xF5A5},
          {0xF5CB, 0xF5CB},
          {0xF5D1, 0xF5D1}}},
    };
    int expected[256];
    for (int& e : expected)
        e = -1;
    for (const auto& row : sizes)
        for (auto [first, last] : row.ranges)
            for (unsigned code = first; code <= last; ++code)
                expected[code & 0xFF] = row.size;

    int defined = 0;
    for (unsigned low = 0; low < 256; ++low) {
        const tagKVFTag& entry = KVFTagTable[low];
        SCOPED_TRACE(testing::Message() << std::hex << "code F5" << low);
        EXPECT_EQ(entry.value, 0u);
        if (expected[low] < 0) {
            EXPECT_EQ(entry.code, KVF_TAG_UNDEFINED);
            EXPECT_EQ(entry.size, -1);
            continue;
        }
        ++defined;
        EXPECT_EQ(entry.code, 0xF500 + low);
        if (expected[low] == 'v') {
            EXPECT_EQ(entry.size, 0);
            EXPECT_NE(entry.reader, nullptr);
        } else {
            EXPECT_EQ(entry.size, expected[low]);
            EXPECT_EQ(entry.reader, nullptr);
        }
    }
    EXPECT_EQ(defined, KVF_TAG_DEFINED_COUNT);
    EXPECT_EQ(KVFTagTable[0xFF].code, KVF_TAG_UNDEFINED);
}

TEST(KVFTagRead, StreamUnitsAreCharactersOrTags)
{
    Reading character(TagWriter().Chars(u"\u3042").bytes(), KVF_PARAM_ALLOCATE);
    ASSERT_TRUE(character.ok);
    EXPECT_EQ(character.tag.code, 0x3042);
    EXPECT_EQ(character.tag.size, -1);
    EXPECT_EQ(character.tag.value, 0u);

    Reading bare(TagWriter().Tag(0xF5A2).bytes(), KVF_PARAM_ALLOCATE);
    ASSERT_TRUE(bare.ok);
    EXPECT_EQ(bare.tag.size, 0);

    Reading word(TagWriter().Tag(0xF521, 0xBEEF).bytes(), nullptr);
    ASSERT_TRUE(word.ok);
    EXPECT_EQ(word.tag.size, 2);
    EXPECT_EQ(word.tag.GetValue(), 0xBEEFu);
    EXPECT_FALSE(word.tag.OwnsParameter());

    Reading truncated(Bytes{0x03, 0xF5, 0x01}, KVF_PARAM_ALLOCATE);
    EXPECT_FALSE(truncated.ok);
}

TEST(KVFTagRead, ObjectReadGivesNonTagUnitsAsBareCodes)
{
    Bytes bytes = TagWriter().Chars(u"A").bytes();
    CKVFBufStreamAccess access(bytes.data(), static_cast<DWORD>(bytes.size()));
    tagKVFTag tag;
    ASSERT_TRUE(KVFReadTag(&access, &tag, KVF_PARAM_ALLOCATE, false));
    EXPECT_EQ(tag.code, u'A');
    EXPECT_EQ(tag.size, 0);
}

TEST(KVFTagRead, RefusesUndefinedCodes)
{
    for (WORD code : {WORD(0xF5FF), WORD(0xF50F), WORD(0xF5E0), WORD(0xF580)}) {
        Reading r(TagWriter().U16(code).U32(0).bytes(), KVF_PARAM_ALLOCATE);
        EXPECT_FALSE(r.ok) << std::hex << code;
    }
}

TEST(KVFTagRead, LongFixedParametersAreAllocatedOrSkipped)
{
    Bytes param{1, 2, 3, 4, 5, 6, 7, 8};
    Bytes bytes = TagWriter().Tag(0xF549, param).Tag(0xF501).bytes();

    Reading owned(bytes, KVF_PARAM_ALLOCATE);
    ASSERT_TRUE(owned.ok);
    EXPECT_TRUE(owned.tag.OwnsParameter());
    EXPECT_EQ(owned.tag.reader, KVF_TAG_OWNED_BYTES);
    EXPECT_EQ(std::memcmp(owned.tag.GetParam(), param.data(), 8), 0);
    EXPECT_EQ(owned.access.m_position, 10u);

    Reading skipped(bytes, nullptr);
    ASSERT_TRUE(skipped.ok);
    EXPECT_EQ(skipped.tag.size, 8);
    EXPECT_EQ(skipped.tag.value, 0u);
    EXPECT_FALSE(skipped.tag.OwnsParameter());
    EXPECT_EQ(skipped.access.m_position, 10u);

    Reading shortRead(Bytes(bytes.begin(), bytes.begin() + 7), KVF_PARAM_ALLOCATE);
    EXPECT_FALSE(shortRead.ok);
    EXPECT_EQ(shortRead.tag.value, 0u);
}

TEST(KVFTagRead, CustomReadersDecodeAndSkipTheSameBytes)
{
    struct Case {
        const char* name;
        Bytes bytes;
        int32_t size;
        std::function<void(const void*)> check;
    };
    const Case cases[] = {
        {"id list", TagWriter().IdList(0xF55C, {7, 0x10000, 9}).bytes(), 14,
         [](const void* p) {
             auto* list = static_cast<const KVFObjectIdList*>(p);
             ASSERT_EQ(list->count, 3);
             EXPECT_EQ(list->Ids()[1], 0x10000u);
             EXPECT_EQ(list->Ids()[2], 9u);
         }},
        {"empty id list", TagWriter().IdList(0xF50B, {}).bytes(), 2,
         [](const void* p) {
             auto* list = static_cast<const KVFObjectIdList*>(p);
             EXPECT_EQ(list->count, 0);
             EXPECT_EQ(list->Ids()[0], 0u);
         }},
        {"counted text", TagWriter().CountedText(0xF555, u"name").bytes(), 10,
         [](const void* p) {
             auto* text = static_cast<const KVFCountedText*>(p);
             EXPECT_EQ(text->length, 8);
             EXPECT_EQ(TextOf(text->Text()), u"name");
         }},
        {"odd counted text", TagWriter().CountedTextBytes(0xF516, {'a', 0, 'b', 0, 'c'}).bytes(), 7,
         [](const void* p) {
             auto* text = static_cast<const KVFCountedText*>(p);
             EXPECT_EQ(text->length, 5);
             EXPECT_EQ(TextOf(text->Text()), u"ab");
             EXPECT_EQ(reinterpret_cast<const BYTE*>(text->Text())[4], 0);
         }},
        {"location", TagWriter().Location(1, u"http://x").bytes(), 20,
         [](const void* p) {
             auto* loc = static_cast<const KVFLocationRecord*>(p);
             EXPECT_EQ(loc->code, 0xF50D);
             EXPECT_EQ(loc->kind, 1);
             EXPECT_EQ(loc->objectId, 0u);
             EXPECT_EQ(loc->length, 16);
             EXPECT_EQ(TextOf(loc->Text()), u"http://x");
         }},
        {"location with object", TagWriter().LocationWithObject(2, u"BOOK01", 0x1234).bytes(), 20,
         [](const void* p) {
             auto* loc = static_cast<const KVFLocationRecord*>(p);
             EXPECT_EQ(loc->code, 0xF556);
             EXPECT_EQ(loc->kind, 2);
             EXPECT_EQ(loc->objectId, 0x1234u);
             EXPECT_EQ(TextOf(loc->Text()), u"BOOK01");
         }},
        {"two texts", TagWriter().TwoTexts(5, u"ab", u"cde").bytes(), 16,
         [](const void* p) {
             auto* r = static_cast<const KVFTwoTextsRecord*>(p);
             EXPECT_EQ(r->word, 5);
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
        AppendLE16(bytes, 0xF501);
        DWORD paramEnd = static_cast<DWORD>(c.bytes.size());

        Reading decoded(bytes, KVF_PARAM_ALLOCATE);
        ASSERT_TRUE(decoded.ok);
        EXPECT_EQ(decoded.tag.size, c.size);
        EXPECT_TRUE(decoded.tag.OwnsParameter());
        EXPECT_EQ(decoded.access.m_position, paramEnd);
        c.check(decoded.tag.GetParam());

        Reading skipped(bytes, nullptr);
        ASSERT_TRUE(skipped.ok);
        EXPECT_EQ(skipped.tag.size, c.size);
        EXPECT_EQ(skipped.tag.value, 0u);
        EXPECT_EQ(skipped.access.m_position, paramEnd);

        for (void* mode : {KVF_PARAM_ALLOCATE, static_cast<void*>(nullptr)}) {
            Reading cut(Bytes(c.bytes.begin(), c.bytes.end() - 1), mode);
            EXPECT_FALSE(cut.ok);
            EXPECT_EQ(cut.tag.value, 0u);
        }
    }
}

TEST(KVFTagRead, WrongMarkerWordFailsInBothModes)
{
    for (const Bytes& bytes :
         {TagWriter().EmphasisDot(1, u"a", 2, 0xF555).bytes(), TagWriter().MarkedTexts(u"a", u"b", 0xF516).bytes()}) {
        for (void* mode : {KVF_PARAM_ALLOCATE, static_cast<void*>(nullptr)}) {
            Reading r(bytes, mode);
            EXPECT_FALSE(r.ok);
            EXPECT_EQ(r.tag.value, 0u);
        }
    }
}

TEST(KVFTagRead, ATagOwnsItsParameterOnce)
{
    static_assert(!std::is_copy_constructible_v<tagKVFTag> && !std::is_copy_assignable_v<tagKVFTag>);
    Bytes first{1, 2, 3, 4, 5, 6, 7, 8};
    Bytes second{9, 10, 11, 12, 13, 14, 15, 16};
    Bytes bytes = TagWriter().Tag(0xF549, first).Tag(0xF54A, second).bytes();
    CKVFBufStreamAccess access(bytes.data(), static_cast<DWORD>(bytes.size()));

    // Reading over a tag that still owns its parameter frees that parameter (the leak checker
    // sees the first buffer otherwise).
    tagKVFTag tag;
    ASSERT_TRUE(access.ReadTag(&tag, KVF_PARAM_ALLOCATE, nullptr));
    ASSERT_TRUE(access.ReadTag(&tag, KVF_PARAM_ALLOCATE, nullptr));
    EXPECT_EQ(tag.code, 0xF54A);
    EXPECT_EQ(std::memcmp(tag.GetParam(), second.data(), 8), 0);

    // A move hands the buffer over: the source no longer frees it.
    tagKVFTag moved(std::move(tag));
    EXPECT_FALSE(tag.OwnsParameter());
    ASSERT_TRUE(moved.OwnsParameter());
    EXPECT_EQ(std::memcmp(moved.GetParam(), second.data(), 8), 0);
}
