/*
 * Shows a text panel that disables its owner for as long as its window exists. The work hangs on
 * the order of window messages: WM_NCCREATE finds and disables the owner, WM_CREATE sets the font,
 * sizes and centres, and WM_NCDESTROY enables the owner again. All three share m_owner.
 */
#include "ui/StaticMessage.h"

#include "platform/CString.h"
#include "platform/TextConv.h"
#include "platform/window/Gdi.h"

// Destroyed here, while the object is still a CStaticMessage: from the base destructor
// WM_NCDESTROY would miss this class's WindowProc and the owner would stay disabled.
CStaticMessage::~CStaticMessage() { DestroyWindow(); }

BOOL CStaticMessage::Create(LPCWSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    RegisterStandardControls();
    if (style & WS_CHILD)
        return CreateEx(0, WC_STATIC, text, style, rect, parent, id);
    // A pop-up has no control id, so id is used for children only.
    return CreateEx(0, WC_STATIC, text, style, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                    parent != nullptr ? parent->m_hWnd : nullptr, nullptr);
}

BOOL CStaticMessage::CreateFromString(UINT stringId, DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    CString text;
    text.LoadString(stringId);
    return Create(Utf8ToUtf16(text.str()).c_str(), style, rect, parent, id);
}

void CStaticMessage::FitToText(const std::u16string& text, int width, int height)
{
    SIZE measured{0, 0};
    {
        CClientDC dc(this);
        HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessage(WM_GETFONT));
        // The text must be measured in the font it is drawn with, or the width would not match.
        HGDIOBJ old = ::SelectObject(dc.m_hDC, font != nullptr ? font : GetStockObject(DEFAULT_GUI_FONT));
        GetTextExtentPoint32(dc.m_hDC, text.c_str(), static_cast<int>(text.size()), &measured);
        ::SelectObject(dc.m_hDC, old);
    }
    const int cx = width > 0 ? width : measured.cx;
    // A text measuring 120 by 13 with no size given makes a panel of 120 by 39.
    const int cy = (height > 0 ? height : measured.cy) * 3;
    SetWindowPos(nullptr, 0, 0, cx, cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    CenterWindow(m_owner != nullptr ? CWnd::FromHandle(m_owner) : nullptr);
}

LRESULT CStaticMessage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_NCCREATE: {
        LRESULT created = CStatic::WindowProc(message, wParam, lParam);
        if (created) {
            const auto* cs = reinterpret_cast<const CREATESTRUCT*>(lParam);
            HWND owner = (cs->style & WS_CHILD) ? nullptr : ::GetWindow(m_hWnd, GW_OWNER);
            m_owner = owner != nullptr ? owner : ::GetParent(m_hWnd);
            // The creation data is the last resort when the window itself reports neither owner
            // nor parent.
            if (m_owner == nullptr)
                m_owner = cs->hwndParent;
            if (m_owner != nullptr) {
                ::EnableWindow(m_owner, FALSE);
                ::UpdateWindow(m_owner);
            }
        }
        return created;
    }
    case WM_CREATE: {
        // On -1 the system destroys the window, and WM_NCDESTROY then enables the owner.
        if (CStatic::WindowProc(message, wParam, lParam) == -1)
            return -1;
        // Comes before FitToText, which asks the window for its font.
        SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
        const auto* cs = reinterpret_cast<const CREATESTRUCT*>(lParam);
        const std::u16string text = GetWindowText();
        if (!text.empty() && (cs->cx <= 0 || cs->cy <= 0))
            FitToText(text, cs->cx, cs->cy);
        CenterWindow(m_owner != nullptr ? CWnd::FromHandle(m_owner) : nullptr);
        if (cs->style & WS_VISIBLE) {
            ShowWindow(SW_SHOW);
            UpdateWindow();
        }
        return 0;
    }
    case WM_SETTEXT: {
        CRect rect;
        GetWindowRect(&rect);
        // Fits to the incoming text, since the window still holds the old one; a panel that
        // already has a size keeps it.
        if (lParam != 0 && (rect.Width() <= 0 || rect.Height() <= 0))
            FitToText(reinterpret_cast<LPCWSTR>(lParam), rect.Width(), rect.Height());
        return CStatic::WindowProc(message, wParam, lParam);
    }
    case WM_NCDESTROY: {
        HWND owner = m_owner;
        m_owner = nullptr;
        // The owner may have been destroyed first.
        if (owner != nullptr && ::IsWindow(owner)) {
            ::EnableWindow(owner, TRUE);
            ::UpdateWindow(owner);
        }
        return CStatic::WindowProc(message, wParam, lParam);
    }
    default:
        return CStatic::WindowProc(message, wParam, lParam);
    }
}
