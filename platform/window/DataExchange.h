// Dialog data exchange: CDataExchange and the DDX_ and DDV_ calls of a dialog's DoDataExchange.
// A control id that the dialog lacks, or a value that does not pass, fails the exchange: the
// call throws CUserException, which UpdateData catches and reports as FALSE.
#pragma once

#include "platform/CString.h"
#include "platform/Exception.h"
#include "platform/window/Wnd.h"

#include <string>

class CUserException : public CException {
public:
    CUserException() : CException(TRUE) {}
};

class CDataExchange {
public:
    CDataExchange(CWnd* dialog, BOOL saveAndValidate) : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog) {}
    // The control of an id; fails the exchange when there is none.
    HWND PrepareCtrl(int id);
    HWND PrepareEditCtrl(int id) { return PrepareCtrl(id); }
    [[noreturn]] void Fail();

    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;
    HWND m_hWndLastControl = nullptr;
};

void DDX_Text(CDataExchange* dx, int id, std::u16string& value);
// Narrow text is UTF-8.
void DDX_Text(CDataExchange* dx, int id, CString& value);
void DDX_Text(CDataExchange* dx, int id, int& value);
void DDX_Text(CDataExchange* dx, int id, UINT& value);
void DDX_Check(CDataExchange* dx, int id, int& value);
// The index of the checked radio button in the group that starts at id; -1 for none.
void DDX_Radio(CDataExchange* dx, int id, int& value);
void DDX_CBIndex(CDataExchange* dx, int id, int& value);
void DDX_LBIndex(CDataExchange* dx, int id, int& value);
// Attaches the object to the control on the first exchange.
void DDX_Control(CDataExchange* dx, int id, CWnd& control);
// Sets the edit control's limit when filling; fails a longer text when saving.
void DDV_MaxChars(CDataExchange* dx, const std::u16string& value, int count);
