// A page laid out a few screens at a time gives the very screens a run over the whole page gives:
// the same characters on each screen, in order, none twice or lost, the same sides, in both
// writing directions and in a block, a block list and balanced columns, also when other pages
// are laid out while the run waits.
#include "PaginatedPageFixtures.h"

#include "bookfile/KVFTagCodes.h"
#include "render/RenderContentsPanel.h"
#include "tests/support/BlockObjectWriter.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr DWORD kPage = 10;
constexpr DWORD kBlock = 20;
constexpr DWORD kText = 21;

struct LazyCase {
    const char* name;
    WORD direction;
    TextHolder holder;
};

void PrintTo(const LazyCase& c, std::ostream* out) { *out << c.name; }

struct ScreenShown {
    std::u16string text;
    int32_t side;
    DWORD flags;
    bool operator==(const ScreenShown&) const = default;
};

void PrintTo(const ScreenShown& s, std::ostream* out)
{
    *out << "side " << s.side << " flags " << s.flags << " characters " << s.text.size();
}

class LazyPaginationPageTest : public PaginatedPageTest, public ::testing::WithParamInterface<LazyCase> {
protected:
    void SetUp() override
    {
        PaginatedPageTest::SetUp();
        // Dialogue whose brackets, small kana and stops fall on screen breaks somewhere.
        TagWriter stream;
        for (int i = 0; i < 80; ++i) {
            stream.Chars(u"「ちょっと、待って」と言った。（々ー）山路を登りながら、こう考えた。");
            if (i % 3 == 2)
                stream.Tag(KVF_TAG_PARAGRAPH_END);
        }
        AddOneTextPage(kPage, kBlock, kText, GetParam().direction, GetParam().holder, 1, stream.bytes());
        ASSERT_EQ(OpenAndPaginate(kPage), 1);
        whole = Shown(screens);
        ASSERT_GE(whole.size(), 6u);
    }
    void TearDown() override
    {
        paginator.EndPagination();
        CRenderPaginator::DeleteScreens(lazy);
        PaginatedPageTest::TearDown();
    }

    static std::vector<ScreenShown> Shown(CRenderScreenList& list)
    {
        std::vector<ScreenShown> shown;
        for (POSITION pos = list.GetHeadPosition(); pos;) {
            CRenderScreen* screen = list.GetNext(pos);
            shown.push_back({ScreenText(screen), screen->m_side, screen->m_flags});
        }
        return shown;
    }

    // Another page laid out whole while the run waits: the run must not depend on what it leaves.
    void LayOutAnotherPage()
    {
        SRenderElementNode* other = paginator.BuildPageElements(kPage);
        CRenderScreenList scratch;
        EXPECT_EQ(paginator.PaginatePage(scratch, nullptr, kPage, 1, other, attr, nullptr, false), 1);
        CRenderPaginator::DeleteScreens(scratch);
        CRenderPaginator::FreeElements(&other);
    }

    std::vector<ScreenShown> whole;
    CRenderScreenList lazy;
};

TEST_P(LazyPaginationPageTest, ScreensLaidOutAFewAtATimeAreTheScreensOfTheWholePage)
{
    for (int step : {1, 3}) {
        SCOPED_TRACE(step);
        CRenderPaginator::DeleteScreens(lazy);
        int result = paginator.StartPagination(lazy, nullptr, kPage, 0, paginator.BuildPageElements(kPage), attr,
                                               nullptr, true, step);
        ASSERT_EQ(result, CRenderPaginator::kPaginationPaused);
        EXPECT_EQ(lazy.GetCount(), step) << "no more screens than asked for";
        INT_PTR before = 0;
        while (result == CRenderPaginator::kPaginationPaused) {
            ASSERT_TRUE(paginator.IsPaginating(lazy));
            const std::vector<ScreenShown> sofar = Shown(lazy);
            ASSERT_LE(sofar.size(), whole.size());
            EXPECT_EQ(sofar, std::vector<ScreenShown>(whole.begin(), whole.begin() + sofar.size()));
            EXPECT_GE(lazy.GetCount(), before + step);
            before = lazy.GetCount();
            if (step == 1)
                LayOutAnotherPage();
            result = paginator.ResumePagination(step);
        }
        EXPECT_EQ(result, CRenderPaginator::kPaginationDone);
        EXPECT_FALSE(paginator.IsPaginating(lazy));
        EXPECT_EQ(Shown(lazy), whole);
    }
}

// The run pauses only on its own list while that list still ends with the screen it finished last.
TEST_P(LazyPaginationPageTest, ARunGoesOnOnlyFromTheScreenItFinishedLast)
{
    ASSERT_EQ(
        paginator.StartPagination(lazy, nullptr, kPage, 0, paginator.BuildPageElements(kPage), attr, nullptr, true, 2),
        CRenderPaginator::kPaginationPaused);
    EXPECT_FALSE(paginator.IsPaginating(screens));
    EXPECT_TRUE(paginator.IsPaginating(lazy));
    EXPECT_EQ(paginator.PaginatingPage(), kPage);
    delete lazy.RemoveTail();
    EXPECT_FALSE(paginator.IsPaginating(lazy)) << "its last screen is gone";
    paginator.EndPagination();
    EXPECT_EQ(paginator.PaginatingPage(), 0u);
    EXPECT_EQ(paginator.ResumePagination(2), CRenderPaginator::kPaginationFailed);
}

INSTANTIATE_TEST_SUITE_P(
    Holders, LazyPaginationPageTest,
    ::testing::Values(LazyCase{"VerticalBlock", WritingDirection::kVertical, TextHolder::kBlock},
                      LazyCase{"HorizontalBlock", WritingDirection::kHorizontal, TextHolder::kBlock},
                      LazyCase{"VerticalBlockList", WritingDirection::kVertical, TextHolder::kBlockList},
                      LazyCase{"HorizontalBlockList", WritingDirection::kHorizontal, TextHolder::kBlockList},
                      LazyCase{"VerticalColumns", WritingDirection::kVertical, TextHolder::kColumns},
                      LazyCase{"HorizontalColumns", WritingDirection::kHorizontal, TextHolder::kColumns}),
    [](const ::testing::TestParamInfo<LazyCase>& info) { return info.param.name; });

} // namespace
