// A pen: colour, width, dashes (in units of the width), caps, joins and alignment.
#pragma once

#include "platform/graphics/GraphicsTypes.h"

#include <vector>

namespace gfx {

class Pen {
public:
    Pen(ARGB colour, float width) : m_colour(colour), m_width(width) {}

    ARGB GetColor() const { return m_colour; }
    float GetWidth() const { return m_width; }
    void SetWidth(float width) { m_width = width; }

    // Alternating dash and gap lengths in units of the pen width; empty for a solid line.
    void SetDashPattern(const std::vector<float>& pattern) { m_dashes = pattern; }
    const std::vector<float>& GetDashPattern() const { return m_dashes; }
    // Offset into the pattern, in units of the width.
    void SetDashOffset(float offset) { m_dashOffset = offset; }
    float GetDashOffset() const { return m_dashOffset; }
    void SetDashCap(LineCap cap) { m_dashCap = cap; }
    LineCap GetDashCap() const { return m_dashCap; }
    void SetLineJoin(LineJoin join) { m_join = join; }
    LineJoin GetLineJoin() const { return m_join; }
    void SetAlignment(PenAlignment alignment) { m_alignment = alignment; }
    PenAlignment GetAlignment() const { return m_alignment; }

private:
    ARGB m_colour;
    float m_width;
    std::vector<float> m_dashes;
    float m_dashOffset = 0;
    LineCap m_dashCap = LineCap::Flat;
    LineJoin m_join = LineJoin::Miter;
    PenAlignment m_alignment = PenAlignment::Center;
};

} // namespace gfx
