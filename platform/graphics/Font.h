// Font families, fonts and the string format that says how a glyph is laid out.
#pragma once

#include "platform/graphics/GraphicsTypes.h"

#include <memory>
#include <string>

namespace gfx {

class FontFace;

class FontFamily {
public:
    FontFamily(std::u16string name, std::shared_ptr<FontFace> face) : m_name(std::move(name)), m_face(std::move(face))
    {}

    // The name the family was found under.
    const std::u16string& GetFamilyName() const { return m_name; }
    // Design-unit metrics as the Windows tables give them.
    int GetEmHeight(int style) const;
    int GetCellAscent(int style) const;
    int GetCellDescent(int style) const;
    int GetLineSpacing(int style) const;
    // The face has a glyph of its own for the code.
    bool HasGlyph(char32_t code) const;

    const std::shared_ptr<FontFace>& Face() const { return m_face; }

private:
    std::u16string m_name;
    std::shared_ptr<FontFace> m_face;
};

// Character set values as a font reports them.
constexpr int kAnsiCharset = 0;
constexpr int kDefaultCharset = 1;
constexpr int kShiftJisCharset = 128;

class Font {
public:
    // Size in pixels; style bits of FontStyle.
    Font(std::shared_ptr<const FontFamily> family, float size, int style)
        : m_family(std::move(family)),
          m_size(size),
          m_style(style)
    {}

    const std::shared_ptr<const FontFamily>& GetFamily() const { return m_family; }
    float GetSize() const { return m_size; }
    int GetStyle() const { return m_style; }
    // Line spacing in pixels.
    float GetHeight() const;
    // kShiftJisCharset for a face that covers the Japanese code page, else kAnsiCharset.
    int GetCharset() const;

private:
    std::shared_ptr<const FontFamily> m_family;
    float m_size;
    int m_style;
};

enum class StringAlignment { Near, Center, Far };
enum class StringTrimming { None, Character, Word, EllipsisCharacter, EllipsisWord, EllipsisPath };
enum class HotkeyPrefix { None, Show, Hide };

// How a string is laid out in its rectangle: flags, alignment across (horizontal) and down (line
// alignment), trimming of what does not fit, and the hot-key prefix "&" (shown underlined, or
// hidden: taken out without a mark). Right to left, lines start at the right edge: near
// alignment is the right, far the left; the characters of a line keep their order (no
// reordering of mixed-direction runs).
class StringFormat {
public:
    enum Flags : int {
        DirectionRightToLeft = 0x1,
        DirectionVertical = 0x2,
        NoFitBlackBox = 0x4,
        NoFontFallback = 0x400,
        MeasureTrailingSpaces = 0x800,
        NoWrap = 0x1000,
        LineLimit = 0x2000,
        NoClip = 0x4000,
    };

    explicit StringFormat(int flags = 0) : m_flags(flags) {}
    static StringFormat GenericTypographic() { return StringFormat(NoFitBlackBox | LineLimit | NoClip); }

    int GetFormatFlags() const { return m_flags; }
    void SetFormatFlags(int flags) { m_flags = flags; }
    bool IsVertical() const { return (m_flags & DirectionVertical) != 0; }
    void SetAlignment(StringAlignment a) { m_alignment = a; }
    StringAlignment GetAlignment() const { return m_alignment; }
    void SetLineAlignment(StringAlignment a) { m_lineAlignment = a; }
    StringAlignment GetLineAlignment() const { return m_lineAlignment; }
    void SetTrimming(StringTrimming t) { m_trimming = t; }
    StringTrimming GetTrimming() const { return m_trimming; }
    void SetHotkeyPrefix(HotkeyPrefix p) { m_hotkeyPrefix = p; }
    HotkeyPrefix GetHotkeyPrefix() const { return m_hotkeyPrefix; }

private:
    int m_flags;
    StringAlignment m_alignment = StringAlignment::Near;
    StringAlignment m_lineAlignment = StringAlignment::Near;
    StringTrimming m_trimming = StringTrimming::Character;
    HotkeyPrefix m_hotkeyPrefix = HotkeyPrefix::None;
};

} // namespace gfx
