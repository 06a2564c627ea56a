// The long operations run as the commands run them: rows selected through the controller, the
// target remembered, then RunShelfOperation, over real storages in a scratch data root (the PC
// disk shelf of built books, a folder as the PC card), with the progress dialog offscreen.
// Cancel comes from the file layer's fault injector at a chosen file operation of the worker,
// which presses Cancel on the UI thread then and there. With KVF_PICTURE_DIR set, the bookshelf
// with the dialog over it is written there as operation-*.png.
#include "shelfui/BookListOperations.h"

#include "shelfui/BookListServices.h"
#include "shelfui/BookShelfIcon.h"
#include "shelfui/ListItem.h"
#include "shelfui/MessageDlg.h"
#include "shelfui/OverrideConfirmDlg.h"
#include "shelfui/ShelfOperation.h"
#include "shelfui/TagItem.h"
#include "shelfui/tests/UiCall.h"

#include "shelf/BookShelfManager.h"
#include "shelf/FolioComm.h"
#include "shelf/PCFPStorage.h"
#include "shelf/PCHDDStorage.h"
#include "shelf/tests/FolioLinkRoot.h"
#include "shelf/tests/support/ShelfTestSupport.h"
#include "tests/support/TestFolder.h"
#include "tools/kvfdevice/tests/support/DeviceProcess.h"

#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/Exception.h"
#include "platform/FileFaults.h"
#include "platform/TextConv.h"
#include "platform/graphics/Bitmap.h"
#include "platform/window/Layered.h"
#include "platform/window/MessageBox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Counts the refreshes of the book count, so a test can see that the end of an operation reached
// the panel.
class CountingPanel : public CBookListPanel {
public:
    void RefreshBookCount() override { ++refreshed; }
    void ShowCaretBook(tag_MgrContentsTbl*, CBookShelf*) override {}
    int refreshed = 0;
};

// Records the text and icon of each message box and answers it with OK at once, so a modal box
// cannot hold up the test. onOpen runs while the box is still open.
class Boxes : public CMessageBoxObserver {
public:
    void OnMessageBoxOpened(const MessageBoxInfo& box) override
    {
        seen.push_back(Utf16ToUtf8(box.text));
        icons.push_back(box.Icon());
        if (onOpen)
            onOpen();
        EndMessageBox(IDOK);
    }
    std::vector<std::string> seen;
    std::vector<UINT> icons;
    std::function<void()> onOpen;
};

class Dialogs : public CDialogObserver {
public:
    void OnDialogOpened(const DialogInfo& dialog) override
    {
        if (dialog.templateId == CMessageDlg::IDD)
            progress = dialog.hwnd;
        // The overwrite prompt: the book is not overwritten.
        if (dialog.templateId == COverrideConfirmDlg::IDD) {
            ++overwriteAsked;
            DialogClick(dialog.hwnd, COverrideConfirmDlg::IDC_NO);
        }
    }
    // Keeps its value after the dialog has closed. Non-null therefore means that a progress dialog
    // was opened, not that it still exists; IsWindow tells that.
    HWND progress = nullptr;
    int overwriteAsked = 0;
};

// Answers the overwrite prompt from a script.
class ScriptedPrompt : public CBookShelfPrompt {
public:
    int AskOverwrite(const CString&, BOOL* applyToAll) override
    {
        // applyToAll stays FALSE, so the answer counts for one book and the next existing book
        // asks again. That makes asked the number of books that were already there.
        ++asked;
        *applyToAll = FALSE;
        return answer;
    }
    int answer = PROMPT_DO_NOT_OVERWRITE;
    int asked = 0;
};

// Does nothing unless the environment variable is set. A failed ASSERT leaves only this function;
// the calling test goes on, marked as failed.
void SaveScreen(const char* name)
{
    if (const char* folder = std::getenv("KVF_PICTURE_DIR")) {
        auto screen = CaptureScreenPicture();
        ASSERT_NE(nullptr, screen);
        screen->SavePng(std::string(folder) + "/operation-" + name + ".png");
    }
}

// One book list over a shelf, as a panel holds it.
struct ListOf {
    ListOf(CWnd* parent, CBookShelf* shelf, int left)
    {
        // The left edge also makes the control id, so two lists at 10 and 400 get the distinct ids
        // 1010 and 1400.
        list.Create(WS_CHILD | WS_VISIBLE, CRect(left, 10, left + 380, 560), parent, 1000 + left, kBookRowHeight,
                    RGB(255, 255, 255));
        controller = std::make_unique<CBookManagementController>(&panel, &list, shelf);
        // Choosing the view kind fills the list from the shelf, so the rows can be counted as soon
        // as the object is made.
        controller->SetViewKind(VIEW_KIND_SIZE);
    }
    int Rows() const { return list.GetCount(); }
    // The controller holds pointers to the panel and the list, so it is declared after them and
    // destroyed before them.
    CountingPanel panel;
    CListBoxEx list;
    std::unique_ptr<CBookManagementController> controller;
};

class BookListOperations : public testing::Test {
protected:
    BookListOperations() : m_pc(m_root.File("pc")), m_card(m_root.File("card"))
    {
        fs::create_directories(m_pc);
        // The folders must be there before a test copies a book file straight onto the card, ahead
        // of any shelf being opened.
        for (const char* folder : {"/FPTARN/QUILLO/BOOKLIST/", "/EBOOK/KOVA/BOOK/", "/EBOOK/KOVA/DIC/",
                                   "/FPTARN/QUILLO/READER/BOOK/KVF/", "/FPTARN/QUILLO/READER/BOOK/KVX/"})
            fs::create_directories(m_card + folder);
        SetMessageBoxObserver(&m_boxes);
        SetDialogObserver(&m_dialogs);
    }
    ~BookListOperations() override
    {
        // The lists go first, while the shelves their controllers point to and the main window are
        // still alive. The observers are taken off next, because they are members of this fixture
        // and must not be called once it is gone.
        m_lists.clear();
        SetMessageBoxObserver(nullptr);
        SetDialogObserver(nullptr);
    }

public:
    // Gives eight characters for n from 0 to 9999, for example BOOK0007 for 7; Find compares
    // exactly eight. It is public because the device fixture names its books with it too.
    static std::string Id(int n)
    {
        char id[16];
        std::snprintf(id, sizeof id, "BOOK%04d", n);
        return id;
    }

protected:
    std::string PcBook(int n) const { return m_pc + "/DATA/EBOOK/KOVA/BOOK/" + Id(n) + ".kvf"; }
    std::string CardBook(int n) const { return m_card + "/EBOOK/KOVA/BOOK/" + Id(n) + ".kvf"; }
    // Call it before OpenShelves, so that the shelf finds the books when it opens. Each book gets
    // its own thumbnail size: with the default of 64, books 1 to 3 get 65, 66 and 67.
    void WriteBooks(int count, size_t thumbnail = 64)
    {
        fs::create_directories(m_pc + "/DATA/EBOOK/KOVA/BOOK/");
        for (int n = 1; n <= count; ++n)
            WriteTestBook(PcBook(n), Id(n), thumbnail + n, "本の" + std::to_string(n));
    }
    void OpenShelves()
    {
        m_pcShelf = std::make_unique<CBookShelf>(new CPCHDDStorage(m_pc.c_str()));
        m_cardShelf = std::make_unique<CBookShelf>(new CPCFPStorage(m_card.c_str(), m_pc.c_str()));
        m_cardShelf->SetOverwritePrompt(&m_prompt);
        // The PC list spans x from 10 to 390 and the card list from 400 to 780, so the point (500,
        // 100) that the tests use as a drop position lies in the card list.
        m_lists.push_back(std::make_unique<ListOf>(&m_app.m_main, m_pcShelf.get(), 10));
        m_lists.push_back(std::make_unique<ListOf>(&m_app.m_main, m_cardShelf.get(), 400));
    }
    ListOf& Pc() { return *m_lists[0]; }
    ListOf& Card() { return *m_lists[1]; }
    static int Records(const CBookShelf& shelf)
    {
        int n = 0;
        for (const tag_MgrContentsTbl* r = shelf.GetRecords(); r; r = r->next)
            ++n;
        return n;
    }
    // What one book's delete costs in file deletions, learnt by deleting book n.
    unsigned DeletesPerBook(int n)
    {
        // The plan names no operation to strike, so the injector only counts the deletions and
        // lets them through.
        FileFaultPlan count;
        count.ops = FILE_FAULT_DELETE;
        CFileFaultInjector injector(count);
        tag_MgrContentsTbl* record = Find(*m_pcShelf, n);
        EXPECT_NE(nullptr, record);
        if (!record || m_pcShelf->DeleteBook(record) != SHELF_OK)
            return 0;
        // After a successful delete the record is no longer the shelf's and is freed here. Its
        // next pointer is cut first, so that FreeRecordList ends at this record and does not run
        // on into records the shelf still holds.
        record->next = nullptr;
        FreeRecordList(record);
        return injector.GetCount();
    }
    static tag_MgrContentsTbl* Find(const CBookShelf& shelf, int n)
    {
        const std::string id = Id(n);
        // The id is stored as UTF-16 without relying on a terminator, so eight units are compared.
        // Widening the test's id character by character is enough because it is plain ASCII.
        for (tag_MgrContentsTbl* r = shelf.GetRecords(); r; r = r->next)
            if (std::u16string(reinterpret_cast<const char16_t*>(r->bookId), 8) == std::u16string(id.begin(), id.end()))
                return r;
        return nullptr;
    }
    // Presses Cancel as the user would, from whatever thread the fault injector calls from.
    void PressCancel() const
    {
        // SendMessage returns only when the dialog's thread has handled the Cancel. A worker that
        // calls this cannot get past the chosen file operation before the cancel is known.
        ASSERT_NE(nullptr, m_dialogs.progress);
        ::SendMessage(m_dialogs.progress, WM_COMMAND, IDCANCEL, 0);
    }

    CShelfTestApp m_app{0, 0, 800, 600};
    CUiCaller m_ui;
    TestFolder m_root;
    std::string m_pc, m_card;
    Boxes m_boxes;
    Dialogs m_dialogs;
    ScriptedPrompt m_prompt;
    std::unique_ptr<CBookShelf> m_pcShelf, m_cardShelf;
    // Declared last and so destroyed first, before the shelves and the main window that the lists
    // use.
    std::vector<std::unique_ptr<ListOf>> m_lists;
};

} // namespace

// Book 11 is spent on measuring what a delete costs, which leaves ten. Cancel arrives during the
// last file deletion of the fourth book: that book is still finished and the fifth is not begun,
// so 10 - 4 = 6 must remain in the list, the shelf and the folder.
TEST_F(BookListOperations, TenBooksDeletedWithCancelAfterFour)
{
    WriteBooks(11);
    OpenShelves();
    const unsigned perBook = DeletesPerBook(11);
    ASSERT_GT(perBook, 0u);
    // The measuring delete went through the shelf behind the controller's back, so the list is
    // built again before its rows are counted and selected.
    Pc().controller->SetViewKind(VIEW_KIND_SIZE);
    ASSERT_EQ(10, Pc().Rows());
    Pc().controller->SelectAllItems();

    FileFaultPlan plan;
    plan.ops = FILE_FAULT_DELETE;
    // If one book costs two deletions, this is the eighth. No error is set in the plan, so the
    // deletion itself still succeeds.
    plan.nth = 4 * perBook; // the last file of the fourth book
    plan.folder = m_pc;
    plan.action = [&](FileFaultOp, const char*) { PressCancel(); };
    CFileFaultInjector injector(plan);
    Pc().controller->RunShelfOperation(SHELF_OP_DELETE_BOOKS);

    EXPECT_TRUE(injector.HasTriggered());
    EXPECT_EQ(6, Pc().Rows());
    EXPECT_EQ(6, Records(*m_pcShelf));
    EXPECT_TRUE(m_boxes.seen.empty());
    EXPECT_GT(Pc().panel.refreshed, 0);
    int files = 0;
    for (const auto& entry : fs::directory_iterator(m_pc + "/DATA/EBOOK/KOVA/BOOK/"))
        files += entry.path().extension() == ".kvf";
    EXPECT_EQ(6, files);
    // The table on disk says the same.
    CBookShelf reopened(new CPCHDDStorage(m_pc.c_str()));
    EXPECT_EQ(6, Records(reopened));
}

TEST_F(BookListOperations, AnUnavailableStorageDoesNothingAtAll)
{
    WriteBooks(2);
    OpenShelves();
    Pc().controller->SelectAllItems();
    Pc().controller->SetPointedTarget(Card().controller.get(), POINT{500, 100});
    fs::remove_all(m_card); // the card is pulled out before the command
    Pc().controller->RunShelfOperation(SHELF_OP_COPY_TO_LIST);
    // A null handle shows that the command gave up before it opened a progress dialog, not that it
    // opened one and closed it again.
    EXPECT_EQ(nullptr, m_dialogs.progress);
    EXPECT_TRUE(m_boxes.seen.empty());
    EXPECT_EQ(2, Records(*m_pcShelf));
}

TEST_F(BookListOperations, ACopyOntoBooksThatExistSkipsThemAndGoesOn)
{
    WriteBooks(4);
    // Copied before the shelves open, so the card shelf already lists books 2 and 3 and the copy
    // of four books meets exactly two that exist.
    fs::copy_file(PcBook(2), CardBook(2));
    fs::copy_file(PcBook(3), CardBook(3));
    OpenShelves();
    // The bookshelf's own prompt, answered No in its dialog on the UI thread.
    COverrideConfirmPrompt prompt;
    ASSERT_TRUE(prompt.Create());
    m_cardShelf->SetOverwritePrompt(&prompt);
    ASSERT_EQ(2, Card().Rows());
    Pc().controller->SelectAllItems();
    Pc().controller->SetPointedTarget(Card().controller.get(), POINT{500, 100});
    Pc().controller->RunShelfOperation(SHELF_OP_COPY_TO_LIST);

    EXPECT_NE(nullptr, m_dialogs.progress);
    // The observer clicks No each time, without applying it to all, so both existing books ask.
    // Books 1 and 4 are copied, and 2 + 2 gives the four records expected below.
    EXPECT_EQ(2, m_dialogs.overwriteAsked);
    EXPECT_TRUE(m_boxes.seen.empty());
    EXPECT_EQ(4, Records(*m_cardShelf));
    EXPECT_EQ(4, Card().Rows()); // the target list rebuilt
    EXPECT_EQ(4, Pc().Rows());
    EXPECT_TRUE(fs::exists(CardBook(1)));
    EXPECT_TRUE(fs::exists(CardBook(4)));
    // The prompt is a local object and the shelf outlives it, so the pointer has to be taken back
    // before the test ends.
    m_cardShelf->SetOverwritePrompt(nullptr);
}

TEST_F(BookListOperations, CancelInTheMiddleOfALargeBookToTheCardLeavesNothingOfIt)
{
    WriteBooks(1, 3 * 1024 * 1024);
    OpenShelves();
    Pc().controller->SelectAllItems();
    // The selection and the target are set once for both rounds below, so the second round also
    // depends on a cancelled operation leaving them as they were.
    Pc().controller->SetPointedTarget(Card().controller.get(), POINT{500, 100});

    // A copy first, then a move. The cancelled copy must leave no record, row or file on the card,
    // so the move starts from the same state and has to meet the same expectations.
    for (bool move : {false, true}) {
        SCOPED_TRACE(move);
        // The handle of the first round belongs to a closed dialog; clearing it lets PressCancel
        // notice a round that opens none.
        m_dialogs.progress = nullptr;
        FileFaultPlan plan;
        plan.ops = FILE_FAULT_WRITE;
        // The book has 3 MB of thumbnail, so it takes many writes and the third one falls well
        // inside it.
        plan.nth = 3;
        plan.folder = m_card;
        plan.action = [&](FileFaultOp, const char*) {
            // Long enough into the book for the counter to show, then Cancel on the UI thread.
            Sleep(900);
            m_ui.Run([&] {
                SaveScreen(move ? "move-half" : "copy-half");
                PressCancel();
                SaveScreen(move ? "move-cancelling" : "copy-cancelling");
            });
        };
        CFileFaultInjector injector(plan);
        Pc().controller->RunShelfOperation(move ? SHELF_OP_MOVE_TO_LIST : SHELF_OP_COPY_TO_LIST);
        EXPECT_TRUE(injector.HasTriggered());
        EXPECT_TRUE(m_boxes.seen.empty());
        EXPECT_EQ(0, Records(*m_cardShelf));
        EXPECT_EQ(0, Card().Rows());
        // The missing record is not enough: a half-written file would also show here, because the
        // folder must have no entry at all.
        EXPECT_EQ(std::vector<std::string>{}, FolderEntries(m_card + "/EBOOK/KOVA/BOOK/"));
        // The source keeps it.
        EXPECT_EQ(1, Records(*m_pcShelf));
        EXPECT_EQ(1, Pc().Rows());
        EXPECT_TRUE(fs::exists(PcBook(1)));
    }
}

// The PC disk storage whose index rebuild fails with a file exception after it has read half of
// the folder, as an unreadable medium does below the storage's own checks.
class CFailingRebuildStorage : public CPCHDDStorage {
public:
    using CPCHDDStorage::CPCHDDStorage;
    // With fail set it throws before the base class is reached, so the real rebuild does not
    // start. onRebuild runs just before a real rebuild, while the operation is under way.
    tag_MgrContentsTbl* RebuildIndex() override
    {
        if (fail)
            AfxThrowFileException(CFileException::hardIO, EIO, "MgrTbl.dat");
        if (onRebuild)
            onRebuild();
        return CPCHDDStorage::RebuildIndex();
    }
    bool fail = false;
    std::function<void()> onRebuild;
};

TEST_F(BookListOperations, ARefreshWhoseIndexCannotBeRebuiltStillRebuildsTheList)
{
    WriteBooks(3);
    // The test keeps the pointer to switch the failure on and off while the shelf uses the
    // storage. It is valid only as long as the shelf is.
    auto* storage = new CFailingRebuildStorage(m_pc.c_str());
    m_pcShelf = std::make_unique<CBookShelf>(storage);
    m_lists.push_back(std::make_unique<ListOf>(&m_app.m_main, m_pcShelf.get(), 10));
    ASSERT_EQ(3, Pc().Rows());
    // Set only now, so that opening the shelf and filling the list are not disturbed by the
    // failure.
    storage->fail = true;
    Pc().controller->RunShelfOperation(SHELF_OP_REFRESH);
    ASSERT_NE(nullptr, m_dialogs.progress);
    EXPECT_EQ(std::vector<std::string>{"Processing interrupted by an error."}, m_boxes.seen);
    EXPECT_EQ(std::vector<UINT>{MB_ICONSTOP}, m_boxes.icons);
    // Compared with the shelf and not with a fixed number: what matters is that the list shows
    // whatever records the shelf has after the failed refresh.
    EXPECT_EQ(Records(*m_pcShelf), Pc().Rows());
    EXPECT_GT(Pc().panel.refreshed, 0);

    // A refresh that works finds the books again; meanwhile the dialog says to wait.
    storage->fail = false;
    storage->onRebuild = [&] {
        // The rebuild runs on the worker, so looking at the dialog and taking the picture are
        // handed to the UI thread. A refresh offers no Cancel button, hence the check that it is
        // hidden.
        m_ui.Run([&] {
            EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(m_dialogs.progress, IDCANCEL)));
            SaveScreen("refresh");
        });
    };
    // The first refresh left its error text here; without clearing it the check for no message
    // would fail.
    m_boxes.seen.clear();
    Pc().controller->RunShelfOperation(SHELF_OP_REFRESH);
    EXPECT_TRUE(m_boxes.seen.empty());
    EXPECT_EQ(3, Pc().Rows());
}

// Book 5 is spent on measuring, which leaves four: books 1 to 3 go into the new category and book
// 4 stays in the first one. Book 1 is deleted, book 2 fails and ends the run before book 3, so the
// category keeps two books and the shelf three records.
TEST_F(BookListOperations, ACategoryWhoseBookCannotBeDeletedStaysWithItsOtherBooks)
{
    WriteBooks(5);
    OpenShelves();
    const unsigned perBook = DeletesPerBook(5);
    ASSERT_GT(perBook, 0u);
    CUserTag* category = m_pcShelf->InsertUserCategory(nullptr);
    category->SetName("猫");
    for (int n = 1; n <= 3; ++n) {
        tag_MgrContentsTbl* record = Find(*m_pcShelf, n);
        // Taken out of the first category before it is added to the new one, so the book is not
        // listed in both.
        m_pcShelf->GetCategory(0)->RemoveBook(record);
        category->AddBook(record);
    }
    Pc().controller->SetViewKind(VIEW_KIND_CATEGORY);
    // The row is looked up by its category, since the test does not assume a position for it; -1
    // means that no row shows it.
    int row = -1;
    for (int i = 0; i < Pc().Rows(); ++i)
        if (auto* item = dynamic_cast<CTagItem*>(Pc().list.GetItem(i)); item && item->GetTag() == category)
            row = i;
    ASSERT_NE(-1, row);
    const int rows = Pc().Rows();
    Pc().controller->SelectListItem(row);

    // The second book's first file cannot be deleted.
    FileFaultPlan plan;
    plan.ops = FILE_FAULT_DELETE;
    // All deletions of the first book pass and the next one fails. With two deletions a book, that
    // is the third.
    plan.nth = perBook + 1;
    plan.error = ERROR_ACCESS_DENIED;
    plan.folder = m_pc;
    CFileFaultInjector injector(plan);
    Pc().controller->RunShelfOperation(SHELF_OP_DELETE_CATEGORIES);

    EXPECT_TRUE(injector.HasTriggered());
    ASSERT_EQ(1u, m_boxes.seen.size());
    EXPECT_EQ(rows, Pc().Rows());
    bool found = false;
    // Looks for the same object, not the name, so a category deleted and made anew would not pass
    // unless it had the same address.
    for (int i = 0; i < m_pcShelf->GetCategoryCount(); ++i)
        found = found || m_pcShelf->GetCategory(static_cast<WORD>(i)) == category;
    EXPECT_TRUE(found);
    EXPECT_EQ(2, category->GetBookCount());
    EXPECT_EQ(nullptr, Find(*m_pcShelf, 1));
    EXPECT_FALSE(fs::exists(PcBook(1)));
    EXPECT_TRUE(fs::exists(PcBook(2)));
    EXPECT_TRUE(fs::exists(PcBook(3)));
    EXPECT_EQ(3, Records(*m_pcShelf));
}

namespace {

// The view around the lists: it drops the device's card shelf when told, as the bookshelf view
// does, after its list has let go of the shelf.
class CardDroppingView : public CWnd, public CShelfOperationHost {
public:
    CWnd* GetViewWindow() override { return this; }
    void RefreshCategoryLists() override { ++categoryLists; }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Handled here and not passed on. The count lets a test check that the notice came exactly
        // once, and the test supplies what dropping the shelf means.
        if (message == UM_DEVICE_CARD_REMOVED) {
            ++cardRemoved;
            if (onCardRemoved)
                onCardRemoved();
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
    int cardRemoved = 0;
    int categoryLists = 0;
    std::function<void()> onCardRemoved;
};

// The PC disk shelf and the device's shelves of a shelf manager over a scratch data root and a
// kvfdevice of the test.
class DeviceOperations : public testing::Test {
protected:
    DeviceOperations()
    {
        m_link = CFolioComm::Instance(FolioLinkRoot().c_str());
        SetMessageBoxObserver(&m_boxes);
        SetDialogObserver(&m_dialogs);
        m_view.CreateEx(0, WC_STATIC, u"view", WS_CHILD | WS_VISIBLE, CRect(0, 0, 800, 600), &m_app.m_main, 0);
    }
    ~DeviceOperations() override
    {
        // The order matters: the controllers point to shelves of the manager and their list
        // windows are children of the view. So the lists go first, then the manager, then the
        // connection, and the view's window after that.
        m_lists.clear();
        m_manager.reset();
        m_link->DisconnectDevice();
        m_view.DestroyWindow();
        SetMessageBoxObserver(nullptr);
        SetDialogObserver(nullptr);
    }
    // Write the PC books before calling it, because the lists are filled here. The old connection
    // is dropped and the device started before the manager is made, so that the manager finds it.
    // A missing memory shelf fails the start; a missing card shelf does not.
    bool Start(const std::vector<std::string>& options)
    {
        m_link->DisconnectDevice();
        if (!m_device.Start(options))
            return false;
        m_manager = std::make_unique<CBookShelfManager>(m_pc.Path().c_str(), nullptr, 0);
        if (!m_manager->GetShelf(SHELF_DEVICE_MEMORY))
            return false;
        for (int shelf : {SHELF_PC_DISK, SHELF_DEVICE_MEMORY, SHELF_DEVICE_CARD}) {
            // A shelf that is not there still takes a place as a null entry, so the indexes used
            // by Pc, Memory and Card stay right. Card may be called only when the third entry is
            // not null.
            m_lists.push_back(m_manager->GetShelf(shelf)
                                  ? std::make_unique<ListOf>(&m_view, m_manager->GetShelf(shelf), 10 + 260 * shelf / 2)
                                  : nullptr);
            if (m_lists.back())
                m_lists.back()->controller->SetOperationHost(&m_view);
        }
        return true;
    }
    void WriteBooks(int count, size_t thumbnail)
    {
        const std::string folder = m_pc.File("DATA/EBOOK/KOVA/BOOK") + "/";
        fs::create_directories(folder);
        for (int n = 1; n <= count; ++n)
            WriteTestBook(folder + BookListOperations::Id(n) + ".kvf", BookListOperations::Id(n), thumbnail,
                          "本の" + std::to_string(n));
    }
    std::string PcBook(int n) const { return m_pc.File("DATA/EBOOK/KOVA/BOOK/" + BookListOperations::Id(n) + ".kvf"); }
    ListOf& Pc() { return *m_lists[0]; }
    ListOf& Memory() { return *m_lists[1]; }
    ListOf& Card() { return *m_lists[2]; }
    // Selects every book of the PC list and runs the operation onto the list.
    void RunTo(ListOf& target, int code)
    {
        // Builds the PC list again first, so a second run selects what the shelf holds at that
        // time.
        Pc().controller->SetViewKind(VIEW_KIND_SIZE);
        Pc().controller->SelectAllItems();
        Pc().controller->SetPointedTarget(target.controller.get(), POINT{600, 100});
        Pc().controller->RunShelfOperation(code);
    }
    std::vector<std::string> DeviceBooks(const std::string& folder) const
    {
        std::vector<std::string> names;
        if (fs::exists(folder))
            for (const auto& entry : fs::directory_iterator(folder))
                names.push_back(entry.path().filename().string());
        // The directory iterator promises no order, so the names are sorted to make results
        // comparable. A folder that does not exist counts as empty.
        std::sort(names.begin(), names.end());
        return names;
    }

    CShelfTestApp m_app{0, 0, 800, 600};
    CUiCaller m_ui;
    CFolioComm* m_link = nullptr;
    TestFolder m_pc;
    CDeviceProcess m_device;
    std::unique_ptr<CBookShelfManager> m_manager;
    CardDroppingView m_view;
    Boxes m_boxes;
    Dialogs m_dialogs;
    std::vector<std::unique_ptr<ListOf>> m_lists;
};

const std::string kLinkLostTransfer =
    "何らかの理由により r-Edir Aruruz との接続が切断されました。\n接続を確認の上もう一度コピー/移動を行ってください。";

} // namespace

TEST_F(DeviceOperations, AMoveToAFilledUpDeviceStopsWithTheFreeSpaceMessage)
{
    WriteBooks(4, 100 * 1024);
    // Room for two of the four books.
    ASSERT_TRUE(Start({"--memory-capacity", std::to_string(230 * 1024), "--card-state", "absent"}));
    // The capacity is 230 KB and each book has at least its 100 KB thumbnail. Two fit in a little
    // over 200 KB and the third does not, so two books have moved and two stay on the PC.
    RunTo(Memory(), SHELF_OP_MOVE_TO_LIST);
    ASSERT_EQ(1u, m_boxes.seen.size());
    EXPECT_EQ("転送先の本棚の空き容量が不足しているため書籍が転送できません。\n"
              "空き容量を確保してもう一度転送を行ってください。",
              m_boxes.seen[0]);
    EXPECT_EQ(2, Pc().Rows());
    EXPECT_EQ(2, Memory().Rows());
    EXPECT_EQ(2u, DeviceBooks(m_device.MemoryBooks()).size());
}

TEST_F(DeviceOperations, TheDevicePulledOutMidTransferSaysSoAfterTheDialog)
{
    WriteBooks(2, 200 * 1024);
    ASSERT_TRUE(Start({}));
    ASSERT_EQ("ok", m_device.Control("fault pull chunk 2"));
    // Starts as a value that is neither null nor a window, so the null check at the end cannot
    // pass when no message box was opened.
    HWND dialogAtBox = reinterpret_cast<HWND>(1);
    m_boxes.onOpen = [&] {
        // The remembered handle outlives the dialog, so IsWindow decides whether the dialog was
        // still there when the box opened.
        dialogAtBox = m_dialogs.progress && ::IsWindow(m_dialogs.progress) ? m_dialogs.progress : nullptr;
    };
    RunTo(Memory(), SHELF_OP_COPY_TO_LIST);
    EXPECT_EQ(std::vector<std::string>{kLinkLostTransfer}, m_boxes.seen);
    EXPECT_EQ(nullptr, dialogAtBox); // shown once the dialog had closed
    EXPECT_EQ(2, Pc().Rows());
}

TEST_F(DeviceOperations, TheDevicesCardPulledMidTransferDropsItsShelf)
{
    WriteBooks(1, 300 * 1024);
    ASSERT_TRUE(Start({}));
    // Card would dereference a null entry in the lambda below if the device had started without
    // its card.
    ASSERT_NE(nullptr, m_lists[2]);
    m_view.onCardRemoved = [&] {
        // The list and its controller let go of the shelf before the manager drops it; in the
        // other order they would still refer to a shelf that is gone.
        Card().controller->Clear();
        Card().controller->SetListShelf(nullptr);
        m_manager->DropDeviceCardShelf();
    };
    ASSERT_EQ("ok", m_device.Control("fault removed chunk 2"));
    RunTo(Card(), SHELF_OP_COPY_TO_LIST);
    // The view is told once, the user sees one message, and the broken copy leaves no file on the
    // card while the source book stays.
    EXPECT_EQ(1, m_view.cardRemoved);
    EXPECT_EQ(nullptr, m_manager->GetShelf(SHELF_DEVICE_CARD));
    ASSERT_EQ(1u, m_boxes.seen.size());
    EXPECT_EQ(std::string(kDeviceCardRemovedText), m_boxes.seen[0]);
    EXPECT_TRUE(DeviceBooks(m_device.CardBooks()).empty());
    EXPECT_TRUE(fs::exists(PcBook(1)));
}

TEST_F(DeviceOperations, CancelInTheMiddleOfALargeBookToTheDeviceLeavesNothingOfIt)
{
    WriteBooks(1, 3 * 1024 * 1024);
    ASSERT_TRUE(Start({}));
    for (bool move : {false, true}) {
        SCOPED_TRACE(move);
        m_dialogs.progress = nullptr;
        FileFaultPlan plan;
        plan.ops = FILE_FAULT_READ;
        // The strike is on the PC side: the fourth read in the book folder, early in a file of
        // over 3 MB, so that part of the book is still unsent.
        plan.nth = 4;
        plan.folder = m_pc.File("DATA/EBOOK");
        plan.action = [&](FileFaultOp, const char*) {
            // Run makes the UI thread press the button, since this action is called from the
            // worker that reads the file.
            m_ui.Run([&] { ::SendMessage(m_dialogs.progress, WM_COMMAND, IDCANCEL, 0); });
        };
        CFileFaultInjector injector(plan);
        RunTo(Memory(), move ? SHELF_OP_MOVE_TO_LIST : SHELF_OP_COPY_TO_LIST);
        EXPECT_TRUE(injector.HasTriggered());
        EXPECT_TRUE(m_boxes.seen.empty());
        // The device is a process of its own and may still be busy when the operation returns, so
        // its folder is examined only after it has come to rest.
        m_device.WaitIdle();
        EXPECT_TRUE(DeviceBooks(m_device.MemoryBooks()).empty());
        EXPECT_EQ(0, Memory().Rows());
        EXPECT_EQ(1, Pc().Rows());
        EXPECT_TRUE(fs::exists(PcBook(1)));
    }
}

// The PC card pulled while its book is checked and while it is sent to the device.
TEST_F(DeviceOperations, ThePCCardPulledDuringACopyFromItToTheDevice)
{
    ASSERT_TRUE(Start({}));
    // What a copy of such a book reads from the card, learnt on a first copy.
    unsigned reads = 0;
    // Three rounds: 0 lets the copy succeed and counts its reads and opens, 3 pulls the card at
    // the third of them, and -1 pulls it just before the last. The counting round must come first
    // because the last one uses its result.
    for (int pullAt : {0, 3, -1}) {
        SCOPED_TRACE(pullAt);
        TestFolder cardRoot;
        const std::string card = cardRoot.File("card");
        for (const char* folder : {"/FPTARN/QUILLO/BOOKLIST/", "/EBOOK/KOVA/BOOK/", "/EBOOK/KOVA/DIC/",
                                   "/FPTARN/QUILLO/READER/BOOK/KVF/", "/FPTARN/QUILLO/READER/BOOK/KVX/"})
            fs::create_directories(card + folder);
        // Each round has its own book, BOOK0001 to BOOK0003, so the copy left on the device by the
        // first round does not exist already for the others.
        const std::string id = BookListOperations::Id(pullAt == 0 ? 1 : pullAt == 3 ? 2 : 3);
        WriteTestBook(card + "/EBOOK/KOVA/BOOK/" + id + ".kvf", id, 2 * 1024 * 1024, "カードの本");
        // Declared before the list, so that the list is destroyed first and never outlives its
        // shelf.
        auto cardShelf = std::make_unique<CBookShelf>(new CPCFPStorage(card.c_str(), m_pc.Path().c_str()));
        ListOf cardList(&m_view, cardShelf.get(), 10);
        ASSERT_EQ(1, cardList.Rows());
        const int before = Memory().Rows();

        FileFaultPlan plan;
        plan.ops = FILE_FAULT_READ | FILE_FAULT_OPEN;
        // Zero strikes nothing and only counts. If the first round counted 12, the last round
        // strikes at the 11th.
        plan.nth = pullAt == 0 ? 0 : pullAt > 0 ? static_cast<unsigned>(pullAt) : reads - 1;
        plan.error = ERROR_NOT_READY;
        // The error goes on for later operations too, as with a card that stays out, and the
        // action removes the folder itself.
        plan.sticky = true;
        plan.folder = card;
        plan.action = [&](FileFaultOp, const char*) { fs::remove_all(card); };
        CFileFaultInjector injector(plan);
        m_boxes.seen.clear();
        cardList.controller->SelectAllItems();
        cardList.controller->SetPointedTarget(Memory().controller.get(), POINT{600, 100});
        cardList.controller->RunShelfOperation(SHELF_OP_COPY_TO_LIST);
        m_device.WaitIdle();
        if (pullAt == 0) {
            reads = injector.GetCount();
            // More than four keeps the last round's strike, at reads - 1, later than the third
            // operation that the round before it uses.
            ASSERT_GT(reads, 4u);
            EXPECT_TRUE(m_boxes.seen.empty());
            EXPECT_EQ(before + 1, Memory().Rows());
            continue;
        }
        EXPECT_TRUE(injector.HasTriggered());
        ASSERT_EQ(1u, m_boxes.seen.size());
        EXPECT_EQ("Flashpodが抜かれたか、予期せぬFlashpodエラーが発生しました。\n"
                  "お使いのパソコンのFlashpodの接続を御確認ください。",
                  m_boxes.seen[0]);
        EXPECT_EQ(before, Memory().Rows());
        // In both pulled rounds this is the one book of the counting round; nothing of the
        // interrupted copy may be added to it.
        EXPECT_EQ(1u, DeviceBooks(m_device.MemoryBooks()).size());
        cardList.controller->Clear();
    }
}

namespace {

class CardSource : public CShelfSource {
public:
    explicit CardSource(CBookShelf* card) : m_card(card) {}
    // Only index 1 has a shelf, the index the icon below is created with; any other index gives
    // null.
    CBookShelf* GetShelf(int index) override { return index == 1 ? m_card : nullptr; }

private:
    CBookShelf* m_card;
};

} // namespace

// Onto the PC card's shelf icon: a copy, then a move, which takes the books off the PC list.
TEST_F(BookListOperations, CopyAndMoveOntoAShelfIcon)
{
    WriteBooks(3);
    OpenShelves();
    CardSource source(m_cardShelf.get());
    CBookShelfIcon icon;
    ASSERT_TRUE(icon.Create(&m_app.m_main, CRect(700, 560, 740, 590), 1, &source));
    icon.ShowIcon(SW_SHOW);
    ASSERT_EQ(m_cardShelf.get(), icon.GetShelf());

    // Only the first row is copied, so the later move of all three meets exactly one book that is
    // already on the card.
    Pc().controller->SelectListItem(0);
    Pc().controller->SetPointedTarget(&icon, POINT{710, 570});
    Pc().controller->RunShelfOperation(SHELF_OP_COPY_TO_SHELF);
    EXPECT_TRUE(m_boxes.seen.empty());
    EXPECT_EQ(1, Records(*m_cardShelf));
    EXPECT_EQ(3, Pc().Rows());

    Pc().controller->SelectAllItems();
    m_prompt.answer = PROMPT_DO_NOT_OVERWRITE; // the one copied before stays where it is
    Pc().controller->SetPointedTarget(&icon, POINT{710, 570});
    Pc().controller->RunShelfOperation(SHELF_OP_MOVE_TO_SHELF);
    EXPECT_TRUE(m_boxes.seen.empty());
    // One question for the one existing book. It is refused and stays on the PC, while the other
    // two move: the card ends with 1 + 2 = 3 records and the PC with one.
    EXPECT_EQ(1, m_prompt.asked);
    EXPECT_EQ(3, Records(*m_cardShelf));
    EXPECT_EQ(1, Pc().Rows());
    EXPECT_EQ(1, Records(*m_pcShelf));
    // The tables on both sides say the same.
    EXPECT_EQ(1, Records(CBookShelf(new CPCHDDStorage(m_pc.c_str()))));
    icon.DestroyWindow();
}

TEST_F(DeviceOperations, TheDevicePulledOutDuringADeleteSaysSoAfterTheDialog)
{
    WriteBooks(2, 1024);
    ASSERT_TRUE(Start({}));
    RunTo(Memory(), SHELF_OP_COPY_TO_LIST);
    ASSERT_EQ(2, Memory().Rows());
    // Set only after the copy has finished, so that the connection breaks during the delete and
    // not while the books are being put there.
    ASSERT_EQ("ok", m_device.Control("fault pull command 40"));
    Memory().controller->SelectAllItems();
    Memory().controller->RunShelfOperation(SHELF_OP_DELETE_BOOKS);
    // The text asks the user to repeat the delete; the one for a broken transfer asks for the copy
    // or move.
    EXPECT_EQ(std::vector<std::string>{"何らかの理由により r-Edir Aruruz "
                                       "との接続が切断されました。\n接続を確認の上もう一度削除を行ってください。"},
              m_boxes.seen);
    // Both rows stay, since the list must not drop books whose deletion was cut off.
    EXPECT_EQ(2, Memory().Rows());
}
