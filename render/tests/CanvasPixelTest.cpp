// A canvas with two lines, a filled box, an ellipse and a placed vertical text block, drawn by
// the drawing manager into a PNG for a reader to look at.
#include "PixelPageFixture.h"

#include "render/RenderCanvas.h"
#include "render/RenderControls.h"
#include "render/RenderDrawings.h"
#include "render/RenderHeaderFooter.h"
#include "render/RenderMiniPage.h"
#include "render/RenderTextBox.h"

#include <string>

#ifndef KVF_TEST_OUTPUT_DIR
#define KVF_TEST_OUTPUT_DIR "."
#endif

namespace {

constexpr int kWidth = 240;
constexpr int kHeight = 180;
constexpr int kSize = 24;

class CanvasPixelTest : public PixelPageTest {
protected:
    void SetUp() override { StartPage(kWidth, kHeight); }

    template <typename Drawing>
    Drawing* To(LONG x, LONG y)
    {
        auto* d = new Drawing;
        d->SetLayoutRect(Rect(0, 0, x, y));
        return d;
    }
};

TEST_F(CanvasPixelTest, LinesBoxEllipseAndATextBlock)
{
    auto* canvas = new CRenderCanvas(WritingDirection::kHorizontal);
    screen.Contents()->SetLayoutRect(Rect(0, 0, kWidth, kHeight));
    screen.Contents()->CRenderContainer::AddItem(canvas);
    canvas->SetLayoutRect(Rect(10, 10, kWidth - 10, kHeight - 10));
    canvas->m_attr.ruleCode = 0x44;
    canvas->m_canvasZoom = {1, 1};
    canvas->m_penColour = 0xFF000000;
    canvas->m_active = 1;
    // Pen 2 pixels, a cross from corner to corner.
    canvas->AddItem(new CRenderCtrlLineWidth(0, 2));
    canvas->AddItem(To<CRenderLineTo>(100, 80));
    canvas->AddItem(new CRenderCtrlMoveTo(0, 0, 80));
    canvas->AddItem(To<CRenderLineTo>(100, 0));
    // A box with a red fill and an ellipse beside it.
    canvas->m_fillColour = 0xFFE04040;
    canvas->AddItem(new CRenderCtrlMoveTo(0, 120, 10));
    canvas->AddItem(To<CRenderDrawBox>(200, 70));
    canvas->AddItem(new CRenderCtrlMoveTo(0, 120, 90));
    canvas->AddItem(To<CRenderDrawEllipse>(200, 150));

    // A vertical text block at (20, 95) of the canvas: one column of 文字.
    canvas->AddItem(new CRenderCtrlMoveTo(0, 20, 95));
    auto* box = new CRenderTextBox(WritingDirection::kVertical);
    box->CRenderBlock::m_attr.ruleCode = 0x12;
    box->CRenderBlock::m_attr.laidOutWidth = box->CRenderBlock::m_attr.naturalWidth = 36;
    box->CRenderBlock::m_attr.laidOutHeight = box->CRenderBlock::m_attr.naturalHeight = 2 * kSize + 8;
    ASSERT_EQ(canvas->AddItem(box), RenderStatus::kDone);
    EXPECT_EQ(box->m_layoutRect, Rect(30, 105, 66, kHeight)) << "down to the panel's bottom";
    box->m_active = 1;
    auto* attr = new CRenderTextAttr;
    attr->fontSize = kSize;
    attr->wordSpace = kSize / 3;
    attr->letterSpace = 0;
    attr->charSpace = 0;
    attr->lineWidth = 1;
    attr->faceName = u"IPAMincho";
    box->SetAttr(attr);
    box->m_font.size = kSize;
    box->m_font.flags = SRenderFont::kVertical;
    box->m_font.SetFace(u"IPAMincho");
    box->m_pen.width = 1;
    manager.SelectFont(&box->m_font, TRUE);
    LONG y = box->m_layoutRect.top + 4;
    const LONG axis = (box->m_layoutRect.left + box->m_layoutRect.right) / 2;
    for (char16_t code : std::u16string(u"文字")) {
        auto* glyph = new CRenderCharactor;
        glyph->SetCode(code);
        box->AddItem(glyph);
    }
    // Set the pending line as one column, as the line builder will.
    while (!box->m_pendingLine.IsEmpty()) {
        CRenderItem* item = box->m_pendingLine.RemoveHead();
        if (CRenderCharactor* glyph = AsGlyph(item)) {
            glyph->Measure();
            const LONG w = glyph->m_layoutRect.right - glyph->m_layoutRect.left;
            const LONG h = glyph->m_layoutRect.bottom - glyph->m_layoutRect.top;
            const LONG left = axis - glyph->GetExtentBeforeAxis();
            glyph->SetLayoutRect(Rect(left, y, left + w, y + h));
            glyph->SetHitRect(Rect(box->m_layoutRect.left, y, box->m_layoutRect.right, y + h));
            y += h;
        }
        box->m_children.AddTail(item);
    }

    manager.SelectDefaultFont();
    EXPECT_EQ(canvas->Draw(0), 0u);
    const std::string path = std::string(KVF_TEST_OUTPUT_DIR) + "/canvas-drawings.png";
    ASSERT_EQ(page->SavePng(path), gfx::Status::Ok) << path;

    // The cross meets in the middle of its square; the box is red inside; the text is dark.
    EXPECT_FALSE(IsWhite(*page, 60, 50));
    EXPECT_TRUE(IsWhite(*page, 60, 20));
    EXPECT_EQ(Pixel(*page, 170, 45) & 0xFFFFFF, 0xE04040u);
    EXPECT_FALSE(IsWhite(*page, 170, 130)) << "ellipse fill";
    EXPECT_TRUE(IsWhite(*page, 132, 92)) << "outside the ellipse's corner";
    int ink = 0;
    for (int py = 105; py < 105 + 2 * kSize + 8; ++py)
        for (int px = 30; px < 66; ++px)
            ink += IsWhite(*page, px, py) ? 0 : 1;
    EXPECT_GT(ink, 60) << "the glyphs are drawn";
}

// A page body with a header and a footer panel, and a framed mini page in its lower left that
// the body's columns stop above: the free region around it gives each column its length.
TEST_F(CanvasPixelTest, PageWithHeaderFooterAndAMiniPage)
{
    constexpr int kPageHeight = 320;
    page = White(kWidth, kPageHeight);
    SetFirstDrawTarget(page.get());
    CRenderBlock* body = screen.Contents();
    body->SetLayoutRect(Rect(0, 0, kWidth, kPageHeight));

    auto* font = new SRenderFont;
    font->size = kSize;
    font->flags = SRenderFont::kVertical;
    font->SetFace(u"IPAMincho");
    auto makeBox = [&](CRenderBlock* parent, RECT rect) {
        auto* box = new CRenderTextBox(WritingDirection::kVertical);
        auto* attr = new CRenderTextAttr;
        attr->fontSize = kSize;
        attr->wordSpace = kSize / 3;
        attr->letterSpace = 0;
        attr->charSpace = 0;
        attr->lineWidth = 1;
        attr->faceName = u"IPAMincho";
        box->SetAttr(attr);
        box->m_font = *font;
        box->m_pen.width = 1;
        // Glyphs are measured with the font in force.
        manager.SelectFont(&box->m_font, TRUE);
        box->m_active = 1;
        box->SetLayoutRect(rect);
        box->m_parent = parent;
        parent->CRenderContainer::AddItem(box);
        return box;
    };
    // One column of `text` on `axis` from `top`, as far as `bottom`; the number of glyphs set.
    auto setColumn = [&](CRenderTextBox* box, const std::u16string& text, LONG axis, LONG top, LONG bottom) {
        size_t set = 0;
        LONG y = top;
        for (char16_t code : text) {
            auto* glyph = new CRenderCharactor;
            glyph->SetCode(code);
            box->AddItem(glyph);
            glyph = AsGlyph(box->m_pendingLine.RemoveHead());
            glyph->Measure();
            const LONG w = glyph->m_layoutRect.right - glyph->m_layoutRect.left;
            const LONG h = glyph->m_layoutRect.bottom - glyph->m_layoutRect.top;
            if (y + h > bottom) {
                delete glyph;
                break;
            }
            const LONG left = axis - glyph->GetExtentBeforeAxis();
            glyph->SetLayoutRect(Rect(left, y, left + w, y + h));
            glyph->SetHitRect(Rect(axis - kSize / 2, y, axis + kSize / 2, y + h));
            box->m_children.AddTail(glyph);
            y += h;
            ++set;
        }
        return set;
    };

    // Header and footer: grey bands with a framed box each, set by the panel's own rule.
    for (const RECT band : {Rect(0, 0, kWidth, 30), Rect(0, kPageHeight - 30, kWidth, kPageHeight)}) {
        auto* panel = new CRenderHeaderFooter(WritingDirection::kHorizontal);
        panel->AddRef();
        panel->SetLayoutRect(band);
        panel->m_attr.backgroundColour = 0xFFDDDDDD;
        panel->m_drawBackgroundImage = FALSE;
        panel->m_xOffset = 8;
        panel->m_yOffset = 6;
        body->CRenderContainer::AddItem(panel);
        auto* mark = new CRenderBlock(BlockKind::kPlain, WritingDirection::kHorizontal);
        mark->m_attr.ruleCode = 0x22;
        mark->m_attr.laidOutWidth = 60;
        mark->m_attr.laidOutHeight = 18;
        mark->m_attr.backgroundColour = 0xFF4060C0;
        mark->m_active = 1;
        RECT r;
        panel->ComputeChildRect(mark, r);
        ASSERT_EQ(panel->PlaceChildInRect(r, mark), RenderStatus::kDone);
        EXPECT_EQ(mark->m_layoutRect, Rect(8, band.top + 6, 68, band.top + 24));
    }

    // The mini page: yellow, framed, with one column of its own.
    const RECT miniRect = Rect(10, 180, 110, 280);
    auto* mini = new CRenderMiniPage(WritingDirection::kVertical);
    mini->m_attr.frameWidth = 2;
    mini->m_attr.frameColour = 0xFF000000;
    mini->m_attr.backgroundColour = 0xFFFFF4C0;
    mini->m_active = 1;
    mini->SetLayoutRect(miniRect);
    body->CRenderContainer::AddItem(mini);
    CRenderTextBox* inner = makeBox(mini, Rect(70, 186, 106, 276));
    EXPECT_EQ(setColumn(inner, u"小窓", 88, 190, 276), 2u);

    // The body's free region: everything but the mini page.
    CRenderRegion region;
    const RECT text = Rect(10, 40, kWidth - 10, kPageHeight - 40);
    region.AddPair(Rect(text.left, text.top, text.right, miniRect.top - 6),
                   Rect(miniRect.right + 6, text.top, text.right, text.bottom));
    CRenderTextBox* columns = makeBox(body, text);
    const std::u16string lines[] = {u"縦書きの本文は、小窓",
                                    u"をよけて流れる。行の長",
                                    u"さは空きに従い、",
                                    u"小窓の上では短い行",
                                    u"になる。",
                                    u"終わり。"};
    LONG axis = text.right - kSize / 2 - 4;
    std::vector<size_t> counts;
    for (const std::u16string& line : lines) {
        // The column runs down while both edges of its cells are free.
        LONG bottom = text.top;
        while (bottom < text.bottom && region.ContainsPoint(POINT{axis - kSize / 2, bottom}, true, true) &&
               region.ContainsPoint(POINT{axis + kSize / 2 - 1, bottom}, true, true))
            ++bottom;
        counts.push_back(setColumn(columns, line, axis, text.top, bottom));
        axis -= kSize + 12;
    }
    EXPECT_EQ(counts, (std::vector<size_t>{10, 10, 8, 5, 4, 4})) << "the columns above the mini page stop short";
    delete font;

    manager.SelectDefaultFont();
    body->Draw(0);
    const std::string path = std::string(KVF_TEST_OUTPUT_DIR) + "/page-header-footer-mini-page.png";
    ASSERT_EQ(page->SavePng(path), gfx::Status::Ok) << path;
    EXPECT_EQ(Pixel(*page, 200, 15) & 0xFFFFFF, 0xDDDDDDu) << "header band";
    EXPECT_EQ(Pixel(*page, 30, kPageHeight - 15) & 0xFFFFFF, 0x4060C0u) << "footer mark";
    EXPECT_EQ(Pixel(*page, 30, 260) & 0xFFFFFF, 0xFFF4C0u) << "mini page inside";
    EXPECT_FALSE(IsWhite(*page, 10, 230)) << "mini page frame";
}

} // namespace
