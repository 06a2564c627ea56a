// Message boxes: modal, with the MB_ buttons and icons, serving the thread's messages (posted,
// sent from other threads, timers) while open. An observer of the layer, when set, sees every box
// in place of the person at the screen and answers it, so that nothing waits on a person.
#pragma once

#include "platform/window/Window.h"

#include <string>
#include <vector>

inline constexpr UINT MB_OK = 0x0000;
inline constexpr UINT MB_OKCANCEL = 0x0001;
inline constexpr UINT MB_ABORTRETRYIGNORE = 0x0002;
inline constexpr UINT MB_YESNOCANCEL = 0x0003;
inline constexpr UINT MB_YESNO = 0x0004;
inline constexpr UINT MB_RETRYCANCEL = 0x0005;
inline constexpr UINT MB_TYPEMASK = 0x000F;
inline constexpr UINT MB_ICONHAND = 0x0010;
inline constexpr UINT MB_ICONERROR = MB_ICONHAND;
inline constexpr UINT MB_ICONSTOP = MB_ICONHAND;
inline constexpr UINT MB_ICONQUESTION = 0x0020;
inline constexpr UINT MB_ICONEXCLAMATION = 0x0030;
inline constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
inline constexpr UINT MB_ICONASTERISK = 0x0040;
inline constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
inline constexpr UINT MB_ICONMASK = 0x00F0;
inline constexpr UINT MB_DEFBUTTON1 = 0x0000;
inline constexpr UINT MB_DEFBUTTON2 = 0x0100;
inline constexpr UINT MB_DEFBUTTON3 = 0x0200;
inline constexpr UINT MB_DEFMASK = 0x0F00;
inline constexpr UINT MB_APPLMODAL = 0x0000;
inline constexpr UINT MB_SYSTEMMODAL = 0x1000;
inline constexpr UINT MB_TASKMODAL = 0x2000;
inline constexpr UINT MB_SETFOREGROUND = 0x10000;
inline constexpr UINT MB_TOPMOST = 0x40000;

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

struct MessageBoxInfo {
    HWND owner = nullptr;
    HWND window = nullptr; // the box's own window, while it is open
    std::u16string text;
    std::u16string caption;
    UINT type = MB_OK;

    UINT Buttons() const { return type & MB_TYPEMASK; }
    UINT Icon() const { return type & MB_ICONMASK; }
};

// Sees each box when it opens, on the thread that shows it, inside the box's modal loop. It
// answers at once with EndMessageBox, or later (from a window's handler, a timer, ...) while the
// loop serves messages.
class CMessageBoxObserver {
public:
    virtual ~CMessageBoxObserver() = default;
    virtual void OnMessageBoxOpened(const MessageBoxInfo& box) = 0;
};

// Null restores showing boxes on the screen. The observer is not owned.
void SetMessageBoxObserver(CMessageBoxObserver* observer);
// The buttons' answers of a box type (IDOK, IDCANCEL, ...), in order.
std::vector<int> MessageBoxAnswers(UINT type);
// Closes the innermost open box with answer; FALSE when no box is open or the box has no such
// button.
BOOL EndMessageBox(int answer);

// The answer chosen; the owner's top-level window is disabled while the box is open. Closing a
// box answers its cancel button, or the only button of an OK box; other boxes wait for a button.
int MessageBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);
// The program's boxes: the caption is the application's name; the owner its main window.
int AfxMessageBox(LPCWSTR text, UINT type = MB_OK, UINT helpId = 0);
// The text of string id (an unknown id shows the id).
int AfxMessageBox(UINT stringId, UINT type = MB_OK, UINT helpId = static_cast<UINT>(-1));
// Called by the UI thread as the window layer starts: boxes of other threads are shown by it
// from then on, wherever it serves sent messages.
void PrepareWorkerMessageBoxes();
// Sends CException::ReportError to AfxMessageBox; the window layer installs it when it starts.
void InstallExceptionReporter();
