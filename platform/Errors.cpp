// The errno to Win32 error mapping.
#include "platform/Errors.h"

#include "platform/Handle.h"

#include <cerrno>

// Translates POSIX error numbers into the Win32 codes the program tests, through one switch. The
// translation itself changes nothing, so code that wants just the number can use it freely; the
// second function also stores the result as the thread's last error. Several errno values share
// one code, so the original value cannot be recovered: EACCES, EPERM and EISDIR all become
// ERROR_ACCESS_DENIED.
DWORD Win32ErrorFromErrno(int errnum)
{
    switch (errnum) {
    case 0:
        return ERROR_SUCCESS;
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
        return ERROR_ACCESS_DENIED;
    case EROFS:
        return ERROR_WRITE_PROTECT;
    case EEXIST:
        return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY:
        return ERROR_DIR_NOT_EMPTY;
    case EMFILE:
    case ENFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    case ENOSPC:
    case EDQUOT:
        return ERROR_DISK_FULL;
    case EFBIG:
        return ERROR_FILE_TOO_LARGE;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case ENAMETOOLONG:
        return ERROR_FILENAME_EXCED_RANGE;
    case EINVAL:
        return ERROR_INVALID_PARAMETER;
    case EBADF:
        return ERROR_INVALID_HANDLE;
    // A non-blocking flock gives EWOULDBLOCK when another open holds the lock, which is what Win32
    // calls a sharing violation. EAGAIN has the same value on Linux and lands here too.
    case EWOULDBLOCK:
    case ETXTBSY:
        return ERROR_SHARING_VIOLATION;
    case EDEADLK:
        return ERROR_LOCK_VIOLATION;
    case EBUSY:
        return ERROR_BUSY;
    case EXDEV:
        return ERROR_NOT_SAME_DEVICE;
    case ELOOP:
        return ERROR_CANT_RESOLVE_FILENAME;
    case EMLINK:
        return ERROR_TOO_MANY_LINKS;
    case ESPIPE:
        return ERROR_SEEK_ON_DEVICE;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
    case ESTALE:
        return ERROR_NOT_READY;
    case EIO:
        return ERROR_GEN_FAILURE;
    case EPIPE:
        return ERROR_BROKEN_PIPE;
    case EILSEQ:
        return ERROR_NO_UNICODE_TRANSLATION;
    case ETIMEDOUT:
        return ERROR_TIMEOUT;
    case ECANCELED:
        return ERROR_CANCELLED;
    case ENOSYS:
        return ERROR_CALL_NOT_IMPLEMENTED;
    case EOPNOTSUPP:
        return ERROR_NOT_SUPPORTED;
    default:
        return ERROR_GEN_FAILURE;
    }
}

DWORD SetLastErrorFromErrno(int errnum)
{
    // errnum is a copy, so later changes of errno do not matter.
    DWORD error = Win32ErrorFromErrno(errnum);
    SetLastError(error);
    return error;
}
