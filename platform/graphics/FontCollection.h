// Font collections: the installed fonts (fontconfig, with an alias table for the families the
// books and the program name) and private collections of fonts loaded from memory.
// Families are found by any of their names, localized ones included, ignoring ASCII case.
#pragma once

#include "platform/graphics/Font.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace gfx {

class FontCollection {
public:
    virtual ~FontCollection() = default;
    // Null when the collection has no family of that name.
    virtual std::shared_ptr<FontFamily> FindFamily(const std::u16string& name) const = 0;
};

class InstalledFontCollection : public FontCollection {
public:
    static const InstalledFontCollection& Instance();
    std::shared_ptr<FontFamily> FindFamily(const std::u16string& name) const override;

    // The installed family that stands for an alias name, or empty.
    static std::u16string AliasTarget(const std::u16string& name);
    // The installed family a face that is not installed is drawn with, through the platform's
    // substitution table and the generic families; false when there is none.
    static bool FindSubstitute(const std::u16string& face, std::u16string* family, int* charset);
};

class PrivateFontCollection : public FontCollection {
public:
    // Every face in the data (one font or a collection); InvalidParameter when none loads.
    Status AddMemoryFont(const void* data, size_t length);
    std::shared_ptr<FontFamily> FindFamily(const std::u16string& name) const override;
    int FaceCount() const { return int(m_faces.size()); }

private:
    std::vector<std::shared_ptr<FontFace>> m_faces;
};

// ASCII case-insensitive comparison of family names.
bool SameFamilyName(const std::u16string& a, const std::u16string& b);

} // namespace gfx
