// Pictures of the cover, information and contents panes for a person to look at: written under
// KVF_READER_PNG_DIR when it is set. The panes stand side by side as in the reader.
#include "reader/BookInfoView.h"
#include "reader/FirstView.h"
#include "reader/ListTableView.h"

#include "PaneTestHost.h"
#include "reader/PanelButtonMask.h"

namespace {

TEST(PanePicturesTest, CoverAndInformationPage)
{
    // Zoom counts in ten-thousandths, so the panes are pictured at full size and at 70 percent.
    for (int zoom : {10000, 7000}) {
        SCOPED_TRACE(zoom);
        PaneTestFrame frame;
        PaneTestBook book(RichMetadata());
        frame.view->reader = book.reader.get();
        frame.view->zoom = zoom;
        CBookInfoView info;
        CFirstView cover;
        const CRect left = PaneRect(zoom);
        // The gap between the panes scales with the zoom. MulDiv rounds to the nearest, so 11
        // becomes 8 at 7000.
        const CRect right = PaneRect(zoom, left.right + MulDiv(11, zoom, 10000));
        ASSERT_TRUE(info.Create(WS_CHILD, left, frame.view, CBookInfoView::kPaneId));
        ASSERT_TRUE(cover.Create(WS_CHILD | WS_CLIPCHILDREN, right, frame.view, CFirstView::kPaneId));
        EXPECT_TRUE(cover.RenderCover());
        EXPECT_TRUE(info.RenderInfo());
        info.ShowWindow(SW_SHOW);
        cover.ShowWindow(SW_SHOW);
        PumpFor(60);
        // The cover is shown last and takes the keyboard focus on its beginning button.
        EXPECT_EQ(::GetFocus(), cover.Button(kCoverBeginningButton).m_hWnd);
        SavePicture(frame.view->m_hWnd, zoom == 10000 ? "cover-100" : "cover-70");
        frame.view->hasLastPosition = TRUE;
        frame.view->hasMemos = TRUE;
        // The two flags changed while the cover was on show. Hiding and showing it lets it take up
        // the new state before the second picture.
        cover.ShowWindow(SW_HIDE);
        cover.ShowWindow(SW_SHOW);
        PumpFor(60);
        SavePicture(frame.view->m_hWnd, zoom == 10000 ? "cover-100-memos" : "cover-70-memos");
    }
}

TEST(PanePicturesTest, ContentsPagesOneAndThree)
{
    PaneTestFrame frame;
    std::vector<TocEntry> entries = NumberedEntries(25);
    // Indexes 21 and 23 fall on rows 1 and 3 of the third page, so that picture holds an overlong
    // title and a row without a label.
    entries[21].title = u"第二十二章　吾輩は猫である。名前はまだ無い。どこで生れたか";
    entries[23].title.clear();
    PaneTestBook book(RichMetadata(), entries);
    frame.view->reader = book.reader.get();
    frame.view->panelMask = 0x4404;
    CListTableView list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_CLIPCHILDREN, PaneRect(), frame.view, CListTableView::kPaneId));
    ASSERT_TRUE(list.LoadTableOfContents());
    list.ShowWindow(SW_SHOW);
    PumpFor(60);
    // Two steps move the focus along the rows, so the picture shows it away from where the pane
    // first put it.
    list.SendMessage(WM_COMMAND, ID_NEXT_LINK);
    list.SendMessage(WM_COMMAND, ID_NEXT_LINK);
    PumpFor(30);
    SavePicture(frame.view->m_hWnd, "contents-page1");
    // Two page turns go from 0 over 10 to 20, which leaves five rows.
    list.SendMessage(WM_COMMAND, ID_PAGE_RIGHT);
    list.SendMessage(WM_COMMAND, ID_PAGE_RIGHT);
    list.SendMessage(WM_COMMAND, ID_NEXT_LINK);
    PumpFor(60);
    EXPECT_EQ(list.Paging().GetFirst(), 20);
    SavePicture(frame.view->m_hWnd, "contents-page3");
}

} // namespace
