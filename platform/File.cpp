// CFile on the layer's file handles.
#include "platform/File.h"

#include "platform/Errors.h"

#include <cstring>

namespace {

// Wraps one file handle of the layer in an object and turns failed calls into thrown
// CFileExceptions, while Open reports through its argument. Three helpers translate the MFC open
// flags into the arguments of CreateFileA. A closed object holds hFileNull, which differs from the
// INVALID_HANDLE_VALUE of a failed CreateFileA, so Open stores the handle only after success. The
// file name is kept while the file is open, because the exceptions name it. The static methods
// work on a path and need no object.
DWORD ShareFor(UINT flags)
{
    // The share mode is a number in these three bits, not a set of flags: shareDenyRead (0x30) has
    // the bits of shareExclusive (0x10) and shareDenyWrite (0x20) together, so the whole field is
    // compared.
    switch (flags & 0x70) {
    case CFile::shareDenyWrite:
        return FILE_SHARE_READ;
    case CFile::shareDenyRead:
        return FILE_SHARE_WRITE;
    case CFile::shareDenyNone:
        return FILE_SHARE_READ | FILE_SHARE_WRITE;
    // shareCompat and shareExclusive end here, and nothing is shared.
    default:
        return 0;
    }
}

DWORD AccessFor(UINT flags)
{
    // modeRead is 0 and cannot be tested as a bit, so it is what remains after the other two.
    switch (flags & 3) {
    case CFile::modeWrite:
        return GENERIC_WRITE;
    case CFile::modeReadWrite:
        return GENERIC_READ | GENERIC_WRITE;
    default:
        return GENERIC_READ;
    }
}

DWORD DispositionFor(UINT flags)
{
    // modeNoTruncate counts only together with modeCreate; without it an existing file is opened
    // and keeps its content anyway.
    if (flags & CFile::modeCreate)
        return (flags & CFile::modeNoTruncate) ? OPEN_ALWAYS : CREATE_ALWAYS;
    return OPEN_EXISTING;
}

} // namespace

CFile::CFile(const char* fileName, UINT openFlags)
{
    CFileException error;
    // In a constructor this calls CFile's own Open, even when a derived class overrides it. The
    // destructor does not run after the throw, but a failed Open leaves no handle to close.
    if (!Open(fileName, openFlags, &error))
        AfxThrowFileException(error.m_cause, error.m_lOsError, error.m_strFileName);
}

CFile::~CFile()
{
    // Abort and not Close, because Close can throw and a destructor must not.
    if (m_hFile != hFileNull && m_bCloseOnDelete)
        Abort();
}

BOOL CFile::Open(const char* fileName, UINT openFlags, CFileException* error)
{
    // An object that is already open is refused and keeps its present handle and name.
    if (m_hFile != hFileNull) {
        if (error) {
            error->m_cause = CFileException::genericException;
            error->m_lOsError = static_cast<LONG>(ERROR_INVALID_PARAMETER);
            error->m_strFileName = fileName;
        }
        return FALSE;
    }
    m_strFileName = fileName;
    HANDLE handle = CreateFileA(fileName, AccessFor(openFlags), ShareFor(openFlags), nullptr, DispositionFor(openFlags),
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        // Taken before any other work, which could replace the last error.
        DWORD osError = GetLastError();
        if (error) {
            error->m_cause = CFileException::OsErrorToException(static_cast<LONG>(osError));
            error->m_lOsError = static_cast<LONG>(osError);
            error->m_strFileName = fileName;
        }
        m_strFileName.Empty();
        return FALSE;
    }
    m_hFile = handle;
    m_bCloseOnDelete = TRUE;
    return TRUE;
}

// Must directly follow the failed call, as it reads the thread's last error.
void CFile::ThrowLastError() const { CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), m_strFileName); }

void CFile::Close()
{
    HANDLE handle = m_hFile;
    // The members are reset before the handle is closed, so that a throw leaves a closed object
    // and the destructor does not close the handle twice. The name is cleared last because
    // ThrowLastError still needs it.
    m_hFile = hFileNull;
    m_bCloseOnDelete = FALSE;
    if (handle != hFileNull && !CloseHandle(handle))
        ThrowLastError();
    m_strFileName.Empty();
}

void CFile::Abort()
{
    if (m_hFile != hFileNull)
        CloseHandle(m_hFile);
    m_hFile = hFileNull;
    m_bCloseOnDelete = FALSE;
    m_strFileName.Empty();
}

UINT CFile::Read(void* buffer, UINT count)
{
    // Nothing to read returns before the handle is used, so it succeeds even on a closed object.
    if (count == 0)
        return 0;
    DWORD read = 0;
    if (!ReadFile(m_hFile, buffer, count, &read, nullptr))
        ThrowLastError();
    return read;
}

void CFile::Write(const void* buffer, UINT count)
{
    if (count == 0)
        return;
    DWORD written = 0;
    if (!WriteFile(m_hFile, buffer, count, &written, nullptr))
        ThrowLastError();
    // A short write that reported no error is treated as a full disk.
    if (written != count)
        AfxThrowFileException(CFileException::diskFull, static_cast<LONG>(ERROR_DISK_FULL), m_strFileName);
}

ULONGLONG CFile::Seek(LONGLONG offset, UINT from)
{
    LARGE_INTEGER distance;
    distance.QuadPart = offset;
    LARGE_INTEGER position;
    if (!SetFilePointerEx(m_hFile, distance, &position, from))
        ThrowLastError();
    return static_cast<ULONGLONG>(position.QuadPart);
}

ULONGLONG CFile::GetPosition() const
{
    LARGE_INTEGER distance;
    // A move by 0 from the current position reports the position without changing it.
    distance.QuadPart = 0;
    LARGE_INTEGER position;
    if (!SetFilePointerEx(m_hFile, distance, &position, FILE_CURRENT))
        ThrowLastError();
    return static_cast<ULONGLONG>(position.QuadPart);
}

ULONGLONG CFile::GetLength() const
{
    LARGE_INTEGER size;
    if (!GetFileSizeEx(m_hFile, &size))
        ThrowLastError();
    return static_cast<ULONGLONG>(size.QuadPart);
}

void CFile::SetLength(ULONGLONG newLength)
{
    ULONGLONG position = GetPosition();
    // SetEndOfFile cuts or extends at the current position, so the position has to go there first.
    Seek(static_cast<LONGLONG>(newLength), begin);
    if (!SetEndOfFile(m_hFile))
        ThrowLastError();
    // A position inside the new length is restored, otherwise it stays at the new end: after
    // SetLength(40), position 10 is 10 again, while position 100 becomes 40.
    if (position < newLength)
        Seek(static_cast<LONGLONG>(position), begin);
}

void CFile::Flush()
{
    if (m_hFile != hFileNull && !FlushFileBuffers(m_hFile))
        ThrowLastError();
}

CString CFile::GetFileName() const
{
    int slash = m_strFileName.ReverseFind('/');
    return slash < 0 ? m_strFileName : m_strFileName.Mid(slash + 1);
}

CString CFile::GetFileTitle() const
{
    CString name = GetFileName();
    // The last dot counts: "a.tar.gz" gives "a.tar", and a name that starts with its one dot gives
    // an empty title.
    int dot = name.ReverseFind('.');
    return dot < 0 ? name : name.Left(dot);
}

BOOL CFile::GetStatus(CFileStatus& status) const
{
    if (m_hFile == hFileNull)
        return FALSE;
    // Uses the path the handle was opened with after its lookup, which can differ in case from
    // m_strFileName.
    return GetStatus(GetFileHandlePath(m_hFile), status);
}

BOOL CFile::GetStatus(const char* fileName, CFileStatus& status)
{
    HANDLE find = nullptr;
    DWORD attributes = GetFileAttributesA(fileName);
    // This is the one failure that gives FALSE. If the file cannot be opened or queried further
    // down, the fields concerned stay 0 and the result is TRUE.
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return FALSE;
    status = CFileStatus();
    std::string full = AbsolutePath(fileName);
    // The struct was just zeroed and the last byte is not written, so a path that is too long is
    // cut but still terminated.
    std::strncpy(status.m_szFullName, full.c_str(), sizeof status.m_szFullName - 1);
    status.m_attribute = static_cast<BYTE>(attributes == FILE_ATTRIBUTE_NORMAL ? 0 : attributes & 0xFF);
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return TRUE;
    // Access 0 with full sharing takes no lock in CreateFileA, so asking for the status does not
    // disturb other openers.
    find = CreateFileA(fileName, 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (find == INVALID_HANDLE_VALUE)
        return TRUE;
    FILETIME created, accessed, written;
    LARGE_INTEGER size;
    if (GetFileTime(find, &created, &accessed, &written)) {
        status.m_ctime = UnixTimeFromFileTime(created);
        status.m_atime = UnixTimeFromFileTime(accessed);
        status.m_mtime = UnixTimeFromFileTime(written);
    }
    if (GetFileSizeEx(find, &size))
        status.m_size = static_cast<ULONGLONG>(size.QuadPart);
    CloseHandle(find);
    return TRUE;
}

void CFile::SetStatus(const char* fileName, const CFileStatus& status)
{
    DWORD attributes = GetFileAttributesA(fileName);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), fileName);
    // Times first: a read-only file would refuse them afterwards on Windows.
    if ((status.m_mtime || status.m_atime) && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        // CreateFileA refuses to open a read-only file for writing, so the attribute is lifted for
        // the time change; the final call below sets the wanted attributes.
        if (attributes & FILE_ATTRIBUTE_READONLY)
            SetFileAttributesA(fileName, FILE_ATTRIBUTE_NORMAL);
        HANDLE file = CreateFileA(fileName, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                  0, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), fileName);
        FILETIME accessed = FileTimeFromUnix(status.m_atime ? status.m_atime : status.m_mtime);
        FILETIME written = FileTimeFromUnix(status.m_mtime ? status.m_mtime : status.m_atime);
        BOOL ok = SetFileTime(file, nullptr, &accessed, &written);
        // Saved before CloseHandle, which could replace it.
        DWORD error = GetLastError();
        CloseHandle(file);
        if (!ok)
            CFileException::ThrowOsError(static_cast<LONG>(error), fileName);
    }
    if (!SetFileAttributesA(fileName, status.m_attribute))
        CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), fileName);
}

void CFile::Rename(const char* oldName, const char* newName)
{
    // The exception names the old file even when the new name caused the failure.
    if (!MoveFileA(oldName, newName))
        CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), oldName);
}

void CFile::Remove(const char* fileName)
{
    if (!DeleteFileA(fileName))
        CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), fileName);
}
