// The view controller on builder books: laying out at a location, the blank facing screen of a
// first page, windows, return locations, the current location, restoring a status, page geometry,
// zoom, the current page picture, and turning through a whole book and back.
#include "page/ScreenViewManager.h"

#include "bookfile/KVFBookAtr.h"
#include "bookfile/KVFTag.h"
#include "bookfile/tests/ReaderTestBook.h"
#include "page/HeadlessView.h"
#include "page/RenderScreen.h"
#include "page/RenderScreenAttr.h"
#include "platform/graphics/Bitmap.h"
#include "render/KVFBmpMemManager.h"
#include "render/RenderState.h"
#include "tests/support/BlockObjectWriter.h"
#include "tests/support/PagedBookWriter.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// A paragraph long enough to fill several screens of a 600 x 800 page at 100 %.
std::u16string LongText(int paragraphs)
{
    std::u16string text;
    for (int i = 0; i < paragraphs; ++i)
        text += u"吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。何でも薄暗いじめじめした所で"
                u"ニャーニャー泣いていた事だけは記憶している。";
    return text;
}

// A book of pages, each a block holding one text.
struct PagedBook {
    ReaderTestBook book;
    PagedBookWriter writer{book.builder};
    std::vector<DWORD> pages;

    DWORD TextPage(const std::u16string& text, DWORD parentTree = PagedBookWriter::kPageTreeId)
    {
        const DWORD block = writer.TextBlock(Utf16Bytes(text));
        const DWORD page = writer.Page({block}, parentTree);
        if (parentTree == PagedBookWriter::kPageTreeId)
            pages.push_back(page);
        return page;
    }
};

// The controller with the real reader and drawing manager and a headless view.
struct Viewer {
    explicit Viewer(PagedBook& paged, SIZE pane = {600, 800})
    {
        paged.writer.Finish();
        reader = paged.book.Open();
        ResetRenderGlobals();
        manager = std::make_unique<CKVFBmpMemManager>(&view);
        controller.Initialize(&view, reader.get(), manager.get(), pane, TRUE, nullptr, nullptr);
        view.m_controller = &controller;
    }
    ~Viewer()
    {
        controller.Reset();
        ResetRenderGlobals();
    }

    // The pages of the screens on show, first screen first; 0 for a blank screen.
    std::vector<DWORD> PairPages()
    {
        std::vector<DWORD> out;
        for (CRenderScreen* s : {controller.FirstScreen(), controller.SecondScreen()})
            if (s != nullptr)
                out.push_back((s->m_flags & RENDER_SCREEN_BLANK) ? 0 : s->m_pageId);
        return out;
    }

    CHeadlessView view;
    std::unique_ptr<CKVFReader> reader;
    std::unique_ptr<CKVFBmpMemManager> manager;
    CScreenViewManager controller;
};

SRenderLocation PageStart(DWORD page)
{
    SRenderLocation location{};
    location.pageId = page;
    return location;
}

}  // namespace

TEST(ScreenViewManagerTest, LayoutAtReusesThePageOnShowUnlessForced)
{
    PagedBook paged;
    const DWORD page = paged.TextPage(u"本文。");
    Viewer viewer(paged);
    ASSERT_TRUE(viewer.controller.OpenBook(nullptr));
    CRenderScreen* shown = viewer.controller.SecondScreen();
    ASSERT_NE(shown, nullptr);

    CScreenViewManager& c = viewer.controller;
    ASSERT_TRUE(c.LayoutAt(c.m_screens, c.m_current, PageStart(page), 100, FALSE, FALSE));
    EXPECT_EQ(c.SecondScreen(), shown);
    ASSERT_TRUE(c.LayoutAt(c.m_screens, c.m_current, PageStart(page), 100, TRUE, FALSE));
    EXPECT_NE(c.SecondScreen(), nullptr);
    EXPECT_EQ(c.SecondScreen()->m_pageId, page);
    // Another percentage lays the page out again.
    ASSERT_TRUE(c.LayoutAt(c.m_screens, c.m_current, PageStart(page), 125, FALSE, FALSE));
    EXPECT_EQ(c.SecondScreen()->m_attr->m_zoomPercent, 125);
}

TEST(ScreenViewManagerTest, AFirstPageFollowingOnGetsABlankFacingScreen)
{
    PagedBook paged;
    const DWORD first = paged.TextPage(u"一頁目。");
    paged.TextPage(u"二頁目。");
    Viewer viewer(paged);
    ASSERT_TRUE(viewer.controller.OpenBook(nullptr));
    EXPECT_EQ(viewer.PairPages(), (std::vector<DWORD>{0, first}));
    EXPECT_EQ(viewer.controller.FirstScreen()->m_side, 0);
    EXPECT_EQ(viewer.controller.SecondScreen()->m_side, 1);
    EXPECT_TRUE(viewer.controller.FirstScreen()->m_bookEnd);
}

TEST(ScreenViewManagerTest, TurningThroughTheBookAndBackShowsEveryPageOnceInOrder)
{
    PagedBook paged;
    for (int i = 0; i < 5; ++i)
        paged.TextPage(i == 2 ? LongText(12) : u"頁" + std::u16string(1, char16_t(u'一' + i)));
    Viewer viewer(paged);
    CScreenViewManager& c = viewer.controller;
    ASSERT_TRUE(c.OpenBook(nullptr));

    std::vector<DWORD> forward;
    std::vector<std::vector<DWORD>> pairs;
    for (int turn = 0; turn < 50; ++turn) {
        pairs.push_back(viewer.PairPages());
        for (DWORD p : pairs.back())
            if (p != 0 && (forward.empty() || forward.back() != p))
                forward.push_back(p);
        if (!c.StepForward(c.m_screens, c.m_current))
            break;
    }
    EXPECT_EQ(forward, paged.pages);
    // The long page fills more than one pair; the last pair ends on a blank screen when the book
    // ends on a first screen.
    EXPECT_GT(pairs.size(), 3u);

    std::vector<std::vector<DWORD>> backward{viewer.PairPages()};
    while (c.StepBackward(c.m_screens, c.m_current))
        backward.push_back(viewer.PairPages());
    std::reverse(backward.begin(), backward.end());
    EXPECT_EQ(backward, pairs);
}

TEST(ScreenViewManagerTest, APageThatDoesNotLoadIsSkipped)
{
    PagedBook paged;
    paged.TextPage(u"一頁目。");
    paged.writer.MissingPage();
    const DWORD third = paged.TextPage(u"三頁目。");
    Viewer viewer(paged);
    CScreenViewManager& c = viewer.controller;
    ASSERT_TRUE(c.OpenBook(nullptr));
    DWORD next = 0;
    EXPECT_GE(c.NextPageIndex(c.m_screens, &next), 0);
    EXPECT_EQ(next, third);
}

TEST(ScreenViewManagerTest, PageGeometryFitsTheReferencePageIntoThePane)
{
    struct Case {
        WORD resolution, width, height;
        int paneWidth, paneHeight;
        SRatio zoom;
        int x, y;
    };
    const Case cases[] = {
        {1600, 600, 800, 600, 800, {1, 1}, 0, 0},
        {1600, 600, 800, 1200, 800, {1, 1}, 300, 0},
        {1600, 600, 800, 300, 800, {1, 2}, 0, 200},
        // A small page at a higher resolution is drawn at the reference page's scale, centred.
        {3200, 300, 400, 600, 800, {1, 1}, 150, 200},
        // A page smaller than the reference at 1600 (m > 1) is drawn at the reference's scale.
        {1600, 300, 400, 600, 800, {1, 1}, 150, 200},
        {1600, 300, 400, 1200, 1600, {2, 1}, 300, 400},
    };
    for (const Case& k : cases) {
        PagedBook paged;
        paged.book.builder.bookHeader.resolution = k.resolution;
        paged.book.builder.bookHeader.pageWidth = k.width;
        paged.book.builder.bookHeader.pageHeight = k.height;
        paged.TextPage(u"本文。");
        Viewer viewer(paged, {k.paneWidth, k.paneHeight});
        SetBaseUnit(1600);
        viewer.controller.ComputePageGeometry(viewer.reader.get(), k.paneWidth, k.paneHeight);
        SCOPED_TRACE(testing::Message() << k.resolution << " " << k.width << "x" << k.height << " in "
                                        << k.paneWidth << "x" << k.paneHeight);
        EXPECT_EQ(viewer.controller.m_displayZoom, k.zoom);
        EXPECT_EQ(viewer.controller.m_pageXOffset, k.x);
        EXPECT_EQ(viewer.controller.m_pageYOffset, k.y);
    }
}

TEST(ScreenViewManagerTest, ADamagedPageSizeAndAnEmptyPaneNeverDivideByZero)
{
    PagedBook paged;
    paged.book.builder.bookHeader.pageWidth = 0;
    paged.TextPage(u"本文。");
    Viewer viewer(paged, {0, 0});
    SetBaseUnit(1600);
    viewer.controller.ComputePageGeometry(viewer.reader.get(), 600, 800);
    EXPECT_EQ(viewer.controller.m_displayZoom, (SRatio{1, 1}));
    viewer.controller.ComputePageGeometry(viewer.reader.get(), 0, 0);
    EXPECT_TRUE(viewer.controller.OpenBook(nullptr));
    viewer.controller.Refresh(0);
}

TEST(ScreenViewManagerTest, ZoomStopsAtItsLimitsAndAFailedZoomInChangesNothing)
{
    PagedBook paged;
    paged.TextPage(LongText(3));
    Viewer viewer(paged);
    CScreenViewManager& c = viewer.controller;
    ASSERT_TRUE(c.OpenBook(nullptr));
    for (int i = 0; i < 6; ++i)
        c.ZoomIn();
    EXPECT_EQ(c.m_status.normalPercentage, 200);
    for (int i = 0; i < 6; ++i)
        c.ZoomOut();
    EXPECT_EQ(c.m_status.normalPercentage, 100);
    c.m_status.zoomMode = 1;
    c.ZoomOut();
    EXPECT_EQ(c.m_status.zoomModePercentage, 150);
    c.SetZoomModePercent(200);
    EXPECT_EQ(c.m_status.zoomModePercentage, 150);
    c.m_status.zoomMode = 0;
    c.SetZoomModePercent(200);
    EXPECT_EQ(c.m_status.zoomModePercentage, 200);
}

TEST(ScreenViewManagerTest, RestoringAMissingPageFailsAndKeepsThePairOnShow)
{
    PagedBook paged;
    const DWORD page = paged.TextPage(u"本文。");
    const DWORD missing = paged.writer.Unused();
    Viewer viewer(paged);
    CScreenViewManager& c = viewer.controller;
    ASSERT_TRUE(c.OpenBook(nullptr));
    _SVMStatus status = c.m_status;
    status.location = PageStart(missing);
    EXPECT_FALSE(c.RestoreStatus(status, TRUE, TRUE));
    ASSERT_NE(c.SecondScreen(), nullptr);
    EXPECT_EQ(c.SecondScreen()->m_pageId, page);
}

TEST(ScreenViewManagerTest, TheCurrentLocationOfTheFirstPairIsItsPageStart)
{
    PagedBook paged;
    const DWORD page = paged.TextPage(LongText(12));
    Viewer viewer(paged);
    CScreenViewManager& c = viewer.controller;
    ASSERT_TRUE(c.OpenBook(nullptr));
    SRenderLocation location{};
    ASSERT_TRUE(c.GetCurrentLocation(&location));
    EXPECT_EQ(location.pageId, page);
    EXPECT_EQ(location.charOffset, 0u);
    ASSERT_TRUE(c.StepForward(c.m_screens, c.m_current));
    ASSERT_TRUE(c.GetCurrentLocation(&location));
    EXPECT_EQ(location.pageId, page);
    EXPECT_NE(location.charOffset, 0u);
}
