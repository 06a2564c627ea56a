// CRenderRegion: the free region of a block, the part of its content rect in which further child
// blocks may still be placed, kept as an ordered list of entries of one or two rectangles; and
// SRenderOverflow, how far a candidate rect passes the free area at its leading corner.
// Rectangles are half-open (left and top inclusive, right and bottom exclusive).
#pragma once

#include "platform/Types.h"

#include <vector>

// One entry: the union of the two rectangles is free. An all-zero second rectangle is absent.
struct SRgnRect {
    RECT first;
    RECT second;
};

namespace OverflowFlag {
inline constexpr DWORD kLeft = 1;
inline constexpr DWORD kRight = 2;
inline constexpr DWORD kTop = 4;
inline constexpr DWORD kBottom = 8;
} // namespace OverflowFlag

struct SRenderOverflow {
    DWORD flags = 0;
    LONG left = 0;
    LONG right = 0;
    LONG top = 0;
    LONG bottom = 0;
};

class CRenderRegion {
public:
    static constexpr LONG kUnbounded = 0x7FFFFFFF;

    // Appends an entry; an empty rectangle is dropped, and two empty ones make an all-zero
    // entry, after which no point is free.
    bool AddPair(const RECT& first, const RECT& second);
    // Appends an entry of one rectangle; an empty rectangle is not added (false).
    bool AddRect(const RECT& rect);
    void Clear() { m_entries.clear(); }
    bool IsEmpty() const { return m_entries.empty(); }
    // A point is free when every entry holds it; with only testX (testY) an entry holds the
    // point when one of its rectangles spans its x (y).
    bool ContainsPoint(POINT point, bool testX, bool testY) const;
    // The free rectangle around a point of the region; for a point outside it, the free band
    // of its row (horizontal writing) or column (vertical writing). False when there is none:
    // with no band, out becomes (0, 0, unbounded, unbounded).
    bool GetFreeArea(POINT point, RECT& out, WORD direction) const;

    const std::vector<SRgnRect>& Entries() const { return m_entries; }

private:
    std::vector<SRgnRect> m_entries;
};
