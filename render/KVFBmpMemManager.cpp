// The drawing manager as a whole and its text side: font selection with the font cache and
// its fallbacks, private fonts, and measuring and drawing glyphs in vertical writing.
#include "render/KVFBmpMemManager.h"

#include "bookfile/KVFFont.h"
#include "platform/Exception.h"
#include "platform/TextConv.h"
#include "render/GlyphOrientation.h"
#include "render/ScopedSelection.h"

#include <cstring>
#include <string>

namespace {

// Keeps one selected font as shared state (record, family, font, string format and cache entry)
// and measures or draws glyphs with it. SelectFont sets that state, taking the family from the
// cache or from FindFamily, and DrawGlyph depends on it. A cache entry remembers a face's family,
// whether it is Japanese, and which glyphs measured as full squares, so later measuring can skip
// the graphics work. Embedded fonts join the private collection, which FindFamily searches first.
// Records are not owned here, so a selected one must be passed to ReleaseFontRecord before it is
// freed.
constexpr const WCHAR* kDefaultFace = u"IWA明-中細-eb";
constexpr UINT kFontCacheBuckets = 17;

std::u16string faceText(const WCHAR* face)
{
    std::u16string text;
    // A face may fill all kFaceUnits without a terminator, so the count ends the loop as well as a
    // zero.
    for (int i = 0; i < SRenderFont::kFaceUnits && face[i]; ++i)
        text.push_back(face[i]);
    return text;
}

bool sameFace(const WCHAR* a, const WCHAR* b)
{
    for (int i = 0; i < SRenderFont::kFaceUnits; ++i) {
        if (a[i] != b[i])
            return false;
        if (!a[i])
            return true;
    }
    return true;
}

} // namespace

CKVFBmpMemManager::CKVFBmpMemManager(IEBookView* owner)
    : m_view(owner),
      m_format(gfx::StringFormat::GenericTypographic()),
      m_embeddedFontIds(10),
      m_fontCache(10)
{
    // Must come before SelectDefaultFont, which may already add an entry to the map.
    m_fontCache.InitHashTable(kFontCacheBuckets);
    m_scratch = gfx::Bitmap::Create(10, 10);
    if (!m_scratch)
        AfxThrowMemoryException();
    SelectDefaultFont();
    SelectDefaultPen();
    SelectDefaultBrush();
    SelectDefaultBackBrush();
    // Without this flag a character missing from the face could be drawn from another font.
    m_format.SetFormatFlags(m_format.GetFormatFlags() | gfx::StringFormat::NoFontFallback);
}

CKVFBmpMemManager::~CKVFBmpMemManager() { ClearFontCache(); }

std::shared_ptr<gfx::FontFamily> CKVFBmpMemManager::FindFamily(const WCHAR* face)
{
    const std::u16string name = faceText(face);
    // The book's own fonts win over installed ones of the same name; a substitute and then the
    // default face follow. The result can still be null, which SelectFont treats as failure.
    if (auto family = m_privateFonts.FindFamily(name))
        return family;
    const gfx::InstalledFontCollection& installed = gfx::InstalledFontCollection::Instance();
    if (auto family = installed.FindFamily(name))
        return family;
    char substitute[32];
    if (FindSubstituteFace(Utf16ToUtf8(name).c_str(), substitute, nullptr))
        return installed.FindFamily(Utf8ToUtf16(substitute));
    return installed.FindFamily(kDefaultFace);
}

// There are three outcomes: TRUE with an entry whose family is ready, FALSE with an entry that
// SelectFont still has to fill, and FALSE with a null entry for a record that is not cached at
// all.
BOOL CKVFBmpMemManager::LookupFontCache(const SRenderFont* record, const SRenderFont* current, tagFontCacheInfo** entry,
                                        BOOL forceNew)
{
    *entry = nullptr;
    // Only plain style, unscaled width and exactly CacheFlags are cached, because the key is the
    // face alone and could not tell other variants apart.
    if (record->style != 0 || record->width > 0 || record->flags != CacheFlags)
        return FALSE;
    // The current entry belongs to the current record's face, so an equal face needs no hash
    // lookup.
    if (m_cacheEntry && !forceNew && current && sameFace(record->face, current->face)) {
        *entry = m_cacheEntry;
        return TRUE;
    }
    const CStringX<CStringXTraitsW> key(faceText(record->face).c_str());
    tagFontCacheInfo* found = nullptr;
    if (m_fontCache.Lookup(key, found) && found) {
        // An entry whose face never resolved is pending again rather than a hit without a family.
        *entry = found;
        return found->family != nullptr;
    }
    found = new tagFontCacheInfo();
    // The map holds a raw pointer and owns the entry; ClearFontCache and ForgetCachedFace delete
    // it.
    m_fontCache.SetAt(key, found);
    *entry = found;
    return FALSE;
}

SRenderFont* CKVFBmpMemManager::SelectFont(SRenderFont* record, BOOL forceNew)
{
    if (!record)
        return nullptr;
    SRenderFont* previous = m_fontRecord;
    if (previous && record != previous && !forceNew && record->size == previous->size &&
        record->width == previous->width && record->style == previous->style && record->flags == previous->flags) {
        record->ascent = previous->ascent;
        std::memcpy(record->extra, previous->extra, sizeof record->extra);
        m_fontRecord = record;
        return previous;
    }

    tagFontCacheInfo* entry = nullptr;
    const BOOL hit = LookupFontCache(record, previous, &entry, forceNew);
    std::shared_ptr<gfx::FontFamily> family = hit ? entry->family : FindFamily(record->face);
    if (!family)
        return nullptr;
    if (entry && !hit)
        entry->family = family;

    // Written as a negation so that NaN is refused along with zero and negative sizes.
    if (!(record->size > 0))
        return nullptr;
    auto font = std::make_unique<gfx::Font>(family, record->size, record->style);
    const float height = font->GetHeight();
    const int lineSpacing = family->GetLineSpacing(record->style);
    // Scales the ascent from design units to the font's height: ascent 880, line spacing 1000 and
    // height 20 give 17.6. A zero line spacing gives 0 instead of a division by zero.
    record->ascent = lineSpacing ? family->GetCellAscent(record->style) * height / lineSpacing : 0;

    BOOL japanese = FALSE;
    if (hit) {
        japanese = entry->Japanese;
    } else {
        japanese = font->GetCharset() == gfx::kShiftJisCharset;
        if (entry)
            entry->Japanese = japanese;
    }
    IsJapaneseFont = japanese;

    int formatFlags = m_format.GetFormatFlags();
    // m_format outlives the selection, so the vertical flag has to be cleared as well as set.
    if (record->flags & SRenderFont::kVertical)
        formatFlags |= gfx::StringFormat::DirectionVertical;
    else
        formatFlags &= ~gfx::StringFormat::DirectionVertical;
    // With trailing spaces measured, a space on its own has a width.
    formatFlags |= gfx::StringFormat::NoFontFallback | gfx::StringFormat::MeasureTrailingSpaces;
    m_format.SetFormatFlags(formatFlags);

    m_font = std::move(font);
    m_family = family;
    m_fontRecord = record;
    // Null for a record that is not cached, which also turns off the square glyph shortcut in
    // DrawGlyph.
    m_cacheEntry = entry;
    return previous;
}

SRenderFont* CKVFBmpMemManager::SelectDefaultFont()
{
    SelectFont(DefaultRenderFont(), TRUE);
    // Returns the record now selected, whereas SelectFont returns the one before.
    return DefaultRenderFont();
}

void CKVFBmpMemManager::ReleaseFontRecord(SRenderFont* record)
{
    // Keeps m_fontRecord from pointing to a record its owner is about to free; a record that is
    // not selected needs nothing.
    if (record && record == m_fontRecord)
        SelectDefaultFont();
}

void CKVFBmpMemManager::ClearFontCache()
{
    POSITION pos = m_fontCache.GetStartPosition();
    while (pos) {
        CStringX<CStringXTraitsW> key;
        tagFontCacheInfo* entry = nullptr;
        m_fontCache.GetNextAssoc(pos, key, entry);
        // The selected font stays usable, since m_font and m_family are held apart from the entry.
        if (entry == m_cacheEntry)
            m_cacheEntry = nullptr;
        delete entry;
    }
    m_fontCache.RemoveAll();
}

BOOL CKVFBmpMemManager::AddMemoryFont(const void* data, size_t length)
{
    return m_privateFonts.AddMemoryFont(data, length) == gfx::Status::Ok;
}

BOOL CKVFBmpMemManager::OfferEmbeddedFont(DWORD objectId, const WCHAR* face, const void* data, size_t length)
{
    if (m_embeddedFontIds.Find(objectId))
        return TRUE;
    // The id is not noted in this case, so a later offer that brings the data is still tried.
    if (!data)
        return FALSE;
    BOOL available = TRUE;
    if (!face || !m_privateFonts.FindFamily(faceText(face))) {
        available = AddMemoryFont(data, length);
        // The face may be cached with a substitute family; dropping the entry makes the next
        // lookup find the new font.
        if (available && face)
            ForgetCachedFace(face);
    }
    m_embeddedFontIds.AddTail(objectId);
    return available;
}

void CKVFBmpMemManager::ForgetCachedFace(const WCHAR* face)
{
    const CStringX<CStringXTraitsW> key(faceText(face).c_str());
    tagFontCacheInfo* entry = nullptr;
    if (!m_fontCache.Lookup(key, entry))
        return;
    // Cleared before the delete, or DrawGlyph would read the freed entry.
    if (entry == m_cacheEntry)
        m_cacheEntry = nullptr;
    m_fontCache.RemoveKey(key);
    delete entry;
}

BOOL CKVFBmpMemManager::AddEmbeddedFont(CKVFFont* font)
{
    if (!font)
        return FALSE;
    const WCHAR* face = font->m_pFaceName ? font->m_pFaceName->Text() : nullptr;
    return OfferEmbeddedFont(font->m_id, face, font->m_pData, font->IsLoaded() ? font->m_decodedLength : 0);
}

BOOL CKVFBmpMemManager::FindSubstituteFace(const char* face, char family[32], BYTE* charset)
{
    if (!face || !*face)
        return FALSE;
    std::u16string found;
    int set = 0;
    // On failure the caller's family and charset are left untouched.
    if (!gfx::InstalledFontCollection::FindSubstitute(Utf8ToUtf16(face), &found, &set))
        return FALSE;
    const std::string name = Utf16ToUtf8(found);
    // At most 31 bytes, never cutting a character in two.
    size_t length = std::min<size_t>(name.size(), 31);
    // Eleven characters of three bytes make 33 bytes. The cut at 31 falls inside the eleventh, so
    // the length steps back to 30 and ten whole characters remain.
    while (length > 0 && length < name.size() && (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80)
        --length;
    std::memcpy(family, name.data(), length);
    family[length] = 0;
    if (charset)
        *charset = BYTE(set);
    return TRUE;
}

// A null target means measuring: the bounds are written to rect. With a target, rect gives the
// position and is left as it is. The result is 0 only when the font, record or rect is missing.
int CKVFBmpMemManager::DrawGlyph(gfx::Bitmap* target, WCHAR code, gfx::RectF* rect, float angle, float* ascentOut)
{
    if (!m_font || !m_fontRecord || !rect)
        return 0;
    const SRenderFont& record = *m_fontRecord;
    const float size = record.size;
    // A glyph known to be square is answered without a Graphics object; a turned one is excluded
    // because its bounds depend on the angle.
    if (!target && m_cacheEntry && m_cacheEntry->squareGlyphs[code] && angle == 0) {
        if (ascentOut)
            *ascentOut = record.ascent;
        *rect = gfx::RectF{0, 0, size, size};
        return 1;
    }

    // A copy, so that changes made for this glyph do not carry over to the next.
    gfx::StringFormat format = m_format;
    // The hyphen 0x2010 is in none of the orientation ranges, so it keeps class 0 and the vertical
    // flag that its replacement below asks for.
    const int orientation = (IsJapaneseFont && format.IsVertical()) ? GetGlyphOrientation(code) : 0;
    // Class 1 is turned here; its upright form is the horizontal one, not a vertical alternate.
    if (orientation == 2 || orientation == 1)
        format.SetFormatFlags(format.GetFormatFlags() & ~gfx::StringFormat::DirectionVertical);
    if (orientation == 1)
        angle += 90;
    // The vertical hyphen, where the face has one.
    if (code == 0x2010 && format.IsVertical() && m_family->HasGlyph(0x3190))
        code = 0x3190;

    gfx::Graphics graphics(target ? target : m_scratch.get());
    graphics.SetTextRenderingHint(Antialiasing ? gfx::TextRenderingHint::AntiAliasGridFit
                                               : gfx::TextRenderingHint::Aliased);
    gfx::Matrix matrix = graphics.GetTransform();
    // Kept apart because point may be reset to the origin below, while the turned glyph must still
    // be moved to the caller's position.
    const gfx::PointF devicePoint{rect->x, rect->y};
    gfx::PointF point = devicePoint;

    gfx::RectF box;
    // If measuring fails, a square of the font size stands in.
    if (graphics.MeasureGlyph(code, *m_font, format, point, &box) != gfx::Status::Ok)
        box = gfx::RectF{point.x, point.y, size, size};
    if (ascentOut)
        *ascentOut = record.ascent;

    // The origin moves to the glyph first so that the scale acts about its corner. With size 20
    // and width 10 the scale is 0.5, and a glyph at x 100 would otherwise land at 50.
    if (record.width > 0 && record.width != size) {
        matrix.Translate(point.x, point.y, gfx::MatrixOrder::Prepend);
        point = gfx::PointF{0, 0};
        box.x = 0;
        box.y = 0;
        const float scale = record.width / size;
        // A class 1 glyph is turned afterwards, so its height becomes the width on the page and is
        // the side to scale.
        if (orientation == 1)
            matrix.Scale(1, scale, gfx::MatrixOrder::Prepend);
        else
            matrix.Scale(scale, 1, gfx::MatrixOrder::Prepend);
        if (ascentOut && (record.flags & SRenderFont::kVertical))
            *ascentOut *= scale;
    }

    if (angle != 0) {
        // Turning moves the bounds away from the position. A box 10 wide and 20 high at 100, 50
        // turned by 90 degrees spans x 80 to 100, so the next step shifts it right by 20.
        matrix.RotateAt(angle, matrix.Transform(point), gfx::MatrixOrder::Append);
        const gfx::RectF turned = matrix.TransformBounds(box);
        matrix.Translate(devicePoint.x - turned.x, devicePoint.y - turned.y, gfx::MatrixOrder::Append);
    }

    if (target) {
        // Set before the glyph's transform, so the region is not scaled or turned with the glyph.
        if (m_clipRegion)
            graphics.SetClip(*m_clipRegion);
        graphics.SetTransform(matrix);
        // Without a brush (the inverse of a picture brush does not exist) nothing is drawn.
        if (m_brush)
            graphics.DrawGlyph(code, *m_font, format, point, *m_brush);
    } else {
        *rect = matrix.TransformBounds(box);
        if (m_cacheEntry && rect->width == size && rect->height == size)
            m_cacheEntry->squareGlyphs.set(code);
    }
    return 1;
}

BOOL CKVFBmpMemManager::IsGlyphDrawable(WCHAR code, int byteLength, const WCHAR* face)
{
    // The length counts bytes and an odd last byte is dropped: 21 gives 10 units.
    const int units = (byteLength & ~1) / 2;
    if (byteLength > 63 || !face || !m_fontRecord)
        return FALSE;
    // A copy, so the selected record keeps its own size, width and face. It is declared before the
    // scoped font and so outlives that selection.
    SRenderFont probe = *m_fontRecord;
    // Matches the 10 by 10 scratch bitmap.
    probe.size = 10.0f;
    probe.width = 0;
    if (!probe.SetFace(face, units))
        return FALSE;
    SRenderBrush black;
    black.colour = 0xFF000000;
    black.kind = SRenderBrush::kPictureAtStart;

    CScopedFont font(*this, &probe, TRUE);
    CScopedBrush brush(*this, &black);
    BOOL drawable = FALSE;
    if (font.Selected()) {
        // On a white ground with a black brush, any pixel that is no longer white proves that
        // something was drawn.
        m_scratch->Clear(0xFFFFFFFF);
        gfx::RectF at{0, 0, 0, 0};
        if (DrawGlyph(m_scratch.get(), code, &at, 0, nullptr)) {
            for (int y = 0; y < m_scratch->Height() && !drawable; ++y)
                for (int x = 0; x < m_scratch->Width() && !drawable; ++x) {
                    gfx::ARGB pixel = 0;
                    m_scratch->GetPixel(x, y, &pixel);
                    // Alpha is masked out, so just the colour decides, and the first hit ends both
                    // loops.
                    drawable = (pixel & 0x00FFFFFF) != 0x00FFFFFF;
                }
        }
    }
    return drawable;
}
