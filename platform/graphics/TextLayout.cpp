// Strings laid out in a rectangle: prefixes, line breaking, the lines that fit, trimming and
// alignment, then drawing or measuring.
#include "platform/graphics/Graphics.h"

#include "platform/graphics/CairoGlue.h"
#include "platform/graphics/FontFace.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace gfx {

namespace {

// Turns a string into positioned lines in two stages shared by measuring and drawing. LayOut
// resolves prefixes into characters with advances, breaks the paragraphs into lines, keeps those
// that fit the height and has Trim shorten the ones that need it. MeasureString and DrawString
// then place the resulting block with the same Offset and Across rules, so measured bounds and
// drawn text agree. Each character carries its index in the caller's text, which is how the fitted
// count survives removed prefixes and added ellipses.
constexpr char16_t kEllipsis = u'\u2026';

struct LaidChar {
    char16_t code;
    // For a prefixed character this is the index of the character itself, not of the ampersand
    // before it.
    int source; // index in the caller's text; -1 for an ellipsis the trimming added
    float advance;
    bool hotkey; // underlined as the hot key
};

struct LaidLine {
    std::vector<LaidChar> chars;
    float width = 0;
};

// Holds only the lines that are shown. fitted is one past the highest source index among them, so
// it counts positions in the caller's text, including prefixes and carriage returns that were
// dropped.
struct TextLayout {
    std::vector<LaidLine> lines;
    float lineHeight = 0;
    int fitted = 0;
};

// The no-break space is not in the list, so a line never breaks at it and trimming does not remove
// it.
bool IsSpace(char16_t c) { return c == u' ' || c == u'\t' || c == 0x3000; }

// With trailingSpaces false, spaces at the end count for nothing: "ab " with advances of 10 is 20
// wide, not 30. Spaces inside the text still count.
float WidthOf(const std::vector<LaidChar>& chars, bool trailingSpaces)
{
    size_t end = chars.size();
    if (!trailingSpaces)
        while (end > 0 && IsSpace(chars[end - 1].code))
            --end;
    float width = 0;
    for (size_t i = 0; i < end; ++i)
        width += chars[i].advance;
    return width;
}

// The longest start of chars that fits in width; at a word boundary when words is set (then
// nothing may fit); at least nothing.
size_t FittingPrefix(const std::vector<LaidChar>& chars, float width, bool words)
{
    float sum = 0;
    size_t fit = 0, wordFit = 0;
    for (size_t i = 0; i < chars.size(); ++i) {
        // Set before the width test, so a space that itself overflows still ends a word. For "ab
        // cd" with advances of 10 and a width of 20, the space at index 2 does not fit, and both
        // modes return 2.
        if (IsSpace(chars[i].code))
            wordFit = i;
        if (sum + chars[i].advance > width + 0.01f)
            return words ? wordFit : fit;
        sum += chars[i].advance;
        fit = i + 1;
    }
    return chars.size();
}

std::vector<LaidChar> Trim(std::vector<LaidChar> chars, float width, StringTrimming trimming, float ellipsisWidth)
{
    if (WidthOf(chars, false) <= width + 0.01f || trimming == StringTrimming::None)
        return chars;
    const LaidChar ellipsis{kEllipsis, -1, ellipsisWidth, false};
    switch (trimming) {
    case StringTrimming::Character:
    case StringTrimming::Word: {
        size_t keep = FittingPrefix(chars, width, trimming == StringTrimming::Word);
        // The first word alone is too wide, so cut inside it rather than show nothing.
        if (keep == 0 && trimming == StringTrimming::Word)
            keep = FittingPrefix(chars, width, false);
        chars.resize(keep);
        return chars;
    }
    case StringTrimming::EllipsisPath: {
        // The last part of the path stays whole; as much of the start as fits goes before the ellipsis.
        size_t tail = chars.size();
        // Stops just after the last separator; the tail taken below starts one earlier, so the
        // separator stays with the last part. With advances of 10 and a width of 50, "a/bc/d"
        // keeps "/d", has 50 - 10 - 20 = 20 left for the start, and becomes "a/", the ellipsis and
        // "/d".
        while (tail > 0 && chars[tail - 1].code != u'/' && chars[tail - 1].code != u'\\')
            --tail;
        if (tail > 0) {
            std::vector<LaidChar> end(chars.begin() + static_cast<ptrdiff_t>(tail - 1), chars.end());
            const float room = width - ellipsisWidth - WidthOf(end, true);
            if (room >= 0) {
                chars.resize(FittingPrefix(chars, room, false));
                chars.push_back(ellipsis);
                chars.insert(chars.end(), end.begin(), end.end());
                return chars;
            }
        }
        // Reached when there is no separator, or when the last part and the ellipsis do not fit
        // together. The path is then cut at its end like EllipsisCharacter, since words is false
        // below.
        [[fallthrough]];
    }
    case StringTrimming::EllipsisCharacter:
    case StringTrimming::EllipsisWord:
    default: {
        const bool words = trimming == StringTrimming::EllipsisWord;
        // The room is held at zero when the box is narrower than the ellipsis. The ellipsis is
        // added even then.
        size_t keep = FittingPrefix(chars, std::max(0.0f, width - ellipsisWidth), words);
        if (keep == 0 && words)
            keep = FittingPrefix(chars, std::max(0.0f, width - ellipsisWidth), false);
        chars.resize(keep);
        // Spaces are removed first so that the ellipsis sits directly against the last visible
        // character.
        while (!chars.empty() && IsSpace(chars.back().code))
            chars.pop_back();
        chars.push_back(ellipsis);
        return chars;
    }
    }
}

// A box width or height of zero or less means no limit in that direction. Null or empty text still
// gives one empty line, so it measures one line high.
TextLayout LayOut(const Graphics& graphics, const char16_t* text, int length, const Font& font, const RectF& box,
                  const StringFormat& format)
{
    TextLayout out;
    out.lineHeight = font.GetHeight();
    const StringFormat plain;
    // Measures with a default format, so the caller's flags and alignment do not enter into the
    // advances.
    auto advanceOf = [&](char16_t code) {
        RectF cell;
        graphics.MeasureGlyph(code, font, plain, PointF{}, &cell);
        return cell.width;
    };
    const int flags = format.GetFormatFlags();
    const bool trailing = (flags & StringFormat::MeasureTrailingSpaces) != 0;
    // An infinite width makes every comparison with it succeed, so Trim leaves the text whole
    // without a special case.
    const float maxWidth = box.width > 0 ? box.width : std::numeric_limits<float>::infinity();
    const bool wrap = (flags & StringFormat::NoWrap) == 0 && box.width > 0;

    // Paragraphs of characters, the prefixes taken out.
    std::vector<std::vector<LaidChar>> paragraphs(1);
    for (int i = 0; text != nullptr && i < length && text[i] != 0; ++i) {
        char16_t c = text[i];
        if (c == u'\r')
            continue;
        if (c == u'\n') {
            paragraphs.emplace_back();
            continue;
        }
        bool hotkey = false;
        // An ampersand at the very end has nothing to mark and stays as text. Otherwise it is
        // dropped and the next character is taken literally: "&&" gives one plain ampersand, and
        // "&F" gives F, underlined only with Show.
        if (c == u'&' && format.GetHotkeyPrefix() != HotkeyPrefix::None && i + 1 < length && text[i + 1] != 0) {
            ++i;
            c = text[i];
            hotkey = c != u'&' && format.GetHotkeyPrefix() == HotkeyPrefix::Show;
        }
        paragraphs.back().push_back(LaidChar{c, i, advanceOf(c), hotkey});
    }

    // Lines: each paragraph broken where it does not fit, after the last space when there is one.
    struct PendingLine {
        std::vector<LaidChar> chars;
        size_t paragraph;
        size_t end; // where the line ends in its paragraph
    };
    std::vector<PendingLine> lines;
    for (size_t p = 0; p < paragraphs.size(); ++p) {
        const std::vector<LaidChar>& chars = paragraphs[p];
        size_t start = 0;
        // The body runs at least once, so an empty paragraph, as between two newlines, still takes
        // up a line.
        do {
            size_t end = chars.size();
            if (wrap) {
                std::vector<LaidChar> rest(chars.begin() + static_cast<ptrdiff_t>(start), chars.end());
                if (WidthOf(rest, false) > maxWidth + 0.01f) {
                    float sum = 0;
                    size_t i = start, lastSpace = 0;
                    for (; i < chars.size(); ++i) {
                        if (IsSpace(chars[i].code)) {
                            lastSpace = i + 1;
                            continue; // spaces hang past the edge
                        }
                        if (sum + chars[i].advance > maxWidth + 0.01f && i > start)
                            break;
                        sum += chars[i].advance;
                    }
                    // lastSpace is the index after the space, so the space stays on the ended
                    // line: "ab cd" stopped at index 4 has lastSpace 3 and splits into "ab " and
                    // "cd". Without a usable space the line ends at i, and taking at least one
                    // character keeps the loop moving.
                    end = lastSpace > start && lastSpace < i ? lastSpace : std::max(i, start + 1);
                }
            }
            lines.push_back(PendingLine{
                {chars.begin() + static_cast<ptrdiff_t>(start), chars.begin() + static_cast<ptrdiff_t>(end)}, p, end});
            start = end;
            // Further spaces at the break are skipped, so a wrapped line does not begin with them.
            while (start < chars.size() && start > 0 && IsSpace(chars[start].code) && wrap)
                ++start;
        } while (start < chars.size());
    }

    // The lines that fit in the height.
    size_t shown = lines.size();
    if (box.height > 0 && out.lineHeight > 0) {
        // With a height of 50 and lines of 20, fit is 2.5: LineLimit shows 2 whole lines,
        // otherwise a third is shown in part. The 0.001 keeps a quotient such as 3.0001 from
        // adding a line.
        const float fit = box.height / out.lineHeight;
        const size_t limit = (flags & StringFormat::LineLimit) ? static_cast<size_t>(std::floor(fit + 0.001f))
                                                               : static_cast<size_t>(std::ceil(fit - 0.001f));
        shown = std::min(shown, limit);
    }
    const float ellipsisWidth = advanceOf(kEllipsis);
    for (size_t i = 0; i < shown; ++i) {
        std::vector<LaidChar> chars = lines[i].chars;
        // Last means that lines are hidden below this one, not merely that it ends the text.
        const bool last = i + 1 == shown && shown < lines.size();
        if (last && lines[i + 1].paragraph == lines[i].paragraph) {
            // The rest of the paragraph is hidden: it joins this line to be trimmed.
            const std::vector<LaidChar>& para = paragraphs[lines[i].paragraph];
            // end minus the line's length is where the line starts in its paragraph. Trim needs
            // the hidden text too: the line alone already fits and would get no ellipsis.
            chars.assign(para.begin() + static_cast<ptrdiff_t>(lines[i].end - lines[i].chars.size()), para.end());
        }
        if (last || !wrap)
            chars = Trim(std::move(chars), maxWidth, format.GetTrimming(), ellipsisWidth);
        LaidLine line;
        line.width = WidthOf(chars, trailing);
        line.chars = std::move(chars);
        // An added ellipsis has source -1 and so contributes 0. For "&File" the final e has source
        // 4, which gives 5.
        for (const LaidChar& c : line.chars)
            out.fitted = std::max(out.fitted, c.source + 1);
        out.lines.push_back(std::move(line));
    }
    return out;
}

// Right to left, the near and far ends of a line change places.
StringAlignment Across(const StringFormat& format)
{
    StringAlignment a = format.GetAlignment();
    if (!(format.GetFormatFlags() & StringFormat::DirectionRightToLeft) || a == StringAlignment::Center)
        return a;
    return a == StringAlignment::Near ? StringAlignment::Far : StringAlignment::Near;
}

// The result is negative when the text is larger than the room: 120 in 100 gives -10 centred, so
// it sticks out equally on both sides.
float Offset(StringAlignment alignment, float room, float used)
{
    switch (alignment) {
    case StringAlignment::Center:
        return (room - used) / 2;
    case StringAlignment::Far:
        return room - used;
    default:
        return 0;
    }
}

} // namespace

// A length of -1 means the text ends at its terminating zero. The bounds cover only the lines
// shown. With a layout width of zero the alignment works around layout.x: a centred text 80 wide
// starts 40 to its left.
Status Graphics::MeasureString(const char16_t* text, int length, const Font& font, const RectF& layout,
                               const StringFormat& format, RectF* bounds, int* codepointsFitted, int* linesFilled) const
{
    if (bounds == nullptr || !font.GetFamily() || font.GetSize() <= 0 || length < -1)
        return Status::InvalidParameter;
    if (length == -1)
        length = text != nullptr ? static_cast<int>(std::char_traits<char16_t>::length(text)) : 0;
    const TextLayout laid = LayOut(*this, text, length, font, layout, format);
    float width = 0;
    for (const LaidLine& line : laid.lines)
        width = std::max(width, line.width);
    const float height = laid.lineHeight * static_cast<float>(laid.lines.size());
    *bounds = RectF{layout.x + Offset(Across(format), std::max(layout.width, 0.0f), width),
                    layout.y + Offset(format.GetLineAlignment(), std::max(layout.height, 0.0f), height), width, height};
    if (codepointsFitted != nullptr)
        *codepointsFitted = laid.fitted;
    if (linesFilled != nullptr)
        *linesFilled = static_cast<int>(laid.lines.size());
    return Status::Ok;
}

Status Graphics::DrawString(const char16_t* text, int length, const Font& font, const RectF& layout,
                            const StringFormat& format, const Brush& brush)
{
    if (!font.GetFamily() || font.GetSize() <= 0 || length < -1)
        return Status::InvalidParameter;
    if (length == -1)
        length = text != nullptr ? static_cast<int>(std::char_traits<char16_t>::length(text)) : 0;
    if (!Begin())
        return Status::InvalidParameter;
    const TextLayout laid = LayOut(*this, text, length, font, layout, format);
    const bool clip = (format.GetFormatFlags() & StringFormat::NoClip) == 0 && layout.width > 0 && layout.height > 0;
    const bool wasClipped = m_clipped;
    cairo_save(m_cr);
    // The rectangle is clipped under the world transform. Cairo keeps a clip where it was made, so
    // the identity matrix set afterwards does not move it. m_clipped changes along with the clip
    // and must be put back together with cairo_restore.
    if (clip) {
        m_clipped = true;
        const cairo_matrix_t world = ToCairo(m_world);
        cairo_set_matrix(m_cr, &world);
        cairo_rectangle(m_cr, layout.x, layout.y, layout.width, layout.height);
        cairo_clip(m_cr);
        cairo_identity_matrix(m_cr);
    }
    const FontFace& face = *font.GetFamily()->Face();
    // Converts the face's design units to the font's size: an em of 2048 at size 16 gives 1/128.
    // Subtracting the underline position puts a negative one below the baseline, and the thickness
    // is held to at least 1 so that small text keeps its underline.
    const float scale = font.GetSize() / float(face.EmHeight());
    const float underlineY = (face.CellAscent() - face.UnderlinePosition()) * scale;
    const float underlineHeight = std::max(1.0f, face.UnderlineThickness() * scale);
    const float height = laid.lineHeight * static_cast<float>(laid.lines.size());
    float y = layout.y + Offset(format.GetLineAlignment(), std::max(layout.height, 0.0f), height);
    const StringFormat plain;
    Status status = Status::Ok;
    for (const LaidLine& line : laid.lines) {
        float x = layout.x + Offset(Across(format), std::max(layout.width, 0.0f), line.width);
        for (const LaidChar& c : line.chars) {
            // A space draws no glyph but still moves x, and it is underlined if it is the hot key.
            if (!IsSpace(c.code))
                status = DrawGlyph(c.code, font, plain, PointF{x, y}, brush);
            if (c.hotkey)
                FillRectangle(brush, RectF{x, y + underlineY, c.advance, underlineHeight});
            x += c.advance;
        }
        y += laid.lineHeight;
    }
    cairo_restore(m_cr);
    m_clipped = wasClipped;
    return status;
}

} // namespace gfx
