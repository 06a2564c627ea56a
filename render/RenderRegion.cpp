// The free region of a block: entries of one or two half-open rectangles, all of which a free
// point must lie in.
#include "render/RenderRegion.h"

#include "render/RenderStatus.h"

#include <algorithm>

namespace {

bool IsEmptyRect(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

bool IsAbsent(const RECT& r) { return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0; }

bool SpansX(const RECT& r, LONG x) { return r.left <= x && x < r.right; }
bool SpansY(const RECT& r, LONG y) { return r.top <= y && y < r.bottom; }

bool Holds(const RECT& r, POINT p, bool testX, bool testY)
{
    // With no axis to test, nothing is held.
    if (!testX && !testY)
        return false;
    return (!testX || SpansX(r, p.x)) && (!testY || SpansY(r, p.y));
}

// The first rectangle of the entry that holds the point by the given tests, or null.
const RECT* HoldingRect(const SRgnRect& entry, POINT p, bool testX, bool testY)
{
    if (Holds(entry.first, p, testX, testY))
        return &entry.first;
    if (!IsAbsent(entry.second) && Holds(entry.second, p, testX, testY))
        return &entry.second;
    return nullptr;
}

} // namespace

bool CRenderRegion::AddPair(const RECT& first, const RECT& second)
{
    SRgnRect entry{first, second};
    // Reduced to all zeros because HoldingRect skips only that form: tested by x alone, an empty
    // rect such as (5, 10, 9, 10) would still hold x = 7.
    if (IsEmptyRect(entry.second))
        entry.second = RECT{};
    if (IsEmptyRect(entry.first)) {
        entry.first = entry.second;
        entry.second = RECT{};
    }
    m_entries.push_back(entry);
    return true;
}

bool CRenderRegion::AddRect(const RECT& rect)
{
    if (IsEmptyRect(rect))
        return false;
    m_entries.push_back(SRgnRect{rect, RECT{}});
    return true;
}

bool CRenderRegion::ContainsPoint(POINT point, bool testX, bool testY) const
{
    if (m_entries.empty())
        return false;
    for (const SRgnRect& entry : m_entries)
        if (!HoldingRect(entry, point, testX, testY))
            return false;
    return true;
}

// Intersects the rects that hold the point, one per entry, the first winning if both do. Entries
// (0, 0, 100, 200) and (20, 50, 80, 300) around (30, 60) give (20, 50, 80, 200).
bool CRenderRegion::GetFreeArea(POINT point, RECT& out, WORD direction) const
{
    RECT area{0, 0, kUnbounded, kUnbounded};
    bool testX = true;
    bool testY = true;
    if (!ContainsPoint(point, true, true)) {
        // The point is outside, so only one axis is tested: y in horizontal writing, x otherwise.
        testX = direction != WritingDirection::kHorizontal;
        testY = direction == WritingDirection::kHorizontal;
        if (!ContainsPoint(point, testX, testY)) {
            out = RECT{0, 0, kUnbounded, kUnbounded};
            return false;
        }
    }
    for (const SRgnRect& entry : m_entries) {
        // Never null here: ContainsPoint has passed with the same tests.
        const RECT* r = HoldingRect(entry, point, testX, testY);
        area.left = std::max(area.left, r->left);
        area.top = std::max(area.top, r->top);
        area.right = std::min(area.right, r->right);
        area.bottom = std::min(area.bottom, r->bottom);
    }
    // Possible only for a band, whose rects may lie apart on the untested axis. Here out is left
    // unwritten; rects that merely touch give an area of zero extent and true.
    if (area.left > area.right || area.top > area.bottom)
        return false;
    out = area;
    return true;
}
