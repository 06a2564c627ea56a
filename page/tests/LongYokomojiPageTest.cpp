// A yokomoji far longer than its line can hold, paginated by the real paginator: the page is laid
// out all the same and every digit is shown once.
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

class LongYokomojiPageTest : public PaginatedPageTest, public ::testing::WithParamInterface<int> {};

TEST_P(LongYokomojiPageTest, YokomojiThatCannotFitIsSetAsItCan)
{
    const std::u16string digits(static_cast<size_t>(GetParam()), u'7');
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
    for (POSITION pos = screens.GetHeadPosition(); pos;) {
        CRenderScreen* screen = screens.GetNext(pos);
        if (screen->m_contentsPanel)
            Walk(screen->m_contentsPanel, [&](CRenderItem* item) {
                if (CRenderCharactor* glyph = AsGlyph(item))
                    shown += glyph->m_code;
            });
    }
    EXPECT_EQ(shown, u"前" + digits + u"後");
}

INSTANTIATE_TEST_SUITE_P(Lengths, LongYokomojiPageTest, ::testing::Values(3, 200, 10000));

} // namespace
