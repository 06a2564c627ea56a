// A short vertical paragraph with a word koma, a box koma and a yokomoji run, set in a text
// box and drawn by the drawing manager into a PNG for a reader to look at.
#include "ManagerFixture.h"
#include "RenderTreeFixtures.h"

#include "render/RenderControls.h"
#include "render/RenderKoma.h"
#include "render/RenderTextBox.h"

#include <string>

#ifndef KVF_TEST_OUTPUT_DIR
#define KVF_TEST_OUTPUT_DIR "."
#endif

namespace {

constexpr int kSize = 24;  // font size, pixels
constexpr int kPitch = 36; // line pitch
constexpr int kWidth = 3 * kPitch + 24;
constexpr int kHeight = 16 * kSize;

class TextBoxPixelTest : public ManagerTest {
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

        box = new CRenderTextBox(WritingDirection::kVertical);
        screen.Contents()->CRenderContainer::AddItem(box);
        auto* attr = new CRenderTextAttr;
        attr->fontSize = kSize;
        attr->wordSpace = kSize / 3;
        attr->letterSpace = 0;
        attr->charSpace = 0;
        attr->lineWidth = 1;
        attr->baseLineSkip = kPitch;
        attr->lineSpace = 0;
        attr->parIndent = 0;
        attr->parSkip = 0;
        attr->faceName = u"IPAMincho";
        box->SetAttr(attr);
        box->m_layoutRect = box->m_hitRect = box->m_contentRect = Rect(0, 0, kWidth, kHeight);
        box->m_active = 1;
        box->m_font.size = kSize;
        box->m_font.flags = SRenderFont::kVertical;
        box->m_font.SetFace(u"IPAMincho");
        box->m_pen.width = 1;
        manager.SelectFont(&box->m_font, TRUE);
    }
    void TearDown() override { ResetRenderGlobals(); }

    CRenderCharactor* Glyph(WCHAR code)
    {
        auto* glyph = new CRenderCharactor;
        glyph->SetCode(code);
        return glyph;
    }
    void AddText(const std::u16string& text)
    {
        for (char16_t c : text)
            box->AddItem(Glyph(c));
    }

    void EndLine() { box->AddItem(new CRenderControl(0xF5D2, 0)); }

    TestController controller;
    TestScreen screen;
    std::shared_ptr<gfx::Bitmap> page;
    CRenderTextBox* box = nullptr;
};

TEST_F(TextBoxPixelTest, VerticalParagraphWithKomas)
{
    // First line: 縦書きの「Lectoria」を、
    AddText(u"縦書きの「");
    box->AddItem(new CRenderControl(PseudoCode::kBeginWord, 0));
    AddText(u"Lectoria");
    box->AddItem(new CRenderControl(PseudoCode::kEndWord, 0));
    AddText(u"」を、");
    EndLine();

    // Second line: 枠 in a box koma, then 平成12年 with the digits set across the line.
    box->AddItem(new CRenderCtrlValue(0xF5C6, 0, 0x10));
    AddText(u"枠");
    box->AddItem(new CRenderControl(0xF5C7, 0));
    AddText(u"で囲み平成");
    auto* yokomoji = new CRenderKomaYokomoji;
    yokomoji->AttachToBlock(box);
    yokomoji->m_availableLength = kSize;
    box->PushOpenKoma(yokomoji);
    yokomoji->BeginRun();
    AddText(u"123");
    yokomoji->EndRun();
    box->PopOpenKoma();
    yokomoji->Layout();
    box->AddItem(yokomoji);
    AddText(u"年。");
    EndLine();

    EXPECT_EQ(yokomoji->m_layoutRect.right - yokomoji->m_layoutRect.left, kSize) << "three digits squeezed to the column";
    EXPECT_EQ(yokomoji->m_font.flags & SRenderFont::kVertical, 0);

    manager.SelectDefaultFont();
    EXPECT_EQ(box->Draw(0), 0u);
    const std::string path = std::string(KVF_TEST_OUTPUT_DIR) + "/text-box-komas.png";
    ASSERT_EQ(page->SavePng(path), gfx::Status::Ok) << path;

    // Ink in both columns, the first one at the right; nothing beyond the second.
    auto inkInColumn = [&](int left, int right) {
        int ink = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = left; x < right; ++x)
                ink += IsWhite(*page, x, y) ? 0 : 1;
        return ink;
    };
    EXPECT_GT(inkInColumn(kWidth - kPitch - 6, kWidth), 500);
    EXPECT_GT(inkInColumn(kWidth - 2 * kPitch - 6, kWidth - kPitch - 6), 500);
    EXPECT_EQ(inkInColumn(0, kWidth - 3 * kPitch), 0);
}

} // namespace
