// A scrap or a conversion killed part way: what the killed process left is gone after the next
// scrap, and the scrapbook is as it was before the killed write or holds the next scrap whole.
#include "platform/AtomicFile.h"
#include "platform/FileFind.h"
#include "platform/TempFolder.h"
#include "scrapbook/ScrapEngine.h"
#include "scrapbook/ScrapFileWriter.h"
#include "scrapbook/ScrapRegularBook.h"
#include "scrapbook/tests/ScrapTestSupport.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Goes to ScrapAdd unchanged in each AddPicture call, so the scraps made in this test differ only
// in when they were added.
const char16_t kLabel[] = u"猫";

// Adds one white 60 by 80 picture. The callers tell the result apart: SCRAP_KEPT_NEW when the call
// had to start a scrapbook, SCRAP_KEPT_ADDED when one was already there. The picture only points
// at the bitmap bytes, so bmp has to live until ScrapAdd returns.
int AddPicture()
{
    const std::vector<BYTE> bmp = Bmp32(60, 80, 255, 255, 255);
    ScrapPicture picture;
    picture.bytes = bmp.data();
    picture.length = DWORD(bmp.size());
    return ScrapAdd(kLabel, 2, 10, 0, 0, 0, 0, &picture);
}

// The folder must end with "/", because the wildcard is appended directly. A folder that can't be
// searched gives an empty list, just like one with no entries.
std::vector<std::string> Names(const std::string& folder)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((folder + "*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return names;
    do {
        if (std::strcmp(found.cFileName, ".") != 0 && std::strcmp(found.cFileName, "..") != 0)
            names.emplace_back(found.cFileName);
    } while (FindNextFileA(find, &found));
    FindClose(find);
    return names;
}

// The dash after the pid is part of the prefix, so that pid 12 does not match a folder of process
// 123.
bool HasProcessFolderOf(pid_t pid)
{
    const std::string prefix = "process-" + std::to_string(pid) + "-";
    for (const std::string& name : Names(PrivateTempFolder()))
        if (name.compare(0, prefix.size(), prefix) == 0)
            return true;
    return false;
}

// SIGKILL can't be caught, so no destructor or exit handler gets a chance to tidy up.
void KillSelf() { ::kill(::getpid(), SIGKILL); }

// Set inside the child after the fork, so the test process keeps its own value.
ScrapSwapStep g_killStep;
BOOL KillAtStep(ScrapSwapStep step)
{
    if (step == g_killStep)
        KillSelf();
    // No failure is reported for the other steps, so the write runs on until it comes to the
    // chosen one.
    return FALSE;
}
void KillBeforeRename(const char*, const char*) { KillSelf(); }

// Runs the write in a child process that the hooks kill; the child's pid.
pid_t RunKilled(const std::function<void()>& write)
{
    // The child works on the same files on disk but on its own copy of memory: hooks set by the
    // write stay in the child and never reach the parent's later scraps.
    const pid_t child = ::fork();
    if (child == 0) {
        // Reached past this call only if no hook fired. The child then leaves by _exit, so it does
        // not run the rest of the test or destroy the environment the parent still uses, and the
        // signal check below fails.
        write();
        ::_exit(0);
    }
    int status = 0;
    // Waiting also reaps the child, so its pid no longer belongs to a process when the next scrap
    // looks at what was left.
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the write ran to its end";
    return child;
}

} // namespace

// Each case kills a write in a child, checks what is on disk, then lets this process add a scrap
// and checks again. The cases share one scrapbook, which grows by a scrap each time.
TEST(ScrapKilledWriter, NextScrapRemovesWhatAKilledScrapOrConversionLeft)
{
    ScrapTestEnvironment env;
    ASSERT_EQ(AddPicture(), SCRAP_KEPT_NEW);
    const std::string folder = env.LivePath().substr(0, env.LivePath().rfind('/') + 1);

    struct Case {
        const char* name;
        std::function<void()> write;
        // Whether the kill comes late enough for a staging file to lie beside the scrapbook.
        bool leavesStaging;
    };
    // The step is captured by value because the returned function outlives this call. The hook is
    // set only when that function runs, which is in the child.
    const auto killScrapAt = [](ScrapSwapStep step) {
        return [step] {
            g_killStep = step;
            ScrapSetSwapFailureHook(KillAtStep);
            AddPicture();
        };
    };
    const Case cases[] = {
        {"scrap killed before the swap", killScrapAt(SCRAP_SWAP_READ_ROOT), false},
        {"scrap killed with an empty staging file", killScrapAt(SCRAP_SWAP_COPY), true},
        {"scrap killed with the staging file copied", killScrapAt(SCRAP_SWAP_COMMIT), true},
        {"scrap killed before the rename",
         [] {
             SetAtomicFileBeforeRenameHook(KillBeforeRename);
             AddPicture();
         },
         true},
        {"conversion killed before the rename",
         [&] {
             SetAtomicFileBeforeRenameHook(KillBeforeRename);
             char16_t title[25] = {};
             ScrapTitleRecord record{title, 0};
             char path[MAX_PATH] = {};
             char16_t bookId[16] = {};
             ScrapMakeRegularBook(&record, path, bookId, env.LivePath().c_str());
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken anew for each case, since the scrap that ended the previous case changed the file.
        const std::vector<BYTE> before = ReadWholeFile(env.LivePath());
        const pid_t child = RunKilled(c.write);
        EXPECT_EQ(ReadWholeFile(env.LivePath()), before) << "the killed write changed the scrapbook";
        // Two names are the scrapbook and one staging file; one name is the scrapbook alone.
        EXPECT_EQ(Names(folder).size(), c.leavesStaging ? 2u : 1u) << "what the kill left beside the scrapbook";
        EXPECT_TRUE(HasProcessFolderOf(child));

        ASSERT_EQ(AddPicture(), SCRAP_KEPT_ADDED);
        EXPECT_EQ(Names(folder), std::vector<std::string>{"CBSCRAP.kvf"});
        EXPECT_FALSE(HasProcessFolderOf(child));
        // The owner file marks this running process's folder and has to survive the removal of the
        // dead child's folder.
        EXPECT_EQ(Names(ProcessTempFolder()), std::vector<std::string>{".owner"}) << "the session's own files";
        EXPECT_FALSE(FileExists(env.WorkFile(SCRAP_NEW_FILE_NAME)));
        ExpectOpensWithTheReader(env.LivePath());
        EXPECT_GT(Table(ReadWholeFile(env.LivePath())).size(), Table(before).size()) << "the next scrap is in";
    }
}

// The counterpart of the test above: the removal must spare files whose writer is alive or can't
// be told from the name.
TEST(ScrapKilledWriter, StagingFileOfARunningWriterStays)
{
    ScrapTestEnvironment env;
    ASSERT_EQ(AddPicture(), SCRAP_KEPT_NEW);
    const std::string folder = env.LivePath().substr(0, env.LivePath().rfind('/') + 1);
    // This process is the writer: its staging file is one being written, not one left behind.
    const std::string own = env.LivePath() + "." + ProcessOwnerTag() + ".0000.tmp";
    const std::string unknown = env.LivePath() + ".1234abcd5678.tmp";
    WriteWholeFile(own, {1});
    WriteWholeFile(unknown, {1});
    ASSERT_EQ(AddPicture(), SCRAP_KEPT_ADDED);
    EXPECT_TRUE(FileExists(own));
    EXPECT_TRUE(FileExists(unknown)) << "a name that tells no writer is left alone";
}
