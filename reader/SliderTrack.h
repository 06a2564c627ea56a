// The page slider's track: the range and position, the direction, and the conversions between a
// position and the knob's centre x. The knob's centre runs from 14 pixels inside the left edge to
// 14 pixels inside the right edge; one position unit is a single-precision step of that length
// divided by the range.
#pragma once

#include "platform/Types.h"

class CSliderTrack {
public:
    static constexpr int kInset = 14; // from either edge to the knob centre's end stop
    static constexpr int kKnobLeft = 15; // from the knob centre to its left edge
    static constexpr int kKnobRight = 14;
    static constexpr int kKnobHeight = 23;
    static constexpr int kFillTop = 25; // the filled band, from the top of the track
    static constexpr int kFillBottom = 32;

    // The client area's horizontal edges and top.
    void SetClient(int left, int top, int right);

    // Ignored for n <= 0; else the position returns to 0. TRUE when the range was taken.
    BOOL SetRange(int n);
    int GetRange() const { return m_range; }
    // Ignored unless 0 <= p <= range. TRUE when the position was taken.
    BOOL SetPos(int p);
    int GetPos() const { return m_pos; }
    // The direction; the position returns to 0.
    void SetLeftToRight(BOOL leftToRight);
    BOOL IsLeftToRight() const { return m_leftToRight; }

    float Step() const;
    // The knob's centre for a position; the last position stands exactly at the far end stop.
    int PositionToX(int position) const;
    // The position of a knob centre, always within 0..range.
    int XToPosition(int x) const;
    // Where a knob dragged to x comes to rest: at an end stop, or on the pixel of a position.
    int SnapX(int x) const;
    // The knob's rectangle for a centre x.
    RECT KnobRect(int x) const;
    // The filled band between the start of the track and the knob's centre at the position.
    RECT FillRect() const;

    int Left() const { return m_left; }
    int Right() const { return m_right; }
    int Top() const { return m_top; }

private:
    // Position units from the right end stop to x, rounded, within 0..range.
    int UnitsFromRight(int x) const;
    int TruncatedSteps(int units) const;

    int m_left = 0;
    int m_top = 0;
    int m_right = 408;
    int m_range = 100;
    int m_pos = 0;
    BOOL m_leftToRight = TRUE;
};
