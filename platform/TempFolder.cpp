// The private temporary folder: checks of ownership and mode, and exclusive creation of files.
#include "platform/TempFolder.h"

#include "platform/Errors.h"
#include "platform/FileApi.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <random>

namespace {

// Gives each process its own temporary folder inside a per-user private one, and creates uniquely
// named files. GetTempPathA asks ProcessTempFolder, which makes a folder below PrivateTempFolder,
// chosen once per process, and locks a file in it. That lock is the sign of life:
// RemoveEndedProcessFolders deletes folders whose lock can be taken, and IsProcessOwnerLive makes
// the same test for one tag. A folder counts as private when it is a real directory of the
// effective user with no group or other permission bits.
bool IsPrivateFolder(const struct stat& st)
{
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

bool IsUsableBase(const char* base)
{
    struct stat st;
    return base && base[0] == '/' && ::stat(base, &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

// Tries three places in turn: a folder in the runtime folder, a fixed per-user name under tmp or
// /tmp, and a random name beside that. The result ends in a slash, or is empty with the last error
// set.
std::string ChoosePrivateTempFolder(const char* runtime, const char* tmp)
{
    struct stat st;
    // lstat does not follow a link, so a runtime path that is itself a link is passed over.
    if (runtime && runtime[0] == '/' && ::lstat(runtime, &st) == 0 && IsPrivateFolder(st)) {
        std::string folder = std::string(runtime) + "/lectoria";
        if (MakePrivateFolder(folder))
            return folder + "/";
    }
    std::string base = IsUsableBase(tmp) ? tmp : "/tmp";
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    std::string named = base + "/lectoria-" + std::to_string(::geteuid());
    if (MakePrivateFolder(named))
        return named + "/";
    // Reached when the fixed name cannot be used, for instance because another user owns it.
    // mkdtemp writes the chosen name into the string and creates the folder with mode 0700.
    std::string pattern = named + "-XXXXXX";
    if (::mkdtemp(pattern.data()))
        return pattern + "/";
    SetLastErrorFromErrno(errno);
    return {};
}

namespace {

DWORD CopyOutPath(const std::string& path, DWORD bufferLength, char* buffer)
{
    // The two results differ by the terminator: a 20-character path returns 20 when copied, but
    // 21, the size needed, when the buffer is null or shorter than 21.
    if (!buffer || path.size() + 1 > bufferLength)
        return static_cast<DWORD>(path.size() + 1);
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    return static_cast<DWORD>(path.size());
}

std::mt19937& Random()
{
    thread_local std::mt19937 engine{std::random_device{}()};
    return engine;
}

} // namespace

BOOL MakePrivateFolder(const std::string& path)
{
    // An existing entry is no error yet; the checks below decide whether it may be used. They use
    // lstat, so a link to a private folder is refused too.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        SetLastErrorFromErrno(errno);
        return FALSE;
    }
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) {
        SetLastErrorFromErrno(errno);
        return FALSE;
    }
    if (!IsPrivateFolder(st)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return TRUE;
}

const std::string& PrivateTempFolder()
{
    // Chosen on the first call and kept, even when empty; later changes to the environment have no
    // effect.
    static const std::string folder = ChoosePrivateTempFolder(std::getenv("XDG_RUNTIME_DIR"), std::getenv("TMPDIR"));
    return folder;
}

namespace {

constexpr char kProcessFolderPrefix[] = "process-";
// Held locked by the process whose folder it is, for as long as it runs: the lock goes with the
// process however it ends, also in another process id namespace that shares the folder.
constexpr char kOwnerLock[] = ".owner";
// A folder without its owner's lock is being made, unless it is this old.
constexpr time_t kUnlockedFolderAge = 3600;

// Removes everything inside the folder open as fd (closed here), not following links.
void EmptyFolder(int fd)
{
    // On success the DIR owns fd, and closedir closes it; only the failure path closes it
    // directly.
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return;
    }
    while (struct dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        // Unlinking first avoids a separate type check: EISDIR or EPERM suggests a directory,
        // which is emptied and then removed. Other failures are skipped, so one stubborn entry
        // does not stop the rest.
        if (::unlinkat(fd, entry->d_name, 0) == 0 || (errno != EISDIR && errno != EPERM))
            continue;
        int child = ::openat(fd, entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child >= 0)
            EmptyFolder(child);
        ::unlinkat(fd, entry->d_name, AT_REMOVEDIR);
    }
    ::closedir(dir);
}

// True when the process folder open as fd belongs to no running process.
bool IsLeftOver(int fd)
{
    int lock = ::openat(fd, kOwnerLock, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (lock < 0) {
        struct stat st;
        // Only a missing lock file can mean a leftover here; if it cannot be opened for another
        // reason, the folder is kept.
        return errno == ENOENT && ::fstat(fd, &st) == 0 && ::time(nullptr) - st.st_mtime > kUnlockedFolderAge;
    }
    // Getting the lock proves that no one holds it, and closing the descriptor gives it back.
    // flock belongs to the open file, so this fresh open conflicts even with a lock held by the
    // same process.
    bool ownerGone = ::flock(lock, LOCK_EX | LOCK_NB) == 0;
    ::close(lock);
    return ownerGone;
}

} // namespace

void RemoveEndedProcessFolders(const std::string& root)
{
    int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return;
    }
    while (struct dirent* entry = ::readdir(dir)) {
        if (std::strncmp(entry->d_name, kProcessFolderPrefix, sizeof kProcessFolderPrefix - 1) != 0)
            continue;
        int folder = ::openat(fd, entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (folder < 0)
            continue;
        // EmptyFolder closes the descriptor itself, so only the other branch does so here.
        if (IsLeftOver(folder)) {
            EmptyFolder(folder);
            ::unlinkat(fd, entry->d_name, AT_REMOVEDIR);
        } else {
            ::close(folder);
        }
    }
    ::closedir(dir);
}

std::string ProcessOwnerTag()
{
    const std::string& folder = ProcessTempFolder();
    // Starts before the trailing slash to find the one in front of the last component. For
    // "/t/process-42-abcdef/" (21 characters) that is index 2, and the substring from 11 with
    // length 9 gives "42-abcdef".
    const size_t name = folder.rfind('/', folder.size() - 2);
    if (folder.empty() || name == std::string::npos)
        return std::string();
    return folder.substr(name + 1 + (sizeof kProcessFolderPrefix - 1),
                         folder.size() - name - 2 - (sizeof kProcessFolderPrefix - 1));
}

bool IsProcessOwnerTag(const std::string& tag)
{
    const size_t dash = tag.find('-');
    if (dash == 0 || dash == std::string::npos || dash + 1 == tag.size())
        return false;
    for (size_t i = 0; i < tag.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(tag[i]);
        // Digits before the first dash, letters or digits after it: "42-abcdef" passes, while
        // "42-", "-ab", "4-2-a" and "42-a/b" fail.
        if (i != dash && (i < dash ? !std::isdigit(c) : !std::isalnum(c)))
            return false;
    }
    return true;
}

bool IsProcessOwnerLive(const std::string& root, const std::string& tag)
{
    // Only a tag of its form, so that it cannot name another path.
    if (!IsProcessOwnerTag(tag))
        return false;
    // root must end in a slash, as PrivateTempFolder returns it.
    int fd = ::open((root + kProcessFolderPrefix + tag).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool live = !IsLeftOver(fd);
    ::close(fd);
    return live;
}

const std::string& ProcessTempFolder()
{
    // Kept per process id, so that a forked child makes a folder of its own.
    static std::mutex lock;
    static pid_t owner = 0;
    static std::string folder;
    std::lock_guard<std::mutex> guard(lock);
    // A failure leaves the folder empty, so the next call tries again. In a forked child the
    // process id differs, and the parent's path is dropped.
    if (owner == ::getpid() && !folder.empty())
        return folder;
    folder.clear();
    owner = ::getpid();
    const std::string& root = PrivateTempFolder();
    if (root.empty())
        return folder;
    RemoveEndedProcessFolders(root);
    std::string path = root + kProcessFolderPrefix + std::to_string(owner) + "-XXXXXX";
    if (!::mkdtemp(path.data())) {
        SetLastErrorFromErrno(errno);
        return folder;
    }
    // The lock stays held (its descriptor open) until the process ends.
    int ownerLock = ::open((path + "/" + kOwnerLock).c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (ownerLock < 0 || ::flock(ownerLock, LOCK_EX | LOCK_NB) != 0) {
        // Saves the error before the clean-up calls, which may change errno.
        SetLastErrorFromErrno(errno);
        if (ownerLock >= 0)
            ::close(ownerLock);
        ::unlink((path + "/" + kOwnerLock).c_str());
        ::rmdir(path.c_str());
        return folder;
    }
    folder = path + "/";
    return folder;
}

DWORD GetTempPathA(DWORD bufferLength, char* buffer)
{
    const std::string& folder = ProcessTempFolder();
    if (folder.empty()) {
        // A failed choice of the private folder is remembered and sets the error only the first
        // time, so later calls may arrive here with none.
        if (GetLastError() == ERROR_SUCCESS)
            SetLastError(ERROR_PATH_NOT_FOUND);
        return 0;
    }
    return CopyOutPath(folder, bufferLength, buffer);
}

HANDLE CreateUniqueFile(const char* folder, const char* prefix, const char* suffix, std::string* path)
{
    if (!folder || !*folder) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        char digits[9];
        std::snprintf(digits, sizeof digits, "%08X", static_cast<unsigned>(Random()()));
        std::string name = JoinPath(folder, std::string(prefix ? prefix : "") + digits + (suffix ? suffix : ""));
        // CREATE_NEW makes the file system decide uniqueness: a name already in use fails and
        // another is drawn, up to 100 times. Any other error ends the search at once.
        HANDLE file = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            if (path)
                *path = name;
            return file;
        }
        if (GetLastError() != ERROR_FILE_EXISTS)
            return INVALID_HANDLE_VALUE;
    }
    SetLastError(ERROR_FILE_EXISTS);
    return INVALID_HANDLE_VALUE;
}

UINT GetTempFileNameA(const char* pathName, const char* prefix, UINT unique, char* tempFileName)
{
    if (!pathName || !*pathName || !tempFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string start = std::string(prefix ? prefix : "").substr(0, 3);
    auto nameFor = [&](UINT number) {
        char digits[5];
        std::snprintf(digits, sizeof digits, "%X", number & 0xFFFFu);
        return JoinPath(pathName, start + digits + ".TMP");
    };
    auto copyOut = [&](const std::string& name) {
        // tempFileName has no length parameter, so the caller must provide MAX_PATH characters.
        if (name.size() + 1 > MAX_PATH) {
            SetLastError(ERROR_BUFFER_OVERFLOW);
            return false;
        }
        std::memcpy(tempFileName, name.c_str(), name.size() + 1);
        return true;
    };
    // With a number given, the name is only built: no file is created and none is looked for.
    if (unique != 0)
        return copyOut(nameFor(unique)) ? (unique & 0xFFFFu) : 0;

    // Numbers run 1..0xFFFF, starting at a random one.
    const UINT first = Random()() % 0xFFFFu;
    for (UINT k = 0; k < 0xFFFFu; ++k) {
        // Visits each number once and skips 0, which means failure to the caller. Starting from
        // first = 0xFFFE, the numbers are 0xFFFF, then 1, then 2.
        UINT number = (first + k) % 0xFFFFu + 1;
        std::string name = nameFor(number);
        HANDLE file = CreateFileA(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            // The empty file stays on disk to reserve the name; it is removed only if the name
            // does not fit the caller's buffer.
            CloseHandle(file);
            if (!copyOut(name)) {
                ::unlink(name.c_str());
                return 0;
            }
            return number;
        }
        if (GetLastError() != ERROR_FILE_EXISTS)
            return 0;
    }
    SetLastError(ERROR_FILE_EXISTS);
    return 0;
}
