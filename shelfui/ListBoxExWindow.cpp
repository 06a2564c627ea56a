/*
 * Puts a list on a real Windows list box and adds the parts of CListBoxEx that need a window:
 * creation, hit tests and drag pictures. Each row pointer is the item data of its list box item,
 * and the system's draw and delete requests hand it back. OnWndMsg sends input to the listener and
 * private messages to the list, both reached through the owner. The window object is therefore
 * attached to its list before the system window is created.
 */
#include "shelfui/ListBoxExWindow.h"

#include "shelfui/DragImageDrawing.h"
#include "shelfui/ListItem.h"
#include "shelfui/RowPainting.h"

#include "platform/window/DC.h"

#include <algorithm>

namespace {

// The hit-test code of the vertical scroll bar: a press on the list's frame counts as one there.
constexpr int kHitVerticalScroll = 7;

CListBoxExListener* ListenerOf(CListBoxEx* list) { return list ? list->GetListener() : nullptr; }

} // namespace

CListBoxExWindow::CListBoxExWindow(int rowHeight, COLORREF background)
    : m_rowHeight(rowHeight),
      m_background(background)
{
    m_backgroundBrush.CreateSolidBrush(background);
}

CListBoxExWindow::~CListBoxExWindow()
{
    // Destroyed here, while this class's overrides are still in place, so that the delete requests
    // for the remaining items reach DeleteItem and their rows are freed.
    if (m_hWnd)
        DestroyWindow();
}

int CListBoxExWindow::InsertRow(int index, CListItem* row)
{
    // The styles added by Create include owner drawing but not LBS_HASSTRINGS, so the list box
    // keeps this pointer as item data and does not read it as text. Both LB_ERR and LB_ERRSPACE
    // are negative and become -1.
    const int at = InsertString(index, reinterpret_cast<LPCWSTR>(row));
    return at < 0 ? -1 : at;
}

int CListBoxExWindow::DeleteRow(int index)
{
    if (index < 0)
        return -1;
    const int left = DeleteString(static_cast<UINT>(index));
    return left < 0 ? -1 : left;
}

void CListBoxExWindow::DeleteAllRows()
{
    // The list also calls this when it changes its control or goes away, and by then there may be
    // no window.
    if (m_hWnd)
        ResetContent();
}

CListItem* CListBoxExWindow::GetRow(int index) const
{
    // For a bad index the list box answers LB_ERR, which would otherwise be taken for a row
    // pointer.
    if (index < 0 || index >= GetCount())
        return nullptr;
    return static_cast<CListItem*>(GetItemDataPtr(index));
}

int CListBoxExWindow::GetClientHeight() const
{
    RECT client;
    GetClientRect(&client);
    return client.bottom - client.top;
}

BOOL CListBoxExWindow::SetRowHeight(int height)
{
    // Without a window the height is only stored, for MeasureItem to report later. In a list box
    // with fixed rows, setting index 0 sets the height of every row.
    if (m_hWnd && SetItemHeight(0, static_cast<UINT>(height & 0xFFFF)) == LB_ERR)
        return FALSE;
    m_rowHeight = height;
    return TRUE;
}

void CListBoxExWindow::RedrawRow(int index)
{
    RECT rect;
    if (GetItemRect(index, &rect) != LB_ERR)
        RedrawWindow(&rect, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
}

void CListBoxExWindow::RedrawAll() { RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE); }

BOOL CListBoxExWindow::HasFocus() const { return m_hWnd && ::GetFocus() == m_hWnd; }

void CListBoxExWindow::DrawItem(LPDRAWITEMSTRUCT item)
{
    auto* row = reinterpret_cast<CListItem*>(item->itemData);
    if (!row)
        return;
    const RECT& r = item->rcItem;
    CDC target(item->hDC);
    // The row draws in its own coordinates: an item from y 50 to 75 is drawn from 0 to 25.
    RowPainting::PaintOffscreen(&target, r, [&](CDC* dc) { row->Draw(0, 0, r.right - r.left, r.bottom - r.top, dc); });
    // The HDC belongs to the draw request, so the wrapper lets go of it before it is destroyed.
    target.Detach();
}

void CListBoxExWindow::MeasureItem(LPMEASUREITEMSTRUCT item) { item->itemHeight = static_cast<UINT>(m_rowHeight); }

void CListBoxExWindow::DeleteItem(LPDELETEITEMSTRUCT item)
{
    // Single deletions, a reset and the window's destruction all end here, so a row must not be
    // freed anywhere else as well.
    ItemDeleted(reinterpret_cast<CListItem*>(item->itemData));
}

void CListBoxExWindow::EraseBelowRows(HDC dc)
{
    RECT client;
    GetClientRect(&client);
    // Four rows of 25 pixels in a client 180 high leave 100 to 180 to fill. The rows paint their
    // own background, so erasing under them would only flicker.
    const int rows = GetCount() * m_rowHeight;
    if (rows >= client.bottom)
        return;
    RECT below{client.left, rows, client.right, client.bottom};
    ::FillRect(dc, &below, m_backgroundBrush);
}

BOOL CListBoxExWindow::PreTranslateMessage(MSG* msg)
{
    if (msg->message == WM_KEYDOWN && msg->hwnd == m_hWnd) {
        if (msg->wParam == VK_ESCAPE || msg->wParam == VK_RETURN) {
            // A message reported as handled is not translated or dispatched by the message loop,
            // so both are done here; without the translation the key's WM_CHAR would be missing.
            TranslateMessage(msg);
            DispatchMessage(msg);
            return TRUE;
        }
        if (msg->wParam == VK_TAB && ::GetCapture() == m_hWnd)
            return TRUE;
    }
    return CListBox::PreTranslateMessage(msg);
}

LRESULT CListBoxExWindow::OnNcHitTest(CPoint point)
{
    RECT window;
    GetWindowRect(&window);
    RECT client;
    GetClientRect(&client);
    // The point and the window rectangle are in screen coordinates, so the client rectangle has to
    // be converted before the comparison.
    ClientToScreen(&client);
    if (PtInRect(&window, point) && !PtInRect(&client, point))
        return kHitVerticalScroll;
    return CListBox::OnNcHitTest(point);
}

BOOL CListBoxExWindow::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    CListBoxEx* list = GetListOwner();
    CListBoxExListener* listener = ListenerOf(list);
    // These are decoded for every message, but their meaning varies: for key and character
    // messages flags holds the key or character, and for the wheel and the context menu the point
    // is in screen coordinates.
    const UINT flags = static_cast<UINT>(wParam);
    const CPoint point(lParam);
    *result = 0;
    switch (message) {
    case UM_LIST_NOTIFY:
    case UM_LIST_ENUM_SELECTED:
    case UM_LIST_INSERT_ITEMS:
        if (list)
            list->HandleListMessage(message, wParam, lParam, result);
        return TRUE;
    case WM_ERASEBKGND:
        // Returning TRUE as the result tells the system that the background is done, so it is not
        // erased again.
        EraseBelowRows(reinterpret_cast<HDC>(wParam));
        *result = TRUE;
        return TRUE;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        if (list)
            list->FocusChanged(message == WM_SETFOCUS, CWnd::FromHandle(reinterpret_cast<HWND>(wParam)));
        return TRUE;
    case WM_LBUTTONDOWN:
        if (listener)
            listener->OnLButtonDown(flags, point);
        return TRUE;
    case WM_LBUTTONUP:
        if (listener)
            listener->OnLButtonUp(flags, point);
        return TRUE;
    case WM_RBUTTONDOWN:
        if (listener)
            listener->OnRButtonDown(flags, point);
        return TRUE;
    case WM_RBUTTONUP:
        if (listener)
            listener->OnRButtonUp(flags, point);
        return TRUE;
    case WM_MOUSEMOVE:
        if (listener)
            listener->OnMouseMove(flags, point);
        return TRUE;
    case WM_LBUTTONDBLCLK:
        if (listener)
            listener->OnLButtonDblClk(flags, point);
        return TRUE;
    case WM_MOUSEWHEEL:
        *result = listener ? listener->OnMouseWheel(GET_KEYSTATE_WPARAM(wParam),
                                                    static_cast<short>(GET_WHEEL_DELTA_WPARAM(wParam)), point)
                           : TRUE;
        return TRUE;
    case WM_KEYDOWN:
        if (listener)
            listener->OnKeyDown(flags, LOWORD(static_cast<DWORD>(lParam)), HIWORD(static_cast<DWORD>(lParam)));
        return TRUE;
    case WM_KEYUP:
        if (listener)
            listener->OnKeyUp(flags, LOWORD(static_cast<DWORD>(lParam)), HIWORD(static_cast<DWORD>(lParam)));
        return TRUE;
    case WM_CHAR:
        if (listener)
            listener->OnChar(flags, LOWORD(static_cast<DWORD>(lParam)), HIWORD(static_cast<DWORD>(lParam)));
        return TRUE;
    case WM_CONTEXTMENU:
        if (listener)
            listener->OnContextMenu(CWnd::FromHandle(reinterpret_cast<HWND>(wParam)), point);
        return TRUE;
    default:
        return CListBox::OnWndMsg(message, wParam, lParam, result);
    }
}

// ---- The list's window ----

BOOL CListBoxEx::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id, int rowHeight, COLORREF background)
{
    constexpr DWORD kListStyle =
        WS_CLIPCHILDREN | WS_VSCROLL | LBS_DISABLENOSCROLL | LBS_OWNERDRAWFIXED | LBS_MULTIPLESEL;
    if (rowHeight < 1)
        return FALSE;
    auto window = std::make_unique<CListBoxExWindow>(rowHeight, background);
    CListBoxExWindow* made = window.get();
    // Attached first, so that messages arriving during creation already find their owner. The
    // previous control and its rows are gone from here on, even if creation fails.
    AttachControl(std::move(window), rowHeight);
    if (!made->CListBox::Create(style | kListStyle, rect, parent, id)) {
        m_control.reset();
        return FALSE;
    }
    // AttachControl ran before the window existed and only stored the height; this call sets it in
    // the list box itself.
    made->SetRowHeight(rowHeight);
    // Borrowed from m_control and set only after creation succeeded, so a non-null m_window means
    // that the window was made.
    m_window = made;
    return TRUE;
}

BOOL CListBoxEx::PtInClient(POINT clientPoint) const
{
    // Without a window the control's height bounds the client area, its width is open.
    if (!m_window)
        return clientPoint.x >= 0 && clientPoint.y >= 0 && clientPoint.y < m_control->GetClientHeight();
    RECT client;
    m_window->GetClientRect(&client);
    return PtInRect(&client, clientPoint);
}

LRESULT CListBoxEx::CallDefault() { return m_window ? m_window->Default() : 0; }

CWnd* CListBoxEx::GetWindow() const { return m_window; }

CDragImageDrawing* CListBoxEx::CreateDragImage(POINT* origin)
{
    if (!m_window)
        return nullptr;
    POINT cursor;
    GetCursorPos(&cursor);
    m_window->ScreenToClient(&cursor);
    return CreateDragImageAt(cursor, origin);
}

CDragImageDrawing* CListBoxEx::CreateDragImageAt(POINT clientPoint, POINT* origin)
{
    constexpr int kReach = 7;
    const int count = GetCount();
    if (!m_window || count == 0 || clientPoint.y < 0)
        return nullptr;
    const int top = GetTopIndex();
    const int hit = std::min(count - 1, top + clientPoint.y / m_rowHeight);
    // With top 10, height 25 and y = 60 the hit row is 12, and the range starts as 5 to 19. If 8
    // and 14 are the outermost selected rows in it, it shrinks to 8 to 14: seven rows, 175 pixels.
    // Neither loop passes the hit row, so at least one row remains.
    int first = std::max(0, hit - kReach);
    while (first < hit && !IsItemSelected(first))
        ++first;
    int last = std::min(count - 1, hit + kReach);
    while (last > hit && !IsItemSelected(last))
        --last;
    RECT row;
    if (m_window->GetItemRect(first, &row) == LB_ERR)
        return nullptr;
    const int width = row.right - row.left;
    const int height = (last - first + 1) * m_rowHeight;
    if (origin)
        *origin = POINT{row.left, row.top};

    CDC memory;
    CBitmap picture;
    if (!memory.CreateCompatibleDC(nullptr) || !picture.CreateCompatibleBitmap(&memory, width, height))
        return nullptr;
    CBitmap* old = memory.SelectObject(&picture);
    memory.FillSolidRect(RECT{0, 0, width, height}, 0xFFFFFF);
    // Unselected rows inside the range stay white but keep their place, so the picture has the
    // same spacing as the list.
    for (int i = first; i <= last; ++i)
        if (CListItem* item = GetItem(i); item && item->IsSelected())
            item->DrawPlain(0, (i - first) * m_rowHeight, width, (i - first + 1) * m_rowHeight, &memory);
    // A bitmap can be selected into only one DC at a time, so it is released before the image
    // takes it.
    memory.SelectObject(old);
    auto* image = new CDragImageDrawing;
    image->Create(width, height, 1, 1, 1);
    image->SetImage(&picture, 0xFFFFFF);
    return image;
}
