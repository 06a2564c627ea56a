// Composes the objects that carry media and actions for test books: import streams with their
// location tag, imports, and button state blocks.
#pragma once

#include "bookfile/KVFTagCodes.h"
#include "tests/support/ObjectWriter.h"

#include <string>

// The decoded stream of an import: one location tag KVF_TAG_LOCATION.
Bytes LocationStream(WORD kind, const std::u16string& text);
// The decoded stream of an import: one location tag KVF_TAG_LOCATION_WITH_OBJECT with the object id in the other book.
Bytes LocationWithObjectStream(WORD kind, const std::u16string& text, DWORD objectId);

// An import object of the type (17 picture, 23 sound) whose stream holds the given bytes.
ObjectWriter ImportObject(DWORD id, WORD importType, const Bytes& stream);

// The codes that open and close the block of a button state (0 normal to 3 activated).
WORD ButtonStateOpenCode(int state);
WORD ButtonStateCloseCode(int state);
