// Key forwarding and the owner-drawn list button.
#include "reader/TableButton.h"

#include "platform/graphics/Graphics.h"
#include "platform/window/DocView.h"

// Passes keystrokes and focus changes on a pane's buttons to other windows. A key is posted to the
// active view of the top-level frame and gets no default handling, so it is dropped when there is
// no such frame or view. Gaining or losing the focus sets m_hasFocus and m_focusTaker, which
// DrawItem reads with the item state to pick an image and to refresh the button that took over.
void CThroughKeyButton::OnKeyDown(UINT key, UINT repeat, UINT flags)
{
    auto* frame = dynamic_cast<CFrameWnd*>(GetTopLevelParent());
    CView* view = frame != nullptr ? frame->GetActiveView() : nullptr;
    if (view != nullptr)
        view->PostMessage(WM_KEYDOWN, key, static_cast<LPARAM>(repeat | (flags << 16)));
}

BOOL CTableButton::Create(LPCWSTR windowName, const RECT& rect, CWnd* parent, UINT id)
{
    return CButton::Create(windowName, WS_CHILD | BS_OWNERDRAW, rect, parent, id);
}

void CTableButton::SetImages(const gfx::Bitmap* normal, const gfx::Bitmap* focused, const gfx::Bitmap* pressed)
{
    m_normal = normal;
    m_focused = focused;
    m_pressed = pressed;
    if (m_hWnd != nullptr)
        Invalidate(FALSE);
}

void CTableButton::DrawItem(LPDRAWITEMSTRUCT item)
{
    const gfx::Bitmap* image = m_normal;
    // Pressed wins over focused, and the focused image needs both the item state and m_hasFocus.
    // Only a plain redraw invalidates the focus taker.
    if ((item->itemState & ODS_SELECTED) != 0) {
        image = m_pressed;
    } else if ((item->itemState & ODS_FOCUS) != 0 && m_hasFocus) {
        image = m_focused;
    } else if (m_focusTaker != nullptr && ::IsWindow(m_focusTaker)) {
        ::InvalidateRect(m_focusTaker, nullptr, FALSE);
    }
    gfx::Graphics* graphics = GetDCGraphics(item->hDC);
    if (image == nullptr || graphics == nullptr)
        return;
    const float w = static_cast<float>(image->Width()), h = static_cast<float>(image->Height());
    graphics->DrawImage(*image, gfx::RectF{0, 0, w, h}, gfx::RectF{0, 0, w, h});
}

void CTableButton::OnSetFocus(CWnd*)
{
    ::SetWindowPos(m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOREDRAW | SWP_NOACTIVATE);
    m_hasFocus = TRUE;
    Invalidate(FALSE);
    if (CWnd* parent = GetParent())
        parent->PostMessage(WM_COMMAND, ID_TABLEBUTTON_FOCUS, reinterpret_cast<LPARAM>(m_hWnd));
    Default();
}

void CTableButton::OnKillFocus(CWnd* newWnd)
{
    Default();
    m_focusTaker = dynamic_cast<CTableButton*>(newWnd) != nullptr ? newWnd->m_hWnd : nullptr;
    m_hasFocus = FALSE;
}

void CTableButton::OnLButtonDown(UINT, CPoint)
{
    // Taking the focus first queues the focus notice ahead of any command that the default click
    // handling causes.
    SetFocus();
    Default();
}

void CTableButton::OnContextMenu(CWnd*, CPoint point)
{
    if (CWnd* parent = GetParent()) {
        // The focus notice goes first because the context command carries only the point, not the
        // button.
        parent->PostMessage(WM_COMMAND, ID_TABLEBUTTON_FOCUS, reinterpret_cast<LPARAM>(m_hWnd));
        parent->PostMessage(WM_COMMAND, ID_TABLEBUTTON_CONTEXT, MAKELPARAM(point.x, point.y));
    }
}
