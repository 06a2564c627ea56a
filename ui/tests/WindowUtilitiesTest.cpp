// Opening web addresses with the main window held, the thread's fault text and the version test.
#include "ui/WindowUtilities.h"

#include "UiTestSupport.h"

#include "platform/SETranslator.h"
#include "platform/TextConv.h"
#include "platform/window/Browser.h"
#include "platform/window/WinApp.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Exercises the window helpers through replaceable or global state: an opener callback that
// records addresses, the thread's message buffer, and version records built by hand. The address
// test samples the main window inside the callback, since the window is held only during the call.
// The version test passes its records directly, so its table does not depend on the system it runs
// on.
TEST(OpenUrlInBrowserTest, OnlyWebAddressesReachTheOpenerWithTheMainWindowDisabled)
{
    TestApp app;
    CWnd& main = app.m_main;
    struct Call {
        std::string url;
        bool mainEnabled;
    };
    std::vector<Call> calls;
    // Stands in for the real browser and reports success. It refers to local variables, so it has
    // to be removed before the test returns, as the last statement does.
    SetWebAddressOpener([&](const std::string& url) {
        calls.push_back({url, main.IsWindowEnabled() != FALSE});
        return true;
    });
    EXPECT_TRUE(OpenUrlInBrowser(u"http://example.jp/book?id=1"));
    EXPECT_TRUE(OpenUrlInBrowser(u"https://store.example.jp/"));
    // The first three have a scheme other than http or https, or none. The others start well but
    // contain a quote or a control character, so checking the prefix alone would let them through.
    for (const char16_t* refused : {u"file:///etc/passwd", u"/usr/bin/xterm", u"javascript:alert(1)",
                                    u"http://example.jp/\"x", u"http://example.jp/\tx", u"http://example.jp/\x01"}) {
        SCOPED_TRACE(Utf16ToUtf8(refused));
        EXPECT_FALSE(OpenUrlInBrowser(refused));
        EXPECT_TRUE(main.IsWindowEnabled());
    }
    EXPECT_FALSE(OpenUrlInBrowser(nullptr));
    // Two calls exactly means that none of the refused addresses, nor the null one, reached the
    // opener. The stop also protects the indexing that follows.
    ASSERT_EQ(2u, calls.size());
    EXPECT_EQ("http://example.jp/book?id=1", calls[0].url);
    EXPECT_EQ("https://store.example.jp/", calls[1].url);
    EXPECT_FALSE(calls[0].mainEnabled);
    EXPECT_FALSE(calls[1].mainEnabled);
    EXPECT_TRUE(main.IsWindowEnabled());

    // A main window disabled already (under a dialog) stays disabled.
    main.EnableWindow(FALSE);
    EXPECT_TRUE(OpenUrlInBrowser(u"https://example.jp/"));
    EXPECT_FALSE(main.IsWindowEnabled());
    SetWebAddressOpener({});
}

TEST(ThreadTextTest, TheStringIsTheThreadsTextCutToItsBufferAtACharacter)
{
    // Old text is planted so that the empty result shows the buffer being cleared, not merely left
    // alone.
    std::strcpy(ThreadMessageText, "left over");
    InstallSETranslatorWithText(0);
    EXPECT_STREQ("", ThreadMessageText);
    InstallSETranslatorWithText(6004);
    EXPECT_STREQ("Processing interrupted by an error.", ThreadMessageText);
    InstallSETranslatorWithText(6014); // longer than the thread's text holds
    // The cut text fills the buffer up to its terminating zero, and the next check shows that it
    // is the beginning that was kept.
    EXPECT_EQ(kThreadTextBytes - 1, std::strlen(ThreadMessageText));
    EXPECT_EQ(0, std::strncmp(ThreadMessageText, "A required DLL could not be found.", 34));
    InstallSETranslatorWithText(0xFFF0); // no such string: no text
    EXPECT_STREQ("", ThreadMessageText);
    InstallSETranslator();
    EXPECT_STREQ("", ThreadMessageText);
}

OSVERSIONINFOA Version(DWORD platform, DWORD major, DWORD minor, const char* servicePack)
{
    OSVERSIONINFOA version;
    version.dwPlatformId = platform;
    version.dwMajorVersion = major;
    version.dwMinorVersion = minor;
    std::strncpy(version.szCSDVersion, servicePack, sizeof version.szCSDVersion - 1);
    return version;
}

TEST(OSVersionTest, ComparesWithinTheFamilyAndNeverForAllOnes)
{
    // As a major version this rules out a whole family: no version of that family is high enough.
    constexpr DWORD kNever = 0xFFFFFFFF;
    const OSVERSIONINFOA xp = Version(VER_PLATFORM_WIN32_NT, 5, 1, "Service Pack 2");
    const OSVERSIONINFOA xpPlain = Version(VER_PLATFORM_WIN32_NT, 5, 1, "");
    // A service pack of zero and an empty text both have to count as level 0.
    const OSVERSIONINFOA xpZero = Version(VER_PLATFORM_WIN32_NT, 5, 1, "Service Pack 0");
    const OSVERSIONINFOA win98 = Version(VER_PLATFORM_WIN32_WINDOWS, 4, 10, "");
    // The platform picks which pair is compared, and a lower field counts only when those above it
    // are equal. So 4.10 passes for 3.95 although 10 is less than 95, and 5.1 with service pack 2
    // passes for 4.9 with 9 but fails for 5.1 with 3.
    struct Case {
        const OSVERSIONINFOA* version;
        DWORD major9x, minor9x, majorNT, minorNT;
        WORD servicePack;
        BOOL expected;
    } cases[] = {
        {&xp, kNever, 0, 5, 0, 0, TRUE},      {&win98, kNever, 0, 5, 0, 0, FALSE},
        {&win98, 4, 10, kNever, 0, 0, TRUE},  {&win98, 4, 11, kNever, 0, 0, FALSE},
        {&win98, 3, 95, kNever, 0, 0, TRUE},  {&xp, 4, 0, kNever, 0, 0, FALSE},
        {&xp, kNever, 0, 5, 1, 2, TRUE},      {&xp, kNever, 0, 5, 1, 3, FALSE},
        {&xpPlain, kNever, 0, 5, 1, 0, TRUE}, {&xpPlain, kNever, 0, 5, 1, 1, FALSE},
        {&xpZero, kNever, 0, 5, 1, 0, TRUE},  {&xpZero, kNever, 0, 5, 1, 1, FALSE},
        {&xp, kNever, 0, 5, 2, 0, FALSE},     {&xp, kNever, 0, 6, 0, 0, FALSE},
        {&xp, kNever, 0, 4, 9, 9, TRUE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.version->dwPlatformId << " " << c.version->dwMajorVersion << "."
                                        << c.version->dwMinorVersion << " " << c.version->szCSDVersion << " vs "
                                        << c.majorNT << "." << c.minorNT << " sp" << c.servicePack);
        EXPECT_EQ(c.expected,
                  IsOSVersionAtLeast(*c.version, c.major9x, c.minor9x, c.majorNT, c.minorNT, c.servicePack));
    }
    // This system belongs to neither family.
    EXPECT_FALSE(IsOSVersionAtLeast(0, 0, 0, 0, 0));
}

} // namespace
