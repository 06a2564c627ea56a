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
#include "page/tests/PanePixels.h"
#include "page/tests/ScreenPairFixtures.h"
#include "platform/graphics/Bitmap.h"
#include "platform/window/MessageBox.h"
#include "render/BookViewLink.h"
#include "render/KVFBmpMemManager.h"
#include "render/RenderContentsPanel.h"
#include "render/RenderState.h"
#include "tests/support/BlockObjectWriter.h"
#include "tests/support/PagedBookWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

// Text whose page fills an even number of screens, at least four: such a first page ends on a
// first-position screen, beside the next page's first screen.
std::u16string TextOfEvenScreens();

// A book of pages, each a block holding one text.
struct PagedBook {
    ReaderTestBook book;
    PagedBookWriter writer{book.builder};
    std::vector<DWORD> pages;

    DWORD TextPage(const std::u16string& text, DWORD parentTree = PagedBookWriter::kPageTreeId, WORD spread = 0)
    {
        const DWORD block = writer.TextBlock(Utf16Bytes(text));
        const DWORD page = writer.Page({block}, parentTree, spread);
        if (parentTree == PagedBookWriter::kPageTreeId)
            pages.push_back(page);
        return page;
    }

    // A page tree of its own (not the book's) listing the pages.
    void AddPageTree(DWORD treeId, const std::vector<DWORD>& treePages)
    {
        ObjectWriter tree(treeId, KVF_TYPE_PAGE_TREE);
        tree.IdList(KVF_TAG_PAGE_LIST, treePages);
        book.Add(tree);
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
    std::vector<DWORD> PairPages() { return PairPagesOf(controller); }

    CHeadlessView view;
    std::unique_ptr<CKVFReader> reader;
    std::unique_ptr<CKVFBmpMemManager> manager;
    CScreenViewManager controller;
};

std::u16string TextOfEvenScreens()
{
    for (int paragraphs = 6; paragraphs < 30; ++paragraphs) {
        PagedBook paged;
        const DWORD page = paged.TextPage(LongText(paragraphs));
        Viewer viewer(paged);
        if (!viewer.controller.OpenBook(nullptr))
            break;
        // Opening lays out the first pair; the rest of the page is laid out to count its screens.
        if (viewer.controller.m_paginator.IsPaginating(viewer.controller.m_screens))
            viewer.controller.m_paginator.ResumePagination(0);
        int screens = 0;
        for (POSITION p = viewer.controller.m_screens.GetHeadPosition(); p != nullptr;) {
            const CRenderScreen* s = viewer.controller.m_screens.GetNext(p);
            screens += s->m_pageId == page && (s->m_flags & RENDER_SCREEN_BLANK) == 0;
        }
        if (screens >= 4 && screens % 2 == 0)
            return LongText(paragraphs);
    }
    ADD_FAILURE() << "no text fills an even number of screens";
    return LongText(12);
}

SRenderLocation PageStart(DWORD page)
{
    SRenderLocation location{};
    location.pageId = page;
    return location;
}

// A pane that keeps the picture it was given last.
struct RecordingPane : IKVFView {
    void SetPicture(gfx::Bitmap* bitmap) override
    {
        picture = bitmap;
        ++pictures;
    }
    void InvalidateErase() override {}

    gfx::Bitmap* picture = nullptr;
    int pictures = 0;
};

// Answers every message box at once and keeps what it showed.
struct MessageBoxRecorder : CMessageBoxObserver {
    MessageBoxRecorder() { SetMessageBoxObserver(this); }
    ~MessageBoxRecorder() override { SetMessageBoxObserver(nullptr); }
    void OnMessageBoxOpened(const MessageBoxInfo& box) override
    {
        boxes.push_back(box);
        EndMessageBox(IDOK);
    }

    std::vector<MessageBoxInfo> boxes;
};

// A control that keeps the draw flags it is given.
struct FlagRecorder : CRenderControl {
    explicit FlagRecorder(std::vector<DWORD>* log) : CRenderControl(0, 0), m_log(log) {}
    DWORD Draw(DWORD flags) override
    {
        m_log->push_back(flags);
        return CRenderControl::Draw(flags);
    }
    std::vector<DWORD>* m_log;
};

bool HasInk(const gfx::Bitmap* bitmap) { return bitmap != nullptr && InkBounds(*bitmap).width > 0; }

// The page of the screen the pair shows in split-page mode (0 for a blank screen).
DWORD ShownHalf(CScreenViewManager& c)
{
    CRenderScreen* s = c.IsFirstHalf() ? c.FirstScreen() : c.SecondScreen();
    if (s == nullptr)
        return ~0u;
    return (s->m_flags & RENDER_SCREEN_BLANK) ? 0 : s->m_pageId;
}

} // namespace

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
        SCOPED_TRACE(testing::Message() << k.resolution << " " << k.width << "x" << k.height << " in " << k.paneWidth
                                        << "x" << k.paneHeight);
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

TEST(ScreenViewManagerTest, AWindowObjectIsLaidOutAloneAndOtherUnlistedObjectsAreRefused)
{
    PagedBook paged;
    const DWORD page = paged.TextPage(u"本文。");
    const DWORD window = paged.writer.Linking(20, {paged.writer.TextBlock(Utf16Bytes(u"窓の中。"))});
    const DWORD block = paged.writer.TextBlock(Utf16Bytes(u"どの頁にもない。"));
    const DWORD missing = paged.writer.Unused();
    Viewer viewer(paged);
    CScreenViewManager& c = viewer.controller;
    ASSERT_TRUE(c.OpenBook(nullptr));

    ASSERT_TRUE(c.JumpToLocation(PageStart(window)));
    EXPECT_EQ(c.m_pageTree, nullptr);
    ASSERT_NE(c.FirstScreen(), nullptr);
    for (POSITION p = c.m_screens.GetHeadPosition(); p != nullptr;) {
        const CRenderScreen* s = c.m_screens.GetNext(p);
        EXPECT_TRUE(s->m_pageId == window || (s->m_flags & RENDER_SCREEN_BLANK)) << s->m_pageId;
        if (s->m_attr != nullptr) {
            EXPECT_EQ(s->m_attr->m_pageIndex, -1);
        }
    }

    for (DWORD refused : {block, missing}) {
        SCOPED_TRACE(refused);
        EXPECT_FALSE(c.JumpToLocation(PageStart(refused)));
    }
    // The book's pages are found again from the window.
    ASSERT_TRUE(c.JumpToLocation(PageStart(page)));
    EXPECT_NE(c.m_pageTree, nullptr);
    EXPECT_EQ(viewer.PairPages(), (std::vector<DWORD>{0, page}));
}

TEST(ScreenViewManagerTest, TheReturnLocationIsSetOnceAndClearedOnComingBack)
{
    PagedBook paged;
    paged.TextPage(u"一頁目。");
    const DWORD second = paged.TextPage(u"二頁目。");
    paged.TextPage(u"三頁目。");
    const DWORD subTree = paged.writer.Unused();
    const DWORD subFirst = paged.TextPage(u"別冊の一頁目。", subTree);
    const DWORD subSecond = paged.TextPage(u"別冊の二頁目。", subTree);
    paged.AddPageTree(subTree, {subFirst, subSecond});
    Viewer viewer(paged);
    CScreenViewManager& c = viewer.controller;
    ASSERT_TRUE(c.OpenBook(nullptr));
    ASSERT_TRUE(c.StepForward(c.m_screens, c.m_current));
    ASSERT_EQ(c.m_status.location.pageId, second);
    const SRenderLocation before = c.m_status.location;

    ASSERT_TRUE(c.JumpToLocation(PageStart(subSecond)));
    EXPECT_EQ(c.m_pageTree->m_id, subTree);
    EXPECT_EQ(c.m_status.returnLocation.pageId, second);
    EXPECT_EQ(c.m_status.returnLocation.charOffset, before.charOffset);
    // Within the other tree it stays as it was set.
    ASSERT_TRUE(c.JumpToLocation(PageStart(subFirst)));
    EXPECT_EQ(c.m_status.returnLocation.pageId, second);

    // Backward from the other tree's first pair goes back there and keeps the way back.
    const INT_PTR history = c.m_history.GetCount();
    c.PreviousPage(FALSE);
    EXPECT_EQ(c.m_pageTree->m_id, PagedBookWriter::kPageTreeId);
    EXPECT_EQ(c.m_status.location.pageId, second);
    EXPECT_EQ(c.m_status.returnLocation.pageId, 0u);
    EXPECT_EQ(c.m_history.GetCount(), history + 1);
    EXPECT_EQ(c.m_history.GetHead()->location.pageId, subFirst);

    // A jump into the main tree clears it as well.
    ASSERT_TRUE(c.JumpToLocation(PageStart(subFirst)));
    EXPECT_EQ(c.m_status.returnLocation.pageId, second);
    ASSERT_TRUE(c.JumpToLocation(PageStart(paged.pages[2])));
    EXPECT_EQ(c.m_status.returnLocation.pageId, 0u);
}

TEST(ScreenViewManagerTest, RestoringAStatusPushesOnlyWhatItIsAskedTo)
{
    PagedBook paged;
    const DWORD first = paged.TextPage(u"一頁目。");
    const DWORD second = paged.TextPage(u"二頁目。");
    const DWORD third = paged.TextPage(u"三頁目。");
    Viewer viewer(paged);
    CScreenViewManager& c = viewer.controller;
    ASSERT_TRUE(c.OpenBook(nullptr));
    ASSERT_TRUE(c.m_history.IsEmpty());
    _SVMStatus status = c.m_status;

    // An empty history takes the new status.
    status.location = PageStart(third);
    ASSERT_TRUE(c.RestoreStatus(status, FALSE, FALSE));
    ASSERT_EQ(c.m_history.GetCount(), 1);
    EXPECT_EQ(c.m_history.GetHead()->location.pageId, third);

    // With entries, nothing is pushed unless asked.
    status.location = PageStart(second);
    ASSERT_TRUE(c.RestoreStatus(status, FALSE, FALSE));
    EXPECT_EQ(c.m_history.GetCount(), 1);
    EXPECT_EQ(c.m_status.location.pageId, second);

    status.location = PageStart(first);
    ASSERT_TRUE(c.RestoreStatus(status, FALSE, TRUE));
    ASSERT_EQ(c.m_history.GetCount(), 2);
    EXPECT_EQ(c.m_history.GetHead()->location.pageId, second);
}

TEST(ScreenViewManagerTest, TheCurrentPagePictureFollowsPageDirectionAndSpreadCode)
{
    // One page: the pane that shows it has ink, its facing blank screen none.
    struct Case {
        BOOL leftToRight;
        WORD spread;
        bool second; // the second pane bitmap is the answer
    };
    const Case cases[] = {
        {FALSE, 0, true},
        {FALSE, 1, false},
        {TRUE, 0, false},
        {TRUE, 1, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "left to right " << k.leftToRight << ", spread " << k.spread);
        PagedBook paged;
        paged.TextPage(u"吾輩は猫である。", PagedBookWriter::kPageTreeId, k.spread);
        Viewer viewer(paged);
        viewer.view.m_leftToRight = k.leftToRight;
        CScreenViewManager& c = viewer.controller;
        ASSERT_TRUE(c.OpenBook(nullptr));
        gfx::Bitmap* picture = c.GetCurrentPageBitmap();
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture, k.second ? c.m_secondBitmap.get() : c.m_firstBitmap.get());
        EXPECT_TRUE(HasInk(picture));
        EXPECT_FALSE(HasInk(k.second ? c.m_firstBitmap.get() : c.m_secondBitmap.get()));
    }

    // A book opened at a stored status was not started at its first page: no picture.
    PagedBook paged;
    const DWORD page = paged.TextPage(u"本文。");
    Viewer viewer(paged);
    _SVMStatus status = viewer.controller.m_status;
    status.location = PageStart(page);
    ASSERT_TRUE(viewer.controller.OpenBook(&status));
    EXPECT_EQ(viewer.controller.GetCurrentPageBitmap(), nullptr);
}

TEST(ScreenViewManagerTest, SplitPageModeTurnsThroughTheBookAndBackWithoutShowingABlankHalf)
{
    PagedBook paged;
    for (int i = 0; i < 5; ++i)
        paged.TextPage(i == 2 ? LongText(12) : u"頁" + std::u16string(1, char16_t(u'一' + i)));
    Viewer viewer(paged);
    CScreenViewManager& c = viewer.controller;
    c.SetPaneIndices(TRUE, 0, 1);
    ASSERT_TRUE(c.OpenBook(nullptr));
    // The first page stands beside a blank screen: the pair is entered on its second half.
    EXPECT_FALSE(c.IsFirstHalf());

    std::vector<DWORD> forward{ShownHalf(c)};
    for (int turn = 0; turn < 80 && c.StepForward(c.m_screens, c.m_current); ++turn)
        forward.push_back(ShownHalf(c));
    EXPECT_EQ(std::count(forward.begin(), forward.end(), 0u), 0) << "a blank half was shown";
    std::vector<DWORD> pages;
    for (DWORD p : forward)
        if (pages.empty() || pages.back() != p)
            pages.push_back(p);
    EXPECT_EQ(pages, paged.pages);

    std::vector<DWORD> backward{ShownHalf(c)};
    for (int turn = 0; turn < 80 && c.StepBackward(c.m_screens, c.m_current); ++turn)
        backward.push_back(ShownHalf(c));
    std::reverse(backward.begin(), backward.end());
    EXPECT_EQ(backward, forward);
}

TEST(ScreenViewManagerTest, APageThatBeginsAPairAfterAFirstScreenGetsABlankFacingScreen)
{
    PagedBook paged;
    const DWORD first = paged.TextPage(u"一頁目。");
    const DWORD second = paged.TextPage(u"二頁目。");
    const DWORD third = paged.TextPage(u"三頁目。", PagedBookWriter::kPageTreeId, 1);
    Viewer viewer(paged);
    CScreenViewManager& c = viewer.controller;
    ASSERT_TRUE(c.OpenBook(nullptr));

    std::vector<std::vector<DWORD>> pairs{viewer.PairPages()};
    while (c.StepForward(c.m_screens, c.m_current))
        pairs.push_back(viewer.PairPages());
    // The last page ends on a first screen as well: its pair is completed by a blank screen.
    const std::vector<std::vector<DWORD>> expected{{0, first}, {second, 0}, {third, 0}};
    EXPECT_EQ(pairs, expected);

    // Backward the pages are laid out from their ends; every page is shown and the book begins
    // with its first page beside a blank screen again.
    std::vector<DWORD> backward;
    do {
        for (DWORD p : viewer.PairPages())
            if (p != 0 && std::find(backward.begin(), backward.end(), p) == backward.end())
                backward.push_back(p);
    } while (c.StepBackward(c.m_screens, c.m_current));
    EXPECT_EQ(backward, (std::vector<DWORD>{third, second, first}));
    EXPECT_EQ(viewer.PairPages(), (std::vector<DWORD>{0, first}));
}

TEST(ScreenViewManagerTest, APageMissingFromTheFileIsSkippedBothWaysWithoutAMessage)
{
    // A listed page that is not in the file loads as nothing and leaves no error behind, so no
    // box is shown (the skip message is for pages whose loading raised an error).
    PagedBook paged;
    const DWORD first = paged.TextPage(u"一頁目。");
    paged.writer.MissingPage();
    const DWORD third = paged.TextPage(u"三頁目。");
    const DWORD fourth = paged.TextPage(u"四頁目。");
    Viewer viewer(paged);
    CScreenViewManager& c = viewer.controller;
    MessageBoxRecorder boxes;
    ASSERT_TRUE(c.OpenBook(nullptr));
    c.NextPage(FALSE);
    EXPECT_EQ(viewer.PairPages(), (std::vector<DWORD>{third, fourth}));
    c.PreviousPage(FALSE);
    EXPECT_EQ(viewer.PairPages(), (std::vector<DWORD>{0, first}));
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST(ScreenViewManagerTest, RefreshDrawsOnlyACompletePairAndSplitPageModeFillsOnlyTheFirstSlot)
{
    PagedBook paged;
    paged.TextPage(u"一頁目。");
    paged.TextPage(u"二頁目。");
    RecordingPane panes[2];
    Viewer viewer(paged);
    CScreenViewManager& c = viewer.controller;
    viewer.manager->m_panes[0] = &panes[0];
    viewer.manager->m_panes[1] = &panes[1];

    // Nothing laid out yet: nothing drawn, nothing handed to the panes.
    c.Refresh(0);
    EXPECT_EQ(panes[0].pictures + panes[1].pictures, 0);
    EXPECT_FALSE(HasInk(c.m_firstBitmap.get()));
    EXPECT_FALSE(HasInk(c.m_secondBitmap.get()));

    ASSERT_TRUE(c.OpenBook(nullptr));
    EXPECT_EQ(panes[0].picture, c.m_firstBitmap.get());
    EXPECT_EQ(panes[1].picture, c.m_secondBitmap.get());

    // A current position without its partner screen is no pair.
    const POSITION pair = c.m_current;
    c.m_current = c.m_screens.GetTailPosition();
    const int given = panes[0].pictures + panes[1].pictures;
    c.Refresh(0);
    EXPECT_EQ(panes[0].pictures + panes[1].pictures, given);
    c.m_current = pair;

    // Split-page mode, right to left: the first half is the first bitmap, the second half the
    // second; the second slot keeps its picture.
    c.SetPaneIndices(TRUE, 0, 1);
    const int secondSlot = panes[1].pictures;
    for (DWORD half : {0u, 1u}) {
        c.m_status.secondHalf = half;
        c.Refresh(0);
        EXPECT_EQ(panes[0].picture, half ? c.m_secondBitmap.get() : c.m_firstBitmap.get());
    }
    viewer.view.m_leftToRight = TRUE;
    for (DWORD half : {0u, 1u}) {
        c.m_status.secondHalf = half;
        c.Refresh(0);
        EXPECT_EQ(panes[0].picture, half ? c.m_firstBitmap.get() : c.m_secondBitmap.get());
    }
    EXPECT_EQ(panes[1].pictures, secondSlot);
    viewer.manager->m_panes[0] = nullptr;
    viewer.manager->m_panes[1] = nullptr;
}

TEST(ScreenViewManagerTest, TurningToTheNextPageNotesTheFirstAsReadForItsLaterResetPass)
{
    PagedBook paged;
    const DWORD first = paged.TextPage(TextOfEvenScreens());
    const DWORD second = paged.TextPage(u"二頁目。");
    Viewer viewer(paged);
    CScreenViewManager& c = viewer.controller;
    ASSERT_TRUE(c.OpenBook(nullptr));
    EXPECT_EQ(viewer.view.m_furthestRead, 0u);
    EXPECT_EQ(c.PageState(first), 1u);

    // Forward until the second page is on show; the pair before it holds the first page.
    POSITION before = nullptr;
    while (c.SecondScreen()->m_pageId != second && c.FirstScreen()->m_pageId != second) {
        before = c.m_current;
        ASSERT_TRUE(c.StepForward(c.m_screens, c.m_current));
    }
    EXPECT_EQ(c.PageState(first), 0u);

    // The screens of the first page that are still laid out get the read page's reset pass.
    std::vector<DWORD> flags;
    ASSERT_NE(before, nullptr);
    CRenderScreen* earlier = c.m_screens.GetAt(before);
    ASSERT_EQ(earlier->m_pageId, first);
    ASSERT_NE(earlier->m_contentsPanel, nullptr);
    earlier->m_contentsPanel->m_children.AddTail(new FlagRecorder(&flags));
    ASSERT_TRUE(c.StepBackward(c.m_screens, c.m_current));
    ASSERT_EQ(c.FirstScreen(), earlier);
    ASSERT_FALSE(flags.empty());
    EXPECT_EQ(flags.front(), 0x10E0u);
}

// The text of each screen of the list, in order (blank screens give an empty text).
std::vector<std::u16string> ListTexts(CScreenViewManager& c)
{
    std::vector<std::u16string> texts;
    for (POSITION p = c.m_screens.GetHeadPosition(); p != nullptr;) {
        CRenderScreen* s = c.m_screens.GetNext(p);
        WCHAR buffer[4096];
        c.CopyScreenText(s, buffer, 4096);
        texts.push_back(std::u16string(reinterpret_cast<const char16_t*>(buffer)));
    }
    return texts;
}

using PairTextList = std::vector<std::vector<std::u16string>>;

// Where two lists of pairs first differ over the length of the shorter (-1: nowhere).
int FirstDifference(const PairTextList& a, const PairTextList& b)
{
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        if (a[i] != b[i])
            return static_cast<int>(i);
    return -1;
}

// The texts of the pair on show.
std::vector<std::u16string> PairTexts(CScreenViewManager& c)
{
    std::vector<std::u16string> texts;
    for (CRenderScreen* s : {c.FirstScreen(), c.SecondScreen()}) {
        WCHAR buffer[4096];
        c.CopyScreenText(s, buffer, 4096);
        texts.push_back(std::u16string(reinterpret_cast<const char16_t*>(buffer)));
    }
    return texts;
}

// Opening lays out the first pair of a long page only; each turn lays out the next pair, drawn
// between turns, and the pairs turned through are those of the page laid out at once. The screens
// far behind the pair are given back, and turning back to them lays them out again as they were.
TEST(ScreenViewManagerTest, ALongPageIsLaidOutPairByPairAsItIsTurned)
{
    PagedBook paged;
    const DWORD first = paged.TextPage(LongText(80));
    paged.TextPage(u"二頁目。");
    Viewer viewer(paged);
    CScreenViewManager& c = viewer.controller;
    ASSERT_TRUE(c.OpenBook(nullptr));
    ASSERT_TRUE(c.m_paginator.IsPaginating(c.m_screens));
    EXPECT_EQ(c.m_paginator.PaginatingPage(), first);
    EXPECT_LE(c.m_screens.GetCount(), 3) << "the first pair and no more";
    ASSERT_EQ(c.m_paginator.ResumePagination(0), CRenderPaginator::kPaginationDone);
    const std::vector<std::u16string> whole = ListTexts(c);
    ASSERT_GE(whole.size(), static_cast<size_t>(CScreenViewManager::kScreensKeptBehind + 8));
    PairTextList wholePairs;
    for (size_t i = 0; i + 1 < whole.size(); i += 2)
        wholePairs.push_back({whole[i], whole[i + 1]});

    ASSERT_TRUE(c.LayoutAt(c.m_screens, c.m_current, PageStart(first), 100, TRUE, FALSE));
    PairTextList forward{PairTexts(c)};
    while (c.SecondScreen()->m_pageId == first && c.StepForward(c.m_screens, c.m_current)) {
        if (c.FirstScreen()->m_pageId == first)
            forward.push_back(PairTexts(c));
        EXPECT_LE(c.m_screens.GetCount(), CScreenViewManager::kScreensKeptBehind + 6) << "screens given back";
    }
    EXPECT_EQ(FirstDifference(forward, wholePairs), -1);
    EXPECT_GE(forward.size(), wholePairs.size()) << "the last pair may hold the next page's first screen";

    // Back to the start: the same pairs in reverse.
    PairTextList backward;
    if (c.FirstScreen()->m_pageId == first)
        backward.push_back(PairTexts(c));
    while (c.StepBackward(c.m_screens, c.m_current))
        backward.push_back(PairTexts(c));
    std::reverse(backward.begin(), backward.end());
    EXPECT_EQ(viewer.PairPages(), (std::vector<DWORD>{0, first}));
    EXPECT_EQ(FirstDifference(backward, forward), -1);
    EXPECT_EQ(backward.size(), forward.size());
}

TEST(ScreenViewManagerTest, BackToTheFirstPageItBeginsBesideABlankScreenAsWhenOpened)
{
    PagedBook paged;
    const DWORD first = paged.TextPage(TextOfEvenScreens());
    const DWORD second = paged.TextPage(u"二頁目。");
    Viewer viewer(paged);
    CScreenViewManager& c = viewer.controller;
    ASSERT_TRUE(c.OpenBook(nullptr));
    std::vector<std::vector<DWORD>> opened{viewer.PairPages()};
    while (c.StepForward(c.m_screens, c.m_current))
        opened.push_back(viewer.PairPages());

    // From the second page laid out on its own, back to the start.
    ASSERT_TRUE(c.JumpToLocation(PageStart(second)));
    std::vector<std::vector<DWORD>> back{viewer.PairPages()};
    while (c.StepBackward(c.m_screens, c.m_current))
        back.push_back(viewer.PairPages());
    std::reverse(back.begin(), back.end());
    EXPECT_EQ(back.front(), (std::vector<DWORD>{0, first}));
    EXPECT_EQ(back.back(), (std::vector<DWORD>{second, 0}));
    EXPECT_EQ(opened.front(), back.front());
}
