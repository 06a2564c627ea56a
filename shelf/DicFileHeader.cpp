/*
 * Opens dictionary files, checks their magic, works out their names and maps exception causes to
 * reader states for the shared read path.
 */
#include "shelf/DicFileHeader.h"

#include "shelf/FPDFile.h"

#include "platform/ByteOrder.h"
#include "platform/File.h"
#include "platform/FileApi.h"

#include <algorithm>

BOOL OpenDicFile(CFile& file, const char* path, int* cause)
{
    CFileException error;
    if (file.Open(path, CFile::modeRead | CFile::shareDenyWrite | CFile::typeBinary, &error))
        return TRUE;
    *cause = error.m_cause;
    return FALSE;
}

BOOL ReadDicFileMagic(CFile& file)
{
    BYTE header[4];
    return file.Read(header, 4) == 4 && header[0] == 'B' && header[1] == 'D' && LoadLE16(header + 2) == 0x0100;
}

CString DicFileNameOf(const char* path)
{
    const CString text(path);
    // ReverseFind gives -1 for a missing separator, so a bare name starts at 0 and comes back
    // whole.
    const int slash = std::max(text.ReverseFind('/'), text.ReverseFind('\\'));
    return text.Mid(slash + 1);
}

CString UpperCaseExtension(const char* name)
{
    CString text(name);
    const int slash = std::max(text.ReverseFind('/'), text.ReverseFind('\\'));
    const int dot = text.ReverseFind('.');
    // In "a.b/c" the dot (1) lies before the slash (3) and belongs to a folder; with neither, both
    // are -1. Either way the name stays as it is.
    if (dot <= slash)
        return text;
    CString extension = text.Mid(dot);
    return text.Left(dot) + extension.MakeUpper();
}

int DicReaderStateForCause(int cause, int state) { return IsMediumErrorCause(cause) ? kDicReaderMediumError : state; }

BOOL DeleteInvalidDicFile(const char* path)
{
    const DWORD attributes = GetFileAttributesA(path);
    // DeleteFileA refuses a read-only file, so the attribute has to go first.
    if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL);
    return DeleteFileA(path);
}
