// The add-book questions, the deletion confirmations watching their shelf, and the choice of how a
// category is deleted, shown modally on the offscreen platform. With KVF_PICTURE_DIR set, dialogs
// 377, 391 and 162 are written there as dialog-377.png, dialog-391.png and dialog-162.png.
#include "shelfui/ConfirmDialogs.h"

#include "shelf/BookShelf.h"

#include "platform/graphics/Bitmap.h"
#include "platform/window/Desktop.h"
#include "platform/window/MessageBox.h"
#include "platform/window/Window.h"

#include "DialogSeen.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

namespace {

// Runs each confirmation dialog modally and plays the user from the onOpen callback, which gets
// the dialog's window and a record of its controls as it opens. The callback clicks or sends Esc,
// DoModal then returns, and the test checks the result, the dialog's getters and the records kept
// in m_dialogs. The deletion dialogs take the address of a shelf pointer, so a test can point it
// to another shelf while the dialog is open. SavePicture does nothing unless a picture folder is
// set.
void SavePicture(HWND dialog, const char* name)
{
    if (const char* folder = std::getenv("KVF_PICTURE_DIR")) {
        auto picture = CaptureWindowPicture(dialog);
        ASSERT_NE(nullptr, picture);
        picture->SavePng(std::string(folder) + "/" + name);
    }
}

class ConfirmDialogs : public DialogSeenTest {};

TEST_F(ConfirmDialogs, AddBookAsksWithTitleAndAuthor)
{
    CAddBookDlg dialog;
    dialog.SetBookText(CString("吾輩は猫である"), CString("夏目漱石"));
    m_dialogs.onOpen = [](const DialogInfo& d) {
        SavePicture(d.hwnd, "dialog-377.png");
        // The box has to be clicked before Yes, because Yes ends the dialog and its state is read
        // afterwards.
        DialogClick(d.hwnd, CAddBookDlg::IDC_APPLY_TO_ALL);
        DialogClick(d.hwnd, CAddBookDlg::IDC_YES);
    };
    EXPECT_EQ(IDOK, dialog.DoModal());
    EXPECT_EQ(1, dialog.GetAnswer());
    EXPECT_EQ(1, dialog.GetApplyToAll());
    ASSERT_EQ(1u, m_dialogs.seen.size());
    EXPECT_EQ(377u, m_dialogs.seen[0].templateId);
    EXPECT_EQ(u"Quillo for Windows", m_dialogs.seen[0].caption);
    EXPECT_EQ(u"指定された書籍ファイルは本棚管理されていません。\n本棚管理を行うようにファイルをコピーしますか？\n\n"
              u"Title\t 吾輩は猫である\nAuthor\t 夏目漱石\n\n",
              m_dialogs.seen[0].Find(CAddBookDlg::IDC_MESSAGE)->text);
    EXPECT_TRUE(m_dialogs.seen[0].Find(6)->isDefault);
}

TEST_F(ConfirmDialogs, OverwriteDialogFocusesNoAndReportsItsBoxAfterEsc)
{
    CAddBookOverwriteDlg dialog;
    dialog.SetBookText(CString("新しい本"), CString("2021/03/15"), CString("古い本"), CString("2019/01/02"));
    m_dialogs.onOpen = [](const DialogInfo& d) {
        EXPECT_TRUE(d.Find(CAddBookDlg::IDC_NO)->focused);
        // Cancelling gives no answer, yet the box must still be read back as ticked, so its state
        // has to be taken on this path too and not only on Yes or No.
        DialogClick(d.hwnd, CAddBookDlg::IDC_APPLY_TO_ALL);
        ::SendMessage(d.hwnd, WM_COMMAND, IDCANCEL, 0); // Esc
    };
    EXPECT_EQ(IDCANCEL, dialog.DoModal());
    EXPECT_EQ(1, dialog.GetApplyToAll());
    EXPECT_EQ(378u, m_dialogs.seen.at(0).templateId);
    EXPECT_NE(std::u16string::npos,
              m_dialogs.seen[0].Find(1081)->text.find(u"指定された書籍　「新しい本」\n作成日　2021/03/15"));
}

TEST_F(ConfirmDialogs, DeletionAnswersYesOnlyForTheShelfSeenAtTheStart)
{
    CBookShelf shelf;
    CBookShelf other;
    // act receives the dialog and the address of the watched pointer, so a case can swap the shelf
    // before it clicks. In the last case Yes is clicked but the result must be IDNO: the consent
    // was given for the first shelf, not for the one now in its place.
    struct Case {
        const char* name;
        std::function<void(HWND, CBookShelf**)> act;
        int result;
    };
    const Case cases[] = {
        {"Yes", [](HWND d, CBookShelf**) { DialogClick(d, CRemoveConfirmDlg::IDC_YES); }, IDYES},
        {"No", [](HWND d, CBookShelf**) { DialogClick(d, CRemoveConfirmDlg::IDC_NO); }, IDNO},
        {"Esc", [](HWND d, CBookShelf**) { ::SendMessage(d, WM_COMMAND, IDCANCEL, 0); }, IDNO},
        {"Yes after the shelf changed",
         [&](HWND d, CBookShelf** slot) {
             *slot = &other;
             DialogClick(d, CRemoveConfirmDlg::IDC_YES);
         },
         IDNO},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CBookShelf* slot = &shelf;
        CRemoveBookConfirmDlg dialog(MB_ICONEXCLAMATION, &slot);
        // The beep counter runs on across the cases, so each compares with its own starting value:
        // one dialog adds exactly one beep.
        const int beeps = MessageBeepCount();
        m_dialogs.onOpen = [&](const DialogInfo& d) {
            EXPECT_TRUE(d.Find(CRemoveConfirmDlg::IDC_NO)->focused);
            c.act(d.hwnd, &slot);
        };
        EXPECT_EQ(c.result, dialog.DoModal());
        EXPECT_EQ(beeps + 1, MessageBeepCount());
    }
}

TEST_F(ConfirmDialogs, DeletionDialogClosesItselfWhenItsCardGoes)
{
    CBookShelf shelf;
    CBookShelf card;
    CBookShelf* slot = &shelf;
    CRemoveTagWithBooksConfirmDlg dialog(MB_ICONEXCLAMATION, &slot);
    m_dialogs.onOpen = [&](const DialogInfo& d) {
        SavePicture(d.hwnd, "dialog-394.png");
        // Nothing is clicked here, so DoModal returns only because the dialog itself notices that
        // the pointer has changed; without that watch the test would not end.
        slot = &card; // the list is bound to another shelf
    };
    EXPECT_EQ(IDNO, dialog.DoModal());
    EXPECT_EQ(394u, m_dialogs.seen.at(0).templateId);
}

TEST_F(ConfirmDialogs, ANewShelfAtTheOldAddressIsAnotherShelf)
{
    // The optional keeps its storage, so the second shelf is built at the address of the first.
    // Comparing pointers would call them the same; the dialog has to tell the two objects apart in
    // another way.
    std::optional<CBookShelf> place;
    place.emplace();
    CBookShelf* slot = &*place;
    CRemoveTagConfirmDlg dialog(MB_ICONEXCLAMATION, &slot);
    EXPECT_TRUE(dialog.IsSameShelf());
    place.reset();
    place.emplace();
    ASSERT_EQ(slot, &*place);
    EXPECT_FALSE(dialog.IsSameShelf());
}

TEST_F(ConfirmDialogs, PictureOfTheBookDeletion)
{
    CBookShelf shelf;
    CBookShelf* slot = &shelf;
    CRemoveBookConfirmDlg dialog(MB_ICONEXCLAMATION, &slot);
    m_dialogs.onOpen = [&](const DialogInfo& d) {
        SavePicture(d.hwnd, "dialog-391.png");
        // The size is tested first so that a dialog with fewer controls fails the comparison
        // instead of reading past the end.
        EXPECT_EQ(u"The selected book will be \r\ndeleted. Proceed?", d.controls.size() > 1 ? d.controls[1].text : u"");
        DialogClick(d.hwnd, CRemoveConfirmDlg::IDC_NO);
    };
    EXPECT_EQ(IDNO, dialog.DoModal());
}

TEST_F(ConfirmDialogs, CategoryDeletionChoice)
{
    struct Case {
        BOOL books;
        UINT click;
        int choice;
    };
    // Without books only the category choice is enabled, and Next without a click must give 0.
    // With books, the click on the combined choice gives 2. The variable starts at -1, so a 0
    // shows that the dialog wrote it.
    const Case cases[] = {{FALSE, 0, 0}, {TRUE, CRemoveTagSelection::IDC_CATEGORY_AND_BOOKS, 2}};
    for (const Case& c : cases) {
        int choice = -1;
        CRemoveTagSelection dialog(&choice, nullptr, TRUE, c.books, c.books);
        m_dialogs.onOpen = [&](const DialogInfo& d) {
            EXPECT_TRUE(d.Find(CRemoveTagSelection::IDC_CATEGORY_ONLY)->enabled);
            EXPECT_EQ(c.books == TRUE, d.Find(CRemoveTagSelection::IDC_BOOKS)->enabled);
            EXPECT_EQ(c.books == TRUE, d.Find(CRemoveTagSelection::IDC_CATEGORY_AND_BOOKS)->enabled);
            if (c.books)
                SavePicture(d.hwnd, "dialog-162.png");
            if (c.click)
                DialogClick(d.hwnd, c.click);
            DialogClick(d.hwnd, CRemoveTagSelection::IDC_NEXT);
        };
        EXPECT_EQ(IDOK, dialog.DoModal());
        EXPECT_EQ(c.choice, choice);
    }
    // Esc leaves the choice alone.
    int choice = 7;
    CRemoveTagSelection dialog(&choice, nullptr, TRUE, TRUE, TRUE);
    m_dialogs.onOpen = [](const DialogInfo& d) { ::SendMessage(d.hwnd, WM_COMMAND, IDCANCEL, 0); };
    EXPECT_EQ(IDCANCEL, dialog.DoModal());
    EXPECT_EQ(7, choice);
}

} // namespace
