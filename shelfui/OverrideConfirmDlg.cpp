// The overwrite prompt and the cross-thread question that shows it.
#include "shelfui/OverrideConfirmDlg.h"

#include "platform/Message.h"
#include "platform/TextConv.h"
#include "platform/window/DataExchange.h"
#include "platform/window/Window.h"

namespace {

// Sent, never posted: lParam carries a pointer to an OverwriteQuestion and the message's result is
// the answer.
constexpr UINT UM_ASK_OVERWRITE = WM_APP + 0x230;

const char kPromptFormat[] = "転送先には以下の書籍が既に存在します。\n\n　　「%s」\n\n上書きしますか？\n\n　「はい」 "
                             "上書きして処理を続行する\n　「いいえ」 上書きせずに処理を続行する\n　｢キャンセル」 "
                             "処理を中断する";

// Lives on the asking thread's stack. That is enough because SendMessage returns only after the
// window has handled the question, so both title and applyToAll outlive their use on the other
// thread.
struct OverwriteQuestion {
    const CString* title;
    BOOL applyToAll;
};

// The static initialiser registers the class on the first call and is run once even if two threads
// arrive together. Its result is dropped here, so a failed registration shows only when Create
// cannot make the window.
LPCWSTR PromptClassName()
{
    static const bool registered = [] {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = ::DefWindowProc;
        wc.lpszClassName = u"OverwritePromptClass";
        return RegisterClass(&wc) != 0;
    }();
    (void)registered;
    return u"OverwritePromptClass";
}

} // namespace

BEGIN_MESSAGE_MAP(COverrideConfirmDlg, CDialog)
ON_BN_CLICKED(COverrideConfirmDlg::IDC_YES, &COverrideConfirmDlg::OnYes)
ON_BN_CLICKED(COverrideConfirmDlg::IDC_NO, &COverrideConfirmDlg::OnNo)
END_MESSAGE_MAP()

COverrideConfirmDlg::COverrideConfirmDlg() : CDialog(IDD) {}

void COverrideConfirmDlg::SetBookTitle(const CString& title)
{
    m_prompt.Format(kPromptFormat, CutPromptTitle(title).GetString());
}

BOOL COverrideConfirmDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetDlgItemText(IDC_PROMPT, Utf8ToUtf16(m_prompt.str()).c_str());
    return TRUE;
}

void COverrideConfirmDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Check(dx, IDC_APPLY_TO_ALL, m_applyToAll);
}

// The check box is read here, while the controls still exist, because OnYes and OnNo end the
// dialog without UpdateData. Ask can therefore read m_applyToAll after DoModal, whichever way the
// dialog was closed.
void COverrideConfirmDlg::OnDestroy()
{
    UpdateData(TRUE);
    CDialog::OnDestroy();
}

void COverrideConfirmDlg::OnYes()
{
    m_answer = PROMPT_OVERWRITE;
    EndDialog(IDOK);
}

// No also ends with IDOK, since the operation goes on; only m_answer tells it from Yes.
void COverrideConfirmDlg::OnNo()
{
    m_answer = PROMPT_DO_NOT_OVERWRITE;
    EndDialog(IDOK);
}

class COverrideConfirmPrompt::CPromptWnd : public CWnd {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != UM_ASK_OVERWRITE)
            return CWnd::WindowProc(message, wParam, lParam);
        auto* question = reinterpret_cast<OverwriteQuestion*>(lParam);
        return COverrideConfirmPrompt::Ask(*question->title, &question->applyToAll);
    }
};

COverrideConfirmPrompt::COverrideConfirmPrompt() : m_window(new CPromptWnd) {}

COverrideConfirmPrompt::~COverrideConfirmPrompt()
{
    // The handle is null when Create was not called or failed. Windows lets only the thread that
    // made a window destroy it, so this object has to be deleted on the UI thread.
    if (m_window->m_hWnd)
        m_window->DestroyWindow();
    delete m_window;
}

BOOL COverrideConfirmPrompt::Create()
{
    return m_window->CreateEx(0, PromptClassName(), u"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr);
}

// Called from another thread, this blocks until the UI thread has run the dialog, so the UI thread
// must keep handling messages and must not be waiting for the caller. Without a window the answer
// is PROMPT_FAILED and *applyToAll is left as it was.
int COverrideConfirmPrompt::AskOverwrite(const CString& title, BOOL* applyToAll)
{
    if (!m_window->m_hWnd)
        return PROMPT_FAILED;
    OverwriteQuestion question{&title, FALSE};
    const auto answer =
        static_cast<int>(::SendMessage(m_window->m_hWnd, UM_ASK_OVERWRITE, 0, reinterpret_cast<LPARAM>(&question)));
    *applyToAll = question.applyToAll;
    return answer;
}

int COverrideConfirmPrompt::Ask(const CString& title, BOOL* applyToAll)
{
    COverrideConfirmDlg dialog;
    dialog.SetBookTitle(title);
    const INT_PTR ended = dialog.DoModal();
    *applyToAll = dialog.m_applyToAll ? TRUE : FALSE;
    // The check box has already been handed back at this point, even for a cancel. An IDOK without
    // a recorded answer counts as a failure, not as a Yes.
    if (ended == IDCANCEL)
        return PROMPT_CANCEL;
    if (ended != IDOK || dialog.m_answer == PROMPT_FAILED)
        return PROMPT_FAILED;
    return dialog.m_answer;
}
