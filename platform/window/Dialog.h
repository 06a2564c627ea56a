// Dialogs: windows made from the program's dialog templates, the dialog manager's keyboard
// (IsDialogMessage), CDialog with its modal loop, and the observer through which tests see and
// drive every dialog.
//
// Templates. Places and sizes are dialog units of the template's font at the screen's
// resolution: x units are a quarter of the font's average character width, y units an eighth of
// its height. Each control gets the font (WM_SETFONT); the dialog gets WM_INITDIALOG, and the
// focus goes to the first tab stop when it answers TRUE.
//
// Keyboard. IsDialogMessage takes the keys of a dialog's controls that the control does not ask
// for (WM_GETDLGCODE): Tab and Shift+Tab over the WS_TABSTOP controls, the arrows within a
// WS_GROUP (checking radio buttons), Enter for the default button, Esc for IDCANCEL, and
// mnemonics (Alt+letter, or the letter where the focus takes no characters). CDialog calls it
// from PreTranslateMessage, which every loop runs for the target and its parents first.
//
// Modal loop. DoModal disables the owner, serves posted, sent and timer messages, sends
// WM_KICKIDLE to the dialog whenever the queue runs empty, and ends with the code of EndDialog,
// or IDCANCEL when the dialog's owner or the dialog itself is destroyed meanwhile.
#pragma once

#include "platform/UiResource.h"
#include "platform/window/ControlMessages.h"
#include "platform/window/MessageBox.h"
#include "platform/window/Wnd.h"

#include <string>
#include <vector>

class CDataExchange;

inline constexpr const char16_t* WC_DIALOG = u"#32770";

// Creates the dialog of a template; owner for a pop-up, parent for a child dialog. Null for an
// unknown template. The object, when given, takes the dialog's messages.
HWND CreateDialogFromTemplate(UINT templateId, HWND parent, CWindowObject* object, LPARAM initParam);
BOOL IsDialogMessage(HWND dialog, MSG* msg);
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous);
// The template's dialog units in device pixels for a dialog.
BOOL MapDialogRect(HWND dialog, RECT* rect);
// The default procedure of dialogs: default button, focus, WM_CLOSE as IDCANCEL.
LRESULT DefDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
UINT GetDialogTemplateId(HWND dialog);

class CDialog : public CWnd {
    DECLARE_DYNAMIC(CDialog)

public:
    CDialog() = default;
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);
    ~CDialog() override;

    virtual INT_PTR DoModal();
    // Modeless: a pop-up owned by the parent, or a child of it for a child template.
    virtual BOOL Create(UINT templateId, CWnd* parent = nullptr);
    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    // The modal loop's idle step; TRUE asks for more.
    virtual LRESULT OnKickIdle(WPARAM wParam, LPARAM idleCount);
    void EndDialog(int result);
    void GotoDlgCtrl(CWnd* control);
    void NextDlgCtrl() const;
    void PrevDlgCtrl() const;
    void SetDefID(UINT id);
    DWORD GetDefID() const;
    // Moves data between the controls and the members through DoDataExchange; FALSE when a
    // control is missing or a value does not pass.
    BOOL UpdateData(BOOL saveAndValidate = TRUE);
    virtual void DoDataExchange(CDataExchange* dx);

    BOOL PreTranslateMessage(MSG* msg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    UINT m_nIDHelp = 0;
    UINT m_lpszTemplateName = 0;
    CWnd* m_pParentWnd = nullptr;
    int m_nModalResult = -1;

protected:
    bool m_modal = false;
    bool m_ended = false;
};

// What an observer sees of a dialog: its template and caption and each control as it stands.
struct DialogControlInfo {
    UINT id = 0;
    std::u16string className;
    std::u16string text;
    DWORD style = 0;
    bool visible = false;
    bool enabled = false;
    bool focused = false;
    bool isDefault = false;
    int check = 0; // buttons: BST_ state
    int selection = -1; // list and combo boxes: the current selection
    std::vector<std::u16string> items; // list and combo boxes: the items' texts
};
struct DialogInfo {
    HWND hwnd = nullptr;
    UINT templateId = 0;
    std::u16string caption;
    bool modal = false;
    std::vector<DialogControlInfo> controls; // in tab order
    const DialogControlInfo* Find(UINT id) const;
};

// Sees each dialog once it is initialised and shown, on its thread (inside the modal loop of a
// modal dialog). It drives the dialog at once or later, while the loop serves messages.
class CDialogObserver {
public:
    virtual ~CDialogObserver() = default;
    virtual void OnDialogOpened(const DialogInfo& dialog) = 0;
};
// The observer is not owned; null removes it.
void SetDialogObserver(CDialogObserver* observer);
DialogInfo DescribeDialog(HWND dialog);
// Types text into an edit control as an input method commits it (the control's limit applies).
BOOL DialogType(HWND dialog, UINT id, const std::u16string& text);
// Clicks a button as the mouse would (BN_CLICKED; a check box or radio button changes first).
BOOL DialogClick(HWND dialog, UINT id);
// Selects an item of a list or combo box with its selection-change notification.
BOOL DialogSelect(HWND dialog, UINT id, int index);
// Ends a modal dialog with a code as EndDialog does.
BOOL DialogEnd(HWND dialog, int result);
