// The bookshelf's questions: adding a book file from outside the shelves (377) and over a shelf
// book of the same book ID (378); confirming the deletion of books or categories (391-394); and
// how a category is deleted (162).
//
// A deletion confirmation watches the controller's shelf slot: when the list is bound to another
// shelf while it is open (a card removed), it cancels itself within half a second, and Yes gives 7
// too. The shelf is recognised by its serial, which a new shelf at the old address does not have.
#pragma once

#include "platform/CString.h"
#include "platform/window/Controls.h"
#include "platform/window/Dialog.h"

class CBookShelf;

class CAddBookDlg : public CDialog {
    DECLARE_MESSAGE_MAP()

public:
    enum : UINT { IDD = 377, IDC_MESSAGE = 1081, IDC_APPLY_TO_ALL = 1078, IDC_YES = 6, IDC_NO = 7 };

    explicit CAddBookDlg(CWnd* parent = nullptr) : CAddBookDlg(IDD, parent) {}
    // Title and author (UTF-8), already cut by the caller.
    void SetBookText(const CString& title, const CString& author);
    int GetAnswer() const { return m_answer; }
    int GetApplyToAll() const { return m_applyToAll; }
    const CString& GetMessageText() const { return m_message; }

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnDestroy() override;

protected:
    CAddBookDlg(UINT templateId, CWnd* parent) : CDialog(templateId, parent) {}

    int m_applyToAll = 0;
    CString m_message;
    int m_answer = 0;

private:
    void OnYes();
    void OnNo();
};

class CAddBookOverwriteDlg : public CAddBookDlg {
public:
    enum : UINT { IDD = 378 };

    explicit CAddBookOverwriteDlg(CWnd* parent = nullptr) : CAddBookDlg(IDD, parent) {}
    // Titles cut by the caller; dates as "yyyy/mm/dd".
    void SetBookText(const CString& newTitle, const CString& newDate, const CString& shelfTitle,
                     const CString& shelfDate);

    BOOL OnInitDialog() override;
};

class CRemoveConfirmDlg : public CDialog {
public:
    enum : UINT { IDC_ICON = 1084, IDC_YES = 1, IDC_NO = 2 };
    enum : UINT_PTR { kWatchTimer = 440 };
    static constexpr UINT kWatchPeriodMs = 500;

    // iconCode: a message-box icon value (0 or 48 exclamation, 16 stop, 32 question, 64
    // information, another none); shelfSlot: the controller's shelf field.
    CRemoveConfirmDlg(UINT templateId, UINT iconCode, CBookShelf** shelfSlot, CWnd* parent = nullptr);
    ~CRemoveConfirmDlg() override;

    BOOL OnInitDialog() override;
    void OnTimer(UINT_PTR id) override;
    void OnOK() override;
    void OnCancel() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnDestroy() override;

    // Whether the slot still holds the shelf seen at construction.
    BOOL IsSameShelf() const;

private:
    CStatic m_icon;
    CBookShelf* m_shelf;
    unsigned m_serial;
    CBookShelf** m_slot;
    UINT m_iconCode;
    UINT_PTR m_timer = 0;
};

// The confirmation of a removal on its own template: the book (391), the category (392), the
// category's books (393), the category with its books (394).
template <UINT TemplateId>
class CRemoveConfirmDlgOn : public CRemoveConfirmDlg {
public:
    enum : UINT { IDD = TemplateId };
    CRemoveConfirmDlgOn(UINT iconCode, CBookShelf** slot, CWnd* parent = nullptr)
        : CRemoveConfirmDlg(IDD, iconCode, slot, parent)
    {}
};
using CRemoveBookConfirmDlg = CRemoveConfirmDlgOn<391>;
using CRemoveTagConfirmDlg = CRemoveConfirmDlgOn<392>;
using CRemoveBooksInTagConfirmDlg = CRemoveConfirmDlgOn<393>;
using CRemoveTagWithBooksConfirmDlg = CRemoveConfirmDlgOn<394>;

class CRemoveTagSelection : public CDialog {
    DECLARE_MESSAGE_MAP()

public:
    enum : UINT {
        IDD = 162,
        IDC_CATEGORY_ONLY = 1012,
        IDC_BOOKS = 1014,
        IDC_CATEGORY_AND_BOOKS = 1016,
        IDC_NEXT = 1017
    };

    CRemoveTagSelection(int* choice, CWnd* parent, BOOL categoryOnly, BOOL books, BOOL categoryAndBooks);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;

private:
    void OnNext();

    int m_selected = 0;
    int* m_choice;
    BOOL m_enabled[3];
};
