// Registration of the window classes of the program's own controls and panels.
#pragma once

#include "platform/window/Window.h"

// Registers the class once per module: redrawn whole on resizing, double clicks, the default
// window procedure, the arrow cursor, the background (the button face unless given), no icon and
// no menu. TRUE when it is registered or already was; a failed registration throws a
// CResourceException.
BOOL RegisterWindowClass(LPCWSTR className, HBRUSH background = SysColorBrush(COLOR_BTNFACE));
