/*
 * Checks the wildcard matcher through a table of patterns and names, then the find functions and
 * the bare folder listing against a real scratch folder. Matching ignores letter case and counts
 * characters, not bytes. A find is walked until it reports that no more files are left and is then
 * closed, while the listing fills the caller's vector in one call. A find without a match fails
 * with file not found and a missing folder gives path not found, but listing an empty folder
 * succeeds.
 */
#include "platform/FileFind.h"
#include "platform/Errors.h"

#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

TEST(FileFindTest, PatternsMatchAsWindowsFindFunctions)
{
    struct Case {
        const char* pattern;
        const char* name;
        bool matches;
    };
    const Case cases[] = {
        {"*", "MgrTbl.dat", true},
        {"*.*", "MgrTbl.dat", true},
        {"*.*", "README", true}, // names without a dot too
        {"*.kvf", "Book.KVF", true},
        {"*.KVF", "book.kvf", true},
        {"*.kvf", "book.kvfx", false},
        {"*.kvf", "book.kvf.bak", false},
        {"*.FPD", "C1234567.fpd", true},
        {"S???????", "S1234567", true},
        {"S???????", "S123456", false},
        {"S???????", "S12345678", false},
        {"?.txt", "\xe6\x97\xa5.txt", true}, // one character, three bytes
        {"abc.*", "abc", true},
        {"abc.*", "abc.def", true},
        {"abc.*", "abcd", false},
        {"*.", "README", true},
        {"*.", "MgrTbl.dat", false},
        {"CBSCRAP*.kvf", "CBSCRAP20240101.kvf", true},
        {"CBSCRAP*.kvf", "cbscrap.kvf", true},
        {"a*b*c", "aXXbYYc", true},
        {"a*b*c", "aXXbYY", false},
        {"*a", "banana", true},
        {"exact.dat", "EXACT.DAT", true},
        {"exact.dat", "exact.da", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchFilePattern(c.pattern, c.name), c.matches) << c.pattern << " vs " << c.name;
}

TEST(FileFindTest, ListsMatchingEntriesOfAFolderInOrder)
{
    ScratchFolder folder;
    ASSERT_TRUE(CreateDirectoryA((folder / "BOOK").c_str(), nullptr));
    folder.Write("BOOK/b.kvf", "12345");
    folder.Write("BOOK/A.KVF", "");
    folder.Write("BOOK/notes.ant", "");
    // A folder whose name fits the pattern, to show that a find returns folders as well as files.
    ASSERT_TRUE(CreateDirectoryA((folder / "BOOK/sub.kvf").c_str(), nullptr));

    WIN32_FIND_DATAA data;
    // Asks for book although the folder was made as BOOK, so the folder part must be found
    // regardless of case too.
    HANDLE find = FindFirstFileA((folder / "book/*.kvf").c_str(), &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    std::vector<std::string> names;
    std::vector<DWORD> sizes;
    std::vector<DWORD> attributes;
    // FindFirstFileA has already filled in the first entry, so the body must run before the first
    // FindNextFileA or that entry would be lost.
    do {
        names.emplace_back(data.cFileName);
        sizes.push_back(data.nFileSizeLow);
        attributes.push_back(data.dwFileAttributes);
    } while (FindNextFileA(find, &data));
    // Read before FindClose, which could change the last error.
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    EXPECT_TRUE(FindClose(find));

    // Name order, not creation order, as b.kvf was made first. The fixed indexes below rely on it.
    EXPECT_EQ(names, (std::vector<std::string>{"A.KVF", "b.kvf", "sub.kvf"}));
    EXPECT_EQ(sizes[1], 5u);
    EXPECT_EQ(attributes[0], FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(attributes[2], FILE_ATTRIBUTE_DIRECTORY);

    // "." and ".." are not listed.
    find = FindFirstFileA((folder / "BOOK/sub.kvf/*").c_str(), &data);
    // The folder exists but is empty, which is a different error from the missing folder below.
    EXPECT_EQ(find, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

    EXPECT_EQ(FindFirstFileA((folder / "none/*").c_str(), &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);

    // The bare listing: every entry but "." and "..", the folder found whatever its case.
    std::vector<std::string> listed{"stale"};
    // The vector goes in holding "stale", so the comparison also shows that old entries are
    // replaced and not added to.
    ASSERT_TRUE(ListFolderNames((folder / "book").c_str(), &listed));
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{"A.KVF", "b.kvf", "notes.ant", "sub.kvf"}));
    ASSERT_TRUE(ListFolderNames((folder / "BOOK/sub.kvf").c_str(), &listed));
    EXPECT_TRUE(listed.empty());
    EXPECT_FALSE(ListFolderNames((folder / "none").c_str(), &listed));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    // The path exists but is a file, and that is reported just as a missing folder is.
    EXPECT_FALSE(ListFolderNames((folder / "BOOK/b.kvf").c_str(), &listed));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

} // namespace
