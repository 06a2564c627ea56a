// Headers and footers whose streams link blocks, as mini pages and canvases do: the page they
// belong to is laid out and shown with them.
#include "PaginatedPageFixtures.h"

#include "bookfile/KVFTagCodes.h"
#include "render/RenderContentsPanel.h"
#include "render/RenderHeaderFooter.h"
#include "tests/support/BlockObjectWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr DWORD kPage = 10;
constexpr DWORD kBlock = 20;
constexpr DWORD kText = 21;
constexpr DWORD kHeader = 30;
constexpr DWORD kFooter = 31;
constexpr DWORD kPanelBlock = 32;
constexpr DWORD kPanelText = 33;

struct PanelCase {
    const char* name;
    WORD textHeight; // the page's text height: 800 fills the screen and leaves the panels no room
    const char16_t* shown;
};

class PanelPageTest : public PaginatedPageTest {
protected:
    static std::u16string Glyphs(CRenderContainer* container)
    {
        std::u16string out;
        if (container)
            Walk(container, [&](CRenderItem* item) {
                if (CRenderCharactor* glyph = AsGlyph(item))
                    out += glyph->m_code;
            });
        return out;
    }
};

class HeaderFooterBlocksPageTest : public PanelPageTest, public ::testing::WithParamInterface<PanelCase> {};

// The panels take the block they link; panels the page's geometry leaves no room for cannot,
// and the header and footer are passed over with the page shown all the same.
TEST_P(HeaderFooterBlocksPageTest, PanelsTakeTheBlocksTheyLinkOrArePassedOver)
{
    const PanelCase& c = GetParam();
    ObjectWriter page(kPage, KVF_TYPE_PAGE);
    page.Tag(KVF_TAG_TEXT_HEIGHT, c.textHeight).Tag(KVF_TAG_HEADER_HEIGHT, 40).Tag(KVF_TAG_HEADER_GAP, 10);
    page.Tag(KVF_TAG_FOOTER_OFFSET, 50).Tag(KVF_TAG_FOOTER_HEIGHT, 40);
    page.Tag(KVF_TAG_ODD_HEADER, kHeader).Tag(KVF_TAG_ODD_FOOTER, kFooter);
    book.Add(page.Stream(TagWriter().Tag(KVF_TAG_LINK, kBlock).bytes()));
    book.Add(ObjectWriter(kBlock, KVF_TYPE_BLOCK).Stream(BlockContentStream(kText)));
    book.Add(ObjectWriter(kText, KVF_TYPE_TEXT).Stream(TagWriter().Chars(u"本文").bytes()));
    for (DWORD panel : {kHeader, kFooter}) {
        ObjectWriter object(panel, panel == kHeader ? KVF_TYPE_HEADER : KVF_TYPE_FOOTER);
        book.Add(object.Stream(TagWriter().Tag(KVF_TAG_LINK, kPanelBlock).bytes()));
    }
    book.Add(ObjectWriter(kPanelBlock, KVF_TYPE_BLOCK)
                 .Tag(KVF_TAG_BLOCK_WIDTH, 100)
                 .Tag(KVF_TAG_BLOCK_HEIGHT, 30)
                 .Stream(BlockContentStream(kPanelText)));
    book.Add(
        ObjectWriter(kPanelText, KVF_TYPE_TEXT).Tag(KVF_TAG_FONT_SIZE, 100).Stream(TagWriter().Chars(u"柱").bytes()));
    ASSERT_EQ(OpenAndPaginate(kPage), 1);
    ASSERT_EQ(screens.GetCount(), 1);
    CRenderScreen* screen = screens.GetHead();
    EXPECT_EQ(Glyphs(screen->m_contentsPanel), u"本文");
    EXPECT_EQ(Glyphs(screen->m_oddHeader), c.shown);
    EXPECT_EQ(Glyphs(screen->m_oddFooter), c.shown);
}

INSTANTIATE_TEST_SUITE_P(Blocks, HeaderFooterBlocksPageTest,
                         ::testing::Values(PanelCase{"PanelsWithRoom", 600, u"柱"},
                                           PanelCase{"PanelsWithoutRoom", 800, u""}),
                         [](const ::testing::TestParamInfo<PanelCase>& info) { return std::string(info.param.name); });

} // namespace

using HeaderCharactersPageTest = PanelPageTest;

// Characters straight in a header's stream, outside any block and text, have no text box to set
// them: they are passed over, none left unplaced in the panel's corner, and the page is shown.
TEST_F(HeaderCharactersPageTest, CharactersOutsideAnyTextArePassedOver)
{
    ObjectWriter page(kPage, KVF_TYPE_PAGE);
    page.Tag(KVF_TAG_TEXT_HEIGHT, 600).Tag(KVF_TAG_HEADER_HEIGHT, 40).Tag(KVF_TAG_HEADER_GAP, 10);
    page.Tag(KVF_TAG_ODD_HEADER, kHeader).Tag(KVF_TAG_EVEN_HEADER, kHeader);
    book.Add(page.Stream(TagWriter().Tag(KVF_TAG_LINK, kBlock).bytes()));
    book.Add(ObjectWriter(kBlock, KVF_TYPE_BLOCK).Stream(BlockContentStream(kText)));
    book.Add(ObjectWriter(kText, KVF_TYPE_TEXT).Stream(TagWriter().Chars(u"本文").bytes()));
    book.Add(ObjectWriter(kHeader, KVF_TYPE_HEADER).Stream(TagWriter().Chars(u"柱の見出し").bytes()));
    ASSERT_EQ(OpenAndPaginate(kPage), 1);
    ASSERT_EQ(screens.GetCount(), 1);
    CRenderScreen* screen = screens.GetHead();
    EXPECT_EQ(ScreenTexts(), std::vector<std::u16string>{u"本文"});
    ASSERT_NE(screen->m_oddHeader, nullptr);
    EXPECT_EQ(Glyphs(screen->m_oddHeader), u"");
}
