// Copying objects of the open book into the scrapbook: every copy gets a new id, its references
// are copied anew and rewritten, its tags are filtered and its stream is encoded again. The
// objects are read through the source callbacks and written into the session's "TMP" file.
#pragma once

#include "platform/Types.h"

#include <vector>

// Copies nested deeper than this fail: no real book nests its objects that far.
constexpr int SCRAP_COPY_MAX_DEPTH = 24;

// The copies of a text range of one page of the open book: the ids of the top-level copies in
// page order (possibly none), or -1 when the page is neither a page nor a window.
int ScrapCopyRange(DWORD pageId, DWORD startBlockId, DWORD startOffset, DWORD endBlockId, DWORD endOffset,
                   std::vector<DWORD>* topLevel);

// Copies one object whole by its type (text, simple text, block, attribute, image, button,
// font, sound, media stream): its new id, or 0 when it cannot be opened or copied.
DWORD ScrapCopyObject(DWORD sourceId);

// The key byte copied streams are scrambled with: the scrapbook's key byte, else the open
// book's (then kept as the scrapbook's), else the fixed key byte.
BYTE ScrapCopyKeyByte();
