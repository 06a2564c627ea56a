// Shared pieces of the scrapbook tests: pictures, files and the engine set up in a test folder.
#pragma once

#include "platform/ByteOrder.h"
#include "platform/Types.h"
#include "tests/support/BookBuilder.h"
#include "tests/support/TestFolder.h"

#include <string>
#include <vector>

// A 32-bit BMP of one colour (blue, green, red), rows bottom-up, no padding.
std::vector<BYTE> Bmp32(int32_t width, int32_t height, BYTE b, BYTE g, BYTE r);

std::vector<BYTE> ReadWholeFile(const std::string& path);
void WriteWholeFile(const std::string& path, const std::vector<BYTE>& bytes);
bool FileExists(const std::string& path);

// One entry of a book file's object table.
struct Entry {
    DWORD id, offset, size;
};
std::vector<Entry> Table(const std::vector<BYTE>& file);

// Every object of the table loads with the book reader, and the reader's checksum is the one of
// the table; the metadata's title and book id are returned.
void ExpectOpensWithTheReader(const std::string& path, std::u16string* title = nullptr,
                              std::u16string* bookId = nullptr);

// A scrapbook of objectCount objects under the key word: the page tree (53, its page list
// kScrapbookListPage first unless pageListFirst is false), the book attributes, the list page, the
// table of contents and the attribute objects of the template, then filler objects.
inline constexpr DWORD kScrapbookListPage = 55;
BookBuilder Scrapbook(WORD keyWord, DWORD objectCount, bool pageTree = true, bool toc = true,
                      bool pageListFirst = true);

// The engine pointed at a test folder: the working folder holds the built data files, the
// machine settings name a data root in the folder (its scrapbook folder made, no scrapbook yet), today is 9 April 2004, every volume has
// room, and a source whose check entry answers checkResult is registered.
class ScrapTestEnvironment {
public:
    ScrapTestEnvironment();
    ~ScrapTestEnvironment();

    std::string WorkFile(const std::string& name) const { return m_work + "/" + name; }
    const std::string& LivePath() const { return m_live; }
    const std::string& Root() const { return m_root; }
    static void SetToday(int year, int month, int day);
    // Adds one picture scrap, so that the live scrapbook exists (made on today's date when new).
    static void AddPictureScrap();

    static int checkResult;
    // Free bytes the engine sees on the data root's volume and on the temporary one.
    static ULONGLONG rootFree;
    static ULONGLONG tempFree;

private:
    TestFolder m_folder;
    std::string m_work;
    std::string m_root;
    std::string m_live;
};
