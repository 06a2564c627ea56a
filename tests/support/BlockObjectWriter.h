// Pieces of block and container objects for test books, on top of the object writer.
#pragma once

#include "bookfile/KVFTagCodes.h"
#include "tests/support/ObjectWriter.h"

// The decoded stream of a block: the link tag KVF_TAG_LINK naming its content.
Bytes BlockContentStream(DWORD contentId);
// The 6-byte parameter of KVF_TAG_BACKGROUND: u16 mode, u32 image object id.
Bytes BackgroundParameter(WORD mode, DWORD imageId);
