// The device link's connection against kvfdevice: the clock's answers, the index download into
// the two local folders, the state it leaves, the notices it posts, a device that goes away in
// the middle, and the arrival and removal notices of the device-control library.
#include "shelf/FolioComm.h"

#include "shelf/tests/FolioLinkRoot.h"

#include "device/DevCtl.h"
#include "platform/Clock.h"
#include "tools/kvfdevice/tests/support/DeviceProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <utility>

namespace fs = std::filesystem;

namespace {

// A window of the test thread that keeps the device notices it receives.
class CNoticeWindow : public CMessageWindow {
public:
    CNoticeWindow() { CreateMessageWindow(); }
    ~CNoticeWindow() override { DestroyWindow(); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == UM_DEVICE_NOTICE)
            notices.emplace_back(static_cast<int>(wParam), static_cast<int>(lParam));
        return CMessageWindow::WindowProc(message, wParam, lParam);
    }
    // Handles what was posted; with count, waits (a few seconds at most) until that many came.
    std::vector<std::pair<int, int>> Take(size_t count = 0)
    {
        for (int round = 0; round < 500; ++round) {
            MSG msg;
            while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessage(&msg);
            if (notices.size() >= count)
                break;
            Sleep(10);
        }
        return std::exchange(notices, {});
    }

    std::vector<std::pair<int, int>> notices;
};

class FolioCommTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        link = CFolioComm::Instance(FolioLinkRoot().c_str());
        link->DisconnectDevice();
        link->SetDeviceNoticeWindow(window.m_hWnd);
        memoryIndex = link->GetMemoryIndexFolder().str();
        cardIndex = link->GetCardIndexFolder().str();
    }
    void TearDown() override
    {
        link->DisconnectDevice();
        link->SetDeviceNoticeWindow(nullptr);
    }

    CDeviceProcess device;
    CNoticeWindow window;
    CFolioComm* link = nullptr;
    std::string memoryIndex;
    std::string cardIndex;
};

TEST_F(FolioCommTest, ConnectSetsTheStateFromTheClockAndTheIndexReply)
{
    ASSERT_TRUE(device.Start({"--memory-capacity", "100000"}));
    EXPECT_EQ(link->GetMemoryIndexFolder().str(), FolioLinkRoot() + "/DATA/TEMP/QUILLO_RAM/");
    const struct {
        const char* setup;
        int state;
        std::vector<std::pair<int, int>> notices;
    } cases[] = {
        {"clock -1", DEVICE_LINK_CARD, {{DEVICE_NOTICE_CARD_INSIDE, 0}}},
        {"clock 7", DEVICE_LINK_NOT_CONNECTED, {}},
        {"clock 0", DEVICE_LINK_CARD, {{DEVICE_NOTICE_CARD_INSIDE, 0}}},
        {"mode locked", DEVICE_LINK_NOT_CONNECTED, {{DEVICE_NOTICE_LOCKED, 0}}},
        {"mode battery", DEVICE_LINK_NOT_CONNECTED, {{DEVICE_NOTICE_ON_BATTERY, 0}}},
        {"mode normal", DEVICE_LINK_CARD, {{DEVICE_NOTICE_CARD_INSIDE, 0}}},
        {"card protected", DEVICE_LINK_CARD, {{DEVICE_NOTICE_CARD_INSIDE, 0}}},
        {"card absent", DEVICE_LINK_NO_CARD, {}},
        {"indexfiles 1", DEVICE_LINK_NOT_CONNECTED, {}},
        {"indexfiles 5", DEVICE_LINK_NOT_CONNECTED, {}},
        {"indexfiles normal", DEVICE_LINK_NO_CARD, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setup);
        ASSERT_EQ(device.Control(c.setup), "ok");
        link->DisconnectDevice();
        EXPECT_EQ(link->ConnectDevice(), c.state);
        EXPECT_EQ(CFolioComm::GetDeviceLinkState(), c.state);
        // The library's own arrival notice may come at any time; the link's notices are these.
        std::vector<std::pair<int, int>> notices = window.Take();
        std::erase_if(notices, [](const std::pair<int, int>& n) { return n.first == DEVICE_NOTICE_CHANGE; });
        EXPECT_EQ(notices, c.notices);
    }
    EXPECT_EQ(link->GetMemoryFree(), 100000u);
    ASSERT_EQ(device.Control("card protected"), "ok");
    link->DisconnectDevice();
    ASSERT_EQ(link->ConnectDevice(), DEVICE_LINK_CARD);
    EXPECT_TRUE(link->IsDeviceCardWriteProtected());

    // Connected already: 3, and not a packet goes to the device.
    device.TakePcPackets();
    EXPECT_EQ(link->ConnectDevice(), 3);
    EXPECT_EQ(device.TakePcPackets(), std::vector<std::string>());
}

TEST_F(FolioCommTest, IndexFilesAreCopiedWholeAndCardCopiesGoWithTheCard)
{
    WriteWholeFile(device.MemoryRoot() + "/DATA/BOOKLIST/MgrTag.dat", std::string(9000, 't'));
    WriteWholeFile(device.CardRoot() + "/FPTARN/QUILLO/BOOKLIST/MgrTag.dat", "card tags");
    ASSERT_TRUE(device.Start());
    ASSERT_EQ(link->ConnectDevice(), DEVICE_LINK_CARD);
    EXPECT_EQ(ReadFileBytes(memoryIndex + "MgrTag.dat"), std::string(9000, 't'));
    EXPECT_EQ(ReadFileBytes(cardIndex + "MgrTag.dat"), "card tags");
    EXPECT_TRUE(fs::exists(cardIndex + "MgrTbl.dat"));

    // A device pulled out in the middle of a copy leaves the copy there before as it was.
    link->DisconnectDevice();
    ASSERT_EQ(device.Control("fault pull chunk 2"), "ok");
    EXPECT_EQ(link->ConnectDevice(), DEVICE_LINK_NOT_CONNECTED);
    EXPECT_EQ(ReadFileBytes(memoryIndex + "MgrTag.dat"), std::string(9000, 't'));
    EXPECT_EQ(ListFiles(memoryIndex), (std::vector<std::string>{"MgrTag.dat", "MgrTbl.dat"}));

    // A final status other than 0 fails the connection (packet 9 of a device without card).
    ASSERT_EQ(device.Control("plug"), "ok");
    ASSERT_EQ(device.Control("card absent"), "ok");
    ASSERT_EQ(device.Control("fault stop packet 9"), "ok");
    EXPECT_EQ(link->ConnectDevice(), DEVICE_LINK_NOT_CONNECTED);
    EXPECT_EQ(device.Control("fault"), "ok none");

    ASSERT_EQ(link->ConnectDevice(), DEVICE_LINK_NO_CARD);
    EXPECT_EQ(ListFiles(cardIndex), std::vector<std::string>()) << "no stale card index without a card";
    EXPECT_EQ(ListFiles(memoryIndex), (std::vector<std::string>{"MgrTag.dat", "MgrTbl.dat"}));
}

TEST_F(FolioCommTest, ArrivalAndRemovalReachTheNoticeWindow)
{
    DevCtlSetNotifyCallback(&CFolioComm::DeviceCallback);
    ASSERT_TRUE(device.Start());
    EXPECT_EQ(window.Take(1), (std::vector<std::pair<int, int>>{{DEVICE_NOTICE_CHANGE, 0}}));
    EXPECT_TRUE(CFolioComm::IsDevicePresent());
    ASSERT_EQ(device.Control("unplug"), "ok");
    EXPECT_EQ(window.Take(1), (std::vector<std::pair<int, int>>{{DEVICE_NOTICE_CHANGE, -1}}));
    EXPECT_FALSE(CFolioComm::IsDevicePresent());
    EXPECT_EQ(link->ConnectDevice(), DEVICE_LINK_NOT_CONNECTED);
    // Whatever else the library hands over that is not 0 is a removal.
    CFolioComm::DeviceCallback(5);
    EXPECT_EQ(window.Take(1), (std::vector<std::pair<int, int>>{{DEVICE_NOTICE_CHANGE, -1}}));
}

} // namespace
