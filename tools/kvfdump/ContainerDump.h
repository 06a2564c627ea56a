// The attributes, after merging, of block, container and text objects in the object dump of
// kvfdump.
#pragma once

#include "platform/Types.h"

class CKVFObject;
class JsonWriter;

// Writes the attribute members of a block attribute object, block, block list, header, footer,
// mini page, canvas, pop-up window, text attribute object, text, simple text or paragraph
// attribute object into the current JSON object; FALSE, writing nothing, for any other class.
BOOL WriteContainerObjectJson(JsonWriter& json, const CKVFObject& object);
