/*
 * Checks how system errors become file exceptions and how exceptions describe themselves. An errno
 * value is translated to a Win32 code and to a cause, and a thrown exception carries the cause,
 * the code and the file name. Exceptions travel as pointers, so the handler that catches one
 * releases it with Delete. Messages are written into a buffer of the caller's size, or passed to a
 * reporter function installed for the whole process.
 */
#include "platform/Errors.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace {

TEST(FileExceptionTest, CausesFollowFromErrno)
{
    struct Case {
        int errnum;
        DWORD win32;
        int cause;
    };
    // Several errors share one cause: a full disk and an exceeded quota both give diskFull. EINVAL
    // has no cause of its own and becomes genericException.
    const Case cases[] = {
        {ENOENT, ERROR_FILE_NOT_FOUND, CFileException::fileNotFound},
        {ENOTDIR, ERROR_PATH_NOT_FOUND, CFileException::badPath},
        {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE, CFileException::badPath},
        {EACCES, ERROR_ACCESS_DENIED, CFileException::accessDenied},
        {EROFS, ERROR_WRITE_PROTECT, CFileException::accessDenied},
        {EMFILE, ERROR_TOO_MANY_OPEN_FILES, CFileException::tooManyOpenFiles},
        {ENOSPC, ERROR_DISK_FULL, CFileException::diskFull},
        {EDQUOT, ERROR_DISK_FULL, CFileException::diskFull},
        {EIO, ERROR_GEN_FAILURE, CFileException::hardIO},
        {ENOMEDIUM, ERROR_NOT_READY, CFileException::hardIO},
        {EWOULDBLOCK, ERROR_SHARING_VIOLATION, CFileException::sharingViolation},
        {EBADF, ERROR_INVALID_HANDLE, CFileException::invalidFile},
        {ESPIPE, ERROR_SEEK_ON_DEVICE, CFileException::badSeek},
        {EEXIST, ERROR_ALREADY_EXISTS, CFileException::accessDenied},
        {ENOTEMPTY, ERROR_DIR_NOT_EMPTY, CFileException::accessDenied},
        {EINVAL, ERROR_INVALID_PARAMETER, CFileException::genericException},
        {0, ERROR_SUCCESS, CFileException::none},
    };
    // The errno is checked along both routes, to the Win32 code and to the cause, so the two
    // translations cannot drift apart.
    for (const Case& c : cases) {
        EXPECT_EQ(Win32ErrorFromErrno(c.errnum), c.win32) << std::strerror(c.errnum);
        EXPECT_EQ(CFileException::ErrnoToException(c.errnum), c.cause) << std::strerror(c.errnum);
    }
    // These Win32 codes do not result from any errno in the table, so they are translated
    // directly.
    EXPECT_EQ(CFileException::OsErrorToException(ERROR_HANDLE_EOF), CFileException::endOfFile);
    EXPECT_EQ(CFileException::OsErrorToException(ERROR_LOCK_VIOLATION), CFileException::lockViolation);
    EXPECT_EQ(CFileException::OsErrorToException(ERROR_HANDLE_DISK_FULL), CFileException::diskFull);
    EXPECT_EQ(CFileException::OsErrorToException(ERROR_CURRENT_DIRECTORY), CFileException::removeCurrentDir);
}

TEST(FileExceptionTest, ThrownAsPointerCaughtAsBaseAndNamesTheFile)
{
    try {
        CFileException::ThrowOsError(ERROR_FILE_NOT_FOUND, "/data/MgrTbl.dat");
    } catch (CException* e) {
        // The handler sees only the base type, so the file-specific members need a checked cast.
        CFileException* fe = dynamic_cast<CFileException*>(e);
        ASSERT_NE(fe, nullptr);
        EXPECT_EQ(fe->m_cause, CFileException::fileNotFound);
        EXPECT_EQ(fe->m_lOsError, static_cast<LONG>(ERROR_FILE_NOT_FOUND));
        char text[256];
        // Starts at 99 so that the 0 below shows the call wrote it.
        UINT help = 99;
        EXPECT_TRUE(e->GetErrorMessage(text, sizeof text, &help));
        EXPECT_NE(std::strstr(text, "/data/MgrTbl.dat"), nullptr) << text;
        EXPECT_EQ(help, 0u);
        // A short buffer gets a terminated prefix.
        char shortText[5];
        // Five bytes leave room for four characters and the terminator.
        e->GetErrorMessage(shortText, sizeof shortText);
        EXPECT_EQ(std::strlen(shortText), 4u);
        // The exception was thrown as a pointer, and nothing else releases it.
        e->Delete();
    }
}

TEST(FileExceptionTest, MessagesOfTheOtherExceptions)
{
    char text[64] = "x";
    // FALSE marks an object that Delete must not free, as this one lives on the stack.
    CException base(FALSE);
    // The base class has no message, so the call returns false and still empties the buffer,
    // replacing the "x".
    EXPECT_FALSE(base.GetErrorMessage(text, sizeof text));
    EXPECT_STREQ(text, "");

    try {
        AfxThrowMemoryException();
    } catch (CException* e) {
        EXPECT_TRUE(e->GetErrorMessage(text, sizeof text));
        EXPECT_STREQ(text, "Out of memory.");
        e->Delete(); // the shared object survives
    }
    // A second throw after Delete shows that the shared object is still usable, this time caught
    // by its own type.
    try {
        AfxThrowMemoryException();
    } catch (CMemoryException* e) {
        e->Delete();
    }

    // A cut never splits a UTF-8 character.
    CFileException named(CFileException::fileNotFound, -1, "\xe6\x97\xa5\xe6\x97\xa5");
    // Room for two bytes and a terminator, while the first character of the message takes three,
    // so nothing of it is kept.
    char cut[3];
    named.GetErrorMessage(cut, sizeof cut);
    EXPECT_STREQ(cut, "");
}

} // namespace

namespace {

// The reporter is a plain function without a context argument, so what it received is kept in
// these globals.
UINT g_reportedId = 0;
std::string g_reportedText;

// Copies the text at once, since the pointer may not outlive the call. The 7 is an arbitrary
// answer that the test can recognise.
int RecordReport(const char* text, UINT messageId, UINT)
{
    g_reportedText = text;
    g_reportedId = messageId;
    return 7;
}

TEST(FileExceptionTest, ReportErrorGoesThroughTheInstalledReporter)
{
    AfxSetExceptionReporter(&RecordReport);
    CFileException e(CFileException::diskFull, ERROR_DISK_FULL, "/card/BOOK/a.kvf");
    // The reporter's return value comes back through ReportError, and the message id is passed on
    // unchanged.
    EXPECT_EQ(e.ReportError(0, 6503), 7);
    EXPECT_NE(g_reportedText.find("/card/BOOK/a.kvf"), std::string::npos);
    EXPECT_EQ(g_reportedId, 6503u);
    CException plain(FALSE);
    plain.ReportError(0, 6004);
    // An exception without a message reports empty text, which also replaces the text left by the
    // previous report.
    EXPECT_EQ(g_reportedText, "");
    EXPECT_EQ(g_reportedId, 6004u);
    // The reporter is installed for the whole process, so it is taken out again for later tests.
    AfxSetExceptionReporter(nullptr);
}

} // namespace
