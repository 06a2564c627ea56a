// Pointer input as the desktop gives it, for tests and demonstrations: a press, release or move of
// the left button at a screen point reaches the window under it (or the one holding the capture)
// through the same path as real input. A press on a scroll bar runs the bar's tracking loop
// before it returns, so what happens meanwhile is queued beforehand with RunLater.
#pragma once

#include "platform/window/Window.h"

#include <functional>
#include <string>
#include <vector>

// message: WM_LBUTTONDOWN, WM_LBUTTONUP or WM_MOUSEMOVE (with the button held when it is down).
void SimulateMouse(UINT message, POINT screen);
// Runs the function from the event loop once delay milliseconds have passed, also inside a modal
// loop.
void RunLater(DWORD delay, std::function<void()> function);
// Local files dragged from the desktop and dropped at a screen point: the nearest window under it
// (or holding it) that accepts files gets them as the desktop's drop would give them; nothing
// happens where no window accepts files.
void SimulateFileDrop(POINT screen, const std::vector<std::string>& files);
