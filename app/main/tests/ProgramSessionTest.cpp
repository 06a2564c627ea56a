// The whole program as a user drives it: the application object with the program's bookshelf and
// reader templates over a scratch data root, with the mouse, file drops and the answers to the
// dialogs coming from the test. The PC card is a folder given as the card volume, the device a
// kvfdevice process and the store a local server. With KVF_PICTURE_DIR set, what the user sees
// is written there as program-*.png.
#include "BoxRecorder.h"
#include "StoreTestSupport.h"
#include "app/AppEnvironment.h"
#include "app/BookManagement.h"
#include "app/main/BookshelfWindow.h"
#include "app/main/ContentsDownloadDlg.h"
#include "app/main/QuilloApp.h"
#include "app/main/ReaderTemplate.h"
#include "platform/Drive.h"
#include "platform/FileFaults.h"
#include "platform/TextConv.h"
#include "platform/graphics/Bitmap.h"
#include "platform/window/Desktop.h"
#include "platform/window/Dialog.h"
#include "platform/window/Layered.h"
#include "platform/window/SimulatedInput.h"
#include "platform/window/Window.h"
#include "reader/EBookDoc.h"
#include "reader/PanelButtonMask.h"
#include "reader/ReaderPaneCommands.h"
#include "shelf/BookShelf.h"
#include "shelf/FolioComm.h"
#include "shelf/MgrContentsTbl.h"
#include "shelf/tests/FolioLinkRoot.h"
#include "shelfui/BookTexts.h"
#include "shelfui/ConfirmDialogs.h"
#include "shelfui/EBManagementFrame.h"
#include "shelfui/EBManagementView.h"
#include "shelfui/ListItem.h"
#include "shelfui/MainPanel.h"
#include "shelfui/MessageDlg.h"
#include "shelfui/SubPanel.h"
#include "shelfui/TagItem.h"
#include "shelfui/tests/UiCall.h"
#include "tests/support/BookBuilder.h"
#include "tests/support/SampleBookWriter.h"
#include "tests/support/TestFolder.h"
#include "tools/kvfdevice/tests/support/DeviceProcess.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using namespace storetest;

void SaveScreen(const std::string& name)
{
    const char* folder = std::getenv("KVF_PICTURE_DIR");
    if (folder == nullptr)
        return;
    PumpWindowEvents();
    auto screen = CaptureScreenPicture();
    ASSERT_NE(screen, nullptr);
    fs::create_directories(folder);
    screen->SavePng(std::string(folder) + "/program-" + name + ".png");
}

void SaveWindow(HWND hwnd, const std::string& name)
{
    const char* folder = std::getenv("KVF_PICTURE_DIR");
    if (folder == nullptr)
        return;
    PumpWindowEvents();
    auto picture = CaptureWindowPicture(hwnd);
    ASSERT_NE(picture, nullptr);
    fs::create_directories(folder);
    picture->SavePng(std::string(folder) + "/program-" + name + ".png");
}

// The user at the screen: answers each dialog by its template as told, and notes which opened.
class DialogUser : public CDialogObserver {
public:
    DialogUser() { SetDialogObserver(this); }
    ~DialogUser() override { SetDialogObserver(nullptr); }
    DialogUser(const DialogUser&) = delete;
    DialogUser& operator=(const DialogUser&) = delete;

    void OnDialogOpened(const DialogInfo& dialog) override
    {
        opened.push_back(dialog.templateId);
        if (auto answer = answers.find(dialog.templateId); answer != answers.end())
            answer->second(dialog);
    }
    std::vector<UINT> opened;
    std::map<UINT, std::function<void(const DialogInfo&)>> answers;
};

struct SShelfBook {
    std::string id, title, author;
};

void WriteBook(const std::string& path, const SShelfBook& book, size_t thumbnail = 64)
{
    BookBuilder builder;
    builder.metadata.bookId = book.id;
    builder.metadata.title = book.title;
    builder.metadata.author = book.author;
    builder.bookHeader.thumbnailType = 19;
    builder.thumbnail.assign(thumbnail, 7);
    WriteSampleBook(builder, 6);
    fs::create_directories(fs::path(path).parent_path());
    builder.WriteTo(path);
}

class ProgramSession : public testing::Test {
protected:
    void SetUp() override
    {
        // The device link lives as long as the test process, over a folder of its own.
        CFolioComm::Instance(FolioLinkRoot().c_str());
        fs::create_directories(m_folder.File("machine"));
        SetRegistryFolders(m_folder.File("machine").c_str(), m_folder.File("user").c_str());
        const char* data = std::getenv("XDG_DATA_HOME");
        m_savedDataHome = data ? data : "";
        setenv("XDG_DATA_HOME", m_folder.File("userdata").c_str(), 1);
        CAppEnvironment::Instance()->SetCardSlotSettings(2, 0);
        SetReportedDisplaySize(1280, 1024);
        CString folder;
        CAppEnvironment::Instance()->GetAppDataFolder(folder);
        m_data = folder.GetString();
    }
    void TearDown() override
    {
        Stop();
        CFolioComm::Instance(FolioLinkRoot().c_str())->DisconnectDevice();
        if (!m_card.empty())
            RemoveFolderVolume(m_card);
        SetReportedDisplaySize(0, 0);
        SetRegistryFolders(nullptr, nullptr);
        setenv("XDG_DATA_HOME", m_savedDataHome.c_str(), 1);
    }

    std::string ShelfBook(const std::string& id) const { return m_data + "/DATA/EBOOK/KOVA/BOOK/" + id + ".kvf"; }
    void PutOnShelf(const SShelfBook& book, size_t thumbnail = 64) { WriteBook(ShelfBook(book.id), book, thumbnail); }

    // An empty card in a folder, chosen as the fixed card slot.
    void InsertCard()
    {
        m_card = m_folder.File("card");
        fs::create_directories(m_card);
        WriteFile(m_card + "/FLASHPOD.IND", "");
        const char letter = AddFolderVolume(m_card);
        ASSERT_NE(0, letter);
        CAppEnvironment::Instance()->SetCardSlotSettings(1, static_cast<DWORD>(letter));
    }

    // The program as its main starts it.
    void Start()
    {
        m_app = std::make_unique<CQuilloApp>();
        SQuilloTemplates templates;
        templates.bookshelf = &MakeBookshelfTemplate;
        templates.reader = &MakeReaderTemplate;
        m_app->SetTemplates(std::move(templates));
        InstallBookshelfData();
        ASSERT_TRUE(m_app->InitInstance());
        frame = dynamic_cast<CEBManagementFrame*>(m_app->GetBookshelfFrame());
        ASSERT_NE(frame, nullptr);
        view = frame->GetShelfView();
        ASSERT_NE(view, nullptr);
        PumpWindowEvents();
    }
    void Stop()
    {
        if (!m_app)
            return;
        m_app->m_pMainWnd = nullptr;
        m_app->CloseAllDocuments(TRUE);
        m_app->ExitInstance();
        PumpWindowEvents();
        m_app.reset();
        frame = nullptr;
        view = nullptr;
    }
    // Idle time as the event loop gives it, until nothing more is to be done.
    void Idle()
    {
        PumpWindowEvents();
        for (LONG count = 0; count < 50 && m_app->OnIdle(count); ++count)
            PumpWindowEvents();
        PumpWindowEvents();
    }

    CListBoxEx& MainList() { return view->GetMainPanel().GetList(); }
    // The row of the main list showing the book, -1 when none.
    int RowOf(CListBoxEx& list, const std::string& id)
    {
        const std::u16string wide = Utf8ToUtf16(id);
        for (int i = 0; i < list.GetCount(); ++i)
            if (auto* book = dynamic_cast<CBookItem*>(list.GetItem(i)))
                if (std::u16string(book->GetRecord()->bookId, wide.size()) == wide)
                    return i;
        return -1;
    }
    // The book's row, after opening by a double click the group rows that hold books until one
    // shows it; -1 when none does.
    int ShowRowOf(CListBoxEx& list, const std::string& id)
    {
        for (int i = 0; RowOf(list, id) < 0 && i < list.GetCount(); ++i) {
            auto* group = dynamic_cast<CTagItem*>(list.GetItem(i));
            if (group != nullptr && !group->IsExpanded() && group->GetBookCount() > 0) {
                list.EnsureVisible(i);
                DoubleClick(RowPoint(list, i));
            }
        }
        return RowOf(list, id);
    }
    CBookItem* ItemOf(CListBoxEx& list, const std::string& id)
    {
        const int row = RowOf(list, id);
        return row < 0 ? nullptr : dynamic_cast<CBookItem*>(list.GetItem(row));
    }
    // The middle of the row's left half on the screen.
    static POINT RowPoint(CListBoxEx& list, int row)
    {
        RECT client;
        list.GetWindow()->GetClientRect(&client);
        POINT point{client.right / 3, (row - list.GetTopIndex()) * list.GetItemHeight() + list.GetItemHeight() / 2};
        list.GetWindow()->ClientToScreen(&point);
        return point;
    }
    static POINT Middle(HWND window)
    {
        RECT rect;
        GetWindowRect(window, &rect);
        return POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    }
    // The visible control of the id anywhere below the window, null when none.
    static HWND FindControl(HWND window, int id)
    {
        for (HWND child = GetWindow(window, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
            if (!IsWindowVisible(child))
                continue;
            if (GetDlgCtrlID(child) == id)
                return child;
            if (HWND found = FindControl(child, id))
                return found;
        }
        return nullptr;
    }
    static void Click(POINT point)
    {
        SimulateMouse(WM_MOUSEMOVE, point);
        SimulateMouse(WM_LBUTTONDOWN, point);
        SimulateMouse(WM_LBUTTONUP, point);
        PumpWindowEvents();
    }
    static void DoubleClick(POINT point)
    {
        SimulateMouse(WM_MOUSEMOVE, point);
        SimulateMouse(WM_LBUTTONDOWN, point);
        SimulateMouse(WM_LBUTTONUP, point);
        SimulateMouse(WM_LBUTTONDOWN, point);
        SimulateMouse(WM_LBUTTONUP, point);
        PumpWindowEvents();
    }
    // A press, a move past the drag distance, the way to the target, and the release there.
    static void Drag(POINT from, POINT to)
    {
        SimulateMouse(WM_MOUSEMOVE, from);
        SimulateMouse(WM_LBUTTONDOWN, from);
        PumpWindowEvents();
        for (int step = 1; step <= 8; ++step) {
            SimulateMouse(WM_MOUSEMOVE,
                          POINT{from.x + (to.x - from.x) * step / 8, from.y + (to.y - from.y) * step / 8});
            PumpWindowEvents();
        }
        SimulateMouse(WM_LBUTTONUP, to);
        PumpWindowEvents();
    }

    TestFolder m_folder;
    std::string m_data;
    std::string m_card;
    std::string m_savedDataHome;
    std::unique_ptr<CQuilloApp> m_app;
    CEBManagementFrame* frame = nullptr;
    CEBManagementView* view = nullptr;
};

const SShelfBook kMorning{"MORNING1", "霧の朝", "北川澄"};
const SShelfBook kRiver{"RIVER002", "川のほとり", "南田かおる"};

TEST_F(ProgramSession, ABookOpenedFromTheShelfReadsInTheReaderAndItsRowShowsTheLastReadDateAfterwards)
{
    PutOnShelf(kMorning);
    PutOnShelf(kRiver);
    BoxRecorder boxes;
    Start();
    ASSERT_TRUE(frame->IsWindowVisible());
    ASSERT_GE(ShowRowOf(MainList(), kMorning.id), 0);
    CBookItem* before = ItemOf(MainList(), kMorning.id);
    EXPECT_EQ(std::u16string(before->GetLastReadText()), u"未読");
    SaveScreen("bookshelf");

    DoubleClick(RowPoint(MainList(), RowOf(MainList(), kMorning.id)));
    CWnd* reader = m_app->GetReaderFrame();
    ASSERT_NE(reader, nullptr);
    EXPECT_TRUE(reader->IsWindowVisible());
    EXPECT_FALSE(frame->IsWindowVisible());
    auto* doc = dynamic_cast<CEBookDoc*>(m_app->GetReaderTemplate()->m_pOnlyDoc);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(Utf16ToUtf8(doc->GetTitle()), kMorning.title);
    EXPECT_EQ(fs::canonical(Utf16ToUtf8(doc->GetPathName())), fs::canonical(ShelfBook(kMorning.id)));
    SaveWindow(reader->m_hWnd, "reader-cover");

    // Reading from the start, then the panel's close button: the bookshelf comes back, the row
    // with today's date.
    HWND fromStart = FindControl(reader->m_hWnd, ID_COVER_FROM_START);
    ASSERT_NE(fromStart, nullptr);
    DoubleClick(Middle(fromStart));
    SaveWindow(reader->m_hWnd, "reader");
    HWND close = FindControl(reader->m_hWnd, ID_CLOSE_BOOK);
    ASSERT_NE(close, nullptr);
    const DWORD now = static_cast<DWORD>(std::time(nullptr));
    Click(Middle(close));
    PumpWindowEvents();
    EXPECT_EQ(m_app->GetReaderFrame(), nullptr);
    EXPECT_TRUE(frame->IsWindowVisible());
    EXPECT_EQ(CAppEnvironment::Instance()->GetFacade()->GetCurrentBook(), nullptr);
    // The book read has left the group of new books for the recently read ones.
    ASSERT_GE(ShowRowOf(MainList(), kMorning.id), 0);
    CBookItem* after = ItemOf(MainList(), kMorning.id);

    ASSERT_NE(after, nullptr);
    EXPECT_EQ(std::u16string(after->GetLastReadText()), FormatLocalDate(now));
    EXPECT_TRUE(boxes.texts.empty());
}

} // namespace
