// The long operations run as the commands run them: rows selected through the controller, the
// target remembered, then RunShelfOperation, over real storages in a scratch data root (the PC
// disk shelf of built books, a folder as the PC card), with the progress dialog offscreen.
// Cancel comes from the file layer's fault injector at a chosen file operation of the worker,
// which presses Cancel on the UI thread then and there. With KVF_PICTURE_DIR set, the bookshelf
// with the dialog over it is written there as operation-*.png.
#include "shelfui/BookListOperations.h"

#include "shelfui/BookListServices.h"
#include "shelfui/ListItem.h"
#include "shelfui/MessageDlg.h"
#include "shelfui/ShelfOperation.h"
#include "shelfui/TagItem.h"
#include "shelfui/tests/UiCall.h"

#include "shelf/PCFPStorage.h"
#include "shelf/PCHDDStorage.h"
#include "shelf/tests/support/ShelfTestSupport.h"
#include "tests/support/TestFolder.h"

#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/Exception.h"
#include "platform/FileFaults.h"
#include "platform/TextConv.h"
#include "platform/graphics/Bitmap.h"
#include "platform/window/Layered.h"
#include "platform/window/MessageBox.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class CountingPanel : public CBookListPanel {
public:
    void RefreshBookCount() override { ++refreshed; }
    void ShowCaretBook(tag_MgrContentsTbl*, CBookShelf*) override {}
    int refreshed = 0;
};

class Boxes : public CMessageBoxObserver {
public:
    void OnMessageBoxOpened(const MessageBoxInfo& box) override
    {
        seen.push_back(Utf16ToUtf8(box.text));
        icons.push_back(box.Icon());
        EndMessageBox(IDOK);
    }
    std::vector<std::string> seen;
    std::vector<UINT> icons;
};

class Dialogs : public CDialogObserver {
public:
    void OnDialogOpened(const DialogInfo& dialog) override
    {
        if (dialog.templateId == CMessageDlg::IDD)
            progress = dialog.hwnd;
    }
    HWND progress = nullptr;
};

// Answers the overwrite prompt from a script.
class ScriptedPrompt : public CBookShelfPrompt {
public:
    int AskOverwrite(const CString&, BOOL* applyToAll) override
    {
        ++asked;
        *applyToAll = FALSE;
        return answer;
    }
    int answer = PROMPT_DO_NOT_OVERWRITE;
    int asked = 0;
};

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
        list.Create(WS_CHILD | WS_VISIBLE, CRect(left, 10, left + 380, 560), parent, 1000 + left, kBookRowHeight,
                    RGB(255, 255, 255));
        controller = std::make_unique<CBookManagementController>(&panel, &list, shelf);
        controller->SetViewKind(VIEW_KIND_SIZE);
    }
    int Rows() const { return list.GetCount(); }
    CountingPanel panel;
    CListBoxEx list;
    std::unique_ptr<CBookManagementController> controller;
};

class BookListOperations : public testing::Test {
protected:
    BookListOperations() : m_pc(m_root.File("pc")), m_card(m_root.File("card"))
    {
        fs::create_directories(m_pc);
        for (const char* folder : {"/FPTARN/QUILLO/BOOKLIST/", "/EBOOK/KOVA/BOOK/", "/EBOOK/KOVA/DIC/",
                                   "/FPTARN/QUILLO/READER/BOOK/KVF/", "/FPTARN/QUILLO/READER/BOOK/KVX/"})
            fs::create_directories(m_card + folder);
        SetMessageBoxObserver(&m_boxes);
        SetDialogObserver(&m_dialogs);
    }
    ~BookListOperations() override
    {
        m_lists.clear();
        SetMessageBoxObserver(nullptr);
        SetDialogObserver(nullptr);
    }

    std::string PcBook(int n) const { return m_pc + "/DATA/EBOOK/KOVA/BOOK/" + Id(n) + ".kvf"; }
    std::string CardBook(int n) const { return m_card + "/EBOOK/KOVA/BOOK/" + Id(n) + ".kvf"; }
    static std::string Id(int n)
    {
        char id[16];
        std::snprintf(id, sizeof id, "BOOK%04d", n);
        return id;
    }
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
        FileFaultPlan count;
        count.ops = FILE_FAULT_DELETE;
        CFileFaultInjector injector(count);
        tag_MgrContentsTbl* record = Find(*m_pcShelf, n);
        EXPECT_NE(nullptr, record);
        if (!record || m_pcShelf->DeleteBook(record) != SHELF_OK)
            return 0;
        record->next = nullptr;
        FreeRecordList(record);
        return injector.GetCount();
    }
    static tag_MgrContentsTbl* Find(const CBookShelf& shelf, int n)
    {
        const std::string id = Id(n);
        for (tag_MgrContentsTbl* r = shelf.GetRecords(); r; r = r->next)
            if (std::u16string(reinterpret_cast<const char16_t*>(r->bookId), 8) == std::u16string(id.begin(), id.end()))
                return r;
        return nullptr;
    }
    // Presses Cancel as the user would, from whatever thread the fault injector calls from.
    void PressCancel() const
    {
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
    std::vector<std::unique_ptr<ListOf>> m_lists;
};

} // namespace

TEST_F(BookListOperations, TenBooksDeletedWithCancelAfterFour)
{
    WriteBooks(11);
    OpenShelves();
    const unsigned perBook = DeletesPerBook(11);
    ASSERT_GT(perBook, 0u);
    Pc().controller->SetViewKind(VIEW_KIND_SIZE);
    ASSERT_EQ(10, Pc().Rows());
    Pc().controller->SelectAllItems();

    FileFaultPlan plan;
    plan.ops = FILE_FAULT_DELETE;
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
    EXPECT_EQ(nullptr, m_dialogs.progress);
    EXPECT_TRUE(m_boxes.seen.empty());
    EXPECT_EQ(2, Records(*m_pcShelf));
}

TEST_F(BookListOperations, ACopyOntoBooksThatExistSkipsThemAndGoesOn)
{
    WriteBooks(4);
    fs::copy_file(PcBook(2), CardBook(2));
    fs::copy_file(PcBook(3), CardBook(3));
    OpenShelves();
    ASSERT_EQ(2, Card().Rows());
    Pc().controller->SelectAllItems();
    Pc().controller->SetPointedTarget(Card().controller.get(), POINT{500, 100});
    m_prompt.answer = PROMPT_DO_NOT_OVERWRITE;
    Pc().controller->RunShelfOperation(SHELF_OP_COPY_TO_LIST);

    EXPECT_NE(nullptr, m_dialogs.progress);
    EXPECT_EQ(2, m_prompt.asked);
    EXPECT_TRUE(m_boxes.seen.empty());
    EXPECT_EQ(4, Records(*m_cardShelf));
    EXPECT_EQ(4, Card().Rows()); // the target list rebuilt
    EXPECT_EQ(4, Pc().Rows());
    EXPECT_TRUE(fs::exists(CardBook(1)));
    EXPECT_TRUE(fs::exists(CardBook(4)));
}

TEST_F(BookListOperations, CancelInTheMiddleOfALargeBookToTheCardLeavesNothingOfIt)
{
    WriteBooks(1, 3 * 1024 * 1024);
    OpenShelves();
    Pc().controller->SelectAllItems();
    Pc().controller->SetPointedTarget(Card().controller.get(), POINT{500, 100});

    for (bool move : {false, true}) {
        SCOPED_TRACE(move);
        m_dialogs.progress = nullptr;
        FileFaultPlan plan;
        plan.ops = FILE_FAULT_WRITE;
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
    tag_MgrContentsTbl* RebuildIndex() override
    {
        if (fail)
            AfxThrowFileException(CFileException::hardIO, EIO, "MgrTbl.dat");
        return CPCHDDStorage::RebuildIndex();
    }
    bool fail = false;
};

TEST_F(BookListOperations, ARefreshWhoseIndexCannotBeRebuiltStillRebuildsTheList)
{
    WriteBooks(3);
    auto* storage = new CFailingRebuildStorage(m_pc.c_str());
    m_pcShelf = std::make_unique<CBookShelf>(storage);
    m_lists.push_back(std::make_unique<ListOf>(&m_app.m_main, m_pcShelf.get(), 10));
    ASSERT_EQ(3, Pc().Rows());
    storage->fail = true;
    Pc().controller->RunShelfOperation(SHELF_OP_REFRESH);
    ASSERT_NE(nullptr, m_dialogs.progress);
    EXPECT_EQ(std::vector<std::string>{"Processing interrupted by an error."}, m_boxes.seen);
    EXPECT_EQ(std::vector<UINT>{MB_ICONSTOP}, m_boxes.icons);
    EXPECT_EQ(Records(*m_pcShelf), Pc().Rows());
    EXPECT_GT(Pc().panel.refreshed, 0);

    // A refresh that works finds the books again.
    storage->fail = false;
    m_boxes.seen.clear();
    Pc().controller->RunShelfOperation(SHELF_OP_REFRESH);
    EXPECT_TRUE(m_boxes.seen.empty());
    EXPECT_EQ(3, Pc().Rows());
}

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
        m_pcShelf->GetCategory(0)->RemoveBook(record);
        category->AddBook(record);
    }
    Pc().controller->SetViewKind(VIEW_KIND_CATEGORY);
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
    plan.nth = perBook + 1;
    plan.error = ERROR_ACCESS_DENIED;
    plan.folder = m_pc;
    CFileFaultInjector injector(plan);
    Pc().controller->RunShelfOperation(SHELF_OP_DELETE_CATEGORIES);

    EXPECT_TRUE(injector.HasTriggered());
    ASSERT_EQ(1u, m_boxes.seen.size());
    EXPECT_EQ(rows, Pc().Rows());
    bool found = false;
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
