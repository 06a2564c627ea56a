// The book's table of contents as the contents pane lists it: the entries of the decoded
// table-of-contents stream, read in sequence and bounded by the stream's length.
//
// The stream, little-endian: u16 count, u16 (unused), count u32 entry offsets (unused: the
// entries follow one another), then per entry u32 page id, u32 object id, u16 label length L in
// bytes and L bytes of UTF-16 label without a terminator.
#pragma once

#include "platform/Types.h"

#include <string>
#include <vector>

struct STocEntry {
    // The label's length in bytes; 0 for an entry without a target.
    int labelLength = 0;
    DWORD pageId = 0;
    DWORD objectId = 0;
    std::u16string label;

    BOOL HasTarget() const { return labelLength > 0; }
};

// The entries of the decoded stream. Nothing beyond length bytes is read: a stream that ends
// before its declared entries keeps the entries that lie wholly inside it. An odd L takes L / 2
// units and steps over the stray byte.
std::vector<STocEntry> ParseTableOfContents(const BYTE* data, DWORD length);
