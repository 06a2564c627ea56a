// The settings object over the platform's settings store.
#include "app/AppEnvironment.h"

#include "app/BookManagement.h"

#include "platform/ByteOrder.h"
#include "platform/Errors.h"
#include "platform/FileApi.h"
#include "platform/KnownFolders.h"
#include "platform/Path.h"
#include "platform/Registry.h"

#include <string>
#include <vector>

namespace {

// Reads and writes the program's stored settings, builds the data folders and opens and closes the
// current book. Each accessor opens a key through a SettingsKey guard, passes it to one of the
// typed value helpers and lets the guard close it, so no registry handle outlives a call. Reads
// use plain opening and fail when the key is absent, while writes create it. The only lasting
// state is the pair of installed pointers, which OpenBook needs before it can do anything.
constexpr const char* kProductKey = "Software\\Tarn Corporation\\Lectoria";
// Repeats the product key's path as its prefix, so the two literals have to change together.
constexpr const char* kDeviceKey = "Software\\Tarn Corporation\\Lectoria\\KOVA-PC1";

enum SettingsRoot { ROOT_MACHINE = 0, ROOT_USER = 1 };

constexpr DWORD kSettingsKeyAccess = KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE;
// Eleven 32-bit words: three DWORD fields, two points and one rectangle (3 + 4 + 4 = 11, times 4
// bytes = 44).
constexpr DWORD kPlacementBytes = 44;

struct ReaderFlagValue {
    DWORD bit;
    const char* name;
};
// Both flag accessors walk this table. A flag without an entry here is neither read nor written,
// and asking for it in a mask does not make the result FALSE.
constexpr ReaderFlagValue kReaderFlagValues[] = {
    {READER_FLAG_ZOOMING, "ReaderZooming"},
    {READER_FLAG_WAITING_SIGN, "ReaderWaitingSign"},
    {READER_FLAG_PANEL_INVISIBLE, "ReaderPanelInvisible"},
    {READER_FLAG_ANTIALIASING, "ReaderAntialiasing"},
    {READER_FLAG_SIMILAR_RESIZE, "ReaderSimilarResize"},
};

HKEY RootKey(int root) { return root == ROOT_MACHINE ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER; }

// Asks for read access only, so an ordinary user can read the machine scope too. Null stands for
// every failure, a missing key included.
HKEY OpenSettingsKey(int root, const char* subKey)
{
    HKEY key = nullptr;
    return RegOpenKeyExA(RootKey(root), subKey, 0, KEY_READ, &key) == ERROR_SUCCESS ? key : nullptr;
}

// The store decides who may write a scope: the machine scope only its administrator, the user's
// scope the user alone. No key is ever opened up to other users.
HKEY CreateSettingsKey(int root, const char* subKey)
{
    // Opens the key when it exists and creates it otherwise. The handle can also set values, which
    // OpenSettingsKey's cannot.
    HKEY key = nullptr;
    return RegCreateKeyExA(RootKey(root), subKey, 0, nullptr, REG_OPTION_NON_VOLATILE, kSettingsKeyAccess, nullptr,
                           &key, nullptr) == ERROR_SUCCESS
               ? key
               : nullptr;
}

// Closes the key when the scope ends.
class SettingsKey {
public:
    // Takes over the handle. Null is accepted, so the result of an open can be passed straight in
    // and tested afterwards.
    explicit SettingsKey(HKEY key) : m_key(key) {}
    ~SettingsKey()
    {
        if (m_key)
            RegCloseKey(m_key);
    }
    // A copy would close the same handle a second time.
    SettingsKey(const SettingsKey&) = delete;
    SettingsKey& operator=(const SettingsKey&) = delete;
    HKEY Get() const { return m_key; }
    explicit operator bool() const { return m_key != nullptr; }

private:
    HKEY m_key;
};

BOOL ReadDwordValue(HKEY key, const char* name, DWORD* out)
{
    BYTE bytes[4] = {};
    DWORD size = sizeof bytes;
    DWORD type = REG_NONE;
    // Type and size must both match before out is touched, so a value stored as binary is refused
    // here even when it has four bytes.
    if (RegQueryValueExA(key, name, nullptr, &type, bytes, &size) != ERROR_SUCCESS || type != REG_DWORD ||
        size != sizeof bytes)
        return FALSE;
    *out = LoadLE32(bytes);
    return TRUE;
}

BOOL WriteDwordValue(HKEY key, const char* name, DWORD value)
{
    BYTE bytes[4];
    StoreLE32(bytes, value);
    return RegSetValueExA(key, name, 0, REG_DWORD, bytes, sizeof bytes) == ERROR_SUCCESS;
}

// Any type; *size in: the buffer's bytes, out: the value's. A larger value fails.
BOOL ReadBinaryValue(HKEY key, const char* name, BYTE* buffer, DWORD* size)
{
    return RegQueryValueExA(key, name, nullptr, nullptr, buffer, size) == ERROR_SUCCESS;
}

BOOL WriteBinaryValue(HKEY key, const char* name, const BYTE* bytes, DWORD size)
{
    return RegSetValueExA(key, name, 0, REG_BINARY, bytes, size) == ERROR_SUCCESS;
}

BOOL ReadStringValue(HKEY key, const char* name, CString& out)
{
    DWORD type = REG_NONE;
    DWORD size = 0;
    // The first query passes no buffer and only learns type and size. Other types, REG_EXPAND_SZ
    // among them, are refused.
    if (RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_SZ)
        return FALSE;
    // The registry does not promise a terminating zero, hence the extra byte. "abc" stored as 3
    // bytes gets a 4-byte buffer and its zero at text[3].
    std::vector<BYTE> text(size + 1, 0);
    // If the value grew between the two queries it no longer fits, and the read fails with out
    // unchanged.
    if (RegQueryValueExA(key, name, nullptr, &type, text.data(), &size) != ERROR_SUCCESS || type != REG_SZ)
        return FALSE;
    text[size] = 0;
    out = reinterpret_cast<const char*>(text.data());
    return TRUE;
}

// A binary value of exactly four bytes, as a u32.
BOOL ReadExactU32(HKEY key, const char* name, DWORD* out)
{
    BYTE bytes[4] = {};
    DWORD size = sizeof bytes;
    if (!ReadBinaryValue(key, name, bytes, &size) || size != sizeof bytes)
        return FALSE;
    *out = LoadLE32(bytes);
    return TRUE;
}

// A binary value of at most four bytes: a shorter one gives its bytes as the low bytes.
BOOL ReadU32Buffer(HKEY key, const char* name, DWORD* out)
{
    // The zeros supply the missing high bytes: a stored single byte 05 reads as 0x00000005, and an
    // empty value reads as 0 with TRUE. Five bytes or more fail.
    BYTE bytes[4] = {};
    DWORD size = sizeof bytes;
    if (!ReadBinaryValue(key, name, bytes, &size))
        return FALSE;
    *out = LoadLE32(bytes);
    return TRUE;
}

BOOL WriteU32Binary(HKEY key, const char* name, DWORD value)
{
    BYTE bytes[4];
    StoreLE32(bytes, value);
    return WriteBinaryValue(key, name, bytes, sizeof bytes);
}

BOOL ReadString(int root, const char* subKey, const char* name, CString& out)
{
    SettingsKey key(OpenSettingsKey(root, subKey));
    return key && ReadStringValue(key.Get(), name, out);
}

// Pairs with WriteUserU32: four binary bytes under the user's device key. Before the first write
// the key may not exist, and the read then returns FALSE.
BOOL ReadUserU32(const char* name, DWORD* out)
{
    SettingsKey key(OpenSettingsKey(ROOT_USER, kDeviceKey));
    return key && ReadExactU32(key.Get(), name, out);
}

BOOL WriteUserU32(const char* name, DWORD value)
{
    SettingsKey key(CreateSettingsKey(ROOT_USER, kDeviceKey));
    return key && WriteU32Binary(key.Get(), name, value);
}

void AppendFolder(CString& path, const char* name)
{
    path += "/";
    path += name;
    // Makes one level only, so parents must be appended first. The result is ignored because an
    // existing folder also counts as a failure.
    CreateDirectoryA(path, nullptr);
}

} // namespace

CAppEnvironment* CAppEnvironment::Instance()
{
    // Built on the first call and kept until the program ends.
    static CAppEnvironment instance;
    return &instance;
}

BOOL CAppEnvironment::ReadRootDataPath(CString& path)
{
    CString stored;
    // An empty value names no folder: it would put the data tree at the file system's root.
    if (ReadString(ROOT_MACHINE, kProductKey, "RootDataPath", stored) && !stored.IsEmpty()) {
        path = NativePath(stored.str());
        return TRUE;
    }
    std::string userData;
    if (!GetUserDataFolder(&userData, TRUE))
        return FALSE;
    path = userData;
    return TRUE;
}

BOOL CAppEnvironment::CheckRootDataPath()
{
    CString path;
    if (!ReadRootDataPath(path))
        return FALSE;
    DWORD attributes = GetFileAttributesA(path);
    // The invalid value has all bits set, the directory bit included, so it must be ruled out
    // before that bit is tested.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

void CAppEnvironment::GetAppDataFolder(CString& folder)
{
    CString base;
    // Without a data root the program's folder, or "." as the last resort, is returned as it is,
    // with no company or product folder below it.
    if (!ReadRootDataPath(base)) {
        std::string program;
        folder = GetProgramFolder(&program) ? CString(program) : CString(".");
        return;
    }
    // Drops one trailing slash, since AppendFolder brings its own: "/srv/books/" gives
    // "/srv/books/Tarn Corporation/Lectoria". A lone "/" skips this step and becomes empty below,
    // which gives "/Tarn Corporation/Lectoria" and not a doubled slash.
    if (base.GetLength() > 1 && base[base.GetLength() - 1] == '/')
        base = base.Left(base.GetLength() - 1);
    folder = base == "/" ? CString() : base;
    AppendFolder(folder, "Tarn Corporation");
    AppendFolder(folder, "Lectoria");
}

void CAppEnvironment::GetDataFolder(CString& folder)
{
    GetAppDataFolder(folder);
    AppendFolder(folder, "DATA");
}

void CAppEnvironment::GetDownloadFolder(CString& folder)
{
    GetDataFolder(folder);
    AppendFolder(folder, "DOWNLOAD");
}

// An address stored as empty text still returns TRUE with an empty string. Only the data root
// treats empty as not stored.
BOOL CAppEnvironment::GetStoreUrl(CString& url) { return ReadString(ROOT_MACHINE, kProductKey, "StoreUrl", url); }

BOOL CAppEnvironment::GetServiceTopUrl(CString& url)
{
    return ReadString(ROOT_MACHINE, kProductKey, "ServiceTopUrl", url);
}

BOOL CAppEnvironment::GetServiceRegistrationUrl(CString& url)
{
    return ReadString(ROOT_MACHINE, kProductKey, "ServiceRegistrationUrl", url);
}

BOOL CAppEnvironment::GetSupportSiteUrl(CString& url)
{
    return ReadString(ROOT_MACHINE, kDeviceKey, "SupportSiteUrl", url);
}

BOOL CAppEnvironment::GetCardSlotSettings(DWORD* option, DWORD* letter)
{
    // The machine's pair is a preset (an installer may set it); each value the user stored wins.
    BOOL gotOption = FALSE;
    BOOL gotLetter = FALSE;
    // The machine scope must come first, because a later successful read overwrites an earlier
    // one. With machine option 1 and letter 5 and a user letter 7, the result is 1 and 7.
    for (auto root : {ROOT_MACHINE, ROOT_USER}) {
        SettingsKey key(OpenSettingsKey(root, kDeviceKey));
        if (!key)
            continue;
        // The read stands left of the || on purpose: the other way round, a value found in the
        // machine scope would keep the user's from being read.
        gotOption = ReadU32Buffer(key.Get(), "FPDriveOption", option) || gotOption;
        gotLetter = ReadU32Buffer(key.Get(), "FPDriveLetter", letter) || gotLetter;
    }
    // On FALSE one of the two variables may still have been filled.
    return gotOption && gotLetter;
}

BOOL CAppEnvironment::SetCardSlotSettings(DWORD option, DWORD letter)
{
    // The user's scope, which an ordinary user can write.
    SettingsKey key(CreateSettingsKey(ROOT_USER, kDeviceKey));
    if (!key)
        return FALSE;
    // Both writes are tried before the result is formed, so one value can be stored although the
    // call returns FALSE.
    BOOL wroteOption = WriteU32Binary(key.Get(), "FPDriveOption", option);
    BOOL wroteLetter = WriteU32Binary(key.Get(), "FPDriveLetter", letter);
    return wroteOption && wroteLetter;
}

BOOL CAppEnvironment::GetMainFramePlacement(WINDOWPLACEMENT* placement)
{
    SettingsKey key(OpenSettingsKey(ROOT_USER, kDeviceKey));
    BYTE bytes[kPlacementBytes] = {};
    DWORD size = sizeof bytes;
    // A value of any other length is refused before the placement is touched, so it is filled
    // completely or not at all.
    if (!key || !ReadBinaryValue(key.Get(), "MainFrameWindowPositon", bytes, &size) || size != kPlacementBytes)
        return FALSE;
    const BYTE* p = bytes;
    // Takes the next word and moves on. The order of the assignments below is therefore the stored
    // format and must match the words array in SetMainFramePlacement.
    auto next = [&p]() {
        DWORD v = LoadLE32(p);
        p += 4;
        return v;
    };
    placement->length = next();
    placement->flags = next();
    placement->showCmd = next();
    // The cast brings back the sign: a coordinate of -8 is stored as 0xFFFFFFF8.
    placement->ptMinPosition.x = static_cast<LONG>(next());
    placement->ptMinPosition.y = static_cast<LONG>(next());
    placement->ptMaxPosition.x = static_cast<LONG>(next());
    placement->ptMaxPosition.y = static_cast<LONG>(next());
    placement->rcNormalPosition.left = static_cast<LONG>(next());
    placement->rcNormalPosition.top = static_cast<LONG>(next());
    placement->rcNormalPosition.right = static_cast<LONG>(next());
    placement->rcNormalPosition.bottom = static_cast<LONG>(next());
    return TRUE;
}

BOOL CAppEnvironment::SetMainFramePlacement(const WINDOWPLACEMENT* placement)
{
    // Written field by field in fixed order and byte order, so the stored bytes do not depend on
    // the structure's layout in memory.
    const DWORD words[] = {
        placement->length,
        placement->flags,
        placement->showCmd,
        static_cast<DWORD>(placement->ptMinPosition.x),
        static_cast<DWORD>(placement->ptMinPosition.y),
        static_cast<DWORD>(placement->ptMaxPosition.x),
        static_cast<DWORD>(placement->ptMaxPosition.y),
        static_cast<DWORD>(placement->rcNormalPosition.left),
        static_cast<DWORD>(placement->rcNormalPosition.top),
        static_cast<DWORD>(placement->rcNormalPosition.right),
        static_cast<DWORD>(placement->rcNormalPosition.bottom),
    };
    // Adding or removing a word without adjusting the size stops the build here.
    static_assert(sizeof words == kPlacementBytes);
    BYTE bytes[kPlacementBytes];
    for (size_t i = 0; i < std::size(words); ++i)
        StoreLE32(bytes + 4 * i, words[i]);
    SettingsKey key(CreateSettingsKey(ROOT_USER, kDeviceKey));
    return key && WriteBinaryValue(key.Get(), "MainFrameWindowPositon", bytes, kPlacementBytes);
}

BOOL CAppEnvironment::GetBookListSortKey(DWORD* key) { return ReadUserU32("BookListSortKey", key); }
BOOL CAppEnvironment::SetBookListSortKey(DWORD key) { return WriteUserU32("BookListSortKey", key); }
BOOL CAppEnvironment::GetBookListTopIndex(DWORD* index) { return ReadUserU32("BookListTopIndex", index); }
BOOL CAppEnvironment::SetBookListTopIndex(DWORD index) { return WriteUserU32("BookListTopIndex", index); }
BOOL CAppEnvironment::GetBookListOpenedIndex(DWORD* index) { return ReadUserU32("BookListOpenedIndex", index); }
BOOL CAppEnvironment::SetBookListOpenedIndex(DWORD index) { return WriteUserU32("BookListOpenedIndex", index); }

BOOL CAppEnvironment::ReadReaderFlags(DWORD* flags, DWORD mask)
{
    SettingsKey key(OpenSettingsKey(ROOT_USER, kDeviceKey));
    if (!key)
        return FALSE;
    // Stays TRUE for an empty mask, provided the key could be opened.
    BOOL all = TRUE;
    // With flags 0x01 and mask 0x09, a stored zooming value of 0 and antialiasing of 0xFFFFFFFF
    // give 0x08. Any nonzero value counts as on.
    for (const ReaderFlagValue& flag : kReaderFlagValues) {
        if (!(mask & flag.bit))
            continue;
        DWORD value = 0;
        if (!ReadDwordValue(key.Get(), flag.name, &value)) {
            all = FALSE;
            continue;
        }
        *flags = value ? (*flags | flag.bit) : (*flags & ~flag.bit);
    }
    return all;
}

BOOL CAppEnvironment::WriteReaderFlags(DWORD flags, DWORD mask)
{
    SettingsKey key(CreateSettingsKey(ROOT_USER, kDeviceKey));
    if (!key)
        return FALSE;
    BOOL all = TRUE;
    for (const ReaderFlagValue& flag : kReaderFlagValues) {
        // Flags outside the mask keep their stored values. A failed write does not stop the
        // remaining ones.
        if ((mask & flag.bit) && !WriteDwordValue(key.Get(), flag.name, (flags & flag.bit) ? 0xFFFFFFFFu : 0u))
            all = FALSE;
    }
    return all;
}

BOOL CAppEnvironment::OpenBook(tag_MgrContentsTbl* record, CBookShelf* shelf, CKVFBookmark* startAt)
{
    if (m_facade == nullptr || m_bookWindows == nullptr)
        return FALSE;
    // One book at a time: another one opens only once the open one has closed (as a link's
    // does), so that its last position and memos go nowhere but into its own record.
    if (m_facade->GetCurrentBook() != nullptr)
        return FALSE;
    // Must come before GetBookPath, which answers for the current book, and before the window
    // opens, so that the start bookmark is already in place.
    m_facade->SetCurrentBook(record, shelf, startAt);
    CString path;
    m_facade->GetBookPath(&path);
    if (m_bookWindows->OpenBook(path))
        return TRUE;
    // Undoes the selection. Otherwise the check above would take the failed book for an open one
    // and refuse every later call.
    m_facade->SetCurrentBook(nullptr, nullptr, nullptr);
    return FALSE;
}

void CAppEnvironment::CloseBook()
{
    // The two pointers are installed separately, so each is tested by itself.
    if (m_facade != nullptr)
        m_facade->SetCurrentBook(nullptr, nullptr, nullptr);
    if (m_bookWindows != nullptr)
        m_bookWindows->CloseBook();
}
