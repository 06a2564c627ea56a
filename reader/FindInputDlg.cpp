// The search dialog: its window, its three states and the book's finder behind it.
#include "reader/FindInputDlg.h"

#include "page/ScreenViewManager.h"
#include "platform/CString.h"
#include "platform/TextConv.h"
#include "platform/window/MessageBox.h"
#include "reader/BookmarkDlg.h"

namespace {

constexpr UINT IDS_SEARCHING = 5019;
constexpr UINT IDS_SEARCH_IDLE = 5020;
constexpr UINT IDS_SEARCH_SHOWING = 5021;

} // namespace

tagKVFFindPos* CKVFFinderAdapter::Start(const std::u16string& text, const SRenderLocation& start)
{
    // The length is passed in bytes, two for each UTF-16 unit: 255 units, kSearchTextMax, make
    // 510, well within a WORD.
    tagKVFFindPos* first = m_finder.Start(m_reader, text.c_str(), static_cast<WORD>(text.size() * 2), &start,
                                          m_resultWindow != nullptr ? *m_resultWindow : nullptr);
    // A null first position leaves HasSearch() FALSE.
    m_started = first != nullptr;
    return first;
}

CFindInputDlg::CFindInputDlg(CWnd* parent) : CDialog(IDD_FIND_INPUT, parent) {}

CFindInputDlg::~CFindInputDlg()
{
    // The worker ends before the reader or the window it posts to can go.
    if (m_finder != nullptr)
        m_finder->Reset();
    // Done here and not left to the base class: during the base destructor the members are gone
    // and virtual calls no longer reach this class.
    if (m_hWnd != nullptr)
        DestroyWindow();
}

BOOL CFindInputDlg::Create(ISearchOwner* view, CScreenViewManager* controller, CKVFReader* reader,
                           const _SVMStatus* status, std::unique_ptr<ISearchFinder> finder)
{
    m_pOwner = view;
    m_pController = controller;
    // The adapter is made before the window exists, so it gets the address of m_resultWindow and
    // reads the handle at each Start.
    m_finder = finder != nullptr ? std::move(finder) : std::make_unique<CKVFFinderAdapter>(reader, &m_resultWindow);
    // The interfaces are private bases, so the conversions have to be made here; inside
    // make_unique they would not be accessible.
    ISearchController& shower = *this;
    ISearchDialogSide& side = *this;
    m_session = std::make_unique<CSearchSession>(*m_finder, shower, side);
    if (status != nullptr) {
        m_status = *status;
        m_session->SetStart(status->location);
    }
    if (!CDialog::Create(IDD_FIND_INPUT, view != nullptr ? view->GetViewWindow() : m_pParentWnd))
        return FALSE;
    // Until this line the adapter would pass a null window to the finder.
    m_resultWindow = m_hWnd;
    ShowWindow(SW_SHOW);
    return TRUE;
}

// Works with or without the window: a text set early waits in m_text, which OnInitDialog hands to
// the field.
void CFindInputDlg::SetSearchText(const std::u16string& text)
{
    m_text = text;
    if (m_field.m_hWnd != nullptr)
        m_field.SetTextW(m_text.c_str());
    if (m_session != nullptr)
        m_session->SetRestart();
}

BOOL CFindInputDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (m_field.m_hWnd == nullptr)
        m_field.SubclassDlgItem(IDC_FIND_TEXT, this);
    PrepareReaderTextField(m_field, kSearchTextMax, m_text);
    EnterState(SearchState::Idle);
    // FALSE tells the dialog manager to leave the focus alone, as EnterState has already put it in
    // the field.
    return FALSE;
}

void CFindInputDlg::Search(int direction)
{
    // A request outside the idle state is dropped before the field is read, so m_text stays that
    // of the search under way.
    if (m_session == nullptr || m_session->GetState() != SearchState::Idle)
        return;
    m_field.GetTextW(&m_text);
    m_session->Search(m_text, direction);
}

// Enter names neither direction: it passes -1, where the buttons pass 1 for forward and 0 for
// backward.
void CFindInputDlg::OnOK() { Search(-1); }

void CFindInputDlg::OnCancel()
{
    // The session can refuse to close. Then the dialog stays open and the view's lock stays on.
    if (m_session != nullptr && !m_session->Cancel())
        return;
    if (m_pOwner != nullptr) {
        m_pOwner->SetSearchLock(TRUE);
        if (CWnd* view = m_pOwner->GetViewWindow())
            view->PostMessage(UM_SEARCH_END, 0, 0);
    }
    CDialog::OnCancel();
}

BOOL CFindInputDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam)) {
    case IDC_FIND_FORWARD:
        Search(1);
        return TRUE;
    case IDC_FIND_BACKWARD:
        Search(0);
        return TRUE;
    default:
        return CDialog::OnCommand(wParam, lParam);
    }
}

LRESULT CFindInputDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == UM_SEARCH_RESULT) {
        if (m_session != nullptr)
            m_session->OnResult(wParam, reinterpret_cast<tagKVFFindPos*>(lParam));
        return 0;
    }
    // While m_cursor is set, the default handling would put the ordinary cursor back as the mouse
    // moves, so the message ends here. When idle, m_cursor is null and the default applies.
    if (message == WM_SETCURSOR && m_cursor != nullptr) {
        ::SetCursor(LoadCursor(nullptr, m_cursor));
        return TRUE;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

int CFindInputDlg::Message(UINT stringId, UINT type) { return AfxMessageBox(stringId, type); }

void CFindInputDlg::EnterState(SearchState state)
{
    if (m_hWnd == nullptr)
        return;
    const BOOL idle = state == SearchState::Idle;
    for (UINT id : {IDC_FIND_FORWARD, IDC_FIND_BACKWARD, IDC_FIND_TEXT})
        if (CWnd* item = GetDlgItem(static_cast<int>(id)))
            item->EnableWindow(idle);
    // Cancel stays usable during a search, so that it can be broken off; it goes off only in the
    // Showing state.
    if (CWnd* cancel = GetDlgItem(IDCANCEL))
        cancel->EnableWindow(state != SearchState::Showing);
    const UINT caption = idle ? IDS_SEARCH_IDLE : state == SearchState::Searching ? IDS_SEARCHING : IDS_SEARCH_SHOWING;
    CString text;
    text.LoadString(caption);
    SetWindowText(Utf8ToUtf16(text.GetString()).c_str());
    m_cursor = idle ? nullptr : state == SearchState::Searching ? IDC_APPSTARTING : IDC_WAIT;
    ::SetCursor(LoadCursor(nullptr, m_cursor != nullptr ? m_cursor : IDC_ARROW));
    // Comes after the controls are enabled, since a disabled field cannot take the focus.
    if (idle)
        SelectField();
}

void CFindInputDlg::SelectField()
{
    if (m_field.m_hWnd == nullptr)
        return;
    GotoDlgCtrl(&m_field);
    // From 0 to -1 selects the whole text, so typing replaces it.
    m_field.SetSel(0, -1);
}

void CFindInputDlg::SelectFoundText(const tagKVFFindPos* hit)
{
    if (m_pController != nullptr && hit != nullptr)
        m_pController->SelectFoundText(hit);
}

void CFindInputDlg::ClearSelection()
{
    if (m_pController == nullptr)
        return;
    m_pController->ClearSelection();
    m_pController->Refresh(0);
}
