#include "shelfui/BookListWindowInput.h"

#include "platform/window/Desktop.h"
#include "platform/window/Window.h"

BOOL CBookListWindowInput::IsControlDown() { return (GetKeyState(VK_CONTROL) & 0x8000) != 0; }

BOOL CBookListWindowInput::IsShiftDown() { return (GetKeyState(VK_SHIFT) & 0x8000) != 0; }

void CBookListWindowInput::BeginWaitCursor() { AfxDoWaitCursor(1); }

void CBookListWindowInput::EndWaitCursor() { AfxDoWaitCursor(-1); }
