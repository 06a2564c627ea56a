// Attribute changes on a volume mounted read-only (a write-protected card) fail as they do on a
// write-protected medium. The volume is a read-only tmpfs in a private mount namespace of a child
// process; where no such namespace can be made (no privilege for it) the test is skipped.
#include "platform/Errors.h"
#include "platform/FileApi.h"

#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

namespace {

constexpr int kNoNamespace = 77;

// In the child: 0 when every attribute change was refused with ERROR_WRITE_PROTECT, else the step
// that went wrong.
int CheckOnReadOnlyVolume(const std::string& mountPoint)
{
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("none", mountPoint.c_str(), "tmpfs", 0, "size=64k") != 0)
        return kNoNamespace;
    std::string writable = mountPoint + "/MgrTbl.dat";
    std::string readOnly = mountPoint + "/locked.dat";
    std::ofstream(writable) << "table";
    std::ofstream(readOnly) << "table";
    if (!SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_READONLY))
        return 1;
    if (::mount(nullptr, mountPoint.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
        return kNoNamespace;

    const struct {
        const char* path;
        DWORD attributes;
    } changes[] = {
        {writable.c_str(), FILE_ATTRIBUTE_NORMAL}, // already writable: nothing to change on disk
        {writable.c_str(), FILE_ATTRIBUTE_READONLY},
        {readOnly.c_str(), FILE_ATTRIBUTE_NORMAL},
        {readOnly.c_str(), FILE_ATTRIBUTE_READONLY}, // already read-only
    };
    int step = 10;
    for (const auto& change : changes) {
        SetLastError(0);
        if (SetFileAttributesA(change.path, change.attributes) || GetLastError() != ERROR_WRITE_PROTECT)
            return step;
        ++step;
    }
    return 0;
}

TEST(WriteProtectedVolumeTest, AttributeChangesFailWithWriteProtect)
{
    ScratchFolder folder;
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        ::_exit(CheckOnReadOnlyVolume(folder.Path()));
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == kNoNamespace)
        GTEST_SKIP() << "no private mount namespace here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "step that went wrong";
}

} // namespace
