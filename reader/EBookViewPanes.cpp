// The reader view's side of the cover, information and contents panes: making and destroying
// them, the contents command, the jump to a contents entry, the thumbnail of the current page,
// and the memo list pane's making.
#include "reader/EBookView.h"

#include "page/ScreenViewManager.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Graphics.h"
#include "platform/window/MessageBox.h"
#include "reader/BookInfoView.h"
#include "reader/FirstView.h"
#include "reader/ListMarkView.h"
#include "reader/ListTableView.h"

namespace {

// Makes and destroys the four panes that lie over the page area, and opens the pages or the
// contents list on request. The panes are created together in the first page rectangle and kept
// until DestroyBookPanes; afterwards they are switched by mode. Jumps and contents loading end in
// a message box if they fail, unless the reader has an error of its own to show.
constexpr UINT IDS_BOOK_DAMAGED = 6302;
constexpr UINT IDS_NO_CONTENTS = 6309;

// The window is destroyed while its C++ object still exists, since its closing messages are
// handled by that object. The pointer is taken by reference and cleared, so CreateBookPanes can
// make the pane again.
template <class PANE>
void DestroyPane(PANE*& pane)
{
    if (pane == nullptr)
        return;
    if (pane->m_hWnd != nullptr)
        pane->DestroyWindow();
    delete pane;
    pane = nullptr;
}

} // namespace

void CEBookView::CreateBookPanes()
{
    const RECT& rect = m_rectPages[0];
    // The memo list first: the cover asks it for the last reading position and the memos.
    if (m_pListMarkView == nullptr) {
        m_pListMarkView = new CListMarkView;
        m_pListMarkView->Create(WS_CHILD | WS_CLIPCHILDREN, rect, this, CListMarkView::kPaneId);
        m_pListMarkView->LoadBookmarks();
    }
    if (m_pFirstView == nullptr) {
        m_pFirstView = new CFirstView;
        m_pFirstView->Create(WS_CHILD | WS_CLIPCHILDREN, rect, this, CFirstView::kPaneId);
        m_pFirstView->RenderCover();
    }
    if (m_pBookInfoView == nullptr) {
        m_pBookInfoView = new CBookInfoView;
        m_pBookInfoView->Create(WS_CHILD, rect, this, CBookInfoView::kPaneId);
        m_pBookInfoView->RenderInfo();
    }
    // Each pane is made only if its pointer is null, so a repeated call fills gaps without making
    // duplicates. This one stays empty until ShowTableOfContents loads it.
    if (m_pListTableView == nullptr) {
        m_pListTableView = new CListTableView;
        m_pListTableView->Create(WS_CHILD | WS_CLIPCHILDREN, rect, this, CListTableView::kPaneId);
    }
}

void CEBookView::DestroyBookPanes()
{
    DestroyPane(m_pFirstView);
    DestroyPane(m_pBookInfoView);
    DestroyPane(m_pListTableView);
    // The memo list goes last because the cover asks it for data.
    DestroyPane(m_pListMarkView);
}

void CEBookView::ShowTableOfContents()
{
    if (m_pListTableView != nullptr && m_pListTableView->LoadTableOfContents())
        m_paneManager.ChangeMode(VIEW_MODE_CONTENTS, FALSE);
    else if (!ShowPendingReaderException())
        AfxMessageBox(IDS_NO_CONTENTS, MB_OK);
}

void CEBookView::JumpToObject(DWORD pageId, DWORD objectId)
{
    CScreenViewManager* active = GetActiveController();
    SRenderLocation location{};
    if (active != nullptr && active->m_resolver.LocateObject(pageId, objectId, &location)) {
        // The zoom setting may switch controllers, so the active one is fetched again before the
        // jump. Failing to find the object and failing to jump both end at the message below.
        ApplyZoomSettingOnce();
        active = GetActiveController();
        if (active != nullptr && active->JumpToLocation(location)) {
            SyncMainController(active);
            ShowPages();
            return;
        }
    }
    if (!ShowPendingReaderException())
        AfxMessageBox(IDS_BOOK_DAMAGED, MB_OK);
}

BOOL CEBookView::RenderPageThumbnail(gfx::Bitmap* target, int width, int height)
{
    if (m_pMainController == nullptr || target == nullptr)
        return FALSE;
    // The main controller itself is resized to thumbnail size for this, so its page layout is
    // changed until the second Resize below.
    m_pMainController->Resize(width, height);
    BOOL drawn = FALSE;
    if (const gfx::Bitmap* page = m_pMainController->GetCurrentPageBitmap()) {
        target->Clear(0xFFFFFFFF);
        gfx::Graphics graphics(target);
        graphics.SetInterpolationMode(gfx::InterpolationMode::HighQualityBicubic);
        const float w = static_cast<float>(page->Width()), h = static_cast<float>(page->Height());
        // Both rectangles are w by h, so the page is drawn without scaling. It already has
        // thumbnail proportions from the Resize above.
        graphics.DrawImage(*page,
                           gfx::RectF{static_cast<float>(m_pMainController->m_pageXOffset),
                                      static_cast<float>(m_pMainController->m_pageYOffset), w, h},
                           gfx::RectF{0, 0, w, h});
        drawn = TRUE;
    }
    // Runs whether or not a bitmap was available, since the controller must return to the size of
    // the first page rectangle in either case.
    const RECT& pages = m_rectPages[0];
    m_pMainController->Resize(pages.right - pages.left, pages.bottom - pages.top);
    return drawn;
}
