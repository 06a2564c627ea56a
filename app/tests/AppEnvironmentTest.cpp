// The settings object against a settings store in a test folder: what each stored value must
// look like to be read, the reader flags, the card-slot pair and the data folders.
#include "app/AppEnvironment.h"

#include "platform/ByteOrder.h"
#include "platform/Errors.h"
#include "platform/FileApi.h"
#include "platform/KnownFolders.h"
#include "platform/Registry.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

// Values are split between two keys, the second a subkey of the first. The addresses of the store
// and the data root are in the product key; the window, list, reader and card-slot values and the
// support address are in the subkey.
constexpr const char* kProductKey = "Software\\Tarn Corporation\\Lectoria";
constexpr const char* kDeviceKey = "Software\\Tarn Corporation\\Lectoria\\KOVA-PC1";

// Four bytes with the lowest first, the stored form of a number: U32(9) gives 9, 0, 0, 0.
std::vector<BYTE> U32(DWORD v)
{
    std::vector<BYTE> bytes;
    AppendLE32(bytes, v);
    return bytes;
}

// The closing zero is part of the stored bytes, as the registry counts it in the size of a REG_SZ
// value.
std::vector<BYTE> Text(const std::string& text)
{
    std::vector<BYTE> bytes(text.begin(), text.end());
    bytes.push_back(0);
    return bytes;
}

// False for a path that is missing as well as for one that is a plain file.
bool IsFolder(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Points both registry scopes and the user's data folder into a fresh test folder. The settings
// object is one instance for the whole process, so whatever a test redirects has to be put back in
// TearDown.
class AppEnvironmentTest : public testing::Test {
protected:
    void SetUp() override
    {
        ::mkdir(m_folder.File("machine").c_str(), 0755);
        SetRegistryFolders(m_folder.File("machine").c_str(), m_folder.File("user").c_str());
        const char* data = std::getenv("XDG_DATA_HOME");
        // Copied into a string at once, because the setenv below may invalidate the pointer that
        // getenv returned.
        m_savedDataHome = data ? data : "";
        setenv("XDG_DATA_HOME", m_folder.File("userdata").c_str(), 1);
    }
    void TearDown() override
    {
        SetRegistryFolders(nullptr, nullptr);
        setenv("XDG_DATA_HOME", m_savedDataHome.c_str(), 1);
    }

    // Writes a raw value past the settings object, so a test can store types and sizes that its
    // setters would not produce. RegCreateKeyExA opens the key when it is already there.
    static void Set(HKEY root, const char* keyPath, const char* name, DWORD type, const std::vector<BYTE>& bytes)
    {
        HKEY key = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(root, keyPath, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr));
        EXPECT_EQ(ERROR_SUCCESS, RegSetValueExA(key, name, 0, type, bytes.data(), static_cast<DWORD>(bytes.size())));
        RegCloseKey(key);
    }
    static void Delete(HKEY root, const char* keyPath, const char* name)
    {
        HKEY key = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(root, keyPath, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr));
        // The result is ignored, so deleting a value that is not stored does not fail the test.
        RegDeleteValueA(key, name);
        RegCloseKey(key);
    }
    // Reads the raw value, to check the stored form and not only what the getters make of it. When
    // the key does not exist, type and bytes are left as they were.
    static bool Stored(HKEY root, const char* keyPath, const char* name, DWORD* type, std::vector<BYTE>* bytes)
    {
        HKEY key = nullptr;
        if (RegOpenKeyExA(root, keyPath, 0, KEY_READ, &key) != ERROR_SUCCESS)
            return false;
        // Room for the largest value checked here, the 44 bytes of a window placement. The query
        // replaces size with the real length, and the resize below cuts the buffer down to it, so
        // comparisons see only stored bytes.
        DWORD size = 64;
        bytes->assign(size, 0);
        bool found = RegQueryValueExA(key, name, nullptr, type, bytes->data(), &size) == ERROR_SUCCESS;
        bytes->resize(size);
        RegCloseKey(key);
        return found;
    }

    CAppEnvironment& Env() { return *CAppEnvironment::Instance(); }

    TestFolder m_folder;
    std::string m_savedDataHome;
};

TEST_F(AppEnvironmentTest, StoredValuesReadOnlyInTheirTypeAndSize)
{
    struct Case {
        const char* what;
        HKEY root;
        const char* key;
        const char* name;
        DWORD type;
        std::vector<BYTE> bytes;
        bool reads;
    };
    // Eleven numbers of 4 bytes make 44, the size of WINDOWPLACEMENT: three single fields, two
    // points of 2 numbers and a rectangle of 4. The first, which falls on the length field, is 1
    // here, and the value still has to read, so its stored size decides and not that field.
    std::vector<BYTE> placement;
    for (DWORD i = 0; i < 11; ++i)
        for (BYTE b : U32(i + 1))
            placement.push_back(b);
    const std::vector<BYTE> shortPlacement(placement.begin(), placement.end() - 1);
    std::vector<BYTE> longPlacement = placement;
    longPlacement.push_back(0);

    // The rules differ by value. The sort key needs 4 bytes but reads as REG_BINARY or REG_DWORD,
    // whereas a reader flag must be REG_DWORD and an address REG_SZ. The addresses count only in
    // the machine's scope, and each only in its own key: StoreUrl in the product key,
    // SupportSiteUrl in the subkey.
    const Case cases[] = {
        {"placement of 44 bytes", HKEY_CURRENT_USER, kDeviceKey, "MainFrameWindowPositon", REG_BINARY, placement, true},
        {"placement of 43 bytes", HKEY_CURRENT_USER, kDeviceKey, "MainFrameWindowPositon", REG_BINARY, shortPlacement,
         false},
        {"placement of 45 bytes", HKEY_CURRENT_USER, kDeviceKey, "MainFrameWindowPositon", REG_BINARY, longPlacement,
         false},
        {"sort key 9", HKEY_CURRENT_USER, kDeviceKey, "BookListSortKey", REG_BINARY, U32(9), true},
        {"sort key of 3 bytes", HKEY_CURRENT_USER, kDeviceKey, "BookListSortKey", REG_BINARY, {9, 0, 0}, false},
        {"sort key stored as a number", HKEY_CURRENT_USER, kDeviceKey, "BookListSortKey", REG_DWORD, U32(9), true},
        {"top index", HKEY_CURRENT_USER, kDeviceKey, "BookListTopIndex", REG_BINARY, U32(9), true},
        {"opened index of 5 bytes",
         HKEY_CURRENT_USER,
         kDeviceKey,
         "BookListOpenedIndex",
         REG_BINARY,
         {9, 0, 0, 0, 0},
         false},
        {"download address", HKEY_LOCAL_MACHINE, kProductKey, "StoreUrl", REG_SZ, Text("https://books/"), true},
        {"download address in the user's scope", HKEY_CURRENT_USER, kProductKey, "StoreUrl", REG_SZ, Text("x"), false},
        {"store address", HKEY_LOCAL_MACHINE, kProductKey, "ServiceTopUrl", REG_SZ, Text("https://store/"), true},
        {"store address as bytes", HKEY_LOCAL_MACHINE, kProductKey, "ServiceTopUrl", REG_BINARY, {'h', 0}, false},
        {"entrance address", HKEY_LOCAL_MACHINE, kProductKey, "ServiceRegistrationUrl", REG_SZ, Text("https://in/"),
         true},
        {"support address", HKEY_LOCAL_MACHINE, kDeviceKey, "SupportSiteUrl", REG_SZ, Text("https://help/"), true},
        {"support address in the product key", HKEY_LOCAL_MACHINE, kProductKey, "SupportSiteUrl", REG_SZ, Text("x"),
         false},
        {"support address in the user's scope", HKEY_CURRENT_USER, kDeviceKey, "SupportSiteUrl", REG_SZ, Text("x"),
         false},
        {"reader flag 1", HKEY_CURRENT_USER, kDeviceKey, "ReaderZooming", REG_DWORD, U32(1), true},
        {"reader flag as bytes", HKEY_CURRENT_USER, kDeviceKey, "ReaderZooming", REG_BINARY, U32(1), false},
        {"reader flag of 2 bytes", HKEY_CURRENT_USER, kDeviceKey, "ReaderZooming", REG_DWORD, {1, 0}, false},
    };
    // Maps a value name to the getter that reads it. Only the getter's result is looked at here;
    // ValuesComeBackAsWritten checks contents.
    const std::pair<const char*, std::function<BOOL(CAppEnvironment&)>> readers[] = {
        {"MainFrameWindowPositon",
         [](CAppEnvironment& env) {
             WINDOWPLACEMENT p;
             return env.GetMainFramePlacement(&p);
         }},
        {"BookListSortKey",
         [](CAppEnvironment& env) {
             DWORD v = 0;
             return env.GetBookListSortKey(&v);
         }},
        {"BookListTopIndex",
         [](CAppEnvironment& env) {
             DWORD v = 0;
             return env.GetBookListTopIndex(&v);
         }},
        {"BookListOpenedIndex",
         [](CAppEnvironment& env) {
             DWORD v = 0;
             return env.GetBookListOpenedIndex(&v);
         }},
        {"StoreUrl",
         [](CAppEnvironment& env) {
             CString s;
             return env.GetStoreUrl(s);
         }},
        {"ServiceTopUrl",
         [](CAppEnvironment& env) {
             CString s;
             return env.GetServiceTopUrl(s);
         }},
        {"ServiceRegistrationUrl",
         [](CAppEnvironment& env) {
             CString s;
             return env.GetServiceRegistrationUrl(s);
         }},
        {"SupportSiteUrl",
         [](CAppEnvironment& env) {
             CString s;
             return env.GetSupportSiteUrl(s);
         }},
        {"ReaderZooming",
         [](CAppEnvironment& env) {
             DWORD f = 0;
             return env.ReadReaderFlags(&f, READER_FLAG_ZOOMING);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One value is stored at a time and deleted after its check. If the good support address
        // stayed in its key, the following cases, which store one in a wrong place and expect no
        // reading, would find it and fail.
        Set(c.root, c.key, c.name, c.type, c.bytes);
        int matched = 0;
        for (const auto& [name, read] : readers) {
            if (std::string(name) == c.name) {
                EXPECT_EQ(c.reads ? TRUE : FALSE, read(Env()));
                ++matched;
            }
        }
        // A case whose name matches no getter would otherwise check nothing and pass unnoticed.
        EXPECT_EQ(1, matched);
        Delete(c.root, c.key, c.name);
    }
}

TEST_F(AppEnvironmentTest, ValuesComeBackAsWritten)
{
    WINDOWPLACEMENT placement;
    placement.flags = 2;
    placement.showCmd = 3;
    // Negative coordinates, to show that the sign survives being stored as bytes.
    placement.ptMinPosition = {-1, -2};
    placement.ptMaxPosition = {5, 6};
    placement.rcNormalPosition = {10, 20, 472, 656};
    ASSERT_TRUE(Env().SetMainFramePlacement(&placement));
    WINDOWPLACEMENT read;
    // Cleared first, so the 44 expected below can only have come from the getter.
    read.length = 0;
    ASSERT_TRUE(Env().GetMainFramePlacement(&read));
    EXPECT_EQ(44u, read.length);
    EXPECT_EQ(3u, read.showCmd);
    EXPECT_EQ(placement.ptMinPosition, read.ptMinPosition);
    EXPECT_EQ(placement.rcNormalPosition, read.rcNormalPosition);
    DWORD type = 0;
    std::vector<BYTE> bytes;
    // The round trip alone would also pass if the setter and getter shared some other format, so
    // type and size are checked in the store itself.
    ASSERT_TRUE(Stored(HKEY_CURRENT_USER, kDeviceKey, "MainFrameWindowPositon", &type, &bytes));
    EXPECT_EQ(REG_BINARY, type);
    EXPECT_EQ(44u, bytes.size());

    ASSERT_TRUE(Env().SetBookListSortKey(7));
    ASSERT_TRUE(Stored(HKEY_CURRENT_USER, kDeviceKey, "BookListSortKey", &type, &bytes));
    EXPECT_EQ(REG_BINARY, type);
    // The setter writes the number as REG_BINARY bytes 7, 0, 0, 0, although the getter would
    // accept a REG_DWORD as well.
    EXPECT_EQ(U32(7), bytes);
    DWORD value = 0;
    EXPECT_TRUE(Env().GetBookListSortKey(&value));
    EXPECT_EQ(7u, value);
    // A value that is not there leaves the caller's variable alone.
    value = 1234;
    EXPECT_FALSE(Env().GetBookListOpenedIndex(&value));
    EXPECT_EQ(1234u, value);
}

TEST_F(AppEnvironmentTest, ReaderFlagsAreWrittenAllOnAndReadPastAMissingOne)
{
    // 0x1A is 0x02, 0x08 and 0x10 together, and the mask 0x1F covers all five flags. So three
    // values are stored as on and two, 0x01 and 0x04, as off. On is written with every bit set,
    // 0xFFFFFFFF, and off as a stored 0 rather than by leaving the value out.
    ASSERT_TRUE(Env().WriteReaderFlags(0x1A, 0x1F));
    const std::pair<const char*, DWORD> stored[] = {
        {"ReaderZooming", 0},
        {"ReaderWaitingSign", 0xFFFFFFFF},
        {"ReaderPanelInvisible", 0},
        {"ReaderAntialiasing", 0xFFFFFFFF},
        {"ReaderSimilarResize", 0xFFFFFFFF},
    };
    for (const auto& [name, expected] : stored) {
        SCOPED_TRACE(name);
        DWORD type = 0;
        std::vector<BYTE> bytes;
        ASSERT_TRUE(Stored(HKEY_CURRENT_USER, kDeviceKey, name, &type, &bytes));
        EXPECT_EQ(REG_DWORD, type);
        EXPECT_EQ(U32(expected), bytes);
    }

    // The mask limits the write: the zoom flag alone.
    ASSERT_TRUE(Env().WriteReaderFlags(0x01, 0x01));
    DWORD flags = 0;
    EXPECT_TRUE(Env().ReadReaderFlags(&flags, 0x1F));
    // 0x1A from the first write plus 0x01 from the second. The second write passes 0 for the other
    // four flags, yet they keep their values because its mask leaves them out.
    EXPECT_EQ(0x1Bu, flags);

    // A plain 1 has to read as on too, not just the 0xFFFFFFFF that the setter writes.
    Set(HKEY_CURRENT_USER, kDeviceKey, "ReaderAntialiasing", REG_DWORD, U32(1));
    Delete(HKEY_CURRENT_USER, kDeviceKey, "ReaderPanelInvisible");
    // Two bits are set beforehand: 0x100 lies outside the mask, and 0x04 belongs to the value just
    // deleted. Both must come through the call unchanged.
    flags = 0x100 | READER_FLAG_PANEL_INVISIBLE;
    // One missing value makes the result FALSE but does not stop the reading, so a caller that
    // gets FALSE still has the other flags filled in.
    EXPECT_FALSE(Env().ReadReaderFlags(&flags, 0x1F));
    EXPECT_EQ(0x100u | 0x1Fu, flags); // 0x04 kept as it was, the others read, 0x100 untouched
    flags = 0;
    // 0x1B is the full mask without 0x04. The missing value is no longer asked for, so the same
    // store now gives TRUE.
    EXPECT_TRUE(Env().ReadReaderFlags(&flags, 0x1B));
    EXPECT_EQ(0x1Bu, flags);
}

TEST_F(AppEnvironmentTest, CardSlotPairIsTheUsersOverTheMachinesPreset)
{
    DWORD option = 99;
    DWORD letter = 99;
    EXPECT_FALSE(Env().GetCardSlotSettings(&option, &letter));
    // The machine's pair is the preset; the administrator alone writes it.
    Set(HKEY_LOCAL_MACHINE, kDeviceKey, "FPDriveOption", REG_BINARY, U32(1));
    // The letter is stored as its character code in 4 bytes; 'F' is 0x46, so 0x46, 0, 0, 0.
    Set(HKEY_LOCAL_MACHINE, kDeviceKey, "FPDriveLetter", REG_BINARY, U32('F'));
    EXPECT_TRUE(Env().GetCardSlotSettings(&option, &letter));
    EXPECT_EQ(1u, option);
    EXPECT_EQ(DWORD('F'), letter);

    // With the machine's folder read-only, a setter that needed to write there would fail. Root is
    // not held back by the mode bits, so the step is left out for it.
    if (::geteuid() != 0) {
        ASSERT_EQ(0, ::chmod(m_folder.File("machine").c_str(), 0555));
    }
    // Must succeed although the machine's scope cannot be written, as the user's scope is the one
    // it stores to.
    ASSERT_TRUE(Env().SetCardSlotSettings(1, 'E'));
    ::chmod(m_folder.File("machine").c_str(), 0755);
    EXPECT_TRUE(Env().GetCardSlotSettings(&option, &letter));
    EXPECT_EQ(1u, option);
    EXPECT_EQ(DWORD('E'), letter);
    DWORD type = 0;
    std::vector<BYTE> bytes;
    ASSERT_TRUE(Stored(HKEY_CURRENT_USER, kDeviceKey, "FPDriveLetter", &type, &bytes));
    EXPECT_EQ(REG_BINARY, type);
    EXPECT_EQ(U32('E'), bytes);
    // The preset still holds F, so the user's choice of E hides it without changing it.
    ASSERT_TRUE(Stored(HKEY_LOCAL_MACHINE, kDeviceKey, "FPDriveLetter", &type, &bytes));
    EXPECT_EQ(U32('F'), bytes);

    // A value missing in both scopes makes the pair unread.
    Delete(HKEY_CURRENT_USER, kDeviceKey, "FPDriveLetter");
    // With the user's letter gone, the machine's F would still serve, so that has to go as well.
    // FPDriveOption remains stored, yet half a pair is not enough and the call fails.
    Delete(HKEY_LOCAL_MACHINE, kDeviceKey, "FPDriveLetter");
    EXPECT_FALSE(Env().GetCardSlotSettings(&option, &letter));
}

TEST_F(AppEnvironmentTest, DataFoldersAreMadeUnderTheDataRootWhateverItsEnding)
{
    const std::string root = m_folder.File("root");
    ::mkdir(root.c_str(), 0755);
    const std::string expected = root + "/Tarn Corporation/Lectoria";
    // The same root without an ending, with a slash and with a backslash. To the file system here
    // a backslash is an ordinary character of a name, so unless it is removed the third form would
    // lead to a different folder.
    for (const std::string& stored : {root, root + "/", root + "\\"}) {
        SCOPED_TRACE(stored);
        Set(HKEY_LOCAL_MACHINE, kProductKey, "RootDataPath", REG_SZ, Text(stored));
        EXPECT_TRUE(Env().CheckRootDataPath());
        CString folder;
        Env().GetAppDataFolder(folder);
        EXPECT_EQ(expected, folder.str());
        // Asking for the folder also makes it, with DATA above it. The second and third rounds
        // find both already there, which must not count as a failure.
        Env().GetDownloadFolder(folder);
        EXPECT_EQ(expected + "/DATA/DOWNLOAD", folder.str());
        EXPECT_TRUE(IsFolder(expected + "/DATA/DOWNLOAD"));
        // The same string is used for each call, so a getter has to replace what it holds and not
        // add to it.
        Env().GetDataFolder(folder);
        EXPECT_EQ(expected + "/DATA", folder.str());
    }

    // A data root that is a file, or that is gone, fails the start-up check.
    const std::string file = m_folder.File("file");
    ::close(::creat(file.c_str(), 0644));
    for (const std::string& stored : {file, m_folder.File("gone")}) {
        SCOPED_TRACE(stored);
        Set(HKEY_LOCAL_MACHINE, kProductKey, "RootDataPath", REG_SZ, Text(stored));
        // The check does not make a missing root, unlike the folders below the root, which the
        // getters create on demand.
        EXPECT_FALSE(Env().CheckRootDataPath());
    }
}

TEST_F(AppEnvironmentTest, WithoutAStoredDataRootTheUsersDataFolderServes)
{
    const std::string userData = m_folder.File("userdata");
    // SetUp only names the userdata folder and does not make it, so the check has to pass without
    // finding it there.
    EXPECT_TRUE(Env().CheckRootDataPath());
    CString folder;
    Env().GetAppDataFolder(folder);
    EXPECT_EQ(userData + "/Tarn Corporation/Lectoria", folder.str());
    EXPECT_TRUE(IsFolder(folder.str()));
    Set(HKEY_LOCAL_MACHINE, kProductKey, "RootDataPath", REG_SZ, Text(""));
    Env().GetAppDataFolder(folder);
    EXPECT_EQ(userData + "/Tarn Corporation/Lectoria", folder.str());

    // No data folder can be had at all (its parent is a file): the program's own folder.
    const std::string file = m_folder.File("file");
    ::close(::creat(file.c_str(), 0644));
    // Nothing can be created below a plain file, whatever the user's rights, so this failure
    // happens for root too.
    setenv("XDG_DATA_HOME", (file + "/data").c_str(), 1);
    EXPECT_FALSE(Env().CheckRootDataPath());
    std::string program;
    ASSERT_TRUE(GetProgramFolder(&program));
    Env().GetAppDataFolder(folder);
    // The program's folder is used as it is, without the Tarn Corporation/Lectoria part that the
    // other roots get.
    EXPECT_EQ(program, folder.str());
}

} // namespace
