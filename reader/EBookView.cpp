// The reader view: construction, opening a book, layout, drawing, the partial-zoom view, full
// screen and the reader settings.
#include "reader/EBookView.h"

#include "bookfile/KVFBookmark.h"
#include "bookfile/KVFCurrentReader.h"
#include "bookfile/KVFReader.h"
#include "page/ContentsView.h"
#include "page/ScreenViewManager.h"
#include "platform/CString.h"
#include "platform/Exception.h"
#include "platform/TextConv.h"
#include "platform/graphics/Graphics.h"
#include "platform/window/MessageBox.h"
#include "platform/window/WinApp.h"
#include "reader/BookInfoView.h"
#include "reader/EBookDoc.h"
#include "reader/FirstView.h"
#include "reader/ListMarkView.h"
#include "reader/ListTableView.h"
#include "reader/PanePair.h"
#include "reader/ReaderSettings.h"
#include "reader/UserStatusView.h"
#include "reader/ViewCtrlDlg.h"
#include "render/KVFBmpMemManager.h"
#include "render/RenderState.h"
#include "res/DeskColour.h"

// On its first update the view checks the display, makes the control panel and the panes, and
// starts a page controller at a stored bookmark, on the cover or on the first pages. RecalcLayout
// turns the top-level frame's client area into the zoom and the rectangles that painting, panes
// and controllers share. m_ppActiveController holds the address of a controller pointer, so
// entering partial zoom redirects reading without touching the main controller. That address must
// leave a pane pair before the pair is deleted. Settings and the panel's size must be known before
// layout, and layout must run before the panes are created.
IMPLEMENT_DYNCREATE(CEBookView, CView)

namespace {

constexpr UINT IDS_SCREEN_TOO_SMALL = 6305;
constexpr UINT IDS_NO_LOCATION = 6312;
constexpr UINT IDS_MEMO_NOT_SAVED = 6004;
constexpr UINT IDB_GUTTER = 388;
// The position in this table is the index in m_zoomLevelBitmaps. The ids are not in sequence (341
// is followed by 337), so the order here decides which picture an index gets.
constexpr UINT kZoomLevelBitmapIds[10] = {338, 339, 340, 341, 337, 346, 347, 348, 349, 345};
constexpr UINT kWaitSignBitmapIds[2] = {336, 392};

constexpr gfx::ARGB kPageFrameColour = 0xFF303030;
constexpr gfx::ARGB kShadowColours[5] = {0xFF16161F, 0xFF32323A, 0xFF4D4D55, 0xFF5E5E67, 0xFF676771};

// Whole pixels from (left, top) to (right, bottom), both included.
void FillPixels(gfx::Graphics& graphics, gfx::ARGB colour, int left, int top, int right, int bottom)
{
    // An empty client area arrives as right -1 against left 0 and paints nothing. Equal edges are
    // not empty: they paint one pixel.
    if (right < left || bottom < top)
        return;
    // Both ends count, hence the added 1: from left 10 to right 12 the width is 3.
    graphics.FillRectangle(gfx::SolidBrush(colour),
                           gfx::RectF{float(left), float(top), float(right - left + 1), float(bottom - top + 1)});
}

SIZE SizeOf(const RECT& rect) { return SIZE{rect.right - rect.left, rect.bottom - rect.top}; }

} // namespace

// The slot's address is stored, not the controller, which does not exist yet. GetActiveController
// dereferences it without a test, so it must point at a live pointer, though that pointer may be
// null.
CEBookView::CEBookView() : m_ppActiveController(&m_pMainController)
{
    try {
        m_pBmpManager = new CKVFBmpMemManager(this);
        m_displayMode = DEVMODE{};
        m_savedPlacement = WINDOWPLACEMENT{};
        m_savedPlacement.length = sizeof(WINDOWPLACEMENT);
        for (int i = 0; i < 10; ++i)
            m_zoomLevelBitmaps[i].LoadBitmap(kZoomLevelBitmapIds[i]);
        for (int i = 0; i < 2; ++i)
            m_waitSignBitmaps[i].LoadBitmap(kWaitSignBitmapIds[i]);
        m_gutterBitmap.LoadBitmap(IDB_GUTTER);
        m_dispatcher.Filter().SetLastTime(static_cast<DWORD>(GetMessageTime()));
    } catch (CException* e) {
        ReportAndClose(e);
    }
}

CEBookView::~CEBookView()
{
    // The book goes first because its release still passes the drawing manager to DestroyPagePane;
    // the manager itself is deleted last.
    ReleaseBook();
    // A window that has no handle is skipped here and just deleted below.
    for (CWnd* window : std::initializer_list<CWnd*>{m_pCtrlDlg, m_pZoomLevelView, m_pWaitSignView, m_pScrapButton})
        if (window != nullptr && window->m_hWnd != nullptr)
            window->DestroyWindow();
    delete m_pCtrlDlg;
    delete m_pZoomLevelView;
    delete m_pWaitSignView;
    delete m_pScrapButton;
    delete m_pBmpManager;
}

// Null both when no document is attached and when it is of another class, so callers test the
// result.
CEBookDoc* CEBookView::GetDocument() const { return dynamic_cast<CEBookDoc*>(m_pDocument); }

CKVFReader* CEBookView::GetReader() const
{
    CEBookDoc* doc = GetDocument();
    return doc != nullptr ? doc->GetReader() : nullptr;
}

CPanePair* CEBookView::NewPanePair() { return new CPanePair; }

void CEBookView::PostCloseToFrame()
{
    // Posted rather than sent, so the handler that asks for the close returns before the frame
    // begins to go.
    if (CWnd* frame = GetTopLevelParent())
        frame->PostMessage(WM_CLOSE);
}

void CEBookView::ReportAndClose(CException* e)
{
    // Takes ownership of the exception: after this call the pointer is dead to the caller.
    e->ReportError();
    e->Delete();
    PostCloseToFrame();
}

BOOL CEBookView::ShowPendingReaderException()
{
    CKVFReader* reader = GetReader();
    // Taking the exception also takes ownership, so it is deleted here once shown. Unlike
    // ReportAndClose, this leaves the reader open.
    CException* pending = reader != nullptr ? reader->TakePendingException() : nullptr;
    if (pending == nullptr)
        return FALSE;
    pending->ReportError();
    pending->Delete();
    return TRUE;
}

BOOL CEBookView::PreCreateWindow(CREATESTRUCT& cs)
{
    // OnDraw fills the whole client area; clipping the children keeps that fill from painting over
    // the panes.
    cs.style = (cs.style & ~(WS_BORDER | WS_THICKFRAME)) | WS_CLIPCHILDREN;
    cs.dwExStyle &= ~(WS_EX_CLIENTEDGE | WS_EX_WINDOWEDGE);
    return CView::PreCreateWindow(cs);
}

BOOL CEBookView::IsScreenLargeEnough()
{
    // The mode read here is kept: SetFullScreen later asks for this same mode and sizes the frame
    // from it, so this check must come first.
    if (!EnumDisplaySettings(nullptr, ENUM_CURRENT_SETTINGS, &m_displayMode))
        return FALSE;
    // Both sides must be large enough: 1024 x 600 passes, 1280 x 599 does not.
    return m_displayMode.dmPelsWidth >= 1024 && m_displayMode.dmPelsHeight >= 600;
}

BOOL CEBookView::IsLeftToRight() const
{
    // Reads the shared current-reader slot, not the document. With no slot, reader or header the
    // book counts as right to left. Otherwise bit 0 decides: flags of 3 mean left to right, flags
    // of 2 do not.
    CKVFReader* reader = CurrentReaderSlot != nullptr ? *CurrentReaderSlot : nullptr;
    return reader != nullptr && reader->m_pBookHeader != nullptr && (reader->m_pBookHeader->layoutFlags & 1) != 0;
}

void CEBookView::OnInitialUpdate()
{
    try {
        CView::OnInitialUpdate();
        if (!IsScreenLargeEnough()) {
            AfxMessageBox(IDS_SCREEN_TOO_SMALL, MB_OK);
            PostCloseToFrame();
            return;
        }
        // The panel outlives ReleaseBookForNextOpening, so a second book finds it here already.
        // Its rectangle is measured once; the layout uses just its width and height.
        if (m_pCtrlDlg == nullptr) {
            m_pCtrlDlg = new CViewCtrlDlg(this, this);
            m_pCtrlDlg->Create();
            m_pCtrlDlg->GetWindowRect(&m_rectCtrlDlg);
        }
        // Settings come after the panel exists, since a stored compact panel is applied to its
        // window, and before RecalcLayout, whose zoom depends on the similar-resize setting.
        LoadReaderSettings();
        m_bLeftToRight = IsLeftToRight();
        m_pCtrlDlg->SetLeftToRight(m_bLeftToRight);
        // Fills m_rectPages, from which CreatePanes takes the panes' rectangles. m_bLayoutReady is
        // still FALSE when a book is first laid out, so the pane manager is left alone.
        RecalcLayout();
        CreatePanes();

        // The controller draws its pair's first page into slot 0: the right-hand page of a book
        // that reads right to left, the left-hand one of a book that reads left to right.
        CContentsView* first = m_bLeftToRight ? m_pLeftPane : m_pRightPane;
        CContentsView* second = m_bLeftToRight ? m_pRightPane : m_pLeftPane;
        m_pBmpManager->m_panes[0] = first;
        m_pBmpManager->m_panes[1] = second;
        m_pBmpManager->CacheFlags = m_bLeftToRight ? 0 : 2;

        m_paneManager.SetPane(PANE_RIGHT_PAGE, m_pRightPane);
        m_paneManager.SetPane(PANE_LEFT_PAGE, m_pLeftPane);
        m_paneManager.SetPane(PANE_INFORMATION, m_pBookInfoView);
        m_paneManager.SetPane(PANE_COVER, m_pFirstView);
        m_paneManager.SetPane(PANE_CONTENTS, m_pListTableView);
        m_paneManager.SetPane(PANE_MEMOS, m_pListMarkView);
        m_paneManager.Init(m_bLeftToRight, m_rectPages, this);
        // From here on RecalcLayout may ask the pane manager to reposition, since its panes are
        // registered.
        m_bLayoutReady = TRUE;

        ResetRenderGlobals();
        if (m_pMainController == nullptr) {
            m_pMainController = new CScreenViewManager;
            m_pMainController->Initialize(
                this, GetReader(), m_pBmpManager,
                SIZE{m_rectPages[1].right - m_rectPages[1].left, m_rectPages[0].bottom - m_rectPages[0].top}, TRUE,
                first, second);
        }

        CEBookDoc* doc = GetDocument();
        CKVFBookmark* start = doc != nullptr ? doc->GetStartBookmark() : nullptr;
        _SVMStatus status{};
        BOOL resolved = FALSE;
        // Without a start bookmark nothing is reported. One that cannot be resolved is reported,
        // by the reader's own exception if it has one, and the book then opens as if there were no
        // bookmark.
        if (start != nullptr) {
            resolved = GetActiveController()->m_resolver.BookmarkToStatus(*start, &status);
            if (!resolved) {
                CKVFReader* reader = GetReader();
                if (CException* pending = reader != nullptr ? reader->TakePendingException() : nullptr) {
                    pending->ReportError();
                    pending->Delete();
                } else {
                    AfxMessageBox(IDS_NO_LOCATION, MB_OK);
                }
            }
        }
        if (resolved) {
            m_paneManager.ChangeMode(VIEW_MODE_PAGES, FALSE);
            m_pMainController->OpenBook(&status);
            // Zoom mode is still off here, so the toggle enters it. It follows OpenBook because it
            // copies its place from the active controller's status.
            if (status.zoomMode != 0)
                ToggleZoomMode();
        } else {
            // The cover, when it is there; else the book's first pages.
            if (!m_paneManager.ChangeMode(VIEW_MODE_COVER, FALSE))
                m_paneManager.ChangeMode(VIEW_MODE_PAGES, FALSE);
            // The controller is opened even when the cover is what shows.
            m_pMainController->OpenBook(nullptr);
        }
        // The flag starts TRUE, so a new view goes to full screen. By now the panes and the
        // controller exist for the layout that follows the change.
        if (m_bFullScreen)
            SetFullScreen(TRUE);
        // A problem the reader kept pending, rather than threw, is shown without closing the book.
        ShowPendingReaderException();
    } catch (CException* e) {
        ReportAndClose(e);
    }
}

void CEBookView::CreatePanes()
{
    // The panes stand first in the right page rectangle; the pane manager places them.
    CreateBookPanes();
    if (m_pLeftPane == nullptr) {
        m_pLeftPane = new CContentsView;
        m_pLeftPane->Create(WS_CHILD, m_rectPages[1], CContentsView::kLeftSide, this, IDC_MAIN_PAGE_PANE);
    }
    if (m_pRightPane == nullptr) {
        m_pRightPane = new CContentsView;
        m_pRightPane->Create(WS_CHILD, m_rectPages[0], CContentsView::kRightSide, this, IDC_MAIN_PAGE_PANE);
    }
}

void CEBookView::ReleaseBook()
{
    // The search's worker ends before the reader it reads can go.
    DestroySearchDialog();
    // Position and memos are saved before any controller or pane is deleted. A failed memo save is
    // reported, and the release still goes on.
    SaveLastPosition();
    if (m_pListMarkView != nullptr && m_pListMarkView->GetFile() != nullptr && !m_pListMarkView->SaveBookmarks(nullptr))
        ReportMemoFileNotSaved();
    delete m_pMainController;
    m_pMainController = nullptr;
    // The active slot may lie inside a zoom or popup pair. It is moved back before those pairs are
    // deleted, and yields null until a new main controller is made.
    m_ppActiveController = &m_pMainController;
    DestroyBookPanes();
    DestroyPagePane(m_pBmpManager, m_pRightPane);
    DestroyPagePane(m_pBmpManager, m_pLeftPane);
    DeletePair(m_pZoomPairA);
    DeletePair(m_pZoomPairB);
    DeletePair(m_pPopupPair);
}

void CEBookView::ReleaseBookForNextOpening()
{
    // The argument means release, so TRUE ends the search's hold, while the scrap button still
    // exists.
    if (m_bSearchLocked)
        SetSearchLock(TRUE);
    ReleaseBook();
    if (m_pScrapButton != nullptr && m_pScrapButton->m_hWnd != nullptr)
        m_pScrapButton->DestroyWindow();
    delete m_pScrapButton;
    m_pScrapButton = nullptr;
    // The drawing manager keeps the book's embedded fonts and plays its sounds.
    const int antialiasing = m_pBmpManager->Antialiasing;
    delete m_pBmpManager;
    m_pBmpManager = new CKVFBmpMemManager(this);
    // Carried over by hand because LoadReaderSettings changes nothing when the settings cannot be
    // read.
    m_pBmpManager->Antialiasing = antialiasing;
    // The manager forgets the deleted panes, and m_bLayoutReady drops with it, so a size message
    // before the next opening does not reposition panes that are gone.
    m_paneManager.Clear();
    m_bLayoutReady = FALSE;
    // The zoom pairs are already deleted; a flag left TRUE would send the next toggle into
    // LeaveZoomMode.
    m_bZoomMode = FALSE;
    m_bZoomSettingApplied = FALSE;
    m_bScrapHeldBySearch = FALSE;
    m_furthestRead = 0;
}

void CEBookView::ReportMemoFileNotSaved()
{
    // The reader frame is going: the box belongs to the program's main window when that is not
    // the reader frame itself, else to none, so that it stays until it is answered.
    HWND owner = nullptr;
    CWinApp* app = AfxGetApp();
    CWnd* main = app != nullptr ? app->GetMainWnd() : nullptr;
    CFrameWnd* frame = GetParentFrame();
    // Handles are compared, not objects. If the main window is the reader frame itself, or has no
    // handle, the box stays without an owner.
    if (main != nullptr && main->m_hWnd != nullptr && (frame == nullptr || main->m_hWnd != frame->m_hWnd))
        owner = main->m_hWnd;
    const std::u16string caption = app != nullptr && !app->m_pszAppName.empty() ? app->m_pszAppName : u"Lectoria";
    CString text;
    text.LoadString(IDS_MEMO_NOT_SAVED);
    const std::u16string wide = Utf8ToUtf16(static_cast<const char*>(text));
    ::MessageBox(owner, wide.c_str(), caption.c_str(), MB_OK | MB_ICONEXCLAMATION);
}

void CEBookView::DeletePair(CPanePair*& pair)
{
    // The pointer comes by reference, so the caller's member is null afterwards and a second call
    // does nothing.
    if (pair == nullptr)
        return;
    pair->Release();
    delete pair;
    pair = nullptr;
}

int CEBookView::ComputeZoom(const RECT& client) const
{
    return ComputeReaderZoom(client, m_rectCtrlDlg.bottom - m_rectCtrlDlg.top, m_bSimilarResize);
}

void CEBookView::ComputePageRects(const RECT& client, POINT* panelOrigin)
{
    // Depends on m_nZoom, so the zoom for the same client area must be stored first. It changes
    // m_rectPages as well as the caller's origin.
    const SReaderPageRects rects = ComputeReaderPageRects(client, m_nZoom, SizeOf(m_rectCtrlDlg));
    m_rectPages[0] = rects.right;
    m_rectPages[1] = rects.left;
    *panelOrigin = rects.panelOrigin;
}

void CEBookView::OnSize(UINT type, int cx, int cy)
{
    CView::OnSize(type, cx, cy);
    // The size passed in is not used: RecalcLayout measures the top-level frame. It also copes
    // with messages that come before the panel and panes exist.
    RecalcLayout();
}

void CEBookView::RecalcLayout()
{
    CWnd* frame = GetTopLevelParent();
    if (frame == nullptr || m_hWnd == nullptr)
        return;
    RECT client{};
    frame->GetClientRect(&client);
    m_nZoom = ComputeZoom(client);
    POINT origin{};
    ComputePageRects(client, &origin);
    if (m_bLayoutReady) {
        m_paneManager.RepositionPanes();
        MoveMainPanes();
    }
    SReaderPageRects pages{m_rectPages[0], m_rectPages[1], origin};
    m_edgeStacks = ComputeEdgeStackRects(pages, m_nZoom);
    m_bPageEdges = m_edgeStacks.shown;

    if (m_pCtrlDlg != nullptr && m_pCtrlDlg->m_hWnd != nullptr) {
        // A compact panel hangs from the bottom of the client area instead of the panel origin:
        // with a client 768 high its top is at 735.
        const BOOL compact = (GetPanelMask() & kCompactPanelBit) != 0;
        m_pCtrlDlg->SetCompact(compact);
        const int x = compact ? origin.x + 344 : origin.x;
        const int y = compact ? client.bottom - 33 : origin.y;
        m_pCtrlDlg->SetWindowPos(nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
    }

    // Both status windows are made by the first layout that runs with a window handle, and later
    // layouts just move them.
    if (m_pZoomLevelView == nullptr) {
        m_pZoomLevelView = new CUserStatusView;
        m_pZoomLevelView->Create(this);
    }
    if (m_pWaitSignView == nullptr) {
        m_pWaitSignView = new CUserStatusView;
        m_pWaitSignView->Create(this);
    }
    // The offsets are pixels from the panel origin and do not scale with the zoom. An origin of
    // (100, 700) gives left 796, top 465, right 948 and bottom 703.
    m_rectZoomLevel = RECT{origin.x + 696, origin.y - 235, origin.x + 848, origin.y + 3};
    m_pZoomLevelView->SetWindowPos(nullptr, m_rectZoomLevel.left, m_rectZoomLevel.top, 0, 0,
                                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // Windows owns the region once it is set, so it must not be deleted here, and every layout
    // makes a new one.
    m_pZoomLevelView->SetWindowRgn(CreateRoundRectRgn(3, 2, 150, 236, 12, 12), TRUE);
    m_rectWaitSign = RECT{origin.x + 888, origin.y + 16, origin.x + 938, origin.y + 65};
    m_pWaitSignView->SetWindowPos(nullptr, m_rectWaitSign.left, m_rectWaitSign.top, 0, 0,
                                  SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The button ends 10 pixels left of the panel origin: an origin x of 100 puts it from 35 to
    // 90.
    m_rectScrapButton = RECT{origin.x - 65, origin.y + 16, origin.x - 10, origin.y + 71};
    PlaceScrapButton();

    const SIZE pane = SizeOf(m_rectPages[0]);
    for (CPanePair* pair : {m_pZoomPairA, m_pZoomPairB, m_pPopupPair})
        if (pair != nullptr && pair->m_pController != nullptr)
            pair->m_pController->Resize(pane.cx, pane.cy);
    // The main controller is resized even while a zoom pair does the reading, so it has the right
    // size when it takes over again.
    if (m_pMainController != nullptr)
        m_pMainController->Resize(pane.cx, pane.cy);
    Invalidate(FALSE);
}

void CEBookView::MoveMainPanes()
{
    // In zoom mode the pane manager holds the pairs' panes, so the main ones are moved here to
    // keep up with the window. Without zoom pairs this step is left out.
    if (m_pZoomPairA == nullptr && m_pZoomPairB == nullptr)
        return;
    if (m_pRightPane != nullptr && m_pRightPane->m_hWnd != nullptr)
        m_pRightPane->MoveWindow(m_rectPages[0], TRUE);
    if (m_pLeftPane != nullptr && m_pLeftPane->m_hWnd != nullptr)
        m_pLeftPane->MoveWindow(m_rectPages[1], TRUE);
}

void CEBookView::OnDraw(CDC* dc)
{
    try {
        gfx::Graphics* graphics = dc->GetGraphics();
        if (graphics == nullptr)
            return;
        RECT client{};
        GetClientRect(&client);
        FillPixels(*graphics, kReaderDeskColour, client.left, client.top, client.right - 1, client.bottom - 1);
        const RECT& left = m_rectPages[1];
        const RECT& right = m_rectPages[0];
        // A one-pixel frame round both page areas.
        FillPixels(*graphics, kPageFrameColour, left.left - 1, left.top - 1, right.right, left.top - 1);
        // A RECT's right and bottom lie just outside it, so those frame lines need no offset,
        // while top and left need minus one: pages from row 20 to 820 get lines on rows 19 and
        // 820.
        FillPixels(*graphics, kPageFrameColour, left.left - 1, right.bottom, right.right, right.bottom);
        FillPixels(*graphics, kPageFrameColour, left.left - 1, left.top - 1, left.left - 1, right.bottom);
        FillPixels(*graphics, kPageFrameColour, right.right, left.top - 1, right.right, right.bottom);
        // The gutter picture is stretched to fill the gap between the pages, and skipped when
        // there is no gap.
        if (gfx::Bitmap* gutter = m_gutterBitmap.GetImage(); gutter != nullptr && right.left > left.right) {
            graphics->DrawImage(*gutter,
                                gfx::RectF{float(left.right), float(left.top), float(right.left - left.right),
                                           float(left.bottom - left.top)},
                                gfx::RectF{0, 0, float(gutter->Width()), float(gutter->Height())});
        }
        // These stay 0 when no page edges are drawn, so the shadow below is then just as wide as
        // the framed pages.
        int leftStack = 0, rightStack = 0;
        if (m_bPageEdges)
            DrawEdgeStacks(*graphics, m_edgeStacks, &leftStack, &rightStack);
        // The rows grow lighter downwards. The first falls on left.bottom, so it covers the
        // frame's lower line when both pages end on the same row.
        for (int i = 0; i < 5; ++i)
            FillPixels(*graphics, kShadowColours[i], left.left - leftStack - 1, left.bottom + i,
                       right.right + rightStack, right.bottom + i);
    } catch (CException* e) {
        ReportAndClose(e);
    }
}

BOOL CEBookView::SetFullScreen(BOOL on)
{
    CWnd* frame = GetTopLevelParent();
    if (frame == nullptr || frame->m_hWnd == nullptr)
        return FALSE;
    if (on) {
        // The display change comes first, so a refusal returns before any style, placement or flag
        // has been touched.
        if (ChangeDisplaySettings(&m_displayMode, CDS_FULLSCREEN) != DISP_CHANGE_SUCCESSFUL)
            return FALSE;
        // Once saved, the framed window is kept: entering again (as every reactivation does) only
        // places the window again.
        if (!m_bWindowedSaved) {
            m_savedStyle = static_cast<DWORD>(GetWindowLong(frame->m_hWnd, GWL_STYLE));
            m_savedExStyle = static_cast<DWORD>(GetWindowLong(frame->m_hWnd, GWL_EXSTYLE));
            m_savedPlacement.length = sizeof(WINDOWPLACEMENT);
            frame->GetWindowPlacement(&m_savedPlacement);
            m_bWindowedSaved = TRUE;
        }
        // New style bits do not by themselves recompute the frame's borders; SWP_FRAMECHANGED in
        // the call below makes Windows do so.
        frame->ModifyStyle(WS_CAPTION | WS_THICKFRAME, 0);
        frame->ModifyStyleEx(WS_EX_CLIENTEDGE | WS_EX_WINDOWEDGE, 0);
        ::SetWindowPos(frame->m_hWnd, HWND_TOP, 0, 0, static_cast<int>(m_displayMode.dmPelsWidth),
                       static_cast<int>(m_displayMode.dmPelsHeight), SWP_FRAMECHANGED);
    } else {
        // A null mode returns the display to the settings stored in the registry, ending the
        // temporary full-screen mode.
        ChangeDisplaySettings(nullptr, 0);
        if (m_bWindowedSaved) {
            // Visibility is noted before hiding, so the styles change out of sight.
            // SetWindowPlacement may show the window itself; the later test shows it just when it
            // was visible and still is not.
            const BOOL visible = frame->IsWindowVisible();
            frame->ShowWindow(SW_HIDE);
            // The sizing border is added whatever the saved style held.
            SetWindowLong(frame->m_hWnd, GWL_STYLE, static_cast<LONG>(m_savedStyle | WS_THICKFRAME));
            SetWindowLong(frame->m_hWnd, GWL_EXSTYLE, static_cast<LONG>(m_savedExStyle));
            ::SetWindowPos(frame->m_hWnd, nullptr, 0, 0, 0, 0,
                           SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            frame->SetWindowPlacement(&m_savedPlacement);
            if (visible && !frame->IsWindowVisible())
                frame->ShowWindow(SW_SHOW);
            // Cleared so that the next entry saves the framed window's placement afresh.
            m_bWindowedSaved = FALSE;
        }
    }
    m_bFullScreen = on;
    RecalcLayout();
    return TRUE;
}

CScreenViewManager* CEBookView::ReadingController() const
{
    // Pair B is the interactive half of the zoom view. A popup pair is not considered, although
    // GetActiveController may return its controller.
    return m_pZoomPairB != nullptr && m_pZoomPairB->m_pController != nullptr ? m_pZoomPairB->m_pController
                                                                             : m_pMainController;
}

CPanePair* CEBookView::MakeZoomPair(int slot, int side, const RECT& rect, BOOL interactive, const _SVMStatus& status)
{
    CPanePair* pair = NewPanePair();
    if (pair->Setup(this, m_pBmpManager, GetReader(), slot, side, rect, interactive, &status))
        return pair;
    DeletePair(pair);
    return nullptr;
}

void CEBookView::ToggleZoomMode()
{
    // Slot addresses are compared: while a popup's controller is the active one, the toggle does
    // nothing.
    if (m_pPopupPair != nullptr && m_ppActiveController == &m_pPopupPair->m_pController)
        return;
    CScreenViewManager* active = GetActiveController();
    if (active == nullptr)
        return;
    CWaitCursor wait;
    _SVMStatus status{};
    // Copied before either branch, since leaving zoom mode deletes the controller the status came
    // from.
    active->GetStatus(&status);
    if (m_bZoomMode)
        LeaveZoomMode(status);
    else
        EnterZoomMode(status);
    RecalcLayout();
    ShowZoomLevel();
}

void CEBookView::EnterZoomMode(_SVMStatus status)
{
    // Set aside because the overview is shown at 100: with a normal percentage of 150, the
    // overview gets 100 and the zoomed page 150.
    const int16_t normal = status.normalPercentage;
    status.normalPercentage = 100;
    // The overview stands on the side of the spread's first page.
    const int overviewSlot = m_bLeftToRight ? 1 : 0;
    _SVMStatus overview = status;
    overview.zoomMode = 0;
    CPanePair* pairA = MakeZoomPair(2, overviewSlot, m_rectPages[overviewSlot], FALSE, overview);
    CPanePair* pairB = nullptr;
    if (pairA != nullptr) {
        _SVMStatus zoomed = status;
        zoomed.zoomMode = 1;
        zoomed.normalPercentage = normal;
        pairB = MakeZoomPair(4, 1 - overviewSlot, m_rectPages[1 - overviewSlot], TRUE, zoomed);
    }
    if (pairB == nullptr) {
        // A pair that cannot be made leaves the two-page view as it was.
        DeletePair(pairA);
        if (CScreenViewManager* active = GetActiveController())
            active->PublishRenderState();
        return;
    }
    // The members are set once both pairs exist, so a failure cannot leave the view half in zoom
    // mode.
    m_pZoomPairA = pairA;
    m_pZoomPairB = pairB;
    // Must come before the active slot is redirected, while GetActiveController still returns the
    // controller whose history is wanted.
    pairB->m_pController->TakeOverHistory(GetActiveController()->m_history);
    // SetPagePanes takes the right pane first, then the left.
    if (m_bLeftToRight)
        m_paneManager.SetPagePanes(pairB->m_pFirstPane, pairA->m_pFirstPane);
    else
        m_paneManager.SetPagePanes(pairA->m_pFirstPane, pairB->m_pFirstPane);
    m_ppActiveController = &pairB->m_pController;
    pairA->m_pController->ShowPanes(TRUE);
    pairB->m_pController->ShowPanes(TRUE);
    m_bZoomMode = TRUE;
}

void CEBookView::LeaveZoomMode(_SVMStatus status)
{
    // The history is fetched through the active slot, so it is taken before the slot moves. The
    // slot then moves before the pairs are deleted, or it would point into freed memory.
    m_pMainController->TakeOverHistory(GetActiveController()->m_history);
    m_ppActiveController = &m_pMainController;
    DeletePair(m_pZoomPairA);
    DeletePair(m_pZoomPairB);
    m_paneManager.SetPagePanes(m_pRightPane, m_pLeftPane);
    m_pMainController->ShowPanes(TRUE);
    // The main controller takes over the reading place as an ordinary two-page view, while the
    // partial-zoom percentage is handed on separately.
    status.zoomMode = 0;
    m_pMainController->RestoreStatus(status, TRUE, TRUE);
    m_pMainController->SetZoomModePercent(status.zoomModePercentage);
    // Cleared before the redraw, so whatever asks IsZoomMode during drawing gets the new state.
    m_bZoomMode = FALSE;
    m_pMainController->Redraw();
}

void CEBookView::RefreshAllControllers()
{
    if (m_pMainController != nullptr)
        m_pMainController->Refresh(0);
    for (CPanePair* pair : {m_pZoomPairA, m_pZoomPairB, m_pPopupPair})
        if (pair != nullptr && pair->m_pController != nullptr)
            pair->m_pController->Refresh(0);
}

BOOL CEBookView::LoadReaderSettings()
{
    SReaderSettings settings;
    // When the settings cannot be read, the members keep the values they already have.
    if (!ReadReaderSettings(&settings))
        return FALSE;
    m_bWaitSign = settings.waitSign;
    if (settings.compactPanel) {
        // The bit is added to the current mask, so the other button bits keep their state.
        ApplyPanelMask(GetPanelMask() | kCompactPanelBit);
        if (m_pCtrlDlg != nullptr && m_pCtrlDlg->m_hWnd != nullptr)
            m_pCtrlDlg->SetCompact(TRUE);
    }
    m_pBmpManager->Antialiasing = settings.antialiasing ? 1 : 0;
    // Takes effect at the next RecalcLayout; nothing is laid out again here.
    m_bSimilarResize = settings.similarResize;
    return TRUE;
}

void CEBookView::SaveReaderSettings()
{
    SReaderSettings settings;
    settings.waitSign = m_bWaitSign;
    // The compact state has no member of its own: it is read back from the panel mask.
    settings.compactPanel = (GetPanelMask() & kCompactPanelBit) != 0;
    // Any nonzero value is stored as on, and comes back from LoadReaderSettings as 1.
    settings.antialiasing = m_pBmpManager->Antialiasing != 0;
    settings.similarResize = m_bSimilarResize;
    WriteReaderSettings(settings);
}
