// The file-backed settings store: typed values survive the file, scopes keep their modes and
// their trust rules, and a write is all or nothing.
#include "platform/Registry.h"
#include "platform/AtomicFile.h"
#include "platform/Errors.h"

#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr const char* kKey = "Software\\Tarn Corporation\\Lectoria\\KOVA-PC1";

// Every test gets its own pair of scope folders inside a scratch folder. Set and Query each open
// and close the key themselves, so a value passed from one to the other has to travel through the
// settings file and not through an open handle.
class RegistryTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_machine = m_scratch / "machine";
        // Unlike the machine folder, this one is not made here. The store has to create it, which
        // lets the test of file modes check the mode the store itself gives it.
        m_user = m_scratch / "user/lectoria";
        ::mkdir(m_machine.c_str(), 0755);
        // The paths are members, so the pointers handed over stay valid until TearDown has run.
        SetRegistryFolders(m_machine.c_str(), m_user.c_str());
    }
    // Puts the default places back before the scratch folder is removed, so no later test is left
    // pointing at a folder that is gone.
    void TearDown() override { SetRegistryFolders(nullptr, nullptr); }

    // Uses EXPECT because a fatal ASSERT cannot be used in a function that returns a value. After
    // a failure the handle may be null, so callers have to check it.
    static HKEY Create(HKEY root, const char* path = kKey)
    {
        HKEY key = nullptr;
        EXPECT_EQ(ERROR_SUCCESS,
                  RegCreateKeyExA(root, path, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key, nullptr));
        return key;
    }
    // A failed ASSERT in here ends only this helper. The calling test goes on and fails later,
    // when it reads the value.
    static void Set(HKEY root, const char* name, DWORD type, const std::vector<BYTE>& bytes)
    {
        HKEY key = Create(root);
        ASSERT_NE(nullptr, key);
        EXPECT_EQ(ERROR_SUCCESS, RegSetValueExA(key, name, 0, type, bytes.data(), static_cast<DWORD>(bytes.size())));
        RegCloseKey(key);
    }
    // The value as a fresh open of the key reads it from the file.
    static LONG Query(HKEY root, const char* name, DWORD* type, std::vector<BYTE>* bytes)
    {
        HKEY key = nullptr;
        LONG rc = RegOpenKeyExA(root, kKey, 0, KEY_READ, &key);
        if (rc != ERROR_SUCCESS)
            return rc;
        // The first call passes no buffer and learns the size, and the second fetches the bytes.
        DWORD size = 0;
        rc = RegQueryValueExA(key, name, nullptr, type, nullptr, &size);
        if (rc == ERROR_SUCCESS) {
            // The filler is a nonzero pattern, so bytes the second call failed to write cannot
            // pass for zeros in the value.
            bytes->assign(size, 0xEE);
            rc = RegQueryValueExA(key, name, nullptr, type, bytes->data(), &size);
        }
        RegCloseKey(key);
        return rc;
    }
    // Counts the terminating zero as part of the value: Text("/old") is 5 bytes.
    static std::vector<BYTE> Text(const char* text) { return std::vector<BYTE>(text, text + std::strlen(text) + 1); }

    ScratchFolder m_scratch;
    std::string m_machine;
    std::string m_user;
};

TEST_F(RegistryTest, TypedValuesKeepTypeAndExactBytesThroughTheFile)
{
    struct Case {
        const char* name;
        DWORD type;
        std::vector<BYTE> bytes;
    };
    // These values are ones a text file could easily bend: quotes, a backslash and a line break in
    // a string, no bytes at all, a DWORD of 3 bytes, and strings without a terminator or with a
    // zero in the middle. Each must come back with its own length, neither padded nor cut.
    const Case cases[] = {
        {"RootDataPath", REG_SZ, Text("/srv/lectoria \"books\"\\ja\nnext")},
        {"ReaderZooming", REG_DWORD, {0xFF, 0xFF, 0xFF, 0xFF}},
        {"BookListSortKey", REG_BINARY, {9, 0, 0}},
        {"Empty", REG_BINARY, {}},
        {"ShortDword", REG_DWORD, {1, 2, 3}},
        {"NoTerminator", REG_SZ, {'a', 'b'}},
        {"InnerZero", REG_SZ, {'a', 0, 'b', 0}},
    };
    // All values are written before any is read, so the test also shows that each write keeps the
    // values already in the file.
    for (const Case& c : cases)
        Set(HKEY_CURRENT_USER, c.name, c.type, c.bytes);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DWORD type = 0;
        std::vector<BYTE> bytes;
        ASSERT_EQ(ERROR_SUCCESS, Query(HKEY_CURRENT_USER, c.name, &type, &bytes));
        EXPECT_EQ(c.type, type);
        EXPECT_EQ(c.bytes, bytes);
    }
    // Names are found without regard to case, and a second write replaces the value.
    Set(HKEY_CURRENT_USER, "readerzooming", REG_DWORD, {0, 0, 0, 0});
    DWORD type = 0;
    std::vector<BYTE> bytes;
    ASSERT_EQ(ERROR_SUCCESS, Query(HKEY_CURRENT_USER, "ReaderZooming", &type, &bytes));
    EXPECT_EQ((std::vector<BYTE>{0, 0, 0, 0}), bytes);
    // The machine scope is a file of its own.
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, Query(HKEY_LOCAL_MACHINE, "ReaderZooming", &type, &bytes));
}

TEST_F(RegistryTest, QueryReportsSizeMissingValuesAndShortBuffers)
{
    Set(HKEY_CURRENT_USER, "MainFrameWindowPositon", REG_BINARY, std::vector<BYTE>(44, 7));
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &key));
    BYTE buffer[44] = {};
    // One byte too few for the 44 stored. The call must report the full size and leave the buffer
    // alone, which is why its first byte is still 0 and not 7.
    DWORD size = 43;
    EXPECT_EQ(ERROR_MORE_DATA, RegQueryValueExA(key, "MainFrameWindowPositon", nullptr, nullptr, buffer, &size));
    EXPECT_EQ(44u, size);
    EXPECT_EQ(0, buffer[0]);
    // With room to spare, the size comes back reduced from 100 to 44, and big[43] is the last byte
    // of the value.
    size = 100;
    BYTE big[100] = {};
    EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExA(key, "MainFrameWindowPositon", nullptr, nullptr, big, &size));
    EXPECT_EQ(44u, size);
    EXPECT_EQ(7, big[43]);
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegQueryValueExA(key, "Missing", nullptr, nullptr, nullptr, &size));
    // A key opened for reading cannot change values.
    EXPECT_EQ(ERROR_ACCESS_DENIED, RegSetValueExA(key, "X", 0, REG_DWORD, big, 4));
    RegCloseKey(key);

    HKEY writable = Create(HKEY_CURRENT_USER);
    // The second delete finds nothing, which shows that the first took effect at once on the open
    // key. The Query at the end opens the key again and so checks the file too.
    EXPECT_EQ(ERROR_SUCCESS, RegDeleteValueA(writable, "MainFrameWindowPositon"));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegDeleteValueA(writable, "MainFrameWindowPositon"));
    RegCloseKey(writable);
    DWORD type = 0;
    std::vector<BYTE> bytes;
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, Query(HKEY_CURRENT_USER, "MainFrameWindowPositon", &type, &bytes));
}

TEST_F(RegistryTest, KeysExistOnceCreatedAndTheirParentsWithThem)
{
    HKEY key = nullptr;
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &key));
    // The disposition tells a key that was just made from one that was there: the same call made
    // twice reports first the one, then the other.
    DWORD disposition = 0;
    ASSERT_EQ(ERROR_SUCCESS,
              RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, &disposition));
    EXPECT_EQ(REG_CREATED_NEW_KEY, disposition);
    RegCloseKey(key);
    ASSERT_EQ(ERROR_SUCCESS,
              RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, &disposition));
    EXPECT_EQ(REG_OPENED_EXISTING_KEY, disposition);
    RegCloseKey(key);
    // Only the full path was created, yet its parent opens as a key too. The path is given in
    // another case and with a closing backslash, and neither may matter.
    ASSERT_EQ(ERROR_SUCCESS,
              RegOpenKeyExA(HKEY_CURRENT_USER, "software\\TARN CORPORATION\\Lectoria\\", 0, KEY_READ, &key));
    // A subkey path is taken relative to the key it is opened from, not only to a root.
    HKEY child = nullptr;
    EXPECT_EQ(ERROR_SUCCESS, RegOpenKeyExA(key, "KOVA-PC1", 0, KEY_READ, &child));
    RegCloseKey(child);
    RegCloseKey(key);
}

TEST_F(RegistryTest, UserFileIsPrivateAndMachineFileReadableByAll)
{
    // The writes come first because they create the files whose modes are checked below.
    Set(HKEY_CURRENT_USER, "ReaderZooming", REG_DWORD, {1, 0, 0, 0});
    Set(HKEY_LOCAL_MACHINE, "FPDriveOption", REG_BINARY, {0, 0, 0, 0});
    struct stat st;
    ASSERT_EQ(0, ::stat(m_user.c_str(), &st));
    EXPECT_EQ(0700u, st.st_mode & 0777);
    ASSERT_EQ(0, ::stat(GetRegistryFilePath(HKEY_CURRENT_USER), &st));
    EXPECT_EQ(0600u, st.st_mode & 0777);
    ASSERT_EQ(0, ::stat(GetRegistryFilePath(HKEY_LOCAL_MACHINE), &st));
    EXPECT_EQ(0644u, st.st_mode & 0777);
}

TEST_F(RegistryTest, ReadsAHandWrittenFileAndSkipsDamagedLines)
{
    // The file mixes good lines with damaged ones, uses CRLF line ends and has a blank inside the
    // hex list. The mode is set after writing, since a umask that lets the group write would make
    // the store pass over the whole file.
    m_scratch.Write("machine/settings.reg", "; written by the administrator\r\n"
                                            "[Software\\Tarn Corporation\\Lectoria\\KOVA-PC1]\r\n"
                                            "\"SupportSiteUrl\"=\"https://support.example/\"\r\n"
                                            "\"Broken\"=dword:xyz\r\n"
                                            "\"FPDriveLetter\"=hex:45, 00,00,00\r\n"
                                            "garbage line\r\n"
                                            "\"ReaderWaitingSign\"=dword:1\r\n");
    ::chmod(GetRegistryFilePath(HKEY_LOCAL_MACHINE), 0644);
    DWORD type = 0;
    std::vector<BYTE> bytes;
    ASSERT_EQ(ERROR_SUCCESS, Query(HKEY_LOCAL_MACHINE, "SupportSiteUrl", &type, &bytes));
    EXPECT_EQ(Text("https://support.example/"), bytes);
    ASSERT_EQ(ERROR_SUCCESS, Query(HKEY_LOCAL_MACHINE, "FPDriveLetter", &type, &bytes));
    EXPECT_EQ((std::vector<BYTE>{0x45, 0, 0, 0}), bytes);
    EXPECT_EQ(REG_BINARY, type);
    // This line comes after the garbage, so finding it shows that reading goes on past a bad line.
    // dword:1 is stored with its low byte first, as 1, 0, 0, 0.
    ASSERT_EQ(ERROR_SUCCESS, Query(HKEY_LOCAL_MACHINE, "ReaderWaitingSign", &type, &bytes));
    EXPECT_EQ((std::vector<BYTE>{1, 0, 0, 0}), bytes);
    // A number that cannot be read leaves the value missing; it does not become 0.
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, Query(HKEY_LOCAL_MACHINE, "Broken", &type, &bytes));
}

TEST_F(RegistryTest, MachineFileOthersCanWriteIsNotTrusted)
{
    m_scratch.Write("machine/settings.reg",
                    "[Software\\Tarn Corporation\\Lectoria]\n\"ServiceTopUrl\"=\"http://evil/\"\n");
    const char* path = GetRegistryFilePath(HKEY_LOCAL_MACHINE);
    // 0664 lets the group write and 0646 lets everybody else. Either way the key is reported as
    // not found, as if the file were empty. A failure shows the mode in decimal: 436 or 422.
    for (mode_t mode : {0664, 0646}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(0, ::chmod(path, mode));
        HKEY key = nullptr;
        EXPECT_EQ(ERROR_FILE_NOT_FOUND,
                  RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Tarn Corporation\\Lectoria", 0, KEY_READ, &key));
    }
    // The contents are the same as before, so the mode alone made the difference, and it is looked
    // at again on a later open.
    ASSERT_EQ(0, ::chmod(path, 0644));
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS,
              RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Tarn Corporation\\Lectoria", 0, KEY_READ, &key));
    RegCloseKey(key);
    // Giving a file to another user takes root, so this part runs only then.
    if (::geteuid() == 0) {
        // Owned by another user: not trusted either.
        ASSERT_EQ(0, ::chown(path, 12345, 12345));
        EXPECT_EQ(ERROR_FILE_NOT_FOUND,
                  RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Tarn Corporation\\Lectoria", 0, KEY_READ, &key));
    }
}

TEST_F(RegistryTest, AFileThatReadsAsEmptyIsNeverWrittenOver)
{
    // The administrator's file, left writable by its group: not trusted, and not to be replaced
    // by one that holds only the value being set.
    const std::string text = "[Software\\Tarn Corporation\\Lectoria]\n\"RootDataPath\"=\"/srv/lectoria\"\n";
    m_scratch.Write("machine/settings.reg", text);
    const char* path = GetRegistryFilePath(HKEY_LOCAL_MACHINE);
    ASSERT_EQ(0, ::chmod(path, 0664));
    HKEY key = nullptr;
    EXPECT_NE(ERROR_SUCCESS,
              RegCreateKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key, nullptr));
    // If a key is handed out in spite of the expectation above, the test still tries to write
    // through it, so that the comparison of the file below covers that way as well.
    if (key) {
        const BYTE option[4] = {};
        RegSetValueExA(key, "FPDriveOption", 0, REG_BINARY, option, sizeof option);
        RegCloseKey(key);
    }
    EXPECT_EQ(text, ScratchFolder::Read(path));
}

TEST_F(RegistryTest, MachineScopeRefusesWritesWithoutTheRightToWriteIt)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "the administrator may write every scope";
    // No settings file exists yet, so the right to create one in the folder decides. Root is not
    // held back by mode bits, hence the skip above.
    ASSERT_EQ(0, ::chmod(m_machine.c_str(), 0555));
    HKEY key = nullptr;
    EXPECT_EQ(ERROR_ACCESS_DENIED,
              RegCreateKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr));
    EXPECT_EQ(nullptr, key);
    ::chmod(m_machine.c_str(), 0755);
}

// Runs when the new contents are written but not yet renamed into place. _exit skips destructors,
// so the child does not remove the scratch folder it shares with the parent. Status 0 means this
// point was reached.
void EndProcessBeforeRename(const char*, const char*) { ::_exit(0); }

TEST_F(RegistryTest, CrashBetweenWriteAndRenameLeavesTheOldFileWhole)
{
    Set(HKEY_CURRENT_USER, "RootDataPath", REG_SZ, Text("/old"));
    const std::string path = GetRegistryFilePath(HKEY_CURRENT_USER);
    const std::string before = ScratchFolder::Read(path);

    // The hook is set only in the child, so the parent's own writes further down are not affected.
    // The child inherits the folders chosen in SetUp and works on the same file.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        SetAtomicFileBeforeRenameHook(EndProcessBeforeRename);
        HKEY key = nullptr;
        RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr);
        // The array includes the terminator, so 5 bytes are written. The child checks no results,
        // as its exit status is all that the parent sees.
        const BYTE text[] = "/new";
        RegSetValueExA(key, "RootDataPath", 0, REG_SZ, text, sizeof text);
        ::_exit(1); // the hook ends the process first
    }
    int status = 0;
    ASSERT_EQ(child, ::waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(0, WEXITSTATUS(status)) << "the write never reached the rename";

    // Compares the raw file first, then reads the value through the store, so both the bytes and
    // their meaning are shown to be unchanged.
    EXPECT_EQ(before, ScratchFolder::Read(path));
    DWORD type = 0;
    std::vector<BYTE> bytes;
    ASSERT_EQ(ERROR_SUCCESS, Query(HKEY_CURRENT_USER, "RootDataPath", &type, &bytes));
    EXPECT_EQ(Text("/old"), bytes);
    // The left-over temporary file does not stand in the way of the next write.
    Set(HKEY_CURRENT_USER, "RootDataPath", REG_SZ, Text("/next"));
    ASSERT_EQ(ERROR_SUCCESS, Query(HKEY_CURRENT_USER, "RootDataPath", &type, &bytes));
    EXPECT_EQ(Text("/next"), bytes);
}

} // namespace

TEST(RegistryPlaces, ScopesLiveInTheSystemFolderAndTheUsersConfigurationFolder)
{
    // This test stands outside the fixture, so nothing redirects the folders, and null selects the
    // default places. It compares paths only and writes no file.
    SetRegistryFolders(nullptr, nullptr);
    EXPECT_STREQ("/etc/lectoria/settings.reg", GetRegistryFilePath(HKEY_LOCAL_MACHINE));
    // The environment of the test run has to set this variable; without it the test fails here.
    const char* config = std::getenv("XDG_CONFIG_HOME");
    ASSERT_NE(nullptr, config);
    EXPECT_EQ(std::string(config) + "/lectoria/settings.reg", GetRegistryFilePath(HKEY_CURRENT_USER));
}
