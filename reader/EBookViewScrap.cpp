// The reader view's scrapping: the scrap button beside the pages, the text-range (quotation)
// mode, a page picture kept in the scrapbook, and the search's hold on the button.
#include "reader/EBookView.h"

#include "bookfile/KVFLocation.h"
#include "page/ContentsView.h"
#include "page/ScreenViewManager.h"
#include "platform/graphics/Graphics.h"
#include "platform/window/Desktop.h"
#include "reader/EBookDoc.h"
#include "reader/PanePair.h"
#include "reader/ScrapbookClient.h"
#include "reader/UserStatusView.h"
#include "reader/ViewCtrlDlg.h"
#include "render/KVFBmpMemManager.h"

namespace {

// The quotation mode's panel: the page buttons and Close.
constexpr DWORD kQuotationPanelMask = 0x4003;
constexpr DWORD kQuotationControllerMode = 3;

// The innermost object of a location's object path: its last non-zero id.
DWORD InnermostObject(const SRenderLocation& location)
{
    // Stays 0 for a path that begins with a zero. The walk ends at the first zero, so {12, 40, 0,
    // 7} gives 40 and the 7 is never reached.
    DWORD innermost = 0;
    for (DWORD id : location.objectIds) {
        if (id == 0)
            break;
        innermost = id;
    }
    return innermost;
}

// State and mode go back together. A button object without a window still has its fields reset;
// only the repaint is left out.
void RestButton(CScrapButton* button)
{
    if (button == nullptr)
        return;
    button->m_machine.m_state = SCRAP_BUTTON_NORMAL;
    button->m_machine.m_mode = 0;
    if (button->m_hWnd != nullptr)
        button->Invalidate(FALSE);
}

// Puts the button back to its rest on every way out of a page-picture scrap.
class CScrapButtonRest {
public:
    explicit CScrapButtonRest(CScrapButton* button) : m_button(button) {}
    ~CScrapButtonRest() { RestButton(m_button); }
    CScrapButtonRest(const CScrapButtonRest&) = delete;
    CScrapButtonRest& operator=(const CScrapButtonRest&) = delete;

private:
    CScrapButton* m_button;
};

} // namespace

void CEBookView::PlaceScrapButton()
{
    if (m_pScrapButton == nullptr) {
        // Made on the first placement and reused afterwards. If the window cannot be created, the
        // object is dropped and the pointer cleared, so the null tests in the other methods hold
        // and the next placement tries again.
        m_pScrapButton = new CScrapButton;
        if (!m_pScrapButton->Create(this)) {
            delete m_pScrapButton;
            m_pScrapButton = nullptr;
            return;
        }
    }
    // The rectangle gives only the corner; the size is fixed at SCRAP_BUTTON_SIZE. SWP_NOACTIVATE
    // keeps the move from activating the button.
    m_pScrapButton->SetWindowPos(nullptr, m_rectScrapButton.left, m_rectScrapButton.top, SCRAP_BUTTON_SIZE,
                                 SCRAP_BUTTON_SIZE, SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

// Refuses while the wait sign is on screen or while IsSoundPlaying(2) holds. Without a bitmap
// manager the wait sign alone decides.
BOOL CEBookView::CanScrap()
{
    if (m_pWaitSignView != nullptr && m_pWaitSignView->m_hWnd != nullptr && m_pWaitSignView->IsWindowVisible())
        return FALSE;
    return m_pBmpManager != nullptr && m_pBmpManager->IsSoundPlaying(2) ? FALSE : TRUE;
}

// Picks the controller and panes the quotation mode works on. With both zoom pairs there and pair
// B holding a controller, it is pair B alone and the second pane is null. Otherwise it is the main
// controller with the right and the left pane. Callers must allow for a null pane and a null
// controller.
CScreenViewManager* CEBookView::QuotationController(CContentsView** first, CContentsView** second) const
{
    if (m_pZoomPairA != nullptr && m_pZoomPairB != nullptr && m_pZoomPairB->m_pController != nullptr) {
        *first = m_pZoomPairB->m_pFirstPane;
        *second = nullptr;
        return m_pZoomPairB->m_pController;
    }
    *first = m_pRightPane;
    *second = m_pLeftPane;
    return m_pMainController;
}

// Turning the mode on only prepares the button, the controller, the panel and the tips. The scrap
// itself is made when the mode is turned off, from the range selected by then.
void CEBookView::SetQuotationMode(BOOL on)
{
    CContentsView* panes[2] = {};
    CScreenViewManager* controller = QuotationController(&panes[0], &panes[1]);
    if (controller == nullptr || m_pScrapButton == nullptr)
        return;
    if (on) {
        m_pScrapButton->m_machine.m_mode = 1;
        m_pScrapButton->m_machine.m_state = SCRAP_BUTTON_CHOOSING;
        m_pScrapButton->Invalidate(FALSE);
        controller->m_mode = kQuotationControllerMode;
        // The view's own mask is narrowed, not replaced, so no button appears that the view did
        // not offer already: 0x4600 & 0x4003 leaves 0x4000.
        if (m_pCtrlDlg != nullptr)
            m_pCtrlDlg->PushButtonMask(GetPanelMask() & kQuotationPanelMask);
        for (CContentsView* pane : panes)
            if (pane != nullptr)
                pane->EnableSelectionTips(TRUE);
        return;
    }
    // TakeSelectionRange fills in both ends. The page id comes from the first end, while each end
    // gives its own innermost object and character offset.
    SRenderLocation range[2] = {};
    const BOOL taken = controller->TakeSelectionRange(range);
    if (taken) {
        std::unique_ptr<IScrapbookClientServices> services = ScrapbookWindowServices(this);
        CScrapbookClient client(GetReader(), services.get());
        client.ScrapRange(range[0].pageId, InnermostObject(range[0]), range[0].charOffset, InnermostObject(range[1]),
                          range[1].charOffset);
    }
    // From here on the clean-up does not depend on a range having been taken, so leaving the mode
    // with nothing selected simply ends it.
    for (CContentsView* pane : panes)
        if (pane != nullptr)
            pane->EnableSelectionTips(FALSE);
    RestButton(m_pScrapButton);
    if (m_pCtrlDlg != nullptr)
        m_pCtrlDlg->PushButtonMask(kRestorePanelMask);
    if (taken)
        controller->Refresh(0);
    // Cleared last: the Refresh above still runs with the controller in the quotation mode.
    controller->m_mode = 0;
}

void CEBookView::ScrapPagePicture(BOOL right)
{
    // A second request while a scrap's box is open leaves the running scrap's button as it is.
    if (ScrapCurrentClient() != nullptr || m_pScrapButton == nullptr)
        return;
    CWaitCursor wait;
    CScreenViewManager* controller = m_pMainController;
    CContentsView* rightPane = m_pRightPane;
    CContentsView* leftPane = m_pLeftPane;
    if (m_pZoomPairA != nullptr && m_pZoomPairB != nullptr && m_pZoomPairB->m_pController != nullptr) {
        controller = m_pZoomPairB->m_pController;
        // The pairs change sides with the reading direction: left to right, pair A holds the right
        // pane, otherwise pair B does. The controller is pair B's in both cases.
        rightPane = m_bLeftToRight ? m_pZoomPairA->m_pFirstPane : m_pZoomPairB->m_pFirstPane;
        leftPane = m_bLeftToRight ? m_pZoomPairB->m_pFirstPane : m_pZoomPairA->m_pFirstPane;
    }
    if (controller == nullptr)
        return;
    // Made before the button is changed, so each return below, after a page id of 0 or a failed
    // rendering, leaves the button at rest. The returns above have not touched it.
    CScrapButtonRest rest(m_pScrapButton);
    m_pScrapButton->m_machine.m_mode = 1;
    m_pScrapButton->m_machine.m_state = SCRAP_BUTTON_PRESSED;
    m_pScrapButton->Invalidate(FALSE);
    // Paints the pressed button at once. Invalidate alone would wait for the message loop, which
    // is not reached while the pages are rendered.
    m_pScrapButton->UpdateWindow();

    const DWORD pageId = controller->GetPageInPane(right ? rightPane : leftPane);
    if (pageId == 0)
        return;
    std::shared_ptr<gfx::Bitmap> leftPicture, rightPicture;
    if (!controller->RenderPagePictures(SCRAP_PICTURE_WIDTH, SCRAP_PICTURE_HEIGHT, &leftPicture, &rightPicture))
        return;
    // The wanted side can be null even after a successful rendering, so it is tested together with
    // the new bitmap.
    const std::shared_ptr<gfx::Bitmap>& page = right ? rightPicture : leftPicture;
    std::unique_ptr<gfx::Bitmap> picture = gfx::Bitmap::Create(SCRAP_PICTURE_WIDTH, SCRAP_PICTURE_HEIGHT);
    if (picture == nullptr || page == nullptr)
        return;
    // The page need not cover the whole picture, so what lies around it is made opaque white
    // first.
    picture->Clear(0xFFFFFFFF);
    {
        // The inner scope ends the Graphics before the bitmap goes to ScrapImage.
        gfx::Graphics graphics(picture.get());
        const float w = float(page->Width()), h = float(page->Height());
        // Source and target have the same width and height, so the page is copied unscaled, moved
        // by the controller's offsets.
        graphics.DrawImage(*page, gfx::RectF{float(controller->m_pageXOffset), float(controller->m_pageYOffset), w, h},
                           gfx::RectF{0, 0, w, h});
    }
    std::unique_ptr<IScrapbookClientServices> services = ScrapbookWindowServices(this);
    CScrapbookClient client(GetReader(), services.get());
    client.ScrapImage(pageId, picture.get());
}

// The scrap button is given back only if the lock took it. One that was already disabled when the
// search began stays disabled after the release, because m_bScrapHeldBySearch was not set. A
// repeated lock leaves the flag as it is, so one release is enough.
void CEBookView::SetSearchLock(BOOL release)
{
    if (m_pCtrlDlg != nullptr)
        m_pCtrlDlg->PushButtonMask(release ? kRestorePanelMask : GetPanelMask() & kCompactPanelBit);
    // Set before the early return, so the lock is remembered even without a scrap button.
    m_bSearchLocked = !release;
    if (m_pScrapButton == nullptr || m_pScrapButton->m_hWnd == nullptr)
        return;
    const BOOL wasEnabled = m_pScrapButton->IsWindowEnabled();
    if (!release && wasEnabled) {
        m_pScrapButton->EnableWindow(FALSE);
        m_bScrapHeldBySearch = TRUE;
    } else if (release) {
        if (m_bScrapHeldBySearch)
            m_pScrapButton->EnableWindow(TRUE);
        m_bScrapHeldBySearch = FALSE;
    }
    if (m_pScrapButton->IsWindowEnabled() != wasEnabled)
        m_pScrapButton->Invalidate(FALSE);
}
