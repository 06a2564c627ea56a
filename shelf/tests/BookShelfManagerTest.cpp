// The shelf manager with a notice window on a UI thread of its own and kvfdevice as the device:
// no notice while it is made, the device's shelves attached and detached with their bits, the
// device's card taken out, a window that hangs, a card detach while the UI thread handles another
// notice; the card in the PC's card slot over folders given as volumes; the memo files pruned;
// bookmarks found on the PC shelves.
#include "shelf/BookShelfManager.h"

#include "shelf/BookShelf.h"
#include "shelf/FolioComm.h"
#include "shelf/MgrTblFile.h"
#include "shelf/tests/FolioLinkRoot.h"
#include "shelf/tests/NoticeWindow.h"
#include "shelf/tests/support/ShelfTestSupport.h"
#include "tools/kvfdevice/tests/support/DeviceProcess.h"

#include "platform/Clock.h"
#include "platform/Drive.h"
#include "platform/Errors.h"
#include "platform/FileFaults.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Notices = std::vector<WPARAM>;

class ShelfManager : public testing::Test {
protected:
    ShelfManager() { link = CFolioComm::Instance(FolioLinkRoot().c_str()); }
    void TearDown() override
    {
        manager.reset();
        link->DisconnectDevice();
        for (const std::string& folder : volumes)
            RemoveFolderVolume(folder);
        CBookShelfManager::SetMediaTypeQuery(nullptr);
    }
    void Make(char cardDrive = 0)
    {
        manager = std::make_unique<CBookShelfManager>(pc.Path().c_str(), window.Hwnd(), cardDrive);
    }
    // A folder given as a removable volume, with the card's marker file when asked; its letter.
    char AddVolume(const std::string& name, bool marker)
    {
        const std::string folder = pc.File("volumes/" + name);
        fs::create_directories(folder);
        if (marker)
            WriteWholeFile(folder + "/FLASHPOD.IND", "");
        volumes.push_back(folder);
        return AddFolderVolume(folder);
    }
    CBookShelf* Shelf(int index) { return manager->GetShelf(index); }

    CFolioComm* link = nullptr;
    TestFolder pc;
    CNoticeWindow window;
    std::vector<std::string> volumes;
    std::unique_ptr<CBookShelfManager> manager;
};

class DeviceShelfManager : public ShelfManager {
protected:
    bool Start(const std::vector<std::string>& options)
    {
        link->DisconnectDevice();
        if (!device.Start(options))
            return false;
        Make();
        return true;
    }
    CDeviceProcess device;
};

} // namespace

TEST_F(DeviceShelfManager, TheDevicesShelvesComeAndGoWithTheirNotices)
{
    const struct {
        const char* cardState;
        WPARAM attached;
        WPARAM detached;
    } cases[] = {{"absent", 0x100, 0x200}, {"present", 0x500, 0xA00}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cardState);
        manager.reset();
        device.Stop();
        ASSERT_TRUE(Start({"--card-state", c.cardState}));
        EXPECT_EQ(Notices(), window.Take()) << "no notice while the manager is made";
        ASSERT_NE(nullptr, Shelf(SHELF_DEVICE_MEMORY));
        EXPECT_EQ(c.attached == 0x500, Shelf(SHELF_DEVICE_CARD) != nullptr);
        for (int index : {SHELF_PC_DISK, SHELF_SMART})
            EXPECT_NE(nullptr, Shelf(index)) << index;
        for (int index : {-1, 5})
            EXPECT_EQ(nullptr, Shelf(index)) << index;
        EXPECT_EQ(nullptr, Shelf(SHELF_PC_CARD));

        // While the window handles the detach, the shelves are gone from the manager and the
        // ones it still holds are whole; they are deleted after.
        CBookShelf* memory = Shelf(SHELF_DEVICE_MEMORY);
        CBookShelf* card = Shelf(SHELF_DEVICE_CARD);
        std::atomic<int> checked{0};
        window.SetCheck([&](WPARAM bits) {
            if (bits & 0x200) {
                EXPECT_EQ(nullptr, manager->GetShelf(SHELF_DEVICE_MEMORY));
                EXPECT_EQ(nullptr, manager->GetShelf(SHELF_DEVICE_CARD));
                EXPECT_EQ(0, memory->CountVisibleBooks());
                if (card) {
                    EXPECT_EQ(0, card->CountVisibleBooks());
                }
                ++checked;
            }
        });
        ASSERT_EQ("ok", device.Control("unplug"));
        manager->OnDeviceChange(1);
        EXPECT_EQ(Notices{c.detached}, window.Take());
        EXPECT_EQ(1, checked.load());
        EXPECT_EQ(0u, manager->GetKeptShelfCount());
        window.SetCheck(nullptr);
        manager->OnDeviceChange(1);
        EXPECT_EQ(Notices(), window.Take()) << "nothing left to detach";

        manager->OnDeviceChange(0);
        EXPECT_EQ(Notices(), window.Take()) << "still unplugged";
        ASSERT_EQ("ok", device.Control("plug"));
        manager->OnDeviceChange(0);
        EXPECT_EQ(Notices{c.attached}, window.Take());
        manager->AttachDeviceShelves(); // the Reconnect command while connected
        EXPECT_EQ(Notices(), window.Take());
        EXPECT_NE(nullptr, Shelf(SHELF_DEVICE_MEMORY));
    }
}

TEST_F(DeviceShelfManager, TheCardTakenOutOfTheDeviceIsDroppedOnce)
{
    ASSERT_TRUE(Start({}));
    ASSERT_NE(nullptr, Shelf(SHELF_DEVICE_CARD));
    manager->DropDeviceCardShelf();
    EXPECT_EQ(Notices(), window.Take()) << "the card is still in";

    ASSERT_EQ("ok", device.Control("card absent"));
    TestRecordTexts texts;
    tag_MgrContentsTbl* record = MakeTestRecord(texts);
    EXPECT_EQ(DEVICE_RESULT_CARD_MISSING, link->DeleteDeviceBook(1, record));
    FreeRecordList(record);
    ASSERT_EQ(DEVICE_LINK_NO_CARD, CFolioComm::GetDeviceLinkState());
    manager->DropDeviceCardShelf();
    EXPECT_EQ(Notices{0x800}, window.Take());
    EXPECT_EQ(nullptr, Shelf(SHELF_DEVICE_CARD));
    EXPECT_NE(nullptr, Shelf(SHELF_DEVICE_MEMORY));
    manager->DropDeviceCardShelf();
    EXPECT_EQ(Notices(), window.Take());
    // Unplugged now, the memory shelf goes alone.
    manager->OnDeviceChange(1);
    EXPECT_EQ(Notices{0x200}, window.Take());
}

// The window hangs in its handler: the notice gives up after 5000 ms, and the shelf it announced
// stays whole for the window until the manager ends.
TEST_F(DeviceShelfManager, AHungWindowMeetsTheTimeOutAndTouchesNoFreedShelf)
{
    ASSERT_TRUE(Start({"--card-state", "absent"}));
    CBookShelf* memory = Shelf(SHELF_DEVICE_MEMORY);
    ASSERT_NE(nullptr, memory);
    std::atomic<bool> woke{false};
    window.SetCheck([&](WPARAM) {
        Sleep(5600);
        // The window goes on with the shelf it listed.
        EXPECT_EQ(0, memory->CountVisibleBooks());
        EXPECT_EQ(SHELF_OK, memory->GetShelfStatus());
        woke = true;
    });
    const auto start = std::chrono::steady_clock::now();
    manager->DetachDeviceShelves();
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    EXPECT_GE(waited.count(), 4900);
    EXPECT_LT(waited.count(), 5600);
    EXPECT_EQ(1u, manager->GetKeptShelfCount());
    EXPECT_EQ(nullptr, Shelf(SHELF_DEVICE_MEMORY));
    while (!woke)
        Sleep(10);
    window.SetCheck(nullptr);
    EXPECT_EQ(Notices{0x200}, window.Take());
}

TEST_F(DeviceShelfManager, ACardDetachWhileTheUiThreadHandlesANoticeEnds)
{
    const char letter = AddVolume("card", true);
    ASSERT_NE(0, letter);
    ASSERT_TRUE(Start({"--card-state", "absent"}));
    ASSERT_NE(nullptr, Shelf(SHELF_PC_CARD));
    manager->OnDeviceChange(1);
    ASSERT_EQ(Notices{0x200}, window.Take());

    std::atomic<bool> inNotice{false};
    std::atomic<bool> detachStarted{false};
    window.SetCheck([&](WPARAM bits) {
        if (bits != 0x100)
            return;
        inNotice = true;
        // The card worker detaches while this notice is handled; the window reads the shelves.
        while (!detachStarted)
            Sleep(1);
        Sleep(200);
        (void)manager->GetShelf(SHELF_PC_CARD);
        (void)manager->GetShelf(SHELF_DEVICE_MEMORY);
    });
    std::thread deviceWorker([&] { manager->OnDeviceChange(0); });
    while (!inNotice)
        Sleep(1);
    std::thread cardWorker([&] {
        detachStarted = true;
        manager->DetachCardShelf();
    });
    deviceWorker.join();
    cardWorker.join();
    window.SetCheck(nullptr);
    EXPECT_EQ((Notices{0x100, 0x8}), window.Take());
    EXPECT_EQ(nullptr, Shelf(SHELF_PC_CARD));
    EXPECT_NE(nullptr, Shelf(SHELF_DEVICE_MEMORY));
    EXPECT_EQ(0u, manager->GetKeptShelfCount());
}

TEST_F(ShelfManager, CardDrivesOverFolderVolumes)
{
    const char plain = AddVolume("plain", false);
    ASSERT_NE(0, plain);
    Make(plain);
    EXPECT_EQ(0, manager->GetCardDrive());
    EXPECT_EQ(nullptr, Shelf(SHELF_PC_CARD));
    EXPECT_FALSE(CBookShelfManager::IsCardLayoutPresent(plain));
    EXPECT_FALSE(CBookShelfManager::IsCardLayoutPresent(0));

    // The card's index file alone is the layout too.
    const char indexed = AddVolume("indexed", false);
    WriteWholeFile(volumes.back() + "/FPTARN/QUILLO/BOOKLIST/MgrTbl.dat", "");
    EXPECT_TRUE(CBookShelfManager::IsCardLayoutPresent(indexed));
    manager.reset();
    Make(indexed);
    EXPECT_EQ(indexed, manager->GetCardDrive());
    ASSERT_NE(nullptr, Shelf(SHELF_PC_CARD));
    EXPECT_EQ(Notices(), window.Take());

    manager->DetachCardShelf();
    EXPECT_EQ(Notices{0x8}, window.Take());
    EXPECT_EQ(nullptr, Shelf(SHELF_PC_CARD));
    manager->DetachCardShelf();
    EXPECT_EQ(Notices(), window.Take());
    manager->AttachCardShelf();
    EXPECT_EQ(Notices{0x4}, window.Take());
    EXPECT_NE(nullptr, Shelf(SHELF_PC_CARD));
    manager->AttachCardShelf(); // already there
    EXPECT_EQ(Notices(), window.Take());

    // SetCardDrive with a letter makes the card's folder; without a volume it cannot.
    EXPECT_TRUE(manager->SetCardDrive(plain));
    EXPECT_TRUE(fs::is_directory(volumes[0] + "/FPTARN"));
    EXPECT_TRUE(manager->SetCardDrive(plain)); // it exists
    EXPECT_EQ(plain, manager->GetCardDrive());
    EXPECT_FALSE(manager->SetCardDrive('Y'));
    // 0 looks for a card: the indexed volume has the layout.
    EXPECT_TRUE(manager->SetCardDrive(0));
    EXPECT_EQ(indexed, manager->GetCardDrive());
    RemoveFolderVolume(volumes[1]);
    EXPECT_FALSE(manager->SetCardDrive(0));
    EXPECT_EQ(0, manager->GetCardDrive());
    manager->DetachCardShelf();
    window.Take();
    manager->AttachCardShelf(); // no card drive: no shelf
    EXPECT_EQ(nullptr, Shelf(SHELF_PC_CARD));
    EXPECT_EQ(Notices(), window.Take());
}

namespace {

char g_floppy = 0;
DWORD g_floppyType = 0;
DWORD FloppyAt(char letter) { return letter == g_floppy ? g_floppyType : 0; }

} // namespace

TEST_F(ShelfManager, AFloppyDriveIsNoCardAndAnUnaskableDriveIs)
{
    const std::pair<DWORD, int> classes[] = {{0, 0},   {1, 525}, {2, 350}, {3, 350}, {5, 350},
                                             {6, 525}, {11, 2},  {12, 7},  {13, 0},  {10, 525}};
    const char card = AddVolume("card", true);
    ASSERT_NE(0, card);
    g_floppy = card;
    CBookShelfManager::SetMediaTypeQuery(&FloppyAt);
    for (const auto& [type, mediaClass] : classes) {
        g_floppyType = type;
        EXPECT_EQ(mediaClass, CBookShelfManager::GetMediaClass(card - 'A' + 1)) << type;
    }
    EXPECT_EQ(0, CBookShelfManager::GetMediaClass(0));
    EXPECT_EQ(0, CBookShelfManager::GetMediaClass(27));

    for (const auto& [type, found] : {std::pair<DWORD, bool>{3, false}, {0, true}, {11, true}, {12, false}}) {
        SCOPED_TRACE(type);
        g_floppyType = type;
        manager.reset();
        Make();
        EXPECT_EQ(found ? card : 0, manager->GetCardDrive());
        EXPECT_EQ(found, Shelf(SHELF_PC_CARD) != nullptr);
    }
    // The drive layer's own answer for a folder volume: its medium cannot be asked.
    CBookShelfManager::SetMediaTypeQuery(nullptr);
    EXPECT_EQ(0, CBookShelfManager::GetMediaClass(card - 'A' + 1));
}

TEST_F(ShelfManager, PruningKeepsTheFiveNewestMemoFiles)
{
    const std::string folder = pc.File("DATA/READER/FP-R/KVF") + "/";
    fs::create_directories(folder);
    const auto now = fs::file_time_type::clock::now();
    // Written in an order unlike their times.
    const int ages[] = {3, 6, 0, 5, 1, 4, 2};
    for (int i = 0; i < 7; ++i) {
        const std::string path = folder + "BOOK000" + std::to_string(i) + ".ant";
        WriteWholeFile(path, "memo");
        fs::last_write_time(path, now - std::chrono::hours(ages[i]));
    }
    WriteWholeFile(folder + "NOTMEMO.txt", "");
    fs::last_write_time(folder + "NOTMEMO.txt", now - std::chrono::hours(9));
    Make(); // made, the manager prunes its two folders
    EXPECT_EQ((std::vector<std::string>{"BOOK0000.ant", "BOOK0002.ant", "BOOK0004.ant", "BOOK0005.ant", "BOOK0006.ant",
                                        "NOTMEMO.txt"}),
              FolderEntries(folder));

    // A status that cannot be read stops it before anything goes.
    const std::string other = pc.File("other") + "/";
    fs::create_directories(other);
    for (int i = 0; i < 7; ++i)
        WriteWholeFile(other + std::to_string(i) + ".ant", "memo");
    // A file listed and gone before its status is read (the card pulled out meanwhile).
    {
        FileFaultPlan plan;
        plan.ops = FILE_FAULT_OPEN;
        plan.nth = 1;
        plan.error = ERROR_SUCCESS;
        plan.action = [&](FileFaultOp, const char* path) {
            const std::string opened = fs::path(path).filename().string();
            fs::remove(other + (opened == "6.ant" ? "5.ant" : "6.ant"));
        };
        CFileFaultInjector injector(plan);
        CBookShelfManager::PruneAntFiles(CString(other.c_str()));
        EXPECT_TRUE(injector.HasTriggered());
    }
    EXPECT_EQ(6u, FolderEntries(other).size());
    CBookShelfManager::PruneAntFiles(CString(other.c_str()));
    EXPECT_EQ(5u, FolderEntries(other).size());
    CBookShelfManager::PruneAntFiles(CString(pc.File("missing/").c_str()));
}

TEST_F(ShelfManager, BookmarksAreFoundOnTheirShelfFirstAndOnlyInTheSameFile)
{
    const char card = AddVolume("card", true);
    ASSERT_NE(0, card);
    const std::string pcBook = pc.File("DATA/EBOOK/KOVA/BOOK/BOOK0001.kvf");
    const std::string cardBook = volumes[0] + "/EBOOK/KOVA/BOOK/BOOK0001.kvf";
    fs::create_directories(fs::path(pcBook).parent_path());
    fs::create_directories(fs::path(cardBook).parent_path());
    WriteTestBook(pcBook, "BOOK0001");
    fs::copy_file(pcBook, cardBook);
    Make(card);
    ASSERT_NE(nullptr, Shelf(SHELF_PC_CARD));
    CBookmarkHistoryFile* history = CBookmarkHistoryFile::Instance();
    ASSERT_EQ(&manager->GetBookmarkHistory(), history);
    EXPECT_EQ(Shelf(SHELF_PC_DISK), history->GetHardDiskShelf());
    EXPECT_EQ(Shelf(SHELF_PC_CARD), history->GetCardShelf());

    tag_MgrContentsTbl* onCard = Shelf(SHELF_PC_CARD)->GetRecords();
    tag_MgrContentsTbl* onPc = Shelf(SHELF_PC_DISK)->GetRecords();
    ASSERT_NE(nullptr, onCard);
    ASSERT_NE(nullptr, onPc);
    // The window sets each record's checksum before the book is opened.
    onCard->checksum = GetBookFileChecksum(cardBook.c_str());
    onPc->checksum = GetBookFileChecksum(pcBook.c_str());
    history->AddHistoryEntry(*onPc, CKVFBookmark());
    history->AddHistoryEntry(*onCard, CKVFBookmark());
    const CBookmarkHistoryRecord* cardEntry = history->GetEntry(0);
    const CBookmarkHistoryRecord* pcEntry = history->GetEntry(1);
    CBookShelf* shelf = nullptr;
    tag_MgrContentsTbl* record = nullptr;
    ASSERT_EQ(1, history->FindHistoryBook(cardEntry, &shelf, &record));
    EXPECT_EQ(Shelf(SHELF_PC_CARD), shelf);
    EXPECT_EQ(onCard, record);
    ASSERT_EQ(1, history->FindHistoryBook(pcEntry, &shelf, &record));
    EXPECT_EQ(Shelf(SHELF_PC_DISK), shelf);

    // The card's copy changed: the same book on the PC disk is the one bookmarked.
    WriteTestBook(cardBook, "BOOK0001", 500);
    ASSERT_EQ(1, history->FindHistoryBook(cardEntry, &shelf, &record));
    EXPECT_EQ(Shelf(SHELF_PC_DISK), shelf);
    EXPECT_EQ(onPc, record);
    WriteTestBook(pcBook, "BOOK0001", 700);
    EXPECT_EQ(0, history->FindHistoryBook(cardEntry, &shelf, &record));
    EXPECT_EQ(0, history->FindHistoryBook(pcEntry, &shelf, &record));

    manager.reset();
    EXPECT_EQ(nullptr, CBookmarkHistoryFile::Instance());
}
