// Inside the window layer: the geometry of the non-client strips and the default handling of
// their messages (NonClientQt.cpp).
#pragma once

#include "platform/window/NonClient.h"
#include "platform/window/WindowQt.h"

#include <QRect>

namespace winqt {

// The strips WM_NCCALCSIZE's default handling takes off the window rectangle.
RECT FrameInsets(const NativeWindow* native);
// The client area in window coordinates.
QRect ClientBox(const NativeWindow* native);
// A bar's rectangle in window coordinates; false when the window has no such bar.
bool BarBox(const NativeWindow* native, int bar, QRect* box);
bool SizeBox(const NativeWindow* native, QRect* box);

// The parts of a bar in window coordinates: its arrows, and the thumb when the range is larger
// than the page and the thumb fits the track.
struct BarParts {
    QRect bar;
    QRect first;
    QRect second;
    QRect thumb;
    int trackStart = 0; // from the bar's start
    int track = 0;
    int thumbLength = 0;
    bool hasThumb = false;
    bool enabled = false;
};
BarParts LayOutBar(const NativeWindow* native, int bar);
// The highest position of a bar: the range's end less the page.
int MostPosition(const SCROLLINFO& info);

// Sends WM_NCPAINT for the strips marked for painting.
void PaintFrameNow(NativeWindow* native);
// WM_NCCALCSIZE, WM_NCHITTEST over the strips, WM_NCPAINT, presses on a bar and the tracking
// system commands; false for a message it does not take.
bool DefNonClient(NativeWindow* native, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
// While a bar is tracked, mouse input goes to the tracking: true when it took the message.
bool TrackerTakes(const MSG& msg);

} // namespace winqt
