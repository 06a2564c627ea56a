// A canvas with two lines, a filled box, an ellipse and a placed vertical text block, drawn by
// the drawing manager into a PNG for a reader to look at.
#include "ManagerFixture.h"
#include "RenderTreeFixtures.h"

#include "render/RenderCanvas.h"
#include "render/RenderControls.h"
#include "render/RenderDrawings.h"
#include "render/RenderTextBox.h"

#include <string>

#ifndef KVF_TEST_OUTPUT_DIR
#define KVF_TEST_OUTPUT_DIR "."
#endif

namespace {

constexpr int kWidth = 240;
constexpr int kHeight = 180;
constexpr int kSize = 24;

class CanvasPixelTest : public ManagerTest {
protected:
    void SetUp() override
    {
        ResetRenderGlobals();
        // One layout unit is one pixel.
        SetDisplayZoom({7200, 1});
        SetBaseUnit(1);
        SetDrawContext(&manager);
        SetReaderController(&controller);
        page = White(kWidth, kHeight);
        SetFirstDrawTarget(page.get());
        manager.Antialiasing = 1;
    }
    void TearDown() override { ResetRenderGlobals(); }

    template <typename Drawing>
    Drawing* To(LONG x, LONG y)
    {
        auto* d = new Drawing;
        d->SetLayoutRect(Rect(0, 0, x, y));
        return d;
    }

    TestController controller;
    TestScreen screen;
    std::shared_ptr<gfx::Bitmap> page;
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

} // namespace
