// The orientation table: 2 bits per UTF-16 code, four codes a byte, the first in bits 7-6.
#include "render/GlyphOrientation.h"

#include <array>

namespace {

// A list of code ranges is unpacked into a 16384-byte table during static initialisation, and a
// lookup is then one read, a shift and a mask. Both ends of a range belong to it, and a code in no
// range gets class 0.
struct OrientationRange {
    WCHAR first;
    WCHAR last;
    BYTE orientation;
};

// Grouped by class, not sorted by code. Ranges must not overlap, because classes are ORed together
// and 1 with 2 would give 3.
const OrientationRange kRanges[] = {
    // 2: laid out horizontally
    {0x00A2, 0x00A3, 2},
    {0x00A7, 0x00A8, 2},
    {0x00AB, 0x00AC, 2},
    {0x00AF, 0x00B1, 2},
    {0x00B4, 0x00B8, 2},
    {0x00BB, 0x00BB, 2},
    {0x00D7, 0x00D7, 2},
    {0x00F7, 0x00F7, 2},
    {0x0370, 0x04FF, 2},
    {0x2000, 0x200F, 2},
    {0x2011, 0x2014, 2},
    {0x2016, 0x2024, 2},
    {0x2027, 0x206F, 2},
    {0x2100, 0x214F, 2},
    {0x2160, 0x218F, 2},
    {0x21D2, 0x21D2, 2},
    {0x21D4, 0x21D4, 2},
    {0x2200, 0x22FF, 2},
    {0x2312, 0x2312, 2},
    {0x31F0, 0x31FF, 2},
    // 3: upright CJK
    {0x2025, 0x2026, 3},
    {0x2190, 0x2193, 3},
    {0x2460, 0x2503, 3},
    {0x250C, 0x250C, 3},
    {0x250F, 0x2510, 3},
    {0x2513, 0x2514, 3},
    {0x2517, 0x2518, 3},
    {0x251B, 0x251D, 3},
    {0x2520, 0x2520, 3},
    {0x2523, 0x2525, 3},
    {0x2528, 0x2528, 3},
    {0x252B, 0x252C, 3},
    {0x252F, 0x2530, 3},
    {0x2533, 0x2534, 3},
    {0x2537, 0x2538, 3},
    {0x253B, 0x253C, 3},
    {0x253F, 0x253F, 3},
    {0x2542, 0x2542, 3},
    {0x254B, 0x254B, 3},
    {0x25A0, 0x27FF, 3},
    {0x2E80, 0x2FDF, 3},
    {0x3000, 0x31EF, 3},
    {0x3200, 0x9FAF, 3},
    {0xA000, 0xA4CF, 3},
    {0xAC00, 0xD7AF, 3},
    {0xE000, 0xFAFF, 3},
    {0xFE30, 0xFE4F, 3},
    {0xFF00, 0xFF5E, 3},
    {0xFFE0, 0xFFEF, 3},
    // 1: turned
    {0xFF5F, 0xFF5F, 1},
};

std::array<BYTE, 16384> buildTable()
{
    std::array<BYTE, 16384> table{};
    // For 0x00A2 the byte is 162 / 4 = 40 and the remainder 2 gives a shift of 2, so class 2 is
    // stored as 0x08. The counter is wider than a WCHAR so that a range ending at 0xFFFF would
    // still terminate.
    for (const OrientationRange& r : kRanges)
        for (uint32_t c = r.first; c <= r.last; ++c)
            table[c / 4] |= BYTE(r.orientation << (6 - 2 * (c % 4)));
    return table;
}

const std::array<BYTE, 16384> kTable = buildTable();

} // namespace

// Needs no range check: the highest code, 0xFFFF, falls in byte 16383, the last one.
int GetGlyphOrientation(WCHAR code) { return (kTable[code / 4] >> (6 - 2 * (code % 4))) & 3; }
