/*
 * A child window that shows a row of equally wide text cells on one background, with an optional
 * frame. Create sets the colours and the number of empty cells, SetText fills a cell and asks for
 * a repaint, and WM_PAINT draws everything anew from the stored texts and formats. A right button
 * release is passed on to the parent.
 */
#include "shelfui/LabelEx.h"

#include "shelfui/RowPainting.h"
#include "shelfui/UiFont.h"

#include "ui/RegisterWindowClass.h"

#include "platform/TextConv.h"
#include "platform/window/DC.h"

namespace {

constexpr const char16_t* kLabelClass = u"LabelExClass";

gfx::StringAlignment Horizontal(int format)
{
    // Centre wins when both flags are set; format 0, which Create gives each cell, means left and,
    // in Vertical, top.
    return (format & LABEL_CENTER)  ? gfx::StringAlignment::Center
           : (format & LABEL_RIGHT) ? gfx::StringAlignment::Far
                                    : gfx::StringAlignment::Near;
}

gfx::StringAlignment Vertical(int format)
{
    return (format & LABEL_VCENTER)  ? gfx::StringAlignment::Center
           : (format & LABEL_BOTTOM) ? gfx::StringAlignment::Far
                                     : gfx::StringAlignment::Near;
}

} // namespace

CLabelEx::CLabelEx() { RegisterWindowClass(kLabelClass); }

CLabelEx::~CLabelEx() = default;

BOOL CLabelEx::Create(CWnd* parent, const RECT& rect, DWORD style, UINT id, int cellCount, COLORREF background,
                      COLORREF frame, COLORREF text)
{
    m_background = background;
    m_frame = frame;
    m_text = text;
    // A negative count becomes 0, as it would turn into a huge size in the cast. Create empties
    // the cells, so texts are set after it.
    m_texts.assign(static_cast<size_t>(std::max(0, cellCount)), CString());
    m_formats.assign(m_texts.size(), 0);
    return CWnd::Create(kLabelClass, u"", style | WS_CHILD, rect, parent, id);
}

void CLabelEx::SetText(const CString& text, int format, int cell)
{
    if (cell < 0 || cell >= GetCellCount())
        return;
    m_texts[static_cast<size_t>(cell)] = text;
    m_formats[static_cast<size_t>(cell)] = format;
    if (m_hWnd)
        InvalidateRect(nullptr, TRUE);
}

void CLabelEx::SetFont(CFont* font, BOOL redraw)
{
    m_font = font;
    if (redraw && m_hWnd)
        InvalidateRect(nullptr, TRUE);
}

RECT CLabelEx::CellRect(int width, int height, int count, int cell)
{
    // Whole pixels only: width 100 with 3 cells gives 33 each, starting at 0, 33 and 66, and the
    // last pixel column shows just the background.
    const int cellWidth = count > 0 ? width / count : 0;
    return RECT{cell * cellWidth, 0, cell * cellWidth + cellWidth, height};
}

void CLabelEx::Paint()
{
    CPaintDC paint(this);
    RECT client;
    GetClientRect(&client);
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    RowPainting::PaintOffscreen(&paint, client, [&](CDC* dc) {
        dc->FillSolidRect(RECT{0, 0, width, height}, m_background);
        if (m_framed)
            RowPainting::Frame(dc, gfx::RectF{0, 0, static_cast<float>(width - 1), static_cast<float>(height - 1)},
                               RowPainting::Opaque(m_frame));
        // Without a font the background and frame are still drawn.
        std::shared_ptr<gfx::Font> font = DrawingFontOf(m_font);
        if (!font)
            return;
        const int count = GetCellCount();
        for (int cell = 0; cell < count; ++cell) {
            const RECT r = CellRect(width, height, count, cell);
            const std::u16string text = Utf8ToUtf16(m_texts[static_cast<size_t>(cell)].str());
            const int format = m_formats[static_cast<size_t>(cell)];
            RowPainting::Text(dc, text.c_str(),
                              gfx::RectF{static_cast<float>(r.left), static_cast<float>(r.top),
                                         static_cast<float>(r.right - r.left), static_cast<float>(r.bottom - r.top)},
                              *font, m_text, Horizontal(format), Vertical(format));
        }
    });
}

BOOL CLabelEx::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    switch (message) {
    case WM_PAINT:
        Paint();
        *result = 0;
        return TRUE;
    // TRUE tells Windows that the background is erased, which avoids flicker as Paint fills the
    // whole area itself. For the cursor it ends the handling, so the current cursor stays.
    case WM_ERASEBKGND:
    case WM_SETCURSOR:
        *result = TRUE;
        return TRUE;
    case WM_RBUTTONUP:
        if (CWnd* parent = GetParent()) {
            // The coordinates are signed: 0xFFFB means -5, not 65531. They are mapped because the
            // parent expects its own: for a label at (40, 10), a release at (5, 3) is sent as (45,
            // 13).
            POINT point{static_cast<short>(LOWORD(static_cast<DWORD>(lParam))),
                        static_cast<short>(HIWORD(static_cast<DWORD>(lParam)))};
            MapWindowPoints(m_hWnd, parent->m_hWnd, &point, 1);
            parent->SendMessage(WM_RBUTTONUP, wParam, MAKELPARAM(point.x, point.y));
        }
        *result = 0;
        return TRUE;
    default:
        return CWnd::OnWndMsg(message, wParam, lParam, result);
    }
}
