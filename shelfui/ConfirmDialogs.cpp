/*
 * Asks the bookshelf's questions in modal dialogs and leaves the answers where the caller can read
 * them after the window is gone. The add dialogs format their text beforehand into a member that
 * the data exchange moves to the control, and keep the answer and the check box in members. The
 * removal dialogs remember a shelf by address and serial, compare it with the controller's slot on
 * a timer and again on Yes, and answer through the dialog result. The category dialog writes the
 * chosen radio index into the caller's variable when Next is pressed.
 */
#include "shelfui/ConfirmDialogs.h"

#include "shelf/BookShelf.h"

#include "platform/TextConv.h"
#include "platform/window/DataExchange.h"
#include "platform/window/Desktop.h"
#include "platform/window/MessageBox.h"
#include "platform/window/Window.h"

namespace {

// The two %s take title and author in this order, as UTF-8 bytes like the literal itself.
constexpr const char* kAddBookFormat = "指定された書籍ファイルは本棚管理されていません。\n"
                                       "本棚管理を行うようにファイルをコピーしますか？\n\n"
                                       "Title\t %s\nAuthor\t %s\n\n";
// Four %s: title and date of the new book, then title and date of the shelf's book. The call in
// SetBookText has to keep this order, or the question names the wrong book as the one overwritten.
constexpr const char* kOverwriteFormat =
    "指定された書籍を本棚へ追加すると以下の書籍が上書きされます。\n\n指定された書籍　「%s」\n作成日　%s\n\n上書きさ"
    "れる書籍　「%s」\n作成日　%s\n\n上書きしてよろしいですか？";

} // namespace

BEGIN_MESSAGE_MAP(CAddBookDlg, CDialog)
ON_BN_CLICKED(CAddBookDlg::IDC_YES, &CAddBookDlg::OnYes)
ON_BN_CLICKED(CAddBookDlg::IDC_NO, &CAddBookDlg::OnNo)
END_MESSAGE_MAP()

void CAddBookDlg::SetBookText(const CString& title, const CString& author)
{
    m_message.Format(kAddBookFormat, title.GetString(), author.GetString());
}

BOOL CAddBookDlg::OnInitDialog() { return CDialog::OnInitDialog(); }

void CAddBookDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    // One exchange serves both directions: UpdateData(TRUE) reads the controls into the members,
    // UpdateData(FALSE) writes the members out.
    DDX_Check(dx, IDC_APPLY_TO_ALL, m_applyToAll);
    DDX_Text(dx, IDC_MESSAGE, m_message);
}

void CAddBookDlg::OnDestroy()
{
    // However the dialog closes, the check box is read back.
    UpdateData(TRUE);
    // The base comes last: the read-back needs the child controls, which still exist at this
    // point.
    CDialog::OnDestroy();
}

// Yes and No both end with IDOK, so the dialog result does not tell them apart; the caller has to
// ask GetAnswer(). A dialog closed in another way keeps the initial 0, which reads as No.
void CAddBookDlg::OnYes()
{
    m_answer = 1;
    UpdateData(TRUE);
    EndDialog(IDOK);
}

void CAddBookDlg::OnNo()
{
    m_answer = 0;
    UpdateData(TRUE);
    EndDialog(IDOK);
}

// Fills the same m_message that the base class exchanges with its control. The name hides the
// base's two-text version for callers of this class.
void CAddBookOverwriteDlg::SetBookText(const CString& newTitle, const CString& newDate, const CString& shelfTitle,
                                       const CString& shelfDate)
{
    m_message.Format(kOverwriteFormat, newTitle.GetString(), newDate.GetString(), shelfTitle.GetString(),
                     shelfDate.GetString());
}

BOOL CAddBookOverwriteDlg::OnInitDialog()
{
    CAddBookDlg::OnInitDialog();
    if (CWnd* no = GetDlgItem(IDC_NO))
        no->SetFocus();
    // FALSE tells the dialog manager to keep the focus just set. With No focused, a stray Enter
    // does not overwrite the shelf's book.
    return FALSE;
}

// The serial is read through m_shelf, which works because m_shelf is declared, and so initialised,
// before m_serial. A null slot counts as an empty one: no shelf, serial 0.
CRemoveConfirmDlg::CRemoveConfirmDlg(UINT templateId, UINT iconCode, CBookShelf** shelfSlot, CWnd* parent)
    : CDialog(templateId, parent),
      m_shelf(shelfSlot ? *shelfSlot : nullptr),
      m_serial(m_shelf ? m_shelf->GetSerial() : 0),
      m_slot(shelfSlot),
      m_iconCode(iconCode)
{}

CRemoveConfirmDlg::~CRemoveConfirmDlg()
{
    if (m_icon.m_hWnd)
        m_icon.DestroyWindow();
}

BOOL CRemoveConfirmDlg::IsSameShelf() const
{
    // Just the slot's current shelf is dereferenced; the remembered pointer may belong to a shelf
    // already deleted and is compared as an address. If serial 5 was remembered and a new shelf
    // with serial 6 sits at the same address, the serials differ and the answer is FALSE. Two
    // empty slots count as the same.
    CBookShelf* now = m_slot ? *m_slot : nullptr;
    return now == m_shelf && (now == nullptr || now->GetSerial() == m_serial);
}

BOOL CRemoveConfirmDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (CWnd* control = GetDlgItem(IDC_ICON))
        m_icon.SubclassWindow(control->m_hWnd);
    LPCWSTR icon = nullptr;
    switch (m_iconCode) {
    case 0:
    case MB_ICONEXCLAMATION:
        icon = IDI_EXCLAMATION;
        break;
    case MB_ICONSTOP:
        icon = IDI_HAND;
        break;
    case MB_ICONQUESTION:
        icon = IDI_QUESTION;
        break;
    case MB_ICONINFORMATION:
        icon = IDI_ASTERISK;
        break;
    // Another code leaves the icon null and the control without a picture; MessageBeep below still
    // gets the code as it came.
    default:
        break;
    }
    if (icon && m_icon.m_hWnd)
        m_icon.SetIcon(LoadIcon(nullptr, icon));
    m_timer = SetTimer(kWatchTimer, kWatchPeriodMs);
    MessageBeep(m_iconCode);
    if (CWnd* no = GetDlgItem(IDC_NO))
        no->SetFocus();
    return FALSE;
}

void CRemoveConfirmDlg::OnTimer(UINT_PTR id)
{
    CDialog::OnTimer(id);
    if (id == kWatchTimer && !IsSameShelf())
        EndDialog(IDNO);
}

void CRemoveConfirmDlg::OnOK()
{
    UpdateData(TRUE);
    // Checked once more because the slot can change between two timer ticks; without this, Yes
    // could confirm a deletion on a shelf the user was not asked about. The Yes and No buttons
    // carry the IDs 1 and 2, the standard OK and Cancel, and so arrive at OnOK and OnCancel.
    EndDialog(IsSameShelf() ? IDYES : IDNO);
}

void CRemoveConfirmDlg::OnCancel() { EndDialog(IDNO); }

BOOL CRemoveConfirmDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // Commands 6 and 7, where a template has them, act as Yes and No.
    if (LOWORD(wParam) == IDYES) {
        OnOK();
        return TRUE;
    }
    if (LOWORD(wParam) == IDNO) {
        OnCancel();
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

void CRemoveConfirmDlg::OnDestroy()
{
    // A timer that could not be started has the ID 0 and needs no stop.
    if (m_timer)
        KillTimer(m_timer);
    m_timer = 0;
    CDialog::OnDestroy();
}

BEGIN_MESSAGE_MAP(CRemoveTagSelection, CDialog)
ON_BN_CLICKED(CRemoveTagSelection::IDC_NEXT, &CRemoveTagSelection::OnNext)
END_MESSAGE_MAP()

CRemoveTagSelection::CRemoveTagSelection(int* choice, CWnd* parent, BOOL categoryOnly, BOOL books,
                                         BOOL categoryAndBooks)
    : CDialog(IDD, parent),
      m_choice(choice),
      m_enabled{categoryOnly, books, categoryAndBooks}
{}

BOOL CRemoveTagSelection::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Same order as m_enabled, so that one index serves both.
    const UINT ids[] = {IDC_CATEGORY_ONLY, IDC_BOOKS, IDC_CATEGORY_AND_BOOKS};
    for (int i = 0; i < 3; ++i)
        if (CWnd* radio = GetDlgItem(ids[i]))
            radio->EnableWindow(m_enabled[i]);
    return TRUE;
}

void CRemoveTagSelection::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    // The index counts the group's buttons from 0, starting with IDC_CATEGORY_ONLY.
    DDX_Radio(dx, IDC_CATEGORY_ONLY, m_selected);
}

void CRemoveTagSelection::OnNext()
{
    UpdateData(TRUE);
    // The caller's variable is written here alone; a dialog closed without Next leaves it as it
    // was, so the caller has to look at the dialog result first.
    if (m_choice)
        *m_choice = m_selected;
    EndDialog(IDOK);
}
