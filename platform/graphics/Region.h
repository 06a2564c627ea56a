// An area for clipping: everything, a rectangle or a path, with rectangles taken out of it.
#pragma once

#include "platform/graphics/GraphicsTypes.h"
#include "platform/graphics/Path.h"

#include <optional>
#include <vector>

namespace gfx {

class Region {
public:
    Region() = default; // the infinite region
    explicit Region(const RectF& rect) : m_rect(rect) {}
    explicit Region(const Path& path) : m_path(path) {}

    void Exclude(const RectF& rect) { m_excluded.push_back(rect); }
    bool IsInfinite() const { return !m_rect && !m_path; }
    // True when the point lies inside (the pixel centre test of hit testing).
    bool IsVisible(float x, float y) const;

    const std::optional<RectF>& BaseRect() const { return m_rect; }
    const std::optional<Path>& BasePath() const { return m_path; }
    const std::vector<RectF>& Excluded() const { return m_excluded; }

private:
    std::optional<RectF> m_rect;
    std::optional<Path> m_path;
    std::vector<RectF> m_excluded;
};

} // namespace gfx
