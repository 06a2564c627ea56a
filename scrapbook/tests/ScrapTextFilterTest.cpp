/*
 * Feeds small hand-written streams of 16-bit units through ScrapFilterText and compares the result
 * with an expected stream, unit for unit. Bytes turns a case's units into the byte stream the
 * filter takes, and UnitsOf turns its output back, so the cases stay readable as tags and letters.
 * In between, the filter asks FakeReferences about the objects a tag names, and the answer depends
 * on the id alone. One test covers what the four columns keep, drop, reopen and close, one covers
 * inputs that must be refused, and one covers texts whose units only look like tags.
 */
#include "scrapbook/ScrapTextFilter.h"

#include "bookfile/KVFTagCodes.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Units = std::vector<WORD>;

// Each unit takes two bytes of the stream, which is why the offsets in the cases are twice the
// index of a unit.
std::vector<BYTE> Bytes(const Units& units)
{
    CScrapBytes bytes;
    for (WORD u : units)
        bytes.U16(u);
    return bytes.Data();
}

// Reads the low byte first, so 0x41 0x00 becomes 'A'. The bound is written as i + 1 < Size()
// because Size() - 1 would wrap round for an empty output.
Units UnitsOf(const CScrapBytes& bytes)
{
    Units units;
    for (size_t i = 0; i + 1 < bytes.Size(); i += 2)
        units.push_back(WORD(bytes.Data()[i] | (bytes.Data()[i + 1] << 8)));
    return units;
}

// The ids all fit in one unit, so the second unit of a reference is 0 throughout the streams.
// kFails lies below kOtherType, which keeps the failing id out of the range that answers
// OtherType.
constexpr DWORD kOtherType = 900, kFails = 666, kInlineText = 50, kInlineSimple = 51;

// Copies every object under its id + 100; ids from 900 are of another kind, 666 fails. Text 50
// written inline refers to itself; 51 is a simple text.
class FakeReferences : public CScrapTextReferences {
public:
    // newId is written only when the answer is Copied: 5 gives 105, while 900 and 666 leave it
    // alone. The expected outputs therefore show 0 or a dropped tag for another kind, never a
    // leftover id.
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
    // One stream serves both ids so that the cases can tell them apart. For 50 the expected output
    // has paragraph number 9 turned to 0 and the size tag gone; for 51 both stay. The reference
    // inside is dropped for either, so the text naming itself cannot be expanded without end.
    ScrapRefResult InlineText(DWORD id, std::vector<BYTE>* stream, bool* simple) override
    {
        if (id == kFails)
            return ScrapRefResult::Failed;
        if (id != kInlineText && id != kInlineSimple)
            return ScrapRefResult::OtherType;
        *simple = id == kInlineSimple;
        *stream = Bytes({KVF_TAG_PARAGRAPH_BEGIN, 9, 0, KVF_TAG_FONT_SIZE, 1, 'x', KVF_TAG_INERT_VALUE, 3,
                         KVF_TAG_PLOT_TEXT, 0, kInlineText, 0, 0, KVF_TAG_PARAGRAPH_END});
        return ScrapRefResult::Copied;
    }
    std::vector<ScrapRefKind> kinds;
};

// start and end are byte offsets into input, and an end of 0 means the end of the stream. Start 6
// with end 8 thus selects just the unit at index 3.
struct FilterCase {
    const char* name;
    ScrapTextColumn column;
    DWORD start;
    DWORD end;
    Units input;
    Units output;
};

// A paragraph of 'A', a ruby on 'B' with reading 'r', 'C': offsets 6 'A', 8 ruby, 10 'B'.
const Units kRubyText = {KVF_TAG_PARAGRAPH_BEGIN,
                         4,
                         0,
                         'A',
                         KVF_TAG_RUBY_BEGIN,
                         'B',
                         KVF_TAG_RUBY_TEXT,
                         'r',
                         KVF_TAG_RUBY_END,
                         KVF_TAG_RUBY_BASE,
                         'C',
                         KVF_TAG_PARAGRAPH_END};
// A gaiji of font 5 with its alternative 'k'; KVF_TAG_FONT_FACENAME marks its first text.
const Units kGaiji = {KVF_TAG_GAIJI_BEGIN, 5, 0, KVF_TAG_FONT_FACENAME, 2, 'g', 7, 0, 'k', KVF_TAG_GAIJI_END};

// Lets a case wrap kGaiji in a paragraph while another case uses the same units bare.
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
    // The paragraph number shows the columns' difference: Whole turns 7 into 0 and Range turns 3
    // into 0, while SimpleWhole keeps 7. For a range that starts late, the tags still open at that
    // point are written again first. Start 12 in the box and button case is the unit at index 6,
    // 'B', so both begin tags come back ahead of it, with 16 and 0 as their values, and 'A' is
    // left out.
    const FilterCase cases[] = {
        {"whole: a paragraph opened before the first unit, own paragraph closed at the end",
         C::Whole,
         0,
         0,
         {'A', KVF_TAG_FONT_SIZE, 3, KVF_TAG_PARAGRAPH_BEGIN, 7, 0, 'B'},
         {KVF_TAG_PARAGRAPH_BEGIN, 0, 0, 'A', KVF_TAG_FONT_SIZE, 3, KVF_TAG_PARAGRAPH_BEGIN, 0, 0, 'B',
          KVF_TAG_PARAGRAPH_END}},
        {"whole: a ruby begin before the first paragraph opens none",
         C::Whole,
         0,
         0,
         {KVF_TAG_ITALIC_BEGIN, KVF_TAG_ITALIC_END, KVF_TAG_AUTO_SPACING_END},
         {KVF_TAG_ITALIC_BEGIN, KVF_TAG_ITALIC_END, KVF_TAG_AUTO_SPACING_END}},
        {"whole: a closed paragraph is not closed again; text reference copied",
         C::Whole,
         0,
         0,
         {KVF_TAG_PARAGRAPH_BEGIN, 1, 0, KVF_TAG_PLOT_TEXT, 3, 5, 0, 9, KVF_TAG_PARAGRAPH_END, KVF_TAG_PLOT_TEXT, 0,
          kOtherType, 0, 0},
         {KVF_TAG_PARAGRAPH_BEGIN, 0, 0, KVF_TAG_PLOT_TEXT, 3, 105, 0, 9, KVF_TAG_PARAGRAPH_END, KVF_TAG_PLOT_TEXT, 0,
          0, 0, 0}},
        {"whole: a gaiji's font copied",
         C::Whole,
         0,
         0,
         Join({{KVF_TAG_PARAGRAPH_BEGIN, 0, 0}, kGaiji, {KVF_TAG_PARAGRAPH_END}}),
         {KVF_TAG_PARAGRAPH_BEGIN, 0, 0, KVF_TAG_GAIJI_BEGIN, 105, 0, KVF_TAG_FONT_FACENAME, 2, 'g', 7, 0, 'k',
          KVF_TAG_GAIJI_END, KVF_TAG_PARAGRAPH_END}},
        {"whole: a gaiji that is not a font dropped with its end",
         C::Whole,
         0,
         0,
         {KVF_TAG_PARAGRAPH_BEGIN, 0, 0, KVF_TAG_GAIJI_BEGIN, kOtherType, 0, KVF_TAG_FONT_FACENAME, 0, 7, 0, 'k',
          KVF_TAG_GAIJI_END, KVF_TAG_PARAGRAPH_END},
         {KVF_TAG_PARAGRAPH_BEGIN, 0, 0, 'k', KVF_TAG_PARAGRAPH_END}},
        {"whole: a button that is not one dropped with its end, a plot's other object zeroed",
         C::Whole,
         0,
         0,
         {KVF_TAG_PARAGRAPH_BEGIN,
          0,
          0,
          KVF_TAG_BUTTON_BEGIN,
          kOtherType,
          0,
          'b',
          KVF_TAG_BUTTON_END,
          KVF_TAG_PLOT,
          1,
          2,
          7,
          0,
          3,
          2,
          'p',
          KVF_TAG_PLOT,
          0,
          0,
          kOtherType,
          0,
          0,
          0,
          KVF_TAG_PARAGRAPH_END},
         {KVF_TAG_PARAGRAPH_BEGIN, 0, 0, 'b', KVF_TAG_PLOT, 1, 2, 107, 0, 3, 2, 'p', KVF_TAG_PLOT, 0, 0, 0, 0, 0, 0,
          KVF_TAG_PARAGRAPH_END}},
        {"range: layout tags dropped, spacing and size kept",
         C::Range,
         0,
         0,
         {KVF_TAG_PARAGRAPH_BEGIN, 3, 0, KVF_TAG_FONT_SIZE, 3, KVF_TAG_FONT_WEIGHT, 2, KVF_TAG_DROP_CAP_BEGIN, 1,
          KVF_TAG_FILL_REPEAT, 4, KVF_TAG_AUTO_SPACING_BEGIN, 1, KVF_TAG_DROP_CAP_END, 'A', KVF_TAG_PARAGRAPH_END},
         {KVF_TAG_PARAGRAPH_BEGIN, 0, 0, KVF_TAG_FONT_WEIGHT, 2, KVF_TAG_FILL_REPEAT, 4, 'A', KVF_TAG_PARAGRAPH_END}},
        {"range: inside one paragraph, reopened and closed",
         C::Range,
         6,
         8,
         kRubyText,
         {KVF_TAG_PARAGRAPH_BEGIN, 0, 0, 'A', KVF_TAG_PARAGRAPH_END}},
        {"range: starting inside a ruby, closed with an empty reading",
         C::Range,
         10,
         12,
         kRubyText,
         {KVF_TAG_PARAGRAPH_BEGIN, 0, 0, KVF_TAG_RUBY_BEGIN, 'B', KVF_TAG_RUBY_BASE, KVF_TAG_RUBY_TEXT,
          KVF_TAG_RUBY_END, KVF_TAG_PARAGRAPH_END}},
        {"range: an odd start rounds down",
         C::Range,
         11,
         0,
         kRubyText,
         {KVF_TAG_PARAGRAPH_BEGIN, 0, 0, KVF_TAG_RUBY_BEGIN, 'B', KVF_TAG_RUBY_TEXT, 'r', KVF_TAG_RUBY_END,
          KVF_TAG_RUBY_BASE, 'C', KVF_TAG_PARAGRAPH_END}},
        {"range: a size reopened with 16, a button with 0",
         C::Range,
         12,
         0,
         {KVF_TAG_BOX_KOMA_BEGIN, 3, KVF_TAG_BUTTON_BEGIN, 2, 0, 'A', 'B', KVF_TAG_BUTTON_END, KVF_TAG_BOX_KOMA_END},
         {KVF_TAG_BOX_KOMA_BEGIN, 16, KVF_TAG_BUTTON_BEGIN, 0, 0, 'B', KVF_TAG_BUTTON_END, KVF_TAG_BOX_KOMA_END}},
        {"range: starting inside a gaiji reopens it with its font copied",
         C::Range,
         16,
         0,
         kGaiji,
         {KVF_TAG_GAIJI_BEGIN, 105, 0, KVF_TAG_FONT_FACENAME, 2, 'g', 7, 0, 'k', KVF_TAG_GAIJI_END}},
        {"range: a text reference written inline, its own references dropped",
         C::Range,
         0,
         0,
         {KVF_TAG_PARAGRAPH_BEGIN, 0, 0, KVF_TAG_PLOT_TEXT, 0, kInlineText, 0, 0, 'Z', KVF_TAG_PLOT_TEXT, 0, kOtherType,
          0, 0, KVF_TAG_PARAGRAPH_END},
         {KVF_TAG_PARAGRAPH_BEGIN, 0, 0, KVF_TAG_PARAGRAPH_BEGIN, 0, 0, 'x', KVF_TAG_INERT_VALUE, 3,
          KVF_TAG_PARAGRAPH_END, 'Z', KVF_TAG_PARAGRAPH_END}},
        {"range: a simple text written inline keeps its paragraph and layout",
         C::Range,
         0,
         0,
         {KVF_TAG_PLOT_TEXT, 0, kInlineSimple, 0, 0},
         {KVF_TAG_PARAGRAPH_BEGIN, 9, 0, KVF_TAG_FONT_SIZE, 1, 'x', KVF_TAG_INERT_VALUE, 3, KVF_TAG_PARAGRAPH_END}},
        {"range: the end tags of the range's own tags are not doubled",
         C::Range,
         0,
         0,
         {KVF_TAG_YOKOMOJI_BEGIN, 'a', KVF_TAG_YOKOMOJI_END, KVF_TAG_EMP_LINE_BEGIN, 'b'},
         {KVF_TAG_YOKOMOJI_BEGIN, 'a', KVF_TAG_YOKOMOJI_END, KVF_TAG_EMP_LINE_BEGIN, 'b', KVF_TAG_EMP_LINE_END}},
        {"simple whole: paragraph kept, one opened before the first unit",
         C::SimpleWhole,
         0,
         0,
         {'A', KVF_TAG_PARAGRAPH_BEGIN, 7, 0, KVF_TAG_INERT_VALUE, 1, 'B'},
         {KVF_TAG_PARAGRAPH_BEGIN, 0, 0, 'A', KVF_TAG_PARAGRAPH_BEGIN, 7, 0, KVF_TAG_INERT_VALUE, 1, 'B',
          KVF_TAG_PARAGRAPH_END}},
        {"simple whole: a ruby opens no paragraph, other begin tags do",
         C::SimpleWhole,
         0,
         0,
         {KVF_TAG_RUBY_GROUP_BEGIN, KVF_TAG_RUBY_GROUP_END, KVF_TAG_ITALIC_BEGIN, 'a', KVF_TAG_ITALIC_END},
         {KVF_TAG_RUBY_GROUP_BEGIN, KVF_TAG_RUBY_GROUP_END, KVF_TAG_PARAGRAPH_BEGIN, 0, 0, KVF_TAG_ITALIC_BEGIN, 'a',
          KVF_TAG_ITALIC_END}},
        {"simple range: paragraph reopened, width dropped, only rubies and paragraphs kept open",
         C::SimpleRange,
         6,
         0,
         {KVF_TAG_PARAGRAPH_BEGIN, 7, 0, KVF_TAG_ITALIC_BEGIN, KVF_TAG_RUBY_GROUP_BEGIN, 'A', KVF_TAG_INERT_VALUE, 1,
          KVF_TAG_RUBY_GROUP_END, KVF_TAG_YOKOMOJI_BEGIN},
         {KVF_TAG_PARAGRAPH_BEGIN, 0, 0, KVF_TAG_ITALIC_BEGIN, KVF_TAG_RUBY_GROUP_BEGIN, 'A', KVF_TAG_RUBY_GROUP_END,
          KVF_TAG_YOKOMOJI_BEGIN, KVF_TAG_PARAGRAPH_END}},
    };
    // The fake and the output are made anew for each case, so no case sees units written by the
    // one before.
    for (const FilterCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakeReferences refs;
        CScrapBytes out;
        // A refusal ends the whole test here, since there would be no output worth comparing; a
        // mere mismatch below lets the remaining cases run.
        ASSERT_TRUE(ScrapFilterText(Bytes(c.input), c.column, c.start, c.end, refs, &out));
        EXPECT_EQ(UnitsOf(out), c.output);
    }
}

// Only the answer Failed stops the filter; OtherType is an ordinary outcome that the test above
// covers. What the output holds after a refusal is not checked.
TEST(ScrapTextFilter, FailsOnFailedCopiesAndTagsItCannotStepOver)
{
    using C = ScrapTextColumn;
    // Each input has a single reason to fail. The cut paragraph tag has one of its two parameter
    // units, and the last gaiji names id 1, which would copy well to 101, so its wrong marker
    // alone is to blame.
    const struct {
        const char* name;
        ScrapTextColumn column;
        Units input;
    } cases[] = {
        {"a button whose copy fails",
         C::Whole,
         {KVF_TAG_PARAGRAPH_BEGIN, 0, 0, KVF_TAG_BUTTON_BEGIN, kFails, 0, KVF_TAG_BUTTON_END}},
        {"a font whose copy fails", C::SimpleWhole, {KVF_TAG_GAIJI_BEGIN, kFails, 0, KVF_TAG_FONT_FACENAME, 0, 0, 0}},
        {"an inline text that fails", C::Range, {KVF_TAG_PLOT_TEXT, 0, kFails, 0, 0}},
        {"a tag the format does not define", C::Range, {'A', 0xF52F, 'B'}},
        {"a parameter cut short", C::Whole, {'A', KVF_TAG_PARAGRAPH_BEGIN, 1}},
        {"a gaiji without its marker", C::Whole, {KVF_TAG_GAIJI_BEGIN, 1, 0, KVF_TAG_OBJECT_NAME, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeReferences refs;
        CScrapBytes out;
        EXPECT_FALSE(ScrapFilterText(Bytes(c.input), c.column, 0, 0, refs, &out));
    }
}

// Both lengths are 2 bytes, one unit each, so the filter has to step by the stated length. Taken
// as tags, the first text would close the paragraph early and 0xF52F would make the call fail, as
// in the test above.
TEST(ScrapTextFilter, StepsOverMarkedTextsByTheTagTable)
{
    // KVF_TAG_ALTERNATIVE_TEXT: a text, the KVF_TAG_OBJECT_NAME marker, a second text; the units inside are not read as tags.
    const Units input = {KVF_TAG_PARAGRAPH_BEGIN,
                         0,
                         0,
                         KVF_TAG_ALTERNATIVE_TEXT,
                         2,
                         KVF_TAG_PARAGRAPH_END,
                         KVF_TAG_OBJECT_NAME,
                         2,
                         0xF52F,
                         'A',
                         KVF_TAG_PARAGRAPH_END};
    FakeReferences refs;
    CScrapBytes out;
    ASSERT_TRUE(ScrapFilterText(Bytes(input), ScrapTextColumn::Range, 0, 0, refs, &out));
    // Input and output can be equal because the paragraph number is already 0 and the paragraph is
    // closed by its own tag, leaving nothing to rewrite or add.
    EXPECT_EQ(UnitsOf(out), input);
}

} // namespace
