// The element dump of kvfdump: the element list that a page is laid out from, as JSON.
#pragma once

#include "platform/Types.h"

class JsonWriter;

// One JSON object with the page's elements in order (kind, code or type, id or offset, role,
// partner and chain indices); FALSE with an "error" when the book does not open or the page
// gives no list.
BOOL DumpPageElements(const char* path, DWORD pageId, JsonWriter& json);
