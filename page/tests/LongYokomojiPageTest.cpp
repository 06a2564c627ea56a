// Yokomojis short and long, paginated by the real paginator: a run that fits across the vertical
// line stays one horizontal run, one a little too wide is squeezed to fit, and one that would have
// to be squeezed below half its size is set upright, digit after digit down the lines and over
// the screens. The page is laid out all the same and every digit is shown once.
#include "PaginatedPageFixtures.h"

#include "bookfile/KVFTagCodes.h"
#include "render/RenderContentsPanel.h"
#include "render/RenderKoma.h"
#include "tests/support/BlockObjectWriter.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr DWORD kPage = 10;
constexpr DWORD kBlock = 20;
constexpr DWORD kText = 21;

struct YokomojiCase {
    int digits;
    bool oneRun; // set as one horizontal run (squeezed or not), else upright
};

class LongYokomojiPageTest : public PaginatedPageTest, public ::testing::WithParamInterface<YokomojiCase> {};

TEST_P(LongYokomojiPageTest, YokomojiThatCannotFitIsSetAsItCan)
{
    const std::u16string digits(static_cast<size_t>(GetParam().digits), u'7');
    ObjectWriter page(kPage, KVF_TYPE_PAGE);
    book.Add(page.Stream(TagWriter().Tag(KVF_TAG_LINK, kBlock).bytes()));
    book.Add(ObjectWriter(kBlock, KVF_TYPE_BLOCK)
                 .Tag(KVF_TAG_DIRECTION, WritingDirection::kVertical)
                 .Stream(BlockContentStream(kText)));
    ObjectWriter text(kText, KVF_TYPE_TEXT);
    text.Tag(KVF_TAG_FONT_SIZE, 160);
    book.Add(text.Stream(TagWriter()
                             .Chars(u"前")
                             .Tag(KVF_TAG_YOKOMOJI_BEGIN)
                             .Chars(digits)
                             .Tag(KVF_TAG_YOKOMOJI_END)
                             .Chars(u"後")
                             .bytes()));
    ASSERT_EQ(OpenAndPaginate(kPage), 1);
    std::u16string shown;
    int runs = 0;
    int upright = 0;
    for (POSITION pos = screens.GetHeadPosition(); pos;) {
        CRenderScreen* screen = screens.GetNext(pos);
        if (screen->m_contentsPanel)
            Walk(screen->m_contentsPanel, [&](CRenderItem* item) {
                if (CRenderCharactor* glyph = AsGlyph(item))
                    shown += glyph->m_code;
                // A digit set upright is a yokomoji of its own.
                CRenderKoma* koma = AsKoma(item);
                if (koma && koma->m_komaKind == KomaKind::kYokomoji && koma->m_children.GetCount() == 1)
                    ++upright;
                if (koma && koma->m_komaKind == KomaKind::kYokomoji && koma->m_children.GetCount() > 1) {
                    ++runs;
                    EXPECT_LE(koma->m_layoutRect.right - koma->m_layoutRect.left, koma->m_availableLength)
                        << "the run fits across its line";
                }
            });
    }
    EXPECT_EQ(shown.size(), digits.size() + 2);
    EXPECT_EQ(shown, u"前" + digits + u"後");
    EXPECT_EQ(runs, GetParam().oneRun ? 1 : 0);
    EXPECT_EQ(upright, GetParam().oneRun ? 0 : GetParam().digits);
    if (!GetParam().oneRun) {
        EXPECT_GE(screens.GetCount(), GetParam().digits > 1000 ? 2 : 1);
    }
}

// At font 160 a digit is 8 units wide: 75 fit the block's 600 unsqueezed, 150 squeezed to half.
INSTANTIATE_TEST_SUITE_P(Lengths, LongYokomojiPageTest,
                         ::testing::Values(YokomojiCase{3, true}, YokomojiCase{100, true}, YokomojiCase{200, false},
                                           YokomojiCase{10000, false}),
                         [](const ::testing::TestParamInfo<YokomojiCase>& info) {
                             return std::to_string(info.param.digits);
                         });

} // namespace
