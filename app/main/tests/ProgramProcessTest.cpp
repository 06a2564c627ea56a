// The built program started as a user starts it, on an X server of the test's own: a book given on
// its command line goes onto the PC disk shelf through the add question and opens in the reader;
// a later start hands its book to the running program, whose bookshelf takes it the same way.
// The keys come from xdotool; without Xvfb or xdotool the test is skipped.
#include "ProgramProcess.h"
#include "StoreTestSupport.h"
#include "app/AppEnvironment.h"
#include "platform/Registry.h"
#include "tests/support/BookBuilder.h"
#include "tests/support/SampleBookWriter.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

using namespace programtest;
using namespace storetest;

void WriteBook(const std::string& path, const std::string& id, const std::string& title)
{
    BookBuilder builder;
    builder.metadata.bookId = id;
    builder.metadata.title = title;
    builder.metadata.author = "北川澄";
    WriteSampleBook(builder, 6);
    fs::create_directories(fs::path(path).parent_path());
    builder.WriteTo(path);
}

// The program's windows share its title: the add question is narrower than the bookshelf frame,
// and the reader covers the screen.
constexpr const char* kTitle = "Quillo for Windows";

// The window once it shows; empty when it did not within the limit.
std::string WaitForWindow(const CXServer& x, int least, int most)
{
    std::string window;
    WaitFor([&] { return !(window = x.ShownWindowOfWidth(kTitle, least, most)).empty(); }, std::chrono::seconds(30));
    return window;
}
std::string WaitForAddQuestion(const CXServer& x) { return WaitForWindow(x, 1, 440); }
std::string WaitForBookshelf(const CXServer& x) { return WaitForWindow(x, 462, 924); }
std::string WaitForReader(const CXServer& x) { return WaitForWindow(x, 1280, 1280); }

TEST(ProgramProcess, ABookOnTheCommandLineOpensFromThePcDiskShelfAndALaterStartHandsItsBookOver)
{
    if (!OnPath("Xvfb") || !OnPath("xdotool"))
        GTEST_SKIP() << "Xvfb and xdotool are needed";
    TestFolder home;
    // The card-slot choice is made, so that no first-run dialog comes before the question.
    SetRegistryFolders(home.File("machine").c_str(), home.File("config/lectoria").c_str());
    CAppEnvironment::Instance()->SetCardSlotSettings(2, 0);
    SetRegistryFolders(nullptr, nullptr);
    const std::string morning = home.File("books/morning.kvf");
    const std::string evening = home.File("books/evening.kvf");
    WriteBook(morning, "MORNING1", "霧の朝");
    WriteBook(evening, "EVENING3", "夕べの鐘");
    const std::string shelf = home.File("data/Tarn Corporation/Lectoria/DATA/EBOOK/KOVA/BOOK/");

    CXServer x;
    if (!x.Start(home.File("xvfb.log")))
        GTEST_SKIP() << "no X server of our own answered here: " << ReadFile(home.File("xvfb.log"));
    const std::vector<std::string> desktop = {"QT_QPA_PLATFORM=xcb", "DISPLAY=" + x.Display()};
    const pid_t first = StartProgram(home.Path(), {morning}, desktop);
    ASSERT_GT(first, 0);

    // Yes to the add question: the book goes onto the shelf and opens in the reader.
    std::string question = WaitForAddQuestion(x);
    ASSERT_FALSE(question.empty()) << ReadFile(home.File("log"));
    x.PressKey(question, "Return");
    EXPECT_TRUE(WaitFor([&] { return Exists(shelf + "MORNING1.kvf"); }));
    const std::string reader = WaitForReader(x);
    ASSERT_FALSE(reader.empty()) << x.DescribeShownWindows() << ReadFile(home.File("log"));
    EXPECT_TRUE(x.ShownWindowOfWidth(kTitle, 462, 924).empty()) << "the bookshelf is hidden";

    // Esc closes the book; the bookshelf comes back.
    x.PressKey(reader, "Escape");
    EXPECT_FALSE(WaitForBookshelf(x).empty());
    EXPECT_TRUE(x.ShownWindowOfWidth(kTitle, 1280, 1280).empty());

    // A later start hands its book over and ends; the running bookshelf asks, then takes it.
    const pid_t second = StartProgram(home.Path(), {evening}, desktop);
    EXPECT_EQ(WaitForExit(second, std::chrono::seconds(30)), 0);
    question = WaitForAddQuestion(x);
    ASSERT_FALSE(question.empty()) << ReadFile(home.File("log"));
    x.PressKey(question, "Return");
    EXPECT_TRUE(WaitFor([&] { return Exists(shelf + "EVENING3.kvf"); }));
    EXPECT_TRUE(x.ShownWindowOfWidth(kTitle, 1280, 1280).empty()) << "a book handed over later stays on the shelf";

    EndProcess(first);
}

} // namespace
