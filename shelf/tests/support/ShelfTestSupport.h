// What the shelf tests share: files read and written whole, the names in a folder, shelf records
// made field by field, and the check that a writer hit by a fault at any step, or ended just
// before its rename, leaves the old file byte for byte and nothing beside it.
#pragma once

#include "shelf/MgrContentsTbl.h"

#include <functional>
#include <string>
#include <vector>

std::vector<BYTE> ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::vector<BYTE>& bytes);
// The names in a folder, sorted.
std::vector<std::string> FolderEntries(const std::string& folder);

struct TestRecordTexts {
    std::u16string title = u"吾輩は猫である";
    std::u16string titleReading = u"わがはいはねこである";
    std::u16string author = u"夏目漱石";
    std::u16string authorReading = u"なつめそうせき";
    std::u16string publisher = u"青空文庫";
    std::string path = "/DATA/EBOOK/KOVA/BOOK/NEKO0001.kvf";
    std::u16string bookId = u"NEKO0001";
    std::string creationDate = "2004-01-30";
    size_t thumbnailBytes = 64;
};

// A book record with every field set (lengths and R consistent); free it with FreeRecordList.
tag_MgrContentsTbl* MakeTestRecord(const TestRecordTexts& texts = TestRecordTexts(), DWORD seed = 1);

// Expects write() (which replaces the file at path) to fail at every step a fault hits, with a
// full disk and with an I/O error, leaving the file's old bytes and no other entry in its folder;
// then, run in a child process that ends just before the rename, the same. write returns true
// when it reports success. At the end, write runs without a fault and must succeed.
void ExpectFaultsLeaveOldFile(const std::string& path, const std::function<bool()>& write);

// Runs check in a child process on a read-only volume mounted at mountPoint (a write-protected
// card), after fill has put its files there while it was writable. The child's result: check's,
// or kNoReadOnlyVolume when no private mount namespace can be made here.
constexpr int kNoReadOnlyVolume = 77;
int RunOnReadOnlyVolume(const std::string& mountPoint, const std::function<void(const std::string&)>& fill,
                        const std::function<int(const std::string&)>& check);

// A book made by the book builder at path: the given BookID, a Japanese title and author with
// readings, a publisher, a creation date and a BMP-typed thumbnail of the given size.
void WriteTestBook(const std::string& path, const std::string& bookId, size_t thumbnailBytes = 64,
                   const std::string& title = "吾輩は猫である");
