/*
 * Checks that a web address is turned into a local temporary file, without using the network. A
 * fake downloader, installed through a scope object, answers with a prepared body, and
 * DownloadUrlToFolder or DownloadUrlToTempFile replaces the address in its string with the path of
 * the new file. On failure the string keeps the address and no file remains. The fake also records
 * read sizes and open downloads, so the tests can see how a body was fetched and that its download
 * was closed.
 */
#include "bookfile/KVFImportDownload.h"

#include "platform/TempFolder.h"
#include "platform/net/tests/FakeUrlDownloader.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr DWORD kPiece = 0x100000;
const char* const kUrl = "http://books.example/picture.png";

// The shifted index changes every 512 bytes, so neighbouring 512-byte blocks differ: byte 0 is 0
// and byte 512 is 1.
std::string Pattern(size_t size)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 131) ^ (i >> 9));
    return bytes;
}

std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

class KVFImportDownloadTest : public testing::Test {
protected:
    // Downloads kUrl into the test folder.
    BOOL Download(CString& text)
    {
        text = kUrl;
        return DownloadUrlToFolder(text, CString(m_folder.Path() + "/"));
    }

    TestFolder m_folder;
    CFakeUrlDownloader m_web;
    // Declared after m_web because it refers to it: members are destroyed in reverse order, so
    // this one goes before the fake does.
    CScopedUrlDownloader m_installed{m_web};
};

TEST_F(KVFImportDownloadTest, CopiesTheBodyIntoANewTempFileInPiecesOfAtMostOneMebibyte)
{
    struct SCase {
        const char* what;
        std::optional<ULONGLONG> announced;
        size_t size;
        DWORD piece;
    };
    const SCase cases[] = {
        {"announced length", 5000, 5000, 5000},
        {"no length", std::nullopt, 2 * kPiece + kPiece / 2, kPiece},
        {"length above a piece", 2 * kPiece + 7, 2 * kPiece + 7, kPiece},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        CFakeUrlDownloader web;
        CScopedUrlDownloader installed(web);
        std::string body = Pattern(c.size);
        web.Serve(kUrl, {c.announced, body, false});

        CString text;
        ASSERT_TRUE(Download(text));
        std::string path(text.GetString());
        EXPECT_EQ(fs::path(path).parent_path(), fs::path(m_folder.Path()));
        EXPECT_TRUE(std::regex_match(fs::path(path).filename().string(), std::regex("~KVF[0-9A-Fa-f]{8}\\.tmp")));
        EXPECT_TRUE(ReadWhole(path) == body);
        // A read asks for the announced length up to 1 MiB, and for 1 MiB when no length is known.
        // The request does not shrink for the tail: with 2 MiB + 7 bytes the last 7 are still
        // asked for with a full piece.
        for (DWORD size : web.ReadSizes())
            EXPECT_EQ(size, c.piece);
        EXPECT_EQ(web.OpenDownloads(), 0);
        fs::remove(path);
    }
}

// Bytes that did arrive do not make a success: the 10 bytes of "ten bytes." fail against an
// announced 100, and also against an announced 10 when the read reports an error. An announced
// length of 0 fails even if bytes come.
TEST_F(KVFImportDownloadTest, FailsWithoutLeavingAFileWhenTheBodyIsMissingOrIncomplete)
{
    struct SCase {
        const char* what;
        bool served;
        SFakeUrlResponse response;
    };
    const SCase cases[] = {
        {"address that does not open", false, {}},
        {"announced length 0", true, {0, "", false}},
        {"announced length 0 with bytes", true, {0, "stray", false}},
        {"empty body of unknown length", true, {std::nullopt, "", false}},
        {"body shorter than announced", true, {100, "ten bytes.", false}},
        {"read failure after some bytes", true, {std::nullopt, "some bytes", true}},
        {"read failure with the announced length", true, {10, "ten bytes.", true}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        CFakeUrlDownloader web;
        CScopedUrlDownloader installed(web);
        if (c.served)
            web.Serve(kUrl, c.response);

        CString text;
        EXPECT_FALSE(Download(text));
        EXPECT_EQ(text, kUrl);
        EXPECT_TRUE(FilesIn(m_folder.Path()).empty());
        EXPECT_EQ(web.OpenDownloads(), 0);
    }
}

TEST_F(KVFImportDownloadTest, GivesEveryDownloadItsOwnFile)
{
    // Two downloads within the same second.
    m_web.Serve(kUrl, {std::nullopt, "first", false});
    CString first;
    ASSERT_TRUE(Download(first));
    m_web.Serve(kUrl, {std::nullopt, "second", false});
    CString second;
    ASSERT_TRUE(Download(second));

    EXPECT_NE(first, second);
    EXPECT_EQ(ReadWhole(first.GetString()), "first");
    EXPECT_EQ(ReadWhole(second.GetString()), "second");
    EXPECT_EQ(FilesIn(m_folder.Path()).size(), 2u);
}

TEST(KVFImportTempFolderTest, IsTheKvfFolderOfTheProcessTempFolder)
{
    // The prefix shows that the function appends to the string, so callers have to pass an empty
    // one to get the bare path.
    CString folder("prefix:");
    GetImportTempFolder(folder);
    EXPECT_EQ(folder, CString("prefix:") + CString(ProcessTempFolder()) + "KVF/");
}

TEST(KVFImportTempFolderTest, DownloadsIntoTheImportFolder)
{
    CString folder;
    GetImportTempFolder(folder);
    CFakeUrlDownloader web;
    CScopedUrlDownloader installed(web);
    web.Serve(kUrl, {4, "data", false});

    CString text(kUrl);
    ASSERT_TRUE(DownloadUrlToTempFile(text));
    // For a folder ending in a slash parent_path drops just the slash, so both sides name the KVF
    // folder.
    EXPECT_EQ(fs::path(text.GetString()).parent_path(), fs::path(folder.GetString()).parent_path());
    EXPECT_EQ(ReadWhole(text.GetString()), "data");
    // No TestFolder cleans up here, so the file is removed by hand.
    fs::remove(text.GetString());
}

} // namespace
