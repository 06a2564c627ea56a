// The memo dialogs: CMakeBookmarkDlg registers a memo (template 335), CEditBookmarkDlg edits one
// (354). Both show the memo text in a plain-text rich edit box of at most 26 characters and read
// it back on OK.
#pragma once

#include "platform/window/Dialog.h"
#include "ui/RichEditCtrl20.h"

#include <string>

inline constexpr UINT IDD_MAKE_BOOKMARK = 335;
inline constexpr UINT IDD_EDIT_BOOKMARK = 354;
inline constexpr UINT IDC_MEMO_EDIT = 2001;

// The reader's text boxes: emptied, plain text, no dual font, 11 points of the reader's face,
// at most limit characters, then the text.
void PrepareReaderTextField(CRichEditCtrl20& field, long limit, const std::u16string& text);

class CBookmarkDlg : public CDialog {
public:
    CBookmarkDlg(UINT templateId, CWnd* parent) : CDialog(templateId, parent) {}

    BOOL OnInitDialog() override;
    void OnOK() override;

    // Put into the field when the dialog opens, read from it on OK.
    std::u16string m_text;

protected:
    CRichEditCtrl20 m_field;
};

class CMakeBookmarkDlg : public CBookmarkDlg {
public:
    explicit CMakeBookmarkDlg(CWnd* parent) : CBookmarkDlg(IDD_MAKE_BOOKMARK, parent) {}
};

class CEditBookmarkDlg : public CBookmarkDlg {
public:
    explicit CEditBookmarkDlg(CWnd* parent) : CBookmarkDlg(IDD_EDIT_BOOKMARK, parent) {}
};

// Runs the dialog until its text has at most max characters (6311 and the dialog again with the
// text otherwise); FALSE when the user cancels.
BOOL RunMemoDialog(CBookmarkDlg& dialog, size_t max);
