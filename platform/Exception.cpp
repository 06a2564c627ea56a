// The exception family: deletion, messages and the mapping of Win32 errors to file causes.
#include "platform/Exception.h"

#include "platform/Errors.h"

#include <atomic>
#include <cstdio>
#include <cstring>

namespace {

// Gives the exception classes their behaviour: freeing, message text, and the step from an error
// code to a file cause. A POSIX error becomes a Win32 code first and a cause second, and the
// thrown CFileException carries both cause and code. Its sentence is built when GetErrorMessage is
// called, not at the throw. ReportError gets the text through that virtual method and hands it to
// the installed reporter, or to standard error without one. The reporter pointer is shared by all
// threads, hence atomic.
std::atomic<PFNEXCEPTIONREPORTER> g_reporter{nullptr};

} // namespace

void AfxSetExceptionReporter(PFNEXCEPTIONREPORTER reporter) { g_reporter.store(reporter); }

void CException::Delete()
{
    // The object may be gone after this call, so a caller must not touch it again.
    if (m_bAutoDelete > 0)
        delete this;
}

BOOL CException::CopyMessage(const char* message, char* text, UINT maxChars, UINT* helpContext)
{
    // The help context is cleared before the buffer is looked at, so it is set even when no text
    // can be written.
    if (helpContext)
        *helpContext = 0;
    if (!text || maxChars == 0)
        return TRUE;
    size_t length = std::strlen(message);
    // The terminator needs one byte, so a text of exactly maxChars bytes is cut too.
    // message[length] is the first byte left out: with maxChars 4, "abé" (4 bytes, 61 62 C3 A9)
    // starts at length 3, sees the continuation byte A9, steps back to C3 and keeps "ab".
    if (length >= maxChars) {
        length = maxChars - 1;
        // Never leave half a UTF-8 sequence at the cut.
        while (length > 0 && (static_cast<unsigned char>(message[length]) & 0xC0) == 0x80)
            --length;
    }
    std::memcpy(text, message, length);
    text[length] = '\0';
    return TRUE;
}

BOOL CException::GetErrorMessage(char* text, UINT maxChars, UINT* helpContext) const
{
    // Going through CopyMessage with an empty text clears both outputs; the FALSE is what makes
    // ReportError fall back on messageId.
    CopyMessage("", text, maxChars, helpContext);
    return FALSE;
}

int CException::ReportError(UINT type, UINT messageId)
{
    char text[512];
    // An override that returns FALSE need not have written the buffer, so it is emptied before
    // use.
    if (!GetErrorMessage(text, sizeof text))
        text[0] = '\0';
    // The pointer is loaded once, so the one tested is the one called even if another thread
    // changes the reporter meanwhile.
    if (PFNEXCEPTIONREPORTER reporter = g_reporter.load())
        return reporter(text, messageId, type);
    if (text[0])
        std::fprintf(stderr, "%s\n", text);
    else
        std::fprintf(stderr, "error (string %u)\n", messageId);
    return 1;
}

BOOL CMemoryException::GetErrorMessage(char* text, UINT maxChars, UINT* helpContext) const
{
    return CopyMessage("Out of memory.", text, maxChars, helpContext);
}

BOOL CResourceException::GetErrorMessage(char* text, UINT maxChars, UINT* helpContext) const
{
    return CopyMessage("A resource could not be created.", text, maxChars, helpContext);
}

CFileException::CFileException(int cause, LONG osError, const char* fileName)
    : m_cause(cause),
      m_lOsError(osError),
      m_strFileName(fileName)
{}

int CFileException::OsErrorToException(LONG osError)
{
    // The ERROR_ constants are unsigned, so the signed code is converted to match. The default
    // osError of -1 becomes 0xFFFFFFFF, fits no case and gives genericException.
    switch (static_cast<DWORD>(osError)) {
    case ERROR_SUCCESS:
        return none;
    case ERROR_FILE_NOT_FOUND:
        return fileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_CANT_RESOLVE_FILENAME:
        return badPath;
    case ERROR_TOO_MANY_OPEN_FILES:
        return tooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
    case ERROR_DIR_NOT_EMPTY:
        return accessDenied;
    case ERROR_INVALID_HANDLE:
        return invalidFile;
    case ERROR_CURRENT_DIRECTORY:
        return removeCurrentDir;
    case ERROR_NO_MORE_FILES:
    case ERROR_CANNOT_MAKE:
        return directoryFull;
    case ERROR_SEEK:
    case ERROR_NEGATIVE_SEEK:
    case ERROR_SEEK_ON_DEVICE:
        return badSeek;
    case ERROR_NOT_READY:
    case ERROR_CRC:
    case ERROR_WRITE_FAULT:
    case ERROR_READ_FAULT:
    case ERROR_GEN_FAILURE:
    case ERROR_IO_DEVICE:
    case ERROR_DEVICE_NOT_CONNECTED:
        return hardIO;
    case ERROR_SHARING_VIOLATION:
        return sharingViolation;
    case ERROR_LOCK_VIOLATION:
        return lockViolation;
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_FULL:
    case ERROR_FILE_TOO_LARGE:
        return diskFull;
    case ERROR_HANDLE_EOF:
        return endOfFile;
    default:
        return genericException;
    }
}

int CFileException::ErrnoToException(int errnum)
{
    // Going through the Win32 code keeps a single errno table: ENOSPC becomes ERROR_DISK_FULL and
    // then diskFull, EROFS becomes ERROR_WRITE_PROTECT and then accessDenied.
    return OsErrorToException(static_cast<LONG>(Win32ErrorFromErrno(errnum)));
}

void CFileException::ThrowOsError(LONG osError, const char* fileName)
{
    // Error 0 would map to none, and the thrown exception would then say that no error occurred.
    // m_lOsError still keeps the 0.
    int cause = osError == 0 ? static_cast<int>(genericException) : OsErrorToException(osError);
    throw new CFileException(cause, osError, fileName);
}

void CFileException::ThrowErrno(int errnum, const char* fileName)
{
    // An errno of 0 turns into ERROR_SUCCESS and so is thrown as genericException as well.
    ThrowOsError(static_cast<LONG>(Win32ErrorFromErrno(errnum)), fileName);
}

BOOL CFileException::GetErrorMessage(char* text, UINT maxChars, UINT* helpContext) const
{
    const char* file = m_strFileName.IsEmpty() ? "an unnamed file" : static_cast<const char*>(m_strFileName);
    // Each sentence must hold exactly one %s, since Format below passes one argument.
    const char* sentence = nullptr;
    switch (m_cause) {
    case none:
        sentence = "No error occurred with %s.";
        break;
    case fileNotFound:
        sentence = "%s was not found.";
        break;
    case badPath:
        sentence = "All or part of the path %s is not valid.";
        break;
    case tooManyOpenFiles:
        sentence = "%s could not be opened because there are too many open files.";
        break;
    case accessDenied:
        sentence = "Access to %s was denied.";
        break;
    case invalidFile:
        sentence = "An invalid file handle was used with %s.";
        break;
    case removeCurrentDir:
        sentence = "%s could not be removed because it is the current folder.";
        break;
    case directoryFull:
        sentence = "%s could not be created because the folder is full.";
        break;
    case badSeek:
        sentence = "Seek failed on %s.";
        break;
    case hardIO:
        sentence = "A hardware I/O error was reported while accessing %s.";
        break;
    case sharingViolation:
        sentence = "A sharing violation occurred while accessing %s.";
        break;
    case lockViolation:
        sentence = "A locking violation occurred while accessing %s.";
        break;
    case diskFull:
        sentence = "The disk is full while accessing %s.";
        break;
    case endOfFile:
        sentence = "An attempt was made to access %s past its end.";
        break;
    default:
        sentence = "An unexpected error occurred while accessing %s.";
        break;
    }
    CString message;
    // The file name goes in as an argument and not as part of the format, so a percent sign in it
    // is harmless.
    message.Format(sentence, file);
    return CopyMessage(message, text, maxChars, helpContext);
}

void AfxThrowMemoryException()
{
    // Built with FALSE so that Delete leaves it alone. Every throw hands out the same object, so a
    // handler must not keep changes in it.
    static CMemoryException memoryException(FALSE);
    throw &memoryException;
}

void AfxThrowResourceException() { throw new CResourceException; }

void AfxThrowFileException(int cause, LONG osError, const char* fileName)
{
    // The caller picks the cause itself; it is not checked against osError.
    throw new CFileException(cause, osError, fileName);
}
