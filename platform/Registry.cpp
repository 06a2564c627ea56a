// The file-backed settings store.
#include "platform/Registry.h"

#include "platform/AtomicFile.h"
#include "platform/ByteOrder.h"
#include "platform/Errors.h"
#include "platform/FileApi.h"
#include "platform/Handle.h"
#include "platform/KnownFolders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

// Keeps registry-like keys and values in one text file for each scope, machine or user. Nothing is
// cached between calls: a query loads and parses the whole file, and a change loads it, edits the
// copy in memory and writes it all back under g_storeLock. An HKEY is either a root constant or a
// pointer to a record made by OpenOrCreate, which holds scope, path and access but no values;
// RegCloseKey frees it. FormatStore writes the text form and ParseStore reads it, so the two have
// to change together.
struct RegistryKey {
    int scope = 0; // ScopeMachine or ScopeUser
    std::string path; // normalised: components joined by one "\", none at either end
    DWORD access = 0;
};

namespace {

// The numbers index the two-element arrays below and the folders array in SetRegistryFolders, so
// they must stay 0 and 1.
enum Scope { ScopeMachine = 0, ScopeUser = 1 };

constexpr const char* kStoreName = "settings.reg";
constexpr const char* kMachineFolder = "/etc/lectoria";
// A settings file beyond this size is not a settings file.
constexpr off_t kMaxStoreBytes = 16 * 1024 * 1024;

// An empty name is the key's unnamed value, written as "@". The data holds the raw bytes as the
// caller gave them, with the terminator of a string included.
struct StoredValue {
    std::string name;
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
};

// The path is in the form NormaliseKeyPath gives, relative to the scope's root. Lookups ignore
// case, but the spelling first stored is the one kept.
struct StoredKey {
    std::string path;
    std::vector<StoredValue> values;
};

struct StoreContents {
    std::vector<StoredKey> keys;
};

// Guards the globals below and spans each load, change and save, so that two threads cannot both
// start from the same contents and lose one change. The public calls take it; the helpers expect
// it held and must not lock it again.
std::mutex g_storeLock;
std::string g_folderOverride[2];
bool g_hasOverride[2] = {false, false};
// Owns the text that GetRegistryFilePath hands out, one for each scope.
std::string g_filePath[2];

// Folds A-Z only, whatever the locale; other bytes must be equal. Key paths and value names are
// both compared this way.
bool SameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        auto fold = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        if (fold(a[i]) != fold(b[i]))
            return false;
    }
    return true;
}

// Leading, trailing and repeated "\" disappear: "\A\\B\" gives "A\B". KeyExists depends on this
// when it compares path prefixes.
std::string NormaliseKeyPath(std::string_view path)
{
    std::string out;
    size_t i = 0;
    while (i < path.size()) {
        size_t end = path.find('\\', i);
        if (end == std::string_view::npos)
            end = path.size();
        if (end > i) {
            if (!out.empty())
                out += '\\';
            out.append(path.substr(i, end - i));
        }
        i = end + 1;
    }
    return out;
}

std::string ScopeFolder(int scope)
{
    // An override wins over the usual place of either scope.
    if (g_hasOverride[scope])
        return g_folderOverride[scope];
    if (scope == ScopeMachine)
        return kMachineFolder;
    std::string config = GetUserConfigFolder();
    return config.empty() ? std::string() : config + "/lectoria";
}

// Empty when the scope has no place (a user without a home folder).
std::string ScopeFile(int scope)
{
    std::string folder = ScopeFolder(scope);
    return folder.empty() ? std::string() : folder + "/" + kStoreName;
}

bool ScopeOf(HKEY root, int* scope, std::string* basePath)
{
    // The root constants do not point at a record, so they must be ruled out before root is
    // dereferenced.
    if (root == HKEY_LOCAL_MACHINE) {
        *scope = ScopeMachine;
        basePath->clear();
    } else if (root == HKEY_CURRENT_USER) {
        *scope = ScopeUser;
        basePath->clear();
    } else if (root) {
        *scope = root->scope;
        *basePath = root->path;
    } else {
        return false;
    }
    return true;
}

bool IsRootKey(HKEY key) { return key == HKEY_LOCAL_MACHINE || key == HKEY_CURRENT_USER; }

// ---- the file form ----

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

void AppendQuoted(std::string& out, std::string_view text)
{
    out += '"';
    for (char c : text) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '"':
            out += "\\\"";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
            break;
        }
    }
    out += '"';
}

// Reads a quoted text at line[*at] (the opening quote) up to its closing quote.
bool ParseQuoted(std::string_view line, size_t* at, std::string* text)
{
    if (*at >= line.size() || line[*at] != '"')
        return false;
    text->clear();
    // *at moves past the closing quote only on success; on failure *text may hold part of the
    // text.
    for (size_t i = *at + 1; i < line.size(); ++i) {
        char c = line[i];
        if (c == '"') {
            *at = i + 1;
            return true;
        }
        if (c == '\\') {
            if (++i >= line.size())
                return false;
            switch (line[i]) {
            case 'n':
                *text += '\n';
                break;
            case 'r':
                *text += '\r';
                break;
            // Covers an escaped backslash and quote, and takes any other escaped character as
            // itself.
            default:
                *text += line[i];
                break;
            }
        } else {
            *text += c;
        }
    }
    return false;
}

// Reads pairs of hex digits parted by commas, with blanks allowed around them: "01, ff" gives the
// bytes 1 and 255. An empty list is valid and gives no bytes; a lone digit such as "1" fails.
bool ParseHexList(std::string_view list, std::vector<BYTE>* bytes)
{
    bytes->clear();
    size_t i = 0;
    while (i < list.size()) {
        while (i < list.size() && (list[i] == ' ' || list[i] == '\t'))
            ++i;
        if (i + 2 > list.size())
            return false;
        int hi = HexDigit(list[i]);
        int lo = HexDigit(list[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        bytes->push_back(static_cast<BYTE>(hi * 16 + lo));
        i += 2;
        while (i < list.size() && (list[i] == ' ' || list[i] == '\t'))
            ++i;
        if (i < list.size()) {
            if (list[i] != ',')
                return false;
            ++i;
        }
    }
    return true;
}

// The line must not be empty, as its first character is read at once; ParseStore has skipped empty
// lines. On failure *value may be half filled and has to be dropped.
bool ParseValueLine(std::string_view line, StoredValue* value)
{
    size_t at = 0;
    if (line[0] == '@') {
        value->name.clear();
        at = 1;
    } else if (!ParseQuoted(line, &at, &value->name)) {
        return false;
    }
    if (at >= line.size() || line[at] != '=')
        return false;
    std::string_view data = line.substr(at + 1);
    if (!data.empty() && data[0] == '"') {
        size_t end = 0;
        std::string text;
        // The closing quote must end the line. An embedded zero byte is refused, since a string in
        // this form has its only zero at the end.
        if (!ParseQuoted(data, &end, &text) || end != data.size() || text.find('\0') != std::string::npos)
            return false;
        value->type = REG_SZ;
        value->data.assign(text.begin(), text.end());
        // The terminator is not in the file but belongs to the data, so a query for "abc" reports
        // 4 bytes.
        value->data.push_back(0);
        return true;
    }
    if (data.starts_with("dword:")) {
        std::string_view digits = data.substr(6);
        // Eight hex digits are the most that fit in 32 bits, so number cannot overflow below.
        if (digits.empty() || digits.size() > 8)
            return false;
        DWORD number = 0;
        for (char c : digits) {
            int d = HexDigit(c);
            if (d < 0)
                return false;
            number = number * 16 + static_cast<DWORD>(d);
        }
        value->type = REG_DWORD;
        value->data.clear();
        // Held as four bytes with the lowest first, which FormatStore reads back with LoadLE32:
        // "dword:1f" becomes 1f 00 00 00.
        AppendLE32(value->data, number);
        return true;
    }
    if (data.starts_with("hex:")) {
        value->type = REG_BINARY;
        return ParseHexList(data.substr(4), &value->data);
    }
    if (data.starts_with("hex(")) {
        size_t close = data.find("):");
        // The type starts at index 4, so these bounds allow one to eight digits: in "hex(2):00"
        // the close is at 5 and the type is 2.
        if (close == std::string_view::npos || close < 5 || close > 12)
            return false;
        DWORD type = 0;
        for (char c : data.substr(4, close - 4)) {
            int d = HexDigit(c);
            if (d < 0)
                return false;
            type = type * 16 + static_cast<DWORD>(d);
        }
        value->type = type;
        return ParseHexList(data.substr(close + 2), &value->data);
    }
    return false;
}

// Lenient by design of its loop: a line that cannot be read is skipped and the rest still loads.
// Comments and skipped lines are not part of the result, so the next save leaves them out.
StoreContents ParseStore(std::string_view text)
{
    StoreContents store;
    // Points into store.keys, which may move when it grows, so it is set again right after each
    // push_back.
    StoredKey* current = nullptr;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        // Files with CR LF line ends are read as well.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        if (line[0] == '[') {
            // Cleared before the header is checked, so the values under a malformed header are
            // dropped and not added to the section before it.
            current = nullptr;
            if (line.size() < 2 || line.back() != ']')
                continue;
            std::string path = NormaliseKeyPath(line.substr(1, line.size() - 2));
            // A section that appears twice, in whatever case, is merged into the first.
            auto found = std::find_if(store.keys.begin(), store.keys.end(),
                                      [&](const StoredKey& key) { return SameName(key.path, path); });
            if (found == store.keys.end()) {
                store.keys.push_back(StoredKey{path, {}});
                current = &store.keys.back();
            } else {
                current = &*found;
            }
            continue;
        }
        StoredValue value;
        if (!current || !ParseValueLine(line, &value))
            continue;
        auto same = std::find_if(current->values.begin(), current->values.end(),
                                 [&](const StoredValue& v) { return SameName(v.name, value.name); });
        // When a name is repeated within a key, the last line wins.
        if (same != current->values.end())
            *same = std::move(value);
        else
            current->values.push_back(std::move(value));
    }
    return store;
}

// True when the only zero byte is the last one. Other REG_SZ data, such as "a" and "b" with a zero
// after each, would lose bytes in quoted form, so FormatStore writes it as hex with its type.
bool HoldsExactString(const StoredValue& value)
{
    if (value.type != REG_SZ || value.data.empty() || value.data.back() != 0)
        return false;
    return std::find(value.data.begin(), value.data.end() - 1, BYTE(0)) == value.data.end() - 1;
}

void AppendHexList(std::string& out, const std::vector<BYTE>& bytes)
{
    // Room for a comma, two digits and the terminator.
    char digits[4];
    for (size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(digits, sizeof digits, i ? ",%02x" : "%02x", bytes[i]);
        out += digits;
    }
}

std::string FormatStore(const StoreContents& store)
{
    std::string out = "; Lectoria settings\n";
    for (const StoredKey& key : store.keys) {
        out += "\n[" + key.path + "]\n";
        for (const StoredValue& value : key.values) {
            if (value.name.empty())
                out += '@';
            else
                AppendQuoted(out, value.name);
            out += '=';
            // The order matters: the readable forms are used only where ParseStore gives back the
            // same bytes, and whatever fits none of them falls through to the hex form that
            // carries its type.
            if (HoldsExactString(value)) {
                AppendQuoted(out,
                             std::string_view(reinterpret_cast<const char*>(value.data.data()), value.data.size() - 1));
            } else if (value.type == REG_DWORD && value.data.size() == 4) {
                char number[20];
                // Only a REG_DWORD of exactly four bytes gets here; one of another length keeps
                // its bytes through the typed hex form.
                DWORD v = LoadLE32(value.data.data());
                std::snprintf(number, sizeof number, "dword:%08x", v);
                out += number;
            } else if (value.type == REG_BINARY) {
                out += "hex:";
                AppendHexList(out, value.data);
            } else {
                char prefix[24];
                // The type is written in hex without leading zeros, at most eight digits, which
                // ParseValueLine accepts.
                std::snprintf(prefix, sizeof prefix, "hex(%x):", value.type);
                out += prefix;
                AppendHexList(out, value.data);
            }
            out += '\n';
        }
    }
    return out;
}

// ---- reading and writing a scope ----

// Someone other than root or this user could rewrite the file for every user of this machine.
bool IsTrustedMachineFile(const struct stat& st)
{
    // Mode 0644, which SaveScope asks for, passes; 0664 does not, because the group could write.
    return (st.st_uid == 0 || st.st_uid == ::geteuid()) && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The scope's contents. *status (when given) is ERROR_SUCCESS when the file was read whole or
// there is none, else why it could not be taken in (unreadable, not trusted, too large, not a
// regular file, a short read): what reads as empty then must not be written over the file.
StoreContents LoadScope(int scope, LONG* status = nullptr)
{
    LONG dummy = ERROR_SUCCESS;
    LONG& result = status ? *status : dummy;
    result = ERROR_SUCCESS;
    std::string path = ScopeFile(scope);
    // O_NONBLOCK keeps the open from hanging on a FIFO put in the file's place; the regular-file
    // test below then turns it away.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        // A missing file is an empty store, not an error. The empty path of a scope without a
        // place also ends here, as open gives ENOENT for it.
        if (errno != ENOENT)
            result = static_cast<LONG>(Win32ErrorFromErrno(errno));
        return {};
    }
    struct stat st;
    std::string text;
    // The checks use the open descriptor, so they concern the very file that is read, even if the
    // name is given to another one meanwhile.
    if (::fstat(fd, &st) != 0)
        result = ERROR_READ_FAULT;
    else if (!S_ISREG(st.st_mode) || st.st_size > kMaxStoreBytes)
        result = ERROR_INVALID_DATA;
    else if (scope == ScopeMachine && !IsTrustedMachineFile(st))
        result = ERROR_ACCESS_DENIED;
    if (result == ERROR_SUCCESS) {
        text.resize(static_cast<size_t>(st.st_size));
        size_t got = 0;
        // A read may return less than asked or be interrupted by a signal, so it repeats until the
        // size from fstat is reached. An early end of file leaves got short and counts as a read
        // fault.
        while (got < text.size()) {
            ssize_t n = ::read(fd, text.data() + got, text.size() - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += static_cast<size_t>(n);
        }
        if (got < text.size())
            result = ERROR_READ_FAULT;
        text.resize(got);
    }
    ::close(fd);
    // Partly read text is never parsed, so a caller gets either the whole store or an empty one
    // with an error status.
    return result == ERROR_SUCCESS ? ParseStore(text) : StoreContents{};
}

// Uses stat, so a link to a folder counts as one.
bool IsFolder(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// "/etc/lectoria" gives "/etc", "/x" gives "/", and a name without "/" gives the current folder.
std::string ParentOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// The user's folder is made with its missing parents; the machine folder only by a process
// that may write its parent, and never more than that one level.
bool MakeScopeFolder(int scope, const std::string& folder)
{
    if (IsFolder(folder))
        return true;
    // The second test covers another process making the folder between the first look and mkdir.
    if (scope == ScopeMachine)
        return ::mkdir(folder.c_str(), 0755) == 0 || IsFolder(folder);
    return CreatePrivateFolders(folder);
}

// Asks ahead of time, without changing anything, so that a key opened for writing is refused at
// once and not at its first save. SaveScope still reports its own failures.
bool MayWriteScope(int scope)
{
    std::string folder = ScopeFolder(scope);
    if (folder.empty())
        return false;
    std::string file = folder + "/" + kStoreName;
    // The folder must be writable as well as the file; a file that is not there yet is no
    // obstacle.
    if (IsFolder(folder))
        return ::access(folder.c_str(), W_OK) == 0 &&
               (::access(file.c_str(), F_OK) != 0 || ::access(file.c_str(), W_OK) == 0);
    if (scope == ScopeMachine)
        return IsFolder(ParentOf(folder)) && ::access(ParentOf(folder).c_str(), W_OK) == 0;
    // A user folder that does not exist yet is taken as writable, since SaveScope will try to make
    // it with its parents.
    return true;
}

// Writes the whole scope, so the store must come from a LoadScope that reported ERROR_SUCCESS;
// anything missing from it is missing from the file afterwards. Called with g_storeLock held.
LONG SaveScope(int scope, const StoreContents& store)
{
    std::string folder = ScopeFolder(scope);
    if (!MakeScopeFolder(scope, folder))
        return static_cast<LONG>(Win32ErrorFromErrno(errno));
    std::string text = FormatStore(store);
    CAtomicFileWriter writer;
    // The machine file is readable by everyone but writable by its owner alone, as LoadScope
    // demands when it reads it back; the user's file is private.
    if (!writer.Begin((folder + "/" + kStoreName).c_str(), scope == ScopeMachine ? 0644 : 0600))
        return static_cast<LONG>(GetLastError());
    DWORD written = 0;
    // A short write may leave no last error, and returning that 0 would look like success, so
    // ERROR_WRITE_FAULT stands in.
    if (!WriteFile(writer.GetHandle(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr) ||
        written != text.size())
        return static_cast<LONG>(GetLastError() ? GetLastError() : ERROR_WRITE_FAULT);
    if (!writer.Commit())
        return static_cast<LONG>(GetLastError());
    return ERROR_SUCCESS;
}

// A key exists when a section names it or lies beneath it.
bool KeyExists(const StoreContents& store, const std::string& path)
{
    // The root of a scope exists even without a file.
    if (path.empty())
        return true;
    for (const StoredKey& key : store.keys) {
        if (SameName(key.path, path))
            return true;
        // "A" exists when only "A\B" has a section. The test for "\" after the prefix keeps "AB"
        // from counting as a child of "A".
        if (key.path.size() > path.size() && key.path[path.size()] == '\\' &&
            SameName(std::string_view(key.path).substr(0, path.size()), path))
            return true;
    }
    return false;
}

StoredKey* FindKey(StoreContents& store, const std::string& path)
{
    for (StoredKey& key : store.keys)
        if (SameName(key.path, path))
            return &key;
    return nullptr;
}

// A null or empty subKey names the base key itself, so opening it gives a second handle to the
// same key.
std::string JoinKeyPath(const std::string& base, const char* subKey)
{
    std::string sub = NormaliseKeyPath(subKey ? subKey : "");
    if (base.empty())
        return sub;
    return sub.empty() ? base : base + "\\" + sub;
}

// Serves both open and create. The checks run from cheap to costly, and the handle is made last,
// so *result stays null on every failure after the first check.
LONG OpenOrCreate(HKEY root, const char* subKey, DWORD access, bool create, HKEY* result, DWORD* disposition)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    int scope = 0;
    std::string base;
    if (!ScopeOf(root, &scope, &base))
        return ERROR_INVALID_HANDLE;
    std::string path = JoinKeyPath(base, subKey);
    const bool writes = (access & (KEY_SET_VALUE | KEY_CREATE_SUB_KEY)) != 0;

    std::lock_guard<std::mutex> lock(g_storeLock);
    // Access is settled before the key is looked up, so a missing key in a scope that cannot be
    // written reports ERROR_ACCESS_DENIED when write access is asked for.
    if (writes && !MayWriteScope(scope))
        return ERROR_ACCESS_DENIED;
    LONG loaded = ERROR_SUCCESS;
    StoreContents store = LoadScope(scope, &loaded);
    bool exists = KeyExists(store, path);
    // A file that could not be loaded reads as empty, so opening a key below the root then reports
    // it as not found; the load error itself matters only when creating.
    if (!exists && !create)
        return ERROR_FILE_NOT_FOUND;
    if (!exists) {
        // Creating writes the file even when the caller asked for read access only, so the check
        // skipped above is made here.
        if (!writes && !MayWriteScope(scope))
            return ERROR_ACCESS_DENIED;
        // Saving now would replace a file that could not be read with one holding just the new
        // key.
        if (loaded != ERROR_SUCCESS)
            return loaded;
        // Only the last key gets a section. For "A\B\C" the keys "A" and "A\B" exist through
        // KeyExists.
        store.keys.push_back(StoredKey{path, {}});
        if (LONG saved = SaveScope(scope, store); saved != ERROR_SUCCESS)
            return saved;
    }
    // Set only on success, after a new key has reached the file.
    if (disposition)
        *disposition = exists ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
    *result = new RegistryKey{scope, path, access};
    return ERROR_SUCCESS;
}

} // namespace

LONG RegOpenKeyExA(HKEY root, const char* subKey, DWORD, DWORD desiredAccess, HKEY* result)
{
    return OpenOrCreate(root, subKey, desiredAccess, false, result, nullptr);
}

LONG RegCreateKeyExA(HKEY root, const char* subKey, DWORD, char*, DWORD, DWORD desiredAccess, SECURITY_ATTRIBUTES*,
                     HKEY* result, DWORD* disposition)
{
    return OpenOrCreate(root, subKey, desiredAccess, true, result, disposition);
}

LONG RegCloseKey(HKEY key)
{
    if (!key)
        return ERROR_INVALID_HANDLE;
    // Root constants were never allocated, so closing one does nothing. Any other handle is gone
    // after this and must not be used or closed again.
    if (!IsRootKey(key))
        delete key;
    return ERROR_SUCCESS;
}

LONG RegQueryValueExA(HKEY key, const char* valueName, DWORD*, DWORD* type, BYTE* data, DWORD* dataSize)
{
    int scope = 0;
    std::string path;
    if (!ScopeOf(key, &scope, &path))
        return ERROR_INVALID_HANDLE;
    if (data && !dataSize)
        return ERROR_INVALID_PARAMETER;
    // The root test comes first because a root constant has no access field to read.
    if (!IsRootKey(key) && !(key->access & KEY_QUERY_VALUE))
        return ERROR_ACCESS_DENIED;
    std::string name = valueName ? valueName : "";

    StoreContents store;
    {
        // The lock covers only the load; the search works on a private copy that later changes do
        // not touch.
        std::lock_guard<std::mutex> lock(g_storeLock);
        store = LoadScope(scope);
    }
    // A key that exists only through its subkeys has no section and so no values.
    const StoredKey* stored = FindKey(store, path);
    if (!stored)
        return ERROR_FILE_NOT_FOUND;
    auto found = std::find_if(stored->values.begin(), stored->values.end(),
                              [&](const StoredValue& v) { return SameName(v.name, name); });
    if (found == stored->values.end())
        return ERROR_FILE_NOT_FOUND;
    const DWORD size = static_cast<DWORD>(found->data.size());
    // Set before the size is checked, so the caller learns the type even with ERROR_MORE_DATA or
    // when asking for the size alone.
    if (type)
        *type = found->type;
    if (data) {
        // Nothing is copied when the buffer is too small; *dataSize tells what is needed. With 4
        // bytes stored and room for 3, the caller gets 4 and ERROR_MORE_DATA.
        if (*dataSize < size) {
            *dataSize = size;
            return ERROR_MORE_DATA;
        }
        if (size)
            std::memcpy(data, found->data.data(), size);
    }
    if (dataSize)
        *dataSize = size;
    return ERROR_SUCCESS;
}

LONG RegSetValueExA(HKEY key, const char* valueName, DWORD, DWORD type, const BYTE* data, DWORD dataSize)
{
    int scope = 0;
    std::string path;
    if (!ScopeOf(key, &scope, &path))
        return ERROR_INVALID_HANDLE;
    if (!data && dataSize)
        return ERROR_INVALID_PARAMETER;
    // Values cannot be written through a root constant, even where the scope is writable; a handle
    // opened with KEY_SET_VALUE is needed.
    if (IsRootKey(key) || !(key->access & KEY_SET_VALUE))
        return ERROR_ACCESS_DENIED;
    StoredValue value{valueName ? valueName : "", type, std::vector<BYTE>(data, data + dataSize)};

    std::lock_guard<std::mutex> lock(g_storeLock);
    // Asked again, because permissions may have changed since the key was opened.
    if (!MayWriteScope(scope))
        return ERROR_ACCESS_DENIED;
    LONG loaded = ERROR_SUCCESS;
    StoreContents store = LoadScope(scope, &loaded);
    // Stops before the save, which would otherwise put a store with this one value in place of the
    // unread file.
    if (loaded != ERROR_SUCCESS)
        return loaded;
    StoredKey* stored = FindKey(store, path);
    // The key may exist only through its subkeys, or its section may have left the file since the
    // handle was opened; either way it is made here.
    if (!stored) {
        store.keys.push_back(StoredKey{path, {}});
        stored = &store.keys.back();
    }
    auto same = std::find_if(stored->values.begin(), stored->values.end(),
                             [&](const StoredValue& v) { return SameName(v.name, value.name); });
    // Replaces name, type and data together, so the new spelling of the name is stored and its
    // place in the file stays.
    if (same != stored->values.end())
        *same = std::move(value);
    else
        stored->values.push_back(std::move(value));
    return SaveScope(scope, store);
}

LONG RegDeleteValueA(HKEY key, const char* valueName)
{
    int scope = 0;
    std::string path;
    if (!ScopeOf(key, &scope, &path))
        return ERROR_INVALID_HANDLE;
    if (IsRootKey(key) || !(key->access & KEY_SET_VALUE))
        return ERROR_ACCESS_DENIED;
    std::string name = valueName ? valueName : "";

    std::lock_guard<std::mutex> lock(g_storeLock);
    if (!MayWriteScope(scope))
        return ERROR_ACCESS_DENIED;
    LONG loaded = ERROR_SUCCESS;
    StoreContents store = LoadScope(scope, &loaded);
    if (loaded != ERROR_SUCCESS)
        return loaded;
    // Nothing is created here: a key without a section cannot hold the value, so this reports
    // ERROR_FILE_NOT_FOUND and leaves the file alone.
    StoredKey* stored = FindKey(store, path);
    if (!stored)
        return ERROR_FILE_NOT_FOUND;
    auto found = std::find_if(stored->values.begin(), stored->values.end(),
                              [&](const StoredValue& v) { return SameName(v.name, name); });
    if (found == stored->values.end())
        return ERROR_FILE_NOT_FOUND;
    // The section stays even when this was its last value, so the key still exists.
    stored->values.erase(found);
    return SaveScope(scope, store);
}

const char* GetRegistryFilePath(HKEY root)
{
    int scope = 0;
    if (root == HKEY_LOCAL_MACHINE)
        scope = ScopeMachine;
    else if (root == HKEY_CURRENT_USER)
        scope = ScopeUser;
    else
        return "";
    std::lock_guard<std::mutex> lock(g_storeLock);
    // Worked out anew at each call, as an override may have changed. The returned pointer holds
    // only until the next call for the same scope.
    g_filePath[scope] = ScopeFile(scope);
    return g_filePath[scope].c_str();
}

void SetRegistryFolders(const char* machineFolder, const char* userFolder)
{
    std::lock_guard<std::mutex> lock(g_storeLock);
    const char* folders[2] = {machineFolder, userFolder};
    for (int scope = 0; scope < 2; ++scope) {
        // A null folder brings back the usual place. Open handles keep a scope and not a folder,
        // so they follow the change at their next call.
        g_hasOverride[scope] = folders[scope] != nullptr;
        g_folderOverride[scope] = folders[scope] ? folders[scope] : "";
    }
}
