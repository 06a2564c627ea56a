// Files dropped from the desktop: a window that accepts them (DragAcceptFiles) gets one posted
// WM_DROPFILES per drop, its wParam an HDROP that names the dropped local files; addresses that
// are not local files are left out, and a drop of none is not accepted. The receiver reads the
// names with DragQueryFile and the point with DragQueryPoint, and frees the HDROP with DragFinish.
#pragma once

#include "platform/WindowStyles.h"
#include "platform/window/Window.h"

struct HDROP__;
typedef HDROP__* HDROP;

void DragAcceptFiles(HWND hwnd, BOOL accept);
// file 0xFFFFFFFF: the number of files. A null buffer: the length of the name (UTF-8 bytes,
// without the terminator). Otherwise the name with its terminator when it fits in size
// characters, and its length; a name that does not fit is not cut: the buffer gets an empty
// string (when size > 0) and the result is 0. Nothing is written past size characters.
UINT DragQueryFile(HDROP drop, UINT file, char* buffer, UINT size);
UINT DragQueryFileW(HDROP drop, UINT file, LPWSTR buffer, UINT size);
// The drop point in the client area; TRUE when it lies outside it.
BOOL DragQueryPoint(HDROP drop, POINT* point);
void DragFinish(HDROP drop);
