// Loaded font faces: FreeType faces with HarfBuzz for glyph lookup and cairo for drawing.
#include "platform/graphics/FontFace.h"
#include "platform/ByteOrder.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H
#include FT_TRUETYPE_TABLES_H
#include <hb-ft.h>
#include <hb.h>

#include <algorithm>

namespace gfx {

namespace {

// Opens a face from memory or a file with FreeType; Init then reads its names and metrics before
// the face is handed out, and nothing here changes them later. Glyph placements and cairo faces
// are made on first request and kept, under the face's own m_lock. g_ftLock guards the opening,
// referencing and closing done directly here, because the faces share one FT_Library. CairoFace
// takes m_lock first and g_ftLock second, an order to keep in new code.
std::mutex g_ftLock;

FT_Library library()
{
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        FT_Init_FreeType(&l);
        return l;
    }();
    return lib;
}

std::u16string decodeName(const FT_SfntName& n)
{
    std::u16string out;
    const bool utf16 = n.platform_id == TT_PLATFORM_APPLE_UNICODE ||
                       (n.platform_id == TT_PLATFORM_MICROSOFT &&
                        (n.encoding_id == TT_MS_ID_UNICODE_CS || n.encoding_id == TT_MS_ID_UCS_4 ||
                         n.encoding_id == TT_MS_ID_SYMBOL_CS));
    if (utf16) {
        // Big-endian byte pairs: 0x30 0x42 becomes U+3042. string_len counts bytes, and an odd
        // last byte is left out.
        for (FT_UInt i = 0; i + 1 < n.string_len; i += 2)
            out.push_back(char16_t(LoadBE16(n.string + i)));
    } else if (n.platform_id == TT_PLATFORM_MACINTOSH && n.encoding_id == TT_MAC_ID_ROMAN) {
        // Mac Roman agrees with Unicode only below 0x80, so one higher byte rejects the whole name
        // instead of storing a wrong one.
        for (FT_UInt i = 0; i < n.string_len; ++i)
            if (n.string[i] < 0x80)
                out.push_back(char16_t(n.string[i]));
            else
                return std::u16string();
    }
    return out;
}

// Keeps a face (and the memory it reads) alive for as long as cairo holds its font face.
struct CairoKeep {
    FT_Face face;
    std::shared_ptr<const std::vector<uint8_t>> data;
};

// Cairo calls this when it lets go of its font face. It takes g_ftLock, so no code that may
// trigger it can hold that lock.
void releaseCairoKeep(void* p)
{
    auto* keep = static_cast<CairoKeep*>(p);
    {
        std::lock_guard<std::mutex> guard(g_ftLock);
        // The face is given back before the delete below can free the bytes it reads.
        FT_Done_Face(keep->face);
    }
    delete keep;
}

const cairo_user_data_key_t kKeepKey = {};

} // namespace

std::shared_ptr<FontFace> FontFace::Load(std::shared_ptr<const std::vector<uint8_t>> data, int index)
{
    if (!data || data->empty())
        return nullptr;
    std::shared_ptr<FontFace> face(new FontFace());
    // Set before FreeType opens the face, which reads these bytes without copying them.
    face->m_data = std::move(data);
    {
        std::lock_guard<std::mutex> guard(g_ftLock);
        if (FT_New_Memory_Face(library(), face->m_data->data(), FT_Long(face->m_data->size()), index, &face->m_ft) !=
            0) {
            face->m_ft = nullptr;
            return nullptr;
        }
    }
    // The lock is already released: if Init refuses, dropping the face runs the destructor, which
    // takes g_ftLock.
    return face->Init(index) ? face : nullptr;
}

std::shared_ptr<FontFace> FontFace::LoadFile(const std::string& path, int index)
{
    std::shared_ptr<FontFace> face(new FontFace());
    {
        std::lock_guard<std::mutex> guard(g_ftLock);
        if (FT_New_Face(library(), path.c_str(), index, &face->m_ft) != 0) {
            face->m_ft = nullptr;
            return nullptr;
        }
    }
    return face->Init(index) ? face : nullptr;
}

bool FontFace::Init(int)
{
    if (!FT_IS_SCALABLE(m_ft))
        return false;
    m_faceCount = int(m_ft->num_faces);
    m_em = m_ft->units_per_EM ? m_ft->units_per_EM : 1000;

    const FT_UInt count = FT_Get_Sfnt_Name_Count(m_ft);
    for (FT_UInt i = 0; i < count; ++i) {
        FT_SfntName n;
        if (FT_Get_Sfnt_Name(m_ft, i, &n) != 0)
            continue;
        if (n.name_id != TT_NAME_ID_FONT_FAMILY && n.name_id != TT_NAME_ID_TYPOGRAPHIC_FAMILY)
            continue;
        std::u16string name = decodeName(n);
        if (!name.empty() && std::find(m_familyNames.begin(), m_familyNames.end(), name) == m_familyNames.end())
            m_familyNames.push_back(name);
    }
    // With no usable entry in the name table, FreeType's own family name is taken, one byte to one
    // character.
    if (m_familyNames.empty() && m_ft->family_name) {
        std::u16string name;
        for (const char* p = m_ft->family_name; *p; ++p)
            name.push_back(char16_t(static_cast<unsigned char>(*p)));
        m_familyNames.push_back(name);
    }

    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(m_ft, FT_SFNT_OS2));
    const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(m_ft, FT_SFNT_HHEA));
    const int hheaAscent = hhea ? hhea->Ascender : m_ft->ascender;
    // Fonts store the descender as a negative number below the baseline; from here on it is a
    // positive depth.
    const int hheaDescent = hhea ? -hhea->Descender : -m_ft->descender;
    const int hheaGap = hhea ? hhea->Line_Gap : 0;
    // FreeType marks a missing OS/2 table with version 0xFFFF. Without usable Windows metrics the
    // ascent and descent of the horizontal header stand in.
    if (os2 && os2->version != 0xFFFF && (os2->usWinAscent || os2->usWinDescent)) {
        m_winAscent = os2->usWinAscent;
        m_winDescent = os2->usWinDescent;
        m_japanese = (os2->ulCodePageRange1 & (1u << 17)) != 0;
    } else {
        m_winAscent = hheaAscent;
        m_winDescent = hheaDescent;
    }
    // The Windows line spacing: the cell plus the part of the line gap it does not cover.
    const int cell = m_winAscent + m_winDescent;
    // With a cell of 900 + 200 = 1100, a header height of 1000 and a gap of 200, the cell already
    // covers 100 of the gap, so the spacing is 1100 + 100 = 1200. A gap of 50 would leave it at
    // 1100.
    m_lineSpacing = cell + std::max(0, hheaGap - (cell - (hheaAscent + hheaDescent)));
    m_underlinePosition = m_ft->underline_position ? m_ft->underline_position : -m_em / 10;
    m_underlineThickness = m_ft->underline_thickness > 0 ? m_ft->underline_thickness : m_em / 20;
    m_strikeoutPosition =
        os2 && os2->version != 0xFFFF && os2->yStrikeoutPosition ? os2->yStrikeoutPosition : m_em * 3 / 10;
    m_strikeoutThickness =
        os2 && os2->version != 0xFFFF && os2->yStrikeoutSize > 0 ? os2->yStrikeoutSize : m_underlineThickness;
    m_boxAscent = hheaAscent;
    m_boxDescent = hheaDescent;
    m_ink = FontBox{int(m_ft->bbox.xMin), int(m_ft->bbox.yMin), int(m_ft->bbox.xMax), int(m_ft->bbox.yMax),
                    m_ft->bbox.xMin < m_ft->bbox.xMax && m_ft->bbox.yMin < m_ft->bbox.yMax};
    if (!m_japanese)
        m_japanese = FT_Get_Char_Index(m_ft, 0x3042) != 0 && FT_Get_Char_Index(m_ft, 0x65E5) != 0;

    hb_face_t* hbFace = hb_ft_face_create_referenced(m_ft);
    // A new HarfBuzz font is scaled to the face's units per em, so advances and extents come out
    // in font units. It holds its own reference to hbFace, which lets the local one go.
    m_hb = hb_font_create(hbFace);
    hb_face_destroy(hbFace);
    return true;
}

FontFace::~FontFace()
{
    // This comes before g_ftLock is taken, since destroying a cairo face may run releaseCairoKeep,
    // which locks it. If cairo holds its face longer, CairoKeep keeps the FreeType face open.
    for (cairo_font_face_t* f : m_cairo)
        if (f)
            cairo_font_face_destroy(f);
    if (m_hb)
        hb_font_destroy(m_hb);
    if (m_ft) {
        std::lock_guard<std::mutex> guard(g_ftLock);
        FT_Done_Face(m_ft);
    }
}

bool FontFace::HasGlyph(char32_t code) const
{
    hb_codepoint_t glyph = 0;
    return hb_font_get_nominal_glyph(m_hb, code, &glyph) && glyph != 0;
}

GlyphPlacement FontFace::Horizontal(char16_t code)
{
    std::lock_guard<std::mutex> guard(m_lock);
    auto found = m_horizontal.find(code);
    if (found != m_horizontal.end())
        return found->second;
    GlyphPlacement g;
    hb_codepoint_t glyph = 0;
    if (!hb_font_get_nominal_glyph(m_hb, code, &glyph))
        glyph = 0;
    // Glyph 0 is cached too, with its own advance, so a missing code is searched for once.
    g.glyph = glyph;
    g.advance = hb_font_get_glyph_h_advance(m_hb, glyph);
    g.ink = InkOf(glyph);
    m_horizontal.emplace(code, g);
    return g;
}

GlyphPlacement FontFace::VerticalUpright(char16_t code)
{
    std::lock_guard<std::mutex> guard(m_lock);
    auto found = m_vertical.find(code);
    if (found != m_vertical.end())
        return found->second;
    GlyphPlacement g;
    hb_buffer_t* buffer = hb_buffer_create();
    const uint16_t unit = code;
    hb_buffer_add_utf16(buffer, &unit, 1, 0, 1);
    hb_buffer_set_direction(buffer, HB_DIRECTION_TTB);
    // Guesses only what is still unset, so the direction has to be set first.
    hb_buffer_guess_segment_properties(buffer);
    hb_feature_t features[2];
    hb_feature_from_string("vert", -1, &features[0]);
    hb_feature_from_string("vrt2", -1, &features[1]);
    hb_shape(m_hb, buffer, features, 2);
    unsigned int n = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &n);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, nullptr);
    if (n > 0) {
        g.glyph = info[0].codepoint;
        // HarfBuzz counts y upwards, so moving down the column is negative: -1000 becomes an
        // advance of 1000.
        g.advance = -pos[0].y_advance;
        g.xOffset = pos[0].x_offset;
        g.yOffset = pos[0].y_offset;
        g.ink = InkOf(g.glyph);
    }
    hb_buffer_destroy(buffer);
    m_vertical.emplace(code, g);
    return g;
}

// The outline's box as the font's own tables give it; the face's box for all glyphs where they do
// not.
FontBox FontFace::InkOf(uint32_t glyph) const
{
    hb_glyph_extents_t e;
    if (glyph == 0 || !hb_font_get_glyph_extents(m_hb, glyph, &e))
        return m_ink;
    // Extents run down from the top: a bearing of 800 with a height of -900 gives a bottom of
    // -100, so the ends are sorted into yMin -100 and yMax 800.
    const int left = e.x_bearing, right = e.x_bearing + e.width;
    const int top = e.y_bearing, bottom = e.y_bearing + e.height;
    return FontBox{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom), true};
}

// The returned face stays owned by this object; a caller that keeps it takes its own reference, as
// GlyphRun::Restyle does.
cairo_font_face_t* FontFace::CairoFace(bool bold)
{
    std::lock_guard<std::mutex> guard(m_lock);
    cairo_font_face_t*& slot = m_cairo[bold ? 1 : 0];
    if (slot)
        return slot;
    slot = cairo_ft_font_face_create_for_ft_face(m_ft, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP);
    if (bold)
        cairo_ft_font_face_set_synthesize(slot, CAIRO_FT_SYNTHESIZE_BOLD);
    {
        std::lock_guard<std::mutex> ftGuard(g_ftLock);
        // This reference belongs to CairoKeep, apart from the one m_ft holds: FreeType closes the
        // face when the last is given back.
        FT_Reference_Face(m_ft);
    }
    auto* keep = new CairoKeep{m_ft, m_data};
    // g_ftLock is free again here, as releaseCairoKeep needs; on failure the extra reference is
    // returned at once.
    if (cairo_font_face_set_user_data(slot, &kKeepKey, keep, releaseCairoKeep) != CAIRO_STATUS_SUCCESS)
        releaseCairoKeep(keep);
    return slot;
}

} // namespace gfx
