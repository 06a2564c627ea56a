// The bookshelf view and the device: the queue of device-state notices (window-free), the count
// behind the device workers' event, the device worker's storage lock, and, offscreen with
// kvfdevice as the device, the device shelves attached and detached on a worker as it is plugged
// in and out, the device-state dialogs at idle moments with their Reconnect, the Reconnect while a
// worker still connects, and the close while device workers run. With KVF_PICTURE_DIR set, the
// bookshelf with the device's shelves and a device-state dialog over it are written there as
// device-*.png.
#include "shelfui/DeviceNotices.h"
#include "shelfui/EBManagementFrame.h"
#include "shelfui/EBManagementView.h"
#include "shelfui/ShelfOperation.h"
#include "shelfui/SubPanel.h"
#include "shelfui/tests/ScratchDataRoot.h"

#include "app/AppEnvironment.h"
#include "shelf/BookShelf.h"
#include "shelf/BookShelfManager.h"
#include "shelf/FolioComm.h"
#include "shelf/tests/FolioLinkRoot.h"
#include "shelf/tests/NoticeWindow.h"

#include "device/DevCtl.h"
#include "platform/Registry.h"
#include "platform/Thread.h"
#include "platform/graphics/Bitmap.h"
#include "platform/window/Dialog.h"
#include "platform/window/Layered.h"
#include "platform/window/Menu.h"
#include "platform/window/WinApp.h"
#include "platform/window/Window.h"

#include "tests/support/BookBuilder.h"
#include "tests/support/TestFolder.h"
#include "tools/kvfdevice/tests/support/DeviceProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

TEST(DeviceNoticeQueue, OneDialogPerIdleMomentNoneWhileOneMayNotOpenAndNoneForAGoneDevice)
{
    struct SStep {
        const char* what;
        int add; // a notice added first; -1 for none
        BOOL canShow;
        BOOL present;
        int shown; // what the idle moment shows
        size_t left;
    };
    const SStep steps[] = {
        {"two locked notices: the first", 1, TRUE, TRUE, 1, 0},
        {"(the second comes in)", 1, FALSE, TRUE, 0, 1},
        {"a dialog or menu is open: none, kept", -1, FALSE, TRUE, 0, 1},
        {"the second at the next idle", -1, TRUE, TRUE, 1, 0},
        {"nothing waits", -1, TRUE, TRUE, 0, 0},
        {"another code is not kept", 3, TRUE, TRUE, 0, 0},
        {"an arrival is not kept", 0, TRUE, TRUE, 0, 0},
        {"on battery, then the card", 2, FALSE, TRUE, 0, 1},
        {"the device went: dropped", 4, TRUE, FALSE, 0, 1},
        {"the card's notice", -1, TRUE, TRUE, 4, 0},
    };
    CDeviceNoticeQueue queue;
    for (const SStep& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.add >= 0) {
            EXPECT_EQ(DeviceStateDialogId(s.add) != 0, queue.Add(s.add) != FALSE);
        }
        int asked = 0;
        EXPECT_EQ(s.shown, queue.TakeNext(s.canShow, [&] {
            ++asked;
            return s.present;
        }));
        EXPECT_EQ(s.left, queue.GetCount());
        EXPECT_LE(asked, s.canShow ? 1 : 0) << "the device is asked only when a dialog may open";
    }
    EXPECT_EQ(389u, DeviceStateDialogId(IDLE_DISPLAY_LOCKED));
    EXPECT_EQ(396u, DeviceStateDialogId(IDLE_DISPLAY_ON_BATTERY));
    EXPECT_EQ(395u, DeviceStateDialogId(IDLE_DISPLAY_CARD_INSIDE));
}

bool Signalled(HANDLE event) { return WaitForSingleObject(event, 0) == WAIT_OBJECT_0; }

TEST(DeviceWorkerEvent, StaysResetUntilTheLastOfSeveralWorkersHasEnded)
{
    ASSERT_TRUE(OpenDeviceWorkerEvent());
    HANDLE event = GetDeviceWorkerEvent();
    EXPECT_TRUE(Signalled(event));
    CEBManagementView::SetDeviceWorkerEvent(FALSE);
    CEBManagementView::SetDeviceWorkerEvent(FALSE);
    EXPECT_FALSE(Signalled(event));
    CEBManagementView::SetDeviceWorkerEvent(TRUE);
    EXPECT_FALSE(Signalled(event)) << "the second worker still runs";
    CEBManagementView::SetDeviceWorkerEvent(TRUE);
    EXPECT_TRUE(Signalled(event));
    // An end without a start does not hide the next start.
    CEBManagementView::SetDeviceWorkerEvent(TRUE);
    CEBManagementView::SetDeviceWorkerEvent(FALSE);
    EXPECT_FALSE(Signalled(event));
    EXPECT_EQ(1, GetRunningDeviceWorkers());
    // Made again while a worker runs, the event is reset.
    CloseDeviceWorkerEvent();
    ASSERT_TRUE(OpenDeviceWorkerEvent());
    event = GetDeviceWorkerEvent();
    EXPECT_FALSE(Signalled(event));
    CEBManagementView::SetDeviceWorkerEvent(TRUE);
    EXPECT_TRUE(Signalled(event));
    EXPECT_EQ(0, GetRunningDeviceWorkers());
    // A second view beside the first: the event stays until the last of them closes it.
    ASSERT_TRUE(OpenDeviceWorkerEvent());
    EXPECT_EQ(event, GetDeviceWorkerEvent());
    CloseDeviceWorkerEvent();
    EXPECT_EQ(event, GetDeviceWorkerEvent());
    CloseDeviceWorkerEvent();
    EXPECT_EQ(nullptr, GetDeviceWorkerEvent());
    CloseDeviceWorkerEvent();
}

constexpr char kNoCardDrive = static_cast<char>(0xFF);

TEST(DeviceWorker, EveryRemovalWaitsUntilNoLongOperationHoldsTheDeviceStorageLock)
{
    CFolioComm::Instance(FolioLinkRoot().c_str());
    CDeviceProcess device;
    ASSERT_TRUE(device.Start({"--card-state", "absent"}));
    CNoticeWindow window;
    TestFolder root;
    CBookShelfManager manager(root.Path().c_str(), window.Hwnd(), kNoCardDrive);
    ASSERT_TRUE(OpenDeviceWorkerEvent());
    HANDLE event = GetDeviceWorkerEvent();
    for (int value : {-1, 1, 5}) {
        SCOPED_TRACE(value);
        if (manager.GetShelf(SHELF_DEVICE_MEMORY) == nullptr)
            manager.AttachDeviceShelves();
        ASSERT_NE(nullptr, manager.GetShelf(SHELF_DEVICE_MEMORY));
        window.Take();
        {
            CSingleLock operation(&DeviceStorageLock, TRUE);
            ASSERT_TRUE(CEBManagementView::StartDeviceWorker(&manager, value));
            EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(event, 300));
            EXPECT_NE(nullptr, manager.GetShelf(SHELF_DEVICE_MEMORY)) << "detached under a long operation";
        }
        ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(event, 10000));
        EXPECT_EQ(nullptr, manager.GetShelf(SHELF_DEVICE_MEMORY));
        EXPECT_EQ(std::vector<WPARAM>{SHELF_CHANGE_DEVICE_MEMORY_DETACHED}, window.Take());
    }
    // An arrival does not wait for the lock.
    {
        CSingleLock operation(&DeviceStorageLock, TRUE);
        ASSERT_TRUE(CEBManagementView::StartDeviceWorker(&manager, 0));
        ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(event, 10000));
        EXPECT_NE(nullptr, manager.GetShelf(SHELF_DEVICE_MEMORY));
    }
    EXPECT_EQ(std::vector<WPARAM>{SHELF_CHANGE_DEVICE_MEMORY_ATTACHED}, window.Take());
    // Without a manager the worker only ends.
    ASSERT_TRUE(CEBManagementView::StartDeviceWorker(nullptr, -1));
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(event, 10000));
    CloseDeviceWorkerEvent();
    CFolioComm::Instance(FolioLinkRoot().c_str())->DisconnectDevice();
}

// ---- The bookshelf window offscreen ----

class CDeviceTestDoc : public CDocument {
    DECLARE_DYNCREATE(CDeviceTestDoc)
};
IMPLEMENT_DYNCREATE(CDeviceTestDoc, CDocument)

struct SShelfNotice {
    WPARAM bits;
    bool duringDestroy;
    int workersRunning;
};

// The view records the shelf notices it handles and runs a test's code as it is destroyed.
class CDeviceTestView : public CEBManagementView {
    DECLARE_DYNCREATE(CDeviceTestView)

public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == UM_SHELF_CHANGED)
            shelfNotices.push_back({wParam, destroying, GetRunningDeviceWorkers()});
        if (message == UM_DEVICE_NOTICE)
            ++deviceNotices;
        return CEBManagementView::WindowProc(message, wParam, lParam);
    }
    void OnDestroy() override
    {
        destroying = true;
        if (onDestroy)
            onDestroy();
        CEBManagementView::OnDestroy();
        destroying = false;
    }
    static std::vector<SShelfNotice> shelfNotices;
    static int deviceNotices;
    static bool destroying;
    static std::function<void()> onDestroy;
};
IMPLEMENT_DYNCREATE(CDeviceTestView, CEBManagementView)
std::vector<SShelfNotice> CDeviceTestView::shelfNotices;
int CDeviceTestView::deviceNotices = 0;
bool CDeviceTestView::destroying = false;
std::function<void()> CDeviceTestView::onDestroy;

bool HasShelfNotice(WPARAM bits)
{
    for (const SShelfNotice& n : CDeviceTestView::shelfNotices)
        if (n.bits == bits)
            return true;
    return false;
}

class CDialogsSeen : public CDialogObserver {
public:
    void OnDialogOpened(const DialogInfo& dialog) override
    {
        seen.push_back(dialog.templateId);
        if (onOpen)
            onOpen(dialog);
    }
    std::vector<UINT> seen;
    std::function<void(const DialogInfo&)> onOpen;
};

class CMenusSeen : public CMenuObserver {
public:
    void OnMenuOpened(const MenuInfo& menu) override
    {
        if (onOpen)
            onOpen(menu);
        EndMenu();
    }
    std::function<void(const MenuInfo&)> onOpen;
};

void SavePicture(std::unique_ptr<gfx::Bitmap> picture, const std::string& name)
{
    const char* folder = std::getenv("KVF_PICTURE_DIR");
    if (folder == nullptr)
        return;
    ASSERT_NE(nullptr, picture);
    fs::create_directories(folder);
    picture->SavePng(std::string(folder) + "/device-" + name + ".png");
}

// A lock held on a thread of its own, as another thread's work holds it, until Release (and then
// linger milliseconds longer).
class CLockHeldElsewhere {
public:
    explicit CLockHeldElsewhere(CCriticalSection& lock, DWORD linger = 0)
        : m_letGo(CreateEvent(nullptr, TRUE, FALSE, nullptr))
    {
        HANDLE held = CreateEvent(nullptr, TRUE, FALSE, nullptr);
        m_thread = std::thread([this, &lock, held, linger] {
            CSingleLock hold(&lock, TRUE);
            SetEvent(held);
            WaitForSingleObject(m_letGo, INFINITE);
            Sleep(linger);
        });
        WaitForSingleObject(held, INFINITE);
        CloseHandle(held);
    }
    ~CLockHeldElsewhere()
    {
        Release();
        m_thread.join();
        CloseHandle(m_letGo);
    }
    CLockHeldElsewhere(const CLockHeldElsewhere&) = delete;
    CLockHeldElsewhere& operator=(const CLockHeldElsewhere&) = delete;
    void Release() { SetEvent(m_letGo); }

private:
    HANDLE m_letGo;
    std::thread m_thread;
};

class DeviceNoticesWindow : public testing::Test {
protected:
    void SetUp() override
    {
        CFolioComm::Instance(FolioLinkRoot().c_str());
        const std::string books = UseScratchDataRoot(m_folder, 2);
        ASSERT_FALSE(books.empty());
        const char* kBooks[][3] = {{"AOZORA0001", "吾輩は猫である", "夏目漱石"},
                                   {"AOZORA0003", "羅生門", "芥川龍之介"}};
        for (const auto& b : kBooks) {
            BookBuilder book;
            book.metadata.bookId = b[0];
            book.metadata.title = b[1];
            book.metadata.author = b[2];
            book.metadata.creationDate = "2004-01-30";
            book.WriteTo(books + b[0] + ".kvf");
        }
        CDeviceTestView::shelfNotices.clear();
        CDeviceTestView::deviceNotices = 0;
        CDeviceTestView::onDestroy = nullptr;
        SetDialogObserver(&dialogs);
    }
    void TearDown() override
    {
        Close();
        SetDialogObserver(nullptr);
        SetMenuObserver(nullptr);
        CDeviceTestView::onDestroy = nullptr;
        CFolioComm::Instance(FolioLinkRoot().c_str())->DisconnectDevice();
        SetRegistryFolders(nullptr, nullptr);
    }
    void Open()
    {
        m_template = std::make_unique<CSingleDocTemplate>(
            128, RUNTIME_CLASS(CDeviceTestDoc), RUNTIME_CLASS(CEBManagementFrame), RUNTIME_CLASS(CDeviceTestView));
        CDocument* doc = m_template->OpenDocumentFile(nullptr, FALSE);
        ASSERT_NE(doc, nullptr);
        POSITION pos = doc->GetFirstViewPosition();
        view = dynamic_cast<CDeviceTestView*>(doc->GetNextView(pos));
        ASSERT_NE(view, nullptr);
        frame = dynamic_cast<CEBManagementFrame*>(view->GetParentFrame());
        ASSERT_NE(frame, nullptr);
        frame->ShowWindow(SW_SHOW);
        frame->UpdateWindow();
        PumpWindowEvents();
    }
    void Close()
    {
        if (frame != nullptr) {
            frame->SendMessage(WM_CLOSE);
            PumpWindowEvents();
        }
        frame = nullptr;
        view = nullptr;
        m_template.reset();
    }
    // Pumps the window events until the condition holds, for ten seconds at most.
    static bool PumpUntil(const std::function<bool()>& condition)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > until)
                return false;
            PumpWindowEvents();
            Sleep(5);
        }
        return true;
    }
    // The link's notice thread has had the device's first notice, so that the next plug-in is
    // reported as an arrival.
    static bool LinkListens(CDeviceProcess& device)
    {
        return PumpUntil(
            [&] { return ReadFileBytes(device.Folder().File("trace")).find("device notice") != std::string::npos; });
    }
    void Idle() { view->SendMessage(WM_IDLEUPDATECMDUI, TRUE, 0); }
    bool SmartIconShown()
    {
        return view->GetShelfIcon(2).IsWindowVisible() && view->GetShelfIcon(2).GetShelf() != nullptr;
    }

    TestFolder m_folder;
    std::unique_ptr<CSingleDocTemplate> m_template;
    CEBManagementFrame* frame = nullptr;
    CDeviceTestView* view = nullptr;
    CDialogsSeen dialogs;
};

TEST_F(DeviceNoticesWindow, PluggedInTheDeviceShelvesAttachOnAWorkerAndUnpluggedTheyGo)
{
    CDeviceProcess device;
    Open();
    EXPECT_EQ(nullptr, view->GetShelf(SHELF_DEVICE_MEMORY));
    EXPECT_FALSE(SmartIconShown());
    EXPECT_FALSE(view->GetMainPanel().GetButton(ID_SHOW_SHELF_LIST).IsWindowVisible());

    // The device with its card starts after the link looks for it: its arrival is reported.
    ASSERT_TRUE(device.Start());
    ASSERT_TRUE(PumpUntil(
        [] { return HasShelfNotice(SHELF_CHANGE_DEVICE_MEMORY_ATTACHED | SHELF_CHANGE_DEVICE_CARD_ATTACHED); }));
    EXPECT_EQ(1, CDeviceTestView::shelfNotices.back().workersRunning) << "announced from the device worker";
    EXPECT_NE(nullptr, view->GetShelf(SHELF_DEVICE_CARD));
    EXPECT_TRUE(SmartIconShown());
    EXPECT_TRUE(view->GetMainPanel().GetButton(ID_SHOW_SHELF_LIST).IsWindowVisible());
    SavePicture(CaptureWindowPicture(frame->GetSafeHwnd()), "attached");

    // Connected with its card inside: dialog 395 at the next idle moment, and its OK reconnects
    // nothing.
    ASSERT_TRUE(PumpUntil([&] { return view->GetDeviceNotices().GetCount() == 1; }));
    dialogs.onOpen = [](const DialogInfo& d) { DialogClick(d.hwnd, IDOK); };
    Idle();
    EXPECT_EQ(std::vector<UINT>{395}, dialogs.seen);
    EXPECT_EQ(0u, view->GetDeviceNotices().GetCount());

    // A book of the PC disk copied onto the device memory, listed beside the PC disk's.
    CBookShelf* disk = view->GetShelf(SHELF_PC_DISK);
    int go = 1;
    ASSERT_EQ(SHELF_OK, view->GetShelf(SHELF_DEVICE_MEMORY)->AddBookFromShelf(&go, disk, disk->GetRecords(), 0));
    view->ShowShelfList();
    EXPECT_EQ(SHELF_DEVICE_MEMORY, view->GetSubPanel().GetSelectedShelf());
    EXPECT_EQ(1, view->GetSubPanel().GetController()->GetBookCount());
    PumpWindowEvents();
    SavePicture(CaptureWindowPicture(frame->GetSafeHwnd()), "shelves");
    view->CloseSubPanel();

    const size_t before = CDeviceTestView::shelfNotices.size();
    ASSERT_EQ("ok", device.Control("unplug"));
    ASSERT_TRUE(PumpUntil([&] { return CDeviceTestView::shelfNotices.size() > before; }));
    EXPECT_EQ(SHELF_CHANGE_DEVICE_MEMORY_DETACHED | SHELF_CHANGE_DEVICE_CARD_DETACHED,
              CDeviceTestView::shelfNotices.back().bits);
    EXPECT_EQ(nullptr, view->GetShelf(SHELF_DEVICE_MEMORY));
    EXPECT_FALSE(SmartIconShown());
    EXPECT_FALSE(view->GetMainPanel().GetButton(ID_SHOW_SHELF_LIST).IsWindowVisible());
    EXPECT_TRUE(PumpUntil([] { return GetRunningDeviceWorkers() == 0; }));
}

TEST_F(DeviceNoticesWindow, ALockedOrBatteryDeviceShowsItsDialogAndReconnectAttaches)
{
    CDeviceProcess device;
    Open();
    ASSERT_TRUE(device.Start({"--unplugged", "--card-state", "absent"}));
    ASSERT_TRUE(LinkListens(device));
    CMenusSeen menus;
    SetMenuObserver(&menus);
    const struct {
        const char* mode;
        UINT dialog;
    } cases[] = {{"locked", 389}, {"battery", 396}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        ASSERT_EQ("ok", device.Control(std::string("mode ") + c.mode));
        ASSERT_EQ("ok", device.Control("plug"));
        ASSERT_TRUE(
            PumpUntil([&] { return view->GetDeviceNotices().GetCount() == 1 && GetRunningDeviceWorkers() == 0; }));
        EXPECT_EQ(nullptr, view->GetShelf(SHELF_DEVICE_MEMORY)) << "the connection was refused";
        bool connectOffered = false;
        menus.onOpen = [&](const MenuInfo& menu) {
            const MenuItemInfo* connect = menu.Find(ID_DEVICE_CONNECT);
            connectOffered = connect != nullptr && !connect->grayed;
        };
        view->ShowFrameMenu(0);
        EXPECT_TRUE(connectOffered) << "present and not connected";

        dialogs.seen.clear();
        dialogs.onOpen = [&](const DialogInfo& d) {
            PumpWindowEvents();
            SavePicture(CaptureScreenPicture(), std::string("dialog-") + std::to_string(c.dialog));
            ASSERT_EQ("ok", device.Control("mode normal"));
            DialogClick(d.hwnd, IDOK);
        };
        Idle();
        EXPECT_EQ(std::vector<UINT>{c.dialog}, dialogs.seen);
        // Reconnect was posted and attaches the device memory.
        ASSERT_TRUE(PumpUntil([] { return HasShelfNotice(SHELF_CHANGE_DEVICE_MEMORY_ATTACHED); }));
        EXPECT_NE(nullptr, view->GetShelf(SHELF_DEVICE_MEMORY));
        EXPECT_TRUE(SmartIconShown());
        view->ShowFrameMenu(0);
        EXPECT_FALSE(connectOffered) << "already connected";

        ASSERT_EQ("ok", device.Control("unplug"));
        ASSERT_TRUE(PumpUntil(
            [&] { return view->GetShelf(SHELF_DEVICE_MEMORY) == nullptr && GetRunningDeviceWorkers() == 0; }));
        CDeviceTestView::shelfNotices.clear();
    }
}

TEST_F(DeviceNoticesWindow, NoDialogWhileADialogOrMenuIsOpenOrTheBookshelfIsHiddenAndNoneOnceTheDeviceWent)
{
    CDeviceProcess device;
    ASSERT_TRUE(device.Start({"--card-state", "absent"}));
    // The bookshelf frame is the program's main window, which owns the dialogs.
    CWinApp app(u"Lectoria");
    Open();
    ASSERT_EQ(frame, app.m_pMainWnd);
    ASSERT_NE(nullptr, view->GetShelf(SHELF_DEVICE_MEMORY));
    view->PostMessage(UM_DEVICE_NOTICE, DEVICE_NOTICE_LOCKED, 0);
    view->PostMessage(UM_DEVICE_NOTICE, DEVICE_NOTICE_LOCKED, 0);
    PumpWindowEvents();
    ASSERT_EQ(2u, view->GetDeviceNotices().GetCount());

    // While a book is open the bookshelf is hidden: the notices wait.
    frame->ShowWindow(SW_HIDE);
    Idle();
    frame->ShowWindow(SW_SHOW);
    PumpWindowEvents();
    // A frame menu is open.
    CMenusSeen menus;
    SetMenuObserver(&menus);
    menus.onOpen = [&](const MenuInfo&) { Idle(); };
    view->ShowFrameMenu(1);
    EXPECT_TRUE(dialogs.seen.empty());
    EXPECT_EQ(2u, view->GetDeviceNotices().GetCount());

    // One dialog per idle moment; none over an open one.
    dialogs.onOpen = [&](const DialogInfo& d) {
        Idle();
        DialogClick(d.hwnd, IDCANCEL);
    };
    Idle();
    EXPECT_EQ(std::vector<UINT>{389}, dialogs.seen);
    EXPECT_EQ(1u, view->GetDeviceNotices().GetCount());
    Idle();
    EXPECT_EQ((std::vector<UINT>{389, 389}), dialogs.seen);
    EXPECT_EQ(0u, view->GetDeviceNotices().GetCount());
    Idle();
    EXPECT_EQ(2u, dialogs.seen.size());

    // A notice of a device that went by the next idle moment is dropped.
    view->PostMessage(UM_DEVICE_NOTICE, DEVICE_NOTICE_ON_BATTERY, 0);
    ASSERT_EQ("ok", device.Control("unplug"));
    ASSERT_TRUE(
        PumpUntil([&] { return view->GetShelf(SHELF_DEVICE_MEMORY) == nullptr && GetRunningDeviceWorkers() == 0; }));
    EXPECT_EQ(1u, view->GetDeviceNotices().GetCount());
    Idle();
    EXPECT_EQ(2u, dialogs.seen.size());
    EXPECT_EQ(0u, view->GetDeviceNotices().GetCount());
    // Closed as a window of the tests, not as the program's end.
    app.m_pMainWnd = nullptr;
    Close();
}

TEST_F(DeviceNoticesWindow, ReconnectWhileAnArrivalStillConnectsWaitsForItsWorker)
{
    CDeviceProcess device;
    Open();
    ASSERT_TRUE(device.Start({"--unplugged", "--card-state", "absent"}));
    ASSERT_TRUE(LinkListens(device));
    // The arrival's worker takes the device shelves' section, then waits for the link, which a
    // transaction of another thread holds a moment longer.
    CLockHeldElsewhere transaction(DeviceLinkLock, 300);
    ASSERT_EQ("ok", device.Control("plug"));
    ASSERT_TRUE(PumpUntil([] { return GetRunningDeviceWorkers() == 1; }));
    Sleep(100);
    transaction.Release();
    view->SendMessage(WM_COMMAND, ID_DEVICE_CONNECT, 0);
    // By the time the command is done, the worker's attach has been announced and answered.
    EXPECT_TRUE(HasShelfNotice(SHELF_CHANGE_DEVICE_MEMORY_ATTACHED));
    EXPECT_NE(nullptr, view->GetShelf(SHELF_DEVICE_MEMORY));
    EXPECT_EQ(0, GetRunningDeviceWorkers());
}

TEST_F(DeviceNoticesWindow, ClosingWhileDeviceWorkersRunWaitsForThemAndAnswersTheirNotices)
{
    CDeviceProcess device;
    ASSERT_TRUE(device.Start({"--card-state", "absent"}));
    Open();
    ASSERT_NE(nullptr, view->GetShelf(SHELF_DEVICE_MEMORY));
    // A long operation holds the device's storage lock until the view is being destroyed.
    CLockHeldElsewhere operation(DeviceStorageLock);
    int workersAtDestroy = -1;
    CDeviceTestView::onDestroy = [&] {
        workersAtDestroy = GetRunningDeviceWorkers();
        operation.Release();
    };
    // A removal waits for the lock; an arrival beside it (the link is connected) ends at once.
    view->PostMessage(UM_DEVICE_NOTICE, DEVICE_NOTICE_CHANGE, -1);
    view->PostMessage(UM_DEVICE_NOTICE, DEVICE_NOTICE_CHANGE, 0);
    ASSERT_TRUE(PumpUntil([] { return CDeviceTestView::deviceNotices >= 2 && GetRunningDeviceWorkers() == 1; }));
    const HWND hwnd = frame->GetSafeHwnd();
    frame->SendMessage(WM_CLOSE);
    PumpWindowEvents();
    EXPECT_FALSE(IsWindow(hwnd));
    frame = nullptr;
    view = nullptr;
    m_template.reset();
    EXPECT_EQ(1, workersAtDestroy);
    ASSERT_FALSE(CDeviceTestView::shelfNotices.empty());
    EXPECT_EQ(SHELF_CHANGE_DEVICE_MEMORY_DETACHED, CDeviceTestView::shelfNotices.back().bits);
    EXPECT_TRUE(CDeviceTestView::shelfNotices.back().duringDestroy) << "answered while the view waited";
    EXPECT_EQ(0, GetRunningDeviceWorkers());
    EXPECT_EQ(nullptr, GetDeviceWorkerEvent());
}

} // namespace
