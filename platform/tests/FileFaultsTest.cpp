// The test-only fault injector: which operations it counts, what a triggered fault does, and that
// the atomic writer survives a fault at every step it takes.
#include "platform/FileFaults.h"
#include "platform/AtomicFile.h"
#include "platform/FileApi.h"

#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>
#include <vector>

namespace {

bool WriteText(HANDLE file, const std::string& text)
{
    // The byte count is compared too, so a write that succeeds but stores fewer bytes than asked
    // is reported as a failure.
    DWORD written = 0;
    return WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) && written == text.size();
}

// Open, read and close an existing file, then create, write, flush, close, rename and delete.
void RunEveryOperation(const ScratchFolder& folder, std::vector<DWORD>* errors)
{
    // Written by the scratch folder's own helper, which the injector is expected not to count:
    // operation 1 is the open two lines below.
    const std::string source = folder.Write("source.dat", "abc");
    // The last error is read straight after the call it belongs to. When a handle is invalid, the
    // && skips the call and note records whatever error is then current, so the list gets its nine
    // entries even if an open fails.
    auto note = [&](BOOL ok) { errors->push_back(ok ? ERROR_SUCCESS : GetLastError()); };
    HANDLE in = CreateFileA(source.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    note(in != INVALID_HANDLE_VALUE);
    char buffer[3];
    DWORD read = 0;
    note(in != INVALID_HANDLE_VALUE && ReadFile(in, buffer, 3, &read, nullptr));
    note(in != INVALID_HANDLE_VALUE && CloseHandle(in));
    const std::string made = folder / "made.dat";
    HANDLE out = CreateFileA(made.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    note(out != INVALID_HANDLE_VALUE);
    note(out != INVALID_HANDLE_VALUE && WriteText(out, "xyz"));
    note(out != INVALID_HANDLE_VALUE && FlushFileBuffers(out));
    note(out != INVALID_HANDLE_VALUE && CloseHandle(out));
    note(MoveFileExA(made.c_str(), (folder / "moved.dat").c_str(), MOVEFILE_REPLACE_EXISTING));
    // Deletes the source, not the renamed file, so this step does not depend on the create or the
    // rename having worked.
    note(DeleteFileA(source.c_str()));
}

TEST(FileFaults, FailsTheNthOperationWithTheGivenErrorAndNoOther)
{
    // Mirrors the nine calls of RunEveryOperation, with close appearing twice. Element nth - 1 is
    // the operation that must fail; nth 4, for example, is the CREATE_ALWAYS call, which counts as
    // a create and not as an open.
    const FileFaultOp order[] = {FILE_FAULT_OPEN,   FILE_FAULT_READ,   FILE_FAULT_CLOSE,
                                 FILE_FAULT_CREATE, FILE_FAULT_WRITE,  FILE_FAULT_FLUSH,
                                 FILE_FAULT_CLOSE,  FILE_FAULT_RENAME, FILE_FAULT_DELETE};
    for (unsigned nth = 1; nth <= std::size(order); ++nth) {
        SCOPED_TRACE(nth);
        // Each round has its own folder and injector, so counting starts afresh and no made.dat or
        // moved.dat is left from an earlier round. The injector is declared later and therefore
        // destroyed before the folder.
        ScratchFolder folder;
        std::vector<DWORD> errors;
        std::vector<FileFaultOp> seen;
        FileFaultPlan plan;
        plan.nth = nth;
        plan.error = ERROR_DISK_FULL;
        plan.action = [&](FileFaultOp op, const char*) { seen.push_back(op); };
        CFileFaultInjector injector(plan);
        RunEveryOperation(folder, &errors);
        // Fatal, because the checks below index the list up to nth - 1.
        ASSERT_EQ(std::size(order), errors.size());
        // Every operation before the fault went through; the faulted one failed with its error.
        for (unsigned i = 0; i + 1 < nth; ++i)
            EXPECT_EQ(ERROR_SUCCESS, errors[i]) << i;
        // Entries after this one are left unchecked, since they may fail as a consequence: when
        // the create fails (nth 4), the write, flush, close and rename of made.dat cannot succeed
        // either.
        EXPECT_EQ(ERROR_DISK_FULL, errors[nth - 1]);
        // One element means the action ran once, for the nth operation alone.
        EXPECT_EQ(std::vector<FileFaultOp>{order[nth - 1]}, seen);
        EXPECT_TRUE(injector.HasTriggered());
    }
}

TEST(FileFaults, CountsOnlyTheChosenOperationsAndStaysFailedWhenSticky)
{
    ScratchFolder folder;
    FileFaultPlan plan;
    // With this mask the create below is not counted, so nth 2 is the second write and not the
    // second file call.
    plan.ops = FILE_FAULT_WRITE;
    plan.nth = 2;
    plan.error = ERROR_NOT_READY;
    plan.sticky = true;
    CFileFaultInjector injector(plan);
    HANDLE out = CreateFileA((folder / "f").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, out);
    EXPECT_TRUE(WriteText(out, "a"));
    EXPECT_FALSE(WriteText(out, "b"));
    EXPECT_EQ(ERROR_NOT_READY, GetLastError());
    // Sticky keeps the fault in force after the nth write; without it this third write would go
    // through.
    EXPECT_FALSE(WriteText(out, "c"));
    EXPECT_TRUE(FlushFileBuffers(out));
    EXPECT_TRUE(CloseHandle(out));
    // The refused third write is counted as well. The flush and the close lie outside the mask, so
    // they neither count nor fail, even though the fault is sticky.
    EXPECT_EQ(3u, injector.GetCount());
    EXPECT_EQ("a", ScratchFolder::Read(folder / "f"));
}

TEST(FileFaults, ThreadScopeIgnoresOtherThreadsAndFolderScopeTakesThem)
{
    ScratchFolder folder;
    const std::string path = folder.Write("f", "x");
    auto deleteOnOtherThread = [&] {
        BOOL ok = FALSE;
        std::thread([&] { ok = DeleteFileA(path.c_str()); }).join();
        return ok;
    };
    {
        FileFaultPlan plan;
        // No folder is set in this plan, so it covers just the thread that made the injector. The
        // delete on the other thread really happens, which is why the file is written again after
        // this block.
        plan.nth = 1;
        plan.error = ERROR_GEN_FAILURE;
        CFileFaultInjector injector(plan);
        EXPECT_TRUE(deleteOnOtherThread());
        EXPECT_EQ(0u, injector.GetCount());
    }
    folder.Write("f", "x");
    FileFaultPlan plan;
    plan.nth = 1;
    plan.error = ERROR_GEN_FAILURE;
    plan.folder = folder.Path();
    CFileFaultInjector injector(plan);
    // A path beside the folder whose name merely begins with the folder's is not under it.
    const std::string beside = folder.Path() + "-beside";
    // Nothing exists at this path, so the delete fails with or without a fault; the count of 0 is
    // what shows that the path was left out.
    EXPECT_FALSE(DeleteFileA(beside.c_str()));
    EXPECT_EQ(0u, injector.GetCount());
    // This is the first counted operation, so it takes the fault, and the file must still be there
    // afterwards.
    EXPECT_FALSE(deleteOnOtherThread());
    EXPECT_TRUE(std::filesystem::exists(path));
}

TEST(FileFaults, ActionRunsOnceAndItsOwnFileCallsAreNotCounted)
{
    ScratchFolder folder;
    const std::string card = folder / "card";
    std::filesystem::create_directory(card);
    const std::string book = card + "/book.kvf";
    FileFaultPlan plan;
    plan.nth = 2;
    plan.error = ERROR_NOT_READY;
    plan.sticky = true;
    int runs = 0;
    // Runs in the middle of the faulted write: it removes the folder holding the open file and
    // then makes file calls of its own. Those calls must neither fail, although the plan is
    // sticky, nor add to the count.
    plan.action = [&](FileFaultOp op, const char* path) {
        ++runs;
        EXPECT_EQ(FILE_FAULT_WRITE, op);
        EXPECT_EQ(book, path);
        std::filesystem::remove_all(card);
        HANDLE note = CreateFileA((folder / "note").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        EXPECT_TRUE(CloseHandle(note));
    };
    CFileFaultInjector injector(plan);
    HANDLE out = CreateFileA(book.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, out);
    // The create was operation 1, so this write is operation 2 and triggers the fault. The next
    // write and the close then fail through sticky, without a second run of the action.
    EXPECT_FALSE(WriteText(out, "a"));
    EXPECT_FALSE(WriteText(out, "b"));
    EXPECT_FALSE(CloseHandle(out));
    EXPECT_EQ(ERROR_NOT_READY, GetLastError());
    EXPECT_EQ(1, runs);
    EXPECT_EQ(4u, injector.GetCount()); // create, write, write, close
    EXPECT_FALSE(std::filesystem::exists(card));
}

TEST(FileFaults, AtomicWriterLeavesTheOldFileWholeAtEveryFailedStep)
{
    ScratchFolder folder;
    const std::string target = folder.Write("MgrTag.dat", "old contents");
    // The chain stops at the first step that fails, and the writer is destroyed on return, so
    // whatever it cleans up must be gone by the time the caller looks at the folder.
    auto replace = [&] {
        CAtomicFileWriter writer;
        return writer.Begin(target.c_str()) && WriteText(writer.GetHandle(), "new") && writer.Commit();
    };
    unsigned steps = 0;
    {
        // A default plan fails nothing here and just counts, so the loop below covers as many
        // steps as the writer really takes.
        CFileFaultInjector counter(FileFaultPlan{});
        ASSERT_TRUE(replace());
        steps = counter.GetCount();
    }
    ASSERT_GE(steps, 5u); // create, write, flush, close, rename
    for (DWORD error : {ERROR_DISK_FULL, ERROR_IO_DEVICE}) {
        for (unsigned nth = 1; nth <= steps; ++nth) {
            SCOPED_TRACE(testing::Message() << "error " << error << " at step " << nth);
            // Puts the old contents back, since the counting run replaced them with "new". This
            // happens before the injector exists, so it cannot take the fault.
            folder.Write("MgrTag.dat", "old contents");
            FileFaultPlan plan;
            plan.nth = nth;
            plan.error = error;
            CFileFaultInjector injector(plan);
            EXPECT_FALSE(replace());
            EXPECT_EQ("old contents", ScratchFolder::Read(target));
            size_t entries = 0;
            for ([[maybe_unused]] auto& entry : std::filesystem::directory_iterator(folder.Path()))
                ++entries;
            // The target is the one entry allowed: nothing the writer made on the way may stay
            // beside it after a failure.
            EXPECT_EQ(1u, entries);
        }
    }
}

} // namespace
