// A plot text, a koma holding a small text box of its own, wherever the lines and the screens of
// its page break: at a line's end, where a line takes it back from its end, and where a screen
// ends, its inner text is read again where the koma goes and shown once, in both writing
// directions.
#include "PaginatedPageFixtures.h"

#include "bookfile/KVFTagCodes.h"
#include "render/RenderContentsPanel.h"
#include "tests/support/BlockObjectWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr DWORD kPage = 10;
constexpr DWORD kBlock = 20;
constexpr DWORD kText = 21;
constexpr DWORD kInner = 22;
constexpr int kAtPlot = 1000;

class PlotTextBreakPageTest : public PaginatedPageTest, public ::testing::WithParamInterface<WORD> {
protected:
    // Paginates the filler text with the plot text before its character at `at` (none when negative).
    void Paginate(const std::u16string& filler, int at)
    {
        ResetBook();
        ObjectWriter page(kPage, KVF_TYPE_PAGE);
        page.Tag(KVF_TAG_TEXT_HEIGHT, 300).Tag(KVF_TAG_TEXT_WIDTH, 200);
        book.Add(page.Stream(TagWriter().Tag(KVF_TAG_LINK, kBlock).bytes()));
        book.Add(
            ObjectWriter(kBlock, KVF_TYPE_BLOCK).Tag(KVF_TAG_DIRECTION, GetParam()).Stream(BlockContentStream(kText)));
        TagWriter stream;
        if (at < 0) {
            stream.Chars(filler);
        } else {
            stream.Chars(filler.substr(0, at)).Tag(KVF_TAG_PLOT_TEXT, PlotTextParameter(80, kInner));
            stream.Chars(filler.substr(at));
        }
        ObjectWriter object(kText, KVF_TYPE_TEXT);
        object.Tag(KVF_TAG_FONT_SIZE, 40).Tag(KVF_TAG_PAR_INDENT, 0);
        book.Add(object.Stream(stream.bytes()));
        book.Add(
            ObjectWriter(kInner, KVF_TYPE_TEXT).Tag(KVF_TAG_FONT_SIZE, 20).Stream(TagWriter().Chars(u"注記").bytes()));
        ASSERT_EQ(OpenAndPaginate(kPage), 1);
    }

    // Paginates as Paginate does with a saved position inside the page: at the filler's character
    // `target`, or at the plot text itself when negative.
    void PaginateToTarget(const std::u16string& filler, int at, int target)
    {
        Paginate(filler, at);
        CRenderPaginator::DeleteScreens(screens);
        CRenderPaginator::FreeElements(&head);
        head = paginator.BuildPageElements(kPage);
        ASSERT_NE(head, nullptr);
        SRenderLocation location{};
        location.pageId = kPage;
        location.objectIds[0] = kBlock;
        location.textObjectId = kText;
        int seen = 0;
        for (SRenderElementNode* node = head->next; node && node != head && !location.charOffset; node = node->next) {
            const SRenderElement* element = node->element;
            if (!element)
                continue;
            if (target < 0
                    ? element->IsTag(KVF_TAG_PLOT_TEXT)
                    : element->kind == RENDER_ELEMENT_CHARACTER && element->code == filler[0] && seen++ == target)
                location.charOffset = element->value;
        }
        ASSERT_NE(location.charOffset, 0u);
        ASSERT_EQ(paginator.PaginatePage(screens, nullptr, kPage, 0, head, attr, &location, true), 1);
        bool cut = false;
        for (POSITION pos = screens.GetHeadPosition(); pos;)
            if (screens.GetNext(pos)->m_flags & RENDER_SCREEN_AT_TARGET)
                cut = true;
        EXPECT_TRUE(cut) << "a screen ends at the target";
    }
};

TEST_P(PlotTextBreakPageTest, TheInnerTextIsShownOnceWhereverTheBreaksFall)
{
    const std::u16string filler(1200, u'あ');
    Paginate(filler, -1);
    const int firstScreen = static_cast<int>(ScreenTexts().at(0).size());
    // Every place of the first lines, and the last places of the first screen and the first of
    // the next.
    std::vector<int> places;
    for (int at = 0; at < 24; ++at)
        places.push_back(at);
    for (int at = firstScreen - 6; at <= firstScreen + 2; ++at)
        places.push_back(at);
    for (int at : places) {
        SCOPED_TRACE(at);
        Paginate(filler, at);
        const std::u16string all = AllScreensText();
        std::u16string expected = filler;
        expected.insert(at, u"注記");
        EXPECT_EQ(all, expected) << "every character once, the inner text where the koma is";
    }
}

// A plain koma longer than its line is cut at the line's end and goes on on the next: a plot text
// among the children cut off is read again, inner text and all, where the rest of the koma goes.
TEST_P(PlotTextBreakPageTest, APlotTextCutOffWithTheEndOfAKomaIsReadAgain)
{
    const std::u16string filler(12, u'あ');
    const std::u16string kept(120, u'い'); // more than two lines hold
    for (int at = 0; at <= static_cast<int>(kept.size()); at += 7) {
        SCOPED_TRACE(at);
        ResetBook();
        ObjectWriter page(kPage, KVF_TYPE_PAGE);
        page.Tag(KVF_TAG_TEXT_HEIGHT, 300).Tag(KVF_TAG_TEXT_WIDTH, 200);
        book.Add(page.Stream(TagWriter().Tag(KVF_TAG_LINK, kBlock).bytes()));
        book.Add(
            ObjectWriter(kBlock, KVF_TYPE_BLOCK).Tag(KVF_TAG_DIRECTION, GetParam()).Stream(BlockContentStream(kText)));
        TagWriter stream;
        stream.Chars(filler).Tag(KVF_TAG_KOMA_BEGIN).Chars(kept.substr(0, at));
        stream.Tag(KVF_TAG_PLOT_TEXT, PlotTextParameter(80, kInner)).Chars(kept.substr(at));
        stream.Tag(KVF_TAG_KOMA_END).Chars(filler);
        ObjectWriter object(kText, KVF_TYPE_TEXT);
        object.Tag(KVF_TAG_FONT_SIZE, 40).Tag(KVF_TAG_PAR_INDENT, 0);
        book.Add(object.Stream(stream.bytes()));
        book.Add(
            ObjectWriter(kInner, KVF_TYPE_TEXT).Tag(KVF_TAG_FONT_SIZE, 20).Stream(TagWriter().Chars(u"注記").bytes()));
        ASSERT_EQ(OpenAndPaginate(kPage), 1);
        const std::u16string all = AllScreensText();
        EXPECT_EQ(all, filler + kept.substr(0, at) + u"注記" + kept.substr(at) + filler);
    }
}

// A saved position ends the screen before it. Where the line before it does not fit the screen
// any more, that line goes to the next screen whole, a plot text on it with its inner text.
TEST_P(PlotTextBreakPageTest, APlotTextNextToATargetIsShownOnce)
{
    const std::u16string filler(400, u'あ');
    Paginate(filler, -1);
    const int firstScreen = static_cast<int>(ScreenTexts().at(0).size());
    const struct {
        const char* name;
        int from; // the target's place from the plot text's; kAtPlot: the plot text itself
    } cases[] = {
        {"on the plot text", kAtPlot}, {"just after it", 0},        {"later on its line", 3},
        {"just before it", -1},        {"earlier on its line", -3},
    };
    for (const auto& c : cases)
        for (int at = firstScreen - 6; at <= firstScreen + 6; ++at) {
            SCOPED_TRACE(testing::Message() << c.name << " at " << at);
            PaginateToTarget(filler, at, c.from == kAtPlot ? -1 : at + c.from);
            const std::u16string all = AllScreensText();
            std::u16string expected = filler;
            expected.insert(at, u"注記");
            EXPECT_EQ(all, expected) << "every character once, the inner text where the koma is";
        }
}

INSTANTIATE_TEST_SUITE_P(Directions, PlotTextBreakPageTest,
                         ::testing::Values(WritingDirection::kVertical, WritingDirection::kHorizontal));

} // namespace
