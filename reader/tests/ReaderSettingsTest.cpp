// The reader's four window settings against a settings store in a test folder: read together,
// all defaults when any one is missing, and all four written.
#include "reader/ReaderSettings.h"

#include "app/AppEnvironment.h"
#include "platform/Errors.h"
#include "platform/Registry.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Round-trips the settings through WriteReaderSettings and ReadReaderSettings, and looks at single
// stored values directly through the registry calls in between. The fixture points the registry at
// folders inside a test folder before each test and lifts that again afterwards, so registry
// access belongs between SetUp and TearDown. Stored and Delete open kReaderKey themselves, so it
// must be the key that the settings code writes to.
constexpr const char* kReaderKey = "Software\\Tarn Corporation\\Lectoria\\KOVA-PC1";
constexpr const char* kNames[] = {"ReaderWaitingSign", "ReaderPanelInvisible", "ReaderAntialiasing",
                                  "ReaderSimilarResize"};

class ReaderSettingsTest : public testing::Test {
protected:
    void SetUp() override
    {
        ::mkdir(m_folder.File("machine").c_str(), 0755);
        SetRegistryFolders(m_folder.File("machine").c_str(), m_folder.File("user").c_str());
    }
    void TearDown() override { SetRegistryFolders(nullptr, nullptr); }

    static bool Stored(const char* name, DWORD* value)
    {
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, kReaderKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
            return false;
        DWORD size = sizeof(*value);
        DWORD type = 0;
        const bool found =
            RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size) == ERROR_SUCCESS &&
            type == REG_DWORD;
        RegCloseKey(key);
        return found;
    }
    static void Delete(const char* name)
    {
        HKEY key = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, kReaderKey, 0, KEY_WRITE, &key));
        RegDeleteValueA(key, name);
        RegCloseKey(key);
    }

    // Constructed before SetUp and destroyed after TearDown, so the folder is there for as long as
    // the registry points into it.
    TestFolder m_folder;
};

TEST_F(ReaderSettingsTest, SaveWritesFourValuesAndLoadReadsThemBack)
{
    const SReaderSettings saved{FALSE, TRUE, FALSE, TRUE};
    ASSERT_TRUE(WriteReaderSettings(saved));
    // TRUE is stored with all bits set, 0xFFFFFFFF, and not as 1.
    const DWORD expected[] = {0, 0xFFFFFFFF, 0, 0xFFFFFFFF};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(kNames[i]);
        // Starts at 1, which is neither expected value, so a result that was not filled in cannot
        // pass.
        DWORD value = 1;
        ASSERT_TRUE(Stored(kNames[i], &value));
        EXPECT_EQ(value, expected[i]);
    }
    DWORD zooming = 0;
    EXPECT_FALSE(Stored("ReaderZooming", &zooming));

    SReaderSettings read;
    ASSERT_TRUE(ReadReaderSettings(&read));
    EXPECT_FALSE(read.waitSign);
    EXPECT_TRUE(read.compactPanel);
    EXPECT_FALSE(read.antialiasing);
    EXPECT_TRUE(read.similarResize);
}

TEST_F(ReaderSettingsTest, AnyOneMissingGivesAllDefaults)
{
    for (const char* missing : kNames) {
        SCOPED_TRACE(missing);
        // Writing the full set each round brings back the value deleted in the round before, so
        // exactly one is missing.
        ASSERT_TRUE(WriteReaderSettings(SReaderSettings{FALSE, TRUE, FALSE, FALSE}));
        Delete(missing);
        // Holds the opposite of each default, so a field that the failed read left alone would
        // show.
        SReaderSettings read{FALSE, TRUE, FALSE, FALSE};
        EXPECT_FALSE(ReadReaderSettings(&read));
        EXPECT_TRUE(read.waitSign);
        EXPECT_FALSE(read.compactPanel);
        EXPECT_TRUE(read.antialiasing);
        EXPECT_TRUE(read.similarResize);
    }
}

} // namespace
