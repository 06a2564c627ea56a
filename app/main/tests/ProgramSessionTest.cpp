// The whole program as a user drives it: the application object with the program's bookshelf and
// reader templates over a scratch data root, with the mouse, file drops and the answers to the
// dialogs coming from the test. The PC card is a folder given as the card volume, the device a
// kvfdevice process and the store a local server. With KVF_PICTURE_DIR set, what the user sees
// is written there as program-*.png.
#include "BoxRecorder.h"
#include "ScratchSettings.h"
#include "StoreTestSupport.h"
#include "app/AppEnvironment.h"
#include "app/BookManagement.h"
#include "app/main/BookshelfWindow.h"
#include "app/main/ContentsDownloadDlg.h"
#include "app/main/ProgramTemplates.h"
#include "app/main/QuilloApp.h"
#include "platform/Drive.h"
#include "platform/FileFaults.h"
#include "platform/TextConv.h"
#include "platform/graphics/Bitmap.h"
#include "platform/window/ControlMessages.h"
#include "platform/window/Desktop.h"
#include "platform/window/Dialog.h"
#include "platform/window/Layered.h"
#include "platform/window/Menu.h"
#include "platform/window/SimulatedInput.h"
#include "platform/window/Window.h"
#include "reader/EBookDoc.h"
#include "reader/PanelButtonMask.h"
#include "reader/ReaderPaneCommands.h"
#include "shelf/BookShelf.h"
#include "shelf/BookShelfManager.h"
#include "shelf/FolioComm.h"
#include "shelf/MgrContentsTbl.h"
#include "shelf/tests/FolioLinkRoot.h"
#include "shelfui/BookTexts.h"
#include "shelfui/ConfirmDialogs.h"
#include "shelfui/EBManagementFrame.h"
#include "shelfui/EBManagementPanel.h"
#include "shelfui/EBManagementView.h"
#include "shelfui/ListItem.h"
#include "shelfui/MainPanel.h"
#include "shelfui/MessageDlg.h"
#include "shelfui/SearchParameterWnd.h"
#include "shelfui/SubPanel.h"
#include "shelfui/TagItem.h"
#include "shelfui/tests/UiCall.h"
#include "tests/support/BookBuilder.h"
#include "tests/support/SampleBookWriter.h"
#include "tests/support/TestFolder.h"
#include "tools/kvfdevice/tests/support/DeviceProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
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
        windows.push_back(dialog.hwnd);
        if (auto answer = answers.find(dialog.templateId); answer != answers.end())
            answer->second(dialog);
    }
    std::vector<UINT> opened;
    std::vector<HWND> windows;
    std::map<UINT, std::function<void(const DialogInfo&)>> answers;
};

// The last window that opened of the template, null when none is open.
HWND FindWindowOfTemplate(const DialogUser& user, UINT templateId)
{
    for (size_t i = user.opened.size(); i-- > 0;)
        if (user.opened[i] == templateId)
            return IsWindow(user.windows[i]) ? user.windows[i] : nullptr;
    return nullptr;
}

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
        m_settings.emplace(m_folder, 2);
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
        m_settings.reset();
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
        m_app->SetTemplates(ProgramTemplates());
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
    // Idle time as the event loop gives it: after the messages of a round, idle steps counted
    // from 0 until one says nothing more is to be done; a few rounds.
    void Idle()
    {
        for (int round = 0; round < 4; ++round) {
            PumpWindowEvents();
            for (LONG count = 0; count < 50 && m_app->OnIdle(count); ++count)
                PumpWindowEvents();
        }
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
    // The reader closed after pages of the book were read on the day of now: the bookshelf is
    // back, the reading position kept, and the book's row has left the new books for the
    // recently read ones, with the day's date.
    void ExpectClosedAfterReading(const SShelfBook& book, DWORD now);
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
    // A press, a move past the drag distance within the row, the way to the target, and the release there.
    static void Drag(POINT from, POINT to)
    {
        SimulateMouse(WM_MOUSEMOVE, from);
        SimulateMouse(WM_LBUTTONDOWN, from);
        PumpWindowEvents();
        SimulateMouse(WM_MOUSEMOVE, POINT{from.x + 6, from.y});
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
    std::optional<ScratchSettings> m_settings;
    std::unique_ptr<CQuilloApp> m_app;
    CEBManagementFrame* frame = nullptr;
    CEBManagementView* view = nullptr;
};

const SShelfBook kMorning{"MORNING1", "霧の朝", "北川澄"};
const SShelfBook kRiver{"RIVER002", "川のほとり", "南田かおる"};

void ProgramSession::ExpectClosedAfterReading(const SShelfBook& book, DWORD now)
{
    EXPECT_EQ(m_app->GetReaderFrame(), nullptr);
    EXPECT_TRUE(frame->IsWindowVisible());
    EXPECT_EQ(CAppEnvironment::Instance()->GetFacade()->GetCurrentBook(), nullptr);
    EXPECT_TRUE(fs::exists(m_data + "/DATA/READER/BOOK/KVF/" + book.id + ".ant")) << "the reading position kept";
    ASSERT_GE(ShowRowOf(MainList(), book.id), 0);
    CBookItem* after = ItemOf(MainList(), book.id);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(std::u16string(after->GetLastReadText()), FormatLocalDate(now));
}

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
    ExpectClosedAfterReading(kMorning, now);
    EXPECT_TRUE(boxes.texts.empty());
}

TEST_F(ProgramSession, TheDesktopsCloseButtonClosesTheBookAsThePanelsCloseButtonDoes)
{
    PutOnShelf(kRiver);
    BoxRecorder boxes;
    Start();
    ASSERT_GE(ShowRowOf(MainList(), kRiver.id), 0);
    DoubleClick(RowPoint(MainList(), RowOf(MainList(), kRiver.id)));
    CWnd* reader = m_app->GetReaderFrame();
    ASSERT_NE(reader, nullptr);
    HWND fromStart = FindControl(reader->m_hWnd, ID_COVER_FROM_START);
    ASSERT_NE(fromStart, nullptr);
    DoubleClick(Middle(fromStart));
    const DWORD now = static_cast<DWORD>(std::time(nullptr));
    SimulateDesktopClose(reader->m_hWnd);
    PumpWindowEvents();
    ExpectClosedAfterReading(kRiver, now);
    EXPECT_TRUE(boxes.texts.empty());
}

TEST_F(ProgramSession, TwoBookFilesDroppedOnTheWindowGoOntoThePcDiskShelfThroughTheAddQuestions)
{
    PutOnShelf(kRiver);
    const std::string first = m_folder.File("downloads/morning.kvf");
    const std::string second = m_folder.File("downloads/evening.kvf");
    WriteBook(first, kMorning);
    WriteBook(second, SShelfBook{"EVENING3", "夕べの鐘", "東野ゆう"});
    BoxRecorder boxes;
    DialogUser user;
    std::vector<std::string> asked;
    user.answers[CAddBookDlg::IDD] = [&](const DialogInfo& dialog) {
        const DialogControlInfo* message = dialog.Find(CAddBookDlg::IDC_MESSAGE);
        asked.push_back(message != nullptr ? Utf16ToUtf8(message->text) : "");
        if (asked.size() == 1)
            SaveWindow(dialog.hwnd, "add-prompt");
        DialogClick(dialog.hwnd, CAddBookDlg::IDC_YES);
    };
    Start();
    ASSERT_EQ(view->GetMainPanel().GetController()->GetBookCount(), 1);

    SimulateFileDrop(Middle(MainList().GetWindow()->m_hWnd), {first, second});
    Idle();
    ASSERT_EQ(asked.size(), 2u) << "one question for each book";
    EXPECT_NE(asked[0].find(kMorning.title), std::string::npos) << asked[0];
    EXPECT_NE(asked[1].find("夕べの鐘"), std::string::npos) << asked[1];
    EXPECT_TRUE(boxes.texts.empty());
    EXPECT_TRUE(fs::exists(ShelfBook(kMorning.id)));
    EXPECT_TRUE(fs::exists(ShelfBook("EVENING3")));
    EXPECT_TRUE(fs::exists(first)) << "the dropped file is copied, not moved";
    EXPECT_EQ(view->GetMainPanel().GetController()->GetBookCount(), 3);
    EXPECT_GE(ShowRowOf(MainList(), "EVENING3"), 0);
    SaveScreen("bookshelf-after-drop");

    // The same files dropped again: each is already there, and the overwrite question says so.
    user.answers[CAddBookOverwriteDlg::IDD] = [&](const DialogInfo& dialog) {
        asked.push_back("overwrite");
        DialogClick(dialog.hwnd, CAddBookDlg::IDC_NO);
    };
    SimulateFileDrop(Middle(MainList().GetWindow()->m_hWnd), {first, second});
    Idle();
    EXPECT_EQ(asked.size(), 4u);
    EXPECT_EQ(view->GetMainPanel().GetController()->GetBookCount(), 3);
}

int Records(const CBookShelf* shelf)
{
    int count = 0;
    for (const tag_MgrContentsTbl* r = shelf != nullptr ? shelf->GetRecords() : nullptr; r; r = r->next)
        ++count;
    return count;
}

TEST_F(ProgramSession, BooksDraggedOntoThePcCardAndTheDeviceAreCopiedUnderTheProgressDialog)
{
    // Books of three copy chunks, so that the dialog is up a while.
    PutOnShelf(kMorning, 3u << 20);
    PutOnShelf(kRiver, 3u << 20);
    InsertCard();
    CDeviceProcess device;
    ASSERT_TRUE(device.Start({"--card-state", "absent"}));
    BoxRecorder boxes;
    DialogUser user;
    // The screen while the dialog is up, from the worker's second write to the card, on the UI
    // thread, which serves it inside the dialog's loop.
    RegisterStandardControls();
    CUiCaller ui;
    bool dialogShownMidCopy = false;
    FileFaultPlan plan;
    plan.ops = FILE_FAULT_WRITE;
    plan.nth = 2;
    plan.folder = m_card;
    plan.action = [&](FileFaultOp, const char*) {
        ui.Run([&] {
            HWND progress = FindWindowOfTemplate(user, CMessageDlg::IDD);
            dialogShownMidCopy = progress != nullptr && IsWindowVisible(progress);
            SaveScreen("copy-progress");
        });
    };
    Start();
    ASSERT_NE(view->GetShelf(SHELF_PC_CARD), nullptr);
    ASSERT_NE(view->GetShelf(SHELF_DEVICE_MEMORY), nullptr);
    const int cardBefore = Records(view->GetShelf(SHELF_PC_CARD));
    const int deviceBefore = Records(view->GetShelf(SHELF_DEVICE_MEMORY));

    // Onto the PC card's icon.
    ASSERT_GE(ShowRowOf(MainList(), kMorning.id), 0);
    {
        CFileFaultInjector injector(plan);
        Drag(RowPoint(MainList(), RowOf(MainList(), kMorning.id)), Middle(view->GetShelfIcon(1).m_hWnd));
        EXPECT_TRUE(injector.HasTriggered());
    }
    EXPECT_TRUE(dialogShownMidCopy);
    EXPECT_EQ(std::count(user.opened.begin(), user.opened.end(), CMessageDlg::IDD), 1);
    EXPECT_TRUE(fs::exists(m_card + "/EBOOK/KOVA/BOOK/" + kMorning.id + ".kvf"));
    EXPECT_EQ(Records(view->GetShelf(SHELF_PC_CARD)), cardBefore + 1);
    EXPECT_TRUE(fs::exists(ShelfBook(kMorning.id))) << "copied, not moved";

    // Into the device's memory shown beside the main list by the shelf-list button.
    Click(Middle(view->GetMainPanel().GetButton(ID_SHOW_SHELF_LIST).m_hWnd));
    CSubPanel& sub = view->GetSubPanel();
    ASSERT_TRUE(sub.IsWindowVisible());
    ASSERT_EQ(sub.GetSelectedShelf(), SHELF_DEVICE_MEMORY);
    ASSERT_GE(ShowRowOf(MainList(), kRiver.id), 0);
    Drag(RowPoint(MainList(), RowOf(MainList(), kRiver.id)), Middle(sub.GetList().GetWindow()->m_hWnd));
    EXPECT_EQ(std::count(user.opened.begin(), user.opened.end(), CMessageDlg::IDD), 2);
    EXPECT_TRUE(fs::exists(device.MemoryBooks() + kRiver.id + ".kvf"));
    EXPECT_EQ(Records(view->GetShelf(SHELF_DEVICE_MEMORY)), deviceBefore + 1);
    EXPECT_GE(RowOf(sub.GetList(), kRiver.id) + ShowRowOf(sub.GetList(), kRiver.id), 0);
    EXPECT_TRUE(boxes.texts.empty()) << boxes.texts.front();
    Stop();
    device.Stop();
}

// Presses the download dialog's OK once the download has ended and OK is enabled.
void PressOkOnceEnabled(HWND hwnd, UINT, UINT_PTR, DWORD)
{
    DialogInfo info = DescribeDialog(hwnd);
    const DialogControlInfo* ok = info.Find(IDOK);
    if (ok != nullptr && ok->enabled && ok->visible)
        PostMessage(hwnd, WM_COMMAND, IDOK, 0);
}

TEST_F(ProgramSession, ABookBoughtAtTheStoreIsDownloadedAndTakenOntoThePcDiskShelf)
{
    const std::string bought = m_folder.File("store/STORE001.kvx");
    WriteBook(bought, SShelfBook{"STORE001", "星の図書館", "西園寺まどか"});
    CLocalHttpServer store;
    SHttpReply reply;
    reply.body = ReadFile(bought);
    store.Serve("/store/books/STORE001.kvx", reply);
    SetMachineString("StoreUrl", store.Url("/store/"));
    const std::string ticket = m_folder.File("order.dlkbt");
    WriteFile(ticket, TicketText({{"books/STORE001.kvx", "STORE001.kvx", "星の図書館", "西園寺まどか"}}));

    BoxRecorder boxes;
    DialogUser user;
    user.answers[IDD_CONTENTS_DOWNLOAD] = [](const DialogInfo& dialog) {
        ::SetTimer(dialog.hwnd, 1, 10, &PressOkOnceEnabled);
    };
    Start();
    EXPECT_EQ(view->GetMainPanel().GetController()->GetBookCount(), 0);

    // The file manager hands the ticket to the running program, as a later start does.
    std::string command = "[open(\"" + ticket + "\")]";
    m_app->OnDDECommand(command.data());
    Idle();
    EXPECT_EQ(std::count(user.opened.begin(), user.opened.end(), IDD_CONTENTS_DOWNLOAD), 1);
    EXPECT_TRUE(boxes.texts.empty()) << boxes.texts.front();
    EXPECT_EQ(ReadFile(m_data + "/DATA/EBOOK/KOVA/BOOK/STORE001.kvx"), reply.body) << "the store book, whole";
    EXPECT_FALSE(fs::exists(m_data + "/DATA/DOWNLOAD/STORE001.kvx")) << "taken from the download folder";
    EXPECT_EQ(view->GetMainPanel().GetController()->GetBookCount(), 1);
    EXPECT_GE(ShowRowOf(MainList(), "STORE001"), 0);
}

// The File menu under its caption button: Connect is grayed without a device, and Close closes the
// bookshelf frame, which ends the program, as the frame's close box does.
TEST_F(ProgramSession, CloseInTheFileMenuEndsTheProgram)
{
    struct MenuUser : CMenuObserver {
        MenuUser() { SetMenuObserver(this); }
        ~MenuUser() override { SetMenuObserver(nullptr); }
        void OnMenuOpened(const MenuInfo& menu) override
        {
            const MenuItemInfo* connect = menu.Find(ID_DEVICE_CONNECT);
            connectGrayed = connect != nullptr && connect->grayed;
            picked = PickMenuItem(ID_APP_EXIT) != FALSE;
        }
        bool connectGrayed = false;
        bool picked = false;
    } menus;
    Start();
    const HWND hwnd = frame->m_hWnd;
    CBitmapButtonEx* file = view->GetCaptionButton(ID_MENU_FILE);
    ASSERT_NE(file, nullptr);
    // The click comes from the program's own loop, which the frame's end then ends; should it not
    // end, the guard ends it.
    const POINT at = Middle(file->m_hWnd);
    RunLater(0, [at] {
        SimulateMouse(WM_MOUSEMOVE, at);
        SimulateMouse(WM_LBUTTONDOWN, at);
        SimulateMouse(WM_LBUTTONUP, at);
    });
    auto ended = std::make_shared<bool>(false);
    RunLater(20000, [ended] {
        if (!*ended)
            PostQuitMessage(99);
    });
    EXPECT_EQ(m_app->Run(), 0);
    *ended = true;
    EXPECT_TRUE(menus.connectGrayed);
    EXPECT_TRUE(menus.picked) << "Close is enabled";
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(m_app->GetBookshelfFrame(), nullptr) << "the frame went with its window";
    m_app.reset(); // Run ended the application
}

// The shelf searched as a user searches it: "Find Books" in the view-kind list, the field's
// radio, the words typed into the search bar and its button; the books found are listed with
// their count, each search under the progress dialog.
TEST_F(ProgramSession, ASearchByTitleOrByAuthorListsTheBooksFound)
{
    const SShelfBook evening{"EVENING3", "夕べの鐘", "北川澄"};
    PutOnShelf(kMorning);
    PutOnShelf(kRiver);
    PutOnShelf(evening);
    BoxRecorder boxes;
    DialogUser user;
    Start();
    CMainPanel& main = view->GetMainPanel();
    constexpr int kFindBooksEntry = 6; // "Find Books", the seventh entry of the list
    ASSERT_TRUE(DialogSelect(main.m_hWnd, IDC_VIEWKIND_COMBO, kFindBooksEntry));
    PumpWindowEvents();
    ASSERT_EQ(main.GetController()->GetViewKind(), VIEW_KIND_SEARCH);
    CSearchParameterWnd& bar = main.GetSearchPanel();
    ASSERT_TRUE(bar.IsWindowVisible());

    struct SCase {
        const char* name;
        int field; // 0 title, 1 author
        std::u16string words;
        std::vector<std::string> found;
    };
    const SCase cases[] = {
        {"a word of a title", 0, u"朝", {kMorning.id}},
        {"an author", 1, u"北川", {evening.id, kMorning.id}},
        {"nobody", 1, u"西園寺", {}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.texts.clear();
        user.opened.clear();
        if (bar.GetSearchField() != c.field)
            Click(Middle((c.field == 0 ? bar.GetTitleRadio() : bar.GetAuthorRadio()).m_hWnd));
        ASSERT_EQ(bar.GetSearchField(), c.field);
        bar.GetTextBox().SetWindowText(u"");
        ASSERT_TRUE(DialogType(bar.m_hWnd, IDC_SEARCH_TEXT, c.words));
        Click(Middle(bar.GetSearchButton().m_hWnd));
        EXPECT_EQ(user.opened, std::vector<UINT>{CMessageDlg::IDD});
        std::vector<std::string> found;
        for (int i = 0; i < MainList().GetCount(); ++i)
            if (auto* book = dynamic_cast<CBookItem*>(MainList().GetItem(i)))
                found.push_back(Utf16ToUtf8(std::u16string(book->GetRecord()->bookId, 8)));
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, c.found);
        EXPECT_EQ(std::string(main.GetCountLabel().GetCellText(0)), std::to_string(c.found.size()) + "冊");
        if (c.found.empty())
            EXPECT_EQ(boxes.texts, std::vector<std::string>{"該当する書籍はありません。"});
        else
            EXPECT_TRUE(boxes.texts.empty()) << boxes.texts.front();
        if (c.found.size() == 2)
            SaveScreen("search-results");
    }
}

} // namespace
