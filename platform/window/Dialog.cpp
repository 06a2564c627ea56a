// CDialog: modal and modeless dialogs of the templates, data exchange, and the dialog observer.
#include "platform/window/Dialog.h"

#include "platform/window/DataExchange.h"
#include "platform/window/WinApp.h"
#include "platform/window/WindowQt.h"

namespace {

// Runs dialogs from creation to result and tells the observer about each one opened. During
// creation WM_INITDIALOG reaches OnInitDialog through WindowProc, which fills the controls by
// UpdateData(FALSE); OnOK reads them back before ending. EndDialog only records the result and
// sets m_ended: DoModal's loop watches that flag, then destroys the window itself, while a
// modeless dialog is merely hidden and its window lives on.
CDialogObserver* g_observer = nullptr;

void NotifyOpened(HWND dialog, bool modal)
{
    // The dialog may already have been destroyed by handlers that ran while it was created or
    // shown.
    if (g_observer == nullptr || !IsWindow(dialog))
        return;
    DialogInfo info = DescribeDialog(dialog);
    info.modal = modal;
    g_observer->OnDialogOpened(info);
}

bool KickIdle(void* context, LONG count)
{
    auto* dialog = static_cast<CDialog*>(context);
    // Idle work can come after the window is gone; false then asks for no further idle calls.
    if (dialog->m_hWnd == nullptr || !IsWindow(dialog->m_hWnd))
        return false;
    return dialog->SendMessage(WM_KICKIDLE, 0, count) != 0;
}

} // namespace

IMPLEMENT_DYNAMIC(CDialog, CWnd)

void SetDialogObserver(CDialogObserver* observer) { g_observer = observer; }

BOOL DialogEnd(HWND dialog, int result)
{
    // The cast gives null both for a handle with no permanent object and for a window that is not
    // a CDialog.
    auto* object = dynamic_cast<CDialog*>(CWnd::FromHandlePermanent(dialog));
    if (object == nullptr)
        return FALSE;
    object->EndDialog(result);
    return TRUE;
}

CDialog::CDialog(UINT templateId, CWnd* parent) : m_lpszTemplateName(templateId), m_pParentWnd(parent)
{
    m_nIDHelp = templateId;
}

CDialog::~CDialog()
{
    // Destroys only a window still bound to this object. Derived parts are already gone here, so
    // messages sent during destruction reach CDialog's own overrides.
    if (m_hWnd != nullptr && GetWindowObject(m_hWnd) == this)
        DestroyWindow();
}

INT_PTR CDialog::DoModal()
{
    HWND parent = m_pParentWnd != nullptr ? m_pParentWnd->m_hWnd : nullptr;
    if (parent == nullptr) {
        if (CWnd* main = AfxGetMainWnd())
            parent = main->m_hWnd;
    }
    HWND owner = parent != nullptr ? GetAncestorWindow(parent) : nullptr;
    // EnableWindow returns non-zero if the window was already disabled. The flag is therefore true
    // only when this call disabled the owner, and a nested dialog does not re-enable an owner that
    // an outer one had disabled.
    bool disabled = owner != nullptr && ::IsWindowEnabled(owner) && !::EnableWindow(owner, FALSE);
    m_modal = true;
    // Reset before creation, because OnInitDialog runs inside it and may already call EndDialog;
    // resetting later would lose that end.
    m_ended = false;
    m_nModalResult = -1;
    HWND dialog = CreateDialogFromTemplate(m_lpszTemplateName, owner, this, 0);
    int result = -1;
    if (dialog != nullptr) {
        winqt::NoteModalOpened(owner, dialog);
        // A dialog ended during initialisation is neither shown nor reported, and the loop's end
        // test is already true.
        if (!m_ended) {
            ::ShowWindow(dialog, SW_SHOW);
            NotifyOpened(dialog, true);
        }
        struct Wait {
            CDialog* self;
            HWND dialog;
            HWND owner;
        } wait{this, dialog, owner};
        winqt::PushModalIdle(&KickIdle, this);
        RunModalLoop(
            [](void* p) {
                auto* w = static_cast<Wait*>(p);
                // Checked against window handles as well as the flag, since a dialog or owner
                // destroyed by other means never sets m_ended.
                return w->self->m_ended || !IsWindow(w->dialog) || (w->owner != nullptr && !IsWindow(w->owner)) ||
                       winqt::QuitTaken();
            },
            &wait);
        winqt::PopModalIdle();
        winqt::NoteModalClosed(dialog);
        // A dialog that goes with its owner, or without an end, is cancelled.
        result = m_ended ? m_nModalResult : IDCANCEL;
    }
    // The owner is enabled before the dialog is hidden, because a disabled window cannot take over
    // the activation.
    if (disabled && IsWindow(owner))
        ::EnableWindow(owner, TRUE);
    if (dialog != nullptr && IsWindow(dialog)) {
        ::ShowWindow(dialog, SW_HIDE);
        ::DestroyWindow(dialog);
    }
    m_modal = false;
    return result;
}

BOOL CDialog::Create(UINT templateId, CWnd* parent)
{
    m_lpszTemplateName = templateId;
    if (m_nIDHelp == 0)
        m_nIDHelp = templateId;
    // Stores the parent as given, even null; the main window stands in for creation only.
    m_pParentWnd = parent;
    if (parent == nullptr) {
        if (CWnd* main = AfxGetMainWnd())
            parent = main;
    }
    m_modal = false;
    m_ended = false;
    HWND dialog = CreateDialogFromTemplate(templateId, parent != nullptr ? parent->m_hWnd : nullptr, this, 0);
    if (dialog == nullptr)
        return FALSE;
    NotifyOpened(dialog, false);
    return TRUE;
}

BOOL CDialog::OnInitDialog()
{
    // A member whose control is missing ends the dialog instead of showing it half filled.
    if (!UpdateData(FALSE)) {
        // Called while creation is still running; under DoModal the -1 becomes its result.
        EndDialog(-1);
        return FALSE;
    }
    return TRUE;
}

void CDialog::OnOK()
{
    // A failed save leaves the dialog open so the user can correct the entry.
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

LRESULT CDialog::OnKickIdle(WPARAM, LPARAM) { return 0; }

void CDialog::EndDialog(int result)
{
    m_nModalResult = result;
    m_ended = true;
    if (!m_modal && m_hWnd != nullptr)
        ShowWindow(SW_HIDE);
}

void CDialog::GotoDlgCtrl(CWnd* control)
{
    // An lParam of 1 says that wParam is the handle to focus. With 0, as in the next two methods,
    // wParam picks the direction: 0 forward, 1 back.
    if (control != nullptr)
        SendMessage(WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control->m_hWnd), 1);
}

void CDialog::NextDlgCtrl() const { SendMessage(WM_NEXTDLGCTL, 0, 0); }
void CDialog::PrevDlgCtrl() const { SendMessage(WM_NEXTDLGCTL, 1, 0); }
void CDialog::SetDefID(UINT id) { SendMessage(DM_SETDEFID, id); }
DWORD CDialog::GetDefID() const { return static_cast<DWORD>(SendMessage(DM_GETDEFID)); }

BOOL CDialog::UpdateData(BOOL saveAndValidate)
{
    CDataExchange dx(this, saveAndValidate);
    try {
        DoDataExchange(&dx);
    } catch (CException* e) {
        // Frees the exception thrown by pointer. Exceptions of other types pass through to the
        // caller.
        e->Delete();
        return FALSE;
    }
    return TRUE;
}

void CDialog::DoDataExchange(CDataExchange*) {}

CWnd* CWnd::GetNextDlgTabItem(CWnd* control, BOOL previous) const
{
    return FromHandle(::GetNextDlgTabItem(m_hWnd, control != nullptr ? control->m_hWnd : nullptr, previous));
}

CWnd* CWnd::GetNextDlgGroupItem(CWnd* control, BOOL previous) const
{
    return FromHandle(::GetNextDlgGroupItem(m_hWnd, control != nullptr ? control->m_hWnd : nullptr, previous));
}

BOOL CDialog::PreTranslateMessage(MSG* msg)
{
    // Only keyboard messages are offered to the dialog manager; those it does not take continue to
    // the base class.
    if (msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST && IsDialogMessage(m_hWnd, msg))
        return TRUE;
    return CWnd::PreTranslateMessage(msg);
}

LRESULT CDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        // Recorded here because this branch returns without going through CWnd::WindowProc.
        m_current = CurrentMessage{message, wParam, lParam};
        return OnInitDialog();
    }
    if (message == WM_KICKIDLE)
        return OnKickIdle(wParam, lParam);
    return CWnd::WindowProc(message, wParam, lParam);
}

BOOL CDialog::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // Handlers reached through the base class come first, so one that handles IDOK or IDCANCEL
    // keeps OnOK or OnCancel from running here.
    if (CWnd::OnCommand(wParam, lParam))
        return TRUE;
    if (HIWORD(static_cast<DWORD>(wParam)) != BN_CLICKED)
        return FALSE;
    switch (LOWORD(static_cast<DWORD>(wParam))) {
    case IDOK:
        OnOK();
        return TRUE;
    case IDCANCEL:
        OnCancel();
        return TRUE;
    default:
        return FALSE;
    }
}
