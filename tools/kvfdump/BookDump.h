// The book inspection dump: a book file's headers, metadata and identity as JSON. The member
// names are stable; tests and bug reports rely on them.
#pragma once

#include "platform/Types.h"

class CKVFFile;
class JsonWriter;

// Writes the members of an open book into the current JSON object: "fileHeader", "bookHeader",
// "metadata", "bookId", "canonicalName", "isCanonicalName", "kind" and "checksum".
void WriteBookHeadersJson(CKVFFile& file, JsonWriter& json);

// One JSON object for the book at path. A file that does not open as a book gives what could be
// read of it (its file header when that is valid, its kind and checksum) and an "error"; FALSE.
BOOL DumpBookFile(const char* path, JsonWriter& json);
