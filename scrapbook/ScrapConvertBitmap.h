// The picture of a page, a 32-bit BMP, turned into the 4-bit, four-grey BMP the scrapbook
// stores: a tone curve, then error diffusion column by column in 16.16 fixed point.
#pragma once

#include "platform/Types.h"

// Content type of a BMP picture.
constexpr WORD SCRAP_CONTENT_BMP = 19;

// A picture in memory: the bytes of a BMP file.
struct ScrapPicture {
    DWORD length = 0;
    const BYTE* bytes = nullptr;
    WORD contentType = SCRAP_CONTENT_BMP;
};

// The converted picture; the engine owns the bytes (released with ScrapFreeBitmap).
struct ScrapBitmap {
    DWORD length = 0;
    BYTE* bytes = nullptr;
    WORD contentType = SCRAP_CONTENT_BMP;
};

// 0 on success; -1 when the input is not an uncompressed 32-bit "BM" file whose width and height
// are positive and whose pixels lie inside its length, or memory runs out.
int ScrapConvertBitmap(const ScrapPicture& input, ScrapBitmap* output);
void ScrapFreeBitmap(ScrapBitmap* bitmap);
