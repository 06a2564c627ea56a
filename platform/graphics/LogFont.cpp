// Logical font records turned into fonts of the graphics layer.
#include "platform/graphics/LogFont.h"

#include "platform/TextConv.h"
#include "platform/graphics/FontCollection.h"

#include <cmath>
#include <cstring>
#include <string>

namespace gfx {

namespace {

// Turns a logical font record into a Font by finding a family, folding the style members into
// flags and converting the height to an em size. A narrow record is first widened and then takes
// the same path as a wide one. The flat calls at the end wrap that path, turning a null font into
// NotFound and handing out a heap copy that GdipDeleteFont frees. The family is settled before the
// size, because a positive height can only be converted with that family's metrics.
std::shared_ptr<FontFamily> FamilyFor(const std::u16string& name)
{
    const InstalledFontCollection& installed = InstalledFontCollection::Instance();
    if (auto family = installed.FindFamily(name))
        return family;
    std::u16string substitute;
    int charset = 0;
    // A substitute counts only if it is installed itself; otherwise the search goes on to the last
    // resort below, which may also be null.
    if (InstalledFontCollection::FindSubstitute(name, &substitute, &charset))
        if (auto family = installed.FindFamily(substitute))
            return family;
    return installed.FindFamily(u"IPAPGothic");
}

} // namespace

std::shared_ptr<Font> FontFromLogFont(const LOGFONTW& logFont)
{
    std::u16string name;
    // Stops at the first zero or after 32 units, so a face name that fills the array without a
    // terminator is still read within bounds.
    for (int i = 0; i < LF_FACESIZE && logFont.lfFaceName[i] != 0; ++i)
        name += logFont.lfFaceName[i];
    std::shared_ptr<FontFamily> family = FamilyFor(name);
    if (!family)
        return nullptr;
    int style = FontStyleRegular;
    if (logFont.lfWeight >= 600)
        style |= FontStyleBold;
    if (logFont.lfItalic)
        style |= FontStyleItalic;
    if (logFont.lfUnderline)
        style |= FontStyleUnderline;
    if (logFont.lfStrikeOut)
        style |= FontStyleStrikeout;
    // A height of zero keeps this default.
    float size = 12.0f;
    if (logFont.lfHeight < 0) {
        // Negating as a double avoids overflow for the lowest LONG value, which has no positive
        // counterpart. A height of -16 gives a size of 16.
        size = float(-static_cast<double>(logFont.lfHeight));
    } else if (logFont.lfHeight > 0) {
        // A cell is ascent plus descent, usually not equal to the em, so the height is scaled by
        // em / cell. With an em of 1000, an ascent of 900 and a descent of 300, a height of 24
        // gives 24 * 1000 / 1200 = 20. Without usable metrics the height itself is the size.
        const int cell = family->GetCellAscent(style) + family->GetCellDescent(style);
        size = cell > 0 ? float(double(logFont.lfHeight) * family->GetEmHeight(style) / cell) : float(logFont.lfHeight);
    }
    return std::make_shared<Font>(family, size, style);
}

std::shared_ptr<Font> FontFromLogFont(const LOGFONTA& logFont)
{
    // Members not copied below keep their defaults; the wide overload reads none of them.
    LOGFONTW wide;
    wide.lfHeight = logFont.lfHeight;
    wide.lfWidth = logFont.lfWidth;
    wide.lfWeight = logFont.lfWeight;
    wide.lfItalic = logFont.lfItalic;
    wide.lfUnderline = logFont.lfUnderline;
    wide.lfStrikeOut = logFont.lfStrikeOut;
    wide.lfCharSet = logFont.lfCharSet;
    const std::u16string name = Utf8ToUtf16(std::string(logFont.lfFaceName, strnlen(logFont.lfFaceName, LF_FACESIZE)));
    // At most 31 units are copied, so the last one stays zero from the initialiser and ends the
    // name.
    for (size_t i = 0; i < name.size() && i + 1 < LF_FACESIZE; ++i)
        wide.lfFaceName[i] = name[i];
    return FontFromLogFont(wide);
}

} // namespace gfx

namespace {

template <typename Record>
gfx::Status CreateFlatFont(const Record* logFont, GpFont** font)
{
    // The out pointer is checked first so that it can be cleared before anything else fails; after
    // any later error the caller finds null in it.
    if (font == nullptr)
        return gfx::Status::InvalidParameter;
    *font = nullptr;
    if (logFont == nullptr)
        return gfx::Status::InvalidParameter;
    // The shared font dies with this function, so the caller gets its own copy, made with new to
    // match the delete in GdipDeleteFont.
    std::shared_ptr<gfx::Font> made = gfx::FontFromLogFont(*logFont);
    if (!made)
        return gfx::Status::NotFound;
    *font = new gfx::Font(*made);
    return gfx::Status::Ok;
}

} // namespace

gfx::Status GdipCreateFontFromLogfontA(HDC__*, const LOGFONTA* logFont, GpFont** font)
{
    return CreateFlatFont(logFont, font);
}

gfx::Status GdipCreateFontFromLogfontW(HDC__*, const LOGFONTW* logFont, GpFont** font)
{
    return CreateFlatFont(logFont, font);
}

gfx::Status GdipDeleteFont(GpFont* font)
{
    if (font == nullptr)
        return gfx::Status::InvalidParameter;
    delete font;
    return gfx::Status::Ok;
}
