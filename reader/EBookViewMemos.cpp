// The reader view's side of the memo list pane and the search dialog: the memo file's services
// to the pane, registering a memo of the pages shown, opening the book at a memo or at the last
// reading position, the page-corner mark, and opening and ending the search.
#include "reader/EBookView.h"

#include "bookfile/KVFBookmark.h"
#include "bookfile/KVFReader.h"
#include "page/ScreenViewManager.h"
#include "platform/window/MessageBox.h"
#include "reader/BookmarkDlg.h"
#include "reader/EBookDoc.h"
#include "reader/ListMarkView.h"
#include "reader/ViewCtrlDlg.h"

#include <algorithm>
#include <cstring>

namespace {

// Connects the memo list pane and the search dialog with the document, the active controller and
// the control panel. Memos move between two forms: the controller's resolver turns a screen status
// into a bookmark when a memo is registered, and a bookmark back into a status when the book is
// opened at one. A search runs from OpenSearch to OnSearchEnd; in between the panel is locked and
// the controller's m_mode is changed, and the end must undo both.
constexpr UINT IDS_NO_MEMO_LOCATION = 6312;
// OpenSearch writes this into the active controller's m_mode, and OnSearchEnd sets it back to 0.
constexpr DWORD kSearchMode = 2;

} // namespace

void CEBookView::GetAnnotationPath(CString* out)
{
    if (CEBookDoc* doc = GetDocument())
        doc->GetAnnotationPath(out);
    else
        *out = CString();
}

BOOL CEBookView::WasBookReadBefore()
{
    CEBookDoc* doc = GetDocument();
    // A last-read time of 0 means that the book has not been read yet.
    return doc != nullptr && doc->GetLastReadTime() != 0;
}

std::u16string CEBookView::GetBookTitle()
{
    CEBookDoc* doc = GetDocument();
    return doc != nullptr ? doc->GetTitle() : std::u16string();
}

void CEBookView::AddToBookmarkHistory(const CKVFBookmark* bookmark)
{
    if (CEBookDoc* doc = GetDocument())
        doc->AddToBookmarkHistory(bookmark);
}

BOOL CEBookView::GetBookmarkPage(CKVFBookmark* bookmark, WORD* page, WORD* last)
{
    // Once both pointers are known to be good, the results are zeroed before anything can fail, so
    // a caller that gets FALSE still reads 0 of 0.
    if (page == nullptr || last == nullptr)
        return FALSE;
    *page = 0;
    *last = 0;
    CScreenViewManager* active = GetActiveController();
    _SVMStatus status{};
    if (bookmark == nullptr || active == nullptr || !active->m_resolver.BookmarkToStatus(*bookmark, &status))
        return FALSE;
    int index = 0;
    DWORD lastPage = 0;
    if (!active->m_resolver.GetPageNumber(status.location, &index, &lastPage))
        return FALSE;
    DWORD pageNumber = static_cast<DWORD>(std::max(index, 0));
    // Both numbers must fit 16 bits before the casts below, which would simply cut off the upper
    // half: 70000 would turn into 4464.
    FitPageToWord(&pageNumber, &lastPage);
    *page = static_cast<WORD>(pageNumber);
    *last = static_cast<WORD>(lastPage);
    return TRUE;
}

void CEBookView::OpenAtBookmark(CKVFBookmark* bookmark)
{
    CScreenViewManager* active = GetActiveController();
    if (bookmark == nullptr || active == nullptr)
        return;
    _SVMStatus status{};
    if (!active->m_resolver.BookmarkToStatus(*bookmark, &status)) {
        // An error waiting in the reader says more than the general text, so the message box
        // appears only if there was none to show.
        if (!ShowPendingReaderException())
            AfxMessageBox(IDS_NO_MEMO_LOCATION, MB_OK);
        return;
    }
    // The view has to be in the bookmark's mode before the status is restored. The percentage is
    // handed to the controller that is active before the toggle, and the status to the one active
    // after it.
    if ((status.zoomMode != 0) != (m_bZoomMode != FALSE)) {
        if (status.zoomMode != 0)
            active->SetZoomModePercent(status.zoomModePercentage);
        ToggleZoomMode();
    }
    if (CScreenViewManager* now = GetActiveController())
        now->RestoreStatus(status, TRUE, TRUE);
    SyncMainController(GetActiveController());
    ShowPages();
}

void CEBookView::OpenAtLastPosition()
{
    if (m_pListMarkView != nullptr && m_pListMarkView->HasLastPosition())
        OpenAtBookmark(m_pListMarkView->GetLastPosition());
}

BOOL CEBookView::HasMemos() { return m_pListMarkView != nullptr && m_pListMarkView->GetMemoCount() > 0; }

BOOL CEBookView::HasLastPosition() { return m_pListMarkView != nullptr && m_pListMarkView->HasLastPosition(); }

// The argument must point at two locations, the first and second bounds of the range, because
// elements 0 and 1 are both passed on. Without memos the resolver is not asked.
BOOL CEBookView::ScreenHasBookmark(const SRenderLocation* range)
{
    CScreenViewManager* active = GetActiveController();
    if (range == nullptr || m_pListMarkView == nullptr || active == nullptr || m_pListMarkView->GetFile() == nullptr)
        return FALSE;
    // Element 0, the last reading position, is no memo: a copy of the memos alone.
    CList<CKVFBookmark, const CKVFBookmark&> memos(CAnnotationFile::kMaxMemos);
    const auto& list = m_pListMarkView->GetFile()->GetList();
    POSITION position = list.GetHeadPosition();
    if (position != nullptr)
        list.GetNext(position);
    while (position != nullptr)
        memos.AddTail(list.GetNext(position));
    return !memos.IsEmpty() && active->m_resolver.HasPositionInRange(range[0], range[1], memos);
}

void CEBookView::ShowMemoList()
{
    // HasMemos also establishes that the memo pane exists, which makes the call after it valid.
    if (HasMemos() && m_pListMarkView->ShowPage(0))
        m_paneManager.ChangeMode(VIEW_MODE_MEMOS, FALSE);
}

void CEBookView::RegisterBookmark()
{
    CScreenViewManager* active = GetActiveController();
    if (active == nullptr || m_pListMarkView == nullptr)
        return;
    _SVMStatus status{};
    CKVFBookmark memo;
    // The place is fixed before the dialog opens. Cancelling the dialog drops the local memo, and
    // nothing is stored.
    if (!active->GetStatus(&status) || !active->m_resolver.StatusToBookmark(status, &memo))
        return;
    CMakeBookmarkDlg dialog(this);
    // The extra element holds the terminating zero, so the proposal can use the full kMemoTextMax
    // characters.
    WCHAR proposal[kMemoTextMax + 1] = {};
    if (active->GetScreenText(proposal, kMemoTextMax + 1))
        dialog.m_text.assign(proposal, std::char_traits<WCHAR>::length(proposal));
    if (!RunMemoDialog(dialog, kMemoTextMax))
        return;
    memo.SetTimeNow();
    // The length is given in bytes at two per character: a text of 5 characters passes 10.
    memo.SetText(dialog.m_text.data(), static_cast<DWORD>(dialog.m_text.size() * 2));
    m_pListMarkView->AddBookmark(memo);
    UpdatePanelMask();
    active->Refresh(0);
}

void CEBookView::OpenSearch()
{
    CScreenViewManager* active = GetActiveController();
    if (active == nullptr)
        return;
    if (m_pFindDlg == nullptr)
        m_pFindDlg = new CFindInputDlg(this);
    // A dialog whose window is already open is kept, and only the lock and the mode are set again.
    // If creation fails, the object is deleted before the panel is locked.
    if (m_pFindDlg->m_hWnd == nullptr) {
        _SVMStatus status{};
        active->GetStatus(&status);
        if (!m_pFindDlg->Create(this, active, GetReader(), &status)) {
            DestroySearchDialog();
            return;
        }
    }
    SetSearchLock(FALSE);
    active->m_mode = kSearchMode;
}

void CEBookView::DestroySearchDialog()
{
    if (m_pFindDlg == nullptr)
        return;
    delete m_pFindDlg; // ends the finder's worker and destroys the window
    m_pFindDlg = nullptr;
}

void CEBookView::OnSearchEnd()
{
    CScreenViewManager* active = GetActiveController();
    if (m_pFindDlg != nullptr) {
        // Copied by value, because the dialog that holds it is deleted before this method ends.
        const _SVMStatus opened = m_pFindDlg->GetOpeningStatus();
        if (m_pFindDlg->m_hWnd != nullptr)
            m_pFindDlg->DestroyWindow();
        _SVMStatus now{};
        // Only a search that left the reader somewhere else adds the opening place to the history;
        // an unchanged status adds nothing.
        if (active != nullptr && active->GetStatus(&now) && std::memcmp(&now, &opened, sizeof now) != 0) {
            ForgetPreviousMode();
            active->PushHistory(opened);
        }
        DestroySearchDialog();
    }
    if (active != nullptr) {
        active->ClearSelection();
        active->Refresh(0);
    }
    SetSearchLock(TRUE);
    if (active != nullptr)
        active->m_mode = 0;
}

void CEBookView::SetSearchLock(BOOL release)
{
    if (m_pCtrlDlg == nullptr)
        return;
    // FALSE locks the panel: of the present mask at most the compact bit remains. TRUE pushes the
    // mask that stands for restoring.
    m_pCtrlDlg->PushButtonMask(release ? kRestorePanelMask : (GetPanelMask() & kCompactPanelBit));
}

BOOL CEBookView::IsSearchOpen() { return m_pFindDlg != nullptr && m_pFindDlg->m_hWnd != nullptr; }

BOOL CEBookView::SeedSearchText()
{
    CScreenViewManager* active = GetActiveController();
    if (!IsSearchOpen() || active == nullptr)
        return FALSE;
    WCHAR text[kSearchTextMax + 1] = {};
    // An empty selection counts as failure, so the text already in the search box is not wiped.
    if (!active->TakeSelectionText(text, kSearchTextMax + 1) || text[0] == 0)
        return FALSE;
    m_pFindDlg->SetSearchText(std::u16string(text));
    return TRUE;
}
