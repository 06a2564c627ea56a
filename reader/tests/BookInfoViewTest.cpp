// The information pane in a plain frame: the summary text, the thumbnail or its stand-in, the
// places of the metadata texts, and drawing again after a zoom change.
#include "reader/BookInfoView.h"

#include "PaneTestHost.h"
#include "bookfile/KVFXMLInfo.h"

namespace {

constexpr gfx::ARGB kWhite = 0xFFFFFFFF;
constexpr gfx::ARGB kBlack = 0xFF000000;

// The summary has three lines: the classifications joined by a full-width space, the page count
// with its suffix, and the book ID. Without a page the suffix goes too, but the line break stays,
// so the ID is on the third line in each case.
TEST(BookInfoViewTest, SummaryJoinsClassificationsThenPageThenBookId)
{
    struct Case {
        const char* name;
        std::vector<const char16_t*> classifications;
        const char16_t* page;
        std::u16string summary;
    } cases[] = {
        {"with page", {u"小説", u"明治"}, u"512", u"小説　明治\n512ページ\nNEKO000001"},
        {"without page", {u"小説", u"明治"}, u"", u"小説　明治\n\nNEKO000001"},
        {"nothing but the ID", {}, u"", u"\n\nNEKO000001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CKVFXMLInfo info;
        for (const char16_t* text : c.classifications) {
            CKVFString entry(text);
            info.ClassificationList.AddTail(entry);
        }
        info.Page = c.page;
        info.BookID = u"NEKO000001";
        EXPECT_EQ(BuildInfoSummary(info), c.summary);
    }
}

// The members are destroyed in reverse order, so the pane goes before the book and the frame it
// was made with. The view gets its reader in the constructor, before Make creates the pane.
struct InfoFixture {
    explicit InfoFixture(const BookMetadata& metadata = RichMetadata()) : book(metadata)
    {
        frame.view->reader = book.reader.get();
    }
    // Separate from the constructor because ASSERT_TRUE returns from the function, which a
    // constructor does not allow, and so that a test can first change what the view will supply.
    void Make()
    {
        ASSERT_TRUE(pane.Create(WS_CHILD, PaneRect(frame.view->zoom), frame.view, CBookInfoView::kPaneId));
        EXPECT_TRUE(pane.RenderInfo());
    }
    const gfx::Bitmap& Back() { return *pane.GetBackBitmap(); }

    PaneTestFrame frame;
    PaneTestBook book;
    CBookInfoView pane;
};

TEST(BookInfoViewTest, ThumbnailIsThePageOrTheStandInFramedInBlack)
{
    InfoFixture standIn;
    standIn.Make();
    const gfx::Bitmap* thumbnail = standIn.pane.GetThumbnail();
    ASSERT_NE(thumbnail, nullptr);
    EXPECT_EQ(thumbnail->Width(), 300);
    EXPECT_EQ(thumbnail->Height(), 400);
    // The area leaves out the one-pixel frame, whose black would otherwise pass for a drawn
    // picture.
    EXPECT_TRUE(AnyPixelNot(*thumbnail, RECT{1, 1, 299, 399}, kWhite));
    EXPECT_TRUE(RowIs(*thumbnail, 0, 0, 300, kBlack));
    EXPECT_TRUE(RowIs(*thumbnail, 399, 0, 300, kBlack));

    InfoFixture page;
    page.frame.view->thumbnailColour = 0xFF20A040;
    page.Make();
    ASSERT_EQ(page.frame.view->thumbnailSizes.size(), 1u);
    EXPECT_EQ(page.frame.view->thumbnailSizes[0].cx, 300);
    EXPECT_EQ(page.frame.view->thumbnailSizes[0].cy, 400);
    // Placed at (8, 20) on the pane, frame included.
    EXPECT_TRUE(RowIs(page.Back(), 20, 8, 308, kBlack));
    // The picture spans x 8 to 307 on the pane. Its frame takes columns 8 and 307, so the page
    // colour fills 9 to 306; the end given to RowIs is not included.
    EXPECT_TRUE(RowIs(page.Back(), 200, 9, 307, 0xFF20A040));
    EXPECT_TRUE(RowIs(page.Back(), 200, 307, 308, kBlack));
    EXPECT_TRUE(RowIs(page.Back(), 200, 0, 8, kWhite));
}

TEST(BookInfoViewTest, MissingTextsLeaveTheirPlacesBlankAndTheOthersKeepTheirs)
{
    InfoFixture rich;
    rich.Make();
    // Only the label and the categories are emptied, so a difference elsewhere between the two
    // panes would mean that a missing text had moved the others.
    BookMetadata plainMetadata = RichMetadata();
    plainMetadata.label.clear();
    plainMetadata.categories.clear();
    InfoFixture plain(plainMetadata);
    plain.Make();
    BookMetadata twoMetadata = RichMetadata();
    twoMetadata.categories.resize(2);
    InfoFixture two(twoMetadata);
    two.Make();

    const RECT label{319, 24, 600, 110}, category1{319, 119, 600, 200}, category2{319, 206, 600, 290};
    const RECT summary{319, 337, 600, 430}, freeText{15, 458, 600, 780};
    EXPECT_TRUE(AnyPixelNot(rich.Back(), label, kWhite));
    EXPECT_TRUE(AnyPixelNot(rich.Back(), category1, kWhite));
    EXPECT_TRUE(AnyPixelNot(rich.Back(), category2, kWhite));
    for (const RECT& r : {label, category1, category2})
        EXPECT_FALSE(AnyPixelNot(plain.Back(), r, kWhite));
    // The summary and the free text stand where they stand in the full book.
    for (const RECT& r : {summary, freeText}) {
        EXPECT_TRUE(AnyPixelNot(plain.Back(), r, kWhite));
        // Every row is compared but only each third column, enough to show a text that has
        // shifted. ASSERT stops at the first difference instead of reporting thousands.
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; x += 3) {
                gfx::ARGB a = 0, b = 0;
                rich.Back().GetPixel(x, y, &a);
                plain.Back().GetPixel(x, y, &b);
                ASSERT_EQ(a, b) << x << "," << y;
            }
    }
    // A third category is not shown: the pane is the same as with two.
    for (int y = 0; y < rich.Back().Height(); ++y)
        for (int x = 0; x < rich.Back().Width(); ++x) {
            gfx::ARGB a = 0, b = 0;
            rich.Back().GetPixel(x, y, &a);
            two.Back().GetPixel(x, y, &b);
            ASSERT_EQ(a, b) << x << "," << y;
        }
}

TEST(BookInfoViewTest, ZoomChangeDrawsThePaneAgainOnItsNextPaint)
{
    InfoFixture f;
    f.Make();
    f.pane.ShowWindow(SW_SHOW);
    PumpFor(30);
    ASSERT_EQ(f.pane.GetThumbnail()->Width(), 300);

    // The view's zoom changes without a resize (full screen at the same size, say).
    f.frame.view->zoom = 8000;
    // Nothing but a repaint is asked for, so the pane has to notice the new zoom by itself while
    // painting.
    f.pane.Invalidate();
    PumpUntil([&] { return f.pane.GetZoom() == 8000; }, 500);
    // 300 x 400 at 8000 of 10000 gives 240 x 320.
    EXPECT_EQ(f.pane.GetThumbnail()->Width(), 240);
    EXPECT_EQ(f.pane.GetThumbnail()->Height(), 320);

    // The view resizes the pane with the zoom: a new back bitmap of the new size, drawn anew.
    f.frame.view->zoom = 7000;
    f.frame.view->thumbnailColour = 0xFF3050C0;
    const CRect shrunk = PaneRect(7000);
    f.pane.MoveWindow(shrunk);
    // Waits for the zoom and the thumbnail together, since the checks below need both: 300 x 7000
    // / 10000 is 210, and 400 becomes 280.
    PumpUntil([&] { return f.pane.GetZoom() == 7000 && f.pane.GetThumbnail()->Width() == 210; }, 500);
    EXPECT_EQ(f.pane.GetThumbnail()->Height(), 280);
    EXPECT_EQ(f.Back().Width(), shrunk.Width());
    EXPECT_EQ(f.frame.view->thumbnailSizes.back().cx, 210);
    // The left edge 8 scales to 5.6, rounded to 6, so the thumbnail covers 6 to 215 and its
    // inside, without the frame, 7 to 214.
    EXPECT_TRUE(RowIs(f.Back(), 150, MulDiv(8, 7000, 10000) + 1, MulDiv(8, 7000, 10000) + 209, 0xFF3050C0));
}

} // namespace
