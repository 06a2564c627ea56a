/*
 * Answers the list controller's questions about keys, pointer and capture with direct Win32 calls,
 * and its requests to the user with modal dialogs or calls passed on. Calls about a list first
 * look up that list's window; without one they do nothing or return a plain point. Nothing is
 * stored here, so each answer holds only for the moment of the call. The wait cursor calls have to
 * be paired by the caller.
 */
#include "shelfui/BookListWindowInput.h"

#include "shelfui/BookManagementController.h"
#include "shelfui/ConfirmDialogs.h"

#include "app/AppEnvironment.h"

#include "platform/Message.h"
#include "platform/TextConv.h"
#include "platform/window/Desktop.h"
#include "platform/window/MessageBox.h"
#include "platform/window/WinApp.h"
#include "platform/window/Window.h"
#include "platform/window/Wnd.h"

namespace {

HWND ListWindow(CListBoxEx* list)
{
    CWnd* window = list ? list->GetWindow() : nullptr;
    return window ? window->m_hWnd : nullptr;
}

} // namespace

// The high bit of GetKeyState means the key is down; the low bit is the toggle state and is masked
// away.
BOOL CBookListWindowInput::IsControlDown() { return (GetKeyState(VK_CONTROL) & 0x8000) != 0; }

BOOL CBookListWindowInput::IsShiftDown() { return (GetKeyState(VK_SHIFT) & 0x8000) != 0; }

void CBookListWindowInput::BeginWaitCursor() { AfxDoWaitCursor(1); }

void CBookListWindowInput::EndWaitCursor() { AfxDoWaitCursor(-1); }

POINT CBookListWindowInput::GetPointerPos()
{
    POINT point{0, 0};
    ::GetCursorPos(&point);
    return point;
}

void CBookListWindowInput::SetPointerPos(POINT point) { ::SetCursorPos(point.x, point.y); }

POINT CBookListWindowInput::ListClientToScreen(CListBoxEx* list, POINT point)
{
    if (HWND hwnd = ListWindow(list))
        ::ClientToScreen(hwnd, &point);
    return point;
}

POINT CBookListWindowInput::ListScreenToClient(CListBoxEx* list, POINT point)
{
    if (HWND hwnd = ListWindow(list))
        ::ScreenToClient(hwnd, &point);
    return point;
}

void CBookListWindowInput::CaptureMouse(CListBoxEx* list)
{
    if (CWnd* window = list ? list->GetWindow() : nullptr)
        window->SetCapture();
}

void CBookListWindowInput::ReleaseMouse(CListBoxEx* list)
{
    // ReleaseCapture frees the capture whichever window of the thread holds it, so it is called
    // only while this list is the holder.
    if (CWnd* window = list ? list->GetWindow() : nullptr; window && CWnd::GetCapture() == window)
        ::ReleaseCapture();
}

void CBookListWindowInput::SetDragCursor(POINT screenPoint)
{
    // Without a main window the point counts as outside. PtInRect leaves out the right and bottom
    // edges: with right at 800, x = 799 is inside and 800 is not.
    BOOL inside = FALSE;
    if (CWnd* frame = AfxGetMainWnd()) {
        RECT rect;
        frame->GetWindowRect(&rect);
        inside = PtInRect(&rect, screenPoint);
    }
    ::SetCursor(LoadCursor(nullptr, inside ? IDC_ARROW : IDC_NO));
}

void CBookListWindowInput::PostClick(CListBoxEx* list, POINT point)
{
    // Posted, not sent: the press is handled when the message loop reaches it, after the current
    // handler has returned.
    if (HWND hwnd = ListWindow(list))
        ::PostMessage(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(point.x, point.y));
}

void CBookListWindowInput::DispatchPendingMouse()
{
    MSG msg;
    CWnd* focus = CWnd::GetFocus();
    // PeekMessage does not wait, so with no focus window or no mouse message queued this returns
    // at once.
    if (focus && ::PeekMessage(&msg, focus->m_hWnd, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE))
        ::DispatchMessage(&msg);
}

POINT CBookListWindowInput::GetListCentre(CListBoxEx* list)
{
    POINT centre{0, 0};
    if (HWND hwnd = ListWindow(list)) {
        RECT client;
        list->GetWindow()->GetClientRect(&client);
        // The centre is computed in client coordinates, a 200 by 101 client giving (100, 50), and
        // only then moved to the screen.
        centre = {(client.right - client.left) / 2, (client.bottom - client.top) / 2};
        ::ClientToScreen(hwnd, &centre);
    }
    return centre;
}

void CBookListWindowUser::ShowMessage(const char* text, UINT icon)
{
    AfxMessageBox(Utf8ToUtf16(text).c_str(), MB_OK | icon);
}

int CBookListWindowUser::ConfirmRemove(UINT templateId, CBookShelf** shelfSlot)
{
    CRemoveConfirmDlg dialog(templateId, MB_ICONEXCLAMATION, shelfSlot);
    return static_cast<int>(dialog.DoModal());
}

int CBookListWindowUser::ChooseRemoveMethod(int* choice, BOOL categoryOnly, BOOL books, BOOL categoryAndBooks)
{
    CRemoveTagSelection dialog(choice, nullptr, categoryOnly, books, categoryAndBooks);
    return static_cast<int>(dialog.DoModal());
}

BOOL CBookListWindowUser::OpenBook(tag_MgrContentsTbl* record, CBookShelf* shelf, CKVFBookmark* startAt)
{
    return CAppEnvironment::Instance()->OpenBook(record, shelf, startAt);
}

void CBookListWindowUser::RunShelfOperation(CBookManagementController* controller, int code)
{
    controller->RunShelfOperation(code);
}
