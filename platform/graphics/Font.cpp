// Font families and fonts over loaded faces.
#include "platform/graphics/Font.h"

#include "platform/graphics/FontFace.h"

namespace gfx {

// Answers metric queries from the loaded face; the style argument has no effect on the result.
int FontFamily::GetEmHeight(int) const { return m_face->EmHeight(); }
int FontFamily::GetCellAscent(int) const { return m_face->CellAscent(); }
int FontFamily::GetCellDescent(int) const { return m_face->CellDescent(); }
int FontFamily::GetLineSpacing(int) const { return m_face->LineSpacing(); }
bool FontFamily::HasGlyph(char32_t code) const { return m_face->HasGlyph(code); }

// Scales design units to pixels: size 12 with line spacing 2400 and em height 2048 gives 14.0625.
// The em height must not be zero.
float Font::GetHeight() const
{
    const FontFace& face = *m_family->Face();
    return m_size * float(face.LineSpacing()) / float(face.EmHeight());
}

int Font::GetCharset() const { return m_family->Face()->SupportsJapanese() ? kShiftJisCharset : kAnsiCharset; }

} // namespace gfx
