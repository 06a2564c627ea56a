// A whole page of a builder book through the element list, the screen's placement and the koma and
// button tag handlers: a ruby, emphasis dots, a plot text with its own small text box, a plot whose
// object is missing and stands as its text, and a button range, in one vertical text box.
#include "page/tests/PaginatedPageFixtures.h"

#include "bookfile/KVFTagCodes.h"
#include "render/RenderButtonInfo.h"
#include "render/RenderContentsPanel.h"
#include "render/RenderKomaPlot.h"
#include "render/RenderKomaRuby.h"
#include "tests/support/BlockObjectWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr DWORD kPage = 10;

class TagsKomaPageTest : public PaginatedPageTest {
protected:
    // Lays the page out on one screen, feeding each element as the pagination loop does; the
    // screen, or null when a status other than a placement came back.
    CRenderScreen* LayOut()
    {
        reader = book.Open();
        SetBookReader(reader.get());
        paginator.Init(reader.get(), &manager);
        attr = paginator.CreateScreenAttr(kPage, 0, 100);
        if (!attr)
            return nullptr;
        attr->AddRef();
        CRenderScreen* screen = paginator.CreateScreen(screens, 0, kPage, attr);
        head = paginator.BuildPageElements(kPage);
        if (!screen || !head)
            return nullptr;
        for (SRenderElementNode* node = head; node; node = node->next) {
            SRenderElement* e = node->element;
            e->node = node;
            DWORD status = screen->ProcessElement(e);
            if (status == RenderStatus::kLineCommitted)
                status = screen->ProcessElement(e);
            statuses.push_back(status);
        }
        return screen;
    }

    std::vector<DWORD> statuses;
};

} // namespace

TEST_F(TagsKomaPageTest, APageOfKomasAndAButtonIsLaidOutThroughTheHandlers)
{
    book.Add(ObjectWriter(kPage, KVF_TYPE_PAGE).Stream(TagWriter().Tag(KVF_TAG_LINK, 20).bytes()));
    book.Add(ObjectWriter(20, KVF_TYPE_BLOCK).Stream(BlockContentStream(21)));
    book.Add(ObjectWriter(21, KVF_TYPE_TEXT)
                 .Stream(TagWriter()
                             .Tag(KVF_TAG_RUBY_GROUP_BEGIN)
                             .Tag(KVF_TAG_RUBY_BEGIN)
                             .Tag(KVF_TAG_RUBY_BASE)
                             .Chars(u"漢字")
                             .Tag(KVF_TAG_RUBY_TEXT)
                             .Chars(u"かんじ")
                             .Tag(KVF_TAG_RUBY_END)
                             .Tag(KVF_TAG_RUBY_GROUP_END)
                             .Tag(KVF_TAG_EMP_DOTS_BEGIN)
                             .Chars(u"強調")
                             .Tag(KVF_TAG_EMP_DOTS_END)
                             .Tag(KVF_TAG_PLOT_TEXT, PlotTextParameter(200, 22))
                             .Plot(1, 1, 998, 0, u"代替")
                             .Tag(KVF_TAG_BUTTON_BEGIN, 5)
                             .Chars(u"東京")
                             .Tag(KVF_TAG_BUTTON_END)
                             .Tag(KVF_TAG_LINE_END)
                             .bytes()));
    book.Add(ObjectWriter(22, KVF_TYPE_TEXT).Stream(TagWriter().Chars(u"注").bytes()));
    CRenderScreen* screen = LayOut();
    ASSERT_NE(screen, nullptr);
    for (size_t i = 0; i < statuses.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(statuses[i] == 0 || (statuses[i] & RenderStatus::kAccepted)) << std::hex << statuses[i];
    }

    int rubies = 0, dots = 0, plotTexts = 0;
    std::u16string glyphs;
    Walk(screen->m_contentsPanel, [&](CRenderItem* item) {
        if (CRenderKoma* koma = AsKoma(item)) {
            if (koma->m_komaKind == KomaKind::kRuby)
                ++(static_cast<CRenderKomaRuby*>(koma)->m_empDotFlag ? dots : rubies);
            if (koma->m_komaKind == KomaKind::kPlot && static_cast<CRenderKomaPlot*>(koma)->m_textFlag)
                ++plotTexts;
        } else if (CRenderCharactor* g = AsGlyph(item)) {
            glyphs += g->m_code;
        }
    });
    EXPECT_EQ(rubies, 1);
    EXPECT_EQ(dots, 2);
    EXPECT_EQ(plotTexts, 1);
    EXPECT_EQ(glyphs, u"漢字強調注代替東京") << "base glyphs in reading order, the plot text's own, the fallback";
    EXPECT_EQ(screen->m_nestingDepth, 0);
    ASSERT_EQ(screen->m_contentsPanel->m_buttons.GetCount(), 1);
    EXPECT_EQ(screen->m_contentsPanel->m_buttons.GetHead()->m_objectId, 5u);
    EXPECT_EQ(screen->m_contentsPanel->m_buttons.GetHead()->m_parts.GetCount(), 2);
}
