// The device link against a running kvfdevice: sessions, the index download, the trace of the
// PC's packets, time-outs and faults at the device's answers, refused sockets, and notices.
#include "tools/kvfdevice/tests/support/DeviceProcess.h"
#include "tools/kvfdevice/tests/support/PcSide.h"

#include "device/DevCtl.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class DeviceLinkTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so no two tests share this object. There is
    // no SetUp: the tests start the device themselves, because some pass options, write files
    // first or look at the link before a device runs.
    CDeviceProcess device;
};

TEST_F(DeviceLinkTest, ConnectDownloadsTheIndexFilesOfMemoryAndCardAsTheCardStands)
{
    // One index file of the two is written in each store, yet the reply below carries four: places
    // 0 and 1 are memory's table and tags, and place 3 is the card's tags. The contents are 12 and
    // 9 bytes long, which gives 99988 and 49991 bytes free.
    WriteWholeFile(device.MemoryRoot() + "/DATA/BOOKLIST/MgrTbl.dat", "memory table");
    WriteWholeFile(device.CardRoot() + "/FPTARN/QUILLO/BOOKLIST/MgrTag.dat", "card tags");
    ASSERT_TRUE(device.Start({"--memory-capacity", "100000", "--card-capacity", "50000"}));

    SIndexReply reply;
    std::vector<SReceivedFile> files;
    ASSERT_EQ(PcConnect(&reply, &files), 0);
    ASSERT_EQ(files.size(), 4u);
    EXPECT_EQ(files[0].name, "MgrTbl.dat");
    EXPECT_EQ(files[0].bytes, "memory table");
    EXPECT_EQ(files[1].name, "MgrTag.dat");
    EXPECT_EQ(files[3].bytes, "card tags");
    EXPECT_EQ(reply.cardPresent, 1);
    EXPECT_EQ(reply.cardWriteProtected, 0);
    // Free space is the capacity less the files already there.
    EXPECT_EQ(reply.memoryFree, 100000u - 12u);
    EXPECT_EQ(reply.cardFree, 50000u - 9u);

    ASSERT_EQ(device.Control("card protected"), "ok");
    ASSERT_EQ(PcConnect(&reply, &files), 0);
    EXPECT_EQ(reply.cardWriteProtected, 1);

    ASSERT_EQ(device.Control("card absent"), "ok");
    ASSERT_EQ(PcConnect(&reply, &files), 0);
    EXPECT_EQ(reply.fileCount, 2);
    EXPECT_EQ(reply.cardPresent, 0);
    EXPECT_EQ(reply.cardFree, 0u);
}

TEST_F(DeviceLinkTest, ClockAnswerFollowsTheDeviceMode)
{
    ASSERT_TRUE(device.Start());
    const struct {
        const char* command;
        int result;
        SHORT clockStatus;
    } cases[] = {
        {"mode locked", kDeviceStatusLocked, kDeviceStatusLocked},
        {"mode battery", kDeviceStatusOnBattery, kDeviceStatusOnBattery},
        {"mode normal", 0, kDeviceStatusOk},
        {"clock -1", 0, kDeviceStatusClockAccepted},
    };
    // The cases share one device and run in order: "mode normal" takes back the locked and battery
    // modes before the clock case. Those two modes fail the connection with the same status that
    // answers the clock, while an accepted clock still lets it succeed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        ASSERT_EQ(device.Control(c.command), "ok");
        SIndexReply reply;
        std::vector<SReceivedFile> files;
        SHORT clockStatus = 99;
        EXPECT_EQ(PcConnect(&reply, &files, &clockStatus), c.result);
        EXPECT_EQ(clockStatus, c.clockStatus);
    }
}

TEST_F(DeviceLinkTest, TraceHoldsThePacketsOfThePcByteForByte)
{
    ASSERT_TRUE(device.Start({"--card-state", "absent"}));
    SIndexReply reply;
    std::vector<SReceivedFile> files;
    ASSERT_EQ(PcConnect(&reply, &files), 0);
    const std::string acknowledgement = "32001000000000000000000000000000";
    // A packet begins with two 16-bit fields, low byte first: command and whole length. So 0100
    // 0800 is command 1 in 8 bytes, 0a00 0400 is command 10 with nothing after these fields, and
    // 3200 1000 is command 50 in 16 bytes. The second call below expects the packets of the send
    // alone, so taking them must also remove them.
    EXPECT_EQ(device.TakePcPackets(),
              (std::vector<std::string>{"0100080078563412", "0a000400", acknowledgement, acknowledgement}));

    ASSERT_EQ(PcSendBook(kTargetMemory, "ab.kvf", "xyz"), 0);
    // Packet 20: target 0, one file of 3 bytes, date 20261219, category 3; then the file header
    // 99 with size 3 and the name and its zero byte.
    EXPECT_EQ(device.TakePcPackets(),
              (std::vector<std::string>{"1400140000000100030000006329350103000000", "63000f000300000061622e6b766600"}));
}

TEST_F(DeviceLinkTest, FaultAtTheDeviceAnswerEndsTheExchangeAsTheLinkReportsIt)
{
    ASSERT_TRUE(device.Start());
    // Packet 1 is the PC's clock, packet 2 the device's status answer to it.
    const struct {
        // A fault names what to do and where. "packet" counts the packets of both sides afresh,
        // while "command" picks a packet by its command number, so "command 10" meets the PC's
        // second packet, 0a00 in the trace test.
        const char* fault;
        int result;
        bool plugged;
    } cases[] = {
        {"short packet 2", kLinkFailed, true},
        {"wrongcmd packet 2", kUnexpected, true},
        {"stop packet 2", kDeviceStatusStop, true},
        {"removed packet 2", kDeviceStatusCardMissing, true},
        {"noanswer packet 2", kLinkFailed, true},
        {"pull packet 2", kLinkFailed, false},
        {"pull packet 1", kLinkFailed, false},
        {"noanswer command 1", kLinkFailed, true},
        {"removed command 10", kDeviceStatusCardMissing, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        ASSERT_EQ(device.Control("plug"), "ok");
        ASSERT_EQ(device.Control("card present"), "ok");
        ASSERT_EQ(device.Control(std::string("fault ") + c.fault), "ok");
        SIndexReply reply;
        std::vector<SReceivedFile> files;
        ULONGLONG start = GetTickCount64();
        EXPECT_EQ(PcConnect(&reply, &files), c.result);
        // No wait outlasts the link's time-out by much, whatever the device does.
        EXPECT_LT(GetTickCount64() - start, 4ull * CDeviceProcess::kTimeoutMs);
        // The answer "none" shows the fault was used up. One that never struck would still be
        // pending, and the case would have proved nothing.
        EXPECT_EQ(device.Control("fault"), "ok none");
        EXPECT_EQ(DevCtlIsDevicePresent() == 0, c.plugged);
    }
    // After all of it the device serves the next connection.
    ASSERT_EQ(device.Control("plug"), "ok");
    SIndexReply reply;
    std::vector<SReceivedFile> files;
    EXPECT_EQ(PcConnect(&reply, &files), 0);
}

TEST_F(DeviceLinkTest, NoSessionWithoutADeviceAndCallsOutsideASessionFail)
{
    EXPECT_EQ(DevCtlIsDevicePresent(), kDevCtlAbsent);
    EXPECT_EQ(DevCtlOpenSession(), kDevCtlAbsent);
    ASSERT_TRUE(device.Start({"--unplugged"}));
    EXPECT_EQ(DevCtlIsDevicePresent(), kDevCtlAbsent);
    EXPECT_EQ(DevCtlOpenSession(), kDevCtlAbsent);
    BYTE buffer[16] = {};
    // Packet calls fail with a non-zero result and bulk calls with a negative one, because a bulk
    // call that succeeds returns its byte count.
    EXPECT_NE(DevCtlSendPacket(buffer, 16), 0);
    EXPECT_NE(DevCtlReceivePacket(buffer, 16), 0);
    EXPECT_LT(DevCtlWriteBulk(buffer, 16), 0);
    EXPECT_LT(DevCtlReadBulk(buffer, 16), 0);
    ASSERT_EQ(device.Control("plug"), "ok");
    EXPECT_EQ(DevCtlIsDevicePresent(), 0);
    ASSERT_EQ(DevCtlOpenSession(), 0);
    // A bulk chunk over the library's limit is refused before anything is sent.
    std::vector<BYTE> big(kBulkChunkLength + 1);
    EXPECT_LT(DevCtlWriteBulk(big.data(), static_cast<int>(big.size())), 0);
    DevCtlCloseSession();
}

// A socket of this user whose listener runs as another user: bound here, then listened on by a
// child that gave up root first (the peer's credentials are those of the listen).
pid_t ListenAsAnotherUser(const std::string& path)
{
    // Returns the child's process id, which the caller must kill and reap, or -1 on failure. bind
    // creates the file here, so file and mode are this user's and the listener's identity is the
    // single thing out of order.
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", path.c_str());
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::chmod(path.c_str(), 0600) != 0)
        return -1;
    pid_t child = ::fork();
    if (child == 0) {
        // The group goes first, since a process that has given up root can no longer change it.
        // listen comes last so that it records the new user. _exit avoids running exit handlers
        // copied from the parent.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0 || ::listen(fd, 4) != 0)
            ::_exit(1);
        for (int i = 0; i < 4; ++i) {
            int peer = ::accept(fd, nullptr, nullptr);
            if (peer >= 0)
                ::close(peer);
        }
        ::_exit(0);
    }
    ::close(fd);
    return child;
}

TEST_F(DeviceLinkTest, RefusesASocketOrFolderThatIsNotTheUsersAlone)
{
    ASSERT_TRUE(device.Start());
    ASSERT_EQ(DevCtlIsDevicePresent(), 0);
    const std::string socket = device.LinkFolder() + "/device";
    auto expectRefused = [](const char* what) {
        SCOPED_TRACE(what);
        EXPECT_EQ(DevCtlIsDevicePresent(), kDevCtlRefused);
        EXPECT_EQ(DevCtlOpenSession(), kDevCtlRefused);
        BYTE buffer[16] = {};
        EXPECT_NE(DevCtlSendPacket(buffer, 16), 0);
    };

    fs::permissions(device.LinkFolder(), fs::perms::all, fs::perm_options::replace);
    expectRefused("a folder others may write");
    fs::permissions(device.LinkFolder(), fs::perms::owner_all, fs::perm_options::replace);

    // Mode 0602: the usual 0600 plus write for others. Each breach is undone before the next, so a
    // refusal has one cause.
    fs::permissions(socket, fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_write,
                    fs::perm_options::replace);
    expectRefused("a socket others may write");
    fs::permissions(socket, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
    EXPECT_EQ(DevCtlIsDevicePresent(), 0);

    TestFolder other;
    const std::string otherLink = other.File("link");
    fs::create_directory(otherLink);
    fs::permissions(otherLink, fs::perms::owner_all, fs::perm_options::replace);
    WriteWholeFile(otherLink + "/device", "not a socket");
    DevCtlSetLinkFolder(otherLink);
    expectRefused("a plain file in the socket's place");
    fs::remove(otherLink + "/device");

    if (::getuid() != 0) {
        // GTEST_SKIP returns from the test at once, so the link folder is put back here as well.
        DevCtlSetLinkFolder(device.LinkFolder());
        GTEST_SKIP() << "a socket of another user needs root to make";
    }
    pid_t child = ListenAsAnotherUser(otherLink + "/device");
    ASSERT_GT(child, 0);
    // The child listens once it has changed its user.
    for (int attempt = 0; attempt < 100 && DevCtlIsDevicePresent() == kDevCtlAbsent; ++attempt)
        Sleep(10);
    expectRefused("a peer that runs as another user");
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);

    DevCtlSetLinkFolder(device.LinkFolder());
    // Past the skip the test runs as root, which chown needs and which is why 0 restores the
    // owner. Socket and folder are tried separately.
    ASSERT_EQ(::chown(socket.c_str(), 65534, 65534), 0);
    expectRefused("a socket another user owns");
    ASSERT_EQ(::chown(socket.c_str(), 0, 0), 0);
    ASSERT_EQ(::chown(device.LinkFolder().c_str(), 65534, 65534), 0);
    expectRefused("a folder another user owns");
    ASSERT_EQ(::chown(device.LinkFolder().c_str(), 0, 0), 0);
    EXPECT_EQ(DevCtlIsDevicePresent(), 0);
}

// Collects notices that arrive on the link's thread while the test waits on its own; lock guards
// arguments, and changed wakes the waiter.
struct SNotices {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<int> arguments;

    // The callback receives an int and no context pointer, so it finds the object through this
    // static, which also outlives the test.
    static SNotices& Get()
    {
        static SNotices notices;
        return notices;
    }
    static void Callback(int argument)
    {
        SNotices& notices = Get();
        std::lock_guard<std::mutex> hold(notices.lock);
        notices.arguments.push_back(argument);
        notices.changed.notify_all();
    }
    // count is the total since the list was last cleared. After five seconds without enough
    // notices it returns what there is, so the comparison fails and the test does not hang.
    std::vector<int> WaitFor(size_t count)
    {
        std::unique_lock<std::mutex> hold(lock);
        changed.wait_for(hold, std::chrono::seconds(5), [&] { return arguments.size() >= count; });
        return arguments;
    }
};

TEST_F(DeviceLinkTest, ArrivalAndRemovalReachTheCallbackFromTheLinksThread)
{
    SNotices& notices = SNotices::Get();
    {
        // The static keeps the notices of an earlier run in the same process, as with
        // --gtest_repeat.
        std::lock_guard<std::mutex> hold(notices.lock);
        notices.arguments.clear();
    }
    DevCtlSetNotifyCallback(&SNotices::Callback);
    // The device starts after the link looks for it: its arrival is reported.
    ASSERT_TRUE(device.Start());
    // 0 is an arrival and -1 a removal. The whole history is compared, so a notice reported twice
    // shows up too.
    EXPECT_EQ(notices.WaitFor(1), (std::vector<int>{0}));
    ASSERT_EQ(device.Control("unplug"), "ok");
    EXPECT_EQ(notices.WaitFor(2), (std::vector<int>{0, -1}));
    ASSERT_EQ(device.Control("plug"), "ok");
    EXPECT_EQ(notices.WaitFor(3), (std::vector<int>{0, -1, 0}));
    // A device that vanishes without a word is reported removed as well.
    device.Kill();
    EXPECT_EQ(notices.WaitFor(4), (std::vector<int>{0, -1, 0, -1}));
    DevCtlRelease();
}

} // namespace
