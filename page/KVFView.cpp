// The reader pane base window: window class, back bitmap, pane font, panel mask, and the pane
// text and shape drawing.
#include "page/KVFView.h"

#include "platform/Exception.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Brush.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/FontCollection.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Path.h"
#include "platform/graphics/Pen.h"
#include "render/KVFBmpMemManager.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr const char16_t* kPaneFace = u"IWA明-中細-eb";
constexpr WCHAR kLineFeed = u'\n';
constexpr WCHAR kEllipsis = 0x2026;

// Ranges of UTF-16 units, first and last included.
struct UnitRange {
    WCHAR first;
    WCHAR last;
};

// Units that may not begin a line: closing brackets and quotes, stops and commas, small kana,
// repeat and sound marks. InRanges searches by halves, so the ranges must stay in ascending order
// without overlap; a new entry goes in its sorted place.
constexpr UnitRange kNoLineStart[] = {
    {0x0021, 0x0021}, {0x0029, 0x0029}, {0x002C, 0x002C}, {0x002E, 0x002E}, {0x003A, 0x003B}, {0x003E, 0x003F},
    {0x005D, 0x005D}, {0x007D, 0x007D}, {0x2019, 0x2019}, {0x201D, 0x201D}, {0x226B, 0x226B}, {0x2986, 0x2986},
    {0x3001, 0x3002}, {0x3005, 0x3005}, {0x3009, 0x3009}, {0x300B, 0x300B}, {0x300D, 0x300D}, {0x300F, 0x300F},
    {0x3011, 0x3011}, {0x3015, 0x3015}, {0x3017, 0x3017}, {0x3019, 0x3019}, {0x301B, 0x301B}, {0x301E, 0x301F},
    {0x303B, 0x303B}, {0x3041, 0x3041}, {0x3043, 0x3043}, {0x3045, 0x3045}, {0x3047, 0x3047}, {0x3049, 0x3049},
    {0x3063, 0x3063}, {0x3083, 0x3083}, {0x3085, 0x3085}, {0x3087, 0x3087}, {0x308E, 0x308E}, {0x3095, 0x3096},
    {0x309D, 0x309E}, {0x30A1, 0x30A1}, {0x30A3, 0x30A3}, {0x30A5, 0x30A5}, {0x30A7, 0x30A7}, {0x30A9, 0x30A9},
    {0x30C3, 0x30C3}, {0x30E3, 0x30E3}, {0x30E5, 0x30E5}, {0x30E7, 0x30E7}, {0x30EE, 0x30EE}, {0x30F5, 0x30F6},
    {0x30FB, 0x30FE}, {0x31F0, 0x31FF}, {0xFF01, 0xFF01}, {0xFF09, 0xFF09}, {0xFF0C, 0xFF0C}, {0xFF0E, 0xFF0E},
    {0xFF1A, 0xFF1B}, {0xFF1E, 0xFF1F}, {0xFF3D, 0xFF3D}, {0xFF5D, 0xFF5D}, {0xFF60, 0xFF61}, {0xFF63, 0xFF65},
};

// Units that may not end a line: opening brackets and quotes. The same ordering rule holds.
constexpr UnitRange kNoLineEnd[] = {
    {0x0028, 0x0028}, {0x003C, 0x003C}, {0x005B, 0x005B}, {0x007B, 0x007B}, {0x2018, 0x2018}, {0x201C, 0x201C},
    {0x226A, 0x226A}, {0x2985, 0x2985}, {0x3008, 0x3008}, {0x300A, 0x300A}, {0x300C, 0x300C}, {0x300E, 0x300E},
    {0x3010, 0x3010}, {0x3014, 0x3014}, {0x3016, 0x3016}, {0x3018, 0x3018}, {0x301A, 0x301A}, {0x301D, 0x301D},
    {0xFF08, 0xFF08}, {0xFF1C, 0xFF1C}, {0xFF3B, 0xFF3B}, {0xFF5B, 0xFF5B}, {0xFF5F, 0xFF5F}, {0xFF62, 0xFF62},
};

// Finds the first range whose last unit is not below the given one, then checks that the range has
// begun. For 0x003B in kNoLineStart that is 0x003A to 0x003B, a hit; for 0x003C it is 0x003E to
// 0x003F, which starts too late, a miss.
template <size_t N>
bool InRanges(const UnitRange (&ranges)[N], WCHAR unit)
{
    const UnitRange* it = std::lower_bound(std::begin(ranges), std::end(ranges), unit,
                                           [](const UnitRange& r, WCHAR u) { return r.last < u; });
    return it != std::end(ranges) && it->first <= unit;
}

// Line feeds and tabs fall under this too, so neither is measured or drawn.
bool IsControlUnit(WCHAR unit) { return unit < 0x20; }
// 0x3000 is the ideographic space, as wide as a kanji, and must be trimmed at line ends like the
// narrow one.
bool IsSpaceUnit(WCHAR unit) { return unit == u' ' || unit == u'\t' || unit == 0x3000; }

// Letters and digits of alphabetic words, which break only at spaces and punctuation.
bool IsWordUnit(WCHAR unit)
{
    // The accented Latin letters count as well, but the multiplication sign 0x00D7 and the
    // division sign 0x00F7 lie in the middle of their range and are left out. The apostrophe keeps
    // a word such as "don't" in one piece.
    return (unit >= u'0' && unit <= u'9') || (unit >= u'A' && unit <= u'Z') || (unit >= u'a' && unit <= u'z') ||
           (unit >= 0x00C0 && unit <= 0x024F && unit != 0x00D7 && unit != 0x00F7) || unit == u'\'';
}

// Asks about the gap between two neighbouring units. Between "a" and "b" there is no break;
// between "a" and a space there is one, and between two kanji as well.
bool IsBreakAllowed(WCHAR prev, WCHAR next)
{
    return !(IsWordUnit(prev) && IsWordUnit(next)) && !IsNoLineStartChar(prev, next);
}

// The lookup runs once, on first use, and its outcome is kept for the life of the program,
// including a null when the system offers no substitute. Callers must therefore check for null.
const std::shared_ptr<gfx::FontFamily>& GenericSansSerif()
{
    static const std::shared_ptr<gfx::FontFamily> family = []() -> std::shared_ptr<gfx::FontFamily> {
        std::u16string name;
        if (!gfx::InstalledFontCollection::FindSubstitute(u"sans-serif", &name, nullptr))
            return nullptr;
        return gfx::InstalledFontCollection::Instance().FindFamily(name);
    }();
    return family;
}

// The advance of every unit of the text with the font; control units take no room.
std::vector<float> MeasureUnits(const gfx::Graphics& graphics, const gfx::Font& font, const gfx::StringFormat& format,
                                const WCHAR* text, int length)
{
    // Starting from zero gives control units, and units whose measurement fails, an advance of 0
    // while the indexes stay in step with the text.
    std::vector<float> advances(static_cast<size_t>(length), 0.0f);
    for (int i = 0; i < length; ++i) {
        if (IsControlUnit(text[i]))
            continue;
        gfx::RectF cell;
        if (graphics.MeasureGlyph(text[i], font, format, gfx::PointF{}, &cell) == gfx::Status::Ok)
            advances[static_cast<size_t>(i)] = cell.width;
    }
    return advances;
}

// Draws units [from, to) from the origin, each advanced by its width plus the spacing.
void DrawUnits(gfx::Graphics& graphics, const gfx::Font& font, const gfx::StringFormat& format, const gfx::Brush& brush,
               const WCHAR* text, const std::vector<float>& advances, int from, int to, gfx::PointF origin,
               float spacing)
{
    for (int i = from; i < to; ++i) {
        // A control unit adds neither width nor spacing, so a line feed inside the range leaves no
        // gap. The origin is a copy, and the caller's point does not move.
        if (IsControlUnit(text[i]))
            continue;
        graphics.DrawGlyph(text[i], font, format, origin, brush);
        origin.x += advances[static_cast<size_t>(i)] + spacing;
    }
}

// Leaves letter spacing out, so it matches what DrawUnits covers only when the spacing is 0, as in
// DrawTextInRect.
float WidthOf(const std::vector<float>& advances, int from, int to)
{
    float width = 0;
    for (int i = from; i < to; ++i)
        width += advances[static_cast<size_t>(i)];
    return width;
}

// A half-open range of indexes into the text. Start and end are equal for an empty line, which
// still takes up its height.
struct TextLine {
    int start;
    int end; // trailing spaces excluded
};

// Lines of the text within the width: broken at line feeds, and where a line would overflow,
// at its last allowed break (anywhere when it has none). Stops after maxLines + 1 lines, enough
// to tell that the text does not fit.
std::vector<TextLine> WrapLines(const WCHAR* text, int length, const std::vector<float>& advances, float width,
                                size_t maxLines)
{
    std::vector<TextLine> lines;
    int pos = 0;
    // The "<=" lets one line more than the maximum be collected, and DrawTextInRect takes that
    // extra line as the sign that the text was cut.
    while (pos < length && lines.size() <= maxLines) {
        int end = pos;
        int lastBreak = -1;
        float used = 0;
        while (end < length && text[end] != kLineFeed) {
            // Noted before the overflow test, so that a break directly in front of the unit that
            // does not fit can still be used.
            if (end > pos && IsBreakAllowed(text[end - 1], text[end]))
                lastBreak = end;
            const float advance = advances[static_cast<size_t>(end)];
            // The first unit is always taken, however wide, or the loop would never advance.
            // Spaces may run past the edge, since they are trimmed afterwards.
            if (end > pos && used + advance > width && !IsSpaceUnit(text[end]))
                break;
            used += advance;
            ++end;
        }
        int next = end + 1; // past the line feed
        if (end < length && text[end] != kLineFeed) {
            // With units 10 wide and a width of 40, "ab cde" overflows at "d". The last break lies
            // before "c", so the lines become "ab" and "cde". A single long word has no break and
            // is cut where it overflows.
            if (lastBreak > pos)
                end = lastBreak;
            // Spaces at a soft break are swallowed so that the next line does not start with a
            // gap. After a line feed they are kept, as they may be an indent.
            next = end;
            while (next < length && IsSpaceUnit(text[next]))
                ++next;
        }
        int shown = end;
        while (shown > pos && IsSpaceUnit(text[shown - 1]))
            --shown;
        lines.push_back(TextLine{pos, shown});
        // After a line feed at the very end of the text this reaches the length, so no empty line
        // is added.
        pos = next;
    }
    return lines;
}

} // namespace

// Tells whether a break between the two units is forbidden, from either side: the next unit may
// not begin a line, or the previous one may not end it.
BOOL IsNoLineStartChar(WCHAR prev, WCHAR next)
{
    return (InRanges(kNoLineStart, next) || InRanges(kNoLineEnd, prev)) ? TRUE : FALSE;
}

// Counts the header of 40 bytes plus what lies between it and the pixels. A 16-bit bitmap with bit
// fields has three masks, giving 52; a 24-bit one has nothing, giving 40; an 8-bit one with
// biClrUsed 0 has the full table of 256 colours of 4 bytes, giving 1064.
size_t DibBitsOffset(const BITMAPINFOHEADER& header)
{
    const size_t offset = sizeof(BITMAPINFOHEADER);
    if (header.biCompression == BI_BITFIELDS && (header.biBitCount == 16 || header.biBitCount == 32))
        return offset + 3 * sizeof(DWORD);
    if (header.biBitCount > 8)
        return offset;
    const size_t colours = header.biClrUsed != 0 ? header.biClrUsed : size_t(1) << header.biBitCount;
    return offset + colours * sizeof(RGBQUAD);
}

// Both pointers lead into the module's own resource data, so the caller must not free them. The
// header pointer is cleared first and set only on success, so after a null result it is null too.
LPVOID LoadDibResource(UINT id, BITMAPINFOHEADER** header)
{
    if (header)
        *header = nullptr;
    HRSRC resource = FindResource(nullptr, MakeIntResource(id), RT_BITMAP);
    if (!resource)
        return nullptr;
    auto* bytes = static_cast<BYTE*>(LockResource(LoadResource(nullptr, resource)));
    const DWORD size = SizeofResource(nullptr, resource);
    if (!bytes || size < sizeof(BITMAPINFOHEADER))
        return nullptr;
    // A bitmap resource starts directly with its info header; the file header of a .bmp file is
    // not stored in it.
    auto* info = reinterpret_cast<BITMAPINFOHEADER*>(bytes);
    const size_t offset = DibBitsOffset(*info);
    // The colour count comes from the data itself, so the computed offset is checked against the
    // resource size before it is used.
    if (offset > size)
        return nullptr;
    if (header)
        *header = info;
    return bytes + offset;
}

// Prefers the pane face and falls back to the system's sans-serif. With neither, the pane is still
// built, but m_font stays null and the text methods return FALSE. Throws when the window class
// cannot be registered.
CKVFView::CKVFView()
{
    std::shared_ptr<gfx::FontFamily> family = gfx::InstalledFontCollection::Instance().FindFamily(kPaneFace);
    if (!family)
        family = GenericSansSerif();
    if (family)
        m_font = std::make_unique<gfx::Font>(family, kBaseFontPixels, gfx::FontStyleRegular);
    m_fontStatus = m_font ? gfx::Status::Ok : gfx::Status::NotFound;
    RegisterWindowClass();
}

CKVFView::~CKVFView() = default;

void CKVFView::RegisterWindowClass()
{
    WNDCLASSW existing;
    // Each pane's constructor comes here, but a class name can be registered only once; the later
    // ones find it and leave.
    if (GetClassInfo(nullptr, kClassName, &existing))
        return;
    WNDCLASSW wc;
    // The redraw styles repaint the whole pane when its size changes, and CS_DBLCLKS is what makes
    // Windows send double-click messages.
    wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
    wc.lpfnWndProc = ::DefWindowProc;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = SysColorBrush(COLOR_WINDOW);
    wc.lpszClassName = kClassName;
    if (!RegisterClass(&wc))
        AfxThrowResourceException();
}

void CKVFView::CreateFont(float pixels)
{
    // Does nothing without a font, because the new one takes its family from the old. Written as a
    // negated comparison, the size test also turns away a value that is not a number.
    if (!m_font || !(pixels > 0))
        return;
    m_font = std::make_unique<gfx::Font>(m_font->GetFamily(), pixels, gfx::FontStyleRegular);
    m_fontStatus = gfx::Status::Ok;
}

BOOL CKVFView::Create(LPCWSTR windowName, DWORD style, const RECT& rect, IEBookViewServices* view, UINT id)
{
    // The view and its zoom come first: the font size below depends on the zoom, and messages
    // during window creation may need the view.
    m_pView = view;
    if (view)
        m_zoom = view->GetDisplayScale();
    // The old bitmap is let go before the new one is made, so that the two never take up memory
    // together.
    m_backBitmap.reset();
    m_backBitmap = gfx::Bitmap::Create(rect.right - rect.left, rect.bottom - rect.top);
    // Zoom is counted in ten-thousandths, so 15000 gives one and a half times the base size.
    CreateFont(kBaseFontPixels * static_cast<float>(m_zoom) / 10000.0f);
    return CWnd::Create(kClassName, windowName, style, rect, view ? view->GetViewWindow() : nullptr, id);
}

void CKVFView::RequestRedraw()
{
    // Set even when there is no window yet, so the request is not lost; only the invalidation
    // needs a handle.
    m_bNeedRender = TRUE;
    if (m_hWnd)
        InvalidateRect(nullptr, TRUE);
}

BOOL CKVFView::PreCreateWindow(CREATESTRUCT& cs)
{
    // Keeps a pane from painting over neighbouring panes that overlap it.
    cs.style |= WS_CLIPSIBLINGS;
    return CWnd::PreCreateWindow(cs);
}

void CKVFView::OnSize(UINT type, int cx, int cy)
{
    CWnd::OnSize(type, cx, cy);
    // The bitmap follows the client area as it is now, asked for afresh instead of taken from the
    // message's arguments.
    RECT client;
    GetClientRect(&client);
    m_backBitmap.reset();
    m_backBitmap = gfx::Bitmap::Create(client.right - client.left, client.bottom - client.top);
    if (m_pView)
        m_zoom = m_pView->GetDisplayScale();
    // Comes last, because the new bitmap is still without the pane's picture and must be rendered
    // at the zoom just read.
    RequestRedraw();
}

// Claims the background as erased, so Windows does not fill it with the class brush before each
// paint, which would flicker. Invalidating with erase therefore clears nothing, and painting has
// to cover what it needs.
BOOL CKVFView::OnEraseBkgnd(CDC*) { return TRUE; }

void CKVFView::SetPanelMask(DWORD mask)
{
    // Without a view the mask is only remembered.
    if (m_pView)
        m_pView->ApplyPanelMask(mask);
    m_panelMask = mask;
}

gfx::TextRenderingHint CKVFView::TextHint(UINT flags) const
{
    const bool viewOn = m_pView && m_pView->IsAntialiasingOn();
    // KVFTEXT_NO_ANTIALIAS overrules only the view's setting. KVFTEXT_ANTIALIAS wins over both, so
    // text with both flags is drawn smooth.
    const bool smooth = (viewOn && !(flags & KVFTEXT_NO_ANTIALIAS)) || (flags & KVFTEXT_ANTIALIAS);
    return smooth ? gfx::TextRenderingHint::AntiAliasGridFit : gfx::TextRenderingHint::Aliased;
}

BOOL CKVFView::DrawTextInRect(gfx::Bitmap* target, const WCHAR* text, int length, const RECT* rect, gfx::ARGB colour,
                              UINT flags)
{
    // A negative length means that the text ends at its zero unit. The null test has to come
    // first, as the length is then read from the text.
    if (text && length < 0)
        length = static_cast<int>(std::char_traits<char16_t>::length(text));
    if (length == 0 || !rect || !text || !target || !m_font)
        return FALSE;
    gfx::Graphics graphics(target);
    graphics.SetTextRenderingHint(TextHint(flags));
    const gfx::SolidBrush brush(colour);
    const gfx::StringFormat format = gfx::StringFormat::GenericTypographic();

    const float left = static_cast<float>(rect->left), top = static_cast<float>(rect->top);
    const float width = static_cast<float>(rect->right - rect->left);
    const float height = static_cast<float>(rect->bottom - rect->top);
    const float lineHeight = m_font->GetHeight();
    // Whole lines only, and at least the first.
    const size_t maxLines = std::max<size_t>(1, lineHeight > 0 ? static_cast<size_t>(height / lineHeight) : 1);

    std::vector<float> advances = MeasureUnits(graphics, *m_font, format, text, length);
    std::vector<TextLine> lines = WrapLines(text, length, advances, width, maxLines);
    // A height of 50 with lines of 20 allows two lines; if WrapLines brings back three, there is
    // more text than fits. The third is dropped by the resize.
    const bool cut = lines.size() > maxLines;
    lines.resize(std::min(lines.size(), maxLines));

    // The last line shown of a text that goes on ends in an ellipsis where the flag asks for it.
    std::vector<WCHAR> lastLine;
    std::vector<float> lastAdvances;
    if (cut && (flags & KVFTEXT_ELLIPSIS)) {
        // There is always a last line here: a cut text had more lines than the maximum, and the
        // maximum is at least 1.
        TextLine& line = lines.back();
        gfx::RectF cell;
        graphics.MeasureGlyph(kEllipsis, *m_font, format, gfx::PointF{}, &cell);
        // Starting from the ellipsis reserves its room. With a width of 100, an ellipsis of 20 and
        // units of 30, the sums are 50, 80 and 110, so two units stay in front of it.
        float used = cell.width;
        int end = line.start;
        while (end < line.end && used + advances[static_cast<size_t>(end)] <= width)
            used += advances[static_cast<size_t>(end++)];
        // Copied into buffers of their own, because the caller's text is constant and has no
        // ellipsis to index.
        lastLine.assign(text + line.start, text + end);
        lastAdvances.assign(advances.begin() + line.start, advances.begin() + end);
        lastLine.push_back(kEllipsis);
        lastAdvances.push_back(cell.width);
    }

    const float blockHeight = lineHeight * static_cast<float>(lines.size());
    float y = top;
    // These two bits hold the vertical placing; a value that is neither centre nor far leaves the
    // block at the top. Two lines of 20 in a height of 100 start 30 down when centred and 60 down
    // when far.
    if ((flags & 0x30) == KVFTEXT_VCENTER)
        y += (height - blockHeight) / 2;
    else if ((flags & 0x30) == KVFTEXT_VFAR)
        y += height - blockHeight;
    for (size_t i = 0; i < lines.size(); ++i, y += lineHeight) {
        // An ellipsized line is read from its own buffers, where indexes start at 0 and not at the
        // line's place in the text. The widths switch with it, so the alignment takes the ellipsis
        // into account.
        const bool ellipsized = i + 1 == lines.size() && !lastLine.empty();
        const WCHAR* units = ellipsized ? lastLine.data() : text;
        const std::vector<float>& widths = ellipsized ? lastAdvances : advances;
        const int from = ellipsized ? 0 : lines[i].start;
        const int to = ellipsized ? static_cast<int>(lastLine.size()) : lines[i].end;
        const float lineWidth = WidthOf(widths, from, to);
        float x = left;
        // The low two bits hold the horizontal placing, left being the default. It is worked out
        // per line, from the width without trailing spaces.
        if ((flags & 3) == KVFTEXT_CENTER)
            x += (width - lineWidth) / 2;
        else if ((flags & 3) == KVFTEXT_FAR)
            x += width - lineWidth;
        DrawUnits(graphics, *m_font, format, brush, units, widths, from, to, gfx::PointF{x, y}, 0);
    }
    return TRUE;
}

BOOL CKVFView::DrawWrappedText(gfx::Bitmap* target, const WCHAR* text, int length, int charsPerLine, int maxLines,
                               const gfx::PointF* origin, float letterSpacing, float lineSpacing, gfx::ARGB colour,
                               UINT flags)
{
    // A negative length is refused here, unlike in DrawTextInRect. TRUE later means only that
    // drawing took place: text beyond maxLines is left out without notice.
    if (!target || !text || !origin || length <= 0 || charsPerLine <= 0 || charsPerLine > kMaxCharsPerLine ||
        maxLines <= 0 || !m_font)
        return FALSE;
    gfx::Graphics graphics(target);
    graphics.SetTextRenderingHint(TextHint(flags));
    const gfx::SolidBrush brush(colour);
    const gfx::StringFormat format = gfx::StringFormat::GenericTypographic();

    const float size = m_font->GetSize();
    // The box is measured in full-width characters with their spacing. Size 16, spacing 2 and 10
    // characters give 18 * 10 + 1 = 181, so ten advances of 18 fit with one pixel to spare for
    // rounding.
    const float boxWidth = std::floor((size + letterSpacing) * static_cast<float>(charsPerLine) + 1);
    // Lines are spaced by the font size and not by its height as in DrawTextInRect, so lineSpacing
    // is the whole gap between character cells.
    const float lineAdvance = size + lineSpacing;
    const std::vector<float> advances = MeasureUnits(graphics, *m_font, format, text, length);

    gfx::PointF at = *origin;
    int pos = 0;
    for (int line = 0; line < maxLines && pos < length; ++line) {
        const int remaining = length - pos;
        // The units that fit the box, a line feed ending the line with it.
        int fitted = 0;
        float used = 0;
        while (fitted < remaining) {
            const WCHAR unit = text[pos + fitted];
            // The feed is counted as part of the line so that the next one starts behind it;
            // DrawUnits skips it.
            if (unit == kLineFeed) {
                ++fitted;
                break;
            }
            const float step = advances[static_cast<size_t>(pos + fitted)] + letterSpacing;
            if (used + step > boxWidth)
                break;
            used += step;
            ++fitted;
        }
        // True only when the box, and not a line feed or the end of the text, stopped the line. It
        // also guarantees that s[fitted - 1] and s[fitted] below exist.
        const bool softBreak = fitted > 0 && fitted < remaining && text[pos + fitted - 1] != kLineFeed;
        if (softBreak) {
            const WCHAR* s = text + pos;
            // Trimmed at a word: an alphabetic word cut in two goes to the next line whole.
            if (IsWordUnit(s[fitted - 1]) && IsWordUnit(s[fitted])) {
                // Walks back to the first unit of the word. For "ab cdef" with five units fitting,
                // the cut falls between "d" and "e"; the word starts at 3, so "ab " stays and
                // "cdef" moves down. A word that fills the line from its start is left cut.
                int start = fitted - 1;
                while (start > 0 && IsWordUnit(s[start - 1]))
                    --start;
                if (start > 0)
                    fitted = start;
            }
            // Moves the break back by one unit, or by two, to a gap where it is allowed. If a stop
            // would begin the next line, the character before it moves down with it. When neither
            // gap is allowed, the break stays where it was.
            if (IsNoLineStartChar(s[fitted - 1], s[fitted])) {
                if (fitted > 1 && !IsNoLineStartChar(s[fitted - 2], s[fitted - 1]))
                    fitted -= 1;
                else if (fitted > 2 && !IsNoLineStartChar(s[fitted - 3], s[fitted - 2]))
                    fitted -= 2;
            }
        }
        // A unit wider than the box still takes a line of its own.
        fitted = std::max(fitted, 1);
        DrawUnits(graphics, *m_font, format, brush, text, advances, pos, pos + fitted, at, letterSpacing);
        at.y += lineAdvance;
        pos += fitted;
    }
    return TRUE;
}

void CKVFView::DrawRoundRect(gfx::Bitmap* target, const gfx::Pen* pen, const gfx::Brush* brush, const gfx::RectF& rect,
                             float radiusX, float radiusY)
{
    if (!target || (!pen && !brush))
        return;
    // The radii are raised to at least the pen's width, and this comes before the size test below,
    // which has to judge the final values.
    if (pen) {
        radiusX = std::max(radiusX, pen->GetWidth());
        radiusY = std::max(radiusY, pen->GetWidth());
    }
    // Two corners must fit along each side. A radius of 12 in a rectangle 20 wide would need 24,
    // so both radii drop to 0 and the corners become square.
    if (2 * radiusX > rect.width || 2 * radiusY > rect.height)
        radiusX = radiusY = 0;
    gfx::Path path;
    if (radiusX > 0 && radiusY > 0)
        CKVFBmpMemManager::AddRoundedRectPath(&path, rect, 0, radiusX, radiusY, radiusY);
    else
        path.AddRectangle(rect);
    gfx::Graphics graphics(target);
    if (m_pView && m_pView->IsAntialiasingOn())
        graphics.SetSmoothingMode(gfx::SmoothingMode::HighQuality);
    // Filled before it is outlined, as the fill would otherwise cover the inner part of the line.
    if (brush)
        graphics.FillPath(*brush, path);
    if (pen)
        graphics.DrawPath(*pen, path);
}

// Counts one cell per unit without measuring or moving breaks, so the result can differ from the
// lines DrawWrappedText makes. It begins at 1, the answer for null or empty text too; 25 kanji at
// 10 per line give 3.
int CKVFView::CountWrappedLines(const WCHAR* text, int length, int charsPerLine)
{
    int lines = 1;
    int cells = 0;
    for (int i = 0; text && i < length; ++i) {
        if (text[i] == kLineFeed) {
            ++lines;
            cells = 0;
        }
        if (cells < charsPerLine) {
            ++cells;
        } else {
            // The unit that did not fit opens the new line, which therefore starts with one cell
            // taken.
            ++lines;
            cells = 1;
        }
    }
    return lines;
}
