// Kinsoku where a screen ends: a character that may not begin a line never begins a screen, and
// one that may not end a line never ends one, in vertical and horizontal books alike, in a block,
// in a block list and in columns balanced at the text's end.
#include "PaginatedPageFixtures.h"

#include "bookfile/KVFTagCodes.h"
#include "render/RenderContentsPanel.h"
#include "tests/support/BlockObjectWriter.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr DWORD kPage = 10;
constexpr DWORD kBlock = 20;
constexpr DWORD kText = 21;

struct BreakCase {
    std::string name;
    WORD direction;
    // Put at the first place of the second screen (offset 0) or at the last of the first (-1).
    char16_t character;
    int offset;
    TextHolder holder;
};

void PrintTo(const BreakCase& c, std::ostream* out) { *out << c.name; }

class ScreenBreakKinsokuPageTest : public PaginatedPageTest, public ::testing::WithParamInterface<BreakCase> {
protected:
    void Paginate(const std::u16string& text)
    {
        ResetBook();
        AddOneTextPage(kPage, kBlock, kText, GetParam().direction, GetParam().holder, 0,
                       TagWriter().Chars(text).bytes());
        ASSERT_EQ(OpenAndPaginate(kPage), 1);
    }
};

TEST_P(ScreenBreakKinsokuPageTest, NoScreenBeginsOrEndsAgainstTheRules)
{
    const BreakCase& c = GetParam();
    // Where the first screen of plain text ends.
    const std::u16string filler(1200, u'あ');
    Paginate(filler);
    std::vector<std::u16string> plain = ScreenTexts();
    ASSERT_GE(plain.size(), 2u);
    const size_t firstScreen = plain[0].size();

    std::u16string text = filler;
    text[firstScreen + c.offset] = c.character;
    Paginate(text);
    const std::vector<std::u16string> shown = ScreenTexts();
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(AllScreensText(), text) << "every character once, in order";
    static const std::u16string kNoLineStart = u"っゃゅょ」。、ー々）";
    static const std::u16string kNoLineEnd = u"「（";
    for (size_t i = 0; i + 1 < shown.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(kNoLineStart.find(shown[i + 1].front()), std::u16string::npos) << "screen begins with it";
        EXPECT_EQ(kNoLineEnd.find(shown[i].back()), std::u16string::npos) << "screen ends with it";
    }
}

// Take-backs at a screen's end: wherever the break falls in a run of characters the rules bind
// together, the lines before it give back as many items as the rules ask (three before っ in
// 「ちょっと、」, four before 、 in （々ー）、) and the next screen resumes at the first item taken
// back: no character is set twice or lost, and no screen begins or ends against the rules.
class TakeBackPageTest : public ScreenBreakKinsokuPageTest {};

TEST_P(TakeBackPageTest, TakeBacksAcrossTheBreakAtEveryPlace)
{
    const std::u16string filler(1200, u'あ');
    Paginate(filler);
    const size_t firstScreen = ScreenTexts().at(0).size();
    static const std::u16string kNoLineStart = u"っゃゅょ」。、ー々）";
    static const std::u16string kNoLineEnd = u"「（";
    for (const std::u16string run : {u"「ちょっと、」", u"（々ー）、", u"「（っ」）。"}) {
        for (int shift = -int(run.size()); shift <= 1; ++shift) {
            SCOPED_TRACE(shift);
            std::u16string text = filler;
            text.replace(firstScreen + shift, run.size(), run);
            Paginate(text);
            const std::vector<std::u16string> shown = ScreenTexts();
            ASSERT_GE(shown.size(), 2u);
            EXPECT_EQ(AllScreensText(), text);
            EXPECT_EQ(kNoLineStart.find(shown[1].front()), std::u16string::npos) << "the second screen begins with it";
            EXPECT_EQ(kNoLineEnd.find(shown[0].back()), std::u16string::npos) << "the first screen ends with it";
        }
    }
}

std::vector<BreakCase> AllBreakCases()
{
    struct Place {
        const char* name;
        WORD direction;
        char16_t character;
        int offset;
    };
    const Place places[] = {
        {"VerticalSmallTsu", WritingDirection::kVertical, u'っ', 0},
        {"VerticalClosingBracket", WritingDirection::kVertical, u'」', 0},
        {"VerticalFullStop", WritingDirection::kVertical, u'。', 0},
        {"VerticalLongVowel", WritingDirection::kVertical, u'ー', 0},
        {"VerticalIterationMark", WritingDirection::kVertical, u'々', 0},
        {"VerticalOpeningBracket", WritingDirection::kVertical, u'「', -1},
        {"VerticalOpeningParenthesis", WritingDirection::kVertical, u'（', -1},
        {"HorizontalSmallTsu", WritingDirection::kHorizontal, u'っ', 0},
        {"HorizontalClosingBracket", WritingDirection::kHorizontal, u'」', 0},
        {"HorizontalFullStop", WritingDirection::kHorizontal, u'。', 0},
        {"HorizontalLongVowel", WritingDirection::kHorizontal, u'ー', 0},
        {"HorizontalIterationMark", WritingDirection::kHorizontal, u'々', 0},
        {"HorizontalOpeningBracket", WritingDirection::kHorizontal, u'「', -1},
        {"HorizontalOpeningParenthesis", WritingDirection::kHorizontal, u'（', -1},
    };
    const std::pair<TextHolder, const char*> holders[] = {
        {TextHolder::kBlock, "InBlock"}, {TextHolder::kBlockList, "InBlockList"}, {TextHolder::kColumns, "InColumns"}};
    std::vector<BreakCase> cases;
    for (const auto& [holder, holderName] : holders)
        for (const Place& p : places)
            cases.push_back({std::string(p.name) + holderName, p.direction, p.character, p.offset, holder});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Breaks, ScreenBreakKinsokuPageTest, ::testing::ValuesIn(AllBreakCases()),
                         [](const ::testing::TestParamInfo<BreakCase>& info) { return info.param.name; });

// The take-backs depend on the writing direction and on what holds the text, not on the case's
// own character: one case of each.
std::vector<BreakCase> TakeBackCases()
{
    std::vector<BreakCase> cases;
    for (const BreakCase& c : AllBreakCases())
        if (c.character == u'っ')
            cases.push_back(c);
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Breaks, TakeBackPageTest, ::testing::ValuesIn(TakeBackCases()),
                         [](const ::testing::TestParamInfo<BreakCase>& info) { return info.param.name; });

} // namespace
