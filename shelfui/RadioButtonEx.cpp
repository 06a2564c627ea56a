/*
 * Paints an owner-drawn button as a radio button and turns clicks and keys into a WM_COMMAND for
 * the parent. Input never changes the check state here: OnWndMsg posts the command, and the circle
 * changes only once SetCheck is called, which stores the state and invalidates the strip for
 * DrawItem. Focus changes invalidate the whole control instead, because the dotted frame lies
 * round the text, outside that strip. Create supplies the background that DrawItem fills with.
 */
#include "shelfui/RadioButtonEx.h"

#include "shelfui/RowPainting.h"
#include "shelfui/UiFont.h"

#include "platform/graphics/Brush.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Pen.h"
#include "platform/window/DC.h"

namespace {

constexpr gfx::ARGB kCircleColour = 0xFF707078;

} // namespace

CRadioButtonEx::~CRadioButtonEx() = default;

// The low four bits of a button style hold its type and must be cleared first: BS_RADIOBUTTON (4)
// combined with BS_OWNERDRAW (0xB) would give 0xF, another type. The background is stored before
// the window exists, so the first paint already has it.
BOOL CRadioButtonEx::Create(LPCWSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id, COLORREF background)
{
    m_background = background;
    m_backgroundBrush.CreateSolidBrush(background);
    return CButton::Create(text, (style & ~0xFu) | BS_OWNERDRAW | WS_CHILD, rect, parent, id);
}

void CRadioButtonEx::SetCheck(int state)
{
    m_check = state;
    InvalidateCircle();
}

void CRadioButtonEx::InvalidateCircle()
{
    // SetCheck may come before Create; the state is then just kept for the first paint.
    if (!m_hWnd)
        return;
    RECT client;
    GetClientRect(&client);
    RECT strip{client.left, client.top, client.left + kCircleStrip, client.bottom};
    InvalidateRect(&strip, TRUE);
}

// Posted, not sent, so the parent's handler runs after the current mouse or key message is
// finished. The notification code 0 is BN_CLICKED, so the parent sees an ordinary button click.
void CRadioButtonEx::PostCommand()
{
    if (CWnd* parent = GetParent())
        parent->PostMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), 0), reinterpret_cast<LPARAM>(m_hWnd));
}

void CRadioButtonEx::DrawItem(LPDRAWITEMSTRUCT item)
{
    CDC dc(item->hDC);
    const RECT& r = item->rcItem;
    const float top = static_cast<float>(r.top);
    const float height = static_cast<float>(r.bottom - r.top);
    const RECT strip{r.left, r.top, r.left + kCircleStrip, r.bottom};
    const RECT text{strip.right, r.top, r.right, r.bottom};
    dc.FillSolidRect(strip, m_background);
    if (gfx::Graphics* graphics = dc.GetGraphics()) {
        graphics->SetSmoothingMode(gfx::SmoothingMode::HighQuality);
        // Centres a circle of 10 in the strip of 15, 2.5 from the left, and lifts it by one pixel:
        // in a row 20 high it starts 4 below the top.
        const gfx::RectF circle{static_cast<float>(r.left) + (kCircleStrip - 10) * 0.5f,
                                top + (height - 10.0f) * 0.5f - 1.0f, 10.0f, 10.0f};
        graphics->DrawEllipse(gfx::Pen(kCircleColour, 1.0f), circle);
        // Only 1 draws the dot, inset by 2 on each side and so 6 across; other values leave the
        // circle empty.
        if (m_check == 1)
            graphics->FillEllipse(gfx::SolidBrush(kCircleColour),
                                  gfx::RectF{circle.x + 2, circle.y + 2, circle.width - 4, circle.height - 4});
        graphics->SetSmoothingMode(gfx::SmoothingMode::None);
    }
    dc.FillSolidRect(text, m_background);
    // SetTextColor returns the previous colour, so setting 0 and restoring at once reads the
    // colour already chosen for this device context.
    const COLORREF colour = ::SetTextColor(item->hDC, 0);
    ::SetTextColor(item->hDC, colour);
    const auto font = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT));
    if (std::shared_ptr<gfx::Font> drawing = DrawingFontOf(font ? CFont::FromHandle(font) : nullptr)) {
        const std::u16string caption = GetWindowText();
        RowPainting::Text(
            &dc, caption.c_str(),
            gfx::RectF{static_cast<float>(text.left), top, static_cast<float>(text.right - text.left), height},
            *drawing, colour, gfx::StringAlignment::Near);
    }
    if (::GetFocus() == m_hWnd) {
        if (gfx::Graphics* graphics = dc.GetGraphics()) {
            gfx::Pen dotted(RowPainting::Opaque(colour), 1.0f);
            dotted.SetDashPattern({1.0f, 1.0f});
            // One less in width and height, because an outline's right and bottom edges are drawn
            // at x + width and y + height and would otherwise fall outside the control.
            graphics->DrawRectangle(dotted, gfx::RectF{static_cast<float>(text.left), top,
                                                       static_cast<float>(text.right - text.left - 1), height - 1});
        }
    }
    // The device context belongs to whoever sent the draw request, so the wrapper gives it up
    // before it is destroyed.
    dc.Detach();
}

BOOL CRadioButtonEx::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    *result = 0;
    switch (message) {
    case WM_SETFOCUS:
        InvalidateRect(nullptr, TRUE);
        return CButton::OnWndMsg(message, wParam, lParam, result);
    case WM_KILLFOCUS:
        InvalidateRect(nullptr, TRUE);
        return CButton::OnWndMsg(message, wParam, lParam, result);
    // The base class does not see the press, so the focus has to be set here and its own click
    // handling sends no second command.
    case WM_LBUTTONDOWN:
        InvalidateCircle();
        SetFocus();
        PostCommand();
        return TRUE;
    // Swallowed so that the base class does not act on half a click. A double click therefore
    // posts one command, from its first press.
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
        return TRUE;
    case WM_KEYDOWN:
        if (wParam == VK_SPACE || wParam == VK_RETURN)
            PostCommand();
        // Other keys end here too and never reach the base class.
        return TRUE;
    default:
        return CButton::OnWndMsg(message, wParam, lParam, result);
    }
}
