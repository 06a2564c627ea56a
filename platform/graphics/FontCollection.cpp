// Installed fonts through fontconfig, the alias and substitution tables, and private collections.
#include "platform/graphics/FontCollection.h"

#include "platform/TextConv.h"
#include "platform/graphics/FontFace.h"

#include <fontconfig/fontconfig.h>

#include <map>
#include <mutex>

namespace gfx {

namespace {

// Turns family names into loaded faces. An installed name goes through a process-wide cache, then
// fontconfig under the name itself, then one step through kAliases; the face found, or its
// absence, is remembered under the case-folded name. FindSubstitute is a separate route: it picks
// a target from kSubstitutes or fontconfig's generic match and accepts it only if FindFamily finds
// it. g_installedLock guards both caches, and lookupInstalled holds it for the whole search.
// Private collections keep their own faces and use neither the tables nor the caches.
struct Alias {
    const char16_t* name;
    const char16_t* target;
};

// The families the books and the program name, drawn with the installed Japanese fonts.
const Alias kAliases[] = {
    {u"IWA明-中細-eb", u"IPAMincho"}, {u"IWA明-中細N-eb", u"IPAMincho"},  {u"IWA明-中細I-eb", u"IPAMincho"},
    {u"IWAゴ-中N-eb", u"IPAGothic"},  {u"Dutch801 Rm BT", u"IPAPMincho"}, {u"Swis721 BT", u"IPAPGothic"},
    {u"Courier10 BT", u"IPAGothic"},
};

// Faces of other systems that books may name, and what stands in for them here.
const Alias kSubstitutes[] = {
    {u"ＭＳ 明朝", u"IPAMincho"},        {u"MS Mincho", u"IPAMincho"},
    {u"ＭＳ Ｐ明朝", u"IPAPMincho"},     {u"MS PMincho", u"IPAPMincho"},
    {u"ＭＳ ゴシック", u"IPAGothic"},    {u"MS Gothic", u"IPAGothic"},
    {u"ＭＳ Ｐゴシック", u"IPAPGothic"}, {u"MS PGothic", u"IPAPGothic"},
    {u"MS UI Gothic", u"IPAPGothic"},    {u"メイリオ", u"IPAPGothic"},
    {u"Meiryo", u"IPAPGothic"},          {u"Times New Roman", u"DejaVu Serif"},
    {u"Arial", u"DejaVu Sans"},          {u"Courier New", u"DejaVu Sans Mono"},
};

std::mutex g_installedLock;
// Keyed by file path and face index, so two names of one family share one FontFace and its glyph
// caches. A failed load is kept as null.
std::map<std::pair<std::string, int>, std::shared_ptr<FontFace>> g_loadedFaces;
std::map<std::u16string, std::shared_ptr<FontFace>> g_lookups; // by folded name; null = absent

std::u16string fold(const std::u16string& s)
{
    std::u16string out = s;
    // Only A to Z change: "ARIAL" and "Arial" meet, while full-width letters and kana must match
    // exactly.
    for (char16_t& c : out)
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c - u'A' + u'a');
    return out;
}

// The regular scalable face of an installed family, through fontconfig.
std::shared_ptr<FontFace> findInstalledFace(const std::u16string& name)
{
    // The caller must hold g_installedLock, since g_loadedFaces is read and filled below.
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(Utf16ToUtf8(name).c_str()));
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, FC_WEIGHT, FC_SLANT, nullptr);
    // FcFontList returns only fonts that carry the family name, where a match would offer the
    // nearest font; an absent family gives an empty set and so null.
    FcFontSet* set = FcFontList(nullptr, pattern, objects);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    std::shared_ptr<FontFace> result;
    if (!set)
        return result;
    int best = -1, bestScore = 1 << 30;
    for (int i = 0; i < set->nfont; ++i) {
        int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
        FcPatternGetInteger(set->fonts[i], FC_WEIGHT, 0, &weight);
        FcPatternGetInteger(set->fonts[i], FC_SLANT, 0, &slant);
        // Distance from regular weight, with a slant costing more than any weight: an upright bold
        // scores 200 - 80 = 120 and beats a regular italic at 1000. Equal scores keep the earlier
        // font.
        const int score = std::abs(weight - FC_WEIGHT_REGULAR) + (slant != FC_SLANT_ROMAN ? 1000 : 0);
        if (score < bestScore) {
            bestScore = score;
            best = i;
        }
    }
    if (best >= 0) {
        FcChar8* file = nullptr;
        int index = 0;
        FcPatternGetString(set->fonts[best], FC_FILE, 0, &file);
        FcPatternGetInteger(set->fonts[best], FC_INDEX, 0, &index);
        if (file) {
            // The path belongs to the font set, so it is copied into the key before the set is
            // destroyed.
            const auto key = std::make_pair(std::string(reinterpret_cast<const char*>(file)), index);
            auto loaded = g_loadedFaces.find(key);
            if (loaded != g_loadedFaces.end()) {
                result = loaded->second;
            } else {
                result = FontFace::LoadFile(key.first, index);
                g_loadedFaces.emplace(key, result);
            }
        }
    }
    FcFontSetDestroy(set);
    return result;
}

std::shared_ptr<FontFace> lookupInstalled(const std::u16string& name)
{
    std::lock_guard<std::mutex> guard(g_installedLock);
    const std::u16string key = fold(name);
    auto found = g_lookups.find(key);
    if (found != g_lookups.end())
        return found->second;
    std::shared_ptr<FontFace> face = findInstalledFace(name);
    if (!face) {
        // An installed font wins over its alias. The target goes to findInstalledFace because
        // lookupInstalled would lock the same mutex again, so an alias of an alias is not
        // followed.
        const std::u16string target = InstalledFontCollection::AliasTarget(name);
        if (!target.empty())
            face = findInstalledFace(target);
    }
    // Null is stored too, so an absent family costs one search and stays absent for the rest of
    // the process.
    g_lookups.emplace(key, face);
    return face;
}

const char16_t* findIn(const Alias* table, size_t count, const std::u16string& name)
{
    for (size_t i = 0; i < count; ++i)
        if (SameFamilyName(name, table[i].name))
            return table[i].target;
    return nullptr;
}

} // namespace

bool SameFamilyName(const std::u16string& a, const std::u16string& b)
{
    return a.size() == b.size() && fold(a) == fold(b);
}

const InstalledFontCollection& InstalledFontCollection::Instance()
{
    static const InstalledFontCollection instance;
    return instance;
}

std::shared_ptr<FontFamily> InstalledFontCollection::FindFamily(const std::u16string& name) const
{
    if (name.empty())
        return nullptr;
    std::shared_ptr<FontFace> face = lookupInstalled(name);
    // The family carries the name asked for, not the alias target: "Courier10 BT" may be drawn
    // with IPAGothic and still keep its own name.
    return face ? std::make_shared<FontFamily>(name, face) : nullptr;
}

std::u16string InstalledFontCollection::AliasTarget(const std::u16string& name)
{
    const char16_t* target = findIn(kAliases, std::size(kAliases), name);
    return target ? std::u16string(target) : std::u16string();
}

// The outputs are written only on success, and either may be null.
bool InstalledFontCollection::FindSubstitute(const std::u16string& face, std::u16string* family, int* charset)
{
    if (face.empty())
        return false;
    std::u16string target;
    if (const char16_t* t = findIn(kSubstitutes, std::size(kSubstitutes), face)) {
        target = t;
    } else if (SameFamilyName(face, u"serif") || SameFamilyName(face, u"sans-serif") ||
               SameFamilyName(face, u"monospace")) {
        // The generic families: whatever fontconfig draws them with.
        FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(Utf16ToUtf8(face).c_str()));
        // Both substitutions come before FcFontMatch, which expects a pattern already completed by
        // the configuration rules and defaults.
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result;
        FcPattern* match = FcFontMatch(nullptr, pattern, &result);
        FcChar8* name = nullptr;
        if (match && FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch && name)
            target = Utf8ToUtf16(reinterpret_cast<const char*>(name));
        if (match)
            FcPatternDestroy(match);
        FcPatternDestroy(pattern);
    }
    if (target.empty())
        return false;
    // A target counts only when it can be found: "Arial" leads to "DejaVu Sans", and the result is
    // false if that family is missing.
    std::shared_ptr<FontFamily> found = Instance().FindFamily(target);
    if (!found)
        return false;
    if (family)
        *family = target;
    if (charset)
        *charset = Font(found, 10, 0).GetCharset();
    return true;
}

Status PrivateFontCollection::AddMemoryFont(const void* data, size_t length)
{
    if (!data || length == 0)
        return Status::InvalidParameter;
    // FreeType reads the bytes for as long as a face is open, so the caller's buffer is copied
    // once and shared by the faces made from it.
    auto bytes = std::make_shared<const std::vector<uint8_t>>(static_cast<const uint8_t*>(data),
                                                              static_cast<const uint8_t*>(data) + length);
    std::shared_ptr<FontFace> first = FontFace::Load(bytes, 0);
    if (!first)
        return Status::InvalidParameter;
    // Face 0 must load for the data to be accepted, and it tells how many faces there are; a later
    // one that fails is skipped.
    const int count = first->FaceCount();
    m_faces.push_back(first);
    for (int i = 1; i < count; ++i)
        if (std::shared_ptr<FontFace> face = FontFace::Load(bytes, i))
            m_faces.push_back(face);
    return Status::Ok;
}

std::shared_ptr<FontFamily> PrivateFontCollection::FindFamily(const std::u16string& name) const
{
    // The first match wins in the order of adding, with no preference for weight or slant.
    for (const auto& face : m_faces)
        for (const std::u16string& family : face->FamilyNames())
            if (SameFamilyName(family, name))
                return std::make_shared<FontFamily>(name, face);
    return nullptr;
}

} // namespace gfx

// gcc says AddressSanitizer is on with __SANITIZE_ADDRESS__, clang with __has_feature.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KVF_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(KVF_ADDRESS_SANITIZER)
#define KVF_ADDRESS_SANITIZER 1
#endif

#if defined(KVF_ADDRESS_SANITIZER)
// fontconfig keeps what it read of its configuration until the process ends, and so does
// libdbus, which the toolkit's desktop connection uses, of a session bus it could not reach.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libdbus-1.so\n"; }
#endif
