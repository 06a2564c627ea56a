// The Win32 file calls on POSIX file descriptors.
#include "platform/FileApi.h"

#include "platform/AtomicFile.h"
#include "platform/Errors.h"
#include "platform/FileErrors.h"
#include "platform/FileFaults.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace {

// Carries out the Win32 file calls on POSIX descriptors. CreateFileA finds the name without regard
// to case, opens it, takes a flock that stands for the share mode, and puts the descriptor into a
// CFileObject behind a handle. The calls on a handle look that object up, check the access it was
// opened with where data is moved, and work on its descriptor. Delete, move and copy start from
// paths and use the same locks to notice files in use. Failures end up in the thread's last error,
// and CheckFileFault can make a call fail before its real work starts.
class CFileObject : public CKernelObject {
public:
    CFileObject(int fd, DWORD access, std::string path) : m_fd(fd), m_access(access), m_path(std::move(path)) {}

    int Fd() const { return m_fd; }
    bool CanRead() const { return (m_access & GENERIC_READ) != 0; }
    bool CanWrite() const { return (m_access & GENERIC_WRITE) != 0; }
    const std::string& Path() const { return m_path; }
    DWORD OnClose() override { return CheckFileFault(FILE_FAULT_CLOSE, m_path.c_str()); }

protected:
    // The object owns the descriptor, and closing it also gives up the flock taken in CreateFileA.
    // The destructor is protected, so outside code cannot delete the object directly.
    ~CFileObject() override { ::close(m_fd); }

private:
    int m_fd;
    DWORD m_access;
    std::string m_path;
};

// Callers that get an empty reference return at once without setting an error, so the one from the
// lookup stands.
CKernelRef<CFileObject> FileFromHandle(HANDLE handle) { return HandleObject<CFileObject>(handle); }

// Expresses a share mode as a flock. An open that does not share reading, or a writer that does
// not share writing, needs the file alone; a reader that refuses writers takes a shared lock. Two
// opens with GENERIC_READ and FILE_SHARE_READ thus coexist, while a GENERIC_WRITE open with
// FILE_SHARE_READ asks for LOCK_EX and is turned away.
int LockFor(DWORD access, DWORD share)
{
    const bool writes = (access & GENERIC_WRITE) != 0;
    if (!(share & FILE_SHARE_READ) || (writes && !(share & FILE_SHARE_WRITE)))
        return LOCK_EX;
    if (!(share & FILE_SHARE_WRITE))
        return LOCK_SH;
    // An open that shares both directions takes no lock at all.
    return 0;
}

// True when an open of this layer holds a lock on the file at path.
bool IsLockedByOthers(const std::string& path)
{
    // O_NONBLOCK keeps a named pipe from stalling the test, and O_NOFOLLOW makes a symbolic link
    // fail instead of testing its target.
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    // An exclusive request fails with EWOULDBLOCK against a shared or an exclusive lock. flock
    // belongs to the open and not to the process, so opens of this same process are noticed too.
    // If the lock is gained, the close below drops it again.
    bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return locked;
}

// Inode numbers are unique only within one device, so both values have to match.
bool SameEntry(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Repeats short and interrupted reads until size bytes have arrived or the file ends. The end
// gives true with *done below size, and after an error *done still tells how much was read.
bool ReadAll(int fd, void* buffer, size_t size, size_t* done)
{
    *done = 0;
    char* p = static_cast<char*>(buffer);
    while (*done < size) {
        ssize_t n = ::read(fd, p + *done, size - *done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            break;
        *done += static_cast<size_t>(n);
    }
    return true;
}

// Repeats short and interrupted writes until all of size is written; on failure *done holds the
// part that got through.
bool WriteAll(int fd, const void* buffer, size_t size, size_t* done)
{
    *done = 0;
    const char* p = static_cast<const char*>(buffer);
    while (*done < size) {
        ssize_t n = ::write(fd, p + *done, size - *done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // A write that moves nothing and reports no error would keep the loop running forever, so
        // it counts as a full disk.
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        *done += static_cast<size_t>(n);
    }
    return true;
}

struct timespec TimespecFromFileTime(const FILETIME& time)
{
    LONG ns = 0;
    struct timespec ts;
    // The call also fills ns, so it has to come before tv_nsec is set.
    ts.tv_sec = static_cast<time_t>(UnixTimeFromFileTime(time, &ns));
    ts.tv_nsec = ns;
    return ts;
}

// Seconds from the start of FILETIME (1601) to the start of Unix time (1970): 134774 days of 86400
// seconds.
constexpr LONGLONG kEpochDifference = 11644473600LL;

} // namespace

FILETIME FileTimeFromUnix(LONGLONG seconds, LONG nanoseconds)
{
    // A tick is 100 ns, so smaller parts are lost. One second and 250 ns after 1970 gives
    // 11644473601 * 10000000 + 2 = 116444736010000002 ticks.
    ULONGLONG ticks = static_cast<ULONGLONG>((seconds + kEpochDifference) * 10000000LL + nanoseconds / 100);
    FILETIME time;
    time.dwLowDateTime = static_cast<DWORD>(ticks & 0xFFFFFFFFu);
    time.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    return time;
}

LONGLONG UnixTimeFromFileTime(const FILETIME& time, LONG* nanoseconds)
{
    // The high half is widened before the shift, as a 32-bit value cannot be shifted by 32.
    ULONGLONG ticks = (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    // The remainder is taken from the ticks since 1601, so it is not negative even for times
    // before 1970; there the seconds are negative and the nanoseconds still count forward, as
    // timespec expects.
    if (nanoseconds)
        *nanoseconds = static_cast<LONG>((ticks % 10000000u) * 100);
    return static_cast<LONGLONG>(ticks / 10000000u) - kEpochDifference;
}

HANDLE CreateFileA(const char* fileName, DWORD desiredAccess, DWORD shareMode, SECURITY_ATTRIBUTES*,
                   DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE)
{
    if (!fileName || !*fileName) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    // Relies on the five dispositions being consecutive numbers from CREATE_NEW to
    // TRUNCATE_EXISTING.
    if (creationDisposition < CREATE_NEW || creationDisposition > TRUNCATE_EXISTING) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    if (DWORD fault =
            CheckFileFault(creationDisposition == OPEN_EXISTING ? FILE_FAULT_OPEN : FILE_FAULT_CREATE, fileName))
        return FailOpen(fault);
    const bool reads = (desiredAccess & GENERIC_READ) != 0;
    const bool writes = (desiredAccess & GENERIC_WRITE) != 0;
    const bool truncates = creationDisposition == CREATE_ALWAYS || creationDisposition == TRUNCATE_EXISTING;
    // Access 0 also opens for reading, since POSIX has no open without a direction. CanRead is
    // false for such a handle, so it serves for size and times but not for data.
    int accessFlags = writes ? (reads ? O_RDWR : O_WRONLY) : O_RDONLY;
    // Non-blocking only while opening: a named pipe would otherwise hold the open until its other
    // end appears; it is refused below.
    accessFlags |= O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

    std::string path;
    bool exists = ResolvePathNoCase(fileName, &path);
    if (!exists) {
        // These two dispositions need an existing file, and the last error of the failed lookup is
        // passed on.
        if (creationDisposition == OPEN_EXISTING || creationDisposition == TRUNCATE_EXISTING)
            return INVALID_HANDLE_VALUE;
        if (!ResolveNewPathNoCase(fileName, &path))
            return INVALID_HANDLE_VALUE;
    }

    int fd = -1;
    if (!exists) {
        // The mode governs later opens; the descriptor made here can be written even with 0444.
        mode_t mode = (flagsAndAttributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
        // O_EXCL reveals a file that appeared after the lookup. CREATE_NEW then fails; the other
        // dispositions go on as if the file had been found, including the truncation and
        // ERROR_ALREADY_EXISTS below.
        fd = ::open(path.c_str(), accessFlags | O_CREAT | O_EXCL, mode);
        if (fd < 0 && errno == EEXIST && creationDisposition != CREATE_NEW)
            exists = true;
        else if (fd < 0 && errno == EEXIST)
            return FailOpen(ERROR_FILE_EXISTS);
        else if (fd < 0)
            return FailOpen(PathError(errno, path));
    }
    if (exists) {
        if (creationDisposition == CREATE_NEW)
            return FailOpen(ERROR_FILE_EXISTS);
        struct stat st;
        // Checked before the open because POSIX would open a folder for reading without complaint.
        if (::stat(path.c_str(), &st) == 0) {
            if (S_ISDIR(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))
                return FailOpen(ERROR_ACCESS_DENIED);
            // Judged from the mode bits, as the open itself would let a process with root rights
            // write to a read-only file.
            if ((writes || truncates) && IsReadOnlyMode(st.st_mode))
                return FailOpen(ERROR_ACCESS_DENIED);
        }
        // ftruncate needs a descriptor that can write, so emptying an existing file without
        // GENERIC_WRITE is refused.
        if (truncates && !writes)
            return FailOpen(ERROR_ACCESS_DENIED);
        fd = ::open(path.c_str(), accessFlags);
        if (fd < 0)
            return FailOpen(PathError(errno, path));
    }

    struct stat st;
    // The path may have come to name something else since the stat, so the type is checked again
    // on the descriptor itself. The same condition switches back to blocking mode for later reads
    // and writes.
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode) ||
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return FailOpen(ERROR_ACCESS_DENIED);
    }
    int lock = LockFor(desiredAccess, shareMode);
    // LOCK_NB makes a conflict fail at once, as a sharing violation does, instead of waiting for
    // the other opener.
    if (lock && ::flock(fd, lock | LOCK_NB) != 0) {
        int err = errno;
        ::close(fd);
        SetLastError(err == EWOULDBLOCK ? ERROR_SHARING_VIOLATION : Win32ErrorFromErrno(err));
        return INVALID_HANDLE_VALUE;
    }
    // Truncation waits for the lock, so that a file another opener reads is never cut.
    if (exists && truncates && ::ftruncate(fd, 0) != 0) {
        int err = errno;
        ::close(fd);
        SetLastErrorFromErrno(err);
        return INVALID_HANDLE_VALUE;
    }
    // Set on success too: this is how a caller learns whether CREATE_ALWAYS or OPEN_ALWAYS met an
    // existing file.
    SetLastError(exists && (creationDisposition == CREATE_ALWAYS || creationDisposition == OPEN_ALWAYS)
                     ? ERROR_ALREADY_EXISTS
                     : ERROR_SUCCESS);
    // The object keeps the resolved path, with the case found on disk, for GetFileHandlePath and
    // the fault checks.
    return NewHandle(new CFileObject(fd, desiredAccess, path));
}

namespace {

// ReadFile and WriteFile: the handle must have been opened for the direction.
BOOL TransferFile(HANDLE handle, void* buffer, DWORD count, DWORD* done, bool write)
{
    // Cleared first, so that each early failure reports 0 bytes.
    if (done)
        *done = 0;
    CKernelRef<CFileObject> file = FileFromHandle(handle);
    if (!file)
        return FALSE;
    if (!(write ? file->CanWrite() : file->CanRead()))
        return Fail(ERROR_ACCESS_DENIED);
    if (!buffer && count)
        return Fail(ERROR_INVALID_PARAMETER);
    if (DWORD fault = CheckFileFault(write ? FILE_FAULT_WRITE : FILE_FAULT_READ, file->Path().c_str()))
        return Fail(fault);
    size_t moved = 0;
    bool ok = write ? WriteAll(file->Fd(), buffer, count, &moved) : ReadAll(file->Fd(), buffer, count, &moved);
    // errno is saved before other code can change it. The count is then stored even on failure, so
    // a caller sees how much was moved before the error.
    int err = errno;
    if (done)
        *done = static_cast<DWORD>(moved);
    return ok ? TRUE : FailErrno(err);
}

} // namespace

BOOL ReadFile(HANDLE handle, void* buffer, DWORD toRead, DWORD* read, void*)
{
    return TransferFile(handle, buffer, toRead, read, false);
}

BOOL WriteFile(HANDLE handle, const void* buffer, DWORD toWrite, DWORD* written, void*)
{
    // Dropping const is allowed here because the write direction only reads the buffer.
    return TransferFile(handle, const_cast<void*>(buffer), toWrite, written, true);
}

BOOL SetFilePointerEx(HANDLE handle, LARGE_INTEGER distance, LARGE_INTEGER* newPosition, DWORD moveMethod)
{
    CKernelRef<CFileObject> file = FileFromHandle(handle);
    if (!file)
        return FALSE;
    off_t base;
    switch (moveMethod) {
    case FILE_BEGIN:
        base = 0;
        break;
    case FILE_CURRENT:
        base = ::lseek(file->Fd(), 0, SEEK_CUR);
        break;
    case FILE_END: {
        struct stat st;
        // The size comes from fstat, so the position stays untouched if the target turns out to be
        // invalid.
        base = ::fstat(file->Fd(), &st) == 0 ? st.st_size : -1;
        break;
    }
    default:
        return Fail(ERROR_INVALID_PARAMETER);
    }
    if (base < 0)
        return FailErrno(errno);
    // The target is worked out here and not left to lseek, so that a negative one gets its own
    // error: from position 10 a move by -20 gives -10, ERROR_NEGATIVE_SEEK, and the position stays
    // 10.
    LONGLONG target = static_cast<LONGLONG>(base) + distance.QuadPart;
    if (target < 0)
        return Fail(ERROR_NEGATIVE_SEEK);
    if (::lseek(file->Fd(), static_cast<off_t>(target), SEEK_SET) < 0)
        return FailErrno(errno);
    if (newPosition)
        newPosition->QuadPart = target;
    // SetFilePointer can return a valid low half equal to INVALID_SET_FILE_POINTER; a caller tells
    // the two apart by the last error, so success has to clear it.
    SetLastError(NO_ERROR);
    return TRUE;
}

DWORD SetFilePointer(HANDLE handle, LONG distance, LONG* distanceHigh, DWORD moveMethod)
{
    LARGE_INTEGER move;
    // With a high part the two halves form one signed 64-bit number, and the low half must not be
    // sign-extended over the high one: high 1 and low 0 move by 4294967296, high -1 and low -10
    // move by -10. Without a high part the distance itself is signed.
    if (distanceHigh)
        move.QuadPart = static_cast<LONGLONG>((static_cast<ULONGLONG>(static_cast<DWORD>(*distanceHigh)) << 32) |
                                              static_cast<DWORD>(distance));
    else
        move.QuadPart = distance;
    LARGE_INTEGER position;
    if (!distanceHigh) {
        // The new position must fit in 32 bits when the caller cannot take the high part.
        CKernelRef<CFileObject> file = FileFromHandle(handle);
        if (!file)
            return INVALID_SET_FILE_POINTER;
        // Remembered so that a move to a position beyond 32 bits can be undone before failure is
        // reported.
        off_t old = ::lseek(file->Fd(), 0, SEEK_CUR);
        if (!SetFilePointerEx(handle, move, &position, moveMethod))
            return INVALID_SET_FILE_POINTER;
        if (position.QuadPart > 0xFFFFFFFFLL) {
            ::lseek(file->Fd(), old, SEEK_SET);
            SetLastError(ERROR_INVALID_PARAMETER);
            return INVALID_SET_FILE_POINTER;
        }
        return static_cast<DWORD>(position.QuadPart);
    }
    if (!SetFilePointerEx(handle, move, &position, moveMethod))
        return INVALID_SET_FILE_POINTER;
    *distanceHigh = static_cast<LONG>(static_cast<ULONGLONG>(position.QuadPart) >> 32);
    return static_cast<DWORD>(position.QuadPart & 0xFFFFFFFFu);
}

BOOL GetFileSizeEx(HANDLE handle, LARGE_INTEGER* size)
{
    CKernelRef<CFileObject> file = FileFromHandle(handle);
    if (!file)
        return FALSE;
    struct stat st;
    if (::fstat(file->Fd(), &st) != 0)
        return FailErrno(errno);
    if (size)
        size->QuadPart = st.st_size;
    return TRUE;
}

DWORD GetFileSize(HANDLE handle, DWORD* sizeHigh)
{
    LARGE_INTEGER size;
    if (!GetFileSizeEx(handle, &size))
        return INVALID_FILE_SIZE;
    if (sizeHigh)
        *sizeHigh = static_cast<DWORD>(static_cast<ULONGLONG>(size.QuadPart) >> 32);
    // A low half of 0xFFFFFFFF equals INVALID_FILE_SIZE, as for a file of 4294967295 bytes; the
    // cleared error marks it as a real size.
    SetLastError(NO_ERROR);
    return static_cast<DWORD>(size.QuadPart & 0xFFFFFFFFu);
}

BOOL SetEndOfFile(HANDLE handle)
{
    CKernelRef<CFileObject> file = FileFromHandle(handle);
    if (!file)
        return FALSE;
    if (!file->CanWrite())
        return Fail(ERROR_ACCESS_DENIED);
    // The current position becomes the length. If it lies beyond the present end, ftruncate
    // extends the file with zero bytes.
    off_t position = ::lseek(file->Fd(), 0, SEEK_CUR);
    if (position < 0 || ::ftruncate(file->Fd(), position) != 0)
        return FailErrno(errno);
    return TRUE;
}

BOOL FlushFileBuffers(HANDLE handle)
{
    CKernelRef<CFileObject> file = FileFromHandle(handle);
    if (!file)
        return FALSE;
    if (DWORD fault = CheckFileFault(FILE_FAULT_FLUSH, file->Path().c_str()))
        return Fail(fault);
    // Returns once the system has written the file's data out, unlike StartFileWriteBack, which
    // just gets the writing started.
    if (::fsync(file->Fd()) != 0)
        return FailErrno(errno);
    return TRUE;
}

BOOL GetFileTime(HANDLE handle, FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite)
{
    CKernelRef<CFileObject> file = FileFromHandle(handle);
    if (!file)
        return FALSE;
    struct stat st;
    if (::fstat(file->Fd(), &st) != 0)
        return FailErrno(errno);
    // POSIX keeps no creation time; the status change time stands for it.
    if (creation)
        *creation = FileTimeFromUnix(st.st_ctim.tv_sec, static_cast<LONG>(st.st_ctim.tv_nsec));
    if (lastAccess)
        *lastAccess = FileTimeFromUnix(st.st_atim.tv_sec, static_cast<LONG>(st.st_atim.tv_nsec));
    if (lastWrite)
        *lastWrite = FileTimeFromUnix(st.st_mtim.tv_sec, static_cast<LONG>(st.st_mtim.tv_nsec));
    return TRUE;
}

BOOL SetFileTime(HANDLE handle, const FILETIME*, const FILETIME* lastAccess, const FILETIME* lastWrite)
{
    CKernelRef<CFileObject> file = FileFromHandle(handle);
    if (!file)
        return FALSE;
    struct timespec times[2];
    times[0].tv_sec = 0;
    // Both times start as UTIME_OMIT, so a null argument leaves that time as it is. The creation
    // time is ignored, as futimens cannot set one.
    times[0].tv_nsec = UTIME_OMIT;
    times[1] = times[0];
    if (lastAccess)
        times[0] = TimespecFromFileTime(*lastAccess);
    if (lastWrite)
        times[1] = TimespecFromFileTime(*lastWrite);
    if (::futimens(file->Fd(), times) != 0)
        return FailErrno(errno);
    return TRUE;
}

// Two handles with the same pair refer to the same file, even if opened by different names. Both
// pointers are written without a test and must not be null.
BOOL GetFileIdentity(HANDLE handle, ULONGLONG* volume, ULONGLONG* index)
{
    CKernelRef<CFileObject> file = FileFromHandle(handle);
    if (!file)
        return FALSE;
    struct stat st;
    if (::fstat(file->Fd(), &st) != 0)
        return FailErrno(errno);
    *volume = static_cast<ULONGLONG>(st.st_dev);
    *index = static_cast<ULONGLONG>(st.st_ino);
    return TRUE;
}

const char* GetFileHandlePath(HANDLE handle)
{
    // The path lives as long as the handle; looking it up leaves the last error as it was.
    const DWORD error = GetLastError();
    CKernelRef<CFileObject> file = HandleObject<CFileObject>(handle);
    SetLastError(error);
    // A handle without a file object gives an empty string, not null.
    return file ? file->Path().c_str() : "";
}

// Copies up to toCopy bytes from the source's position to the destination's and advances both, so
// repeated calls walk through the file. Fewer bytes than asked are normal, and TRUE with *copied
// at 0 means the end of the source (or toCopy was 0), so a caller loops until then.
BOOL CopyFileChunk(HANDLE sourceHandle, HANDLE destinationHandle, DWORD toCopy, DWORD* copied)
{
    if (copied)
        *copied = 0;
    CKernelRef<CFileObject> source = FileFromHandle(sourceHandle);
    CKernelRef<CFileObject> destination = FileFromHandle(destinationHandle);
    if (!source || !destination)
        return FALSE;
    if (!source->CanRead() || !destination->CanWrite())
        return Fail(ERROR_ACCESS_DENIED);
    if (DWORD fault = CheckFileFault(FILE_FAULT_READ, source->Path().c_str()))
        return Fail(fault);
    if (DWORD fault = CheckFileFault(FILE_FAULT_WRITE, destination->Path().c_str()))
        return Fail(fault);
    ssize_t moved = ::copy_file_range(source->Fd(), nullptr, destination->Fd(), nullptr, toCopy, 0);
    // These errors mean that the kernel cannot copy between this pair of files; nothing has moved
    // yet, so the same positions serve for the copy by hand. That copy is limited to one buffer: a
    // request for 1000000 bytes moves at most 65536 and leaves the rest to the next call.
    if (moved < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
        char buffer[65536];
        const size_t wanted = toCopy < sizeof buffer ? toCopy : sizeof buffer;
        size_t got = 0;
        if (!ReadAll(source->Fd(), buffer, wanted, &got))
            return FailErrno(errno);
        size_t put = 0;
        if (got && !WriteAll(destination->Fd(), buffer, got, &put))
            return FailErrno(errno);
        moved = static_cast<ssize_t>(got);
    }
    if (moved < 0)
        return FailErrno(errno);
    if (copied)
        *copied = static_cast<DWORD>(moved);
    return TRUE;
}

// Asks the kernel to begin writing the range and does not wait. The result is ignored because this
// is just a head start: FlushFileBuffers is still needed before the data can be relied on. A
// length of 0 means up to the end of the file.
BOOL StartFileWriteBack(HANDLE handle, ULONGLONG offset, DWORD length)
{
    CKernelRef<CFileObject> file = FileFromHandle(handle);
    if (!file)
        return FALSE;
    // A file system that cannot do it writes the range at the flush as before.
    ::sync_file_range(file->Fd(), static_cast<off_t>(offset), static_cast<off_t>(length), SYNC_FILE_RANGE_WRITE);
    return TRUE;
}

BOOL DeleteFileA(const char* fileName)
{
    if (DWORD fault = CheckFileFault(FILE_FAULT_DELETE, fileName))
        return Fail(fault);
    // A deletion may rely on a copy just made (a move): the copy's name reaches the disk first.
    if (!FlushDeferredFolders())
        return FALSE;
    std::string path;
    if (!ResolvePathNoCase(fileName, &path))
        return FALSE;
    struct stat st;
    // lstat looks at a symbolic link itself, which is also what unlink removes.
    if (::lstat(path.c_str(), &st) != 0)
        return FailOnPath(errno, path);
    // unlink goes by the rights on the folder and would delete a read-only file, so the Win32
    // refusal is made here.
    if (S_ISDIR(st.st_mode) || IsReadOnlyMode(st.st_mode))
        return Fail(ERROR_ACCESS_DENIED);
    // POSIX deletes files that are in use, so a lock held by another open has to be looked for.
    if (S_ISREG(st.st_mode) && IsLockedByOthers(path))
        return Fail(ERROR_SHARING_VIOLATION);
    if (::unlink(path.c_str()) != 0)
        return FailOnPath(errno, path);
    return TRUE;
}

BOOL MoveFileExA(const char* existingName, const char* newName, DWORD flags)
{
    if (DWORD fault = CheckFileFault(FILE_FAULT_RENAME, existingName, newName))
        return Fail(fault);
    std::string source;
    if (!ResolvePathNoCase(existingName, &source))
        return FALSE;
    std::string target;
    if (!ResolveNewPathNoCase(newName, &target))
        return FALSE;
    struct stat sourceStat;
    if (::lstat(source.c_str(), &sourceStat) != 0)
        return FailOnPath(errno, source);
    struct stat targetStat;
    if (::lstat(target.c_str(), &targetStat) == 0) {
        // Happens when just the case changes: for "dir/foo.txt" to "dir/FOO.TXT" the lookup finds
        // the source itself. Its folder is kept and the last part of the name is taken as the
        // caller wrote it; without this the move would fail as ERROR_ALREADY_EXISTS.
        if (SameEntry(sourceStat, targetStat)) {
            // The same entry under another case: give it the case of the new name.
            std::string wanted(newName);
            size_t slash = wanted.rfind('/');
            std::string renamed = JoinPath(slash == std::string::npos ? std::string() : ParentOf(target),
                                           slash == std::string::npos ? wanted : wanted.substr(slash + 1));
            if (renamed != source && ::rename(source.c_str(), renamed.c_str()) != 0)
                return FailOnPath(errno, renamed);
            return TRUE;
        }
        if (!(flags & MOVEFILE_REPLACE_EXISTING))
            return Fail(ERROR_ALREADY_EXISTS);
        // Replacing is for plain files: a folder on either side is refused, and so is a read-only
        // target, which rename would overwrite.
        if (S_ISDIR(targetStat.st_mode) || S_ISDIR(sourceStat.st_mode) || IsReadOnlyMode(targetStat.st_mode))
            return Fail(ERROR_ACCESS_DENIED);
    }
    const bool replace = (flags & MOVEFILE_REPLACE_EXISTING) != 0;
    // RENAME_NOREPLACE makes the test and the rename one step, so a target that appears after the
    // lstat above is not overwritten.
    int rc = replace ? ::rename(source.c_str(), target.c_str())
                     : ::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
    if (rc != 0 && !replace && (errno == EINVAL || errno == ENOSYS)) {
        // The file system cannot refuse replacing by itself; the check above stands.
        rc = ::rename(source.c_str(), target.c_str());
    }
    if (rc == 0)
        return TRUE;
    // Rename cannot cross file systems. The move then becomes a copy followed by a deletion, if
    // the caller allows it and the source is a regular file; the source is removed after the copy
    // succeeded, so a failed copy leaves it in place.
    if (errno == EXDEV) {
        if (!(flags & MOVEFILE_COPY_ALLOWED) || !S_ISREG(sourceStat.st_mode))
            return Fail(ERROR_NOT_SAME_DEVICE);
        if (!CopyFileA(source.c_str(), target.c_str(), replace ? FALSE : TRUE))
            return FALSE;
        // A read-only source moves as well as a writable one; only the rename itself failed.
        if (::unlink(source.c_str()) != 0)
            return FailOnPath(errno, source);
        return TRUE;
    }
    // Reached when the target appeared between the check and the rename.
    if (errno == EEXIST)
        return Fail(ERROR_ALREADY_EXISTS);
    return FailOnPath(errno, target);
}

BOOL MoveFileA(const char* existingName, const char* newName)
{
    // Without MOVEFILE_REPLACE_EXISTING, so an existing target makes the move fail.
    return MoveFileExA(existingName, newName, MOVEFILE_COPY_ALLOWED);
}

BOOL CopyFileA(const char* existingName, const char* newName, BOOL failIfExists)
{
    HANDLE source = CreateFileA(existingName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (source == INVALID_HANDLE_VALUE)
        return FALSE;
    // Sharing nothing takes an exclusive lock, which clashes with the source's shared one if both
    // names are the same file. CreateFileA truncates after locking, so copying a file onto itself
    // with CREATE_ALWAYS fails with its content intact.
    HANDLE target =
        CreateFileA(newName, GENERIC_WRITE, 0, nullptr, failIfExists ? CREATE_NEW : CREATE_ALWAYS, 0, nullptr);
    if (target == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        CloseHandle(source);
        return Fail(error);
    }
    // Copied into a string because the pointer is good only while the handle is open, and the path
    // is needed after CloseHandle to remove a failed copy.
    std::string targetPath = GetFileHandlePath(target);
    // The plain descriptors stay valid through the loop because both handles are closed only after
    // it.
    int in = FileFromHandle(source)->Fd();
    int out = FileFromHandle(target)->Fd();
    char buffer[65536];
    bool ok = true;
    int err = 0;
    const std::string sourcePath = GetFileHandlePath(source);
    DWORD injected = ERROR_SUCCESS;
    for (;;) {
        size_t got = 0;
        // Asked again for every block, so a fault can also strike in the middle of a copy.
        injected = CheckFileFault(FILE_FAULT_READ, sourcePath.c_str());
        if (injected == ERROR_SUCCESS)
            injected = CheckFileFault(FILE_FAULT_WRITE, targetPath.c_str());
        if (injected != ERROR_SUCCESS) {
            ok = false;
            break;
        }
        if (!ReadAll(in, buffer, sizeof buffer, &got)) {
            ok = false;
            err = errno;
            break;
        }
        if (got == 0)
            break;
        size_t put = 0;
        if (!WriteAll(out, buffer, got, &put)) {
            ok = false;
            err = errno;
            break;
        }
    }
    struct stat st;
    // The times are set after the last write, which would otherwise change them again. Failing to
    // carry over times or permissions does not fail the copy.
    if (ok && ::fstat(in, &st) == 0) {
        struct timespec times[2] = {st.st_atim, st.st_mtim};
        ::futimens(out, times);
        // The copy keeps the source's permissions, never its set-id or sticky bits.
        ::fchmod(out, st.st_mode & 0777);
    }
    CloseHandle(source);
    CloseHandle(target);
    // An unfinished target is unlinked so that it is not mistaken for a full copy.
    if (!ok) {
        ::unlink(targetPath.c_str());
        // An injected fault leaves err at 0, which would be reported as ERROR_SUCCESS, so its own
        // code is used.
        if (injected != ERROR_SUCCESS)
            return Fail(injected);
        SetLastErrorFromErrno(err);
        return FALSE;
    }
    return TRUE;
}
