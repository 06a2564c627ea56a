// The exception family of the program, shaped like MFC's: exceptions are heap objects thrown as
// pointers, caught as CException* and freed by Delete().
#pragma once

#include "platform/CString.h"
#include "platform/Types.h"

class CException {
public:
    // autoDelete: Delete() frees the object (FALSE for objects that are not on the heap).
    explicit CException(BOOL autoDelete = TRUE) : m_bAutoDelete(autoDelete) {}
    virtual ~CException() = default;

    CException(const CException&) = delete;
    CException& operator=(const CException&) = delete;

    // Frees a heap exception; a static or stack one stays.
    void Delete();

    // Writes the exception's text (at most maxChars bytes with the terminator, cut at a character
    // boundary) and sets *helpContext to 0; TRUE when a text is available. The base writes an
    // empty text and returns FALSE.
    virtual BOOL GetErrorMessage(char* text, UINT maxChars, UINT* helpContext = nullptr) const;

    // Shows the exception's text (string messageId when it has none) with the message box style
    // type through the reporter that the window layer installs; returns the reporter's answer.
    // Without a reporter the text goes to standard error and the result is 1 (OK).
    virtual int ReportError(UINT type = 0, UINT messageId = 0);

    BOOL m_bAutoDelete;

protected:
    // Copies message into text as GetErrorMessage promises; TRUE.
    static BOOL CopyMessage(const char* message, char* text, UINT maxChars, UINT* helpContext);
};

class CMemoryException : public CException {
public:
    explicit CMemoryException(BOOL autoDelete = TRUE) : CException(autoDelete) {}
    BOOL GetErrorMessage(char* text, UINT maxChars, UINT* helpContext = nullptr) const override;
};

// A window class, bitmap or other resource could not be made.
class CResourceException : public CException {
public:
    explicit CResourceException(BOOL autoDelete = TRUE) : CException(autoDelete) {}
    BOOL GetErrorMessage(char* text, UINT maxChars, UINT* helpContext = nullptr) const override;
};

class CFileException : public CException {
public:
    enum {
        none,
        genericException,
        fileNotFound,
        badPath,
        tooManyOpenFiles,
        accessDenied,
        invalidFile,
        removeCurrentDir,
        directoryFull,
        badSeek,
        hardIO,
        sharingViolation,
        lockViolation,
        diskFull,
        endOfFile,
    };

    explicit CFileException(int cause = none, LONG osError = -1, const char* fileName = nullptr);

    // The cause that stands for a Win32 error code.
    static int OsErrorToException(LONG osError);
    // The cause that stands for a POSIX errno value.
    static int ErrnoToException(int errnum);
    // Throws a CFileException for the Win32 error and the file; error 0 gives genericException.
    [[noreturn]] static void ThrowOsError(LONG osError, const char* fileName = nullptr);
    [[noreturn]] static void ThrowErrno(int errnum, const char* fileName = nullptr);

    // A sentence for the cause that names the file.
    BOOL GetErrorMessage(char* text, UINT maxChars, UINT* helpContext = nullptr) const override;

    int m_cause;
    LONG m_lOsError;
    CString m_strFileName;
};

// Shows text (or, when it is empty, string messageId) in a message box of style type; returns
// the button chosen.
typedef int (*PFNEXCEPTIONREPORTER)(const char* text, UINT messageId, UINT type);
void AfxSetExceptionReporter(PFNEXCEPTIONREPORTER reporter);

// Throws the process's one CMemoryException (not freed by Delete, so that it can be thrown when
// no memory is left).
[[noreturn]] void AfxThrowMemoryException();
[[noreturn]] void AfxThrowResourceException();
[[noreturn]] void AfxThrowFileException(int cause, LONG osError = -1, const char* fileName = nullptr);
