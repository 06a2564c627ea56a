/*
 * Checks how private temporary folders are chosen, created with owner-only rights, kept apart per
 * process and removed once their process has ended. A process folder counts as in use while its
 * .owner file is locked, so the cleanup tests steer the result by holding or dropping a flock. The
 * tests work on the real file system with a forked child, symbolic links and mode bits, and build
 * hand-made cases under ScratchFolder roots. Unique file creation is checked both through
 * CreateUniqueFile and through the Win32-style GetTempFileNameA.
 */
#include "platform/TempFolder.h"
#include "platform/Errors.h"
#include "platform/FileApi.h"

#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Uses lstat so that a symbolic link would report itself and not its target. The result still
// holds the file type bits, which is why callers mask it with 0777. EXPECT is used because gtest's
// ASSERT macros need a function returning void.
mode_t ModeOf(const std::string& path)
{
    struct stat st;
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode;
}

TEST(TempFolderTest, TempPathIsAPrivateFolderOfThisUser)
{
    char buffer[MAX_PATH];
    DWORD length = GetTempPathA(sizeof buffer, buffer);
    ASSERT_GT(length, 0u);
    // The returned length leaves out the terminator, so the last character of the path is at
    // length - 1.
    ASSERT_EQ(buffer[length - 1], '/');
    std::string folder(buffer, length);
    EXPECT_EQ(folder, ProcessTempFolder());
    struct stat st;
    ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, ::geteuid());

    EXPECT_EQ(GetTempPathA(2, buffer), length + 1); // size needed with the terminator
}

TEST(TempFolderTest, EachProcessHasAFolderOfItsOwn)
{
    // Asked for before the fork, so the child inherits whatever state this call left behind and
    // must still arrive at a folder named after its own pid.
    const std::string own = ProcessTempFolder();
    const std::string prefix = PrivateTempFolder() + "process-";
    // Searching backwards from position 0 can only match at the start, which makes this a prefix
    // test. The dash after the pid keeps 12 from matching 123.
    ASSERT_EQ(own.rfind(prefix + std::to_string(::getpid()) + "-", 0), 0u) << own;
    EXPECT_EQ(ModeOf(own) & 0777, 0700u);

    // A second process (a forked child here) writes into another folder.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child reports its path through the pipe and leaves by _exit, which skips the exit
    // handlers and stream flushes it inherited from the test process.
    if (child == 0) {
        const std::string& theirs = ProcessTempFolder();
        ssize_t written = ::write(fds[1], theirs.data(), theirs.size());
        ::_exit(written == static_cast<ssize_t>(theirs.size()) ? 0 : 1);
    }
    ::close(fds[1]);
    std::string theirs;
    char chunk[256];
    // End of file arrives only when no write end is open any more, so this loop would hang had the
    // parent not closed its own copy first.
    for (ssize_t n; (n = ::read(fds[0], chunk, sizeof chunk)) > 0;)
        theirs.append(chunk, static_cast<size_t>(n));
    ::close(fds[0]);
    int status = 0;
    // Once the child is reaped its descriptors are closed, and with them any lock it held, so the
    // cleanup below can see its folder as abandoned.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_EQ(theirs.rfind(prefix + std::to_string(child) + "-", 0), 0u) << theirs;
    EXPECT_TRUE(std::filesystem::is_directory(theirs));

    // The child has ended: the next process to start cleans its leftover up, never the folder
    // of a process that runs.
    RemoveEndedProcessFolders(PrivateTempFolder());
    EXPECT_FALSE(std::filesystem::exists(theirs));
    EXPECT_TRUE(std::filesystem::is_directory(own));
}

TEST(TempFolderTest, RemovesOnlyFoldersNoRunningProcessOwns)
{
    ScratchFolder root;
    // Lies beside the root being cleaned and serves as the target of a link inside it.
    ScratchFolder outside;
    const std::string kept = outside.Write("kept", "x");
    // Left by a process that ended: its lock file is held by nobody.
    const std::string left = root / "process-77-abcdef";
    std::filesystem::create_directories(left + "/KVF/deeper");
    std::ofstream(left + "/.owner") << "";
    std::ofstream(left + "/KVF/import.tmp") << "x";
    std::ofstream(left + "/KVF/deeper/file") << "x";
    std::filesystem::create_symlink(outside.Path(), left + "/link");

    // A running process holds its lock; a folder just made has none yet; others are not ours.
    const std::string running = root / "process-78-ghijkl";
    std::filesystem::create_directory(running);
    // A flock belongs to the open file description, so a second open of .owner conflicts with this
    // lock even inside the same process.
    int lock = ::open((running + "/.owner").c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);
    // Three reasons to be kept: a held lock, no .owner file yet, and a name without the process-
    // prefix.
    const std::string keptFolders[] = {running, root / "process-79-mnopqr", root / "other"};
    std::filesystem::create_directory(root / "process-79-mnopqr");
    std::filesystem::create_directory(root / "other");

    RemoveEndedProcessFolders(root.Path());
    EXPECT_FALSE(std::filesystem::exists(left));
    EXPECT_EQ(ScratchFolder::Read(kept), "x") << "a link is removed, not followed";
    for (const std::string& folder : keptFolders)
        EXPECT_TRUE(std::filesystem::is_directory(folder)) << folder;
    ::close(lock);
    // Closing the only descriptor released the lock, just as the end of a process would, so the
    // second pass removes what the first one kept.
    RemoveEndedProcessFolders(root.Path());
    EXPECT_FALSE(std::filesystem::exists(running)) << "its lock went with the process";
}

TEST(TempFolderTest, RefusesFoldersOthersCouldHavePrepared)
{
    ScratchFolder scratch;
    std::string fresh = scratch / "fresh";
    ASSERT_TRUE(MakePrivateFolder(fresh));
    EXPECT_EQ(ModeOf(fresh) & 0777, 0700u);
    EXPECT_TRUE(MakePrivateFolder(fresh)); // an existing private folder is taken again

    std::string open = scratch / "open";
    ASSERT_EQ(::mkdir(open.c_str(), 0777), 0);
    // The umask narrows the mode given to mkdir (0777 with umask 022 gives 0755), so chmod sets
    // the open rights for certain.
    ASSERT_EQ(::chmod(open.c_str(), 0777), 0);
    EXPECT_FALSE(MakePrivateFolder(open));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);

    // The target is the folder accepted above, so a refusal here can only come from the link
    // itself.
    std::string link = scratch / "link";
    ASSERT_EQ(::symlink(fresh.c_str(), link.c_str()), 0);
    EXPECT_FALSE(MakePrivateFolder(link));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);

    std::string file = scratch.Write("file", "");
    EXPECT_FALSE(MakePrivateFolder(file));

    // A folder of another user (as root, chown can make one).
    if (::geteuid() == 0) {
        // Mode 0700 leaves the owner as the only thing wrong with this folder.
        std::string foreign = scratch / "foreign";
        ASSERT_EQ(::mkdir(foreign.c_str(), 0700), 0);
        ASSERT_EQ(::chown(foreign.c_str(), 12345, 12345), 0);
        EXPECT_FALSE(MakePrivateFolder(foreign));
    }
}

TEST(TempFolderTest, UniqueFilesAreCreatedExclusively)
{
    ScratchFolder scratch;
    std::string first, second;
    HANDLE a = CreateUniqueFile(scratch.Path().c_str(), "~KVF", ".tmp", &first);
    HANDLE b = CreateUniqueFile(scratch.Path().c_str(), "~KVF", ".tmp", &second);
    ASSERT_NE(a, INVALID_HANDLE_VALUE);
    ASSERT_NE(b, INVALID_HANDLE_VALUE);
    EXPECT_NE(first, second);
    std::string name = first.substr(first.rfind('/') + 1);
    // Prefix, eight characters and suffix: 4 + 8 + 4 = 16, so the suffix starts at index 12.
    EXPECT_EQ(name.size(), std::strlen("~KVF00000000.tmp"));
    EXPECT_EQ(name.substr(0, 4), "~KVF");
    EXPECT_EQ(name.substr(12), ".tmp");
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(a, "x", 1, &written, nullptr));
    CloseHandle(a);
    CloseHandle(b);

    EXPECT_EQ(CreateUniqueFile((scratch / "none").c_str(), "~KVF", ".tmp", nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);

    char path[MAX_PATH];
    // Number 0 asks for a number to be picked and the file to be created. Only three letters of
    // the prefix are used, so "scrap" becomes "scr".
    UINT number = GetTempFileNameA(scratch.Path().c_str(), "scrap", 0, path);
    ASSERT_NE(number, 0u);
    EXPECT_EQ(GetFileAttributesA(path), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(std::string(path).substr(scratch.Path().size() + 1, 3), "scr");
    // With a number given, the name is only formed.
    EXPECT_EQ(GetTempFileNameA(scratch.Path().c_str(), "ab", 0x1F, path), 0x1Fu);
    // The number is written as upper-case hex without padding: 0x1F gives ab1F.TMP. No file
    // appears, as the attribute check below shows.
    EXPECT_EQ(std::string(path), scratch / "ab1F.TMP");
    EXPECT_EQ(GetFileAttributesA(path), INVALID_FILE_ATTRIBUTES);
}

TEST(TempFolderTest, ChoosesRuntimeFolderThenNamedThenFreshFolder)
{
    ScratchFolder runtime;
    // Set explicitly, because the runtime folder is accepted only when it is closed to others.
    ASSERT_EQ(::chmod(runtime.Path().c_str(), 0700), 0);
    EXPECT_EQ(ChoosePrivateTempFolder(runtime.Path().c_str(), nullptr), runtime / "lectoria/");

    ScratchFolder tmp;
    std::string named = tmp / ("lectoria-" + std::to_string(::geteuid()));
    // A runtime folder open to others is passed over.
    ASSERT_EQ(::chmod(runtime.Path().c_str(), 0755), 0);
    EXPECT_EQ(ChoosePrivateTempFolder(runtime.Path().c_str(), tmp.Path().c_str()), named + "/");

    // Someone prepared the named folder with open rights: a fresh folder beside it is used.
    ScratchFolder tmp2;
    std::string planted = tmp2 / ("lectoria-" + std::to_string(::geteuid()));
    // The folder belongs to this very user, so its open rights alone make it unacceptable.
    ASSERT_EQ(::mkdir(planted.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(planted.c_str(), 0777), 0);
    std::string chosen = ChoosePrivateTempFolder(nullptr, tmp2.Path().c_str());
    ASSERT_EQ(chosen.substr(0, planted.size() + 1), planted + "-");
    // The chosen path ends in a slash, which is cut off before the folder itself is examined.
    EXPECT_EQ(ModeOf(chosen.substr(0, chosen.size() - 1)) & 0777, 0700u);
}

} // namespace
