// kvfrender run on a generated book: its JSON account covers the book's pages in reading order,
// pair by pair, and every pair's PNG is written, into a folder it makes when it is missing.
#include "tests/support/BookBuilder.h"
#include "tests/support/RichPageWriter.h"
#include "tests/support/SampleBookWriter.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct RunResult {
    int status = -1; // as std::system gives it: 0 for success
    std::string json;
};

RunResult RunKvfrender(const std::string& arguments, const TestFolder& folder)
{
    const std::string out = folder.File("out.json");
    const std::string command = std::string("'") + KVFRENDER_PATH + "' " + arguments + " > '" + out + "'";
    RunResult result;
    result.status = std::system(command.c_str());
    std::ifstream in(out);
    std::stringstream text;
    text << in.rdbuf();
    result.json = text.str();
    return result;
}

struct ShownScreen {
    unsigned page;
    bool blank;
};

// The screens of the account in order and the PNG names of its pairs.
void ScanAccount(const std::string& json, std::vector<ShownScreen>* screens, std::vector<std::string>* pngs)
{
    const std::regex screen(R"re("page": (\d+),\s*"side": \d+,\s*"blank": (true|false))re");
    for (auto it = std::sregex_iterator(json.begin(), json.end(), screen); it != std::sregex_iterator(); ++it)
        screens->push_back({static_cast<unsigned>(std::stoul((*it)[1])), (*it)[2] == "true"});
    const std::regex png(R"re("png": "([^"]*)")re");
    for (auto it = std::sregex_iterator(json.begin(), json.end(), png); it != std::sregex_iterator(); ++it)
        pngs->push_back((*it)[1]);
}

} // namespace

TEST(KvfrenderTest, TheScreensOfAGeneratedBookCoverItsPagesInOrder)
{
    TestFolder folder;
    BookBuilder builder;
    const SampleBook book = WriteSampleBook(builder, 24);
    const std::string path = folder.File("SAMPLE.kvf");
    builder.WriteTo(path);
    // A folder that is not there yet, below another that is not either: kvfrender makes both.
    const std::string pictures = folder.File("pairs/all");

    const RunResult run = RunKvfrender("--out '" + pictures + "' --pane 600x800 '" + path + "'", folder);
    ASSERT_EQ(run.status, 0) << run.json;
    EXPECT_EQ(run.json.find("\"error\""), std::string::npos) << run.json;
    EXPECT_NE(run.json.find("\"pages\": 24"), std::string::npos);

    std::vector<ShownScreen> screens;
    std::vector<std::string> pngs;
    ScanAccount(run.json, &screens, &pngs);
    ASSERT_EQ(screens.size(), 2 * pngs.size()) << "every pair shows two screens";
    std::vector<DWORD> pages;
    for (const ShownScreen& s : screens)
        if (!s.blank && (pages.empty() || pages.back() != s.page))
            pages.push_back(s.page);
    EXPECT_EQ(pages, book.pages);
    // Blank facing screens only at the book's two ends here: its pages follow on.
    for (size_t i = 1; i + 1 < screens.size(); ++i)
        EXPECT_FALSE(screens[i].blank) << "screen " << i;

    for (size_t i = 0; i < pngs.size(); ++i) {
        SCOPED_TRACE(pngs[i]);
        const std::string file = pictures + "/" + pngs[i];
        ASSERT_TRUE(std::filesystem::exists(file));
        EXPECT_GT(std::filesystem::file_size(file), 1000u);
    }
    if (const char* keep = std::getenv("KVFRENDER_KEEP"); keep != nullptr)
        std::filesystem::copy(pictures, keep,
                              std::filesystem::copy_options::overwrite_existing |
                                  std::filesystem::copy_options::recursive);
}

// With --pairs only the pairs asked for are written, as PNGs and in the account.
TEST(KvfrenderTest, OnlyThePairsAskedForAreWritten)
{
    TestFolder folder;
    BookBuilder builder;
    WriteSampleBook(builder, 12);
    const std::string path = folder.File("SAMPLE.kvf");
    builder.WriteTo(path);
    const std::string pictures = folder.File("some");
    const RunResult run = RunKvfrender("--out '" + pictures + "' --pairs 2-3 '" + path + "'", folder);
    ASSERT_EQ(run.status, 0) << run.json;
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(pictures))
        files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"pair-0002.png", "pair-0003.png"}));
    std::vector<ShownScreen> screens;
    std::vector<std::string> pngs;
    ScanAccount(run.json, &screens, &pngs);
    EXPECT_EQ(pngs, files);
    EXPECT_NE(run.json.find("\"index\": 2"), std::string::npos);
    EXPECT_EQ(run.json.find("\"index\": 1,"), std::string::npos);
}

TEST(KvfrenderTest, ABookThatDoesNotOpenGivesAnErrorAndFails)
{
    TestFolder folder;
    const std::string path = folder.File("BROKEN.kvf");
    std::ofstream(path) << "not a book";
    const RunResult run = RunKvfrender("'" + path + "'", folder);
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.json.find("\"error\""), std::string::npos) << run.json;
}

// A page holding one of every kind of object is shown whole, and so is the page after it.
TEST(KvfrenderTest, ARichPageIsShownWhole)
{
    TestFolder folder;
    BookBuilder builder;
    const RichPageBook book = WriteRichPageBook(builder);
    const std::string path = folder.File("RICH.kvf");
    builder.WriteTo(path);
    const std::string pictures = folder.File("pairs");

    const RunResult run = RunKvfrender("--out '" + pictures + "' --text '" + path + "'", folder);
    EXPECT_EQ(run.status, 0) << run.json;
    EXPECT_EQ(run.json.find("\"error\""), std::string::npos) << run.json;
    std::vector<ShownScreen> screens;
    std::vector<std::string> pngs;
    ScanAccount(run.json, &screens, &pngs);
    std::vector<DWORD> pages;
    for (const ShownScreen& s : screens)
        if (!s.blank && (pages.empty() || pages.back() != s.page))
            pages.push_back(s.page);
    EXPECT_EQ(pages, (std::vector<DWORD>{book.page, book.secondPage})) << run.json;
    if (const char* keep = std::getenv("KVFRENDER_KEEP"); keep != nullptr) {
        std::filesystem::copy(pictures, keep,
                              std::filesystem::copy_options::overwrite_existing |
                                  std::filesystem::copy_options::recursive);
        std::filesystem::copy(path, keep, std::filesystem::copy_options::overwrite_existing);
    }
}

// A page with a link the reader refuses and a text that cannot be placed shows the rest, exits
// with success and names both in its errors, in the account's list and with the first pair.
TEST(KvfrenderTest, TheErrorsOfALayoutAreNamedAndTheRestIsShown)
{
    TestFolder folder;
    BookBuilder builder;
    const RichPageBook book = WriteRichPageBook(builder, true);
    const std::string path = folder.File("FAULTS.kvf");
    builder.WriteTo(path);

    const RunResult run = RunKvfrender("--text '" + path + "'", folder);
    EXPECT_EQ(run.status, 0) << run.json;
    EXPECT_EQ(run.json.find("\"error\""), std::string::npos) << run.json;
    EXPECT_NE(run.json.find("豊かな頁の始まり。"), std::string::npos);
    EXPECT_EQ(run.json.find("宙に浮く文"), std::string::npos) << "the text no block holds is not shown";
    // The account's list of every error stands at its top, before the pairs.
    EXPECT_LT(run.json.find("\"errors\""), run.json.find("\"pairs\"")) << run.json;
    EXPECT_LT(run.json.find("\"errors\""), run.json.find("\"pages\"")) << run.json;
    const std::regex entry(
        R"re(\{\s*"kind": "([a-z ]+)",\s*"page": (\d+),\s*"object": (\d+),\s*"code": (\d+),\s*"pair": (\d+)\s*\})re");
    std::vector<std::string> named;
    for (auto it = std::sregex_iterator(run.json.begin(), run.json.end(), entry); it != std::sregex_iterator(); ++it)
        named.push_back((*it)[1].str() + " " + (*it)[2].str() + " " + (*it)[3].str() + " " + (*it)[4].str() + " " +
                        (*it)[5].str());
    const std::string page = std::to_string(book.page);
    const std::string refused = "refused link " + page + " " + std::to_string(book.selfLinkingBlock) + " 8 0";
    const std::string passed = "passed over " + page + " " + std::to_string(book.bareText) + " 8 0";
    // Each twice: with the first pair and in the list of the whole account.
    EXPECT_EQ(std::count(named.begin(), named.end(), refused), 2) << run.json;
    EXPECT_EQ(std::count(named.begin(), named.end(), passed), 2) << run.json;
    EXPECT_EQ(named.size(), 4u) << run.json;
}
