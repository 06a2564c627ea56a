// The overwrite prompt of a copy or move onto a shelf that already holds the book (template 353):
// Yes overwrites, No skips, Cancel stops the operation; the check box applies the answer to every
// later duplicate of the same operation.
//
// COverrideConfirmPrompt is what the bookshelf window gives its shelves. It is made on the UI
// thread; a shelf asks it from the worker that runs the copy, and it sends the question to its
// window on the UI thread, where the dialog runs modally, while the worker waits.
#pragma once

#include "shelf/BookShelfPrompt.h"

#include "platform/window/Dialog.h"
#include "platform/window/Wnd.h"

class COverrideConfirmDlg : public CDialog {
    DECLARE_MESSAGE_MAP()

public:
    enum { IDD = 353, IDC_PROMPT = 1063, IDC_APPLY_TO_ALL = 1062, IDC_YES = 6, IDC_NO = 7 };

    COverrideConfirmDlg();
    // The prompt for the incoming book's title (UTF-8), cut as the prompt shows it.
    void SetBookTitle(const CString& title);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnDestroy() override;

    int m_applyToAll = 0;
    CString m_prompt;
    int m_answer = PROMPT_FAILED;

private:
    void OnYes();
    void OnNo();
};

class COverrideConfirmPrompt : public CBookShelfPrompt {
public:
    COverrideConfirmPrompt();
    ~COverrideConfirmPrompt() override;
    // Makes the window the questions go to; on the UI thread.
    BOOL Create();
    int AskOverwrite(const CString& title, BOOL* applyToAll) override;

    // Shows the dialog on this thread and gives its answer.
    static int Ask(const CString& title, BOOL* applyToAll);

private:
    class CPromptWnd;
    CPromptWnd* m_window;
};
