/*
 * These tests call the path functions on literal strings, and one test runs them against a real
 * folder. Splitting, full paths, separator conversion and joining work on the text alone, so the
 * paths in those tables need not exist. Looking up names without regard to case reads the disk, so
 * that test first builds a small tree in a scratch folder.
 */
#include "platform/Path.h"
#include "platform/Errors.h"
#include "platform/Handle.h"

#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

namespace {

TEST(PathTest, SplitPathAcceptsBothSeparators)
{
    struct Case {
        const char* path;
        const char* drive;
        const char* dir;
        const char* fname;
        const char* ext;
    };
    // The extension starts at the last dot after the last separator. So "x.y.kvf" gives "x.y" and
    // ".kvf", the dot in "/dir.d/" does not count, and ".hidden" is all extension with an empty
    // name.
    const Case cases[] = {
        {"/data/BOOK/Novel.kvf", "", "/data/BOOK/", "Novel", ".kvf"},
        {"a:\\EBOOK\\KOVA\\BOOK\\x.y.kvf", "a:", "\\EBOOK\\KOVA\\BOOK\\", "x.y", ".kvf"},
        {"mixed\\dir/name", "", "mixed\\dir/", "name", ""},
        {"/dir.d/noext", "", "/dir.d/", "noext", ""},
        {".hidden", "", "", "", ".hidden"},
        {"/folder/", "", "/folder/", "", ""},
        {"", "", "", "", ""},
    };
    for (const Case& c : cases) {
        char drive[_MAX_DRIVE], dir[_MAX_DIR], fname[_MAX_FNAME], ext[_MAX_EXT];
        _splitpath(c.path, drive, dir, fname, ext);
        EXPECT_STREQ(drive, c.drive) << c.path;
        EXPECT_STREQ(dir, c.dir) << c.path;
        EXPECT_STREQ(fname, c.fname) << c.path;
        EXPECT_STREQ(ext, c.ext) << c.path;
    }
    // Null output pointers are skipped, so a caller may ask for one part alone.
    char fname[_MAX_FNAME];
    _splitpath("/x/only.name", nullptr, nullptr, fname, nullptr);
    EXPECT_STREQ(fname, "only");
}

TEST(PathTest, FullPathResolvesDotsByTextAlone)
{
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    struct Case {
        std::string given;
        std::string expected;
    };
    // ".." at the root stays at the root. A closing slash is kept, so "/a/b/" is unchanged, while
    // "/a/." loses its dot together with the slash.
    const Case cases[] = {
        {"/a/b/../c/./d", "/a/c/d"},
        {"/a//b///c", "/a/b/c"},
        {"/../..", "/"},
        {"/a/b/", "/a/b/"},
        {"/", "/"},
        {"/a/b", "/a/b"},
        {"/a/.", "/a"},
        {"/a/..", "/"},
        {"/a/b//", "/a/b/"},
        {"/.hidden/...", "/.hidden/..."},
        {"rel/x", std::string(cwd) + "/rel/x"},
        // A drive path stays on its drive.
        {"E:/EBOOK/KOVA/../KOVA/BOOK/a.kvf", "E:/EBOOK/KOVA/BOOK/a.kvf"},
        {"E:\\FPTARN\\x", "E:/FPTARN/x"},
        {"E:", "E:/"},
        {"E:/..", "E:/"},
    };
    for (const Case& c : cases) {
        char buffer[MAX_PATH];
        ASSERT_NE(_fullpath(buffer, c.given.c_str(), sizeof buffer), nullptr) << c.given;
        EXPECT_EQ(std::string(buffer), c.expected) << c.given;
    }
    char small[4];
    EXPECT_EQ(_fullpath(small, "/abcdef", sizeof small), nullptr);
    // With a null buffer the function allocates the result, and the caller must release it with
    // free.
    char* allocated = _fullpath(nullptr, "/x/../y", 0);
    ASSERT_NE(allocated, nullptr);
    EXPECT_STREQ(allocated, "/y");
    std::free(allocated);

    char buffer[MAX_PATH];
    char* filePart = nullptr;
    // On success the count leaves out the terminator, 16 here. When the buffer is too small it is
    // the size needed with the terminator, 17.
    EXPECT_EQ(GetFullPathNameA("/data/./BOOK/a.kvf", sizeof buffer, buffer, &filePart), 16u);
    EXPECT_STREQ(buffer, "/data/BOOK/a.kvf");
    EXPECT_STREQ(filePart, "a.kvf");
    EXPECT_EQ(GetFullPathNameA("/data/BOOK/a.kvf", 4, buffer, nullptr), 17u);
    EXPECT_EQ(GetFullPathNameA("", sizeof buffer, buffer, nullptr), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);
}

TEST(PathTest, NativeFormAndJoin)
{
    EXPECT_EQ(NativePath("\\DATA\\EBOOK\\KOVA\\BOOK\\a.kvf"), "/DATA/EBOOK/KOVA/BOOK/a.kvf");
    EXPECT_EQ(JoinPath("/tmp/x", "KVF"), "/tmp/x/KVF");
    EXPECT_EQ(JoinPath("/tmp/x/", "KVF"), "/tmp/x/KVF");
    EXPECT_EQ(JoinPath("", "KVF"), "KVF");
}

TEST(PathTest, ResolvesEachComponentRegardlessOfCase)
{
    ScratchFolder folder;
    std::filesystem::create_directories(folder / "DATA/EBOOK/KOVA");
    folder.Write("DATA/EBOOK/KOVA/MgrTbl.dat", "");
    std::string resolved;
    ASSERT_TRUE(ResolvePathNoCase((folder / "data/ebook/Kova/MGRTBL.DAT").c_str(), &resolved));
    EXPECT_EQ(resolved, folder / "DATA/EBOOK/KOVA/MgrTbl.dat");

    // The error tells which part is missing: a folder on the way, or only the last name.
    EXPECT_FALSE(ResolvePathNoCase((folder / "data/none/MgrTbl.dat").c_str(), &resolved));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    EXPECT_FALSE(ResolvePathNoCase((folder / "data/ebook/kova/none").c_str(), &resolved));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

    // The last name may be missing here. It keeps the spelling given, while the folders before it
    // take theirs from the disk.
    ASSERT_TRUE(ResolveNewPathNoCase((folder / "data/ebook/kova/New.dat").c_str(), &resolved));
    EXPECT_EQ(resolved, folder / "DATA/EBOOK/KOVA/New.dat");
}

} // namespace
