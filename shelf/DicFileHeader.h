// What the dictionary file readers share: the "BD" header check, the file's own name, and how a
// failure while reading becomes a reader state.
#pragma once

#include "platform/CString.h"

class CFile;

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
// Deletes a file that was read whole and found invalid, its read-only attribute cleared first; a
// symbolic link is removed itself and its target left alone.
BOOL DeleteInvalidDicFile(const char* path);
