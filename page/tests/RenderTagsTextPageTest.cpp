// A whole page of tag handlers paginated from a builder book and drawn by the drawing manager
// to PNGs for a reader to look at: two vertical text blocks with a ruled line between them in the
// page's stream; the texts change size, colour, weight, letter spacing, emphasis line and tate.
#include "bookfile/KVFTagCodes.h"
#include "page/tests/PaginatedPageFixtures.h"
#include "page/tests/PanePixels.h"

#include "platform/ByteOrder.h"
#include "render/RenderContentsPanel.h"
#include "render/RenderTextAttr.h"
#include "tests/support/BlockObjectWriter.h"
#include "tests/support/PagedBookWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

// Adds the book's only page, whose stream is `pageStream` and whose text area is 760 high and
// 560 wide, with the root and the page tree; the page's id.
DWORD AddOnlyPage(BookBuilder& builder, PagedBookWriter& pages, const Bytes& pageStream)
{
    ObjectWriter pageObject(pages.Unused(), KVF_TYPE_PAGE);
    pageObject.Tag(KVF_TAG_PARENT_PAGE_TREE, PagedBookWriter::kPageTreeId)
        .Tag(KVF_TAG_TEXT_HEIGHT, 760)
        .Tag(KVF_TAG_TEXT_WIDTH, 560);
    pageObject.Stream(pageStream);
    const DWORD page = pageObject.id();
    builder.AddObject(page, pageObject.End());
    ObjectWriter root(PagedBookWriter::kRootId, KVF_TYPE_BOOK_ATR);
    root.Tag(KVF_TAG_PAGE_TREE, PagedBookWriter::kPageTreeId);
    builder.AddObject(root.id(), root.End());
    ObjectWriter tree(PagedBookWriter::kPageTreeId, KVF_TYPE_PAGE_TREE);
    tree.IdList(KVF_TAG_PAGE_LIST, {page});
    builder.AddObject(tree.id(), tree.End());
    builder.fileHeader.rootObjectId = PagedBookWriter::kRootId;
    return page;
}

class TagsTextPageTest : public PaginatedPageTest {};

// A block 250 pixels wide whose text is set in a 28-pixel font with the line pitch, first-line
// indent and paragraph skip of that font. Without these the book's defaults stand: a block as
// wide as the page, which leaves no room beside it for another, and the metrics of the 200-unit
// default font, which at one pixel per unit indent the first line by 200 pixels and set it 350
// pixels into the block.
DWORD TextBlockOf28(PagedBookWriter& pages, BookBuilder& builder, const Bytes& stream)
{
    ObjectWriter text(pages.Unused(), KVF_TYPE_TEXT);
    text.Tag(KVF_TAG_FONT_SIZE, 28)
        .Tag(KVF_TAG_BASELINE_SKIP, 42)
        .Tag(KVF_TAG_PAR_INDENT, 28)
        .Tag(KVF_TAG_PAR_SKIP, 42)
        .Stream(stream);
    builder.AddObject(text.id(), text.End());
    ObjectWriter block(pages.Unused(), KVF_TYPE_BLOCK);
    block.Tag(KVF_TAG_BLOCK_WIDTH, 250).Stream(BlockContentStream(text.id()));
    builder.AddObject(block.id(), block.End());
    return block.id();
}

TEST_F(TagsTextPageTest, VerticalPageWithTextAttributesAndARuledLine)
{
    // One book unit is one pixel.
    SetBaseUnit(7200);
    SetDisplayZoom(SRatio{1, 1});
    manager.Antialiasing = 1;
    PagedBookWriter pages(book.builder);
    TagWriter text;
    text.Tag(KVF_TAG_FONT_SIZE, 28)
        .Chars(u"縦書きの")
        .Tag(KVF_TAG_TEXT_COLOR, 0x0000FF00)
        .Chars(u"赤い字")
        .Tag(KVF_TAG_TEXT_COLOR, 0x00000000)
        .Chars(u"と")
        .Tag(KVF_TAG_FONT_WEIGHT, 700)
        .Chars(u"太字")
        .Tag(KVF_TAG_FONT_WEIGHT, 400)
        .Chars(u"、")
        .Tag(KVF_TAG_EMP_LINE_MODE, 0x10)
        .Tag(KVF_TAG_EMP_LINE_BEGIN)
        .Chars(u"傍線を引く")
        .Tag(KVF_TAG_EMP_LINE_END)
        .Chars(u"。");
    const DWORD first = TextBlockOf28(pages, book.builder, text.bytes());
    TagWriter after;
    after.Tag(KVF_TAG_FONT_SIZE, 28)
        .Chars(u"平成")
        .Tag(KVF_TAG_TATE_BEGIN)
        .Chars(u"12")
        .Tag(KVF_TAG_TATE_END)
        .Chars(u"年、")
        .Tag(KVF_TAG_LETTER_SPACE, 8)
        .Chars(u"字間")
        .Tag(KVF_TAG_LETTER_SPACE, 0)
        .Chars(u"を空ける。");
    const DWORD second = TextBlockOf28(pages, book.builder, after.bytes());

    Bytes rule;
    for (WORD word : {WORD{300}, WORD{0x10}, WORD{3}}) {
        AppendLE16(rule, word);
    }
    AppendLE32(rule, 0xFF000000); // bytes 00 00 00 FF: opaque blue
    TagWriter pageStream;
    pageStream.Tag(KVF_TAG_LINK, first).Tag(KVF_TAG_RULED_LINE, rule).Tag(KVF_TAG_LINK, second);
    const DWORD page = AddOnlyPage(book.builder, pages, pageStream.bytes());
    ASSERT_EQ(OpenAndPaginate(page), 1);
    // Two short blocks share the first screen.
    ASSERT_EQ(screens.GetCount(), 1);

    int red = 0, blue = 0, index = 0;
    // The text's ink: its topmost row and its rightmost column.
    int textTop = 800, textRight = 0;
    for (POSITION pos = screens.GetHeadPosition(); pos; ++index) {
        CRenderScreen* screen = screens.GetNext(pos);
        auto picture = WhiteBitmap(600, 800);
        SetFirstDrawTarget(picture.get());
        SetSecondDrawTarget(picture.get());
        screen->Draw(0);
        SaveForReader(*picture, "tag-handlers-page-" + std::to_string(index) + ".png");
        for (int y = 0; y < picture->Height(); ++y) {
            for (int x = 0; x < picture->Width(); ++x) {
                gfx::ARGB c = 0;
                picture->GetPixel(x, y, &c);
                red += gfx::redOf(c) > 200 && gfx::greenOf(c) < 80 && gfx::blueOf(c) < 80;
                const bool isBlue = gfx::blueOf(c) > 200 && gfx::redOf(c) < 80 && gfx::greenOf(c) < 80;
                blue += isBlue;
                if (!isBlue && gfx::redOf(c) + gfx::greenOf(c) + gfx::blueOf(c) < 3 * 160) {
                    textTop = std::min(textTop, y);
                    textRight = std::max(textRight, x);
                }
            }
        }
    }
    SetFirstDrawTarget(nullptr);
    SetSecondDrawTarget(nullptr);
    EXPECT_GT(red, 50); // the red characters
    EXPECT_GT(blue, 100); // the ruled line
    // The first column stands at the right of the text area and starts at its top, below the
    // block's margin and a one-character indent.
    EXPECT_LT(textTop, 10 + 28 + 14);
    EXPECT_GT(textRight, 560 - 10 - 42);
}

// "x² + y²" after a font-size tag, in a block of each writing direction: the text after each
// superscript returns to the size set by the tag, not to the block's much larger base size, so
// every character stays inside the one short line.
class SuperscriptPageTest : public PaginatedPageTest, public ::testing::WithParamInterface<WORD> {};

TEST_P(SuperscriptPageTest, TextAfterASuperscriptKeepsTheSizeOfTheFontSizeTag)
{
    const WORD direction = GetParam();
    const bool vertical = direction == WritingDirection::kVertical;
    SetBaseUnit(7200); // one book unit is one pixel
    SetDisplayZoom(SRatio{1, 1});
    PagedBookWriter pages(book.builder);
    TagWriter text;
    text.Tag(KVF_TAG_FONT_SIZE, 28)
        .Chars(u"x")
        .Tag(KVF_TAG_SUP_BEGIN)
        .Chars(u"2")
        .Tag(KVF_TAG_SUP_END)
        .Chars(u"+y")
        .Tag(KVF_TAG_SUP_BEGIN)
        .Chars(u"2")
        .Tag(KVF_TAG_SUP_END)
        .Chars(u"=z");
    const DWORD textId = pages.Text(text.bytes());
    ObjectWriter block(pages.Unused(), KVF_TYPE_BLOCK);
    block.Tag(KVF_TAG_DIRECTION, direction).Stream(BlockContentStream(textId));
    book.builder.AddObject(block.id(), block.End());
    const DWORD page = AddOnlyPage(book.builder, pages, TagWriter().Tag(KVF_TAG_LINK, block.id()).bytes());
    ASSERT_EQ(OpenAndPaginate(page), 1);
    ASSERT_EQ(screens.GetCount(), 1);
    CRenderTextBox* box = FindFirstTextBox(screens.GetHead()->m_contentsPanel);
    ASSERT_NE(box, nullptr);
    ASSERT_NE(box->m_textAttr, nullptr);
    ASSERT_GT(box->m_textAttr->fontSize, 100 * 7200) << "the base size is far above the tag's";

    auto picture = WhiteBitmap(600, 800);
    SetFirstDrawTarget(picture.get());
    SetSecondDrawTarget(picture.get());
    screens.GetHead()->Draw(0);
    SetFirstDrawTarget(nullptr);
    SetSecondDrawTarget(nullptr);
    SaveForReader(*picture, vertical ? "superscript-vertical.png" : "superscript-horizontal.png");
    const gfx::RectF ink = InkBounds(*picture);
    EXPECT_GT(vertical ? ink.height : ink.width, 28 * 2) << "the characters are drawn";
    EXPECT_LT(vertical ? ink.width : ink.height, 40) << "one line of 28-pixel characters";
}

INSTANTIATE_TEST_SUITE_P(BothDirections, SuperscriptPageTest,
                         ::testing::Values(WORD{WritingDirection::kVertical}, WORD{WritingDirection::kHorizontal}));

} // namespace
