// The program with its reader template: a book handed to the bookshelf window after the start goes
// onto the PC disk shelf after the add question and stays there.
#include "BoxRecorder.h"
#include "app/AppEnvironment.h"
#include "app/BookManagement.h"
#include "app/BookshelfData.h"
#include "app/main/BookshelfWindow.h"
#include "app/main/QuilloApp.h"
#include "app/main/ReaderTemplate.h"
#include "platform/CString.h"
#include "platform/Registry.h"
#include "platform/TextConv.h"
#include "platform/window/Desktop.h"
#include "platform/window/Dialog.h"
#include "platform/window/Window.h"
#include "reader/EBookDoc.h"
#include "reader/EBookView.h"
#include "shelf/BookShelf.h"
#include "shelfui/ConfirmDialogs.h"
#include "tests/support/BookBuilder.h"
#include "tests/support/SampleBookWriter.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>

namespace {

class ReaderOpeningTest : public testing::Test {
protected:
    void SetUp() override
    {
        ::mkdir(m_folder.File("machine").c_str(), 0755);
        SetRegistryFolders(m_folder.File("machine").c_str(), m_folder.File("user").c_str());
        const char* data = std::getenv("XDG_DATA_HOME");
        m_savedDataHome = data ? data : "";
        setenv("XDG_DATA_HOME", m_folder.File("userdata").c_str(), 1);
        CAppEnvironment::Instance()->SetCardSlotSettings(0, 0);
        SetReportedDisplaySize(1280, 1024);
    }
    void TearDown() override
    {
        SetReportedDisplaySize(0, 0);
        SetRegistryFolders(nullptr, nullptr);
        setenv("XDG_DATA_HOME", m_savedDataHome.c_str(), 1);
    }

    TestFolder m_folder;
    std::string m_savedDataHome;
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
    BookBuilder builder;
    builder.metadata.title = "霧の朝";
    WriteSampleBook(builder, 6);
    const std::string book = m_folder.File("morning.kvf");
    builder.WriteTo(book);

    BoxRecorder boxes;
    AddYes dialogs;
    SetDialogObserver(&dialogs);
    CQuilloApp app;
    SQuilloTemplates templates;
    templates.bookshelf = &MakeBookshelfTemplate;
    templates.reader = &MakeReaderTemplate;
    app.SetTemplates(std::move(templates));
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

} // namespace
