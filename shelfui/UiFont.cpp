/*
 * Builds window fonts from a face name, height and weight, and turns a window font into a drawing
 * font.
 */
#include "shelfui/UiFont.h"

#include "platform/TextConv.h"
#include "platform/graphics/LogFont.h"

#include <algorithm>

void CreateUiFont(CFont& font, int height, BOOL bold, const char* faceName)
{
    CreateShiftJisFont(font, height, bold ? 700 : 400, faceName);
}

void CreateShiftJisFont(CFont& font, int height, int weight, const char* faceName)
{
    LOGFONT logFont;
    logFont.lfHeight = height;
    logFont.lfWeight = weight;
    logFont.lfCharSet = SHIFTJIS_CHARSET;
    logFont.lfQuality = PROOF_QUALITY;
    logFont.lfPitchAndFamily = VARIABLE_PITCH;
    // Cut to 31 UTF-16 units, so the last place of lfFaceName is left for the terminator.
    const std::u16string face = Utf8ToUtf16(faceName).substr(0, LF_FACESIZE - 1);
    std::copy(face.begin(), face.end(), logFont.lfFaceName);
    font.DeleteObject();
    font.CreateFontIndirect(&logFont);
}

std::shared_ptr<gfx::Font> DrawingFontOf(const CFont* font)
{
    LOGFONT logFont{};
    // A font without a handle, or one that cannot be read, falls back like a null one.
    if (!font || !font->GetSafeHandle() || font->GetLogFont(&logFont) == 0)
        GetObject(GetStockObject(DEFAULT_GUI_FONT), sizeof logFont, &logFont);
    return gfx::FontFromLogFont(logFont);
}
