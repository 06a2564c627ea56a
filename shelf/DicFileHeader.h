// What the dictionary file readers share: the "BD" header check, the file's own name, and how a
// failure while reading becomes a reader state.
#pragma once

#include "shelf/FPDFile.h"

#include "platform/CString.h"
#include "platform/Exception.h"
#include "platform/File.h"

#include <new>

// Opens path for reading: TRUE, or FALSE with *cause the file exception's cause.
BOOL OpenDicFile(CFile& file, const char* path, int* cause);
// The first four bytes are "BD" and version 0x0100; reads them. A short file gives FALSE.
BOOL ReadDicFileMagic(CFile& file);
// The last component of a path ("/" or "\" separated).
CString DicFileNameOf(const char* path);
// The extension (from the last ".") of the last component of name put in upper case.
CString UpperCaseExtension(const char* name);
// The reader state after a file exception of the cause: medium error or unchanged.
int DicReaderStateForCause(int cause, int state);

enum class DicFileRead {
    Read, // opened, and parse found the bytes valid
    Invalid, // read whole and found invalid
    Failed, // not opened, or a file or memory exception: *state tells a medium error or lack of memory
};

// Opens path for reading and runs parse(CFile&) -> bool on it.
template <class PARSE>
DicFileRead ReadDicFile(const char* path, int* state, PARSE parse)
{
    try {
        CFile file;
        int cause = 0;
        if (!OpenDicFile(file, path, &cause)) {
            *state = DicReaderStateForCause(cause, *state);
            return DicFileRead::Failed;
        }
        const bool valid = parse(file);
        file.Close();
        return valid ? DicFileRead::Read : DicFileRead::Invalid;
    } catch (CFileException* error) {
        *state = DicReaderStateForCause(error->m_cause, *state);
        error->Delete();
    } catch (CMemoryException* error) {
        *state = kDicReaderOutOfMemory;
        error->Delete();
    } catch (const std::bad_alloc&) {
        *state = kDicReaderOutOfMemory;
    }
    return DicFileRead::Failed;
}
// Deletes a file that was read whole and found invalid, its read-only attribute cleared first; a
// symbolic link is removed itself and its target left alone.
BOOL DeleteInvalidDicFile(const char* path);
