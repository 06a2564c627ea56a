/*
 * Draws the parts of a list row, such as fills, lines, text and bitmaps, through the graphics
 * object of a CDC, and does nothing when there is none. Most colours arrive as COLORREF and pass
 * through Opaque; Frame takes a finished ARGB value. PaintOffscreen hands its callback a memory
 * CDC on which the other functions can draw, then copies the result to the target in one step.
 * Font keeps its fonts in a static map without a lock, so it must be called from one thread at a
 * time.
 */
#include "shelfui/RowPainting.h"

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Brush.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/LogFont.h"
#include "platform/graphics/Pen.h"
#include "platform/window/DC.h"
#include "platform/window/Font.h"
#include "platform/window/GdiObject.h"

#include <cstring>
#include <map>
#include <string>
#include <utility>

namespace RowPainting {

// COLORREF keeps red in the lowest byte and ARGB keeps blue there, so the two swap and alpha is
// set to full: 0x00112233 becomes 0xFF332211.
gfx::ARGB Opaque(COLORREF colour)
{
    return 0xFF000000u | (static_cast<gfx::ARGB>(colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
}

std::shared_ptr<gfx::Font> Font(int height, const char* faceName)
{
    // The rows of one list share few faces and heights; making a font looks its face up.
    static std::map<std::pair<std::string, int>, std::shared_ptr<gfx::Font>> made;
    // The height is part of the key as given, so 12 and -12 are separate fonts. faceName must not
    // be null, since a std::string is made from it.
    auto key = std::make_pair(std::string(faceName), height);
    auto found = made.find(key);
    if (found != made.end())
        return found->second;
    LOGFONTA logFont;
    logFont.lfHeight = height;
    logFont.lfWeight = 100;
    logFont.lfCharSet = SHIFTJIS_CHARSET;
    logFont.lfQuality = PROOF_QUALITY;
    logFont.lfPitchAndFamily = VARIABLE_PITCH;
    std::strncpy(logFont.lfFaceName, faceName, LF_FACESIZE - 1);
    std::shared_ptr<gfx::Font> font = gfx::FontFromLogFont(logFont);
    // Whatever was made is kept until the program ends, and a null result would be kept too, so
    // that face and height would not be tried again.
    made.emplace(std::move(key), font);
    return font;
}

void Fill(CDC* dc, const gfx::RectF& box, COLORREF colour)
{
    if (gfx::Graphics* graphics = dc->GetGraphics())
        graphics->FillRectangle(gfx::SolidBrush(Opaque(colour)), box);
}

void Frame(CDC* dc, const gfx::RectF& box, gfx::ARGB colour)
{
    if (gfx::Graphics* graphics = dc->GetGraphics())
        graphics->DrawRectangle(gfx::Pen(colour, 1.0f), box);
}

void Line(CDC* dc, float x1, float y1, float x2, float y2, COLORREF colour)
{
    if (gfx::Graphics* graphics = dc->GetGraphics())
        graphics->DrawLine(gfx::Pen(Opaque(colour), 1.0f), gfx::PointF{x1, y1}, gfx::PointF{x2, y2});
}

void Text(CDC* dc, const WCHAR* text, const gfx::RectF& layout, const gfx::Font& font, COLORREF colour,
          gfx::StringAlignment horizontal, gfx::StringAlignment vertical)
{
    gfx::Graphics* graphics = dc->GetGraphics();
    if (!graphics || !text || !*text)
        return;
    gfx::StringFormat format(gfx::StringFormat::NoWrap);
    format.SetAlignment(horizontal);
    format.SetLineAlignment(vertical);
    // The hint stays set on the graphics object after this call.
    graphics->SetTextRenderingHint(gfx::TextRenderingHint::AntiAliasGridFit);
    // The length is in UTF-16 units, so a character outside the basic plane counts as two.
    graphics->DrawString(text, static_cast<int>(std::char_traits<char16_t>::length(text)), font, layout, format,
                         gfx::SolidBrush(Opaque(colour)));
}

void Blit(CDC* dc, const CBitmap& bitmap, int x, int y)
{
    gfx::Graphics* graphics = dc->GetGraphics();
    const gfx::Bitmap* image = bitmap.GetImage();
    if (!graphics || !image)
        return;
    const auto width = static_cast<float>(image->Width());
    const auto height = static_cast<float>(image->Height());
    // Source and target have the same size, so the bitmap is drawn unscaled with its top left
    // corner at x, y.
    graphics->DrawImage(*image, gfx::RectF{static_cast<float>(x), static_cast<float>(y), width, height},
                        gfx::RectF{0, 0, width, height});
}

SIZE BitmapSize(const CBitmap& bitmap)
{
    const gfx::Bitmap* image = bitmap.GetImage();
    // Without an image the size is 0 by 0, so a caller can lay out a row without testing for it.
    return image ? SIZE{image->Width(), image->Height()} : SIZE{0, 0};
}

// The callback draws from 0, 0 and not from the corner of rect. For a rect of {10, 20, 110, 60} it
// gets a surface of 100 by 40, whose first pixel lands at 10, 20.
void PaintOffscreen(CDC* target, const RECT& rect, const std::function<void(CDC* dc)>& paint)
{
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    // On an empty rect or a failed allocation paint is not called at all, so it should do nothing
    // but draw.
    if (width <= 0 || height <= 0)
        return;
    CDC memory;
    CBitmap bitmap;
    if (!memory.CreateCompatibleDC(target) || !bitmap.CreateCompatibleBitmap(target, width, height))
        return;
    CBitmap* old = memory.SelectObject(&bitmap);
    // A new bitmap has no defined contents; whatever paint leaves untouched comes out white.
    memory.FillSolidRect(RECT{0, 0, width, height}, 0xFFFFFF);
    paint(&memory);
    target->BitBlt(rect.left, rect.top, width, height, &memory, 0, 0, SRCCOPY);
    // The bitmap is declared after the memory context and so destroyed before it, and GDI cannot
    // delete a bitmap that is still selected.
    memory.SelectObject(old);
}

} // namespace RowPainting
