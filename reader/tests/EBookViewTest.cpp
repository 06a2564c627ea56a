// A real reader frame and view on builder books, offscreen: opening with and without a
// bookmark, the screen-size check, open failures, the jump target, background failures while a
// box is open, full screen, the partial-zoom view and page turns; and the pictures of the window.
#include "ReaderFixture.h"

#include "bookfile/KVFBookmark.h"
#include "bookfile/KVFCurrentReader.h"
#include "bookfile/KVFPositionResolver.h"
#include "bookfile/KVFReader.h"
#include "platform/Exception.h"
#include "reader/PanePair.h"
#include "reader/ViewCtrlDlg.h"
#include "render/KVFBmpMemManager.h"

namespace {

// An exception with a text of its own, as a failing reader throws it.
class CTextException : public CException {
public:
    // Keeps the pointer and does not copy the characters, so the text must outlive the exception.
    // The callers here pass string literals, which last for the whole run.
    explicit CTextException(const char* text) : m_text(text) {}
    BOOL GetErrorMessage(char* text, UINT maxChars, UINT* helpContext = nullptr) const override
    {
        return CopyMessage(m_text, text, maxChars, helpContext);
    }

private:
    const char* m_text;
};

class CThrowingReader : public CKVFReader {
public:
    // Throws a heap object by pointer, as MFC does, so whoever catches it has to delete it.
    BOOL Open(const char*, BOOL) override { throw new CTextException("読めない本です。"); }
};

// Counts the readers that were deleted.
int g_readersDeleted = 0;
class CCountedReader : public CKVFReader {
public:
    // The destructor does the counting, so a reader is counted whichever path deletes it. Tests
    // set the counter to 0 before they rely on it.
    ~CCountedReader() override { ++g_readersDeleted; }
};

// Swaps the reader through the NewReader factory method. It needs no runtime class because the
// test builds it directly on the stack.
class CCountingDoc : public CEBookDoc {
protected:
    CKVFReader* NewReader() override { return new CCountedReader; }
};

// Needs DECLARE_DYNCREATE, unlike CCountingDoc, because a document template creates its document
// from the runtime class.
class CThrowingDoc : public CEBookDoc {
    DECLARE_DYNCREATE(CThrowingDoc)

protected:
    CKVFReader* NewReader() override { return new CThrowingReader; }
};
IMPLEMENT_DYNCREATE(CThrowingDoc, CEBookDoc)

// A pane pair whose n-th pane window (counted over every pair) cannot be made.
int g_panesBeforeFailure = -1;
// The shared counter holds how many panes may still be made. With 2, the first two calls succeed
// and leave 0, and the third fails. A start of -1 only moves further from 0, so nothing fails.
class CFailingPanePair : public CPanePair {
protected:
    BOOL CreatePane(CContentsView* pane, DWORD style, const RECT& rect, int side, UINT id) override
    {
        // Tested before the decrement, so the counter stays at 0 once it gets there and later
        // panes fail too, until a test sets it again.
        if (g_panesBeforeFailure == 0)
            return FALSE;
        --g_panesBeforeFailure;
        return CPanePair::CreatePane(pane, style, rect, side, id);
    }
};

class CFailingPairView : public CEBookView {
    DECLARE_DYNCREATE(CFailingPairView)

protected:
    // CEBookView gets its zoom pairs from this factory method, which lets a test break pane
    // creation without touching the view's own code.
    CPanePair* NewPanePair() override { return new CFailingPanePair; }
};
IMPLEMENT_DYNCREATE(CFailingPairView, CEBookView)

// A bookmark of the book's first page, in zoom mode or not.
CKVFBookmark FirstPageBookmark(const std::string& path, BOOL zoomMode)
{
    // A reader of its own, separate from the document's, gone when the function returns. The
    // bookmark is returned by value and used afterwards.
    CKVFReader reader;
    // EXPECT and not ASSERT, because the ASSERT macros return without a value and cannot stand in
    // a function that returns a bookmark.
    EXPECT_TRUE(reader.Open(path.c_str(), TRUE));
    CKVFPositionResolver resolver;
    resolver.Attach(&reader);
    _SVMStatus status{};
    EXPECT_TRUE(resolver.GetFirstPageLocation(&status.location, TRUE));
    // This flag decides which view the bookmark opens. Both percentages are filled in either way,
    // so the status is complete for both modes.
    status.zoomMode = zoomMode ? 1 : 0;
    status.normalPercentage = 100;
    status.zoomModePercentage = 150;
    CKVFBookmark bookmark;
    EXPECT_TRUE(resolver.StatusToBookmark(status, &bookmark));
    return bookmark;
}

// Gives -1 when there is no current location or no page number for it. Tests that wait for a page
// above a known one thus keep waiting while the position is unknown.
int PageIndexOf(CScreenViewManager* controller)
{
    SRenderLocation location{};
    int index = -1;
    DWORD last = 0;
    // The order matters: the resolver is asked only once GetCurrentLocation has filled in the
    // location.
    if (!controller->GetCurrentLocation(&location) || !controller->m_resolver.GetPageNumber(location, &index, &last))
        return -1;
    return index;
}

class EBookViewTest : public ReaderFixture {};

// Opens one book in each page direction, since the direction decides which pane gets the first
// page.
TEST_F(EBookViewTest, OpensOnTheCoverWithoutABookmark)
{
    struct Case {
        const char* what;
        BOOL leftToRight;
    };
    for (const Case& c : {Case{"vertical", FALSE}, Case{"horizontal", TRUE}}) {
        SCOPED_TRACE(c.what);
        CEBookDoc* doc = Open(WriteBook(std::string(c.what) + ".kvf", c.leftToRight));
        ASSERT_NE(doc, nullptr);
        CEBookView* view = View();
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(Utf16ToUtf8(doc->GetTitle()), "読書の本");
        EXPECT_EQ(view->IsPageProgressionRight(), c.leftToRight);
        EXPECT_EQ(view->GetPaneManager().GetMode(), VIEW_MODE_COVER);
        EXPECT_FALSE(view->IsPageModeActive());
        // Outside zoom mode the main controller is the active one. The zoom tests below check that
        // this changes and is restored.
        EXPECT_EQ(view->GetActiveController(), view->GetMainController());
        // The first page is drawn into slot 0: on the right of a vertical book, the left of a
        // horizontal one.
        CKVFBmpMemManager* manager = view->GetDrawingManager();
        // The drawing manager's first two slots follow reading order, not the place on screen, so
        // the expected pane changes sides with the direction.
        EXPECT_EQ(manager->m_panes[0], c.leftToRight ? view->GetLeftPagePane() : view->GetRightPagePane());
        CRect rect;
        view->GetRightPagePane()->GetWindowRect(&rect);
        // The window rectangle comes in screen coordinates and the page rectangle in the view's
        // client coordinates, so one has to be converted before they are compared.
        view->ScreenToClient(&rect);
        EXPECT_EQ(RECT(rect), view->GetRightPageRect());
        // The cover and the information page stand in the page areas; the pages wait.
        EXPECT_FALSE(view->GetRightPagePane()->IsWindowVisible());
        EXPECT_FALSE(view->GetLeftPagePane()->IsWindowVisible());
        EXPECT_EQ(view->GetDisplayScale(), 10000);
        EXPECT_TRUE(view->IsFullScreen());
        EXPECT_EQ(Frame()->GetStyle() & WS_CAPTION, 0u);
        EXPECT_TRUE(m_boxes.texts.empty());
        // Closes the frame inside the loop, so that View() and Frame() in the next round mean the
        // new book's windows.
        CloseReader();
    }
}

// The reader window as it shows, for a person to look at (with KVF_READER_PNG_DIR set), and
// the desk's own pixels: grey desk, frame, gutter, both edge stacks and the shadow.
TEST_F(EBookViewTest, PicturesOfTheWindow)
{
    struct Case {
        const char* name;
        DWORD width, height;
        BOOL zoomMode;
        BOOL leftToRight;
    };
    const Case cases[] = {
        {"reader-1280x1024", 1280, 1024, FALSE, FALSE},
        {"reader-1024x600", 1024, 600, FALSE, FALSE},
        {"reader-partial-zoom", 1280, 1024, TRUE, FALSE},
        {"reader-horizontal-partial-zoom", 1280, 1024, TRUE, TRUE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the opening, because the full-screen window takes its size from the reported
        // display; the picture's width and height are checked against it below.
        SetReportedDisplaySize(c.width, c.height);
        ASSERT_NE(Open(WriteBook(std::string(c.name) + ".kvf", c.leftToRight)), nullptr);
        ReadFromTheBeginning(); // the spread, not the cover
        CEBookView* view = View();
        // The partial-zoom view of the book before is stored and comes back with the pages.
        if (view->IsZoomMode() != c.zoomMode)
            Command(ID_ZOOM_MODE);
        // The toggle above is sent only when the mode differs. If the third case leaves the zoom
        // view stored, the fourth comes up zoomed, and a blind command would switch it off.
        EXPECT_EQ(view->IsZoomMode(), c.zoomMode);
        // Lets the paint messages run before the window is captured.
        PumpFor(100);
        std::unique_ptr<gfx::Bitmap> shown = CaptureWindowPicture(Frame()->m_hWnd);
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->Width(), int(c.width));
        EXPECT_EQ(shown->Height(), int(c.height));
        SavePicture(Frame()->m_hWnd, c.name);
        const RECT left = view->GetLeftPageRect();
        const RECT right = view->GetRightPageRect();
        auto pixel = [&](int x, int y) {
            gfx::ARGB colour = 0;
            shown->GetPixel(x, y, &colour);
            return colour;
        };
        EXPECT_EQ(pixel(2, 2), 0xFF707078u) << "the desk";
        // One column left of the left page at half its height, so outside the page itself.
        EXPECT_EQ(pixel(left.left - 1, (left.top + left.bottom) / 2), 0xFF303030u) << "the frame";
        // Halfway across the spread. A RECT's bottom is exclusive, so bottom + 1 is the second row
        // under the page.
        EXPECT_EQ(pixel((left.left + right.right) / 2, left.bottom + 1), 0xFF32323Au) << "the shadow";
        // Asks only that the desk colour does not show through between the two pages; the gutter's
        // own shade is left open.
        EXPECT_NE(pixel((left.right + right.left) / 2, left.top + 10), 0xFF707078u) << "the gutter";
        const SEdgeStackRects& stacks = view->GetEdgeStacks();
        ASSERT_TRUE(stacks.shown);
        EXPECT_EQ(pixel(stacks.left.right, left.top + 10), 0xFFC3C3C3u);
        EXPECT_EQ(pixel(stacks.right.left, right.top + 10), 0xFFC3C3C3u);
        // The panel stands centred below the pages, inside the window.
        CRect panel;
        view->GetControlPanel()->GetWindowRect(&panel);
        view->ScreenToClient(&panel);
        // The sum of both edges is twice the panel's centre, so it equals the window width when
        // centred. An odd remainder costs one: a panel 801 wide in 1280 runs from 239 to 1040,
        // which adds up to 1279.
        EXPECT_LE(std::abs(panel.left + panel.right - int(c.width)), 1);
        // The shadow was found at bottom + 1, so the panel may begin in the row after it at the
        // earliest.
        EXPECT_GE(panel.top, left.bottom + 2);
        EXPECT_LE(panel.bottom, int(c.height));
        CloseReader();
    }
}

TEST_F(EBookViewTest, ABookmarkInZoomModeOpensThePartialZoomView)
{
    const std::string path = WriteBook("zoomed.kvf", FALSE);
    // Zoom mode is set in the bookmark alone; the test sends no zoom command, so the view must
    // take the mode from there.
    CKVFBookmark bookmark = FirstPageBookmark(path, TRUE);
    ASSERT_NE(Open(path, &bookmark), nullptr);
    CEBookView* view = View();
    // A usable bookmark skips the cover and goes straight to the pages.
    EXPECT_EQ(view->GetPaneManager().GetMode(), VIEW_MODE_PAGES);
    EXPECT_TRUE(view->IsZoomMode());
    ASSERT_NE(view->GetZoomPairB(), nullptr);
    EXPECT_EQ(view->GetActiveController(), view->GetZoomPairB()->m_pController);
    EXPECT_TRUE(m_boxes.texts.empty());
}

TEST_F(EBookViewTest, ABookmarkThatLeadsNowhereSaysSoAndOpensTheBook)
{
    // Default-constructed, so it was never tied to a position in the book.
    CKVFBookmark nowhere;
    ASSERT_NE(Open(WriteBook("nowhere.kvf", TRUE), &nowhere), nullptr);
    // Compares the whole list, so a second box would fail the test as surely as a missing one.
    EXPECT_EQ(m_boxes.texts, std::vector<std::string>{StringText(6312)});
    EXPECT_EQ(View()->GetPaneManager().GetMode(), VIEW_MODE_COVER);
    EXPECT_FALSE(View()->IsZoomMode());
}

TEST_F(EBookViewTest, AScreenBelow1024x600IsRefusedWithoutPanes)
{
    // Each pair breaks one limit and keeps the other: 1023 is one below the width with enough
    // height, 599 one below the height with enough width.
    for (auto [width, height] : {std::pair{1023u, 768u}, std::pair{1280u, 599u}}) {
        SCOPED_TRACE(testing::Message() << width << " x " << height);
        // Both lists are compared whole below, so what the previous round left has to go first.
        m_boxes.texts.clear();
        m_windows.events.clear();
        SetReportedDisplaySize(width, height);
        CEBookDoc* doc = Open(WriteBook("small.kvf", FALSE));
        // The refusal does not make the opening itself fail: a document comes back, and the frame
        // closes afterwards.
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(m_boxes.texts, std::vector<std::string>{StringText(6305)});
        CEBookView* view = View();
        // The view may already be gone at this point. If it still exists, it must hold neither
        // panes nor a controller.
        if (view != nullptr) {
            EXPECT_EQ(view->GetRightPagePane(), nullptr);
            EXPECT_EQ(view->GetMainController(), nullptr);
        }
        // The closing needs messages to be pumped, so wait until the document is gone, for at most
        // two seconds.
        PumpUntil([&] { return Doc() == nullptr; }, 2000);
        EXPECT_EQ(Doc(), nullptr) << "the frame closed";
        EXPECT_EQ(m_windows.events, std::vector<std::string>{"close"});
    }
}

TEST_F(EBookViewTest, OpenFailuresAreReportedAndTheNextOpeningReplacesTheReader)
{
    // A file of the builder whose object table lies beyond its end.
    BookBuilder builder;
    WriteSampleBook(builder, 4);
    // Changed after the sample content is built and before the file is written, so the rest of the
    // book stays well formed and only the table's position is wrong.
    builder.fileHeader.objectTableOffset = 0x7FFFFF00;
    const std::string damaged = m_folder.File("damaged.kvf");
    builder.WriteTo(damaged);
    EXPECT_EQ(Open(damaged), nullptr);
    EXPECT_EQ(m_boxes.texts, std::vector<std::string>{StringText(6302)});
    // The slot is a pointer to the current reader's pointer. Either level may be null once the
    // document is gone, so both are looked at.
    CKVFReader* failed = CurrentReaderSlot != nullptr ? *CurrentReaderSlot : nullptr;

    EXPECT_EQ(failed, nullptr) << "the document given up took its reader with it";

    // A failed opening keeps its reader until the next one, which deletes it first.
    m_boxes.texts.clear();
    const std::string good = WriteBook("good.kvf", FALSE);
    g_readersDeleted = 0;
    {
        // The block limits the document's life. The count of deleted readers goes 0 after the
        // failed opening, 1 when the good one replaces it, and 2 when the document itself is
        // destroyed.
        CCountingDoc doc;
        EXPECT_FALSE(doc.OnOpenDocument(Utf8ToUtf16(damaged).c_str()));
        // The failed reader stays reachable through the document.
        ASSERT_NE(doc.GetReader(), nullptr);
        EXPECT_EQ(g_readersDeleted, 0);
        EXPECT_TRUE(doc.OnOpenDocument(Utf8ToUtf16(good).c_str()));
        EXPECT_EQ(g_readersDeleted, 1);
        EXPECT_STREQ(doc.GetReader()->GetFullPath(), good.c_str());
    }
    EXPECT_EQ(g_readersDeleted, 2);
    // Destroying the document must also clear the shared slot, or it would point into a dead
    // object.
    EXPECT_EQ(CurrentReaderSlot, nullptr);
    EXPECT_EQ(m_boxes.texts, std::vector<std::string>{StringText(6302)});
    m_boxes.texts.clear();

    // A template of its own, because the fixture's would create the normal document. Frame and
    // view are the usual classes.
    CSingleDocTemplate throwing(kReaderTemplateId, RUNTIME_CLASS(CThrowingDoc), RUNTIME_CLASS(CEBookFrame),
                                RUNTIME_CLASS(CEBookView));
    // The same path opened without trouble above, so the failure comes from the throwing reader.
    // The box must show the exception's own text in place of a string from the resources.
    EXPECT_EQ(throwing.OpenDocumentFile(Utf8ToUtf16(m_folder.File("good.kvf")).c_str(), TRUE), nullptr);
    EXPECT_EQ(m_boxes.texts, std::vector<std::string>{"読めない本です。"});
}

TEST_F(EBookViewTest, TheFirstJumpTargetIsOpenedAfterTheBookCloses)
{
    const std::string first = WriteBook("first.kvf", FALSE);
    // The only horizontal book of the three, so the page direction at the end tells that this one
    // was opened.
    const std::string second = WriteBook("second.kvf", TRUE);
    const std::string third = WriteBook("third.kvf", FALSE);
    // Stands in for opening a book from outside: it goes through the fixture's template, so Doc()
    // and View() find the new book afterwards.
    m_windows.opener = [this](const char* path) {
        return m_template->OpenDocumentFile(Utf8ToUtf16(path).c_str(), TRUE) != nullptr ? TRUE : FALSE;
    };
    ASSERT_NE(Open(first), nullptr);
    ReadFromTheBeginning();
    // The records are told apart by address; the facade looks up a book's path by the record's
    // pointer. They must live until the jump has happened.
    tag_MgrContentsTbl secondRecord, thirdRecord;
    m_facade.paths[&secondRecord] = second;
    m_facade.paths[&thirdRecord] = third;
    auto* shelf = reinterpret_cast<CBookShelf*>(&m_facade);
    EXPECT_TRUE(View()->SetJumpTarget(&secondRecord, shelf));
    // The first target wins: a second one is refused while the first is set, and the record kept
    // is still the first.
    EXPECT_FALSE(View()->SetJumpTarget(&thirdRecord, shelf));
    EXPECT_EQ(Doc()->GetJumpTargetRecord(), &secondRecord);

    // Drops what opening and reading recorded, so the list below holds just the events of closing
    // and jumping.
    m_facade.events.clear();
    Command(ID_CLOSE_BOOK);
    // Waits for two events, since the next book is opened after the close and not within the
    // command.
    PumpUntil([&] { return m_windows.events.size() >= 2; }, 3000);
    EXPECT_EQ(m_windows.events, (std::vector<std::string>{"close", "open " + second}));
    EXPECT_EQ(m_facade.events, (std::vector<std::string>{"clear", "set"}));
    EXPECT_EQ(m_facade.touches, 1) << "pages were shown";
    ASSERT_NE(View(), nullptr);
    EXPECT_TRUE(View()->IsPageProgressionRight()) << "the second book is open";
    // The target belonged to the closed document; the new one starts without any, so closing it
    // would not jump again.
    EXPECT_EQ(Doc()->GetJumpTargetRecord(), nullptr);
}

TEST_F(EBookViewTest, WhileABoxIsOpenAPendingFailureWaitsAndClosingIsIgnored)
{
    ASSERT_NE(Open(WriteBook("busy.kvf", FALSE)), nullptr);
    CEBookDoc* doc = Doc();
    CWnd* frame = Frame();
    // Put in place before the box opens, so the idle call made during the box already finds a
    // failure waiting.
    doc->GetReader()->SetPendingException(new CTextException("背景で失敗しました。"));
    bool stillOpen = false;
    // Runs while the message box is up. It tries both things that must be held back, an idle pass
    // and a close request.
    m_boxes.whileOpen = [&] {
        doc->OnIdle();
        frame->SendMessage(WM_CLOSE);
        PumpFor(20);
        // Recorded inside the callback, because it is the state during the box that counts.
        stillOpen = Doc() == doc && IsWindow(frame->m_hWnd);
    };
    MessageBox(frame->m_hWnd, u"お待ちください。", u"Lectoria", MB_OK);
    EXPECT_TRUE(stillOpen);
    // The idle pass during the box must not have put a second box on top of the first.
    EXPECT_EQ(m_boxes.texts, std::vector<std::string>{"お待ちください。"});

    doc->OnIdle();
    EXPECT_EQ(m_boxes.texts, (std::vector<std::string>{"お待ちください。", "背景で失敗しました。"}));
    // Reporting takes the exception out of the reader, so the next idle pass does not show it
    // again.
    EXPECT_EQ(doc->GetReader()->TakePendingException(), nullptr);
}

TEST_F(EBookViewTest, FullScreenComesAndGoesAndKeepsTheFramedWindow)
{
    ASSERT_NE(Open(WriteBook("screen.kvf", FALSE)), nullptr);
    CEBookView* view = View();
    CWnd* frame = Frame();
    ASSERT_TRUE(view->IsFullScreen());
    ASSERT_TRUE(view->SetFullScreen(FALSE));
    EXPECT_EQ(frame->GetStyle() & (WS_CAPTION | WS_THICKFRAME), WS_CAPTION | WS_THICKFRAME);
    // Position and size, not edges: 50 + 1100 and 40 + 900 give the rectangle 50, 40, 1150, 940
    // expected after each return.
    frame->MoveWindow(50, 40, 1100, 900);
    PumpFor(20);

    // On, and on again as every reactivation does: the framed window stays saved.
    ASSERT_TRUE(view->SetFullScreen(TRUE));
    // If this second call saved the window again, it would store the full-screen rectangle, and
    // leaving full screen would no longer bring back the framed one.
    ASSERT_TRUE(view->SetFullScreen(TRUE));
    CRect rect;
    frame->GetWindowRect(&rect);
    EXPECT_EQ(RECT(rect), (RECT{0, 0, 1280, 1024}));
    EXPECT_EQ(frame->GetStyle() & (WS_CAPTION | WS_THICKFRAME), 0u);
    EXPECT_EQ(view->GetDisplayScale(), 10000);

    ASSERT_TRUE(view->SetFullScreen(FALSE));
    EXPECT_FALSE(view->IsFullScreen());
    EXPECT_EQ(frame->GetStyle() & (WS_CAPTION | WS_THICKFRAME), WS_CAPTION | WS_THICKFRAME);
    frame->GetWindowRect(&rect);
    EXPECT_EQ(RECT(rect), (RECT{50, 40, 1150, 940}));
    // Out of full screen the scale is worked out from the restored window's size alone, 1100 by
    // 900, without its position.
    EXPECT_EQ(view->GetDisplayScale(), ComputeReaderZoom(RECT{0, 0, 1100, 900}, 83, TRUE));

    // The display change failing leaves the window framed and the flag as it was.
    SetChangeDisplaySettingsResult(DISP_CHANGE_FAILED);
    EXPECT_FALSE(view->SetFullScreen(TRUE));
    EXPECT_FALSE(view->IsFullScreen());
    EXPECT_EQ(frame->GetStyle() & WS_CAPTION, WS_CAPTION);
    frame->GetWindowRect(&rect);
    EXPECT_EQ(RECT(rect), (RECT{50, 40, 1150, 940}));
}

TEST_F(EBookViewTest, ZoomModeSwapsThePairsByPageDirectionAndKeepsTheHistory)
{
    for (BOOL leftToRight : {FALSE, TRUE}) {
        SCOPED_TRACE(leftToRight ? "horizontal" : "vertical");
        ASSERT_NE(Open(WriteBook("zoom.kvf", leftToRight)), nullptr);
        ReadFromTheBeginning();
        CEBookView* view = View();
        CScreenViewManager* main = view->GetMainController();
        _SVMStatus status{};
        main->GetStatus(&status);
        // Puts at least one entry in the history, so that its move to the zoom pair can be seen.
        main->PushHistory(status);
        const int before = main->m_history.GetCount();
        ASSERT_GE(before, 1);

        Command(ID_ZOOM_MODE);
        ASSERT_TRUE(view->IsZoomMode());
        CPanePair* overview = view->GetZoomPairA();
        CPanePair* zoomed = view->GetZoomPairB();
        ASSERT_NE(overview, nullptr);
        ASSERT_NE(zoomed, nullptr);
        EXPECT_EQ(view->GetActiveController(), zoomed->m_pController);
        EXPECT_EQ(zoomed->m_pController->m_status.zoomMode, 1u);
        EXPECT_EQ(overview->m_pController->m_status.zoomMode, 0u);
        // The overview stands on the side of the spread's first page.
        CViewChangeManager& panes = view->GetPaneManager();
        // Slot 0 of the pane manager is the right-hand place in both directions. A vertical book
        // starts on the right, so the overview takes slot 0; a horizontal one starts on the left,
        // so it takes slot 1.
        EXPECT_EQ(panes.GetSlotWindow(0), leftToRight ? zoomed->m_pFirstPane : overview->m_pFirstPane);
        EXPECT_EQ(panes.GetSlotWindow(1), leftToRight ? overview->m_pFirstPane : zoomed->m_pFirstPane);
        // The zoom pairs draw into slots of their own, pair A from 2 and pair B from 4. Slots 0
        // and 1 remain with the main pair.
        EXPECT_EQ(view->GetDrawingManager()->m_panes[2], overview->m_pFirstPane);
        EXPECT_EQ(view->GetDrawingManager()->m_panes[4], zoomed->m_pFirstPane);
        EXPECT_GE(zoomed->m_pController->m_history.GetCount(), before);
        // The history is handed over, not copied: the main controller is left with none while the
        // zoom pair is active.
        EXPECT_EQ(main->m_history.GetCount(), 0);
        // Adds to the history during zoom mode, so the way back is tested with more than what was
        // handed over.
        zoomed->m_pController->PushHistory(status);
        const int zoomedHistory = zoomed->m_pController->m_history.GetCount();

        Command(ID_ZOOM_MODE);
        EXPECT_FALSE(view->IsZoomMode());
        EXPECT_EQ(view->GetZoomPairA(), nullptr);
        EXPECT_EQ(view->GetZoomPairB(), nullptr);
        // Zoom mode leaves the main pair and its controller alive, so the same object becomes
        // active again.
        EXPECT_EQ(view->GetActiveController(), main);
        EXPECT_GE(main->m_history.GetCount(), zoomedHistory);
        EXPECT_EQ(panes.GetSlotWindow(0), view->GetRightPagePane());
        EXPECT_EQ(panes.GetSlotWindow(1), view->GetLeftPagePane());
        for (int slot = 2; slot < 6; ++slot)
            EXPECT_EQ(view->GetDrawingManager()->m_panes[slot], nullptr);
        CloseReader();
    }
}

class FailingPairViewTest : public ReaderFixture {
protected:
    // The fixture builds its template with this view class, so the ordinary Open and Command calls
    // reach the failing pairs.
    const CRuntimeClass* ViewClass() const override { return RUNTIME_CLASS(CFailingPairView); }
};

TEST_F(FailingPairViewTest, AZoomPairThatCannotBeMadeLeavesTheViewAsItWas)
{
    ASSERT_NE(Open(WriteBook("failing.kvf", FALSE)), nullptr);
    ReadFromTheBeginning();
    CEBookView* view = View();
    CScreenViewManager* main = view->GetMainController();
    // Taken before the failures, to show that none of them moves the reading position.
    const int page = PageIndexOf(main);
    // Pair A's first pane, pair A's second, then pair B's first and second.
    for (int made : {0, 1, 2, 3}) {
        SCOPED_TRACE(made);
        // Set afresh in each round, as the failure before left it at 0. With 2, pair A is complete
        // and pair B's first pane fails, so the finished pair A has to be taken down again.
        g_panesBeforeFailure = made;
        Command(ID_ZOOM_MODE);
        EXPECT_FALSE(view->IsZoomMode());
        EXPECT_EQ(view->GetZoomPairA(), nullptr);
        EXPECT_EQ(view->GetZoomPairB(), nullptr);
        EXPECT_EQ(view->GetActiveController(), main);
        EXPECT_EQ(view->GetPaneManager().GetSlotWindow(0), view->GetRightPagePane());
        EXPECT_EQ(view->GetPaneManager().GetSlotWindow(1), view->GetLeftPagePane());
        for (int slot = 2; slot < 6; ++slot)
            EXPECT_EQ(view->GetDrawingManager()->m_panes[slot], nullptr);
        EXPECT_EQ(PageIndexOf(main), page);
    }
    // Turns the failures off. That zoom mode now works shows the failed attempts left nothing
    // behind that blocks it.
    g_panesBeforeFailure = -1;
    Command(ID_ZOOM_MODE);
    EXPECT_TRUE(view->IsZoomMode());
}

TEST_F(EBookViewTest, EdgeClicksAndThePanelsPageButtonTurnPagesAndTheSliderFollows)
{
    ASSERT_NE(Open(WriteShortPageBook("turns.kvf", FALSE, 12)), nullptr);
    ReadFromTheBeginning();
    CEBookView* view = View();
    CScreenViewManager* main = view->GetMainController();
    CCustomSliderCtrl& slider = view->GetControlPanel()->Slider();
    const int start = PageIndexOf(main);
    // Rules out the -1 of an unknown position, with which any page at all would count as a turn
    // forward.
    ASSERT_GE(start, 0);
    EXPECT_EQ(slider.GetPos(), start);

    // Right to left: the left-hand stack is the next page.
    const SEdgeStackRects& stacks = view->GetEdgeStacks();
    ASSERT_TRUE(stacks.shown);
    // The middle of the stack, well away from its borders, in the view's client coordinates as the
    // mouse message needs them.
    const POINT inLeft{(stacks.left.left + stacks.left.right) / 2, (stacks.left.top + stacks.left.bottom) / 2};
    view->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(inLeft.x, inLeft.y));
    // The turn may finish after the click returns, so messages are pumped until the page index
    // rises.
    PumpUntil([&] { return PageIndexOf(main) > start; }, 3000);
    Frame()->OnIdle(0);
    const int next = PageIndexOf(main);
    EXPECT_GT(next, start);
    EXPECT_EQ(slider.GetPos(), next);

    // The panel's page button: its left half is the next page as well.
    CWnd* button = view->GetControlPanel()->GetDlgItem(static_cast<int>(IDC_PANEL_PAGE_BUTTON));
    ASSERT_NE(button, nullptr);
    // These coordinates count from the button's own corner, not the view's; x = 20 lies in its
    // left half.
    button->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(20, 50));
    PumpUntil([&] { return PageIndexOf(main) > next; }, 3000);
    Frame()->OnIdle(0);
    const int third = PageIndexOf(main);
    EXPECT_GT(third, next);
    EXPECT_EQ(slider.GetPos(), third);

    const POINT inRight{(stacks.right.left + stacks.right.right) / 2, (stacks.right.top + stacks.right.bottom) / 2};
    view->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(inRight.x, inRight.y));
    PumpUntil([&] { return PageIndexOf(main) < third; }, 3000);
    // Going back must undo exactly one turn: the page reached is the one before the button was
    // used, not just some earlier one.
    EXPECT_EQ(PageIndexOf(main), next);
    EXPECT_EQ(slider.GetPos(), next);
}

} // namespace
