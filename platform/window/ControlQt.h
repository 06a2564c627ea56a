// Inside the window layer: standard controls on toolkit widgets. A control's window hosts the
// widget, which fills it; the widget's input first becomes the window's messages, and reaches
// the widget only when the message's default handling (the control's class procedure) lets it.
#pragma once

#include "platform/window/ControlMessages.h"
#include "platform/window/WindowQt.h"

#include <QPointer>
#include <QWidget>

#include <string>

namespace winqt {

// A control with a toolkit widget.
class HostedControl : public Control {
public:
    QPointer<QWidget> widget;
};

// Makes widget the control's face: it fills the window, takes the focus for it and hands its
// input to the window first.
void HostWidget(NativeWindow* native, QWidget* widget);
// The state of a control window of a kind, or null.
template <class T>
T* ControlOf(HWND hwnd)
{
    NativeWindow* native = FromHandle(hwnd);
    return native != nullptr ? dynamic_cast<T*>(native->control.get()) : nullptr;
}
// The default handling of an input message by a control with a widget: the widget gets it.
LRESULT PassInput(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
bool IsInputMessage(UINT message);
// Sends a notification code to the control's parent as WM_COMMAND.
void NotifyParent(HWND control, WORD code);
QString ToQString(const std::u16string& text);
std::u16string FromQString(const QString& text);
// A control's text without its mnemonic marks ("&&" stays one "&").
QString WithoutMnemonic(const std::u16string& text);
// Applies a WM_SETFONT font to the control's widget.
void ApplyFont(NativeWindow* native, QWidget* widget);
// A drawing context over a bitmap, for owner drawing outside WM_PAINT; FreeBitmapDC ends it.
HDC MakeBitmapDC(gfx::Bitmap* bitmap);
void FreeBitmapDC(HDC dc);
// Sends WM_DRAWITEM for an owner-drawn item to the control's parent, on a context over bitmap.
void SendDrawItem(HWND control, UINT type, UINT itemId, UINT action, UINT state, const RECT& rect, ULONG_PTR data,
                  HDC dc);

LRESULT ButtonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT EditProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT StaticProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT ListBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT ComboBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT ProgressProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// The animation control (AnimateQt.cpp), and the frame it shows now (-1 without a clip).
LRESULT AnimateProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
int AnimateFrame(HWND hwnd);

} // namespace winqt
