// The program with its reader template: a book handed to the bookshelf window after the start goes
// onto the PC disk shelf after the add question and stays there, and a scrapbook made while a book
// is read is listed there.
#include "BoxRecorder.h"
#include "ScratchSettings.h"
#include "app/AppEnvironment.h"
#include "app/BookManagement.h"
#include "app/BookshelfData.h"
#include "app/main/BookshelfWindow.h"
#include "app/main/ProgramTemplates.h"
#include "app/main/QuilloApp.h"
#include "platform/CString.h"
#include "platform/Registry.h"
#include "platform/TextConv.h"
#include "platform/window/Desktop.h"
#include "platform/window/Dialog.h"
#include "platform/window/Window.h"
#include "reader/EBookDoc.h"
#include "reader/EBookView.h"
#include "scrapbook/ScrapEngine.h"
#include "scrapbook/ScrapFileWriter.h"
#include "shelf/BookShelf.h"
#include "shelfui/BookManagementController.h"
#include "shelfui/ConfirmDialogs.h"
#include "shelfui/EBManagementFrame.h"
#include "shelfui/EBManagementView.h"
#include "shelfui/ListBoxEx.h"
#include "shelfui/ListItem.h"
#include "tests/support/BookBuilder.h"
#include "tests/support/SampleBookWriter.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

namespace {

class ReaderOpeningTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_settings.emplace(m_folder);
        SetReportedDisplaySize(1280, 1024);
    }
    void TearDown() override
    {
        SetReportedDisplaySize(0, 0);
        m_settings.reset();
    }

    // A six-page sample book titled "霧の朝" in the test folder; its path.
    std::string WriteMorningBook()
    {
        BookBuilder builder;
        builder.metadata.title = "霧の朝";
        WriteSampleBook(builder, 6);
        const std::string book = m_folder.File("morning.kvf");
        builder.WriteTo(book);
        return book;
    }

    TestFolder m_folder;
    std::optional<ScratchSettings> m_settings;
};

// Answers the add question with Yes.
class AddYes : public CDialogObserver {
public:
    void OnDialogOpened(const DialogInfo& dialog) override
    {
        seen.push_back(dialog.templateId);
        if (dialog.templateId == CAddBookDlg::IDD)
            DialogClick(dialog.hwnd, CAddBookDlg::IDC_YES);
    }
    std::vector<UINT> seen;
};

TEST_F(ReaderOpeningTest, ABookHandedToTheBookshelfWindowGoesOntoThePcDiskShelfAfterTheQuestion)
{
    const std::string book = WriteMorningBook();

    BoxRecorder boxes;
    AddYes dialogs;
    SetDialogObserver(&dialogs);
    CQuilloApp app;
    app.SetTemplates(ProgramTemplates());
    InstallBookshelfData();
    ASSERT_TRUE(app.InitInstance());
    ASSERT_NE(app.GetBookshelfFrame(), nullptr);
    app.OpenDocumentFile(Utf8ToUtf16(book).c_str());
    app.OnIdle(0);
    EXPECT_EQ(dialogs.seen, std::vector<UINT>{CAddBookDlg::IDD});
    EXPECT_TRUE(boxes.texts.empty());
    auto* doc = dynamic_cast<CProgramShelfDoc*>(app.GetBookshelfTemplate()->m_pOnlyDoc);
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(doc->GetQueue().empty());
    CBookShelf* shelf = IBookshelfData::GetInstance()->GetHardDiskShelf();
    ASSERT_NE(shelf, nullptr);
    ASSERT_NE(shelf->GetRecords(), nullptr);
    EXPECT_EQ(app.GetReaderFrame(), nullptr) << "a book handed over later stays on the shelf";

    SetDialogObserver(nullptr);
    app.m_pMainWnd = nullptr;
    app.CloseAllDocuments(TRUE);
    app.ExitInstance();
}

CBookManagementController* MainList(CQuilloApp& app)
{
    auto* frame = dynamic_cast<CEBManagementFrame*>(app.GetBookshelfFrame());
    CEBManagementView* view = frame != nullptr ? frame->GetShelfView() : nullptr;
    return view != nullptr ? view->GetMainPanel().GetController() : nullptr;
}

// The records of the rows of the bookshelf's main list.
std::vector<const tag_MgrContentsTbl*> ListedBooks(CQuilloApp& app)
{
    std::vector<const tag_MgrContentsTbl*> out;
    CBookManagementController* list = MainList(app);
    CListBoxEx* rows = list != nullptr ? list->GetList() : nullptr;
    for (int i = 0; rows != nullptr && i < rows->GetCount(); ++i)
        if (const auto* row = dynamic_cast<const CBookItem*>(rows->GetItem(i)))
            out.push_back(row->GetRecord());
    return out;
}

bool HasScrapbookRow(CQuilloApp& app)
{
    for (const tag_MgrContentsTbl* record : ListedBooks(app))
        if (std::u16string(record->bookId, record->bookId + 7) == u"CBSCRAP")
            return true;
    return false;
}

// The program's bookshelf: a book handed over and read from the PC disk shelf, while which the
// first scrap makes the scrapbook; when the reader closes its row is on the shelf's list, and it
// is still there after the program starts again.
TEST_F(ReaderOpeningTest, AScrapbookMadeWhileABookIsReadIsListedOnThePcDiskShelfAndStaysAfterARestart)
{
    const std::string book = WriteMorningBook();
    BoxRecorder boxes;
    AddYes dialogs;
    SetDialogObserver(&dialogs);
    InstallBookshelfData();
    auto start = [](CQuilloApp& app) {
        app.SetTemplates(ProgramTemplates());
        return app.InitInstance() && MainList(app) != nullptr;
    };
    auto end = [](CQuilloApp& app) {
        app.m_pMainWnd = nullptr;
        app.CloseAllDocuments(TRUE);
        app.ExitInstance();
    };
    {
        CQuilloApp app;
        ASSERT_TRUE(start(app));
        app.OpenDocumentFile(Utf8ToUtf16(book).c_str());
        app.OnIdle(0);
        // The list by size: one row per book, no groups.
        MainList(app)->SetViewKind(VIEW_KIND_SIZE);
        ASSERT_EQ(ListedBooks(app).size(), 1u);
        CBookShelf* shelf = IBookshelfData::GetInstance()->GetHardDiskShelf();
        ASSERT_NE(shelf, nullptr);
        tag_MgrContentsTbl* record = shelf->GetRecords();
        ASSERT_NE(record, nullptr);
        ASSERT_TRUE(CAppEnvironment::Instance()->OpenBook(record, shelf, nullptr));
        ASSERT_NE(app.GetReaderFrame(), nullptr);

        // The engine's first scrap writes the scrapbook from its template; the reader then tells
        // the facade.
        std::string work, live;
        ASSERT_TRUE(ScrapGetWorkingFolder(&work));
        ASSERT_TRUE(ScrapGetLiveScrapbookPath(&live));
        std::filesystem::copy_file(work + SCRAP_TEMPLATE_NAME, live);
        CAppEnvironment::Instance()->GetFacade()->RefreshScrapbook();

        app.GetReaderFrame()->SendMessage(WM_CLOSE, 0, 0);
        ASSERT_EQ(app.GetReaderFrame(), nullptr);
        EXPECT_TRUE(HasScrapbookRow(app)) << "listed when the reader closes";
        end(app);
    }
    {
        CQuilloApp app;
        ASSERT_TRUE(start(app));
        MainList(app)->SetViewKind(VIEW_KIND_SIZE);
        EXPECT_TRUE(HasScrapbookRow(app)) << "listed after a restart";
        EXPECT_EQ(ListedBooks(app).size(), 2u);
        end(app);
    }
    EXPECT_TRUE(boxes.texts.empty());
    SetDialogObserver(nullptr);
}

} // namespace
