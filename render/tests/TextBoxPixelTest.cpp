// Short vertical paragraphs with word, box, yokomoji, ruby and emphasis-dot komas and kinsoku, set
// in a text box and drawn by the drawing manager into PNGs for a reader to look at.
#include "ElementText.h"
#include "PixelPageFixture.h"
#include "bookfile/KVFTagCodes.h"

#include "render/RenderControls.h"
#include "render/RenderKoma.h"
#include "render/RenderKomaRuby.h"
#include "render/RenderTextBox.h"

#include <string>
#include <vector>

#ifndef KVF_TEST_OUTPUT_DIR
#define KVF_TEST_OUTPUT_DIR "."
#endif

namespace {

constexpr int kSize = 24; // font size, pixels
constexpr int kPitch = 36; // line pitch
constexpr int kWidth = 3 * kPitch + 24;
constexpr int kHeight = 16 * kSize;

class TextBoxPixelTest : public VerticalTextPageTest {
protected:
    void SetUp() override { StartTextPage(kWidth, kHeight, kSize, kPitch); }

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

    void EndLine() { box->AddItem(new CRenderControl(KVF_TAG_LINE_END, 0)); }

    // Sets the pending line as one vertical line whose axis lies `axis` pixels from the left and
    // moves it into the box by hand, so a test can put a line at a column of its choosing.
    void PlaceLine(LONG axis)
    {
        LONG y = kSize / 2;
        while (!box->m_pendingLine.IsEmpty()) {
            CRenderItem* item = box->m_pendingLine.RemoveHead();
            if (CRenderCharactor* glyph = AsGlyph(item)) {
                glyph->m_angle = box->m_nekaseAngle;
                glyph->Measure();
            }
            if (CRenderWindow* w = AsWindow(item)) {
                const LONG height = w->m_layoutRect.bottom - w->m_layoutRect.top;
                const LONG width = w->m_layoutRect.right - w->m_layoutRect.left;
                RECT at = Rect(axis - w->GetExtentBeforeAxis(), y, 0, 0);
                at.right = at.left + width;
                at.bottom = at.top + height;
                w->SetLayoutRect(at);
                w->SetHitRect(Rect(axis - kPitch / 2, y, axis + kPitch / 2, y + height));
                y += height;
            }
            box->m_children.AddTail(item);
        }
    }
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
    box->AddItem(new CRenderCtrlValue(KVF_TAG_BOX_KOMA_BEGIN, 0, 0x10));
    AddText(u"枠");
    box->AddItem(new CRenderControl(KVF_TAG_BOX_KOMA_END, 0));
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

    EXPECT_EQ(yokomoji->m_layoutRect.right - yokomoji->m_layoutRect.left, kSize)
        << "three digits squeezed to the column";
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

// Two paragraphs set by the line builder, with line breaks that meet the kinsoku rules: no
// closing bracket or stop begins a column, no opening bracket ends one.
TEST_F(TextBoxPixelTest, VerticalParagraphsWithKinsoku)
{
    constexpr int kColumns = 12;
    constexpr int kBoxWidth = kColumns * kPitch + 12;
    page = White(kBoxWidth, kHeight);
    SetFirstDrawTarget(page.get());
    box->m_layoutRect = box->m_hitRect = box->m_contentRect = Rect(0, 0, kBoxWidth, kHeight);
    box->m_textAttr->parIndent = kSize;
    box->m_yOffset = kSize;

    const std::u16string paragraphs[] = {
        u"吾輩は猫である。名前はまだ無い。どこで生れたか頓と見当がつかぬ。何でも薄暗い所でニャーニャー泣いて"
        u"いた事だけは記憶している。吾輩はここで始めて人間を見た「書生」という、人間中で一番獰悪な種族であったそうだ。",
        u"この書生というのは時々我々を捕えて煮て食うという話である「しかし」その当時は何という考もなかった。"};
    for (const std::u16string& paragraph : paragraphs) {
        ElementText text(paragraph);
        const ElementText::Fed fed = text.Feed(box);
        ASSERT_TRUE(fed.ended);
        ASSERT_FALSE(fed.full);
        EndLine();
        ElementText::Forget(box);
    }

    // Columns as text, with the bottom of their last glyph.
    std::vector<std::u16string> columns;
    std::vector<LONG> ends;
    for (POSITION pos = box->m_children.GetHeadPosition(); pos;) {
        CRenderItem* item = box->m_children.GetNext(pos);
        if (CRenderControl* c = AsControl(item); c && c->m_code == PseudoCode::kLineHead) {
            columns.emplace_back();
            ends.push_back(0);
        } else if (CRenderCharactor* g = AsGlyph(item)) {
            columns.back() += static_cast<char16_t>(g->m_code);
            ends.back() = g->m_layoutRect.bottom;
        }
    }
    ASSERT_GE(columns.size(), 6u);
    ASSERT_LE(columns.size(), static_cast<size_t>(kColumns));
    int shortColumns = 0;
    for (size_t i = 0; i < columns.size(); ++i) {
        const std::u16string& column = columns[i];
        EXPECT_EQ(std::u16string(u"、。」ー").find(column.front()), std::u16string::npos) << "column " << i;
        EXPECT_NE(column.back(), u'「') << "column " << i;
        const bool paragraphEnd = column.back() == u'。' && (i + 1 == columns.size() || columns[i + 1].size() < 16);
        if (column.size() < 16)
            ++shortColumns;
        if (!paragraphEnd && i + 1 < columns.size() && column.size() != 17) {
            EXPECT_EQ(ends[i], kHeight) << "a justified column ends flush, column " << i;
        }
    }
    EXPECT_GE(shortColumns, 2) << "kinsoku moved items to the next column";
    // Columns run from right to left.
    EXPECT_GT(box->m_linePositions.front(), box->m_linePositions.back());

    manager.SelectDefaultFont();
    EXPECT_EQ(box->Draw(0), 0u);
    const std::string path = std::string(KVF_TEST_OUTPUT_DIR) + "/text-box-kinsoku.png";
    ASSERT_EQ(page->SavePng(path), gfx::Status::Ok) << path;
}

// Two vertical lines: 漢字 with its reading かんじ, の, 強調 with sesame dots, 。; then 東京 with
// a reading longer than its base, へ行く。 The readings and dots stand at the right of their
// base, at half size, centred on it.
TEST_F(TextBoxPixelTest, VerticalRubyAndEmphasisDots)
{
    box->m_textAttr->rubyAlign = CRenderKomaRuby::kAlignCentre;
    box->m_textAttr->rubyOverhang = 0;
    box->m_textAttr->empDotsPosition = 1;
    box->m_textAttr->empDots = new SRenderEmpDotsCode;
    box->m_textAttr->empDots->dotCode = 0xFE45; // sesame dot
    auto ruby = [&](const std::u16string& base, const std::u16string& reading) {
        box->AddItem(new CRenderControl(KVF_TAG_RUBY_BEGIN, 0));
        AddText(base);
        box->AddItem(new CRenderControl(KVF_TAG_RUBY_BASE, 0));
        box->AddItem(new CRenderControl(KVF_TAG_RUBY_TEXT, 0));
        AddText(reading);
        box->AddItem(new CRenderControl(KVF_TAG_RUBY_END, 0));
    };
    auto dotted = [&](const std::u16string& text) {
        for (char16_t c : text) {
            auto* koma = new CRenderKomaEmpDotChar;
            koma->AttachToBlock(box);
            koma->BuildDotGlyph();
            koma->AddItem(Glyph(c));
            koma->Layout();
            box->AddItem(koma);
        }
    };
    constexpr LONG kRubyPitch = 44;
    constexpr LONG kFirstAxis = kWidth - 4 - kSize; // room for the reading at the right
    constexpr LONG kSecondAxis = kFirstAxis - kRubyPitch;
    ruby(u"漢字", u"かんじ");
    AddText(u"の");
    dotted(u"強調");
    AddText(u"。");
    PlaceLine(kFirstAxis);
    ruby(u"東京", u"とうきょう");
    AddText(u"へ行く。");
    PlaceLine(kSecondAxis);

    manager.SelectDefaultFont();
    EXPECT_EQ(box->Draw(0), 0u);
    const std::string path = std::string(KVF_TEST_OUTPUT_DIR) + "/text-box-ruby.png";
    ASSERT_EQ(page->SavePng(path), gfx::Status::Ok) << path;

    // The first and last row with ink in a strip of columns, within rows [top, bottom).
    auto inkRows = [&](int left, int right, int top, int bottom) {
        int first = -1, last = -1;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                if (!IsWhite(*page, x, y)) {
                    first = first < 0 ? y : first;
                    last = y;
                }
        return std::pair{first, last};
    };
    const int half = kSize / 2;
    // The reading of 漢字 (rows 12-60) lies in the strip right of the base, centred on it.
    const auto [rubyTop, rubyBottom] = inkRows(kFirstAxis + half + 1, kFirstAxis + kSize, 0, 84);
    ASSERT_GE(rubyTop, 0) << "the reading is drawn";
    EXPECT_GE(rubyTop, 12 + 4);
    EXPECT_LE(rubyBottom, 60 - 4);
    EXPECT_NEAR((rubyTop + rubyBottom) / 2.0, 36, 4) << "centred on its two base glyphs";
    // A sesame dot beside each of 強 (rows 84-108) and 調 (108-132), at the middle of its glyph.
    for (int top : {84, 108}) {
        const auto [dotTop, dotBottom] = inkRows(kFirstAxis + half + 1, kFirstAxis + kSize, top, top + kSize);
        ASSERT_GE(dotTop, 0) << "a dot beside the glyph at " << top;
        EXPECT_NEAR((dotTop + dotBottom) / 2.0, top + half, 4);
        EXPECT_LE(dotBottom - dotTop, half) << "a half-size mark";
    }
    // The reading of 東京 is longer than its base: the koma makes room for it, and the base
    // stays centred on it.
    const auto [longTop, longBottom] = inkRows(kSecondAxis + half + 1, kSecondAxis + kSize, 0, 90);
    ASSERT_GE(longTop, 0);
    const auto [baseTop, baseBottom] = inkRows(kSecondAxis - half, kSecondAxis + half, 0, 72);
    EXPECT_LT(longTop, baseTop) << "the reading begins above its base";
    EXPECT_GT(longBottom, baseBottom);
    EXPECT_NEAR((longTop + longBottom) / 2.0, (baseTop + baseBottom) / 2.0, 4);
    // Nothing reaches the page's right edge or the base column of the line before.
    EXPECT_EQ(inkRows(kWidth - 3, kWidth, 0, kHeight).first, -1);
    EXPECT_EQ(inkRows(kSecondAxis + kSize + 1, kFirstAxis - half - 1, 0, kHeight).first, -1)
        << "the second line's reading stays clear of the first line";
}

} // namespace
