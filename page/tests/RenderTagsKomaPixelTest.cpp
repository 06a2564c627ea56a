// A vertical page set through the tag handlers of komas and buttons and drawn by the drawing
// manager into a PNG for a reader to look at: ruby, emphasis dots, a yokomoji, an auto-spaced
// name and a button range, three lines from right to left.
#include "bookfile/KVFTagCodes.h"
#include "page/RenderScreen.h"
#include "page/tests/TagsFixtures.h"

#include "render/RenderButtonInfo.h"
#include "render/RenderContentsPanel.h"
#include "render/RenderKomaRuby.h"
#include "render/RenderState.h"
#include "render/RenderTextBox.h"
#include "render/tests/PixelPageFixture.h"

#include <memory>
#include <string>

#ifndef KVF_TEST_OUTPUT_DIR
#define KVF_TEST_OUTPUT_DIR "."
#endif

namespace {

constexpr int kSize = 24; // font size, pixels
constexpr int kPitch = 40; // line pitch
constexpr int kWidth = 3 * kPitch + 24;
constexpr int kHeight = 12 * kSize;

class TagsKomaPixelTest : public VerticalTextPageTest {
protected:
    void SetUp() override
    {
        StartPage(kWidth, kHeight);

        screen = std::make_unique<CRenderScreen>();
        panel = new CRenderContentsPanel(WritingDirection::kVertical);
        panel->m_parent = screen.get();
        screen->m_contentsPanel = panel;
        screen->m_currentContainer = panel;

        box = new CRenderTextBox(WritingDirection::kVertical);
        panel->CRenderContainer::AddItem(box);
        panel->SetInsertionBlock(box, true);
        CRenderTextAttr* attr = NewTextAttr(kSize, kPitch);
        attr->rubyAlign = CRenderKomaRuby::kAlignCentre;
        attr->rubyOverhang = 0;
        attr->empDotsPosition = 1;
        attr->empDots = new SRenderEmpDotsCode;
        attr->empDots->dotCode = 0xFE45; // sesame dot
        box->SetAttr(attr);
        box->m_layoutRect = box->m_hitRect = box->m_contentRect = Rect(0, 0, kWidth, kHeight);
        box->m_active = 1;
        box->m_font.size = kSize;
        box->m_font.flags = SRenderFont::kVertical;
        box->m_font.SetFace(u"IPAMincho");
        box->m_pen.width = 1;
        manager.SelectFont(&box->m_font, TRUE);
    }
    void TearDown() override
    {
        screen.reset();
        PixelPageTest::TearDown();
    }

    DWORD Tag(WORD code, uintptr_t extra = 0)
    {
        return screen->DispatchTag(&elements.Make(RENDER_ELEMENT_TAG, code, extra));
    }
    void Chars(const std::u16string& text)
    {
        for (char16_t c : text) {
            SRenderElement& e = elements.Make(RENDER_ELEMENT_CHARACTER, c);
            if (screen->ProcessCharacter(&e) == RenderStatus::kLineCommitted)
                screen->ProcessCharacter(&e);
        }
    }

    // The first and last row with ink in a strip of columns.
    std::pair<int, int> InkRows(int left, int right) const
    {
        int first = -1, last = -1;
        for (int y = 0; y < kHeight; ++y)
            for (int x = left; x < right; ++x)
                if (!IsWhite(*page, x, y)) {
                    first = first < 0 ? y : first;
                    last = y;
                }
        return {first, last};
    }

    // The page's own screen, in place of the fixture's test screen.
    std::unique_ptr<CRenderScreen> screen;
    CRenderContentsPanel* panel = nullptr;
    CRenderTextBox* box = nullptr;
    Elements elements;
};

} // namespace

TEST_F(TagsKomaPixelTest, RubyDotsYokomojiSpacingAndAButtonInThreeLines)
{
    // 漢字 read かんじ, の, 強調 with dots, 。
    Tag(KVF_TAG_RUBY_GROUP_BEGIN);
    Tag(KVF_TAG_RUBY_BEGIN);
    Tag(KVF_TAG_RUBY_BASE);
    Chars(u"漢字");
    Tag(KVF_TAG_RUBY_TEXT);
    Chars(u"かんじ");
    Tag(KVF_TAG_RUBY_END);
    Tag(KVF_TAG_RUBY_GROUP_END);
    Chars(u"の");
    Tag(KVF_TAG_EMP_DOTS_BEGIN);
    Chars(u"強調");
    Tag(KVF_TAG_EMP_DOTS_END);
    Chars(u"。");
    Tag(KVF_TAG_LINE_END);
    // 12 set across the line, 月, then a link over 東京へ.
    Tag(KVF_TAG_YOKOMOJI_BEGIN);
    Chars(u"12");
    Tag(KVF_TAG_YOKOMOJI_END);
    Chars(u"月");
    Tag(KVF_TAG_BUTTON_BEGIN, 5);
    Chars(u"東京へ");
    Tag(KVF_TAG_BUTTON_END);
    Tag(KVF_TAG_LINE_END);
    // 山田 spread over three cells, then 様.
    Tag(KVF_TAG_AUTO_SPACING_BEGIN, 3);
    Chars(u"山田");
    Tag(KVF_TAG_AUTO_SPACING_END);
    Chars(u"様");
    Tag(KVF_TAG_LINE_END);
    ASSERT_EQ(panel->m_buttons.GetCount(), 1);
    EXPECT_EQ(panel->m_buttons.GetHead()->m_parts.GetCount(), 3);

    manager.SelectDefaultFont();
    EXPECT_EQ(box->Draw(0), 0u);
    const std::string path = std::string(KVF_TEST_OUTPUT_DIR) + "/tags-koma-page.png";
    ASSERT_EQ(page->SavePng(path), gfx::Status::Ok) << path;

    // Three lines of ink from right to left, each starting at the head of its column.
    const int columns[3][2] = {
        {kWidth - kPitch, kWidth}, {kWidth - 2 * kPitch, kWidth - kPitch}, {0, kWidth - 2 * kPitch}};
    int lengths[3];
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        auto [first, last] = InkRows(columns[i][0], columns[i][1]);
        ASSERT_GE(first, 0) << "a line with ink";
        EXPECT_LT(first, kSize / 2);
        lengths[i] = last - first;
    }
    EXPECT_GT(lengths[0], 5 * kSize) << "漢字の強調。";
    EXPECT_GT(lengths[2], 3 * kSize) << "three cells and 様";
    EXPECT_LT(lengths[2], 5 * kSize);
}
