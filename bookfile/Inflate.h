// One-call inflating of a sized zlib block: a u32 uncompressed size followed by a zlib stream,
// the form of a book's metadata block.
#pragma once

#include "platform/Types.h"

// zlib cannot expand its input by more than about 1032 to 1; a stored size beyond that for the
// stream's length is a lie, and no buffer is allocated for it.
constexpr DWORD kMaxInflateRatio = 1032;

// Inflates the block in one call into destination, which must hold the block's stored size.
// Returns destination when zlib reached the end of its stream, else NULL; *inflatedLength (when
// given) receives the bytes produced, which may be fewer than the stored size.
BYTE* InflateSizedBuffer(const BYTE* source, DWORD sourceLength, BYTE* destination, DWORD* inflatedLength = nullptr);

// Allocates a buffer of the block's stored size (new[], the caller frees it with delete[]) and
// inflates into it; NULL on failure, for a stored size that the stream cannot hold, or when
// memory runs out. *inflatedLength (when given) receives the bytes produced.
BYTE* InflateToNewBuffer(const BYTE* source, DWORD sourceLength, DWORD* inflatedLength = nullptr);
