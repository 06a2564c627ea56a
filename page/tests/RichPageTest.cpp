// A page holding one of every kind of object, laid out by the real paginator: every object's
// text is shown once, the header and footer panels hold theirs, and a text linked straight from
// the page, which no block holds and so cannot be placed, is passed over with the rest shown.
#include "PaginatedPageFixtures.h"

#include "render/RenderCanvas.h"
#include "render/RenderContentsPanel.h"
#include "render/RenderHeaderFooter.h"
#include "render/RenderImageBox.h"
#include "tests/support/RichPageWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace {

class RichPageTest : public PaginatedPageTest {
protected:
    // The characters under the container, in tree order.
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
    // The characters of every screen's contents, screen after screen, and the number of
    // pictures and canvases placed.
    void Collect()
    {
        shown.clear();
        for (POSITION pos = screens.GetHeadPosition(); pos;) {
            CRenderScreen* screen = screens.GetNext(pos);
            shown += Glyphs(screen->m_contentsPanel);
            Walk(screen->m_contentsPanel, [&](CRenderItem* item) {
                pictures += dynamic_cast<CRenderImageBox*>(item) != nullptr;
                canvases += dynamic_cast<CRenderCanvas*>(item) != nullptr;
            });
        }
    }
    static int Count(const std::u16string& text, const std::u16string& part)
    {
        int n = 0;
        for (size_t at = text.find(part); at != std::u16string::npos; at = text.find(part, at + part.size()))
            ++n;
        return n;
    }

    std::u16string shown;
    int pictures = 0;
    int canvases = 0;
};

TEST_F(RichPageTest, EveryObjectOfTheRichPageIsShownOnce)
{
    const RichPageBook rich = WriteRichPageBook(book.builder);
    ASSERT_GT(OpenAndPaginate(rich.page), 0) << "build error " << paginator.GetBuildError();
    EXPECT_EQ(paginator.GetBuildError(), 0u);
    Collect();
    for (const std::u16string part : {u"豊かな頁の始まり。", u"小さな頁", u"一つ目の組", u"二つ目の組",
                                      u"釦の前。押す。", u"窓の中の文", u"簡素な文"})
        EXPECT_EQ(Count(shown, part), 1);
    // The font's bytes are never read as text: nothing but the page's own characters is shown.
    EXPECT_EQ(shown.find(u'\u0100'), std::u16string::npos);
    EXPECT_EQ(canvases, 1);
    EXPECT_GE(pictures, 2) << "the canvas's picture and the button's";
    CRenderScreen* first = screens.GetHead();
    EXPECT_EQ(Glyphs(first->m_oddHeader), u"柱の見出し");
    EXPECT_EQ(Glyphs(first->m_oddFooter), u"一");
}

// A link that is refused (a block that links itself) and a text that no block holds are passed
// over, each reported once to the error sink, and the rest of the page is shown.
TEST_F(RichPageTest, ObjectsThatCannotBePlacedArePassedOverWithTheRestShown)
{
    struct Sink : IRenderErrorSink {
        void LayoutError(Kind kind, DWORD pageId, DWORD objectId, DWORD code) override
        {
            seen.push_back({kind, pageId, objectId, code});
        }
        std::vector<std::tuple<Kind, DWORD, DWORD, DWORD>> seen;
    } sink;
    const RichPageBook rich = WriteRichPageBook(book.builder, true);
    paginator.SetErrorSink(&sink);
    ASSERT_GT(OpenAndPaginate(rich.page), 0);
    paginator.SetErrorSink(nullptr);
    Collect();
    EXPECT_EQ(shown.find(u"宙に浮く文"), std::u16string::npos);
    for (const std::u16string part :
         {u"豊かな頁の始まり。", u"小さな頁", u"一つ目の組", u"二つ目の組", u"釦の前。押す。", u"簡素な文"})
        EXPECT_EQ(Count(shown, part), 1);
    using Seen = std::tuple<IRenderErrorSink::Kind, DWORD, DWORD, DWORD>;
    EXPECT_EQ(sink.seen, (std::vector<Seen>{{IRenderErrorSink::kRefusedLink, rich.page, rich.selfLinkingBlock, 8},
                                            {IRenderErrorSink::kPassedOver, rich.page, rich.bareText, 8}}));
}

} // namespace
