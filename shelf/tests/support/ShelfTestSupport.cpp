// Shared helpers of the shelf tests.
#include "shelf/tests/support/ShelfTestSupport.h"

#include "shelf/MgrTblFile.h"

#include "platform/AtomicFile.h"
#include "platform/Errors.h"
#include "platform/FileFaults.h"
#include "tests/support/BookBuilder.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

// A file that cannot be opened gives an empty vector, so a missing file and an empty one look the
// same to the caller.
std::vector<BYTE> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::vector<BYTE>& bytes)
{
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // bytes can be read back as soon as the function returns.
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::string> FolderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    // With an error code, a folder that cannot be opened gives an empty list instead of an
    // exception.
    std::error_code ec;
    for (auto& entry : std::filesystem::directory_iterator(folder, ec))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no fixed order. Sorting lets two listings be compared with ==.
    std::sort(names.begin(), names.end());
    return names;
}

// The seed shifts the numeric fields and byte patterns, so records made with different seeds can
// be told apart. Seed 20, for example, gives file size 100020, order 20 and category 20 % 17 = 3.
tag_MgrContentsTbl* MakeTestRecord(const TestRecordTexts& t, DWORD seed)
{
    auto* r = new tag_MgrContentsTbl;
    r->flags = CONTENTS_BOOK;
    // A longer id is cut at the field's size. A shorter one leaves the rest of the field as the
    // new record had it.
    std::copy_n(t.bookId.begin(), std::min<size_t>(t.bookId.size(), kMgrBookIdUnits), r->bookId);
    std::copy_n(t.creationDate.begin(), std::min<size_t>(t.creationDate.size(), kMgrCreationDateBytes),
                r->creationDate);
    for (size_t i = 0; i < kMgrContentIdBytes; ++i)
        r->contentId[i] = static_cast<BYTE>(seed + i);
    SetRecordText(r->title, r->titleLength, t.title.data(), t.title.size());
    SetRecordText(r->titleReading, r->titleReadingLength, t.titleReading.data(), t.titleReading.size());
    SetRecordText(r->author, r->authorLength, t.author.data(), t.author.size());
    SetRecordText(r->authorReading, r->authorReadingLength, t.authorReading.data(), t.authorReading.size());
    SetRecordText(r->publisher, r->publisherLength, t.publisher.data(), t.publisher.size());
    EXPECT_TRUE(SetRecordPath(*r, t.path.c_str()));
    std::vector<BYTE> thumbnail(t.thumbnailBytes);
    // The cast keeps the low byte: with seed 1, byte 37 is 37 * 7 + 1 = 260, stored as 4.
    for (size_t i = 0; i < thumbnail.size(); ++i)
        thumbnail[i] = static_cast<BYTE>(i * 7 + seed);
    SetRecordThumbnail(*r, thumbnail.data(), thumbnail.size(), 19);
    r->fileSize = 100000 + seed;
    r->date = 0x5F000000 + seed;
    r->lastRead = 0x60000000 + seed;
    r->categoryId = static_cast<WORD>(seed % 17);
    r->order = static_cast<WORD>(seed);
    r->expiry = 0xFFFFFFFF;
    // Comes after the texts, the path and the thumbnail, so the length is worked out from their
    // final sizes.
    EXPECT_TRUE(UpdateRecordLength(*r));
    return r;
}

namespace {

// _exit skips destructors and exit handlers, so nothing tidies up the temporary file. Status 0
// tells the parent that the hook was reached.
[[noreturn]] void EndProcessBeforeRename(const char*, const char*) { _exit(0); }

} // namespace

// A first run counts the steps of write. Each step is then made to fail once per error, so 6 steps
// would give 12 runs, and the forked child comes last.
void ExpectFaultsLeaveOldFile(const std::string& path, const std::function<bool()>& write)
{
    const std::string folder = std::filesystem::path(path).parent_path().string();
    const std::vector<BYTE> old = ReadBytes(path);
    const std::vector<std::string> entries = FolderEntries(folder);
    unsigned steps = 0;
    {
        // The empty plan lets write succeed while its steps are counted. The braces end this
        // injector before the next one is made.
        CFileFaultInjector counter(FileFaultPlan{});
        ASSERT_TRUE(write());
        steps = counter.GetCount();
    }
    // The counting run replaced the file, so the old bytes go back as the state the later runs are
    // compared with.
    WriteBytes(path, old);
    // With no steps counted, the loops below would run nothing and still pass.
    ASSERT_GT(steps, 0u);
    for (DWORD error : {ERROR_DISK_FULL, ERROR_IO_DEVICE}) {
        for (unsigned nth = 1; nth <= steps; ++nth) {
            SCOPED_TRACE(testing::Message() << "error " << error << " at step " << nth << " of " << steps);
            FileFaultPlan plan;
            plan.nth = nth;
            plan.error = error;
            CFileFaultInjector injector(plan);
            write();
            EXPECT_EQ(old, ReadBytes(path));
            EXPECT_EQ(entries, FolderEntries(folder));
            // Puts the old bytes back even after a failed expectation, so one bad step does not
            // make the following ones fail too.
            WriteBytes(path, old);
        }
    }
    // Output still buffered at the fork would exist in both processes and could be printed twice.
    fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        SetAtomicFileBeforeRenameHook(EndProcessBeforeRename);
        write();
        // Reached only when write returned without coming to the hook. Status 1 then fails the
        // check in the parent.
        _exit(1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the writer never reached its rename";
    EXPECT_EQ(old, ReadBytes(path));
    // The next replacement takes away the temporary file the ended process left.
    EXPECT_TRUE(write());
    EXPECT_EQ(entries, FolderEntries(folder));
}

int RunOnReadOnlyVolume(const std::string& mountPoint, const std::function<void(const std::string&)>& fill,
                        const std::function<int(const std::string&)>& check)
{
    fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        // The child gets its own mount namespace, and the private flag keeps its mounts from
        // spreading back to the parent's. The order matters: without the first two calls, the
        // tmpfs would appear for the whole system. It goes away when the child ends.
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("none", mountPoint.c_str(), "tmpfs", 0, "size=1m") != 0)
            _exit(kNoReadOnlyVolume);
        fill(mountPoint);
        // fill must have closed its files by now, because a remount to read-only fails while a
        // file is open for writing.
        if (::mount(nullptr, mountPoint.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
            _exit(kNoReadOnlyVolume);
        // An exit status keeps only 8 bits, so check should return 0 to 255 and leave 77 to
        // kNoReadOnlyVolume. A result of 256 would arrive as 0.
        _exit(check(mountPoint));
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A child ended by a signal has no exit status and is reported as 128.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

void WriteTestBook(const std::string& path, const std::string& bookId, size_t thumbnailBytes, const std::string& title)
{
    BookBuilder book;
    book.metadata.bookId = bookId;
    book.metadata.title = title;
    book.metadata.titleReading = "わがはいはねこである";
    book.metadata.author = "夏目漱石";
    book.metadata.authorReading = "なつめそうせき";
    book.metadata.publisher = "青空文庫";
    book.metadata.creationDate = "2004-01-30";
    book.bookHeader.thumbnailType = 19;
    book.thumbnail.resize(thumbnailBytes);
    // The pattern wraps at a byte: index 20 gives 260, stored as 4.
    for (size_t i = 0; i < thumbnailBytes; ++i)
        book.thumbnail[i] = static_cast<BYTE>(i * 13);
    book.WriteTo(path);
}
