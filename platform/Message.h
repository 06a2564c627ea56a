// Messages: window handles naming message windows owned by the thread that made them, per-thread
// message queues (made on first use, or with the thread when the layer starts it), posted, sent and
// thread messages, the retrieval and dispatch calls, timers and the message numbers.
//
// A message sent to a window of another thread waits until that thread handles it; meanwhile the
// sender handles messages sent to itself, so two threads sending to each other do not deadlock.
// A thread handles incoming sent messages in GetMessage, PeekMessage, MsgWaitForMultipleObjects and
// while it sends. A thread driven by another event loop (the window layer's) sets a wake hook on its
// queue and pumps with PeekMessage when woken.
#pragma once

#include "platform/Errors.h"
#include "platform/Handle.h"
#include "platform/Types.h"

#include <functional>

#ifndef ERROR_INVALID_WINDOW_HANDLE
#define ERROR_INVALID_WINDOW_HANDLE 1400u
#endif
#ifndef ERROR_INVALID_THREAD_ID
#define ERROR_INVALID_THREAD_ID 1444u
#endif
#ifndef ERROR_NOT_ENOUGH_QUOTA
#define ERROR_NOT_ENOUGH_QUOTA 1816u
#endif

struct HWND__;
typedef HWND__* HWND;
typedef ULONG_PTR DWORD_PTR;

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};
typedef MSG* LPMSG;

// The header of a WM_NOTIFY notice: the control, its id and the notice code.
struct NMHDR {
    HWND hwndFrom;
    UINT_PTR idFrom;
    UINT code;
};

typedef void (*TIMERPROC)(HWND hwnd, UINT message, UINT_PTR idEvent, DWORD time);

// Message numbers.
inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_CREATE = 0x0001;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_MOVE = 0x0003;
inline constexpr UINT WM_SIZE = 0x0005;
inline constexpr UINT WM_ACTIVATE = 0x0006;
inline constexpr UINT WM_SETFOCUS = 0x0007;
inline constexpr UINT WM_KILLFOCUS = 0x0008;
inline constexpr UINT WM_ENABLE = 0x000A;
inline constexpr UINT WM_SETREDRAW = 0x000B;
inline constexpr UINT WM_SETTEXT = 0x000C;
inline constexpr UINT WM_GETTEXT = 0x000D;
inline constexpr UINT WM_GETTEXTLENGTH = 0x000E;
inline constexpr UINT WM_PAINT = 0x000F;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_QUERYENDSESSION = 0x0011;
inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_ERASEBKGND = 0x0014;
inline constexpr UINT WM_ENDSESSION = 0x0016;
inline constexpr UINT WM_SHOWWINDOW = 0x0018;
inline constexpr UINT WM_ACTIVATEAPP = 0x001C;
inline constexpr UINT WM_SETCURSOR = 0x0020;
inline constexpr UINT WM_GETMINMAXINFO = 0x0024;
inline constexpr UINT WM_DRAWITEM = 0x002B;
inline constexpr UINT WM_SETFONT = 0x0030;
inline constexpr UINT WM_GETFONT = 0x0031;
inline constexpr UINT WM_NOTIFY = 0x004E;
inline constexpr UINT WM_CONTEXTMENU = 0x007B;
inline constexpr UINT WM_NCCREATE = 0x0081;
inline constexpr UINT WM_NCDESTROY = 0x0082;
inline constexpr UINT WM_NCHITTEST = 0x0084;
inline constexpr UINT WM_NCPAINT = 0x0085;
inline constexpr UINT WM_NCLBUTTONDOWN = 0x00A1;
inline constexpr UINT WM_NCLBUTTONUP = 0x00A2;
inline constexpr UINT WM_NCLBUTTONDBLCLK = 0x00A3;
inline constexpr UINT WM_NCRBUTTONDOWN = 0x00A4;
inline constexpr UINT WM_NCRBUTTONUP = 0x00A5;
inline constexpr UINT WM_NCMBUTTONDOWN = 0x00A7;
inline constexpr UINT WM_KEYFIRST = 0x0100;
inline constexpr UINT WM_KEYDOWN = 0x0100;
inline constexpr UINT WM_KEYUP = 0x0101;
inline constexpr UINT WM_CHAR = 0x0102;
inline constexpr UINT WM_SYSKEYDOWN = 0x0104;
inline constexpr UINT WM_SYSKEYUP = 0x0105;
inline constexpr UINT WM_SYSCHAR = 0x0106;
inline constexpr UINT WM_KEYLAST = 0x0109;
inline constexpr UINT WM_COMMAND = 0x0111;
inline constexpr UINT WM_SYSCOMMAND = 0x0112;
inline constexpr UINT WM_TIMER = 0x0113;
inline constexpr UINT WM_HSCROLL = 0x0114;
inline constexpr UINT WM_VSCROLL = 0x0115;
inline constexpr UINT WM_INITMENUPOPUP = 0x0117;
inline constexpr UINT WM_CTLCOLORLISTBOX = 0x0134;
inline constexpr UINT WM_MOUSEFIRST = 0x0200;
inline constexpr UINT WM_MOUSEMOVE = 0x0200;
inline constexpr UINT WM_LBUTTONDOWN = 0x0201;
inline constexpr UINT WM_LBUTTONUP = 0x0202;
inline constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
inline constexpr UINT WM_RBUTTONDOWN = 0x0204;
inline constexpr UINT WM_RBUTTONUP = 0x0205;
inline constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
inline constexpr UINT WM_MBUTTONDOWN = 0x0207;
inline constexpr UINT WM_MBUTTONUP = 0x0208;
inline constexpr UINT WM_MBUTTONDBLCLK = 0x0209;
inline constexpr UINT WM_MOUSEWHEEL = 0x020A;
inline constexpr UINT WM_MOUSELAST = 0x020A;
inline constexpr UINT WM_POWERBROADCAST = 0x0218;
inline constexpr UINT WM_DROPFILES = 0x0233;
inline constexpr UINT WM_PRINT = 0x0317;
// The class library's own.
inline constexpr UINT WM_IDLEUPDATECMDUI = 0x0363;
inline constexpr UINT WM_INITIALUPDATE = 0x0364;
inline constexpr UINT WM_KICKIDLE = 0x036A;
inline constexpr UINT WM_USER = 0x0400;
inline constexpr UINT WM_APP = 0x8000;

// PeekMessage options.
inline constexpr UINT PM_NOREMOVE = 0x0000;
inline constexpr UINT PM_REMOVE = 0x0001;
inline constexpr UINT PM_NOYIELD = 0x0002;

// Message hooks of a thread. A WH_GETMESSAGE hook sees each message GetMessage or PeekMessage
// (with PM_REMOVE) takes from the queue, and each input message the window layer delivers, before
// it is dispatched (code HC_ACTION, wParam PM_REMOVE, lParam the MSG, which the hook may change);
// it passes it on with CallNextHookEx. Hooks are the calling thread's, newest first.
struct HHOOK__;
struct HINSTANCE__;
typedef HHOOK__* HHOOK;
typedef LRESULT (*HOOKPROC)(int code, WPARAM wParam, LPARAM lParam);
inline constexpr int WH_GETMESSAGE = 3;
inline constexpr int HC_ACTION = 0;
// Null for another kind or another thread than the caller's (ERROR_INVALID_PARAMETER).
HHOOK SetWindowsHookEx(int kind, HOOKPROC proc, HINSTANCE__* instance, DWORD threadId);
BOOL UnhookWindowsHookEx(HHOOK hook);
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam);
// Runs the thread's hooks over a message about to be dispatched.
void CallGetMessageHooks(MSG* msg);

// Input kinds of MsgWaitForMultipleObjects.
inline constexpr DWORD QS_KEY = 0x0001;
inline constexpr DWORD QS_MOUSEMOVE = 0x0002;
inline constexpr DWORD QS_MOUSEBUTTON = 0x0004;
inline constexpr DWORD QS_POSTMESSAGE = 0x0008;
inline constexpr DWORD QS_TIMER = 0x0010;
inline constexpr DWORD QS_PAINT = 0x0020;
inline constexpr DWORD QS_SENDMESSAGE = 0x0040;
inline constexpr DWORD QS_HOTKEY = 0x0080;
inline constexpr DWORD QS_ALLPOSTMESSAGE = 0x0100;
inline constexpr DWORD QS_MOUSE = QS_MOUSEMOVE | QS_MOUSEBUTTON;
inline constexpr DWORD QS_INPUT = QS_MOUSE | QS_KEY;
inline constexpr DWORD QS_ALLEVENTS = QS_INPUT | QS_POSTMESSAGE | QS_TIMER | QS_PAINT | QS_HOTKEY;
inline constexpr DWORD QS_ALLINPUT = QS_ALLEVENTS | QS_SENDMESSAGE;

// SendMessageTimeout options. A receiver counts as hung when, not waiting for messages, it has not
// looked at its queue for 5000 ms while a message waits there that long or while it is still in
// the handler of the sender's message.
inline constexpr UINT SMTO_NORMAL = 0x0000;
inline constexpr UINT SMTO_BLOCK = 0x0001;
inline constexpr UINT SMTO_ABORTIFHUNG = 0x0002;
inline constexpr UINT SMTO_NOTIMEOUTIFNOTHUNG = 0x0008;

// A window that receives messages. The thread that calls CreateMessageWindow owns it: only that
// thread dispatches its messages and may destroy it. DestroyWindow sends WM_DESTROY and
// WM_NCDESTROY, removes the handle and then calls PostNcDestroy, the one place where an object may
// delete itself. Deleting the object also removes its handle, without messages.
class CMessageWindow {
public:
    CMessageWindow() = default;
    virtual ~CMessageWindow();
    CMessageWindow(const CMessageWindow&) = delete;
    CMessageWindow& operator=(const CMessageWindow&) = delete;

    // FALSE when the object already has a window.
    BOOL CreateMessageWindow();
    BOOL DestroyWindow();
    HWND GetSafeHwnd() const { return m_hWnd; }
    // The object of a live window handle, or null.
    static CMessageWindow* FromHandle(HWND hwnd);

    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

    // The message procedure; the base answers every message with 0.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual void PostNcDestroy() {}
    // Called by DestroyWindow before WM_DESTROY, and after it while the handle still lives: a
    // window with owned or child windows destroys them there.
    virtual void DestroyOwnedWindows() {}
    virtual void DestroyChildWindows() {}

    HWND m_hWnd = nullptr;
};

BOOL IsWindow(HWND hwnd);
BOOL DestroyWindow(HWND hwnd);
// The id of the thread that owns the window (0 for none); the process id when asked.
DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId);

// Fails for a window that no longer exists (ERROR_INVALID_WINDOW_HANDLE) and for a full queue.
// A null window posts a thread message to the calling thread.
BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Fails (ERROR_INVALID_THREAD_ID) for a thread without a message queue.
BOOL PostThreadMessage(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Non-zero when the message was handled; 0 with ERROR_TIMEOUT when the time ran out or the
// receiver is hung and SMTO_ABORTIFHUNG is given. SMTO_BLOCK: the sender handles no sent messages
// while it waits.
LRESULT SendMessageTimeout(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeout,
                           DWORD_PTR* result);
void PostQuitMessage(int exitCode);

// Filters: a window (null for every message of the thread, (HWND)-1 for thread messages only) and
// an inclusive range of message numbers (0, 0 for all). WM_QUIT passes every filter.
// GetMessage: > 0 for a message, 0 for WM_QUIT, -1 for an invalid window filter.
BOOL GetMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax);
BOOL PeekMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags);
LRESULT DispatchMessage(const MSG* msg);
// Keyboard translation belongs to the window layer; here it translates nothing.
BOOL TranslateMessage(const MSG* msg);
// The time (GetTickCount) and the cursor position (screen x in the low word, y in the high word)
// of the message last retrieved by this thread.
LONG GetMessageTime();
DWORD GetMessagePos();
// For the window layer: an input message that it delivers directly counts as retrieved, and the
// cursor position that it last saw stamps the messages posted from now on.
void NoteRetrievedMessage(const MSG& msg);
void SetQueueCursorPos(POINT pt);

// Waits until one or all objects are signalled (WAIT_OBJECT_0 + i) or input of the given kinds is
// waiting in the queue (WAIT_OBJECT_0 + count); incoming sent messages are handled meanwhile.
// Input already waiting counts at once. With waitAll the objects are taken only all together.
DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds, DWORD wakeMask);

// Timers deliver WM_TIMER through the owner thread's queue (wParam the id, lParam the timer
// procedure); with a procedure, DispatchMessage calls it in place of the window. A null window
// makes a thread timer with a new id.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR idEvent, UINT elapse, TIMERPROC timerProc);
BOOL KillTimer(HWND hwnd, UINT_PTR idEvent);

// Called whenever a message is posted or sent to the calling thread's queue, or its timers change,
// on the thread that does so; the hook must not post, send or set the hook itself. An empty function removes it;
// once that returns, no call of the old hook is running.
void SetMessageQueueWakeHook(std::function<void()> hook);
// Milliseconds until the calling thread's next timer is due (0 when one is due), INFINITE for none.
DWORD GetQueueTimerDelay();
