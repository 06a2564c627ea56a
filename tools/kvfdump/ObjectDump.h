// The object dump of kvfdump: a book's object table and each object's id, type, attributes and
// decoded stream (text streams as their characters, tags left out) as JSON.
#pragma once

#include "platform/Types.h"

class CKVFReader;
class JsonWriter;

// Writes "objectTable" and "objects" for an open reader into the current JSON object.
void WriteObjectsJson(CKVFReader& reader, JsonWriter& json);

// One JSON object for the book at path; FALSE with an "error" when it does not open.
BOOL DumpBookObjects(const char* path, JsonWriter& json);
