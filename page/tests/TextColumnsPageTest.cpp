// A builder-book page whose vertical text has two columns, paginated by the real paginator: the
// text box lays the text out in bands stacked from the top, and at the text's end balances them
// so that both end at the same height.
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

class TextColumnsPageTest : public PaginatedPageTest {
protected:
    // A page of 200 x 300 book units with one vertical block holding `text`: characters of 15
    // units on lines 22.5 apart, in two bands 15 apart.
    void Paginate(const std::u16string& text)
    {
        ObjectWriter page(kPage, KVF_TYPE_PAGE);
        page.Tag(KVF_TAG_TEXT_HEIGHT, 300).Tag(KVF_TAG_TEXT_WIDTH, 200);
        book.Add(page.Stream(TagWriter().Tag(KVF_TAG_LINK, kBlock).bytes()));
        book.Add(ObjectWriter(kBlock, KVF_TYPE_BLOCK)
                     .Tag(KVF_TAG_DIRECTION, WritingDirection::kVertical)
                     .Stream(BlockContentStream(kText)));
        ObjectWriter object(kText, KVF_TYPE_TEXT);
        object.Tag(KVF_TAG_FONT_SIZE, 150)
            .Tag(KVF_TAG_BASELINE_SKIP, 225)
            .Tag(KVF_TAG_LINE_SPACE, 0)
            .Tag(KVF_TAG_PAR_INDENT, 0)
            .Tag(KVF_TAG_PAR_SKIP, 0);
        object.Tag(KVF_TAG_COLUMN_COUNT, 2).Tag(KVF_TAG_COLUMN_GAP, 150);
        book.Add(object.Stream(TagWriter().Chars(text).bytes()));
        ASSERT_EQ(OpenAndPaginate(kPage), 1);
    }
};

TEST_F(TextColumnsPageTest, TextEndsWithTheTwoBandsBalanced)
{
    // Unbalanced, the top band would be full and the bottom one hold the rest.
    std::u16string text;
    for (int i = 0; i < 10; ++i)
        text += u"あいうえおかきくけ";
    Paginate(text);
    ASSERT_EQ(screens.GetCount(), 1);
    CRenderScreen* screen = screens.GetHead();
    ASSERT_NE(screen->m_contentsPanel, nullptr);
    CRenderTextBox* box = FindFirstTextBox(screen->m_contentsPanel);
    ASSERT_NE(box, nullptr);
    EXPECT_GT(box->m_balancedHeight, 0);

    const RECT content = box->m_contentRect;
    const LONG bandEnd = content.top + box->m_columnWidth;
    std::vector<int> lines(2, 0);
    std::vector<LONG> axes[2];
    std::u16string shown;
    bool lineStart = false;
    for (POSITION pos = box->m_children.GetHeadPosition(); pos;) {
        CRenderItem* item = box->m_children.GetNext(pos);
        if (CRenderControl* c = AsControl(item); c && c->m_code == PseudoCode::kLineHead)
            lineStart = true;
        CRenderCharactor* glyph = AsGlyph(item);
        if (!glyph)
            continue;
        shown += glyph->m_code;
        if (lineStart) {
            const int band = glyph->m_layoutRect.top < bandEnd ? 0 : 1;
            ++lines[band];
            axes[band].push_back(glyph->m_layoutRect.right);
            lineStart = false;
        }
    }
    EXPECT_EQ(shown, text);
    EXPECT_GT(lines[1], 0);
    EXPECT_EQ(lines[0], lines[1]) << "as many lines in each band";
    for (int band = 0; band < 2; ++band)
        for (size_t i = 1; i < axes[band].size(); ++i)
            EXPECT_LT(axes[band][i], axes[band][i - 1]) << "lines progress from right to left";
}

} // namespace
