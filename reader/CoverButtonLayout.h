// The cover's four buttons without windows: where each stands for a client width and zoom, which
// are shown (continue reading only with a last reading position, the memo list only with memos),
// and the focus cycling over the shown ones.
#pragma once

#include "platform/Types.h"

inline constexpr int kCoverButtonCount = 4;
inline constexpr int kCoverContinueButton = 0;
inline constexpr int kCoverBeginningButton = 1;
inline constexpr int kCoverContentsButton = 2;
inline constexpr int kCoverMemosButton = 3;

class CCoverButtonLayout {
public:
    // The size of a button at the zoom (ten-thousandths).
    static SIZE ButtonSize(int zoom);

    // The shown buttons stand one under the other, centred, from 346 z down; a hidden one takes
    // no room.
    void Layout(int clientWidth, int zoom, BOOL hasLastPosition, BOOL hasMemos);
    BOOL IsShown(int index) const { return m_shown[index]; }
    const RECT& GetRect(int index) const { return m_rects[index]; }

    // The first shown button from index on, cyclically; -1 when none is shown.
    int FirstShownFrom(int index) const;
    // The shown button after (before) the index, cyclically; the index itself when no other is.
    int NextShown(int index) const;
    int PreviousShown(int index) const;

private:
    BOOL m_shown[kCoverButtonCount] = {};
    RECT m_rects[kCoverButtonCount] = {};
};
