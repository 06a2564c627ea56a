// A Latin word far longer than its column, at a large font, paginated by the real paginator in
// both writing directions: the word is broken where its lines end and every letter is shown once.
#include "PaginatedPageFixtures.h"

#include "bookfile/KVFTagCodes.h"
#include "render/RenderContentsPanel.h"
#include "tests/support/BlockObjectWriter.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr DWORD kPage = 10;
constexpr DWORD kBlock = 20;
constexpr DWORD kText = 21;

class LongWordPageTest : public PaginatedPageTest, public ::testing::WithParamInterface<WORD> {};

TEST_P(LongWordPageTest, WordLongerThanItsColumnBreaksAndIsShownWhole)
{
    // Letters of 0.72 million layout units each: the word runs far past what 32 bits can sum.
    const std::u16string word(5000, u'a');
    ObjectWriter page(kPage, KVF_TYPE_PAGE);
    book.Add(page.Stream(TagWriter().Tag(KVF_TAG_LINK, kBlock).bytes()));
    book.Add(ObjectWriter(kBlock, KVF_TYPE_BLOCK).Tag(KVF_TAG_DIRECTION, GetParam()).Stream(BlockContentStream(kText)));
    ObjectWriter text(kText, KVF_TYPE_TEXT);
    text.Tag(KVF_TAG_FONT_SIZE, 2000);
    book.Add(text.Stream(TagWriter().Chars(word).bytes()));
    ASSERT_EQ(OpenAndPaginate(kPage), 1);

    std::u16string shown;
    for (POSITION pos = screens.GetHeadPosition(); pos;) {
        CRenderScreen* screen = screens.GetNext(pos);
        if (!screen->m_contentsPanel)
            continue;
        Walk(screen->m_contentsPanel, [&](CRenderItem* item) {
            if (CRenderCharactor* glyph = AsGlyph(item))
                shown += glyph->m_code;
        });
    }
    EXPECT_EQ(shown, word);
    EXPECT_GT(screens.GetCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(BothDirections, LongWordPageTest,
                         ::testing::Values(WORD(WritingDirection::kVertical), WORD(WritingDirection::kHorizontal)));

} // namespace
