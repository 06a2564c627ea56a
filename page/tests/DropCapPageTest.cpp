// A drop cap on a builder-book page read with the real reader: the tags become the drop cap's
// controls, the screen hands them with the text to the block's text box, and the big character
// stands over three vertical lines set below it.
#include "page/tests/PaginatedPageFixtures.h"

#include "bookfile/KVFTagCodes.h"
#include "render/RenderContentsPanel.h"
#include "tests/support/BlockObjectWriter.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr LONG U = CRenderScreenAttr::kUnit;
constexpr DWORD kPageId = 10;
constexpr LONG kPageHeight = 150; // some 30 characters to a line

class DropCapPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetRenderGlobals();
        book.builder.bookHeader.pageWidth = 600;
        book.builder.bookHeader.pageHeight = kPageHeight;
    }
    void TearDown() override
    {
        screen.reset();
        if (attr)
            attr->Release();
        CRenderPaginator::FreeElements(&head);
        ResetRenderGlobals();
    }

    // A page with one vertical block whose text is `stream`; read and given a screen.
    void Open(const TagWriter& stream)
    {
        ObjectWriter page(kPageId, KVF_TYPE_PAGE);
        page.Stream(TagWriter().Tag(KVF_TAG_LINK, 20).bytes());
        book.Add(page);
        book.Add(ObjectWriter(20, KVF_TYPE_BLOCK)
                     .Tag(KVF_TAG_DIRECTION, WritingDirection::kVertical)
                     .Stream(BlockContentStream(21)));
        book.Add(ObjectWriter(21, KVF_TYPE_TEXT).Stream(stream.bytes()));
        reader = book.Open();
        SetBookReader(reader.get());
        SetDrawContext(&manager);
        paginator.Init(reader.get(), &manager);
        head = paginator.BuildPageElements(kPageId);
        ASSERT_NE(head, nullptr);
        attr = LoadPageScreenAttr(reader.get(), kPageId);
        ASSERT_NE(attr, nullptr);
        screen = std::make_unique<CRenderScreen>();
        screen->SetLayoutRect(RECT{0, 0, 600 * U, kPageHeight * U});
        screen->m_pageId = kPageId;
        ASSERT_EQ(screen->BeginPage(1, attr), 1);
    }

    // Feeds the element list as the pagination does within one screen: after a line break the
    // layout goes on at the element the text box names.
    void Feed()
    {
        SRenderElementNode* node = head;
        for (int steps = 0; node && steps < 10000; ++steps) {
            node->element->node = node;
            const DWORD status = screen->ProcessElement(node->element);
            ASSERT_FALSE(RenderStatus::IsNegative(status)) << std::hex << status;
            const bool resumes = (status & RenderStatus::kTakenBack) ||
                                 ((status & RenderStatus::kLineCommitted) && !(status & RenderStatus::kSqueezed));
            SRenderElementNode* stop = resumes ? GetStopElement() : nullptr;
            SetStopElement(nullptr);
            node = stop ? stop : node->next;
        }
        EXPECT_EQ(node, nullptr) << "layout ends";
    }

    ReaderTestBook book;
    std::unique_ptr<CKVFReader> reader;
    CKVFBmpMemManager manager{nullptr};
    CRenderPaginator paginator;
    SRenderElementNode* head = nullptr;
    CRenderScreenAttr* attr = nullptr;
    std::unique_ptr<CRenderScreen> screen;
};

} // namespace

TEST_F(DropCapPageTest, BigCharacterStandsOverThreeLinesSetBelowIt)
{
    std::u16string text;
    for (int i = 0; i < 8; ++i)
        text += u"吾輩は猫である。名前はまだ無い。";
    TagWriter stream;
    stream.Tag(KVF_TAG_DROP_CAP_BEGIN, 3).Chars(u"吾").Tag(KVF_TAG_DROP_CAP_END).Chars(text).Tag(KVF_TAG_LINE_END);
    Open(stream);
    Feed();

    CRenderTextBox* box = FindFirstTextBox(screen->m_contentsPanel);
    ASSERT_NE(box, nullptr);
    std::vector<std::vector<CRenderParts*>> lines;
    for (POSITION pos = box->m_children.GetHeadPosition(); pos;) {
        CRenderItem* item = box->m_children.GetNext(pos);
        if (CRenderControl* c = AsControl(item); c && c->m_code == PseudoCode::kLineHead)
            lines.emplace_back();
        else if (CRenderParts* p = AsParts(item); p && !lines.empty())
            lines.back().push_back(p);
    }
    ASSERT_GE(lines.size(), 5u);
    ASSERT_EQ(lines[0].size(), 1u);
    const RECT big = lines[0][0]->m_layoutRect;
    const LONG skip = box->m_textAttr->baseLineSkip;
    EXPECT_EQ(big.bottom - big.top, std::min(3 * skip, box->GetLineLength())) << "three lines high";
    RECT col;
    box->GetContentRect(col);
    for (size_t i = 1; i <= 3; ++i) {
        SCOPED_TRACE(testing::Message() << "line " << i);
        EXPECT_GE(lines[i].front()->m_layoutRect.top, big.bottom);
        EXPECT_GT(lines[i].front()->m_layoutRect.left, big.left);
        EXPECT_LT(lines[i].front()->m_layoutRect.right, big.right);
    }
    // Centred across the three lines below it; the fourth line starts at the top again.
    const LONG bigCentre = big.left + big.right;
    const LONG linesCentre = lines[3][0]->m_hitRect.left + lines[1][0]->m_hitRect.right;
    EXPECT_LE(std::abs(bigCentre - linesCentre), 2);
    EXPECT_EQ(lines[4].front()->m_layoutRect.top, col.top);
    EXPECT_LT(lines[4].front()->m_layoutRect.right, big.left);
}
