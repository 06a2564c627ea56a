// Whole-file replacement through a temporary file and a rename.
#include "platform/AtomicFile.h"

#include "platform/Errors.h"
#include "platform/FileApi.h"
#include "platform/FileFaults.h"
#include "platform/Path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <random>
#include <vector>

namespace {

std::atomic<void (*)(const char*, const char*)> g_beforeRename{nullptr};

// A name beside the target's that is unlikely to be taken. It begins with the target's own name,
// cut (at a whole UTF-8 character) where that is needed to keep the name within the 255 bytes a
// folder entry may have, so a target whose own name is that long can still be replaced.
std::string TempNameBeside(const std::string& target, const char* ownerTag)
{
    static std::atomic<unsigned> counter{0};
    static const unsigned seed = std::random_device{}();
    char suffix[80];
    const unsigned number = counter.fetch_add(1) & 0xFFFF;
    const int suffixBytes = ownerTag ? std::snprintf(suffix, sizeof suffix, ".%.60s.%04x.tmp", ownerTag, number)
                                     : std::snprintf(suffix, sizeof suffix, ".%08x%04x.tmp",
                                                     seed ^ static_cast<unsigned>(::getpid()), number);
    constexpr size_t kMaxNameBytes = 255;
    const size_t slash = target.rfind('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    size_t keep = target.size() - nameStart;
    if (keep + static_cast<size_t>(suffixBytes) > kMaxNameBytes) {
        keep = kMaxNameBytes - static_cast<size_t>(suffixBytes);
        while (keep > 0 && (static_cast<unsigned char>(target[nameStart + keep]) & 0xC0) == 0x80)
            --keep;
    }
    return target.substr(0, nameStart + keep) + suffix;
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : (slash == 0 ? std::string("/") : path.substr(0, slash));
}

// Makes the renames done in a folder durable: the folder's entries are flushed.
void SyncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// The folders that hold renames committed without their flush, each held open so that the
// flush reaches the folder the renames were made in (a folder deleted meanwhile took them with
// it; a medium gone fails the flush). The lock is held while they are flushed, so that whoever
// waits on it finds them flushed. Never destroyed: it is flushed when the process ends and may be
// used by other objects' destructors before that.
struct DeferredFolders {
    struct Folder {
        std::string path;
        int fd;
    };
    std::mutex lock;
    std::vector<Folder> folders;
};

DeferredFolders& Deferred()
{
    static DeferredFolders* deferred = [] {
        std::atexit([] { FlushDeferredFolders(); });
        return new DeferredFolders;
    }();
    return *deferred;
}

} // namespace

CAtomicFileWriter::~CAtomicFileWriter() { Abandon(); }

BOOL CAtomicFileWriter::Begin(const char* targetPath, int permissions, const char* ownerTag)
{
    Abandon();
    if (!targetPath || !*targetPath) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    std::string target;
    if (!ResolveNewPathNoCase(targetPath, &target))
        return FALSE;
    if (permissions < 0) {
        struct stat st;
        if (::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            permissions = static_cast<int>(st.st_mode & 07777);
    }
    for (int attempt = 0; attempt < 16; ++attempt) {
        std::string temp = TempNameBeside(target, ownerTag);
        HANDLE handle =
            CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            if (GetLastError() == ERROR_FILE_EXISTS)
                continue;
            return FALSE;
        }
        if (permissions >= 0 && ::chmod(temp.c_str(), static_cast<mode_t>(permissions)) != 0) {
            DWORD error = SetLastErrorFromErrno(errno);
            CloseHandle(handle);
            ::unlink(temp.c_str());
            SetLastError(error);
            return FALSE;
        }
        m_targetPath = target;
        m_tempPath = temp;
        m_handle = handle;
        return TRUE;
    }
    SetLastError(ERROR_FILE_EXISTS);
    return FALSE;
}

BOOL CAtomicFileWriter::Commit(FolderFlush folder)
{
    if (m_handle == INVALID_HANDLE_VALUE) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Deletes the temporary file and fails with error.
    auto fail = [this](DWORD error) {
        ::unlink(m_tempPath.c_str());
        m_tempPath.clear();
        SetLastError(error);
        return FALSE;
    };
    BOOL flushed = FlushFileBuffers(m_handle);
    DWORD error = flushed ? ERROR_SUCCESS : GetLastError();
    // A close can report a write the flush did not (a network or removable volume).
    if (!CloseHandle(m_handle) && flushed) {
        flushed = FALSE;
        error = GetLastError();
    }
    m_handle = INVALID_HANDLE_VALUE;
    if (!flushed)
        return fail(error);
    if (auto hook = g_beforeRename.load())
        hook(m_tempPath.c_str(), m_targetPath.c_str());
    const std::string folderPath = FolderOf(m_targetPath);
    int folderFd = -1;
    if (folder == FolderFlush::Now) {
        FlushDeferredFolders();
    } else if ((folderFd = ::open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) < 0) {
        // A folder that cannot be held for its flush is not renamed into.
        return fail(errno == ENOENT || errno == ENOTDIR ? ERROR_NOT_READY : Win32ErrorFromErrno(errno));
    }
    if (!MoveFileExA(m_tempPath.c_str(), m_targetPath.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        error = GetLastError();
        if (folderFd >= 0)
            ::close(folderFd);
        return fail(error);
    }
    m_tempPath.clear();
    if (folder == FolderFlush::Now) {
        SyncFolder(folderPath);
        return TRUE;
    }
    DeferredFolders& deferred = Deferred();
    std::lock_guard<std::mutex> guard(deferred.lock);
    if (std::any_of(deferred.folders.begin(), deferred.folders.end(),
                    [&](const DeferredFolders::Folder& held) { return held.path == folderPath; }))
        ::close(folderFd);
    else
        deferred.folders.push_back({folderPath, folderFd});
    return TRUE;
}

void CAtomicFileWriter::Abandon()
{
    if (m_handle != INVALID_HANDLE_VALUE) {
        CloseHandle(m_handle);
        m_handle = INVALID_HANDLE_VALUE;
    }
    if (!m_tempPath.empty()) {
        ::unlink(m_tempPath.c_str());
        m_tempPath.clear();
    }
}

BOOL FlushDeferredFolders()
{
    DeferredFolders& deferred = Deferred();
    std::lock_guard<std::mutex> guard(deferred.lock);
    DWORD failure = ERROR_SUCCESS;
    for (const DeferredFolders::Folder& folder : deferred.folders) {
        DWORD error = CheckFileFault(FILE_FAULT_FOLDER_FLUSH, folder.path.c_str());
        if (error == ERROR_SUCCESS && ::fsync(folder.fd) != 0)
            error = Win32ErrorFromErrno(errno);
        ::close(folder.fd);
        if (failure == ERROR_SUCCESS)
            failure = error;
    }
    deferred.folders.clear();
    if (failure == ERROR_SUCCESS)
        return TRUE;
    SetLastError(failure);
    return FALSE;
}

void SetAtomicFileBeforeRenameHook(void (*hook)(const char* tempPath, const char* targetPath))
{
    g_beforeRename = hook;
}
