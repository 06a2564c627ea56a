// Pieces of block and container objects for test books, on top of the object writer.
#pragma once

#include "tests/support/ObjectWriter.h"

// The decoded stream of a block: the link tag 0xF503 naming its content.
Bytes BlockContentStream(DWORD contentId);
// The 6-byte parameter of 0xF529: u16 mode, u32 image object id.
Bytes BackgroundParameter(WORD mode, DWORD imageId);
