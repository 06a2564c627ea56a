// The card-slot polling of the bookshelf view: the poll's conditions without windows; then the
// bookshelf window on the offscreen platform over a scratch data root, a test folder becoming the
// card volume: attached at the next tick and detached once gone, nothing while the bookshelf is
// hidden or the slot disabled, the settings dialog's choice, the wait for a running card worker
// before a settings change detaches and before the window goes, also while a device worker
// attaches the shelves of kvfdevice plugged in. With KVF_PICTURE_DIR set, the
// window with the card shelf is written there as cardpoll-attached.png.
#include "shelfui/EBManagementViewUseTimer.h"

#include "shelfui/DeviceNotices.h"
#include "shelfui/EBManagementFrame.h"
#include "shelfui/ShelfOperation.h"
#include "shelfui/tests/ScratchDataRoot.h"
#include "shelfui/tests/UiCall.h"

#include "app/AppEnvironment.h"
#include "shelf/BookShelfManager.h"
#include "shelf/FolioComm.h"
#include "shelf/tests/FolioLinkRoot.h"
#include "shelf/tests/support/ShelfTestSupport.h"
#include "ui/FPDriveSelection.h"

#include "platform/Drive.h"
#include "platform/Registry.h"
#include "platform/graphics/Bitmap.h"
#include "platform/window/Dialog.h"
#include "platform/window/WinApp.h"

#include "tests/support/TestFolder.h"
#include "tools/kvfdevice/tests/support/DeviceProcess.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

TEST(CardPollConditions, APollRunsOnlyWithAManagerItsTimerTheShelfShownTheSlotOnAndNoWorker)
{
    const SCardPollConditions all{TRUE, kCardPollTimerId, TRUE, FP_DRIVE_AUTOMATIC, TRUE};
    struct Case {
        const char* name;
        SCardPollConditions conditions;
        BOOL runs;
    };
    const Case cases[] = {
        {"all hold", all, TRUE},
        {"fixed drive", {TRUE, kCardPollTimerId, TRUE, FP_DRIVE_FIXED, TRUE}, TRUE},
        {"no manager", {FALSE, kCardPollTimerId, TRUE, FP_DRIVE_AUTOMATIC, TRUE}, FALSE},
        {"another timer", {TRUE, 0x8004, TRUE, FP_DRIVE_AUTOMATIC, TRUE}, FALSE},
        {"hidden (a book is open)", {TRUE, kCardPollTimerId, FALSE, FP_DRIVE_AUTOMATIC, TRUE}, FALSE},
        {"slot disabled", {TRUE, kCardPollTimerId, TRUE, FP_DRIVE_DISABLED, TRUE}, FALSE},
        {"a card worker runs", {TRUE, kCardPollTimerId, TRUE, FP_DRIVE_AUTOMATIC, FALSE}, FALSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.runs, CardPollMayRun(c.conditions));
    }
    EXPECT_EQ(0, CardDriveArgument(FP_DRIVE_AUTOMATIC, 'E'));
    EXPECT_EQ('E', CardDriveArgument(FP_DRIVE_FIXED, 'E'));
    EXPECT_EQ(static_cast<char>(0xFF), CardDriveArgument(FP_DRIVE_DISABLED, 'E'));
}

namespace {

class CPollTestDoc : public CDocument {
    DECLARE_DYNCREATE(CPollTestDoc)
};
IMPLEMENT_DYNCREATE(CPollTestDoc, CDocument)

// The view records the shelf notices it answers, whether its window is going, the workers that
// ran as it began to go, and what its manager still held and kept aside when the view went.
class CRecordingPollView : public CEBManagementViewUseTimer {
    DECLARE_DYNCREATE(CRecordingPollView)

public:
    ~CRecordingPollView() override
    {
        if (CBookShelfManager* manager = GetShelfManager()) {
            keptAtEnd = static_cast<int>(manager->GetKeptShelfCount());
            for (int i = 0; i < kShelfCount; ++i)
                shelvesAtEnd.push_back(manager->GetShelf(i) != nullptr);
        }
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == UM_SHELF_CHANGED)
            notices.push_back({wParam, destroying.load()});
        return CEBManagementViewUseTimer::WindowProc(message, wParam, lParam);
    }
    void OnDestroy() override
    {
        cardWorkerAtDestroy = IsCardWorkerRunning();
        deviceWorkersAtDestroy = GetRunningDeviceWorkers();
        destroying = true;
        CEBManagementViewUseTimer::OnDestroy();
    }

    struct Notice {
        WPARAM bits;
        bool whileDestroying;
    };
    static std::vector<Notice> notices;
    static std::atomic<bool> destroying;
    static int keptAtEnd;
    static std::vector<bool> shelvesAtEnd;
    static bool cardWorkerAtDestroy;
    static int deviceWorkersAtDestroy;
};
IMPLEMENT_DYNCREATE(CRecordingPollView, CEBManagementViewUseTimer)
std::vector<CRecordingPollView::Notice> CRecordingPollView::notices;
std::atomic<bool> CRecordingPollView::destroying{false};
int CRecordingPollView::keptAtEnd = -1;
std::vector<bool> CRecordingPollView::shelvesAtEnd;
bool CRecordingPollView::cardWorkerAtDestroy = false;
int CRecordingPollView::deviceWorkersAtDestroy = -1;

// Presses the settings dialog's buttons once it is open.
class CSettingsDriver : public CDialogObserver {
public:
    void OnDialogOpened(const DialogInfo& dialog) override
    {
        templateId = dialog.templateId;
        for (UINT id : clicks)
            DialogClick(dialog.hwnd, id);
    }
    std::vector<UINT> clicks;
    UINT templateId = 0;
};

// Holds a lock on a thread of its own, as a long operation on the card or a device transaction
// does, until the UI thread is seen serving sent messages while the condition holds.
class CLockHeldUntil {
public:
    CLockHeldUntil(CCriticalSection& held, std::function<bool()> released) : m_released(std::move(released))
    {
        m_thread = std::thread([this, &held] {
            CSingleLock lock(&held, TRUE);
            m_holding = true;
            bool done = false;
            while (!done) {
                m_caller.Run([&] { done = m_released(); });
                if (!done)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
        while (!m_holding)
            std::this_thread::yield();
    }
    ~CLockHeldUntil() { m_thread.join(); }

private:
    std::function<bool()> m_released;
    CUiCaller m_caller;
    std::atomic<bool> m_holding{false};
    std::thread m_thread;
};

class CardSlotPolling : public testing::Test {
protected:
    void SetUp() override
    {
        CFolioComm::Instance(FolioLinkRoot().c_str());
        const std::string books = UseScratchDataRoot(m_folder, FP_DRIVE_AUTOMATIC);
        ASSERT_FALSE(books.empty());
        WriteTestBook(books + "DISK0001.kvf", "DISK0001");
        CRecordingPollView::notices.clear();
        CRecordingPollView::destroying = false;
        CRecordingPollView::keptAtEnd = -1;
        CRecordingPollView::shelvesAtEnd.clear();
        CRecordingPollView::cardWorkerAtDestroy = false;
        CRecordingPollView::deviceWorkersAtDestroy = -1;
    }
    void TearDown() override
    {
        Close();
        SetDialogObserver(nullptr);
        RemoveCard();
        SetRegistryFolders(nullptr, nullptr);
    }
    // A folder with the card layout and a book becomes a removable volume.
    void InsertCard()
    {
        m_card = m_folder.File("card");
        fs::create_directories(m_card + "/EBOOK/KOVA/BOOK");
        std::FILE* marker = std::fopen((m_card + "/FLASHPOD.IND").c_str(), "w");
        ASSERT_NE(marker, nullptr);
        std::fclose(marker);
        WriteTestBook(m_card + "/EBOOK/KOVA/BOOK/CARD0001.kvf", "CARD0001", 64, "たけくらべ");
        ASSERT_NE(0, AddFolderVolume(m_card, "CARD"));
    }
    void RemoveCard()
    {
        if (!m_card.empty())
            RemoveFolderVolume(m_card);
    }
    void Open()
    {
        m_template = std::make_unique<CSingleDocTemplate>(
            128, RUNTIME_CLASS(CPollTestDoc), RUNTIME_CLASS(CEBManagementFrame), RUNTIME_CLASS(CRecordingPollView));
        CDocument* doc = m_template->OpenDocumentFile(nullptr, FALSE);
        ASSERT_NE(doc, nullptr);
        POSITION pos = doc->GetFirstViewPosition();
        view = dynamic_cast<CRecordingPollView*>(doc->GetNextView(pos));
        ASSERT_NE(view, nullptr);
        frame = dynamic_cast<CEBManagementFrame*>(view->GetParentFrame());
        ASSERT_NE(frame, nullptr);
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
    void Show(bool shown = true)
    {
        frame->ShowWindow(shown ? SW_SHOW : SW_HIDE);
        PumpWindowEvents();
    }
    // One poll, and the worker it started (if any) run to its end with its notice answered.
    void Tick()
    {
        view->SendMessage(WM_TIMER, kCardPollTimerId, 0);
        WaitForCardWorker();
    }
    static void WaitForCardWorker()
    {
        for (int i = 0; i < 2000 && CEBManagementViewUseTimer::IsCardWorkerRunning(); ++i) {
            PumpWindowEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        PumpWindowEvents();
        ASSERT_FALSE(CEBManagementViewUseTimer::IsCardWorkerRunning());
    }
    CBookShelf* CardShelf() const { return view->GetShelf(SHELF_PC_CARD); }
    size_t NoticesWith(WPARAM bits) const
    {
        size_t n = 0;
        for (const auto& notice : CRecordingPollView::notices)
            n += (notice.bits & bits) != 0;
        return n;
    }
    void SavePicture(const std::string& name)
    {
        const char* folder = std::getenv("KVF_PICTURE_DIR");
        if (folder == nullptr)
            return;
        PumpWindowEvents();
        auto picture = CaptureWindowPicture(frame->GetSafeHwnd());
        ASSERT_NE(picture, nullptr);
        fs::create_directories(folder);
        picture->SavePng(std::string(folder) + "/cardpoll-" + name + ".png");
    }

    CEBManagementFrame* frame = nullptr;
    CRecordingPollView* view = nullptr;

private:
    TestFolder m_folder;
    std::string m_card;
    std::unique_ptr<CSingleDocTemplate> m_template;
};

} // namespace

TEST_F(CardSlotPolling, ACardVolumeAttachesAtTheNextTickAndItsRemovalDetachesIt)
{
    Open();
    EXPECT_EQ(kCardPollTimerId, view->GetPollTimerId());
    Show();
    Tick();
    EXPECT_EQ(nullptr, CardShelf()) << "no card in the slot";

    InsertCard();
    Tick();
    ASSERT_NE(nullptr, CardShelf());
    EXPECT_EQ(1u, NoticesWith(SHELF_CHANGE_CARD_ATTACHED));
    EXPECT_TRUE(view->GetShelfIcon(SHELF_PC_CARD).IsWindowVisible()) << "the PC card's icon";
    SavePicture("attached");
    Tick();
    EXPECT_EQ(1u, NoticesWith(SHELF_CHANGE_CARD_ATTACHED)) << "a card still there is left alone";

    RemoveCard();
    Tick();
    EXPECT_EQ(nullptr, CardShelf());
    EXPECT_EQ(1u, NoticesWith(SHELF_CHANGE_CARD_DETACHED));
    EXPECT_EQ(0u, view->GetShelfManager()->GetKeptShelfCount()) << "the notice was answered";
}

TEST_F(CardSlotPolling, ACardInsertedWhileTheBookshelfIsHiddenAttachesOnceItShowsAgain)
{
    Open();
    Show(false);
    InsertCard();
    Tick();
    Tick();
    EXPECT_EQ(nullptr, CardShelf());
    EXPECT_TRUE(CRecordingPollView::notices.empty());
    Show();
    Tick();
    EXPECT_NE(nullptr, CardShelf());
}

TEST_F(CardSlotPolling, TheDisabledSlotIgnoresEveryTickAndAFixedDriveWithoutACardStartsNoWorker)
{
    CAppEnvironment::Instance()->SetCardSlotSettings(FP_DRIVE_DISABLED, 'Z');
    InsertCard();
    Open();
    Show();
    EXPECT_EQ(nullptr, CardShelf()) << "no card shelf is made for a disabled slot";
    Tick();
    EXPECT_EQ(nullptr, CardShelf());
    EXPECT_TRUE(CRecordingPollView::notices.empty());

    // A fixed drive letter with no volume.
    view->OnFPSettingsChanged(FP_DRIVE_FIXED, 'Y');
    Tick();
    EXPECT_FALSE(CEBManagementViewUseTimer::IsCardWorkerRunning());
    EXPECT_EQ(nullptr, CardShelf());
}

TEST_F(CardSlotPolling, TheSameSettingsKeepTheCardShelfAndOthersDetachIt)
{
    InsertCard();
    Open();
    Show();
    ASSERT_NE(nullptr, CardShelf()) << "found when the window was made";
    ASSERT_EQ(FP_DRIVE_AUTOMATIC, view->GetCardSlotOption());
    const char letter = view->GetCardSlotLetter();
    struct Case {
        const char* name;
        DWORD option;
        char letter;
        bool keeps;
    };
    const Case cases[] = {
        {"the same", FP_DRIVE_AUTOMATIC, letter, true},
        {"another letter", FP_DRIVE_AUTOMATIC, 'E', false},
        {"a fixed drive", FP_DRIVE_FIXED, letter, false},
        {"disabled", FP_DRIVE_DISABLED, letter, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view->OnFPSettingsChanged(c.option, c.letter);
        EXPECT_EQ(c.keeps, CardShelf() != nullptr);
        EXPECT_EQ(c.option, view->GetCardSlotOption());
        // Back to detecting, and the next tick finds the card again.
        view->OnFPSettingsChanged(FP_DRIVE_AUTOMATIC, letter);
        Tick();
        ASSERT_NE(nullptr, CardShelf());
    }
    // Choosing the disabled slot again still detaches.
    view->OnFPSettingsChanged(FP_DRIVE_DISABLED, letter);
    view->OnFPSettingsChanged(FP_DRIVE_DISABLED, letter);
    EXPECT_EQ(nullptr, CardShelf());
}

TEST_F(CardSlotPolling, TheSettingsCommandOpensTheCardSlotDialogWhoseChoiceTheViewTakes)
{
    InsertCard();
    Open();
    Show();
    ASSERT_NE(nullptr, CardShelf());
    CSettingsDriver driver;
    driver.clicks = {1038, IDOK}; // the card slot off
    SetDialogObserver(&driver);
    view->SendMessage(WM_COMMAND, ID_FP_SETTINGS);
    SetDialogObserver(nullptr);
    EXPECT_EQ(IDD_FP_SETTINGS, driver.templateId);
    EXPECT_EQ(FP_DRIVE_DISABLED, view->GetCardSlotOption());
    EXPECT_EQ(nullptr, CardShelf());
    DWORD option = 0, letter = 0;
    ASSERT_TRUE(CAppEnvironment::Instance()->GetCardSlotSettings(&option, &letter));
    EXPECT_EQ(FP_DRIVE_DISABLED, option);
}

// The worker that detaches a removed card waits behind a long operation on the card; the
// settings change meanwhile waits for it, answering its notice, before it detaches anything.
TEST_F(CardSlotPolling, ASettingsChangeWaitsForARunningCardWorkerAndAnswersItsNotice)
{
    InsertCard();
    Open();
    Show();
    ASSERT_NE(nullptr, CardShelf());
    RemoveCard();
    std::atomic<bool> changing{false};
    {
        CLockHeldUntil operation(CardStorageLock, [&] { return changing.load(); });
        view->SendMessage(WM_TIMER, kCardPollTimerId, 0);
        ASSERT_TRUE(CEBManagementViewUseTimer::IsCardWorkerRunning());
        changing = true;
        view->OnFPSettingsChanged(FP_DRIVE_DISABLED, 'Z');
        EXPECT_FALSE(CEBManagementViewUseTimer::IsCardWorkerRunning()) << "the worker ended first";
        WaitForCardWorker();
    }
    EXPECT_EQ(nullptr, CardShelf());
    EXPECT_EQ(1u, NoticesWith(SHELF_CHANGE_CARD_DETACHED)) << "detached once, by the worker";
    EXPECT_EQ(0u, view->GetShelfManager()->GetKeptShelfCount()) << "its notice was answered in time";
}

TEST_F(CardSlotPolling, ClosingWhileACardWorkerRunsWaitsForItAndAnswersItsNotice)
{
    InsertCard();
    Open();
    Show();
    ASSERT_NE(nullptr, CardShelf());
    RemoveCard();
    {
        CLockHeldUntil operation(CardStorageLock, [] { return CRecordingPollView::destroying.load(); });
        view->SendMessage(WM_TIMER, kCardPollTimerId, 0);
        ASSERT_TRUE(CEBManagementViewUseTimer::IsCardWorkerRunning());
        Close();
    }
    ASSERT_EQ(1u, CRecordingPollView::notices.size());
    EXPECT_EQ(SHELF_CHANGE_CARD_DETACHED, CRecordingPollView::notices[0].bits);
    EXPECT_TRUE(CRecordingPollView::notices[0].whileDestroying);
    EXPECT_EQ(0, CRecordingPollView::keptAtEnd) << "the detached shelf's notice was answered";
}

// The card worker attaching a card and the device worker attaching the shelves of the device
// plugged in both run when the window goes. The card worker's notice can only be answered once the
// UI thread serves sent messages again, in the close; the device worker waits for the link, which
// a transaction of another thread holds until the view is going and the card worker has ended, so
// that the close must still wait for the device worker after the card worker's end. Both notices
// are answered while the view waits.
TEST_F(CardSlotPolling, ClosingWhileACardWorkerAndADeviceWorkerRunWaitsForBothAndAnswersBothNotices)
{
    CDeviceProcess device;
    Open();
    Show();
    ASSERT_TRUE(device.Start({"--unplugged"}));
    // Window events are pumped until the condition holds, for ten seconds at most.
    const auto pumpUntil = [](const std::function<bool()>& condition) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!condition() && std::chrono::steady_clock::now() < until) {
            PumpWindowEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return condition();
    };
    // The link has had the device's first notice, so that the plug-in is reported as an arrival.
    ASSERT_TRUE(pumpUntil(
        [&] { return ReadFileBytes(device.Folder().File("trace")).find("device notice") != std::string::npos; }));
    {
        CLockHeldUntil transaction(DeviceLinkLock, [] {
            return CRecordingPollView::destroying.load() && !CEBManagementViewUseTimer::IsCardWorkerRunning();
        });
        ASSERT_EQ("ok", device.Control("plug"));
        ASSERT_TRUE(pumpUntil([] { return GetRunningDeviceWorkers() == 1; }));
        // No window events are handled from the card's poll to the close.
        InsertCard();
        view->SendMessage(WM_TIMER, kCardPollTimerId, 0);
        ASSERT_TRUE(CEBManagementViewUseTimer::IsCardWorkerRunning());
        Close();
    }
    EXPECT_TRUE(CRecordingPollView::cardWorkerAtDestroy);
    EXPECT_EQ(1, CRecordingPollView::deviceWorkersAtDestroy);
    const WPARAM deviceShelves = SHELF_CHANGE_DEVICE_MEMORY_ATTACHED | SHELF_CHANGE_DEVICE_CARD_ATTACHED;
    ASSERT_EQ(2u, CRecordingPollView::notices.size());
    EXPECT_EQ(SHELF_CHANGE_CARD_ATTACHED, CRecordingPollView::notices[0].bits);
    EXPECT_EQ(deviceShelves, CRecordingPollView::notices[1].bits);
    EXPECT_TRUE(CRecordingPollView::notices[0].whileDestroying);
    EXPECT_TRUE(CRecordingPollView::notices[1].whileDestroying) << "answered after the card worker's end";
    // Both attaches were done before the manager went, with it, and nothing was kept aside.
    ASSERT_EQ(static_cast<size_t>(kShelfCount), CRecordingPollView::shelvesAtEnd.size());
    EXPECT_TRUE(CRecordingPollView::shelvesAtEnd[SHELF_PC_CARD]);
    EXPECT_TRUE(CRecordingPollView::shelvesAtEnd[SHELF_DEVICE_MEMORY]);
    EXPECT_TRUE(CRecordingPollView::shelvesAtEnd[SHELF_DEVICE_CARD]);
    EXPECT_EQ(0, CRecordingPollView::keptAtEnd);
    EXPECT_EQ(0, GetRunningDeviceWorkers());
    EXPECT_EQ(nullptr, GetDeviceWorkerEvent());
    CFolioComm::Instance(FolioLinkRoot().c_str())->DisconnectDevice();
}
