/*
 * Draws static text through GDI+ instead of the system control. PreCreateWindow records the
 * requested style and swaps a text kind for SS_OWNERDRAW, so WM_DRAWITEM comes back through
 * OnChildNotify to DrawItem. DrawItem takes kind and format from the recorded style, because the
 * window's own style no longer tells them. ReplaceDlgItem brings an existing dialog item onto the
 * same path by making it anew.
 */
#include "ui/StaticPlus.h"

#include "platform/graphics/Brush.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/LogFont.h"
#include "platform/window/Font.h"
#include "platform/window/Gdi.h"

namespace NMFCContorolsEnhancedByGdiPlus {

namespace {

// Kinds are numbers, not flags, so they are compared whole after masking: SS_ICON is 3, which is
// also SS_CENTER (1) and SS_RIGHT (2) combined.
constexpr DWORD kKindMask = SS_TYPEMASK;

} // namespace

bool CStaticPlus::IsTextKind(DWORD style)
{
    switch (style & kKindMask) {
    case SS_LEFT:
    case SS_CENTER:
    case SS_RIGHT:
    case SS_SIMPLE:
    case SS_LEFTNOWORDWRAP:
        return true;
    default:
        return false;
    }
}

// The old kind is cleared before the new one is set: SS_CENTER with SS_NOPREFIX, 0x81, becomes
// 0x8D. Merely adding SS_OWNERDRAW (0xD) to SS_RIGHT (2) would give 0xF, another kind altogether.
DWORD CStaticPlus::OwnerDrawStyle(DWORD style)
{
    return IsTextKind(style) ? (style & ~kKindMask) | SS_OWNERDRAW : style;
}

gfx::StringFormat CStaticPlus::FormatFor(DWORD style, DWORD exStyle)
{
    const DWORD kind = style & kKindMask;
    gfx::StringFormat format;
    format.SetAlignment(kind == SS_CENTER  ? gfx::StringAlignment::Center
                        : kind == SS_RIGHT ? gfx::StringAlignment::Far
                                           : gfx::StringAlignment::Near);
    format.SetLineAlignment((style & SS_CENTERIMAGE) ? gfx::StringAlignment::Center : gfx::StringAlignment::Near);
    format.SetHotkeyPrefix((style & SS_NOPREFIX) ? gfx::HotkeyPrefix::None : gfx::HotkeyPrefix::Show);
    // Also a value rather than flags: SS_WORDELLIPSIS has the bits of both other ellipsis styles,
    // so testing single bits would confuse them.
    const DWORD ellipsis = style & SS_ELLIPSISMASK;
    format.SetTrimming(ellipsis == SS_ENDELLIPSIS    ? gfx::StringTrimming::EllipsisCharacter
                       : ellipsis == SS_PATHELLIPSIS ? gfx::StringTrimming::EllipsisPath
                       : ellipsis == SS_WORDELLIPSIS ? gfx::StringTrimming::EllipsisWord
                                                     : gfx::StringTrimming::Character);
    if (kind == SS_SIMPLE || kind == SS_LEFTNOWORDWRAP || (style & SS_CENTERIMAGE))
        format.SetFormatFlags(format.GetFormatFlags() | gfx::StringFormat::NoWrap);
    // With right-to-left reading, Near means the right edge, so the alignment chosen above flips
    // with it.
    if (exStyle & WS_EX_RTLREADING)
        format.SetFormatFlags(format.GetFormatFlags() | gfx::StringFormat::DirectionRightToLeft);
    return format;
}

BOOL CStaticPlus::PreCreateWindow(CREATESTRUCT& cs)
{
    // Has to be saved before the swap on the next line; DrawItem depends on it for the life of the
    // control.
    m_keptStyle = static_cast<DWORD>(cs.style);
    cs.style = static_cast<LONG>(OwnerDrawStyle(m_keptStyle));
    return CStatic::PreCreateWindow(cs);
}

BOOL CStaticPlus::ReplaceDlgItem(UINT id, CWnd* parent)
{
    if (parent == nullptr)
        return FALSE;
    HWND item = ::GetDlgItem(parent->m_hWnd, static_cast<int>(id));
    if (item == nullptr)
        return FALSE;
    // Everything the new control needs is read from the old item while it still exists. If
    // CreateEx fails further down, the old item is already gone.
    const DWORD style = GetWindowStyle(item);
    const DWORD exStyle = GetWindowExStyle(item);
    CRect rect;
    ::GetWindowRect(item, &rect);
    ::ScreenToClient(parent->m_hWnd, reinterpret_cast<POINT*>(&rect.left));
    ::ScreenToClient(parent->m_hWnd, reinterpret_cast<POINT*>(&rect.right));
    CWnd* itemWnd = CWnd::FromHandle(item);
    const std::u16string text = itemWnd->GetWindowText();
    const auto font = static_cast<WPARAM>(::SendMessage(item, WM_GETFONT, 0, 0));
    // The neighbour just before the item in the z-order, which dialogs follow for tabbing; null
    // means the item was first, hence HWND_TOP below.
    HWND after = ::GetWindow(item, GW_HWNDPREV);
    ::DestroyWindow(item);
    RegisterStandardControls();
    if (!CreateEx(exStyle, WC_STATIC, text.c_str(), style, rect, parent, id))
        return FALSE;
    // A new control starts without the dialog's font. The handle outlives the old item, as a
    // static control does not own the font it is given.
    SendMessage(WM_SETFONT, font, FALSE);
    // Keep the item's place in the tab order.
    ::SetWindowPos(m_hWnd, after != nullptr ? after : HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    return TRUE;
}

BOOL CStaticPlus::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message != WM_DRAWITEM)
        return CStatic::OnChildNotify(message, wParam, lParam, result);
    DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
    // TRUE is the answer to WM_DRAWITEM; the return value separately reports the notice as
    // handled.
    if (result != nullptr)
        *result = TRUE;
    return TRUE;
}

void CStaticPlus::DrawItem(LPDRAWITEMSTRUCT item)
{
    // A control made as SS_OWNERDRAW from the start also gets here, but it is no text kind and
    // nothing is drawn for it.
    if (item == nullptr || !IsTextKind(m_keptStyle))
        return;
    gfx::Graphics* graphics = GetDCGraphics(item->hDC);
    if (graphics == nullptr)
        return;
    auto font = reinterpret_cast<HGDIOBJ>(SendMessage(WM_GETFONT));
    // Fonts are tried in order: the control's own, the one selected in the DC, then the default
    // GUI font if neither can be described.
    if (font == nullptr)
        font = GetCurrentObject(item->hDC, OBJ_FONT);
    LOGFONT logFont{};
    if (font == nullptr || GetObject(font, sizeof logFont, &logFont) == 0)
        GetObject(GetStockObject(DEFAULT_GUI_FONT), sizeof logFont, &logFont);
    GpFont* made = nullptr;
    // GDI+ takes TrueType fonts and refuses bitmap fonts; on failure the function leaves before
    // the background is filled.
    if (GdipCreateFontFromLogfontW(item->hDC, &logFont, &made) != gfx::Status::Ok)
        return;
    std::unique_ptr<GpFont, gfx::Status (*)(GpFont*)> drawFont(made, &GdipDeleteFont);
    const std::u16string text = GetWindowText();
    // Setting a colour returns the previous one, so this pair of calls reads the DC's text colour
    // and puts it back.
    const COLORREF colour = SetTextColor(item->hDC, 0);
    SetTextColor(item->hDC, colour);
    const gfx::ARGB alpha = IsWindowEnabled() && !(item->itemState & ODS_DISABLED) ? 255u : 127u;
    // COLORREF keeps red in the low byte and ARGB keeps blue there, so the two swap while green
    // stays: 0x00332211 at full alpha becomes 0xFF112233.
    const gfx::ARGB argb =
        (alpha << 24) | (static_cast<gfx::ARGB>(colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
    gfx::SolidBrush brush(argb);
    // Half-transparent text over what the last paint left would darken at every repaint.
    FillRect(item->hDC, &item->rcItem, SysColorBrush(COLOR_BTNFACE));
    graphics->SetTextRenderingHint(gfx::TextRenderingHint::AntiAliasGridFit);
    graphics->SetSmoothingMode(gfx::SmoothingMode::HighQuality);
    // RectF wants width and height, not the right and bottom edges that RECT holds.
    const RECT& r = item->rcItem;
    graphics->DrawString(text.c_str(), static_cast<int>(text.size()), *drawFont,
                         gfx::RectF{static_cast<float>(r.left), static_cast<float>(r.top),
                                    static_cast<float>(r.right - r.left), static_cast<float>(r.bottom - r.top)},
                         FormatFor(m_keptStyle, GetExStyle()), brush);
}

} // namespace NMFCContorolsEnhancedByGdiPlus
