#include "scrapbook/ScrapTextFilter.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Units = std::vector<WORD>;

std::vector<BYTE> Bytes(const Units& units)
{
    CScrapBytes bytes;
    for (WORD u : units)
        bytes.U16(u);
    return bytes.Data();
}

Units UnitsOf(const CScrapBytes& bytes)
{
    Units units;
    for (size_t i = 0; i + 1 < bytes.Size(); i += 2)
        units.push_back(WORD(bytes.Data()[i] | (bytes.Data()[i + 1] << 8)));
    return units;
}

constexpr DWORD kOtherType = 900, kFails = 666, kInlineText = 50, kInlineSimple = 51;

// Copies every object under its id + 100; ids from 900 are of another kind, 666 fails. Text 50
// written inline refers to itself; 51 is a simple text.
class FakeReferences : public CScrapTextReferences {
public:
    ScrapRefResult CopyReference(ScrapRefKind kind, DWORD id, DWORD* newId) override
    {
        kinds.push_back(kind);
        if (id == kFails)
            return ScrapRefResult::Failed;
        if (id >= kOtherType)
            return ScrapRefResult::OtherType;
        *newId = id + 100;
        return ScrapRefResult::Copied;
    }
    ScrapRefResult InlineText(DWORD id, std::vector<BYTE>* stream, bool* simple) override
    {
        if (id == kFails)
            return ScrapRefResult::Failed;
        if (id != kInlineText && id != kInlineSimple)
            return ScrapRefResult::OtherType;
        *simple = id == kInlineSimple;
        *stream = Bytes({0xF5A1, 9, 0, 0xF511, 1, 'x', 0xF5CC, 3, 0xF5D9, 0, kInlineText, 0, 0, 0xF5A2});
        return ScrapRefResult::Copied;
    }
    std::vector<ScrapRefKind> kinds;
};

struct FilterCase {
    const char* name;
    ScrapTextColumn column;
    DWORD start;
    DWORD end;
    Units input;
    Units output;
};

// A paragraph of 'A', a ruby on 'B' with reading 'r', 'C': offsets 6 'A', 8 ruby, 10 'B'.
const Units kRubyText = {0xF5A1, 4, 0, 'A', 0xF5AB, 'B', 0xF5AD, 'r', 0xF5AE, 0xF5AC, 'C', 0xF5A2};
// A gaiji of font 5 with its alternative 'k'; 0xF516 marks its first text.
const Units kGaiji = {0xF5A5, 5, 0, 0xF516, 2, 'g', 7, 0, 'k', 0xF5A6};

Units Join(std::initializer_list<Units> parts)
{
    Units all;
    for (const Units& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

TEST(ScrapTextFilter, FiltersEachColumnByItsTable)
{
    using C = ScrapTextColumn;
    const FilterCase cases[] = {
        {"whole: a paragraph opened before the first unit, own paragraph closed at the end",
         C::Whole,
         0,
         0,
         {'A', 0xF511, 3, 0xF5A1, 7, 0, 'B'},
         {0xF5A1, 0, 0, 'A', 0xF511, 3, 0xF5A1, 0, 0, 'B', 0xF5A2}},
        {"whole: a ruby begin before the first paragraph opens none",
         C::Whole,
         0,
         0,
         {0xF581, 0xF582, 0xF5C9},
         {0xF581, 0xF582, 0xF5C9}},
        {"whole: a closed paragraph is not closed again; text reference copied",
         C::Whole,
         0,
         0,
         {0xF5A1, 1, 0, 0xF5D9, 3, 5, 0, 9, 0xF5A2, 0xF5D9, 0, kOtherType, 0, 0},
         {0xF5A1, 0, 0, 0xF5D9, 3, 105, 0, 9, 0xF5A2, 0xF5D9, 0, 0, 0, 0}},
        {"whole: a gaiji's font copied",
         C::Whole,
         0,
         0,
         Join({{0xF5A1, 0, 0}, kGaiji, {0xF5A2}}),
         {0xF5A1, 0, 0, 0xF5A5, 105, 0, 0xF516, 2, 'g', 7, 0, 'k', 0xF5A6, 0xF5A2}},
        {"whole: a gaiji that is not a font dropped with its end",
         C::Whole,
         0,
         0,
         {0xF5A1, 0, 0, 0xF5A5, kOtherType, 0, 0xF516, 0, 7, 0, 'k', 0xF5A6, 0xF5A2},
         {0xF5A1, 0, 0, 'k', 0xF5A2}},
        {"whole: a button that is not one dropped with its end, a plot's other object zeroed",
         C::Whole,
         0,
         0,
         {0xF5A1, 0, 0, 0xF5A7, kOtherType, 0, 'b', 0xF5A8,     0xF5D1, 1, 2, 7,
          0,      3, 2, 'p',    0xF5D1,     0, 0,   kOtherType, 0,      0, 0, 0xF5A2},
         {0xF5A1, 0, 0, 'b', 0xF5D1, 1, 2, 107, 0, 3, 2, 'p', 0xF5D1, 0, 0, 0, 0, 0, 0, 0xF5A2}},
        {"range: layout tags dropped, spacing and size kept",
         C::Range,
         0,
         0,
         {0xF5A1, 3, 0, 0xF511, 3, 0xF515, 2, 0xF5C3, 1, 0xF5C5, 4, 0xF5C8, 1, 0xF5C4, 'A', 0xF5A2},
         {0xF5A1, 0, 0, 0xF515, 2, 0xF5C5, 4, 'A', 0xF5A2}},
        {"range: inside one paragraph, reopened and closed", C::Range, 6, 8, kRubyText, {0xF5A1, 0, 0, 'A', 0xF5A2}},
        {"range: starting inside a ruby, closed with an empty reading",
         C::Range,
         10,
         12,
         kRubyText,
         {0xF5A1, 0, 0, 0xF5AB, 'B', 0xF5AC, 0xF5AD, 0xF5AE, 0xF5A2}},
        {"range: an odd start rounds down",
         C::Range,
         11,
         0,
         kRubyText,
         {0xF5A1, 0, 0, 0xF5AB, 'B', 0xF5AD, 'r', 0xF5AE, 0xF5AC, 'C', 0xF5A2}},
        {"range: a size reopened with 16, a button with 0",
         C::Range,
         12,
         0,
         {0xF5C6, 3, 0xF5A7, 2, 0, 'A', 'B', 0xF5A8, 0xF5C7},
         {0xF5C6, 16, 0xF5A7, 0, 0, 'B', 0xF5A8, 0xF5C7}},
        {"range: starting inside a gaiji reopens it with its font copied",
         C::Range,
         16,
         0,
         kGaiji,
         {0xF5A5, 105, 0, 0xF516, 2, 'g', 7, 0, 'k', 0xF5A6}},
        {"range: a text reference written inline, its own references dropped",
         C::Range,
         0,
         0,
         {0xF5A1, 0, 0, 0xF5D9, 0, kInlineText, 0, 0, 'Z', 0xF5D9, 0, kOtherType, 0, 0, 0xF5A2},
         {0xF5A1, 0, 0, 0xF5A1, 0, 0, 'x', 0xF5CC, 3, 0xF5A2, 'Z', 0xF5A2}},
        {"range: a simple text written inline keeps its paragraph and layout",
         C::Range,
         0,
         0,
         {0xF5D9, 0, kInlineSimple, 0, 0},
         {0xF5A1, 9, 0, 0xF511, 1, 'x', 0xF5CC, 3, 0xF5A2}},
        {"range: the end tags of the range's own tags are not doubled",
         C::Range,
         0,
         0,
         {0xF5B1, 'a', 0xF5B2, 0xF5C1, 'b'},
         {0xF5B1, 'a', 0xF5B2, 0xF5C1, 'b', 0xF5C2}},
        {"simple whole: paragraph kept, one opened before the first unit",
         C::SimpleWhole,
         0,
         0,
         {'A', 0xF5A1, 7, 0, 0xF5CC, 1, 'B'},
         {0xF5A1, 0, 0, 'A', 0xF5A1, 7, 0, 0xF5CC, 1, 'B', 0xF5A2}},
        {"simple whole: a ruby opens no paragraph, other begin tags do",
         C::SimpleWhole,
         0,
         0,
         {0xF5A9, 0xF5AA, 0xF581, 'a', 0xF582},
         {0xF5A9, 0xF5AA, 0xF5A1, 0, 0, 0xF581, 'a', 0xF582}},
        {"simple range: paragraph reopened, width dropped, only rubies and paragraphs kept open",
         C::SimpleRange,
         6,
         0,
         {0xF5A1, 7, 0, 0xF581, 0xF5A9, 'A', 0xF5CC, 1, 0xF5AA, 0xF5B1},
         {0xF5A1, 0, 0, 0xF581, 0xF5A9, 'A', 0xF5AA, 0xF5B1, 0xF5A2}},
    };
    for (const FilterCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakeReferences refs;
        CScrapBytes out;
        ASSERT_TRUE(ScrapFilterText(Bytes(c.input), c.column, c.start, c.end, refs, &out));
        EXPECT_EQ(UnitsOf(out), c.output);
    }
}

TEST(ScrapTextFilter, FailsOnFailedCopiesAndTagsItCannotStepOver)
{
    using C = ScrapTextColumn;
    const struct {
        const char* name;
        ScrapTextColumn column;
        Units input;
    } cases[] = {
        {"a button whose copy fails", C::Whole, {0xF5A1, 0, 0, 0xF5A7, kFails, 0, 0xF5A8}},
        {"a font whose copy fails", C::SimpleWhole, {0xF5A5, kFails, 0, 0xF516, 0, 0, 0}},
        {"an inline text that fails", C::Range, {0xF5D9, 0, kFails, 0, 0}},
        {"a tag the format does not define", C::Range, {'A', 0xF52F, 'B'}},
        {"a parameter cut short", C::Whole, {'A', 0xF5A1, 1}},
        {"a gaiji without its marker", C::Whole, {0xF5A5, 1, 0, 0xF555, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeReferences refs;
        CScrapBytes out;
        EXPECT_FALSE(ScrapFilterText(Bytes(c.input), c.column, 0, 0, refs, &out));
    }
}

TEST(ScrapTextFilter, StepsOverMarkedTextsByTheTagTable)
{
    // 0xF5CB: a text, the 0xF555 marker, a second text; the units inside are not read as tags.
    const Units input = {0xF5A1, 0, 0, 0xF5CB, 2, 0xF5A2, 0xF555, 2, 0xF52F, 'A', 0xF5A2};
    FakeReferences refs;
    CScrapBytes out;
    ASSERT_TRUE(ScrapFilterText(Bytes(input), ScrapTextColumn::Range, 0, 0, refs, &out));
    EXPECT_EQ(UnitsOf(out), input);
}

} // namespace
