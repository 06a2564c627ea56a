// Internal to the graphics layer: one loaded font face (FreeType for outlines, HarfBuzz for
// glyph lookup and vertical forms, cairo for drawing) with its cached glyph metrics.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

typedef struct FT_FaceRec_* FT_Face;
typedef struct hb_font_t hb_font_t;
typedef struct _cairo_font_face cairo_font_face_t;

namespace gfx {

// A box in font units, y up; `known` false when the face could not tell it.
struct FontBox {
    int xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    bool known = false;
};

// Where one glyph of a code sits, in font units, relative to its cell origin on the line.
struct GlyphPlacement {
    uint32_t glyph = 0; // 0: the face has no glyph for the code
    int32_t advance = 0; // along the line
    int32_t xOffset = 0; // from the pen to the glyph's horizontal origin (y up)
    int32_t yOffset = 0;
    FontBox ink; // around the glyph's outline, from its horizontal origin; empty for a blank glyph
};

class FontFace {
public:
    // Loads face `index` of the font data; null when FreeType cannot read it.
    static std::shared_ptr<FontFace> Load(std::shared_ptr<const std::vector<uint8_t>> data, int index);
    static std::shared_ptr<FontFace> LoadFile(const std::string& path, int index);
    ~FontFace();

    int FaceCount() const { return m_faceCount; }
    // Every family name of the face's name table (all languages), UTF-16.
    const std::vector<std::u16string>& FamilyNames() const { return m_familyNames; }

    int EmHeight() const { return m_em; }
    int CellAscent() const { return m_winAscent; }
    int CellDescent() const { return m_winDescent; }
    int LineSpacing() const { return m_lineSpacing; }
    // The em box across the line: ascender and descender of the horizontal header.
    int BoxAscent() const { return m_boxAscent; }
    int BoxDescent() const { return m_boxDescent; }
    bool SupportsJapanese() const { return m_japanese; }
    // Lines of the underline and strikeout styles: offset above the baseline and thickness.
    int UnderlinePosition() const { return m_underlinePosition; }
    int UnderlineThickness() const { return m_underlineThickness; }
    int StrikeoutPosition() const { return m_strikeoutPosition; }
    int StrikeoutThickness() const { return m_strikeoutThickness; }

    bool HasGlyph(char32_t code) const;
    // The glyph for horizontal writing, or the upright glyph of vertical writing with the
    // vertical alternates ('vert', 'vrt2') applied.
    GlyphPlacement Horizontal(char16_t code);
    GlyphPlacement VerticalUpright(char16_t code);

    cairo_font_face_t* CairoFace(bool bold);

private:
    FontFace() = default;
    bool Init(int index);
    FontBox InkOf(uint32_t glyph) const;

    std::shared_ptr<const std::vector<uint8_t>> m_data;
    FT_Face m_ft = nullptr;
    hb_font_t* m_hb = nullptr;
    cairo_font_face_t* m_cairo[2] = {nullptr, nullptr};
    int m_faceCount = 0;
    std::vector<std::u16string> m_familyNames;
    int m_em = 1000, m_winAscent = 0, m_winDescent = 0, m_lineSpacing = 0;
    int m_boxAscent = 0, m_boxDescent = 0;
    FontBox m_ink;
    bool m_japanese = false;
    int m_underlinePosition = 0, m_underlineThickness = 0, m_strikeoutPosition = 0, m_strikeoutThickness = 0;
    std::mutex m_lock;
    std::unordered_map<char16_t, GlyphPlacement> m_horizontal;
    std::unordered_map<char16_t, GlyphPlacement> m_vertical;
};

} // namespace gfx
