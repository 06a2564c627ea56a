// The painting of book and bookmark rows and the frames and marks that every row shares.
#include "shelfui/ListItem.h"

#include "shelfui/RowPainting.h"
#include "shelfui/UiFont.h"

#include "platform/graphics/Graphics.h"
#include "platform/graphics/Pen.h"
#include "platform/window/DC.h"
#include "platform/window/GdiObject.h"

using RowPainting::Opaque;

const char* const kRowFaceName = "IWAゴ-中N-eb";
const char* const kRowSmallFaceName = "ＭＳ ゴシック";

namespace {

// The process-wide bitmaps of the rows and whether they are loaded.
struct RowBitmaps {
    CBitmap neverRead;
    CBitmap neverReadGrey;
    BOOL bookLoaded = FALSE;
    CBitmap memo;
    BOOL memoLoaded = FALSE;
};

// Kept to the end of the process, past the window layer's own end.
RowBitmaps& Bitmaps()
{
    static auto* bitmaps = new RowBitmaps;
    return *bitmaps;
}

gfx::RectF Box(float left, float top, float width, float height) { return gfx::RectF{left, top, width, height}; }

// The frame routine of a selected row: a two-pixel frame whose outer ring lacks its corners. The
// outer ring's lines are one pixel wide, so they are filled as such, ends included.
void DrawFrame(int l, int t, int r, int b, CDC* dc, COLORREF colour)
{
    gfx::Graphics* graphics = dc->GetGraphics();
    if (!graphics)
        return;
    const auto f = [](int v) { return static_cast<float>(v); };
    graphics->DrawRectangle(gfx::Pen(Opaque(colour), 1.0f), Box(f(l + 1), f(t + 1), f(r - l - 3), f(b - t - 3)));
    RowPainting::Fill(dc, Box(f(l + 1), f(t), f(r - l - 2), 1.0f), colour);
    RowPainting::Fill(dc, Box(f(l + 1), f(b - 1), f(r - l - 2), 1.0f), colour);
    RowPainting::Fill(dc, Box(f(l), f(t + 1), 1.0f, f(b - t - 2)), colour);
    RowPainting::Fill(dc, Box(f(r - 1), f(t + 1), 1.0f, f(b - t - 2)), colour);
}

// A column's text: the box filled white, the text in a font two thirds of the box's height.
void DrawColumnText(CDC* dc, const WCHAR* text, int l, int t, int r, int b, COLORREF colour, BOOL alignLeft)
{
    RowPainting::Fill(
        dc, Box(static_cast<float>(l), static_cast<float>(t), static_cast<float>(r - l), static_cast<float>(b - t - 1)),
        0xFFFFFF);
    const int height = ((b - t) / 3) * 2;
    std::shared_ptr<gfx::Font> font = RowPainting::Font(height, kRowFaceName);
    if (!font)
        return;
    const gfx::RectF layout{static_cast<float>(l + 5), static_cast<float>(t + 2 + ((b - t) - height) / 2),
                            static_cast<float>(r - l - 10), static_cast<float>(height)};
    RowPainting::Text(dc, text, layout, *font, colour,
                      alignLeft ? gfx::StringAlignment::Near : gfx::StringAlignment::Center);
}

} // namespace

// ---- Shared frames and marks ----

void CListItem::DrawFocusFrame(int left, int top, int right, int bottom, CDC* dc)
{
    DrawFrame(left, top, right, bottom, dc, kRowFocusFrame);
}

void CListItem::DrawSelectionFrame(int left, int top, int right, int bottom, CDC* dc)
{
    DrawFrame(left, top, right, bottom, dc, kRowGreyFrame);
}

void CListItem::DrawDashedFrame(int left, int top, int right, int bottom, CDC* dc)
{
    gfx::Graphics* graphics = dc->GetGraphics();
    if (!graphics)
        return;
    graphics->SetSmoothingMode(gfx::SmoothingMode::HighQuality);
    gfx::Pen pen(0xFF000000, 1.2f);
    // The pattern counts in pen widths: 1.5 pixels on, 1.5 off.
    pen.SetDashPattern({1.5f / 1.2f, 1.5f / 1.2f});
    graphics->DrawRectangle(pen, Box(static_cast<float>(left), static_cast<float>(top),
                                     static_cast<float>(right - left) - 1.0f, static_cast<float>(bottom - top) - 1.8f));
    graphics->SetSmoothingMode(gfx::SmoothingMode::None);
}

void CListItem::DrawInsertionBar(int left, int top, int right, int, CDC* dc)
{
    RowPainting::Fill(dc,
                      Box(static_cast<float>(left), static_cast<float>(top), static_cast<float>(right - left), 3.0f),
                      kRowInsertionBar);
}

void CListItem::DrawStateFrame(int left, int top, int right, int bottom, CDC* dc) const
{
    if (IsListFocused())
        DrawFocusFrame(left, top, right, bottom, dc);
    else
        DrawSelectionFrame(left, top, right, bottom, dc);
}

void CListItem::CreateRowFont(CFont& font, int height, const char* faceName)
{
    CreateShiftJisFont(font, height, 100, faceName);
}

// ---- Book rows ----

void CBookItem::LoadBookRowBitmaps()
{
    RowBitmaps& bitmaps = Bitmaps();
    if (bitmaps.bookLoaded)
        return;
    bitmaps.neverRead.LoadBitmap(IDB_BOOK_NEVER_READ);
    bitmaps.neverReadGrey.LoadBitmap(IDB_BOOK_NEVER_READ_GREY);
    bitmaps.bookLoaded = TRUE;
}

void CBookItem::FreeBookRowBitmaps()
{
    RowBitmaps& bitmaps = Bitmaps();
    if (!bitmaps.bookLoaded)
        return;
    bitmaps.neverRead.DeleteObject();
    bitmaps.neverReadGrey.DeleteObject();
    bitmaps.bookLoaded = FALSE;
}

void CBookItem::Draw(int left, int top, int right, int bottom, CDC* dc)
{
    // Book rows stand 15 pixels in from the category rows.
    RowPainting::Fill(
        dc, Box(static_cast<float>(left), static_cast<float>(top), 15.0f, static_cast<float>(bottom - top)), 0xFFFFFF);
    const int l = left + 15;
    const int r = right - 2;
    const int b = bottom - 1;
    if (HasMark(ITEM_MARK_MOVING)) {
        PaintBox(l, top, r, b, dc, TRUE);
        return;
    }
    PaintBox(l, top, r, b, dc, FALSE);
    if (HasMark(ITEM_MARK_INSERT))
        DrawInsertionBar(l, top, r, b, dc);
    else if (HasMark(ITEM_MARK_DASHED))
        DrawDashedFrame(l, top, r, b, dc);
    if (IsSelected())
        DrawStateFrame(l, top, r, b, dc);
}

void CBookItem::DrawPlain(int left, int top, int right, int bottom, CDC* dc)
{
    PaintBox(left + 15, top, right - 2, bottom - 1, dc, FALSE);
}

void CBookItem::PaintBox(int l, int t, int r, int b, CDC* dc, BOOL grey) const
{
    RowPainting::Frame(
        dc,
        Box(static_cast<float>(l), static_cast<float>(t), static_cast<float>(r - l - 1), static_cast<float>(b - t - 1)),
        0xFFB8B8B8);
    const int m = (l + r) / 2;
    const COLORREF text = grey ? kRowGreyText : 0x000000;
    DrawColumnText(dc, GetTitle(), l + 5, t + 2, m - 5, b - 3, text, TRUE);

    const int cellTop = t + 1;
    const int cellBottom = b - 1;
    RowPainting::Fill(
        dc, Box(static_cast<float>(m), static_cast<float>(cellTop), 54.0f, static_cast<float>(cellBottom - cellTop)),
        0xFFFFFF);
    for (int x : {m, m + 25, m + 54})
        RowPainting::Line(dc, static_cast<float>(x), static_cast<float>(cellTop), static_cast<float>(x),
                          static_cast<float>(cellBottom), kRowSeparator);
    if (m_status & kBookNeverRead) {
        RowBitmaps& bitmaps = Bitmaps();
        const CBitmap& icon = grey ? bitmaps.neverReadGrey : bitmaps.neverRead;
        const SIZE size = RowPainting::BitmapSize(icon);
        RowPainting::Blit(dc, icon, m + (25 - size.cx) / 2, cellTop + (cellBottom - cellTop - size.cy) / 2);
    }
    if (const WCHAR* second = GetSecondColumnText())
        DrawColumnText(dc, second, m + 59, t + 2, r - 5, b - 3, text, FALSE);
}

// ---- Bookmark rows ----

void CBookmarkItem::LoadBookmarkRowBitmap()
{
    RowBitmaps& bitmaps = Bitmaps();
    if (bitmaps.memoLoaded)
        return;
    bitmaps.memo.LoadBitmap(IDB_BOOKMARK_MEMO);
    bitmaps.memoLoaded = TRUE;
}

void CBookmarkItem::FreeBookmarkRowBitmap()
{
    RowBitmaps& bitmaps = Bitmaps();
    if (!bitmaps.memoLoaded)
        return;
    bitmaps.memo.DeleteObject();
    bitmaps.memoLoaded = FALSE;
}

void CBookmarkItem::Draw(int left, int top, int right, int bottom, CDC* dc)
{
    const int l = left;
    const int t = top;
    const int r = right - 2;
    const int b = bottom - 1;
    const int h = b - t;
    const int w = r - l;
    const int half = h / 2;
    const gfx::RectF box =
        Box(static_cast<float>(l), static_cast<float>(t), static_cast<float>(w - 1), static_cast<float>(h - 1));
    RowPainting::Fill(dc, box, 0xFFFFFF);
    RowPainting::Frame(dc, box, 0xFFB8B8B8);
    std::shared_ptr<gfx::Font> large = RowPainting::Font(half - 6, kRowFaceName);
    std::shared_ptr<gfx::Font> small = RowPainting::Font(half - 9, kRowSmallFaceName);
    if (small)
        RowPainting::Text(
            dc, GetDateText(),
            Box(static_cast<float>(r - 102), static_cast<float>(t + 6), 90.0f, static_cast<float>(half - 9)), *small,
            0x000000, gfx::StringAlignment::Far);
    if (large)
        RowPainting::Text(dc, GetTitle(),
                          Box(static_cast<float>(l + 12), static_cast<float>(t + 5), static_cast<float>(r - 112),
                              static_cast<float>(half - 6)),
                          *large, 0x000000, gfx::StringAlignment::Near);
    const CBitmap& icon = Bitmaps().memo;
    const SIZE size = RowPainting::BitmapSize(icon);
    RowPainting::Blit(dc, icon, l + 20, t + half + (half - size.cy) / 2);
    if (large) {
        const float x = static_cast<float>(l + size.cx + 30);
        RowPainting::Text(dc, GetMemoText(),
                          Box(x, static_cast<float>(t) + static_cast<float>(h - 1) * 0.5f + 5.0f,
                              static_cast<float>(w - 1) - 10.0f - x, static_cast<float>(half - 6)),
                          *large, 0x000000, gfx::StringAlignment::Near);
    }
    if (IsSelected())
        DrawStateFrame(l, t, r, b, dc);
}
