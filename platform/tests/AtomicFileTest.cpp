// Whole-file replacement: the target changes only at the commit, keeps its permissions, and no
// temporary file is left behind; a folder flush put off for a batch of files.
#include "platform/AtomicFile.h"
#include "platform/Errors.h"
#include "platform/FileApi.h"
#include "platform/FileFaults.h"

#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

namespace {

size_t EntriesIn(const std::string& folder)
{
    size_t count = 0;
    for ([[maybe_unused]] auto& entry : std::filesystem::directory_iterator(folder))
        ++count;
    return count;
}

bool WriteText(HANDLE file, const std::string& text)
{
    DWORD written = 0;
    return WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) && written == text.size();
}

TEST(AtomicFile, TargetChangesOnlyAtCommitAndKeepsItsPermissions)
{
    ScratchFolder folder;
    const std::string target = folder.Write("memo.ant", "old");
    ASSERT_EQ(0, ::chmod(target.c_str(), 0640));
    {
        CAtomicFileWriter writer;
        ASSERT_TRUE(writer.Begin(target.c_str()));
        ASSERT_TRUE(WriteText(writer.GetHandle(), "new contents"));
        EXPECT_EQ("old", ScratchFolder::Read(target));
        ASSERT_TRUE(writer.Commit());
    }
    EXPECT_EQ("new contents", ScratchFolder::Read(target));
    struct stat st;
    ASSERT_EQ(0, ::stat(target.c_str(), &st));
    EXPECT_EQ(0640u, st.st_mode & 0777);
    EXPECT_EQ(1u, EntriesIn(folder.Path()));
}

TEST(AtomicFile, ATargetWithTheLongestNameAFolderTakesCanBeReplaced)
{
    // 255 bytes, the longest name a folder takes: no room for a temporary name made longer.
    std::string name;
    for (int i = 0; i < 83; ++i)
        name += "\xE6\x9C\xAC"; // 本
    name += "ab.ant";
    ASSERT_EQ(255u, name.size());
    ScratchFolder folder;
    const std::string target = folder.Write(name, "old");
    CAtomicFileWriter writer;
    ASSERT_TRUE(writer.Begin(target.c_str()));
    ASSERT_TRUE(WriteText(writer.GetHandle(), "new"));
    ASSERT_TRUE(writer.Commit());
    EXPECT_EQ("new", ScratchFolder::Read(target));
    EXPECT_EQ(1u, EntriesIn(folder.Path()));
}

TEST(AtomicFile, AnAbandonedWriteLeavesTheTargetAndNoTemporaryFile)
{
    ScratchFolder folder;
    const std::string target = folder.Write("settings.reg", "old");
    {
        CAtomicFileWriter writer;
        ASSERT_TRUE(writer.Begin(target.c_str(), 0600));
        ASSERT_TRUE(WriteText(writer.GetHandle(), "half"));
    }
    EXPECT_EQ("old", ScratchFolder::Read(target));
    EXPECT_EQ(1u, EntriesIn(folder.Path()));

    // A new file gets the permissions asked for.
    const std::string fresh = folder / "fresh";
    CAtomicFileWriter writer;
    ASSERT_TRUE(writer.Begin(fresh.c_str(), 0600));
    ASSERT_TRUE(writer.Commit());
    struct stat st;
    ASSERT_EQ(0, ::stat(fresh.c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 0777);
    // A folder that does not exist gives nothing to write.
    EXPECT_FALSE(writer.Begin((folder / "missing/file").c_str()));
}

TEST(AtomicFile, APutOffFolderFlushFailsOnlyWhenItsMediumFails)
{
    ScratchFolder folder;
    auto commitInto = [&](const std::string& name) {
        const std::string sub = folder / name;
        std::filesystem::create_directory(sub);
        CAtomicFileWriter writer;
        return writer.Begin((sub + "/book.kvf").c_str()) && WriteText(writer.GetHandle(), "book") &&
               writer.Commit(FolderFlush::Deferred);
    };
    // The file is in place at once; a folder deleted since took its entry along.
    ASSERT_TRUE(commitInto("deleted"));
    EXPECT_EQ("book", ScratchFolder::Read(folder / "deleted/book.kvf"));
    std::filesystem::remove_all(folder / "deleted");
    EXPECT_TRUE(FlushDeferredFolders());

    // A medium that fails the flush is reported once, then forgotten.
    ASSERT_TRUE(commitInto("card"));
    {
        FileFaultPlan plan;
        plan.ops = FILE_FAULT_FOLDER_FLUSH;
        plan.nth = 1;
        plan.error = ERROR_NOT_READY;
        plan.folder = folder / "card";
        CFileFaultInjector injector(plan);
        EXPECT_FALSE(FlushDeferredFolders());
        EXPECT_EQ(static_cast<DWORD>(ERROR_NOT_READY), GetLastError());
    }
    EXPECT_TRUE(FlushDeferredFolders());
}

} // namespace
