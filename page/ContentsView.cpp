// The page pane: painting, mouse input, page-edge clicks and page commands.
#include "page/ContentsView.h"

#include "page/ScreenViewManager.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Graphics.h"
#include "render/KVFBmpMemManager.h"
#include "render/Ratio.h"
#include "render/RenderState.h"
#include "render/WaveOutBase.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr const char16_t* kStartPrompt = u"始点を選択してください。";
constexpr const char16_t* kEndPrompt = u"終点を選択してください。";
constexpr int kAutoPopMs = 0xFFFF;
constexpr int kReshowMs = 500;
// The frame of a pop-up window's pane: a white outer line of 10 book units and, inside it, a
// black line of 5 book units (36000 layout units).
constexpr float kFrameOuterUnits = 10;
constexpr int kFrameInnerLayoutUnits = 36000;
constexpr int kLayoutUnitsPerUnit = 7200;
// The commands the pane runs on the controller, under the wait cursor.
constexpr UINT kPageCommands[] = {ID_PAGE_LEFT,       ID_PAGE_RIGHT, ID_PAGE_BACK, ID_NEXT_BUTTON,
                                  ID_PREVIOUS_BUTTON, ID_ZOOM_IN,    ID_ZOOM_OUT,  ID_PAGE_ENTER};

} // namespace

// The mask is stored directly, not through SetPanelMask, because the view to be told of it is only
// given in Create.
CContentsView::CContentsView() { m_panelMask = kPagePanelMask; }

CContentsView::~CContentsView() = default;

// The side is stored before the window is made, so a message handled during creation already finds
// it. The result speaks for the window alone: a tooltip that cannot be created still leaves it
// TRUE.
BOOL CContentsView::Create(DWORD style, const RECT& rect, int side, IEBookViewServices* view, UINT id)
{
    m_nSide = side;
    const BOOL created = CKVFView::Create(u"ct", style, rect, view, id);
    if (created && m_toolTip.Create(this)) {
        m_toolTip.AddTool(this, kStartPrompt);
        // The tooltip starts switched off and shows nothing until EnableSelectionTips turns it on.
        m_toolTip.Activate(FALSE);
        m_toolTip.SetDelayTime(TTDT_AUTOPOP, kAutoPopMs);
        m_toolTip.SetDelayTime(TTDT_RESHOW, kReshowMs);
    }
    return created;
}

BOOL CContentsView::EnableSelectionTips(BOOL enable)
{
    // Each new selection begins with the start prompt again; without this the end prompt of the
    // last one would still be there.
    if (enable)
        m_toolTip.UpdateTipText(kStartPrompt, this);
    m_toolTip.Activate(enable);
    return enable;
}

// A value other than 0 or 1 leaves the text as it is.
void CContentsView::SetSelectionTip(int which)
{
    if (which == 0)
        m_toolTip.UpdateTipText(kStartPrompt, this);
    else if (which == 1)
        m_toolTip.UpdateTipText(kEndPrompt, this);
}

void CContentsView::InvalidateErase()
{
    // The drawing manager may call this before the window exists, when there is nothing to
    // invalidate.
    if (m_hWnd)
        InvalidateRect(nullptr, TRUE);
}

// The tooltip learns of the mouse only through the messages relayed here, and gets them only while
// a range is being selected. The message goes on to the base class in either case.
BOOL CContentsView::PreTranslateMessage(MSG* msg)
{
    const bool mouse = msg->message == WM_MOUSEMOVE || msg->message == WM_LBUTTONDOWN || msg->message == WM_LBUTTONUP;
    if (mouse && m_pView && m_pView->IsQuotationMode() && m_toolTip.GetSafeHwnd())
        m_toolTip.RelayEvent(msg);
    return CKVFView::PreTranslateMessage(msg);
}

void CContentsView::OnPaint()
{
    // Constructed before the early return, so that the paint request is met even when there is no
    // picture; otherwise Windows would keep sending WM_PAINT.
    CPaintDC dc(this);
    gfx::Graphics* graphics = dc.GetGraphics();
    if (!m_pBitmap || !graphics)
        return;
    CScreenViewManager* controller = m_pView ? m_pView->GetActiveController() : nullptr;
    const float x = controller ? static_cast<float>(controller->m_pageXOffset) : 0;
    const float y = controller ? static_cast<float>(controller->m_pageYOffset) : 0;
    const float width = static_cast<float>(m_pBitmap->Width()), height = static_cast<float>(m_pBitmap->Height());
    // A page moved off its place leaves the ground it uncovers white.
    if (x != 0 || y != 0) {
        const gfx::SolidBrush white(0xFFFFFFFF);
        graphics->FillRectangle(white, gfx::RectF{0, 0, width, height});
    }
    graphics->DrawImage(*m_pBitmap, gfx::RectF{x, y, width, height}, gfx::RectF{0, 0, width, height});
    if (!m_bFramed)
        return;

    const SRatio zoom = GetDisplayZoom();
    // Turns layout units into pixels at the current zoom. With a zoom of 1/1 the inner line is
    // 36000 / 7200 = 5 pixels wide; with 3/2 it is 7.5, which MulDiv rounds to 8.
    const SRatio pixelsPerLayoutUnit = SRatio::Multiply(SRatio{1, kLayoutUnitsPerUnit}, zoom);
    const int inner = MulDiv(kFrameInnerLayoutUnits, pixelsPerLayoutUnit.num, pixelsPerLayoutUnit.den);
    RECT client{};
    GetClientRect(&client);
    const gfx::Pen outer(0xFFFFFFFF, kFrameOuterUnits * static_cast<float>(zoom.num) / static_cast<float>(zoom.den));
    graphics->DrawRectangle(outer, gfx::RectF{static_cast<float>(client.left), static_cast<float>(client.top),
                                              static_cast<float>(client.right - client.left),
                                              static_cast<float>(client.bottom - client.top)});
    // The black rectangle shrinks by the inset on all four sides. At zoom 1/1 the inset is 7, so a
    // client area of 100 by 80 gets a rectangle at (7, 7) of 86 by 66.
    const int inset = inner + 2;
    const gfx::Pen black(0xFF000000, static_cast<float>(inner));
    graphics->DrawRectangle(black,
                            gfx::RectF{static_cast<float>(client.left + inset), static_cast<float>(client.top + inset),
                                       static_cast<float>(client.right - client.left - 2 * inset),
                                       static_cast<float>(client.bottom - client.top - 2 * inset)});
}

// The side goes along because both panes of a pair address the same controller. With no view or no
// controller the input counts as unused, and the callers carry on with their own handling.
BOOL CContentsView::ControllerMouse(UINT message, UINT keys, CPoint point)
{
    CScreenViewManager* controller = m_pView ? m_pView->GetActiveController() : nullptr;
    return controller ? controller->OnMouse(this, m_nSide, message, keys, point) : FALSE;
}

void CContentsView::OnLButtonDown(UINT flags, CPoint point)
{
    // Remembers that the press began on this pane; OnLButtonUp acts only when it did. The
    // controller's answer is not needed here, since a page turns on release.
    m_bButtonDown = TRUE;
    ControllerMouse(WM_LBUTTONDOWN, flags, point);
}

void CContentsView::OnMouseMove(UINT flags, CPoint point)
{
    if (!ControllerMouse(WM_MOUSEMOVE, flags, point))
        Default();
}

// Only the outer edge of the pane's own side counts, at any height. At zoom 15000 the strip is 50
// * 15000 / 10000 = 75 pixels; at 10000 a right pane 400 pixels wide answers to x from 350 to 399.
UINT CContentsView::EdgeCommand(CPoint point) const
{
    const int strip = MulDiv(kEdgeStripPixels, m_zoom, 10000);
    RECT client{};
    GetClientRect(&client);
    if (m_nSide == kLeftSide && point.x >= client.left && point.x < client.left + strip)
        return ID_PAGE_LEFT;
    if (m_nSide == kRightSide && point.x < client.right && point.x >= client.right - strip)
        return ID_PAGE_RIGHT;
    return 0;
}

void CContentsView::OnLButtonUp(UINT flags, CPoint point)
{
    // A release whose press happened elsewhere, such as a drag that ends here, is no click.
    if (!m_bButtonDown)
        return;
    m_bButtonDown = FALSE;
    if (!m_pView)
        return;
    // The controller has first claim, so a click it uses never turns a page as well, even inside
    // the strip.
    if (ControllerMouse(WM_LBUTTONUP, flags, point))
        return;
    // A click during a pending wait goes to that wait and turns no page; an open search also
    // blocks the turn.
    if (!m_pView->CancelWaitSign(FALSE) || m_pView->IsSearchOpen())
        return;
    const UINT command = EdgeCommand(point);
    if (command == 0)
        return;
    // The position in a MSG is in screen coordinates, while the click arrives in client
    // coordinates.
    POINT screen = point;
    ClientToScreen(&screen);
    // Stamped with the message time so that the dispatcher can drop a command that follows
    // the previous one too closely.
    MSG msg{m_hWnd, WM_COMMAND, static_cast<WPARAM>(command), 0, static_cast<DWORD>(GetMessageTime()), screen};
    // Sent through the dispatcher instead of straight to RunPageCommand, so that a click passes
    // the same stale-command check as other commands before the active pane runs it.
    m_pView->DispatchCommand(&msg);
}

// Needs a view, which OnCommand guarantees by getting the controller from it. FALSE does not mean
// that nothing was done: it lets the command go on to the base class afterwards.
BOOL CContentsView::RunPageCommand(CScreenViewManager* controller, UINT command)
{
    const BOOL leftToRight = m_pView->IsPageProgressionRight();
    switch (command) {
    // Moves forward when direction and reading order agree: "right" in a left-to-right book, or
    // "left" in a right-to-left one. Comparing with FALSE first turns any non-zero BOOL into a
    // plain true.
    case ID_PAGE_LEFT:
    case ID_PAGE_RIGHT:
        // The page on the left comes later in a book that reads right to left.
        if ((command == ID_PAGE_RIGHT) == (leftToRight != FALSE))
            controller->NextPage(FALSE);
        else
            controller->PreviousPage(FALSE);
        return FALSE;
    case ID_PAGE_BACK:
        // Back first ends a sound that holds the page; only when there is none does it go back.
        if (controller->m_manager && !controller->m_manager->StopSound(2, FALSE))
            return TRUE;
        // With TRUE the wait is stopped silently and the step back still happens, unlike Enter
        // below, which a pending wait uses up.
        m_pView->CancelWaitSign(TRUE);
        controller->GoBack();
        return FALSE;
    case ID_NEXT_BUTTON:
        controller->NextButton();
        return FALSE;
    case ID_PREVIOUS_BUTTON:
        controller->PreviousButton();
        return FALSE;
    case ID_ZOOM_IN:
        controller->ZoomIn();
        // Called after the zoom has changed, so that the indicator shows the new level.
        m_pView->ShowZoomLevel();
        return FALSE;
    case ID_ZOOM_OUT:
        controller->ZoomOut();
        m_pView->ShowZoomLevel();
        return FALSE;
    case ID_PAGE_ENTER:
        if (!m_pView->CancelWaitSign(FALSE))
            return TRUE;
        controller->NextPage(FALSE);
        return FALSE;
    default:
        return FALSE;
    }
}

BOOL CContentsView::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // The high word of wParam can carry a notification or accelerator code, so only the low word
    // is compared.
    const UINT command = LOWORD(static_cast<DWORD>(wParam));
    CScreenViewManager* controller = m_pView ? m_pView->GetActiveController() : nullptr;
    if (controller &&
        std::find(std::begin(kPageCommands), std::end(kPageCommands), command) != std::end(kPageCommands)) {
        BeginWaitCursor();
        const BOOL usedUp = RunPageCommand(controller, command);
        // The wait cursor is ended before either return, keeping the begin and end calls paired.
        EndWaitCursor();
        if (usedUp)
            return TRUE;
    }
    return CKVFView::OnCommand(wParam, lParam);
}

// The end-of-sound message is finished here even when no controller is there to be told.
LRESULT CContentsView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == UM_WAVE_DONE) {
        if (CScreenViewManager* controller = m_pView ? m_pView->GetActiveController() : nullptr)
            controller->OnSoundEnded();
        return 0;
    }
    return CKVFView::WindowProc(message, wParam, lParam);
}
