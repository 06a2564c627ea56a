// Ruby and emphasis-dot komas: layout of the reading over its base, protrusions over the
// neighbours, cutting at a line end and drawing in the half-size font.
#include "render/RenderKomaRuby.h"

#include "render/RenderDrawContext.h"
#include "render/RenderElement.h"
#include "render/RenderState.h"
#include "render/RenderTextAttr.h"
#include "render/RenderTextBox.h"

#include "platform/graphics/GraphicsTypes.h"

#include <algorithm>

namespace {

constexpr WCHAR kSpace = 0x0020;
// Returned by the protrusion getters when there is no ruby. It is the most negative int, so a test
// such as "> 0" fails for it, while 0 still means that the ruby ends flush with the koma.
constexpr int kNoProtrusion = static_cast<int>(0x80000000u);
constexpr LONG kTopLimit = 17280000;

LONG Width(const RECT& r) { return r.right - r.left; }
LONG Height(const RECT& r) { return r.bottom - r.top; }

// Keeps the list order and skips items that are not windows, so front() and back() are the first
// and last glyph in reading order. The pointers are borrowed and go stale once DeleteFrom has run
// on the list.
std::vector<CRenderWindow*> WindowsOf(const CList<CRenderItem*, CRenderItem*>& list)
{
    std::vector<CRenderWindow*> out;
    for (POSITION pos = list.GetHeadPosition(); pos;)
        if (CRenderWindow* w = AsWindow(list.GetNext(pos)))
            out.push_back(w);
    return out;
}

void Move(CRenderWindow* w, LONG dx, LONG dy)
{
    // A copy is passed because an override such as CRenderKomaRuby::SetLayoutRect works out its
    // shift from the old m_layoutRect, which must still be unchanged at that moment.
    RECT r = w->m_layoutRect;
    OffsetRect(&r, dx, dy);
    w->SetLayoutRect(r);
    OffsetRect(&w->m_hitRect, dx, dy);
}

// Places a window item with its top-left at (x, y), keeping its size.
void PlaceAt(CRenderWindow* w, LONG x, LONG y) { Move(w, x - w->m_layoutRect.left, y - w->m_layoutRect.top); }

SRenderElementNode* SourceOf(CRenderWindow* w)
{
    return w && w->IsParts() ? static_cast<CRenderParts*>(w)->m_sourceElement : nullptr;
}

// Deletes `from` and every item after it in the list.
void DeleteFrom(CList<CRenderItem*, CRenderItem*>& list, const CRenderItem* from)
{
    bool deleting = false;
    for (POSITION pos = list.GetHeadPosition(); pos;) {
        // The position is kept before GetNext moves on, so the node can be removed while the walk
        // continues from the next one. Controls behind the cut go as well as glyphs. If `from` is
        // not in the list, nothing is deleted.
        const POSITION here = pos;
        CRenderItem* item = list.GetNext(pos);
        deleting = deleting || item == from;
        if (deleting) {
            list.RemoveAt(here);
            delete item;
        }
    }
}

// Returns a scaled copy, so m_rubyFont itself stays in layout units and can be scaled afresh at
// each draw. With a zoom of 96/1, a size of 1440 becomes 1440 * 96 / 7200 = 19.2. A width of zero
// or less is passed through unscaled.
SRenderFont ToDevice(const SRenderFont& font)
{
    const SRatio zoom = GetDisplayZoom();
    SRenderFont pixels = font;
    const double scale = static_cast<double>(zoom.num) / (static_cast<double>(zoom.den) * 7200.0);
    pixels.size = static_cast<float>(font.size * scale);
    if (font.width > 0)
        pixels.width = static_cast<float>(font.width * scale);
    return pixels;
}

} // namespace

// ---- ruby koma

CRenderKomaRuby::CRenderKomaRuby() : CRenderKoma(KomaKind::kRuby)
{
    m_savedBrush.Init();
    m_savedBackBrush.Init();
}

// The ruby glyphs are not copied, so two komas do not own the same glyph; a twin gets its reading
// by new AddItem calls. m_previousFont is a borrowed pointer and is shared.
CRenderKomaRuby::CRenderKomaRuby(const CRenderKomaRuby& other)
    : CRenderKoma(other),
      m_rubyPart(other.m_rubyPart),
      m_rubyFont(other.m_rubyFont),
      m_previousFont(other.m_previousFont),
      // A twin that is cut again resumes at and reopens against the same element nodes.
      m_rubyStartElement(other.m_rubyStartElement),
      m_baseStartElement(other.m_baseStartElement),
      m_endElement(other.m_endElement)
{
    m_savedBrush.Init();
    m_savedBackBrush.Init();
    m_sourceElement = other.m_sourceElement;
}

// The ruby glyphs live in a list of their own beside m_children, so they are deleted here.
CRenderKomaRuby::~CRenderKomaRuby()
{
    while (!m_rubyItems.IsEmpty())
        delete m_rubyItems.RemoveHead();
    // The ruby font must not stay selected once the koma is gone.
    IRenderDrawContext* dc = GetDrawContext();
    // The draw context holds the address of the selected font, so it would point into freed memory
    // if this koma went away between StartRubyText and EndRubyText. A null answer from SelectFont
    // counts as a failure and leads to the default font.
    if (dc && dc->GetCurrentFont() == &m_rubyFont) {
        if (!m_previousFont || !dc->SelectFont(m_previousFont, FALSE))
            dc->SelectDefaultFont();
    }
}

CRenderKoma* CRenderKomaRuby::Clone() { return new CRenderKomaRuby(*this); }

std::vector<CRenderWindow*> CRenderKomaRuby::RubyWindows() const { return WindowsOf(m_rubyItems); }

void CRenderKomaRuby::StartRubyText()
{
    IRenderDrawContext* dc = GetDrawContext();
    if (!dc || !dc->GetCurrentFont())
        return;
    // The font is copied into the koma before it is halved, so the text's own font keeps its size.
    // A width of zero or less is left as it is.
    m_rubyFont = *dc->GetCurrentFont();
    m_rubyFont.size *= 0.5f;
    if (m_rubyFont.width > 0)
        m_rubyFont.width *= 0.5f;
    SRenderFont* before = dc->SelectFont(&m_rubyFont, FALSE);
    // If the ruby font was selected already, the remembered font is kept; otherwise EndRubyText
    // would select the ruby font again instead of the surrounding one.
    if (before != &m_rubyFont)
        m_previousFont = before;
}

void CRenderKomaRuby::EndRubyText()
{
    if (IRenderDrawContext* dc = GetDrawContext(); dc && m_previousFont)
        dc->SelectFont(m_previousFont, FALSE);
    // Cleared so that a second call does nothing and the destructor does not select a font that
    // may have gone by then.
    m_previousFont = nullptr;
}

DWORD CRenderKomaRuby::AddItem(CRenderItem* item)
{
    // Controls go to the base class even while the ruby part is being read, so m_rubyItems
    // receives windows only.
    if (AsControl(item))
        return CRenderKoma::AddItem(item);
    CRenderWindow* window = AsWindow(item);
    if (!window)
        return RenderStatus::kNotTaken;
    // The part being read when the item arrives decides its list; the item itself carries no mark
    // of being base or ruby.
    const bool toRuby = m_rubyPart != 0;
    if (CRenderCharactor* glyph = AsGlyph(item)) {
        CRenderTextBox* box = FindEnclosingTextBox(this);
        // The glyph takes its angle from the enclosing text box, so the koma must already be
        // attached below one. On this return the item has not been touched or stored.
        if (!box)
            return RenderStatus::kNotTaken;
        glyph->m_angle = box->m_nekaseAngle;
        glyph->Measure();
        // A space takes its length along the line from the word spacing and not from the font.
        // With a wordSpace of 300 it is 300 long in the base and 150 in the ruby; without text
        // attributes it is 0.
        if (glyph->m_code == kSpace) {
            LONG w = m_textAttr ? m_textAttr->wordSpace : 0;
            if (toRuby)
                w /= 2;
            RECT& r = glyph->m_layoutRect;
            const bool vertical = IsVerticalKoma();
            if (vertical)
                r.bottom = r.top + w;
            else
                r.right = r.left + w;
            // In a ruby koma a space has no thickness across the line and no ascent, so it does
            // not make the line taller. An emphasis-dot koma keeps the thickness, because its
            // Layout places the dot by the base glyph's full size.
            if (!m_empDotFlag) {
                (vertical ? r.right = r.left : r.bottom = r.top);
                glyph->SetAscent(0);
            }
        }
    }
    window->m_parent = this;
    (toRuby ? m_rubyItems : m_children).AddTail(item);
    m_hasContent = 1;
    return RenderStatus::kAccepted;
}

// The protrusion getters, the absorb methods and Draw read these two rectangles and not the
// glyphs, so this must run again after each move of the ruby.
void CRenderKomaRuby::RecordRubyRects()
{
    const std::vector<CRenderWindow*> ruby = RubyWindows();
    m_hasRuby = !ruby.empty();
    if (!m_hasRuby) {
        SetRectEmpty(&m_firstRubyRect);
        SetRectEmpty(&m_lastRubyRect);
        return;
    }
    m_firstRubyRect = ruby.front()->m_layoutRect;
    m_lastRubyRect = ruby.back()->m_layoutRect;
}

// Moves the glyphs but leaves m_firstRubyRect and m_lastRubyRect as they were; callers follow it
// with RecordRubyRects when they are done.
void CRenderKomaRuby::MoveRuby(LONG dx, LONG dy)
{
    for (CRenderWindow* w : RubyWindows())
        Move(w, dx, dy);
}

int CRenderKomaRuby::Layout()
{
    SHORT alignment = m_alignment;
    // -1 means not decided yet. The value found here is stored in m_alignment below, so a later
    // Layout keeps it and does not look at the text attributes again; m_overhang works the same
    // way.
    if (alignment == -1) {
        alignment = static_cast<SHORT>((m_textAttr ? m_textAttr->rubyAlign : 1) & 0x13);
        // Low bits of 0 or 3 do not pick one alignment, so they fall back to start, while the
        // pull-inside bit survives.
        if ((alignment & 3) == 0 || (alignment & 3) == 3)
            alignment = static_cast<SHORT>((alignment & kPullInside) | kAlignStart);
    }
    SHORT overhang = m_overhang != -1 ? m_overhang : (m_textAttr ? m_textAttr->rubyOverhang : 0);
    // Cleared first because the ruby layouts return early when there is no ruby, and rectangles of
    // an earlier layout would then still report protrusions.
    m_hasRuby = false;
    SetRectEmpty(&m_firstRubyRect);
    SetRectEmpty(&m_lastRubyRect);

    POSITION pos;
    if (!GetFirstWindowChild(pos)) {
        // A ruby without a base stands on a space of its own.
        auto* space = new CRenderCharactor;
        // The ruby layouts take base.front() and so need at least one base window. The space is
        // one word space long, has no thickness, and carries the koma's source id. It becomes an
        // ordinary child and is found as the base by the next Layout.
        space->SetCode(kSpace);
        space->m_parent = this;
        space->m_sourceId = m_sourceId;
        space->Measure();
        const LONG w = m_textAttr ? m_textAttr->wordSpace : 0;
        RECT& r = space->m_layoutRect;
        if (IsVerticalKoma())
            SetRect(&r, r.left, r.top, r.left, r.top + w);
        else
            SetRect(&r, r.left, r.top, r.left + w, r.top);
        space->SetAscent(0);
        m_children.AddTail(space);
        alignment = kAlignStart;
        overhang = 0;
    }
    m_alignment = alignment;
    m_overhang = overhang;

    // The base class must go first: the ruby is placed against the m_layoutRect and m_ascent that
    // it leaves for the base glyphs.
    CRenderKoma::Layout();
    if (IsVerticalKoma())
        LayoutRubyVertical(alignment, overhang);
    else
        LayoutRubyHorizontal(alignment, overhang);
    m_hitRect = m_layoutRect;
    return 1;
}

// Sets the ruby above the base, pushes both down so that the koma's top stays put, spreads the
// base under a long ruby, and then works out the koma's box.
void CRenderKomaRuby::LayoutRubyHorizontal(SHORT alignment, SHORT overhang)
{
    const LONG W = Width(m_layoutRect);
    const LONG A = m_ascent;
    const std::vector<CRenderWindow*> base = WindowsOf(m_children);
    const std::vector<CRenderWindow*> ruby = RubyWindows();
    if (ruby.empty())
        return;
    LONG S = 0;
    for (CRenderWindow* w : ruby)
        S += Width(w->m_layoutRect);
    LONG x = m_layoutRect.left;
    // Centring may start the ruby before the base. With a base of 200 and a ruby of 300, x is left
    // + 100 - 150, so the ruby reaches out 50 on each side.
    if ((alignment & kAlignCentre) && !(alignment & kAlignStart))
        x = m_layoutRect.left + W / 2 - S / 2;
    LONG m = kTopLimit;
    for (CRenderWindow* w : ruby) {
        PlaceAt(w, x, m_layoutRect.top - Height(w->m_layoutRect));
        w->m_hitRect = w->m_layoutRect;
        x += Width(w->m_layoutRect);
        m = std::min(m, w->m_layoutRect.top);
    }
    // The ruby was placed above the koma's top, so everything moves down by its greatest height.
    // With the top at 0, a base 100 high and a ruby 50 high, m is -50 and d is 50: the ruby ends
    // up at 0 to 50, the base at 50 to 150, and the ascent grows by 50.
    const LONG d = m_layoutRect.top - m;
    for (CRenderWindow* w : base)
        Move(w, 0, d);
    MoveRuby(0, d);
    m_layoutRect.bottom += d;
    m_ascent = A + d;
    RecordRubyRects();

    // The span the base has to fill. It stops before the last ruby glyph, and for centred ruby it
    // also starts after the first, so the outer ruby glyphs stand clear of the base.
    const LONG from = (alignment & kAlignCentre) ? m_firstRubyRect.right : m_firstRubyRect.left;
    const LONG s = m_lastRubyRect.left - from;
    if (base.size() > 1 && ruby.size() > 1 && W < s) {
        // Two base glyphs of 100 under eight centred ruby glyphs of 50, with the koma at 0: the
        // ruby runs from -100 to 300, from is -50 and s is 300. The step is (300 - 200) / 1 = 100,
        // which puts the base at -50 to 50 and 150 to 250. The size test above keeps the divisor
        // from being zero.
        const LONG step = (s - W) / static_cast<LONG>(base.size() - 1);
        LONG left = from;
        for (CRenderWindow* w : base) {
            PlaceAt(w, left, w->m_layoutRect.top);
            left = w->m_layoutRect.right + step;
        }
    }

    RECT box = base.front()->m_layoutRect;
    for (CRenderWindow* w : base)
        UnionRect(&box, &box, &w->m_layoutRect);
    for (CRenderWindow* w : ruby) {
        box.top = std::min(box.top, w->m_layoutRect.top);
        box.bottom = std::max(box.bottom, w->m_layoutRect.bottom);
    }
    // With overhang the koma's box leaves out the first and last ruby glyph, which may then lie
    // over the neighbours; without it the box takes in the whole ruby. In the example above that
    // is -50 to 250 against -100 to 300.
    box.left = std::min(box.left, (overhang & kOverhang) ? m_firstRubyRect.right : m_firstRubyRect.left);
    box.right = std::max(box.right, (overhang & kOverhang) ? m_lastRubyRect.left : m_lastRubyRect.right);
    m_layoutRect = box;
}

// The same steps along the vertical axis. The ruby stands to the right of the base, so the koma
// grows to the right and, unlike in the horizontal case, nothing has to be pushed aside and the
// ascent is unchanged.
void CRenderKomaRuby::LayoutRubyVertical(SHORT alignment, SHORT overhang)
{
    const LONG H = Height(m_layoutRect);
    const std::vector<CRenderWindow*> base = WindowsOf(m_children);
    const std::vector<CRenderWindow*> ruby = RubyWindows();
    if (ruby.empty())
        return;
    LONG S = 0;
    for (CRenderWindow* w : ruby)
        S += Height(w->m_layoutRect);
    LONG y = m_layoutRect.top;
    if (!(alignment & kAlignStart))
        y = m_layoutRect.top + H / 2 - S / 2;
    // Taken before the loop, because the loop widens m_layoutRect.right and each ruby glyph must
    // start at the old edge.
    const LONG x = m_layoutRect.right;
    for (CRenderWindow* w : ruby) {
        PlaceAt(w, x, y);
        w->m_hitRect = w->m_layoutRect;
        y += Height(w->m_layoutRect);
        m_layoutRect.right = std::max(m_layoutRect.right, w->m_layoutRect.right);
    }
    RecordRubyRects();

    // The span from the first to the last ruby glyph, chosen as in the horizontal layout with top
    // and bottom for left and right.
    const LONG from = (alignment & kAlignCentre) ? m_firstRubyRect.bottom : m_firstRubyRect.top;
    const LONG s = m_lastRubyRect.top - from;
    if (base.size() > 1 && ruby.size() > 1 && H < s) {
        const LONG step = (s - H) / static_cast<LONG>(base.size() - 1);
        LONG top = from;
        for (CRenderWindow* w : base) {
            PlaceAt(w, w->m_layoutRect.left, top);
            top = w->m_layoutRect.bottom + step;
        }
    }

    RECT box = base.front()->m_layoutRect;
    for (CRenderWindow* w : base)
        UnionRect(&box, &box, &w->m_layoutRect);
    for (CRenderWindow* w : ruby) {
        box.left = std::min(box.left, w->m_layoutRect.left);
        box.right = std::max(box.right, w->m_layoutRect.right);
    }
    box.top = std::min(box.top, (overhang & kOverhang) ? m_firstRubyRect.bottom : m_firstRubyRect.top);
    box.bottom = std::max(box.bottom, (overhang & kOverhang) ? m_lastRubyRect.top : m_lastRubyRect.bottom);
    m_layoutRect = box;
}

void CRenderKomaRuby::SetLayoutRect(const RECT& rect)
{
    // The shift must be worked out before the base class overwrites m_layoutRect. The ruby follows
    // by position only; a change of size does not stretch it.
    const LONG dx = rect.left - m_layoutRect.left;
    const LONG dy = rect.top - m_layoutRect.top;
    CRenderKoma::SetLayoutRect(rect);
    MoveRuby(dx, dy);
    RecordRubyRects();
}

// Answers the koma itself and not a glyph inside it, so base and reading are hit as one unit.
CRenderWindow* CRenderKomaRuby::HitTest(POINT point, int)
{
    return PtInRect(&m_hitRect, point) || PtInRect(&m_layoutRect, point) ? this : nullptr;
}

// Each getter is positive when the ruby reaches outside the koma's box on that side and negative
// when it ends inside. With the koma's left at 100 and the first ruby glyph's left at 80, the left
// protrusion is 20.
int CRenderKomaRuby::GetTopProtrusion() { return m_hasRuby ? m_layoutRect.top - m_firstRubyRect.top : kNoProtrusion; }
int CRenderKomaRuby::GetLeftProtrusion()
{
    return m_hasRuby ? m_layoutRect.left - m_firstRubyRect.left : kNoProtrusion;
}
int CRenderKomaRuby::GetBottomProtrusion()
{
    return m_hasRuby ? m_lastRubyRect.bottom - m_layoutRect.bottom : kNoProtrusion;
}
int CRenderKomaRuby::GetRightProtrusion()
{
    return m_hasRuby ? m_lastRubyRect.right - m_layoutRect.right : kNoProtrusion;
}

namespace {

// A reference is returned so that callers can also write the edge, which lets one absorb routine
// serve both writing directions.
LONG& StartOf(RECT& r, bool vertical) { return vertical ? r.top : r.left; }
LONG& EndOf(RECT& r, bool vertical) { return vertical ? r.bottom : r.right; }

} // namespace

// The search begins at the koma's end, so a koma without base windows answers its end, and the
// result does not lie beyond it.
LONG CRenderKomaRuby::BaseStart(bool vertical) const
{
    RECT box = m_layoutRect;
    LONG start = EndOf(box, vertical);
    for (CRenderWindow* w : WindowsOf(m_children))
        start = std::min(start, StartOf(w->m_layoutRect, vertical));
    return start;
}

LONG CRenderKomaRuby::BaseEnd(bool vertical) const
{
    RECT box = m_layoutRect;
    LONG end = StartOf(box, vertical);
    for (CRenderWindow* w : WindowsOf(m_children))
        end = std::max(end, EndOf(w->m_layoutRect, vertical));
    return end;
}

// Deals with ruby that reaches out before the koma's start, and returns 1 if it changed the
// layout, 0 if not. Start-aligned ruby is left alone, since it begins with the koma.
int CRenderKomaRuby::AbsorbStart(bool vertical)
{
    POSITION pos;
    CRenderWindow* first = GetFirstWindowChild(pos);
    if (!first || !m_hasRuby || (m_alignment & kAlignStart))
        return 0;
    LONG& kStart = StartOf(m_layoutRect, vertical);
    const LONG rubyStart = StartOf(m_firstRubyRect, vertical);
    if (!(m_alignment & kPullInside)) {
        if (rubyStart >= kStart)
            return 0;
        // Without pull-inside the koma grows to cover the ruby and no glyph moves: a start of 100
        // with ruby from 80 becomes 80.
        kStart = rubyStart;
        return 1;
    }
    // The ruby moves in to start with the base.
    const LONG baseStart = StartOf(first->m_layoutRect, vertical);
    if (baseStart < rubyStart)
        return 0;
    // Zero or positive here. A base starting at 100 and ruby starting at 80 move the ruby 20
    // forward.
    const LONG shift = baseStart - rubyStart;
    MoveRuby(vertical ? 0 : shift, vertical ? shift : 0);
    kStart = baseStart;
    RecordRubyRects();
    // The shift may have pushed the ruby's other end out of the koma, so that end is set anew. The
    // rectangles must be recorded before this test, as the getters read them.
    if ((vertical ? GetBottomProtrusion() : GetRightProtrusion()) > 0) {
        const LONG reach =
            (m_overhang & kOverhang) ? StartOf(m_lastRubyRect, vertical) : EndOf(m_lastRubyRect, vertical);
        // The koma never ends inside its own base.
        EndOf(m_layoutRect, vertical) = std::max(BaseEnd(vertical), reach);
    }
    return 1;
}

// The mirror of AbsorbStart, but start-aligned ruby is not left out: it begins with the base and
// can still run past its end.
int CRenderKomaRuby::AbsorbEnd(bool vertical)
{
    POSITION pos;
    CRenderWindow* last = GetLastWindowChild(pos);
    if (!last || !m_hasRuby)
        return 0;
    LONG& kEnd = EndOf(m_layoutRect, vertical);
    const LONG rubyEnd = EndOf(m_lastRubyRect, vertical);
    if (!(m_alignment & kPullInside)) {
        if (rubyEnd <= kEnd)
            return 0;
        kEnd = rubyEnd;
        return 1;
    }
    const LONG baseEnd = EndOf(last->m_layoutRect, vertical);
    if (baseEnd > rubyEnd)
        return 0;
    // Zero or negative here. A base ending at 300 and ruby ending at 320 give -20, which moves the
    // ruby back and may make it stick out at the start instead.
    const LONG shift = baseEnd - rubyEnd;
    MoveRuby(vertical ? 0 : shift, vertical ? shift : 0);
    kEnd = baseEnd;
    RecordRubyRects();
    if ((vertical ? GetTopProtrusion() : GetLeftProtrusion()) > 0) {
        const LONG reach =
            (m_overhang & kOverhang) ? EndOf(m_firstRubyRect, vertical) : StartOf(m_firstRubyRect, vertical);
        StartOf(m_layoutRect, vertical) = std::min(BaseStart(vertical), reach);
    }
    return 1;
}

int CRenderKomaRuby::AbsorbTopProtrusion() { return AbsorbStart(true); }
int CRenderKomaRuby::AbsorbLeftProtrusion() { return AbsorbStart(false); }
int CRenderKomaRuby::AbsorbBottomProtrusion() { return AbsorbEnd(true); }
int CRenderKomaRuby::AbsorbRightProtrusion() { return AbsorbEnd(false); }

// The highlight runs from the first base glyph to the last ruby glyph. When either part is empty,
// this and GetHighlightLast fall back to the other.
CRenderItem* CRenderKomaRuby::GetHighlightFirst()
{
    POSITION pos;
    if (CRenderWindow* w = GetFirstWindowChild(pos))
        return w;
    const std::vector<CRenderWindow*> ruby = RubyWindows();
    return ruby.empty() ? nullptr : ruby.front();
}

CRenderItem* CRenderKomaRuby::GetHighlightLast()
{
    const std::vector<CRenderWindow*> ruby = RubyWindows();
    if (!ruby.empty())
        return ruby.back();
    POSITION pos;
    return GetLastWindowChild(pos);
}

// The draw context keeps a pointer to `pixels`, so the caller's variable must live until another
// font is selected. The font returned is the one to put back.
SRenderFont* CRenderKomaRuby::SelectDeviceRubyFont(SRenderFont& pixels)
{
    IRenderDrawContext* dc = GetDrawContext();
    pixels = ToDevice(m_rubyFont);
    return dc ? dc->SelectFont(&pixels, FALSE) : nullptr;
}

DWORD CRenderKomaRuby::Draw(DWORD flags)
{
    CRenderParts* first = AsParts(GetHighlightFirst());
    CRenderParts* last = AsParts(GetHighlightLast());
    // The flags are lent to the glyphs for this draw, so each way out must take them off again or
    // the next draw would start with stale highlight ends.
    auto clearHighlight = [&] {
        for (CRenderParts* p : {first, last})
            if (p)
                p->m_partFlags &= ~(PartFlag::kHighlightEnd | PartFlag::kHighlightOff);
    };
    // Hands the koma's highlight change to its end glyphs. If the highlight both starts and ends
    // here, the two ends get one flag each, or a single glyph gets both. Otherwise the current
    // mode decides: at 0 or below the first glyph is marked, above 0 the last.
    if ((m_partFlags & PartFlag::kHighlightEnd) && first && last) {
        if (m_partFlags & PartFlag::kHighlightOff) {
            if (first == last) {
                first->m_partFlags |= PartFlag::kHighlightEnd | PartFlag::kHighlightOff;
            } else {
                first->m_partFlags |= PartFlag::kHighlightEnd;
                last->m_partFlags |= PartFlag::kHighlightEnd;
            }
        } else if (GetHighlightMode() <= 0) {
            first->m_partFlags |= PartFlag::kHighlightEnd;
        } else {
            last->m_partFlags |= PartFlag::kHighlightEnd;
        }
    }
    const bool vertical = IsVerticalKoma();
    const bool headProtrudes =
        m_hasRuby && (vertical ? m_firstRubyRect.top < m_layoutRect.top : m_firstRubyRect.left < m_layoutRect.left);

    DWORD result = CRenderContainer::Draw(flags);
    // A non-zero result ends the draw before the ruby font has been selected, so there is no font
    // to put back.
    if (result != 0) {
        clearHighlight();
        return result;
    }
    IRenderDrawContext* dc = GetDrawContext();
    const std::vector<CRenderWindow*> ruby = RubyWindows();
    if (!dc || ruby.empty()) {
        clearHighlight();
        return result;
    }
    SRenderFont pixels;
    SRenderFont* before = SelectDeviceRubyFont(pixels);
    for (size_t i = 0; i < ruby.size() && result == 0; ++i) {
        CRenderWindow* w = ruby[i];
        if (i == 0 && headProtrudes) {
            // Its background then covers only its own box, not the neighbour it reaches over.
            const RECT hit = w->m_hitRect;
            w->m_hitRect = w->m_layoutRect;
            result = w->Draw(flags);
            w->m_hitRect = hit;
        } else {
            result = w->Draw(flags);
        }
    }
    clearHighlight();
    if (before)
        dc->SelectFont(before, FALSE);

    const bool tailProtrudes =
        vertical ? m_lastRubyRect.bottom > m_layoutRect.bottom : m_lastRubyRect.right > m_layoutRect.right;
    // The glyph drawn next may paint its background over the ruby's tail, so the koma registers
    // itself for DrawPendingRuby. The brushes are copied by value because the context's records
    // can change before that call. A measuring pass paints nothing and registers nothing.
    if (tailProtrudes && !(flags & DrawFlag::kMeasureOnly)) {
        if (SRenderBrush* brush = dc->GetBrushRecord())
            m_savedBrush = *brush;
        if (SRenderBrush* back = dc->GetBackBrushRecord())
            m_savedBackBrush = *back;
        SetPendingRuby(this, flags);
    }
    return result;
}

// Paints the last ruby glyph again where the given glyph's box covers it, using the font and
// brushes of the first drawing, and then restores the context.
void CRenderKomaRuby::DrawPendingRuby(const RECT& glyphRect, DWORD value)
{
    IRenderDrawContext* dc = GetDrawContext();
    const std::vector<CRenderWindow*> ruby = RubyWindows();
    if (!dc || ruby.empty())
        return;
    RECT c;
    // With the last ruby glyph at 280 to 330 and the next glyph at 300 to 400, c covers 300 to 330
    // along the line. Repainting is held to this part, so the rest of the tail is not drawn twice.
    if (!IntersectRect(&c, &m_lastRubyRect, &glyphRect))
        return;
    // Without a painted background the ruby end was never covered.
    SRenderBrush* back = dc->GetBackBrushRecord();
    if (!back || (back->colour >> 24) == 0)
        return;
    SRenderFont pixels;
    SRenderFont* fontBefore = SelectDeviceRubyFont(pixels);
    SRenderBrush* brushBefore = dc->SelectBrush(&m_savedBrush);
    SRenderBrush* backBefore = dc->SelectBackBrush(&m_savedBackBrush);
    CRenderWindow* tail = ruby.back();
    const RECT hit = tail->m_hitRect;
    // The hit rectangle bounds the background and the clip region bounds the glyph's shape, so
    // both are narrowed to c. If no region could be made, the glyph is drawn without the clip.
    tail->m_hitRect = c;
    gfx::RectF clipRect;
    LayoutRectToPixels(c, clipRect);
    gfx::Region* region = dc->CreateClipRegion(clipRect, 0, FALSE, 0, 0, 0);
    gfx::Region* clipBefore = region ? dc->SetClipRegion(region) : nullptr;
    tail->Draw(value);
    if (region) {
        // The old clip goes back first, so the region is no longer in use when it is deleted.
        dc->SetClipRegion(clipBefore);
        dc->DeleteRegion(region);
    }
    tail->m_hitRect = hit;
    if (fontBefore)
        dc->SelectFont(fontBefore, FALSE);
    if (brushBefore)
        dc->SelectBrush(brushBefore);
    if (backBefore)
        dc->SelectBackBrush(backBefore);
}

// Finds, separately for base and ruby, the first glyph that no longer fits. With 250 available and
// glyphs of 100, the sums are 100, 200 and 300, so the third is the cut. A glyph that ends exactly
// at the limit still fits, and a list that fits as a whole gives null.
bool CRenderKomaRuby::FindCut(CRenderWindow*& base, CRenderWindow*& ruby)
{
    const bool vertical = IsVerticalKoma();
    auto find = [&](const std::vector<CRenderWindow*>& list) -> CRenderWindow* {
        LONG sum = 0;
        for (CRenderWindow* w : list) {
            sum += vertical ? Height(w->m_layoutRect) : Width(w->m_layoutRect);
            if (sum > m_availableLength)
                return w;
        }
        return nullptr;
    };
    base = find(WindowsOf(m_children));
    ruby = find(RubyWindows());
    return base || ruby;
}

bool CRenderKomaRuby::CutAt(CRenderWindow* base, CRenderWindow* ruby, SRenderElementNode*& baseElement,
                            SRenderElementNode*& rubyElement)
{
    baseElement = nullptr;
    rubyElement = nullptr;
    if (!base && !ruby)
        return false;
    // The source elements must be read before DeleteFrom frees the glyphs. A part that is not cut
    // falls back to the koma's stored element: the base to its start, the ruby to its end.
    baseElement = base ? SourceOf(base) : m_baseStartElement;
    rubyElement = ruby ? SourceOf(ruby) : m_endElement;
    if (base)
        DeleteFrom(m_children, base);
    if (ruby)
        DeleteFrom(m_rubyItems, ruby);
    // What remains is laid out again from the start and without overhang, whatever alignment the
    // whole koma had.
    m_alignment = kAlignStart;
    m_overhang = 0;
    // Shrunk to its top-left corner, so the new layout keeps the position but not the length of
    // the uncut koma. If all base glyphs were deleted, Layout puts in a space.
    SetRect(&m_layoutRect, m_layoutRect.left, m_layoutRect.top, m_layoutRect.left, m_layoutRect.top);
    Layout();
    // False here means there is no element to resume at; the glyphs have been deleted all the
    // same.
    return baseElement || rubyElement;
}

// The stop element is set before anything is reopened. The base is reopened first and the ruby
// after it, and when there is a ruby element its split element is the last one set.
void CRenderKomaRuby::ReopenControls(SRenderElementNode* baseElement, SRenderElementNode* rubyElement)
{
    SetStopElement(m_sourceElement);
    ReopenElementsBefore(baseElement, m_sourceElement);
    if (rubyElement)
        ReopenElementsBefore(rubyElement, m_rubyStartElement);
    SetSplitElement(baseElement ? baseElement->element : nullptr);
    if (rubyElement)
        SetSplitElement(rubyElement->element);
}

// ---- emphasis-dot koma

CRenderKomaEmpDotChar::CRenderKomaEmpDotChar() { m_empDotFlag = 1; }

CRenderKomaEmpDotChar::CRenderKomaEmpDotChar(const CRenderKomaEmpDotChar& other)
    : CRenderKomaRuby(other),
      m_dotPosition(other.m_dotPosition)
{
    m_empDotFlag = 1;
    // The ruby list is not copied by the base class, so the twin needs a dot of its own, built
    // with the font that is current at the time of copying.
    BuildDotGlyph();
}

CRenderKoma* CRenderKomaEmpDotChar::Clone() { return new CRenderKomaEmpDotChar(*this); }

// Adds one dot to the ruby list, which owns it; the returned pointer is borrowed. Layout places
// only the first dot, so one call per koma is enough.
CRenderCharactor* CRenderKomaEmpDotChar::BuildDotGlyph()
{
    const SRenderEmpDotsCode* dots = m_textAttr ? m_textAttr->empDots : nullptr;
    if (m_textAttr)
        m_dotPosition = m_textAttr->empDotsPosition;
    IRenderDrawContext* dc = GetDrawContext();
    SRenderFont* before = nullptr;
    if (dc && dc->GetCurrentFont()) {
        m_rubyFont = *dc->GetCurrentFont();
        m_rubyFont.size *= 0.5f;
        if (dots && !dots->faceName.empty())
            m_rubyFont.SetFace(dots->faceName.c_str(), static_cast<int>(dots->faceName.size()));
        // Selected just so that Measure sees the half-size font, and put back below. Draw later
        // selects m_rubyFont again by itself.
        before = dc->SelectFont(&m_rubyFont, FALSE);
    }
    auto* dot = new CRenderCharactor;
    dot->SetCode(dots ? dots->dotCode : 0);
    dot->m_parent = this;
    dot->Measure();
    m_rubyItems.AddTail(dot);
    if (dc && before && before != &m_rubyFont)
        dc->SelectFont(before, FALSE);
    return dot;
}

// Places one base glyph and one dot directly, without the base class's layout. If one is missing,
// a lone base glyph gives the koma its box and ascent; without a base the box stays as it was.
int CRenderKomaEmpDotChar::Layout()
{
    POSITION pos;
    CRenderWindow* base = GetFirstWindowChild(pos);
    const std::vector<CRenderWindow*> ruby = RubyWindows();
    CRenderWindow* dot = ruby.empty() ? nullptr : ruby.front();
    const LONG left = m_layoutRect.left;
    const LONG top = m_layoutRect.top;
    if (!base || !dot) {
        if (base) {
            PlaceAt(base, left, top);
            m_layoutRect = base->m_layoutRect;
            m_ascent = base->GetAscent();
        }
        RecordRubyRects();
        m_hitRect = m_layoutRect;
        RestorePendingSpace();
        return 1;
    }
    const LONG bw = Width(base->m_layoutRect);
    const LONG bh = Height(base->m_layoutRect);
    const LONG dw = Width(dot->m_layoutRect);
    const LONG dh = Height(dot->m_layoutRect);
    // Position 1 puts the dot above the base in horizontal writing and to its right in vertical;
    // any other value puts it below or to the left.
    const bool onSide = m_dotPosition == 1;
    if (!IsVerticalKoma()) {
        if (onSide) {
            // The dot is centred on the base: widths of 100 and 40 put it 30 in from the left. The
            // base then moves down by the dot's height, so the koma's top stays fixed.
            PlaceAt(dot, left + (bw - dw) / 2, top);
            PlaceAt(base, left, top + dh);
        } else {
            PlaceAt(base, left, top);
            PlaceAt(dot, left + (bw - dw) / 2, top + bh);
        }
    } else {
        if (onSide) {
            PlaceAt(base, left, top);
            PlaceAt(dot, left + bw, top + (bh - dh) / 2);
        } else {
            PlaceAt(dot, left, top + (bh - dh) / 2);
            PlaceAt(base, left + dw, top);
        }
    }
    dot->m_hitRect = dot->m_layoutRect;
    UnionRect(&m_layoutRect, &base->m_layoutRect, &dot->m_layoutRect);
    // With the dot above, the ascent includes it. A base 100 high with a descent of 20 under a dot
    // 50 high gives 150 - 20 = 130.
    if (!IsVerticalKoma())
        m_ascent = onSide ? Height(m_layoutRect) - base->GetDescent() : base->GetAscent();
    RecordRubyRects();
    m_hitRect = m_layoutRect;
    RestorePendingSpace();
    return 1;
}

// The given rectangle is ignored. The base glyph gets the whole koma as its hit rectangle, so its
// background also lies behind the dot.
void CRenderKomaEmpDotChar::SetHitRect(const RECT&)
{
    m_hitRect = m_layoutRect;
    POSITION pos;
    if (CRenderWindow* base = GetFirstWindowChild(pos))
        base->SetHitRect(m_layoutRect);
}

int CRenderKomaEmpDotChar::GetAxisOffset()
{
    POSITION pos;
    CRenderWindow* base = GetFirstWindowChild(pos);
    if (!base)
        return 0;
    if (m_dotPosition == 1)
        return base->GetAxisOffset();
    // Here the dot stands to the left, so the base begins one dot width inside the koma and that
    // distance has to be added.
    return (base->m_layoutRect.left - m_layoutRect.left) + base->GetExtentAfterAxis();
}

// The base glyph stands for both ends of the highlight and the dot takes no part, so a highlight
// that starts and ends here puts both flags on one glyph in Draw.
CRenderItem* CRenderKomaEmpDotChar::GetHighlightFirst()
{
    POSITION pos;
    return GetFirstWindowChild(pos);
}

CRenderItem* CRenderKomaEmpDotChar::GetHighlightLast() { return GetHighlightFirst(); }
