// Pointer and keyboard input as the desktop gives it, for tests and demonstrations: a press,
// release or move of the left button at a screen point reaches the window under it (or the one
// holding the capture), and a key stroke reaches the window with the focus, through the same path
// as real input. A press on a scroll bar runs the bar's tracking loop
// before it returns, so what happens meanwhile is queued beforehand with RunLater.
#pragma once

#include "platform/window/Window.h"

#include <functional>
#include <string>
#include <vector>

// Keys as the keyboard gives them: a press and a release for each character of text, to the
// window with the focus.
void SimulateTyping(const std::u16string& text);
// message: WM_LBUTTONDOWN, WM_LBUTTONUP or WM_MOUSEMOVE (with the button held when it is down).
void SimulateMouse(UINT message, POINT screen);
// One stroke of a key with the modifiers held around it (MK_SHIFT, MK_CONTROL): the modifiers go
// down, then the key goes down and up, then the modifiers go up, so GetKeyState sees them held while
// the key's messages are handled and free afterwards. Keys: letters, digits, space and the keys of
// VK_BACK to VK_DELETE and the 24 function keys from VK_F1 on. Nothing happens when no window of the program has the
// focus.
void SimulateKeyStroke(UINT virtualKey, UINT modifiers = 0);
// The desktop's close button of a top-level window pressed (nothing for a child window).
void SimulateDesktopClose(HWND window);
// Runs the function from the event loop once delay milliseconds have passed, also inside a modal
// loop.
void RunLater(DWORD delay, std::function<void()> function);
// Local files dragged from the desktop and dropped at a screen point: the nearest window under it
// (or holding it) that accepts files gets them as the desktop's drop would give them; nothing
// happens where no window accepts files.
void SimulateFileDrop(POINT screen, const std::vector<std::string>& files);
