// Scrapbooks the engine wrote, laid out and drawn as the reader shows them: the list page holds a
// row of a button and a label for every picture scrap, and a picture page shows the kept picture
// whole.
#include "bookfile/KVFObject.h"
#include "bookfile/KVFReader.h"
#include "page/HeadlessView.h"
#include "page/RenderScreen.h"
#include "page/ScreenViewManager.h"
#include "platform/graphics/Bitmap.h"
#include "render/KVFBmpMemManager.h"
#include "render/RenderContainer.h"
#include "render/RenderState.h"
#include "render/RenderStatus.h"
#include "scrapbook/ScrapEngine.h"
#include "scrapbook/tests/ScrapTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kUnit = 7200;
constexpr int kBandRows = 40;

// The reader's picture of a page: white, with a black band along its bottom edge.
std::vector<BYTE> PageWithBottomBand()
{
    std::vector<BYTE> bmp = Bmp32(600, 800, 255, 255, 255);
    for (size_t i = 0; i < size_t(600) * kBandRows; ++i) // rows are stored bottom-up
        bmp[54 + 4 * i] = bmp[55 + 4 * i] = bmp[56 + 4 * i] = 0;
    return bmp;
}

// The scrapbook opened through the real reader and laid out in a 600 x 800 pane at 100 %.
class ScrapbookView {
public:
    explicit ScrapbookView(const std::string& path)
    {
        EXPECT_TRUE(m_reader.Open(path.c_str(), TRUE));
        ResetRenderGlobals();
        m_view.m_leftToRight = m_reader.m_pBookHeader->layoutFlags == 1;
        m_manager = std::make_unique<CKVFBmpMemManager>(&m_view);
        m_manager->CacheFlags = m_view.m_leftToRight ? 0 : 2;
        m_view.m_controller = &m_controller;
        m_controller.Initialize(&m_view, &m_reader, m_manager.get(), SIZE{600, 800}, TRUE, nullptr, nullptr);
    }
    ~ScrapbookView()
    {
        m_view.m_controller = nullptr;
        m_controller.Reset();
        ResetRenderGlobals();
    }

    CScreenViewManager& Controller() { return m_controller; }
    // The screens of the pair on show that are not blank.
    std::vector<CRenderScreen*> Shown()
    {
        std::vector<CRenderScreen*> out;
        for (CRenderScreen* s : {m_controller.FirstScreen(), m_controller.SecondScreen()})
            if (s != nullptr && !(s->m_flags & RENDER_SCREEN_BLANK))
                out.push_back(s);
        return out;
    }
    std::u16string Text(CRenderScreen* screen)
    {
        std::u16string text(1 << 14, u'\0');
        m_controller.CopyScreenText(screen, text.data(), DWORD(text.size()));
        text.resize(std::char_traits<char16_t>::length(text.c_str()));
        return text;
    }

private:
    CKVFReader m_reader;
    CHeadlessView m_view;
    std::unique_ptr<CKVFBmpMemManager> m_manager;
    CScreenViewManager m_controller;
};

std::vector<CRenderBlock*> BoxesOf(CRenderScreen* screen, WORD kind)
{
    std::vector<CRenderBlock*> out;
    SRenderWalk walk;
    screen->BeginItemWalk(walk);
    while (CRenderItem* item = screen->NextWalkItem(walk))
        if (CRenderBlock* block = AsBlock(item); block != nullptr && block->m_blockKind == kind)
            out.push_back(block);
    return out;
}

size_t Count(const std::u16string& text, const std::u16string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::u16string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

void AddPictures(int count)
{
    const std::vector<BYTE> bmp = PageWithBottomBand();
    for (int i = 0; i < count; ++i) {
        ScrapPicture picture;
        picture.bytes = bmp.data();
        picture.length = DWORD(bmp.size());
        ASSERT_GT(ScrapAdd(u"猫の本", 6, 10, 0, 0, 0, 0, &picture), 0);
    }
}

TEST(ScrapbookLayoutTest, TheListPageShowsAButtonAndALabelForEveryScrapOnOneScreen)
{
    ScrapTestEnvironment environment;
    AddPictures(3);
    ScrapbookView view(environment.LivePath());
    ASSERT_TRUE(view.Controller().OpenBook(nullptr));
    const std::vector<CRenderScreen*> shown = view.Shown();
    ASSERT_EQ(shown.size(), 1u);
    const std::u16string text = view.Text(shown[0]);
    EXPECT_EQ(Count(text, u"『猫の本』"), 3u) << std::string(text.begin(), text.end());
    EXPECT_EQ(Count(text, u"2004/ 4/ 9"), 3u);

    // Each button lies at its own label's row, above it and at the size of its faces.
    const std::vector<CRenderBlock*> buttons = BoxesOf(shown[0], BlockKind::kButtonBox);
    ASSERT_EQ(buttons.size(), 3u);
    for (size_t i = 0; i < buttons.size(); ++i) {
        SCOPED_TRACE(i);
        const RECT& r = buttons[i]->m_layoutRect;
        EXPECT_EQ(r.right - r.left, 64 * kUnit);
        EXPECT_EQ(r.bottom - r.top, 24 * kUnit);
        if (i > 0) {
            EXPECT_GT(r.top, buttons[i - 1]->m_layoutRect.bottom + 24 * kUnit) << "a label row between buttons";
        }
    }
    // Nothing of the page is left for another pair.
    EXPECT_FALSE(view.Controller().StepForward(view.Controller().m_screens, view.Controller().m_current));
}

TEST(ScrapbookLayoutTest, APicturePageShowsTheKeptPictureWhole)
{
    ScrapTestEnvironment environment;
    AddPictures(1);
    const std::vector<BYTE> file = ReadWholeFile(environment.LivePath());
    DWORD picturePage = 0;
    for (const Entry& entry : Table(file))
        if (entry.id != kScrapbookListPage && LoadLE16(&file[entry.offset + 6]) == KVF_TYPE_PAGE)
            picturePage = entry.id;
    ASSERT_NE(picturePage, 0u);

    ScrapbookView view(environment.LivePath());
    ASSERT_TRUE(view.Controller().OpenBook(nullptr));
    SRenderLocation at{};
    at.pageId = picturePage;
    ASSERT_TRUE(view.Controller().JumpToLocation(at));
    const std::vector<CRenderScreen*> shown = view.Shown();
    ASSERT_EQ(shown.size(), 1u);
    const std::vector<CRenderBlock*> pictures = BoxesOf(shown[0], BlockKind::kImageBox);
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_EQ(RECT(pictures[0]->m_layoutRect), RECT({0, 0, 600 * kUnit, 800 * kUnit}));

    // The band along the picture's bottom edge is drawn across the pane that shows the page (the
    // panes' order follows the page progression; the other one is blank).
    int dark = 0;
    for (const gfx::Bitmap* pane : {view.Controller().m_firstBitmap.get(), view.Controller().m_secondBitmap.get()})
        for (int x = 0; pane != nullptr && x < 600; x += 10) {
            gfx::ARGB colour = 0;
            pane->GetPixel(x, 800 - kBandRows / 2, &colour);
            dark += (colour & 0xFF) < 0x40 ? 1 : 0;
        }
    EXPECT_EQ(dark, 60);
}

} // namespace
