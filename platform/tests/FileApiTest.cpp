/*
 * Checks that Win32-style file calls keep Windows behaviour on a POSIX system: names match without
 * regard to case, sharing modes and attributes are enforced, and failures set the matching last
 * error. Tests build their files in a scratch folder, act through the calls, and often look at the
 * result through std::filesystem or a direct read, so the layer is not judged only by its own
 * answers. The last error is shared state, so it is read right after the call in question and
 * sometimes cleared before it. A few tests use POSIX calls for links, pipes and device numbers.
 */
#include "platform/FileApi.h"
#include "platform/Errors.h"

#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <future>

namespace {

// The default share mode admits further readers and denies writers while the handle is open. The
// result may be INVALID_HANDLE_VALUE, and the caller has to close a valid one.
HANDLE OpenForReading(const std::string& path, DWORD share = FILE_SHARE_READ)
{
    return CreateFileA(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr);
}

// Makes one read of at most 256 bytes from the current file position, so it suits short contents
// and leaves the position after what was read.
std::string ReadAllFrom(HANDLE file)
{
    char buffer[256];
    DWORD read = 0;
    EXPECT_TRUE(ReadFile(file, buffer, sizeof buffer, &read, nullptr));
    return std::string(buffer, read);
}

TEST(FileApiTest, OpensExistingFileWhoseNameDiffersInCase)
{
    ScratchFolder folder;
    ASSERT_TRUE(CreateDirectoryA((folder / "Books").c_str(), nullptr));
    folder.Write("Books/Novel.KVF", "content");

    // The folder and the file name both differ in case, so matching has to work for each part of
    // the path.
    HANDLE file = OpenForReading(folder / "books/novel.kvf");
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(ReadAllFrom(file), "content");
    // The handle reports the spelling on disk, not the one passed to open.
    EXPECT_EQ(std::string(GetFileHandlePath(file)), folder / "Books/Novel.KVF");
    CloseHandle(file);

    EXPECT_NE(GetFileAttributesA((folder / "BOOKS").c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);

    // Creating under another case overwrites the existing file rather than adding a second one.
    file = CreateFileA((folder / "BOOKS/NOVEL.kvf").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // CREATE_ALWAYS succeeds here and still reports that the file was there. It must be read
    // before CloseHandle.
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    CloseHandle(file);
    EXPECT_EQ(ScratchFolder::Read(folder / "Books/Novel.KVF"), "");
    EXPECT_FALSE(std::filesystem::exists(folder / "Books/NOVEL.kvf"));
}

TEST(FileApiTest, OpenFailuresSetTheWin32Error)
{
    ScratchFolder folder;
    folder.Write("a.dat", "x");
    struct Case {
        std::string path;
        DWORD disposition;
        DWORD error;
    };
    // A missing file in an existing folder and a missing folder give different errors, even with
    // CREATE_ALWAYS. Opening a folder as a file is refused as access denied.
    const Case cases[] = {
        {folder / "missing.dat", OPEN_EXISTING, ERROR_FILE_NOT_FOUND},
        {folder / "missing.dat", TRUNCATE_EXISTING, ERROR_FILE_NOT_FOUND},
        {folder / "nofolder/a.dat", OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
        {folder / "nofolder/a.dat", CREATE_ALWAYS, ERROR_PATH_NOT_FOUND},
        {folder / "a.dat", CREATE_NEW, ERROR_FILE_EXISTS},
        {folder.Path(), OPEN_EXISTING, ERROR_ACCESS_DENIED},
    };
    for (const Case& c : cases) {
        // Cleared so that the error left by the previous case cannot pass for this one.
        SetLastError(0);
        HANDLE file = CreateFileA(c.path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, c.disposition, 0, nullptr);
        EXPECT_EQ(file, INVALID_HANDLE_VALUE) << c.path;
        EXPECT_EQ(GetLastError(), c.error) << c.path;
    }
}

TEST(FileApiTest, ReadsWritesSeeksAndTruncates)
{
    ScratchFolder folder;
    std::string path = folder / "f.bin";
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // Creating a new file sets the last error to success, which distinguishes it from overwriting
    // an existing one.
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(file, "0123456789", 10, &written, nullptr));
    EXPECT_EQ(written, 10u);
    EXPECT_EQ(GetFileSize(file, nullptr), 10u);

    // Four bytes back from the end of ten is offset 6.
    EXPECT_EQ(SetFilePointer(file, -4, nullptr, FILE_END), 6u);
    EXPECT_EQ(ReadAllFrom(file), "6789");
    // Starts at 1 so that the 0 below is known to have been written by the call. Reading at the
    // end of the file succeeds with no bytes.
    DWORD read = 1;
    char byte;
    EXPECT_TRUE(ReadFile(file, &byte, 1, &read, nullptr));
    EXPECT_EQ(read, 0u);

    SetLastError(0);
    // 10 - 11 would be offset -1. The call fails and reports its own error instead of stopping at
    // 0.
    EXPECT_EQ(SetFilePointer(file, -11, nullptr, FILE_END), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);

    LONG high = 0;
    // With a high part given, the two halves form one 64-bit distance, here simply 3.
    EXPECT_EQ(SetFilePointer(file, 3, &high, FILE_BEGIN), 3u);
    // Cuts the file at the current position, so the seek to 3 has to come first.
    EXPECT_TRUE(SetEndOfFile(file));
    LARGE_INTEGER size;
    EXPECT_TRUE(GetFileSizeEx(file, &size));
    EXPECT_EQ(size.QuadPart, 3);
    EXPECT_TRUE(FlushFileBuffers(file));
    CloseHandle(file);

    file = OpenForReading(path);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    SetLastError(0);
    // The file itself is writable; the refusal comes from the handle, which was opened for reading
    // only.
    EXPECT_FALSE(WriteFile(file, "x", 1, &written, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    CloseHandle(file);

    EXPECT_FALSE(ReadFile(nullptr, &byte, 1, &read, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(FileApiTest, SharingModesKeepWritersFromReadersThatDenyWriting)
{
    ScratchFolder folder;
    std::string path = folder.Write("book.kvf", "data");
    HANDLE reader = OpenForReading(path);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);

    // Two readers that both share reading can coexist.
    HANDLE second = OpenForReading(path);
    EXPECT_NE(second, INVALID_HANDLE_VALUE);
    CloseHandle(second);

    SetLastError(0);
    // CREATE_ALWAYS would empty the file, so the sharing check has to come before any truncation.
    HANDLE writer = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr);
    EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    EXPECT_EQ(ScratchFolder::Read(path), "data"); // not truncated by the refused open

    // The open reader shares reading only, so deletion is refused as well.
    EXPECT_FALSE(DeleteFileA(path.c_str()));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);

    // A copy onto the file needs to write to it, and so runs into the same reader.
    EXPECT_FALSE(CopyFileA(folder.Write("other.kvf", "new").c_str(), path.c_str(), FALSE));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    CloseHandle(reader);

    writer = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    // The writer shares nothing, so even a plain reader is kept out.
    EXPECT_EQ(OpenForReading(path), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    CloseHandle(writer);
    EXPECT_TRUE(DeleteFileA(path.c_str()));
}

TEST(FileApiTest, ReadOnlyAttributeGuardsTheFile)
{
    ScratchFolder folder;
    std::string path = folder.Write("MgrTbl.dat", "table");
    EXPECT_EQ(GetFileAttributesA(path.c_str()), FILE_ATTRIBUTE_NORMAL);
    ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(GetFileAttributesA(path.c_str()), FILE_ATTRIBUTE_READONLY);

    struct Attempt {
        const char* what;
        BOOL ok;
    };
    // The attempts run in order while the array is being filled, and the loop afterwards only
    // reports them. A successful one could therefore disturb those after it.
    const Attempt attempts[] = {
        {"open for writing",
         CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr) != INVALID_HANDLE_VALUE},
        {"delete", DeleteFileA(path.c_str())},
        {"copy over", CopyFileA(path.c_str(), path.c_str(), FALSE)},
        {"replace", MoveFileExA(folder.Write("other", "x").c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)},
    };
    for (const Attempt& a : attempts)
        EXPECT_FALSE(a.ok) << a.what;
    // Confirms that none of the refused attempts changed the contents.
    EXPECT_EQ(ScratchFolder::Read(path), "table");

    HANDLE reader = OpenForReading(path);
    EXPECT_NE(reader, INVALID_HANDLE_VALUE);
    CloseHandle(reader);

    // Setting attributes replaces the old set, so read-only is lifted. The temporary flag is not
    // kept, and the file reads back as normal.
    ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_TEMPORARY));
    EXPECT_EQ(GetFileAttributesA(path.c_str()), FILE_ATTRIBUTE_NORMAL);
    EXPECT_TRUE(DeleteFileA(path.c_str()));
    EXPECT_EQ(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST(FileApiTest, MoveAndCopyFollowWindowsRules)
{
    ScratchFolder folder;
    std::string a = folder.Write("a.kvf", "A");
    std::string b = folder.Write("b.kvf", "B");

    SetLastError(0);
    // A plain move does not replace an existing target; only the flag below permits it.
    EXPECT_FALSE(MoveFileA(a.c_str(), b.c_str()));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_TRUE(MoveFileExA(a.c_str(), b.c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(ScratchFolder::Read(b), "A");
    EXPECT_FALSE(std::filesystem::exists(a));

    // A rename that changes only the case.
    EXPECT_TRUE(MoveFileA(b.c_str(), (folder / "B.KVF").c_str()));
    // Looked up by exact name outside the layer, since its own calls would accept either spelling.
    EXPECT_TRUE(std::filesystem::exists(folder / "B.KVF"));
    EXPECT_FALSE(std::filesystem::exists(b));

    // The target name finds the existing B.KVF by its other spelling, so failing on an existing
    // file applies.
    EXPECT_FALSE(CopyFileA((folder / "B.KVF").c_str(), (folder / "b.kvf").c_str(), TRUE));
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
    EXPECT_TRUE(CopyFileA((folder / "B.KVF").c_str(), (folder / "c.kvf").c_str(), TRUE));
    EXPECT_EQ(ScratchFolder::Read(folder / "c.kvf"), "A");

    EXPECT_FALSE(MoveFileA((folder / "none").c_str(), (folder / "d").c_str()));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST(FileApiTest, MovesAcrossVolumesByCopyUnlessForbidden)
{
    ScratchFolder folder;
    struct stat a, b;
    // A move across volumes needs two different device numbers. If the second place is absent or
    // on the same device, there is nothing to test.
    if (::stat("/dev/shm", &b) != 0 || ::stat(folder.Path().c_str(), &a) != 0 || a.st_dev == b.st_dev)
        GTEST_SKIP() << "no second volume";
    ScratchFolder other("/dev/shm");
    std::string source = folder.Write("book.kvf", "pages");
    // Read-only, to see that the copy carries the attribute over and that the source can still be
    // removed afterwards.
    ASSERT_TRUE(SetFileAttributesA(source.c_str(), FILE_ATTRIBUTE_READONLY));
    std::string target = other / "book.kvf";

    // Without the flag that allows copying, only a rename is possible, and that cannot cross
    // devices.
    EXPECT_FALSE(MoveFileExA(source.c_str(), target.c_str(), 0));
    EXPECT_EQ(GetLastError(), ERROR_NOT_SAME_DEVICE);
    // The plain move permits a copy followed by removal of the source.
    ASSERT_TRUE(MoveFileA(source.c_str(), target.c_str()));
    EXPECT_EQ(ScratchFolder::Read(target), "pages");
    EXPECT_EQ(GetFileAttributesA(target.c_str()), FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(GetFileAttributesA(source.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(FileApiTest, FoldersAndFreeSpace)
{
    ScratchFolder folder;
    std::string sub = folder / "DIC";
    EXPECT_TRUE(CreateDirectoryA(sub.c_str(), nullptr));
    // The existing DIC counts as the same name.
    EXPECT_FALSE(CreateDirectoryA((folder / "dic").c_str(), nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    // Only the last part of the path is created, so the missing x is an error.
    EXPECT_FALSE(CreateDirectoryA((folder / "x/y").c_str(), nullptr));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);

    folder.Write("DIC/LIBRARY.MBF", "");
    EXPECT_FALSE(RemoveDirectoryA(sub.c_str()));
    EXPECT_EQ(GetLastError(), ERROR_DIR_NOT_EMPTY);
    // Deleting a folder as a file is refused with access denied, not with a missing-file error.
    EXPECT_FALSE(DeleteFileA(sub.c_str()));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(DeleteFileA((folder / "dic/library.mbf").c_str()));
    EXPECT_TRUE(RemoveDirectoryA(sub.c_str()));

    ULARGE_INTEGER available, total, free;
    ASSERT_TRUE(GetDiskFreeSpaceExA(folder.Path().c_str(), &available, &total, &free));
    EXPECT_GT(total.QuadPart, 0u);
    // Space available to the caller can be less than the total free space, because of quotas or
    // reserved blocks.
    EXPECT_LE(available.QuadPart, free.QuadPart);
    DWORD sectorsPerCluster = 0, bytesPerSector = 0;
    ASSERT_TRUE(GetDiskFreeSpaceA(folder.Path().c_str(), &sectorsPerCluster, &bytesPerSector, nullptr, nullptr));
    EXPECT_GT(sectorsPerCluster * bytesPerSector, 0u);
    EXPECT_FALSE(GetDiskFreeSpaceExA((folder / "none").c_str(), &available, nullptr, nullptr));
}

TEST(FileApiTest, SymbolicLinksReportAsReparsePointsAndDeleteAsLinks)
{
    ScratchFolder folder;
    ASSERT_TRUE(CreateDirectoryA((folder / "target").c_str(), nullptr));
    folder.Write("target/file", "kept");
    ASSERT_EQ(::symlink((folder / "target").c_str(), (folder / "folderLink").c_str()), 0);
    ASSERT_EQ(::symlink((folder / "target/file").c_str(), (folder / "fileLink").c_str()), 0);

    // The link itself is described, with the folder bit taken from what it points to.
    EXPECT_EQ(GetFileAttributesA((folder / "folderLink").c_str()),
              FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT);
    EXPECT_EQ(GetFileAttributesA((folder / "fileLink").c_str()), FILE_ATTRIBUTE_REPARSE_POINT);
    EXPECT_EQ(GetFileAttributesA((folder / "target").c_str()), FILE_ATTRIBUTE_DIRECTORY);

    // A real folder is refused by this call, but a link to one is removed as a link, and its
    // target stays.
    EXPECT_TRUE(DeleteFileA((folder / "folderLink").c_str()));
    EXPECT_TRUE(DeleteFileA((folder / "fileLink").c_str()));
    EXPECT_EQ(GetFileAttributesA((folder / "folderLink").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetFileAttributesA((folder / "target/file").c_str()), FILE_ATTRIBUTE_NORMAL);
}

TEST(FileApiTest, FileTimesSurviveTheRoundTrip)
{
    // A FILETIME counts steps of 100 ns, so a nanosecond part that is a multiple of 100 comes back
    // exactly.
    FILETIME t = FileTimeFromUnix(1700000000, 123456700);
    LONG ns = 0;
    EXPECT_EQ(UnixTimeFromFileTime(t, &ns), 1700000000);
    EXPECT_EQ(ns, 123456700);
    // FILETIME zero is the start of 1601, which is 11644473600 seconds before 1970.
    EXPECT_EQ(UnixTimeFromFileTime(FILETIME{0, 0}), -11644473600LL);

    ScratchFolder folder;
    std::string path = folder.Write("t", "x");
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // The three times are creation, last access and last write; null leaves a time unchanged.
    ASSERT_TRUE(SetFileTime(file, nullptr, nullptr, &t));
    FILETIME written;
    ASSERT_TRUE(GetFileTime(file, nullptr, nullptr, &written));
    EXPECT_EQ(UnixTimeFromFileTime(written), 1700000000);
    CloseHandle(file);
}

// A name that is not a plain file (a named pipe dropped in as a book) must fail at once rather
// than block the opener until some writer or reader appears.
TEST(FileApiTest, NamedPipeIsRefusedWithoutWaitingForTheOtherEnd)
{
    ScratchFolder folder;
    std::string pipe = folder / "book.kvf";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);

    const DWORD accesses[] = {GENERIC_READ, GENERIC_WRITE, GENERIC_READ | GENERIC_WRITE};
    for (DWORD access : accesses) {
        // The open runs on its own thread so that the test can give up waiting for it. The error
        // is fetched on that same thread, before CloseHandle could change it.
        auto opened = std::async(std::launch::async, [&] {
            HANDLE file = CreateFileA(pipe.c_str(), access, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
            DWORD error = GetLastError();
            if (file != INVALID_HANDLE_VALUE)
                CloseHandle(file);
            return std::make_pair(file != INVALID_HANDLE_VALUE, error);
        });
        if (opened.wait_for(std::chrono::seconds(2)) != std::future_status::ready) {
            // Release the blocked open so that the test can end.
            int other = ::open(pipe.c_str(), O_RDWR | O_NONBLOCK);
            // The extra descriptor must stay open until the blocked call has returned; closing it
            // earlier could take the other end away again.
            opened.wait();
            ::close(other);
            ADD_FAILURE() << "the open of a named pipe blocked (access " << access << ")";
            continue;
        }
        auto [ok, error] = opened.get();
        EXPECT_FALSE(ok) << access;
        EXPECT_EQ(error, ERROR_ACCESS_DENIED) << access;
    }

    HANDLE source = CreateFileA(pipe.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(source, INVALID_HANDLE_VALUE);
}

} // namespace
