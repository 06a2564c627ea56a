// CRectRegion: a union of rectangles with a point test, for hit regions in device pixels.
// Rectangles are half-open (left and top inside, right and bottom outside).
#pragma once

#include "platform/Types.h"

#include <vector>

class CRectRegion {
public:
    void Clear() { m_rects.clear(); }
    bool IsEmpty() const { return m_rects.empty(); }
    // An empty rectangle adds nothing.
    void Add(const RECT& rect)
    {
        if (rect.right > rect.left && rect.bottom > rect.top)
            m_rects.push_back(rect);
    }
    bool Contains(POINT point) const
    {
        for (const RECT& r : m_rects)
            if (point.x >= r.left && point.x < r.right && point.y >= r.top && point.y < r.bottom)
                return true;
        return false;
    }

private:
    std::vector<RECT> m_rects;
};
