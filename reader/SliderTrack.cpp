// The page slider's track geometry.
#include "reader/SliderTrack.h"

#include <algorithm>
#include <cmath>

void CSliderTrack::SetClient(int left, int top, int right)
{
    m_left = left;
    m_top = top;
    m_right = right;
}

BOOL CSliderTrack::SetRange(int n)
{
    if (n <= 0)
        return FALSE;
    m_range = n;
    m_pos = 0;
    return TRUE;
}

BOOL CSliderTrack::SetPos(int p)
{
    if (p < 0 || p > m_range)
        return FALSE;
    m_pos = p;
    return TRUE;
}

void CSliderTrack::SetLeftToRight(BOOL leftToRight)
{
    m_leftToRight = leftToRight;
    m_pos = 0;
}

float CSliderTrack::Step() const
{
    float s = static_cast<float>(m_right - m_left - 2 * kInset) / static_cast<float>(m_range);
    return s == 0.0f ? 1.0f : s;
}

int CSliderTrack::TruncatedSteps(int units) const
{
    // Below the range the product stays below the track length, so it fits an int.
    return static_cast<int>(static_cast<float>(units) * Step());
}

int CSliderTrack::PositionToX(int position) const
{
    if (m_leftToRight)
        return position == m_range ? m_right - kInset : m_left + kInset + TruncatedSteps(position);
    return position == m_range ? m_left + kInset : m_right - kInset - TruncatedSteps(position);
}

int CSliderTrack::UnitsFromRight(int x) const
{
    // In double, so that a huge range cannot overflow the conversion; the rounding of a single
    // step can carry the quotient just past the range, which is clamped.
    double units = std::trunc(static_cast<double>(m_right - x - kInset) / static_cast<double>(Step()) + 0.5);
    return static_cast<int>(std::clamp(units, 0.0, static_cast<double>(m_range)));
}

int CSliderTrack::XToPosition(int x) const
{
    int p = UnitsFromRight(x);
    return m_leftToRight ? m_range - p : p;
}

int CSliderTrack::SnapX(int x) const
{
    if (x <= m_left + kInset)
        return m_left + kInset;
    if (x >= m_right - kInset)
        return m_right - kInset;
    int p = UnitsFromRight(x);
    return p == m_range ? m_left + kInset : m_right - kInset - TruncatedSteps(p);
}

RECT CSliderTrack::KnobRect(int x) const { return RECT{x - kKnobLeft, m_top, x + kKnobRight, m_top + kKnobHeight}; }

RECT CSliderTrack::FillRect() const
{
    int x = PositionToX(m_pos);
    if (m_leftToRight)
        return RECT{m_left + kInset, m_top + kFillTop, x, m_top + kFillBottom};
    return RECT{x, m_top + kFillTop, m_right - kInset, m_top + kFillBottom};
}
