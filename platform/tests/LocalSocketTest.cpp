// Local sockets: the private-socket checks, time-limited receives, and a shutdown that wakes a
// waiting thread.
#include "platform/LocalSocket.h"

#include "platform/Clock.h"
#include "platform/tests/ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

TEST(LocalSocketTest, OnlyASocketOfTheUserInAFolderOfTheUserAlonePasses)
{
    ScratchFolder scratch;
    const std::string folder = scratch / "link";
    fs::create_directory(folder);
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
    const std::string path = folder + "/socket";
    EXPECT_EQ(CheckPrivateSocket(path), LocalSocketCheck::Missing);
    CLocalListener listener;
    ASSERT_TRUE(listener.Listen(path));
    EXPECT_EQ(CheckPrivateSocket(path), LocalSocketCheck::Ok);

    fs::permissions(path, fs::perms::group_write, fs::perm_options::add);
    EXPECT_EQ(CheckPrivateSocket(path), LocalSocketCheck::Open);
    fs::permissions(path, fs::perms::group_write, fs::perm_options::remove);
    fs::permissions(folder, fs::perms::others_write, fs::perm_options::add);
    EXPECT_EQ(CheckPrivateSocket(path), LocalSocketCheck::FolderOpen);
    EXPECT_FALSE(CLocalListener().Listen(folder + "/other"));
    fs::permissions(folder, fs::perms::others_write, fs::perm_options::remove);

    scratch.Write("link/file", "x");
    EXPECT_EQ(CheckPrivateSocket(folder + "/file"), LocalSocketCheck::NotSocket);
    // A listener does not replace what is not a socket.
    EXPECT_FALSE(CLocalListener().Listen(folder + "/file"));
    fs::create_directory_symlink(folder, scratch / "alias");
    EXPECT_EQ(CheckPrivateSocket(scratch / "alias/socket"), LocalSocketCheck::FolderMissing);
    EXPECT_EQ(CheckPrivateSocket(scratch / "none/socket"), LocalSocketCheck::FolderMissing);
}

TEST(LocalSocketTest, ReceiveGivesUpAfterItsTimeAndShutdownWakesAWaiter)
{
    CLocalConnection a, b;
    ASSERT_TRUE(CLocalConnection::CreatePair(&a, &b));
    EXPECT_TRUE(a.PeerIsSameUser());
    char byte = 0;
    EXPECT_FALSE(a.ReceiveAll(&byte, 1, 30));
    ASSERT_TRUE(b.SendAll("xy", 2, 1000));
    char two[2] = {};
    EXPECT_TRUE(a.ReceiveAll(two, 2, 1000));
    EXPECT_EQ(std::string(two, 2), "xy");

    BOOL received = TRUE;
    std::thread waiter([&] { received = a.ReceiveAll(&byte, 1, 60000); });
    Sleep(20);
    a.Shutdown();
    waiter.join();
    EXPECT_FALSE(received);
    // The other end sees the end of the stream.
    EXPECT_FALSE(b.ReceiveAll(&byte, 1, 1000));

    // A receive that gets only part of what it asks for and a send into a socket nobody reads
    // wait their time, then give up.
    ASSERT_TRUE(CLocalConnection::CreatePair(&a, &b));
    ASSERT_TRUE(b.SendAll("z", 1, 1000));
    EXPECT_FALSE(a.ReceiveAll(two, 2, 30));
    std::vector<char> lot(16 << 20);
    EXPECT_FALSE(b.SendAll(lot.data(), lot.size(), 30));
}

} // namespace
