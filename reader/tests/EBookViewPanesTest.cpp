// The cover, information and contents panes in a real reader window on builder books,
// offscreen: the cover at opening, the pages from the beginning, the table of contents from the
// cover and from the pages of both page directions, an entry opening its page, Close, Back and Esc,
// a book without contents, and the information page after a zoom change.
#include "ReaderFixture.h"

#include "PaneTestHost.h"
#include "reader/BookInfoView.h"
#include "reader/FirstView.h"
#include "reader/ListTableView.h"
#include "reader/PanelButtonMask.h"
#include "reader/ReaderPaneCommands.h"

#include "platform/window/SimulatedInput.h"

namespace {

constexpr DWORD kBookTocId = 60000;

bool PanelEnables(CEBookView* view, UINT control)
{
    return CPanelButtonMask::Enables(view->GetPanelMask(), control) != FALSE;
}

class EBookViewPanesTest : public ReaderFixture {
protected:
    // A sample book with the rich metadata and, unless tocEntries is 0, a table of contents
    // whose entry k opens page k % 12; the entry named in missingAt names no page.
    std::string WriteContentsBook(const std::string& name, BOOL leftToRight, int tocEntries, int missingAt = -1)
    {
        BookBuilder builder;
        builder.fileHeader.keyWord = 0x0100 | 0x35;
        if (leftToRight)
            builder.bookHeader.layoutFlags = 1 | 16;
        builder.metadata = RichMetadata();
        m_sample = WriteSampleBook(builder, 12);
        if (tocEntries > 0) {
            std::vector<TocEntry> entries = NumberedEntries(tocEntries);
            for (int k = 0; k < tocEntries; ++k) {
                entries[k].pageId = k == missingAt ? 59999 : m_sample.pages[k % m_sample.pages.size()];
                entries[k].objectId = 0;
            }
            ObjectWriter toc(kBookTocId, KVF_TYPE_TOC);
            toc.Stream(TocStream(entries));
            builder.AddObject(toc.id(), toc.End());
            builder.bookHeader.tocObjectId = kBookTocId;
        }
        const std::string path = m_folder.File(name);
        builder.WriteTo(path);
        return path;
    }
    CWnd* Slot(int slot) { return View()->GetPaneManager().GetSlotWindow(slot); }
    int Mode() { return View()->GetPaneManager().GetMode(); }
    DWORD CurrentPage()
    {
        SRenderLocation location{};
        View()->GetActiveController()->GetCurrentLocation(&location);
        return location.pageId;
    }
    void DoubleClick(CWnd& button)
    {
        button.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(10, 10));
        button.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
        PumpFor(30);
        Frame()->OnIdle(0);
    }
    // Whether the pane's thumbnail shows what the view draws of the current page at its size.
    bool ThumbnailIsTheCurrentPage(CBookInfoView& info)
    {
        const gfx::Bitmap* thumbnail = info.GetThumbnail();
        if (thumbnail == nullptr)
            return false;
        std::unique_ptr<gfx::Bitmap> page = gfx::Bitmap::Create(thumbnail->Width(), thumbnail->Height());
        if (!View()->RenderPageThumbnail(page.get(), page->Width(), page->Height()))
            return false;
        for (int y = 1; y < page->Height() - 1; ++y)
            for (int x = 1; x < page->Width() - 1; ++x) {
                gfx::ARGB a = 0, b = 0;
                thumbnail->GetPixel(x, y, &a);
                page->GetPixel(x, y, &b);
                if (a != b)
                    return false;
            }
        return true;
    }

    SampleBook m_sample;
};

TEST_F(EBookViewPanesTest, OpensOnTheCoverBesideTheInformationPage)
{
    for (BOOL leftToRight : {FALSE, TRUE}) {
        SCOPED_TRACE(leftToRight);
        ASSERT_NE(Open(WriteContentsBook("cover.kvf", leftToRight, 3)), nullptr);
        CEBookView* view = View();
        PumpFor(60);
        EXPECT_EQ(Mode(), VIEW_MODE_COVER);
        ASSERT_NE(view->GetFirstView(), nullptr);
        ASSERT_NE(view->GetBookInfoView(), nullptr);
        EXPECT_EQ(Slot(0), view->GetFirstView());
        EXPECT_EQ(Slot(1), view->GetBookInfoView());
        EXPECT_TRUE(view->GetFirstView()->IsWindowVisible());
        EXPECT_TRUE(view->GetBookInfoView()->IsWindowVisible());
        EXPECT_FALSE(view->GetListTableView()->IsWindowVisible());
        CRect cover;
        view->GetFirstView()->GetWindowRect(&cover);
        view->ScreenToClient(&cover);
        EXPECT_EQ(RECT(cover), view->GetRightPageRect());
        EXPECT_EQ(::GetFocus(), view->GetFirstView()->Button(kCoverBeginningButton).m_hWnd);
        // The cover's buttons and mask: no continue or memo buttons without a memo list.
        EXPECT_FALSE(view->GetFirstView()->Layout().IsShown(kCoverContinueButton));
        EXPECT_FALSE(view->GetFirstView()->Layout().IsShown(kCoverMemosButton));
        EXPECT_TRUE(PanelEnables(view, ID_SHOW_TOC));
        EXPECT_FALSE(PanelEnables(view, ID_BACK));
        // Painted once the controller holds the book's start, the thumbnail shows that page.
        EXPECT_TRUE(ThumbnailIsTheCurrentPage(*view->GetBookInfoView()));
        EXPECT_TRUE(m_boxes.texts.empty());
        CloseReader();
    }
}

TEST_F(EBookViewPanesTest, FromTheBeginningByDoubleClickAndByEnterShowsThePages)
{
    ASSERT_NE(Open(WriteContentsBook("begin.kvf", FALSE, 3)), nullptr);
    CEBookView* view = View();
    DoubleClick(view->GetFirstView()->Button(kCoverBeginningButton));
    EXPECT_EQ(Mode(), VIEW_MODE_PAGES);
    EXPECT_TRUE(view->GetRightPagePane()->IsWindowVisible());
    EXPECT_TRUE(view->GetLeftPagePane()->IsWindowVisible());
    EXPECT_FALSE(view->GetFirstView()->IsWindowVisible());
    EXPECT_EQ(CurrentPage(), m_sample.pages[0]);

    // Back returns to the cover, and Enter there reads from the beginning again.
    Command(ID_BACK);
    ASSERT_EQ(Mode(), VIEW_MODE_COVER);
    Command(ID_ENTER);
    PumpFor(30);
    EXPECT_EQ(Mode(), VIEW_MODE_PAGES);
    EXPECT_TRUE(m_boxes.texts.empty());
}

TEST_F(EBookViewPanesTest, KeysTypedOnTheCoverReachItThroughTheView)
{
    ASSERT_NE(Open(WriteContentsBook("keys.kvf", FALSE, 3)), nullptr);
    CFirstView* cover = View()->GetFirstView();
    ASSERT_EQ(::GetFocus(), cover->Button(kCoverBeginningButton).m_hWnd);
    cover->Button(kCoverBeginningButton).SendMessage(WM_KEYDOWN, VK_DOWN, 1);
    PumpUntil([&] { return ::GetFocus() == cover->Button(kCoverContentsButton).m_hWnd; }, 1000);
    EXPECT_EQ(::GetFocus(), cover->Button(kCoverContentsButton).m_hWnd);
    cover->Button(kCoverContentsButton).SendMessage(WM_KEYDOWN, VK_UP, 1);
    PumpUntil([&] { return ::GetFocus() == cover->Button(kCoverBeginningButton).m_hWnd; }, 1000);
    EXPECT_EQ(::GetFocus(), cover->Button(kCoverBeginningButton).m_hWnd);
    // Enter goes from the view through the panel's dispatcher to the cover, which acts.
    cover->Button(kCoverBeginningButton).SendMessage(WM_KEYDOWN, VK_RETURN, 1);
    PumpUntil([&] { return Mode() == VIEW_MODE_PAGES; }, 1000);
    EXPECT_EQ(Mode(), VIEW_MODE_PAGES);
}

TEST_F(EBookViewPanesTest, ContentsFromTheCoverAndFromThePagesOfBothDirections)
{
    for (BOOL leftToRight : {FALSE, TRUE}) {
        SCOPED_TRACE(leftToRight);
        ASSERT_NE(Open(WriteContentsBook("toc.kvf", leftToRight, 25)), nullptr);
        CEBookView* view = View();
        CListTableView* list = view->GetListTableView();

        // From the cover: the list in slot 0, beside the information page; Close returns.
        Command(ID_SHOW_TOC);
        EXPECT_EQ(Mode(), VIEW_MODE_CONTENTS);
        EXPECT_EQ(Slot(0), list);
        EXPECT_EQ(Slot(1), view->GetBookInfoView());
        EXPECT_TRUE(list->IsWindowVisible());
        PumpFor(40);
        EXPECT_EQ(list->Paging().GetLast(), 9);
        EXPECT_FALSE(PanelEnables(view, ID_BACK)); // opened from the cover
        EXPECT_FALSE(PanelEnables(view, ID_SHOW_TOC)); // its own list is shown
        EXPECT_TRUE(PanelEnables(view, IDC_PANEL_PAGE_BUTTON)); // a later page of entries
        Command(ID_CLOSE_LIST);
        EXPECT_EQ(Mode(), VIEW_MODE_COVER);
        EXPECT_EQ(Slot(0), view->GetFirstView());
        // Enter on the close button goes back to the cover as well.
        Command(ID_SHOW_TOC);
        PumpFor(40);
        Command(ID_PREV_LINK);
        ASSERT_EQ(list->Paging().GetFocusedRow(), kListCloseRow);
        Command(ID_ENTER);
        PumpFor(30);
        Frame()->OnIdle(0);
        EXPECT_EQ(Mode(), VIEW_MODE_COVER);

        // From the pages: the list takes the spread's first page, the other page stays.
        DoubleClick(view->GetFirstView()->Button(kCoverBeginningButton));
        ASSERT_EQ(Mode(), VIEW_MODE_PAGES);
        Command(ID_SHOW_TOC);
        EXPECT_EQ(Mode(), VIEW_MODE_CONTENTS);
        const int listSlot = leftToRight ? 1 : 0;
        EXPECT_EQ(Slot(listSlot), list);
        EXPECT_EQ(Slot(1 - listSlot), leftToRight ? static_cast<CWnd*>(view->GetRightPagePane())
                                                  : static_cast<CWnd*>(view->GetLeftPagePane()));
        PumpFor(40);
        // The panel's page button pages the list.
        Command(ID_PAGE_RIGHT);
        EXPECT_EQ(list->Paging().GetFirst(), 10);
        Command(ID_BACK);
        EXPECT_EQ(Mode(), VIEW_MODE_PAGES);
        // Close returns to the pages too.
        Command(ID_SHOW_TOC);
        Command(ID_CLOSE_LIST);
        EXPECT_EQ(Mode(), VIEW_MODE_PAGES);
        EXPECT_TRUE(m_boxes.texts.empty());
        CloseReader();
    }
}

TEST_F(EBookViewPanesTest, AnEntryOpensItsPage)
{
    ASSERT_NE(Open(WriteContentsBook("entry.kvf", FALSE, 8, 7)), nullptr);
    CEBookView* view = View();
    CListTableView* list = view->GetListTableView();
    Command(ID_SHOW_TOC);
    PumpFor(40);
    DoubleClick(list->EntryButton(5));
    EXPECT_EQ(Mode(), VIEW_MODE_PAGES);
    EXPECT_EQ(CurrentPage(), m_sample.pages[5]);
    EXPECT_TRUE(m_boxes.texts.empty());

    // Back from the pages returns to the list the page was opened from; an entry whose page
    // is not in the book says the book is damaged and stays on the list.
    Command(ID_BACK);
    EXPECT_EQ(Mode(), VIEW_MODE_CONTENTS);
    PumpFor(30);
    DoubleClick(list->EntryButton(7));
    EXPECT_EQ(Mode(), VIEW_MODE_CONTENTS);
    ASSERT_EQ(m_boxes.texts.size(), 1u);
    EXPECT_EQ(m_boxes.texts[0], StringText(6302));
}

TEST_F(EBookViewPanesTest, BookWithoutContentsSaysSo)
{
    ASSERT_NE(Open(WriteContentsBook("none.kvf", FALSE, 0)), nullptr);
    Command(ID_SHOW_TOC);
    EXPECT_EQ(Mode(), VIEW_MODE_COVER);
    ASSERT_EQ(m_boxes.texts.size(), 1u);
    EXPECT_EQ(m_boxes.texts[0], StringText(6309));
}

TEST_F(EBookViewPanesTest, EscTypedOnTheContentsClosesTheBookStampingOnlyAfterThePages)
{
    // From the cover's contents nothing was read; from the pages' contents the book was.
    const std::string path = WriteContentsBook("esc.kvf", FALSE, 8);
    for (const bool fromPages : {false, true}) {
        SCOPED_TRACE(fromPages ? "from the pages" : "from the cover");
        const int touchesBefore = m_facade.touches;
        ASSERT_NE(Open(path), nullptr);
        if (fromPages)
            ReadFromTheBeginning();
        Command(ID_SHOW_TOC);
        PumpFor(40);
        ASSERT_EQ(Mode(), VIEW_MODE_CONTENTS);
        // The list takes the keyboard as a click on it gives it.
        View()->GetListTableView()->SetFocus();
        ASSERT_NE(::GetFocus(), View()->m_hWnd);
        SimulateKeyStroke(VK_ESCAPE);
        PumpUntil([&] { return Doc() == nullptr; });
        ASSERT_EQ(Doc(), nullptr);
        EXPECT_EQ(m_facade.touches - touchesBefore, fromPages ? 1 : 0);
    }
}

TEST_F(EBookViewPanesTest, InformationPageFollowsTheZoom)
{
    ASSERT_NE(Open(WriteContentsBook("zoom.kvf", FALSE, 3)), nullptr);
    CEBookView* view = View();
    PumpFor(40);
    CBookInfoView* info = view->GetBookInfoView();
    ASSERT_EQ(info->GetThumbnail()->Width(), 300);

    // A smaller window: the view's zoom shrinks and the panes are resized with it.
    view->SetFullScreen(FALSE);
    Frame()->MoveWindow(0, 0, 1024, 600);
    PumpUntil([&] { return info->GetZoom() == view->GetDisplayScale() && info->GetThumbnail()->Width() != 300; }, 1000);
    const int zoom = view->GetDisplayScale();
    ASSERT_LT(zoom, 10000);
    EXPECT_EQ(info->GetZoom(), zoom);
    EXPECT_EQ(info->GetThumbnail()->Width(), MulDiv(300, zoom, 10000));
    EXPECT_EQ(info->GetBackBitmap()->Width(), view->GetLeftPageRect().right - view->GetLeftPageRect().left);
    EXPECT_TRUE(ThumbnailIsTheCurrentPage(*info));
    SavePicture(Frame()->m_hWnd, "reader-cover-1024x600");
}

TEST_F(EBookViewPanesTest, PicturesOfTheCoverAndTheContents)
{
    ASSERT_NE(Open(WriteContentsBook("pictures.kvf", FALSE, 25)), nullptr);
    PumpFor(80);
    SavePicture(Frame()->m_hWnd, "reader-cover-1280x1024");
    DoubleClick(View()->GetFirstView()->Button(kCoverBeginningButton));
    Command(ID_SHOW_TOC);
    PumpFor(80);
    SavePicture(Frame()->m_hWnd, "reader-contents-from-pages");
}

} // namespace
