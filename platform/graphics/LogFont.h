// Fonts described as the program's logical font records: LOGFONTA (face name in the multibyte
// code page) and LOGFONTW, turned into fonts of the graphics layer.
#pragma once

#include "platform/Types.h"
#include "platform/graphics/Font.h"

#include <memory>

inline constexpr int LF_FACESIZE = 32;
inline constexpr LONG FW_NORMAL = 400;
inline constexpr LONG FW_BOLD = 700;

template <typename Char>
struct LOGFONTT {
    LONG lfHeight = 0; // device pixels; negative: the em height, positive: the cell height
    LONG lfWidth = 0;
    LONG lfEscapement = 0;
    LONG lfOrientation = 0;
    LONG lfWeight = FW_NORMAL;
    BYTE lfItalic = 0;
    BYTE lfUnderline = 0;
    BYTE lfStrikeOut = 0;
    BYTE lfCharSet = 1; // DEFAULT_CHARSET
    BYTE lfOutPrecision = 0;
    BYTE lfClipPrecision = 0;
    BYTE lfQuality = 0;
    BYTE lfPitchAndFamily = 0;
    Char lfFaceName[LF_FACESIZE] = {};
};
typedef LOGFONTT<char> LOGFONTA;
typedef LOGFONTT<char16_t> LOGFONTW;

namespace gfx {

// The installed family of the face name (through the alias and substitution tables, a Japanese
// Gothic face when it names nothing known), at the record's size and style; a weight of 600 and
// more is bold. Null when no face can stand for it.
std::shared_ptr<Font> FontFromLogFont(const LOGFONTW& logFont);
std::shared_ptr<Font> FontFromLogFont(const LOGFONTA& logFont);

} // namespace gfx

// GDI+'s flat calls for a font from a logical font record: the font is the caller's, freed with
// GdipDeleteFont. The context only stands for the display's resolution, which the records here
// give in device pixels already; it may be null. InvalidParameter without a record or an out
// pointer, NotFound when no face can stand for the record.
struct HDC__;
typedef gfx::Font GpFont;
gfx::Status GdipCreateFontFromLogfontA(HDC__* dc, const LOGFONTA* logFont, GpFont** font);
gfx::Status GdipCreateFontFromLogfontW(HDC__* dc, const LOGFONTW* logFont, GpFont** font);
gfx::Status GdipDeleteFont(GpFont* font);
