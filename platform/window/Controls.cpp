// The standard controls' classes: creation with their window classes, the calls that are
// messages, and owner drawing reflected to the control.
#include "platform/window/Controls.h"

#include "platform/Resource.h"
#include "platform/graphics/Graphics.h"

// Wraps control windows in CWnd classes whose Create calls all go through MakeControl, which
// registers the window classes and then creates a child window. After that the objects mostly send
// messages and leave the state in the window. Owner drawing travels the other way: the
// notification comes back through OnChildNotify, which calls a virtual such as DrawItem and
// reports the message as handled. Bitmap resources are decoded to 32-bit pixels by
// LoadBitmapResource, held in CBitmap and painted by CBitmapButton, which therefore needs
// LoadBitmaps before it is sized or drawn.
IMPLEMENT_DYNAMIC(CButton, CWnd)
IMPLEMENT_DYNAMIC(CBitmapButton, CButton)
IMPLEMENT_DYNAMIC(CEdit, CWnd)
IMPLEMENT_DYNAMIC(CRichEditCtrl, CEdit)
IMPLEMENT_DYNAMIC(CStatic, CWnd)
IMPLEMENT_DYNAMIC(CListBox, CWnd)
IMPLEMENT_DYNAMIC(CComboBox, CWnd)
IMPLEMENT_DYNAMIC(CProgressCtrl, CWnd)

namespace {

BOOL MakeControl(CWnd* wnd, LPCWSTR className, LPCWSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    // CreateEx finds the class by name, so registration has to come first.
    RegisterStandardControls();
    return wnd->CreateEx(0, className, text, style | WS_CHILD, rect, parent, id);
}

void DrawImage(HDC dc, gfx::Bitmap* image, const RECT& rect)
{
    // The picture is drawn at its own size from the rectangle's top left corner; right and bottom
    // are not used, so a larger image runs past them.
    gfx::Graphics* graphics = GetDCGraphics(dc);
    if (graphics == nullptr || image == nullptr)
        return;
    auto w = static_cast<float>(image->Width());
    auto h = static_cast<float>(image->Height());
    graphics->DrawImage(*image, gfx::RectF{static_cast<float>(rect.left), static_cast<float>(rect.top), w, h},
                        gfx::RectF{0, 0, w, h});
}

} // namespace

// The handle is the id pointer itself. Nothing is loaded, so there is nothing to free.
HICON LoadIcon(HINSTANCE, LPCWSTR id) { return reinterpret_cast<HICON>(const_cast<char16_t*>(id)); }

// ---------------------------------------------------------------- bitmaps

std::unique_ptr<gfx::Bitmap> LoadBitmapResource(UINT id)
{
    const SBitmapResource* resource = FindBitmapResource(id);
    // The size is checked before any header field is read, as a shorter resource would be read
    // past its end.
    if (resource == nullptr || resource->size < sizeof(BITMAPINFOHEADER))
        return nullptr;
    const BITMAPINFOHEADER& header = *resource->dib;
    int width = header.biWidth;
    // A negative height marks a DIB stored top row first; the sign is used again when rows are
    // picked.
    int height = header.biHeight < 0 ? -header.biHeight : header.biHeight;
    int bits = header.biBitCount;
    if (width <= 0 || height <= 0 || width > gfx::Bitmap::kMaxSide || height > gfx::Bitmap::kMaxSide ||
        (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) ||
        (header.biCompression != BI_RGB && header.biCompression != BI_BITFIELDS))
        return nullptr;
    const auto* base = reinterpret_cast<const BYTE*>(resource->dib);
    // A zero biClrUsed means a full table: 16 entries at 4 bits, 256 at 8. Above 8 bits the pixels
    // hold their colours themselves.
    size_t colours = bits <= 8 ? (header.biClrUsed != 0 ? header.biClrUsed : (1u << bits)) : 0;
    size_t masks = header.biCompression == BI_BITFIELDS ? 12 : 0;
    size_t offset = header.biSize + masks + colours * 4;
    // DIB rows are padded to 4 bytes. A 24-bit row 5 pixels wide has 120 bits: (120 + 31) / 32 * 4
    // = 16 bytes, of which 15 hold pixels.
    size_t stride = (static_cast<size_t>(width) * static_cast<size_t>(bits) + 31) / 32 * 4;
    // This one check covers the pixel rows as a whole, so the loops below read them without
    // further tests.
    if (offset + stride * static_cast<size_t>(height) > resource->size)
        return nullptr;
    const auto* palette = reinterpret_cast<const RGBQUAD*>(base + header.biSize + masks);
    auto bitmap = gfx::Bitmap::Create(width, height);
    if (!bitmap)
        return nullptr;
    for (int y = 0; y < height; ++y) {
        // A positive height means the bottom row comes first: with height 4, output row 0 reads
        // stored row 3.
        const BYTE* row = base + offset + stride * static_cast<size_t>(header.biHeight > 0 ? height - 1 - y : y);
        auto* out = reinterpret_cast<uint32_t*>(bitmap->Scanline(y));
        for (int x = 0; x < width; ++x) {
            BYTE r, g, b;
            if (bits >= 24) {
                const BYTE* p = row + static_cast<size_t>(x) * (static_cast<size_t>(bits) / 8);
                b = p[0];
                g = p[1];
                r = p[2];
            } else {
                // The leftmost pixel sits in the highest bits. At 4 bits, x = 4 reads byte 2 with
                // shift 4 and x = 5 reads the same byte with shift 0.
                int perByte = 8 / bits;
                BYTE packed = row[x / perByte];
                int shift = (perByte - 1 - x % perByte) * bits;
                size_t index = (packed >> shift) & ((1u << bits) - 1);
                // A short table can be exceeded by the pixel data; such pixels take the first
                // colour instead of reading beyond the table.
                if (index >= colours)
                    index = 0;
                r = palette[index].rgbRed;
                g = palette[index].rgbGreen;
                b = palette[index].rgbBlue;
            }
            // Alpha is set to opaque for each depth, and the fourth byte of a 32-bit pixel is
            // ignored. Red 0x10, green 0x20 and blue 0x30 give 0xFF102030.
            out[x] = 0xFF000000u | (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) | b;
        }
    }
    bitmap->MarkDirty();
    return bitmap;
}

BOOL CBitmap::LoadBitmap(UINT id)
{
    // The old bitmap goes before the new id is looked up, so a failed load does not keep the
    // previous picture.
    DeleteObject();
    return Attach(CreateBitmapFromPicture(LoadBitmapResource(id)));
}

// ---------------------------------------------------------------- buttons

BOOL CButton::Create(LPCWSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return MakeControl(this, WC_BUTTON, text, style, rect, parent, id);
}

// Does nothing, so an owner-drawn button stays unpainted here unless a derived class overrides it.
void CButton::DrawItem(LPDRAWITEMSTRUCT) {}

BOOL CButton::OnChildNotify(UINT message, WPARAM, LPARAM lParam, LRESULT* result)
{
    // FALSE tells the caller that the message was not handled here.
    if (message != WM_DRAWITEM)
        return FALSE;
    DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
    *result = TRUE;
    return TRUE;
}

BOOL CBitmapButton::LoadBitmaps(UINT normal, UINT selected, UINT focus, UINT disabled)
{
    // Clearing the four first keeps a state picture of an earlier set from staying when the new
    // call leaves that state out.
    m_bitmap.DeleteObject();
    m_bitmapSel.DeleteObject();
    m_bitmapFocus.DeleteObject();
    m_bitmapDisabled.DeleteObject();
    // The normal bitmap is required: without it the others are not even tried.
    if (!m_bitmap.LoadBitmap(normal))
        return FALSE;
    // An optional bitmap that fails turns the result to FALSE, but loading goes on, and DrawItem
    // still works with what was loaded.
    BOOL all = TRUE;
    if (selected != 0 && !m_bitmapSel.LoadBitmap(selected))
        all = FALSE;
    if (focus != 0 && !m_bitmapFocus.LoadBitmap(focus))
        all = FALSE;
    if (disabled != 0 && !m_bitmapDisabled.LoadBitmap(disabled))
        all = FALSE;
    return all;
}

void CBitmapButton::SizeToContent()
{
    SIZE size = m_bitmap.GetSize();
    // The zeros for the position are ignored because of SWP_NOMOVE.
    SetWindowPos(nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CBitmapButton::DrawItem(LPDRAWITEMSTRUCT item)
{
    const CBitmap* shown = &m_bitmap;
    // Pressed wins over focused, and focused over disabled. A state without a bitmap falls through
    // to the next: a pressed, focused button with no pressed picture shows the focused one.
    if ((item->itemState & ODS_SELECTED) && m_bitmapSel.GetImage() != nullptr)
        shown = &m_bitmapSel;
    else if ((item->itemState & ODS_FOCUS) && m_bitmapFocus.GetImage() != nullptr)
        shown = &m_bitmapFocus;
    else if ((item->itemState & ODS_DISABLED) && m_bitmapDisabled.GetImage() != nullptr)
        shown = &m_bitmapDisabled;
    DrawImage(item->hDC, shown->GetImage(), item->rcItem);
}

// ---------------------------------------------------------------- edit boxes and statics

BOOL CEdit::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return MakeControl(this, WC_EDIT, u"", style, rect, parent, id);
}

void CEdit::SetSel(int start, int end, BOOL)
{
    // The selection is set first because the scroll follows the caret that it moves.
    SendMessage(EM_SETSEL, static_cast<WPARAM>(start), end);
    SendMessage(EM_SCROLLCARET);
}

void CEdit::GetSel(int& start, int& end) const
{
    // The ends come back through pointers, since the message's return value has only 16 bits for
    // each.
    DWORD s = 0, e = 0;
    SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
    start = static_cast<int>(s);
    end = static_cast<int>(e);
}

void CEdit::ReplaceSel(LPCWSTR text, BOOL canUndo)
{
    SendMessage(EM_REPLACESEL, canUndo, reinterpret_cast<LPARAM>(text));
}

BOOL CRichEditCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return MakeControl(this, RICHEDIT_CLASS, u"", style, rect, parent, id);
}

BOOL CStatic::Create(LPCWSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return MakeControl(this, WC_STATIC, text, style, rect, parent, id);
}

void CStatic::DrawItem(LPDRAWITEMSTRUCT) {}

BOOL CStatic::OnChildNotify(UINT message, WPARAM, LPARAM lParam, LRESULT* result)
{
    if (message != WM_DRAWITEM)
        return FALSE;
    DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
    *result = TRUE;
    return TRUE;
}

// ---------------------------------------------------------------- lists

namespace {

// A template, because CListBox and CComboBox declare these virtuals separately, with no common
// base for them. The calls still reach a derived class's override.
template <class Control>
BOOL ReflectItems(Control* control, UINT message, LPARAM lParam, LRESULT* result)
{
    switch (message) {
    case WM_DRAWITEM:
        control->DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
        break;
    case WM_MEASUREITEM:
        control->MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam));
        break;
    case WM_DELETEITEM:
        control->DeleteItem(reinterpret_cast<LPDELETEITEMSTRUCT>(lParam));
        break;
    default:
        return FALSE;
    }
    *result = TRUE;
    return TRUE;
}

std::u16string ItemText(const CWnd* wnd, UINT lengthMessage, UINT textMessage, int index)
{
    // The length is asked first to size the buffer. A negative answer, as for an index out of
    // range, gives an empty string.
    auto length = wnd->SendMessage(lengthMessage, static_cast<WPARAM>(index));
    if (length < 0)
        return std::u16string();
    // One unit more than the length, for the terminating null that the text message writes. A text
    // of 3 units gets a buffer of 4 and is cut back to 3.
    std::u16string text(static_cast<size_t>(length) + 1, u'\0');
    wnd->SendMessage(textMessage, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(length));
    return text;
}

} // namespace

BOOL CListBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return MakeControl(this, WC_LISTBOX, u"", style, rect, parent, id);
}

std::u16string CListBox::GetText(int index) const { return ItemText(this, LB_GETTEXTLEN, LB_GETTEXT, index); }

UINT CListBox::ItemFromPoint(CPoint point, BOOL& outside) const
{
    // The answer packs the index in the low word and the outside flag in the high word: 0x00010004
    // means item 4, with the point outside. Indexes above 65535 do not fit.
    auto hit = static_cast<DWORD>(SendMessage(LB_ITEMFROMPOINT, 0, MAKELPARAM(point.x, point.y)));
    outside = HIWORD(hit) != 0 ? TRUE : FALSE;
    return LOWORD(hit);
}

void CListBox::DrawItem(LPDRAWITEMSTRUCT) {}
void CListBox::MeasureItem(LPMEASUREITEMSTRUCT) {}
void CListBox::DeleteItem(LPDELETEITEMSTRUCT) {}

BOOL CListBox::OnChildNotify(UINT message, WPARAM, LPARAM lParam, LRESULT* result)
{
    return ReflectItems(this, message, lParam, result);
}

BOOL CComboBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return MakeControl(this, WC_COMBOBOX, u"", style, rect, parent, id);
}

// The combo box's two messages take the same arguments as the list's, so ItemText serves both.
std::u16string CComboBox::GetLBText(int index) const { return ItemText(this, CB_GETLBTEXTLEN, CB_GETLBTEXT, index); }

void CComboBox::DrawItem(LPDRAWITEMSTRUCT) {}
void CComboBox::MeasureItem(LPMEASUREITEMSTRUCT) {}
void CComboBox::DeleteItem(LPDELETEITEMSTRUCT) {}

BOOL CComboBox::OnChildNotify(UINT message, WPARAM, LPARAM lParam, LRESULT* result)
{
    return ReflectItems(this, message, lParam, result);
}

BOOL CProgressCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return MakeControl(this, PROGRESS_CLASS, u"", style, rect, parent, id);
}
