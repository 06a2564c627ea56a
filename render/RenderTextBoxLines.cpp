// Line building in the text box: placing glyphs and komas on the line, the spacing between
// them, the line break with the Japanese line-breaking rules (kinsoku), and committing a line:
// its pitch, alignment, justification and final rects.
#include "bookfile/KVFObject.h"
#include "bookfile/KVFTagCodes.h"
#include "render/RangeDecorations.h"
#include "render/RenderControls.h"
#include "render/RenderElement.h"
#include "render/RenderKoma.h"
#include "render/RenderSpacing.h"
#include "render/RenderState.h"
#include "render/RenderTextBox.h"

#include "render/RenderKomaPlot.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace {

constexpr WCHAR kSpace = 0x0020;

// Characters that may not begin a line, sorted.
constexpr std::array<WCHAR, 74> kNoLineStart = {
    0x0021, 0x0029, 0x002C, 0x002E, 0x003A, 0x003B, 0x003E, 0x003F, 0x005D, 0x007D, 0x2019, 0x201D, 0x226B,
    0x2986, 0x3001, 0x3002, 0x3005, 0x3009, 0x300B, 0x300D, 0x300F, 0x3011, 0x3015, 0x3017, 0x3019, 0x301B,
    0x301E, 0x301F, 0x303B, 0x3041, 0x3043, 0x3045, 0x3047, 0x3049, 0x3063, 0x3083, 0x3085, 0x3087, 0x308E,
    0x3095, 0x3096, 0x309D, 0x309E, 0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9, 0x30C3, 0x30E3, 0x30E5, 0x30E7,
    0x30EE, 0x30F5, 0x30F6, 0x30FB, 0x30FC, 0x30FD, 0x30FE, 0xFF01, 0xFF09, 0xFF0C, 0xFF0E, 0xFF1A, 0xFF1B,
    0xFF1E, 0xFF1F, 0xFF3D, 0xFF5D, 0xFF60, 0xFF61, 0xFF63, 0xFF64, 0xFF65};
// Characters that may not end a line, sorted.
constexpr std::array<WCHAR, 24> kNoLineEnd = {0x0028, 0x003C, 0x005B, 0x007B, 0x2018, 0x201C, 0x226A, 0x2985,
                                              0x3008, 0x300A, 0x300C, 0x300E, 0x3010, 0x3014, 0x3016, 0x3018,
                                              0x301A, 0x301D, 0xFF08, 0xFF1C, 0xFF3B, 0xFF5B, 0xFF5F, 0xFF62};

// `v` picks the axis the line runs along, and passing !v gives the other one. The reference forms
// let callers move an edge.
LONG& Start(RECT& r, bool v) { return v ? r.top : r.left; }
LONG& End(RECT& r, bool v) { return v ? r.bottom : r.right; }
LONG Start(const RECT& r, bool v) { return v ? r.top : r.left; }
LONG End(const RECT& r, bool v) { return v ? r.bottom : r.right; }
LONG Extent(const RECT& r, bool v) { return v ? r.bottom - r.top : r.right - r.left; }

// Moves an item along the line: its layout rect (a koma takes its children along) and, with
// `hit`, its hit rect.
void MoveAlong(CRenderWindow* w, LONG d, bool v, bool hit)
{
    if (d == 0)
        return;
    RECT r = w->m_layoutRect;
    OffsetRect(&r, v ? 0 : d, v ? d : 0);
    w->SetLayoutRect(r);
    if (hit) {
        RECT h = w->m_hitRect;
        OffsetRect(&h, v ? 0 : d, v ? d : 0);
        w->SetHitRect(h);
    }
}

CRenderParts* FirstParts(CList<CRenderItem*, CRenderItem*>& list)
{
    for (POSITION pos = list.GetHeadPosition(); pos;)
        if (CRenderParts* p = AsParts(list.GetNext(pos)))
            return p;
    return nullptr;
}

CRenderParts* LastParts(CList<CRenderItem*, CRenderItem*>& list)
{
    for (POSITION pos = list.GetTailPosition(); pos;)
        if (CRenderParts* p = AsParts(list.GetPrev(pos)))
            return p;
    return nullptr;
}

// The last parts of a list and the parts before it (null when there is none).
std::pair<CRenderParts*, CRenderParts*> LastTwoParts(CList<CRenderItem*, CRenderItem*>& list)
{
    CRenderParts* last = nullptr;
    for (POSITION pos = list.GetTailPosition(); pos;) {
        if (CRenderParts* p = AsParts(list.GetPrev(pos))) {
            if (last)
                return {last, p};
            last = p;
        }
    }
    return {last, nullptr};
}

// Whether the list holds at least `count` parts.
bool HasParts(CList<CRenderItem*, CRenderItem*>& list, size_t count)
{
    size_t found = 0;
    for (POSITION pos = list.GetHeadPosition(); pos && found < count;)
        if (AsParts(list.GetNext(pos)))
            ++found;
    return found >= count;
}

std::vector<CRenderParts*> PartsOf(CList<CRenderItem*, CRenderItem*>& list)
{
    std::vector<CRenderParts*> parts;
    parts.reserve(static_cast<size_t>(list.GetCount()));
    for (POSITION pos = list.GetHeadPosition(); pos;)
        if (CRenderParts* p = AsParts(list.GetNext(pos)))
            parts.push_back(p);
    return parts;
}

std::vector<CRenderWindow*> WindowsOf(CList<CRenderItem*, CRenderItem*>& list)
{
    std::vector<CRenderWindow*> windows;
    windows.reserve(static_cast<size_t>(list.GetCount()));
    for (POSITION pos = list.GetHeadPosition(); pos;)
        if (CRenderWindow* w = AsWindow(list.GetNext(pos)))
            windows.push_back(w);
    return windows;
}

bool IsGlyphCode(CRenderItem* item, WCHAR code)
{
    const CRenderCharactor* g = AsGlyph(item);
    return g && g->m_code == code;
}

bool IsSentenceEnd(CRenderItem* item)
{
    return IsGlyphCode(item, 0x3002) || IsGlyphCode(item, 0xFF01) || IsGlyphCode(item, 0xFF1F);
}

SRenderElementNode* NodeOf(CRenderItem* item)
{
    if (CRenderKoma* koma = AsKoma(item)) {
        // LookAhead has to start behind the koma's own text; from the koma's own element it could
        // meet a character inside the koma instead of what follows it.
        CRenderCharactor* last = koma->GetLastGlyph();
        return last ? last->m_sourceElement : koma->m_sourceElement;
    }
    CRenderParts* p = AsParts(item);
    return p ? p->m_sourceElement : nullptr;
}

enum class Ahead { kTextEnds, kCharacter, kStopped };

// Reads the elements after `node`, passing over tags and ends other than the text's own: the
// end of the text, the next character (in `code`) or an object begin.
Ahead LookAhead(SRenderElementNode* node, WCHAR& code)
{
    for (SRenderElementNode* n = node ? node->next : nullptr; n; n = n->next) {
        const SRenderElement* e = n->element;
        if (!e)
            continue;
        if (e->kind == RENDER_ELEMENT_BEGIN)
            return Ahead::kStopped;
        if (e->kind == RENDER_ELEMENT_CHARACTER) {
            code = e->code;
            return Ahead::kCharacter;
        }
        if (e->kind == RENDER_ELEMENT_END && (e->code == KVF_TYPE_TEXT || e->code == KVF_TYPE_SIMPLE_TEXT))
            return Ahead::kTextEnds;
    }
    return Ahead::kStopped;
}

} // namespace

int IsKinsokuChar(WCHAR code, const void* neighbour)
{
    // `neighbour` is a flag and is not read: non-null asks whether the character may not end a
    // line, null whether it may not begin one. The result is 1 when it is forbidden there. The
    // binary search needs the tables sorted, so a new character must go in at its place.
    if (neighbour)
        return std::binary_search(kNoLineEnd.begin(), kNoLineEnd.end(), code) ? 1 : 0;
    if (code >= 0x31F0 && code <= 0x31FF)
        return 1;
    return std::binary_search(kNoLineStart.begin(), kNoLineStart.end(), code) ? 1 : 0;
}

int IsKinsokuItem(CRenderItem* item, const void* neighbour)
{
    if (const CRenderCharactor* g = AsGlyph(item))
        return IsKinsokuChar(g->m_code, neighbour);
    CRenderKoma* koma = AsKoma(item);
    if (!koma || koma->m_komaKind == KomaKind::kPlot)
        return 0;
    // A koma is judged by its glyph at the edge in question: the last one at a line end, the first
    // one at a line start.
    const CRenderCharactor* g = neighbour ? koma->GetLastGlyph() : koma->GetFirstGlyph();
    return g ? IsKinsokuChar(g->m_code, neighbour) : 0;
}

// ---- line building

DWORD CRenderTextBox::AddPartsItem(CRenderParts* item)
{
    if (m_openKoma)
        return m_openKoma->AddItem(item);
    // A new item starts another line, so EndLine must commit again instead of treating the line as
    // done.
    m_squeezed = 0;
    item->m_parent = this;
    if (CRenderCharactor* glyph = AsGlyph(item)) {
        glyph->m_angle = m_nekaseAngle;
        glyph->Measure();
        if (glyph->m_repeatMode == 1)
            return AddFillRepeatGlyph(glyph);
    }
    return PlaceChar(item);
}

// Moves the pen over the space due before `item` and returns the window before it on the line, or
// null at a line start. `r` changes when the item is a space glyph, and `wrap` is set when a held
// space asks for a new line even if the item itself would fit.
CRenderWindow* CRenderTextBox::PrepareAdvance(CRenderParts* item, RECT& r, const RECT& col, bool& wrap)
{
    const bool v = IsVertical();
    LONG& pen = v ? m_yOffset : m_xOffset;
    CRenderWindow* prev = nullptr;
    for (POSITION pos = m_pendingLine.GetTailPosition(); pos && !prev;)
        prev = AsWindow(m_pendingLine.GetPrev(pos));
    CRenderCharactor* glyph = AsGlyph(item);
    const int32_t repeat = glyph ? glyph->m_repeatMode : 0;
    LONG sp = 0;
    if (prev && repeat == 0)
        sp = static_cast<LONG>(GetInterCharSpace(item, prev, m_textAttr) * m_spacingFactor);
    // A space glyph gets its width from the attributes and no extent across the line, so it does
    // not make the line taller. The new rect also goes to r, which the caller measures.
    if (glyph && glyph->m_code == kSpace && repeat == 0 && m_textAttr) {
        RECT s = glyph->m_layoutRect;
        End(s, v) = Start(s, v) + static_cast<LONG>(m_textAttr->wordSpace * m_spacingFactor);
        End(s, !v) = Start(s, !v);
        glyph->m_layoutRect = s;
        glyph->SetAscent(0);
        r = s;
    }
    auto takeHeld = [&](CRenderCtrlSpace* space) {
        if (POSITION at = m_heldSpaces.Find(space))
            m_heldSpaces.RemoveAt(at);
        m_pendingLine.AddTail(space);
    };
    CRenderCtrlSpace* pending = GetPendingSpace();
    LONG a = pending ? pending->m_value : 0;
    if (!PendingLineHasParts()) {
        // A space carried over from the line before is added to the one now pending: 50 and 30
        // move the pen by 80.
        if (CRenderCtrlSpace* carried = GetCarriedSpace()) {
            takeHeld(carried);
            SetCarriedSpace(nullptr);
            a += carried->m_value;
        }
    }
    if (a > 0) {
        // A space that would run past the line end opens the next line instead; at a line
        // start it is always taken, so that it cannot be carried forever.
        if (Start(col, v) + pen + a < End(col, v) || !PendingLineHasParts()) {
            pen += a;
            if (pending)
                takeHeld(pending);
        } else {
            // In a column of 400 with the pen at 380, a space of 30 would end at 410, so it is
            // carried over and PlaceChar breaks the line.
            wrap = true;
            SetCarriedSpace(pending);
        }
        SetPendingSpace(nullptr);
    } else if (a < 0) {
        pen += a;
        if (pending)
            takeHeld(pending);
        SetPendingSpace(nullptr);
    } else if (pending) {
        takeHeld(pending);
        SetPendingSpace(nullptr);
    }
    pen += sp;
    // Negative space may pull the pen before the column start, but no further than the box edge in
    // the first column, or across the gap in later ones. With the box at 100 and its column at 120
    // the limit is -20.
    const LONG floor = m_columnIndex == 0 ? (v ? m_layoutRect.top - col.top : m_layoutRect.left - col.left)
                                          : -(m_textAttr ? m_textAttr->columnGap : 0);
    pen = std::max(pen, floor);
    return prev;
}

// Returns the room still missing so that what sticks out of a koma's sides does not run into its
// neighbour.
LONG CRenderTextBox::RubyProtrusionSpacing(CRenderParts* item, CRenderParts* previous, LONG alreadyAdded)
{
    const bool v = IsVertical();
    CRenderKoma* k = AsKoma(item);
    CRenderKoma* p = AsKoma(previous);
    if (!k && !p)
        return 0;
    auto after = [v](CRenderParts* w) { return v ? w->GetExtentAfterAxis() : w->GetAscent(); };
    // When the koma's base reaches at least as far as the neighbour, what sticks out passes over
    // that neighbour and needs no room. A raised neighbour does not get this exemption.
    if (k && !p && !(previous->m_partFlags & PartFlag::kRaised)) {
        if ((v ? k->GetFirstBaseExtentAfterAxis() : k->GetFirstBaseAscent()) >= after(previous))
            return 0;
    }
    if (p && !k && !(item->m_partFlags & PartFlag::kRaised)) {
        if ((v ? p->GetLastBaseExtentAfterAxis() : p->GetLastBaseAscent()) >= after(item))
            return 0;
    }
    auto positive = [](int value) { return value == static_cast<int>(0x80000000) ? 0 : std::max(0, value); };
    const int lead = k ? positive(v ? k->GetTopProtrusion() : k->GetLeftProtrusion()) : 0;
    const int trail = p ? positive(v ? p->GetBottomProtrusion() : p->GetRightProtrusion()) : 0;
    // A leading 12 and a trailing 8 with 5 already added leave 15.
    return std::max<LONG>(0, lead + trail - alreadyAdded);
}

// Sets one item at the pen or breaks the line before it. Spacing comes first, then the break test,
// then kinsoku at a line start. Until these have passed, the item is not in the pending line
// unless BreakLine squeezes it in.
DWORD CRenderTextBox::PlaceChar(CRenderParts* item)
{
    const bool v = IsVertical();
    LONG& pen = v ? m_yOffset : m_xOffset;
    RECT r = item->m_layoutRect;
    RECT col;
    GetContentRect(col);
    const LONG pen0 = pen;
    bool wrap = false;
    CRenderWindow* prevWindow = PrepareAdvance(item, r, col, wrap);
    CRenderParts* prev = AsParts(prevWindow);
    CRenderKoma* koma = AsKoma(item);
    if (prev) {
        // Spacing that PrepareAdvance has put in counts towards the room a protrusion needs.
        pen += RubyProtrusionSpacing(item, prev, pen - pen0);
    } else if (!prevWindow && koma && (v ? koma->AbsorbTopProtrusion() : koma->AbsorbLeftProtrusion())) {
        // With nothing before it on the line, the koma gives up its leading protrusion; its rect
        // may change, so r is read again.
        if (koma->m_komaKind != KomaKind::kRuby)
            koma->Layout();
        r = koma->m_layoutRect;
    }
    const LONG trail = koma ? std::max(0, v ? koma->GetBottomProtrusion() : koma->GetRightProtrusion()) : 0;
    LONG fit = Extent(r, v);
    if (const CRenderCharactor* pg = AsGlyph(prevWindow); pg && pg->m_repeatMode == 2)
        fit = std::max(fit, Extent(pg->m_layoutRect, v));
    // An item that begins a line is always placed, even when it is wider than the column, so
    // that an oversized item takes a line of its own instead of breaking lines for ever.
    const bool lineHasParts = PendingLineHasParts();
    // An item that ends exactly at the column end still fits. A koma also needs room for its
    // trailing protrusion.
    if (lineHasParts && (Start(col, v) + pen + fit + trail > End(col, v) || wrap))
        return BreakLine(item);
    // A character that may not begin a line takes items back from the line before it.
    if (!prevWindow && IsKinsokuItem(item) && m_paragraphStart == 0 && FitLineEndChar(item) != 0x10000)
        return RenderStatus::kTakenBack | RenderStatus::kAccepted;
    const LONG width = r.right - r.left;
    const LONG height = r.bottom - r.top;
    RECT at;
    if (v) {
        // The position across the line is provisional; FinishLine sets the final one when the
        // extents of the whole line are known.
        const LONG axis = col.right - m_xOffset;
        at.right = std::min(axis + width / 2, col.right);
        at.left = at.right - width;
        at.top = col.top + m_yOffset;
        at.bottom = at.top + height;
    } else {
        at.left = col.left + m_xOffset;
        at.right = at.left + width;
        at.top = col.top + m_yOffset;
        at.bottom = at.top + height;
    }
    item->SetLayoutRect(at);
    item->m_layoutRect = at;
    m_pendingLine.AddTail(item);

    const DWORD flags = item->m_partFlags;
    LONG emp = 0;
    if (flags & (PartFlag::kEmpLineStart | PartFlag::kInEmpLine | PartFlag::kEmpLineEnd)) {
        // A pen width of 3 in mode 0x30 counts as 7, on top of ten base units.
        const double penWidth = m_pen.width * (m_lineMode == 0x30 ? 7.0 / 3.0 : 1.0);
        emp = 10 * GetBaseUnit() + static_cast<LONG>(penWidth + 0.5);
    }
    const bool empAfter = !m_textAttr || m_textAttr->empLinePosition == 1;
    if (v) {
        LONG b = item->GetExtentBeforeAxis();
        LONG f = item->GetExtentAfterAxis();
        if (flags & PartFlag::kRaised)
            f += width;
        else if (flags & PartFlag::kLowered)
            b += width;
        (empAfter ? f : b) += emp;
        m_lineBefore = std::max(m_lineBefore, b);
        m_lineAfter = std::max(m_lineAfter, f);
        // In vertical writing m_lineAscent holds the greatest centre offset. It is used to place
        // the first line of a column, so it is gathered when the offset is 0 or when the line may
        // still move to another column.
        if (m_lineOffset == 0 || GetColumnCount() > 1)
            m_lineAscent = std::max<LONG>(m_lineAscent, item->GetCentreOffset());
    } else {
        LONG a = item->GetAscent();
        LONG d = item->GetDescent();
        if (flags & PartFlag::kRaised)
            a = height / 2 + 2 * a;
        else if (flags & PartFlag::kLowered)
            d = height / 2;
        (empAfter ? a : d) += emp;
        m_lineAscent = std::max(m_lineAscent, a);
        m_lineDescent = std::max(m_lineDescent, d);
    }
    pen += v ? height : width;
    if (m_dropCap)
        m_dropCap->m_textFollows = 1;
    return RenderStatus::kAccepted;
}

// Tries to make room for one more item by closing gaps and narrowing spaces. It works on copies
// and writes them back when the item fits, so on FALSE the line is unchanged and the caller can
// try again with a smaller item.
BOOL CRenderTextBox::SqueezeLine(CRenderParts* item)
{
    const bool v = IsVertical();
    const LONG s = 10 * GetBaseUnit();
    RECT col;
    GetContentRect(col);
    std::vector<CRenderWindow*> windows = WindowsOf(m_pendingLine);
    if (windows.empty())
        return FALSE;
    std::vector<RECT> layout(windows.size());
    std::vector<RECT> hit(windows.size());
    // k is the distance gained so far, by which later items move back; pr is the end of the
    // previous item after its move.
    LONG k = 0;
    LONG pr = 72000000;
    for (size_t i = 0; i < windows.size(); ++i) {
        RECT l = windows[i]->m_layoutRect;
        RECT h = windows[i]->m_hitRect;
        // A gap wider than a step closes by one step: this item and all after it move.
        if (i > 0 && Start(l, v) - k - pr > s)
            k += s;
        OffsetRect(&l, v ? 0 : -k, v ? -k : 0);
        OffsetRect(&h, v ? 0 : -k, v ? -k : 0);
        if (IsGlyphCode(windows[i], kSpace) && Extent(l, v) > s) {
            End(l, v) -= s;
            End(h, v) -= s;
            k += s;
        }
        pr = End(l, v);
        layout[i] = l;
        hit[i] = h;
    }
    const LONG width = Extent(item->m_layoutRect, v);
    if (End(col, v) < pr + width)
        return FALSE;
    for (size_t i = 0; i < windows.size(); ++i) {
        windows[i]->SetLayoutRect(layout[i]);
        windows[i]->m_layoutRect = layout[i];
        windows[i]->SetHitRect(hit[i]);
    }
    RECT at = layout.back();
    RECT h = hit.back();
    // The item goes right behind the last one and takes its position across the line from it.
    Start(at, v) = pr;
    End(at, v) = pr + width;
    Start(h, v) = pr;
    End(h, v) = pr + width;
    if (v) {
        const LONG w = item->m_layoutRect.right - item->m_layoutRect.left;
        at.right = at.left + w;
    } else {
        at.bottom = at.top + (item->m_layoutRect.bottom - item->m_layoutRect.top);
    }
    item->SetLayoutRect(at);
    item->m_layoutRect = at;
    item->SetHitRect(h);
    m_pendingLine.AddTail(item);
    return TRUE;
}

void CRenderTextBox::DeleteLineItems(CList<CRenderItem*, CRenderItem*>& list, POSITION from)
{
    CRenderItem* first = list.GetAt(from);
    UndoControls(list, first, nullptr, nullptr, TRUE, TRUE);
}

// A line gives the next one as many items as it takes for neither to break against kinsoku: a run
// like 「ちょ before っ, or （々ー） before 、, moves whole (two items would leave a bracket or a
// small kana at a line's edge). It keeps at least half its items, so that a text of nothing but
// such characters still breaks somewhere.
static size_t MaxPushOut(size_t parts) { return parts / 2; }

// Gives parts at the end of a line back to the text so that they open the next line, and returns
// how many, or 0. It works on the pending line or, when that has no parts, on the last committed
// line, found between its head and tail markers.
int CRenderTextBox::PushOutLineEnd(CRenderParts* item)
{
    (void)item;
    const bool v = IsVertical();
    const bool pending = PendingLineHasParts();
    CList<CRenderItem*, CRenderItem*> committed;
    POSITION tailMarker = nullptr;
    if (!pending) {
        for (POSITION pos = m_children.GetTailPosition(); pos;) {
            const POSITION here = pos;
            CRenderControl* c = AsControl(m_children.GetPrev(pos));
            if (c && c->m_code == PseudoCode::kLineTail && !tailMarker) {
                tailMarker = here;
                continue;
            }
            if (!tailMarker)
                continue;
            if (c && c->m_code == PseudoCode::kLineHead)
                break;
            // Walking backwards, AddHead keeps the reading order. This list borrows the items;
            // m_children still holds them.
            committed.AddHead(m_children.GetAt(here));
        }
        if (!tailMarker)
            return 0;
    }
    CList<CRenderItem*, CRenderItem*>& work = pending ? m_pendingLine : committed;
    std::vector<CRenderParts*> parts = PartsOf(work);
    if (parts.size() < 5)
        return 0;
    const size_t n = parts.size();
    // Takes the smallest j for which the part opening the next line may begin one and the part
    // left behind may end one. For a line ending in 「ちょ, ょ may not begin a line and 「 may not end
    // one, so j = 3 and the whole run moves.
    for (int j = 1; j <= static_cast<int>(MaxPushOut(n)); ++j) {
        CRenderParts* lj = parts[n - j];
        CRenderParts* before = parts[n - j - 1];
        if (IsKinsokuItem(lj) || IsKinsokuItem(before, this))
            continue;
        SRenderElementNode* node = lj->m_sourceElement;
        if (pending) {
            UndoControls(m_pendingLine, lj, nullptr, nullptr, TRUE, TRUE);
            SetStopElement(node);
            RECT col;
            GetContentRect(col);
            (v ? m_yOffset : m_xOffset) = End(before->m_layoutRect, v) - Start(col, v);
            return j;
        }
        DeletePendingItems();
        // The committed items from lj on leave the line; its tail marker stays.
        POSITION pos = m_children.Find(lj);
        // Each item leaves both lists before it is deleted. Its controls are undone because they
        // will be read again with the text.
        while (pos && pos != tailMarker) {
            const POSITION here = pos;
            m_children.GetNext(pos);
            if (POSITION at = committed.Find(m_children.GetAt(here)))
                committed.RemoveAt(at);
            CRenderItem* gone = m_children.GetAt(here);
            m_children.RemoveAt(here);
            if (CRenderControl* c = AsControl(gone))
                UndoControl(c);
            else if (CRenderKoma* k = AsKoma(gone)) {
                UndoControls(k->m_children, nullptr, nullptr, nullptr, FALSE, FALSE);
            }
            delete gone;
        }
        MarkLineLastGlyph(before);
        // Layout resumes at the first item taken back, as after any line break.
        SetStopElement(node);
        RECT col;
        GetContentRect(col);
        // The line has lost its end, so the remaining items are spread over the column anew.
        JustifyLine(col, committed, before);
        return j;
    }
    return 0;
}

// Deals with an item that may not begin a line: it is squeezed into the line before or, failing
// that, earlier parts are moved down to it. Returns kSqueezed, kTakenBack with the number of
// parts, or 0x10000 when nothing was done.
DWORD CRenderTextBox::FitLineEndChar(CRenderParts* item)
{
    if (m_recountPending)
        return 0x10000;
    WCHAR next = 0;
    const Ahead ahead = LookAhead(NodeOf(item), next);
    // Squeezing the item in would not help if the character after it could not begin a line
    // either.
    const bool nextMayBegin = ahead != Ahead::kCharacter || !IsKinsokuChar(next);
    if (nextMayBegin) {
        bool fitted = SqueezeLine(item);
        if (!fitted && (IsGlyphCode(item, 0x3001) || IsGlyphCode(item, 0x3002))) {
            const bool v = IsVertical();
            RECT r = item->m_layoutRect;
            // An ideographic comma or full stop gets a second try at half its extent.
            End(r, v) = Start(r, v) + Extent(r, v) / 2;
            item->m_layoutRect = r;
            fitted = SqueezeLine(item);
        }
        if (fitted) {
            m_squeezed = 1;
            return RenderStatus::kSqueezed;
        }
    }
    const int n = PushOutLineEnd(item);
    return n > 0 ? (RenderStatus::kTakenBack | static_cast<DWORD>(n)) : 0x10000;
}

// Checks both sides of a coming break: the item that would open the next line, then the part that
// ends this one. Returns the combined flags and the number of parts taken back, or 0 when nothing
// changed.
DWORD CRenderTextBox::CheckLineEndKinsoku(CRenderParts* item)
{
    if (!HasParts(m_pendingLine, 5))
        return 0;
    DWORD r = 0;
    if (IsKinsokuItem(item)) {
        r = FitLineEndChar(item);
        if (r == 0x10000)
            r = 0;
    }
    CRenderParts* last = LastParts(m_pendingLine);
    if (last && IsKinsokuItem(last, this)) {
        DWORD p = 0x10000;
        if (!m_recountPending) {
            // Parts taken back in both steps are added: 2 and then 1 give a count of 3.
            const DWORD m = static_cast<DWORD>(PushOutLineEnd(item)) + (r & RenderStatus::kTakenBackCountMask);
            if (m > 0)
                p = m | RenderStatus::kTakenBack;
        }
        if (p != 0x10000)
            r |= p & ~RenderStatus::kTakenBackCountMask;
        r = (r & ~RenderStatus::kTakenBackCountMask) | (p & RenderStatus::kTakenBackCountMask);
    }
    return r;
}

void CRenderTextBox::AbsorbLineEndProtrusion(CList<CRenderItem*, CRenderItem*>& list)
{
    const bool v = IsVertical();
    const auto [lastParts, before] = LastTwoParts(list);
    if (!before)
        return;
    CRenderKoma* last = AsKoma(lastParts);
    // Nothing follows at the line end, so the last koma can give up its trailing protrusion.
    if (!last || !(v ? last->AbsorbBottomProtrusion() : last->AbsorbRightProtrusion()))
        return;
    if (last->m_komaKind != KomaKind::kRuby)
        last->Layout();
    const LONG gap = Start(last->m_layoutRect, v) - End(before->m_layoutRect, v);
    const LONG want = End(before->m_layoutRect, v) + RubyProtrusionSpacing(last, before, gap);
    MoveAlong(last, want - Start(last->m_layoutRect, v), v, false);
}

// Ends the line before `item`, which did not fit, and commits it. The order counts: the
// continuation check may throw the line away, kinsoku settles which parts stay, and only then is
// the line committed. On success the pen is back at the line start.
DWORD CRenderTextBox::BreakLine(CRenderParts* item)
{
    const bool v = IsVertical();
    // Controls inside the koma are undone because the text is read again from the koma; otherwise
    // they would take effect twice.
    if (CRenderKoma* koma = AsKoma(item); koma && koma->m_komaKind != KomaKind::kPlot && !koma->m_children.IsEmpty())
        UndoControls(koma->m_children, nullptr, nullptr, nullptr, FALSE, FALSE);
    else if (koma && koma->m_komaKind == KomaKind::kPlot)
        static_cast<CRenderKomaPlot*>(koma)->RemarkContent();
    if (const DWORD restart = CheckContinuation())
        return restart;
    // Reading resumes at the item by default. PushOutLineEnd moves this point further back when it
    // takes parts off the line, so this call must come before the kinsoku check.
    SetStopElement(item->m_sourceElement);
    DWORD s0 = RenderStatus::kLineCommitted;
    if (CRenderKoma* koma = AsKoma(item); koma && koma->m_splitFlag)
        s0 |= RenderStatus::kKomaCut;
    const DWORD k = CheckLineEndKinsoku(item);
    AbsorbLineEndProtrusion(m_pendingLine);
    // A line that cannot be committed is discarded; an item squeezed into it stays the caller's.
    m_addingItem = (k & RenderStatus::kSqueezed) ? item : nullptr;
    const DWORD c = CommitLine(FALSE, FALSE);
    CRenderItem* adding = std::exchange(m_addingItem, nullptr);
    const bool failed = c == RenderStatus::kFull || c == RenderStatus::kLayoutAgain || c == RenderStatus::kShrinkText;
    // A squeezed item that is no longer in the pending line went with the discarded line and must
    // not be reported as accepted, hence the flags cleared below.
    const bool addingDiscarded = adding && failed && !m_pendingLine.Find(adding);
    if (adding && failed && c != RenderStatus::kFull) {
        // The caller deletes what a relayout refuses: it must not stay in the line as well.
        if (POSITION at = m_pendingLine.Find(adding))
            m_pendingLine.RemoveAt(at);
    }
    if (c == RenderStatus::kFull) {
        DWORD r = s0 | (addingDiscarded ? k & ~(RenderStatus::kSqueezed | RenderStatus::kAccepted) : k) | c;
        if (m_attr.ruleCode == 0x22 || m_attr.ruleCode == 0x44)
            r |= RenderStatus::kChainMember;
        if (m_paragraphStart == 0)
            r |= RenderStatus::kInParagraph;
        return r;
    }
    if (c == RenderStatus::kLayoutAgain || c == RenderStatus::kShrinkText)
        return c;
    if (v) {
        m_yOffset = 0;
    } else {
        m_yOffset += m_textAttr ? m_textAttr->baseLineSkip : 0;
        m_xOffset = 0;
    }
    return s0 | k;
}

// Commits the line at a line end in the text and gets ready for a new paragraph. `control` joins
// the pending line and goes where that line goes.
DWORD CRenderTextBox::EndLine(CRenderControl* control)
{
    m_pendingLine.AddTail(control);
    if (const DWORD restart = CheckContinuation())
        return restart;
    DWORD r = 0;
    if (m_squeezed) {
        // The line was committed with the squeezed item; what follows it joins the children.
        while (!m_pendingLine.IsEmpty())
            CRenderContainer::AddItem(m_pendingLine.RemoveHead());
        m_squeezed = 0;
    } else {
        bool fill = false;
        for (POSITION pos = m_pendingLine.GetHeadPosition(); pos;)
            if (const CRenderCharactor* g = AsGlyph(m_pendingLine.GetNext(pos));
                g && (g->m_repeatMode == 1 || g->m_repeatMode == 2))
                fill = true;
        // The last line of a paragraph keeps its natural spacing, except when a fill glyph has to
        // take up the rest of the line.
        const BOOL noJustify = (fill || m_recountPending) ? FALSE : TRUE;
        r = CommitLine(noJustify, FALSE);
        if (r == RenderStatus::kFull) {
            if (m_attr.ruleCode == 0x22 || m_attr.ruleCode == 0x44)
                r |= RenderStatus::kChainMember;
            if (m_paragraphStart == 0)
                r |= RenderStatus::kInParagraph;
        }
    }
    // CommitLine clears this flag, and the kInParagraph test above needs the old value, so it is
    // set after both.
    m_paragraphStart = 1;
    if (r == 0)
        (IsVertical() ? m_yOffset : m_xOffset) = m_textAttr ? m_textAttr->parIndent : 0;
    m_fixedArea = 0;
    if (m_recountPending && RecountAtLineEnd())
        return RenderStatus::kLayoutAgainAfterRecount;
    return r;
}

// ---- committing lines

LONG CRenderTextBox::ComputeLineAdvance(LONG& overflow)
{
    const bool v = IsVertical();
    RECT col;
    GetContentRect(col);
    const LONG skip = m_textAttr ? m_textAttr->baseLineSkip : 0;
    const LONG space = m_textAttr ? m_textAttr->lineSpace : 0;
    const bool first = !m_continuesPrevious && m_lineOffset <= 0;
    // After a drop cap the line follows whichever ends lower: the big character or the last
    // line beside it.
    auto dropCapPitch = [&](LONG& a, LONG lead, LONG& trailing) {
        if (m_dropCapShift == 0)
            return;
        const LONG a2 = std::max(m_dropCapDescent + space + lead, skip);
        // The drop cap values move into m_lineOffset and the trailing extent and are then cleared,
        // so a second call for the same line, as FitLineInColumns makes, gives the same pitch.
        if (a2 + m_dropCapShift > m_lineOffset + a) {
            a = a2;
            m_lineOffset = m_dropCapShift;
            trailing = m_dropCapDescent;
        }
        m_dropCapShift = m_dropCapDescent = 0;
    };
    LONG a;
    const LONG balanced = m_balancedHeight;
    if (v) {
        const LONG h = balanced > 0 ? balanced : col.right - col.left;
        if (first) {
            a = std::max(m_lineAfter, skip - m_lineAscent);
        } else {
            a = std::max(m_prevLineBefore + space + m_lineAfter, skip);
            dropCapPitch(a, m_lineAfter, m_prevLineBefore);
            // Paragraph space goes before the first line of a paragraph, but not in the first-line
            // case above or before a line without parts.
            if (m_paragraphStart && PendingLineHasParts() && m_textAttr)
                a += m_textAttr->parSkip;
        }
        overflow = m_lineBefore + m_lineOffset + a - h;
        return a;
    }
    const LONG h = balanced > 0 ? balanced : col.bottom - col.top;
    if (first) {
        a = std::max(m_lineAscent, skip);
        overflow = m_lineDescent + a - h;
        return a;
    }
    a = std::max(m_prevLineDescent + space + m_lineAscent, skip);
    dropCapPitch(a, m_lineAscent, m_prevLineDescent);
    if (m_paragraphStart && PendingLineHasParts() && m_textAttr)
        a += m_textAttr->parSkip;
    overflow = m_lineDescent + m_lineOffset + a - h;
    return a;
}

BOOL CRenderTextBox::CanAbsorbOverflow(CRenderParts* last, LONG overflow)
{
    if (!last)
        return FALSE;
    WCHAR next = 0;
    if (LookAhead(NodeOf(last), next) != Ahead::kTextEnds) {
        // Text goes on after this line: only a box alone in a parent of its own extent may.
        CRenderBlock* parent = AsBlock(m_parent);
        if (!m_children.IsEmpty() || !parent)
            return FALSE;
        RECT outer;
        parent->GetRect(outer);
        const bool v = IsVertical();
        const LONG own = v ? m_layoutRect.right - m_layoutRect.left : m_layoutRect.bottom - m_layoutRect.top;
        if ((v ? outer.right - outer.left : outer.bottom - outer.top) != own)
            return FALSE;
    }
    // Part of the margin must remain: an overflow of 6 fits a margin of 20, an overflow of 20 does
    // not.
    return overflow < m_footMargin ? TRUE : FALSE;
}

namespace {

// The smallest text scale a line that fits no box is shrunk to: 1/4.
bool AtSmallestShrink()
{
    const SRatio scale = GetTextScale();
    // A scale of 1/4 passes as 4 <= 4, while 1/3 fails as 4 <= 3.
    return scale.den > 0 && int64_t{scale.num} * 4 <= scale.den;
}

} // namespace

bool CRenderTextBox::IsFirstLineOfEmptyBox() const
{
    const bool atStart = m_parent && (IsVertical() ? m_layoutRect.right == m_parent->m_layoutRect.right
                                                   : m_layoutRect.top == m_parent->m_layoutRect.top);
    // Nothing is committed, no balancing is under way and the box starts at its parent's own edge,
    // so a line that fails here cannot gain room by an earlier start. CommitLine then asks for
    // smaller text.
    return m_children.IsEmpty() && m_balancedHeight <= 0 && atStart;
}

// Fixes the pending line in its final place: room first, then alignment or justification along the
// line, then positions across it and hit rects. On FALSE the pending items are discarded, so the
// caller must not use `first` or `last` again.
BOOL CRenderTextBox::FinishLine(CRenderParts* first, CRenderParts* last, BOOL noJustify, BOOL noAlign)
{
    const bool v = IsVertical();
    RECT col;
    GetContentRect(col);
    LONG overflow = 0;
    LONG a = ComputeLineAdvance(overflow);
    // A first line that no box can hold (a yokomoji squeezed to the block's width with the line's
    // spacing around it), shrunk as far as the text is shrunk, is set as it is rather than fail
    // its page: it overflows its box.
    if (m_fixedArea || m_recountPending || (overflow > 0 && IsFirstLineOfEmptyBox() && AtSmallestShrink()))
        overflow = 0;
    if (overflow > 0 && m_balancedHeight <= 0 && CanAbsorbOverflow(last, overflow)) {
        // The last line of the text may use part of the foot margin.
        m_footMargin -= overflow;
        if (v) {
            m_contentRect.left = m_layoutRect.left;
            overflow = m_lineBefore + m_lineOffset + a - (col.right - m_layoutRect.left);
        } else {
            m_contentRect.bottom = m_layoutRect.bottom;
            overflow = m_lineDescent + m_lineOffset + a - (m_layoutRect.bottom - col.top);
        }
    }
    if (overflow > 0 && !FitLineInColumns(col, a, overflow)) {
        m_shrinkToContent = FALSE;
        RemarkPlotKomas(m_pendingLine);
        DeletePendingItems();
        return FALSE;
    }
    const LONG y = m_lineOffset + a;
    // A line without parts takes up its pitch but leaves no trailing extent and records no line
    // position.
    if (!first) {
        (v ? m_prevLineBefore : m_prevLineDescent) = 0;
        m_lineOffset = y;
        return TRUE;
    }
    std::vector<CRenderWindow*> windows = WindowsOf(m_pendingLine);
    if (!noAlign && noJustify && m_textAttr && !windows.empty()) {
        const LONG lineStart = Start(windows.front()->m_layoutRect, v);
        const LONG lineEnd = End(windows.back()->m_layoutRect, v);
        LONG d = 0;
        // Alignment is for lines that are not justified. Here a line of 300 in a column of 400
        // moves by 50.
        if (m_textAttr->alignment == 4) {
            d = (Extent(col, v) - (lineEnd - lineStart)) / 2;
        } else if (m_textAttr->alignment == 8) {
            if (AsKoma(last))
                AbsorbLineEndProtrusion(m_pendingLine);
            // The end is read again rather than taken from lineEnd, since absorbing the protrusion
            // may have moved it.
            d = End(col, v) - End(windows.back()->m_layoutRect, v);
        }
        for (CRenderWindow* w : windows)
            MoveAlong(w, d, v, true);
    }
    if (!noJustify)
        JustifyLine(col, m_pendingLine, last);
    if (m_dropCap && !m_dropCap->m_firstLineRecorded) {
        m_dropCap->m_firstLineOffset = y;
        m_dropCap->m_firstLineLead = v ? m_lineAfter : m_lineAscent;
        m_dropCap->m_firstLineRecorded = 1;
    }

    std::vector<CRenderParts*> parts = PartsOf(m_pendingLine);
    for (size_t i = 0; i < parts.size(); ++i) {
        CRenderParts* p = parts[i];
        RECT r = p->m_layoutRect;
        const LONG width = r.right - r.left;
        const LONG height = r.bottom - r.top;
        const DWORD flags = p->m_partFlags;
        if (v) {
            // The line's axis lies at col.right - y, and each item is shifted by its own axis
            // offset, so that items of different widths line up on it.
            r.left = col.right - y - p->GetAxisOffset();
            if (flags & PartFlag::kRaised)
                r.left += width;
            else if (flags & PartFlag::kLowered)
                r.left -= width;
            r.right = r.left + width;
        } else {
            r.bottom = col.top + y + p->GetDescent();
            if (flags & PartFlag::kRaised)
                r.bottom -= 2 * p->GetAscent() + p->GetDescent() - height / 2;
            else if (flags & PartFlag::kLowered)
                r.bottom += height / 2 - p->GetDescent();
            r.top = r.bottom - height;
        }
        p->SetLayoutRect(r);
        p->m_layoutRect = r;
        p->m_parent = this;
    }
    for (size_t i = 0; i < parts.size(); ++i) {
        RECT r = parts[i]->m_layoutRect;
        RECT h = r;
        // Hit rects need the final start of the next part, hence a second loop. Each reaches to
        // that start and covers the line's full extent across, so a gap between parts belongs to
        // the part before it.
        End(h, v) = i + 1 < parts.size() ? Start(parts[i + 1]->m_layoutRect, v) : End(r, v);
        if (v) {
            h.left = col.right - y - m_lineBefore;
            h.right = col.right - y + m_lineAfter;
        } else {
            h.top = col.top + y - m_lineAscent;
            h.bottom = col.top + y + m_lineDescent;
        }
        parts[i]->SetHitRect(h);
    }
    m_lineOffset = y;
    if (v) {
        m_prevLineBefore = m_lineBefore;
        m_linePositions.push_back(col.right - y);
    } else {
        m_prevLineDescent = m_lineDescent;
        m_linePositions.push_back(col.top + y);
    }
    return TRUE;
}

// Turns the pending line into children and returns 0, or tells why it cannot: kShrinkText when the
// first line does not fit an empty box, kLayoutAgain when balancing is given up in horizontal
// writing, kFull otherwise.
DWORD CRenderTextBox::CommitLine(BOOL noJustify, BOOL noAlign)
{
    CRenderParts* first = FirstParts(m_pendingLine);
    CRenderParts* last = LastParts(m_pendingLine);
    if (first) {
        MarkLineFirstGlyph(first);
        MarkLineLastGlyph(last);
    }
    if (!FinishLine(first, last, noJustify, noAlign)) {
        if (IsFirstLineOfEmptyBox())
            return RenderStatus::kShrinkText;
        FinishDropCap();
        if (!IsVertical() && m_balancedHeight > 0) {
            // Balancing failed: the text is laid out once more, unbalanced.
            ResetForRelayout();
            // This keeps StartBalancing from trying again when the text ends; without it the
            // layout would go round in circles.
            m_balanceGivenUp = 1;
            m_balancedHeight = 0;
            return RenderStatus::kLayoutAgain;
        }
        return RenderStatus::kFull;
    }
    // PushOutLineEnd relies on these two markers to find the last line among the children.
    m_pendingLine.AddHead(new CRenderCtrlLineHead);
    m_pendingLine.AddTail(new CRenderCtrlLineTail);
    while (!m_pendingLine.IsEmpty()) {
        CRenderItem* item = m_pendingLine.RemoveHead();
        CRenderContainer::AddItem(item);
        if (CRenderParts* p = AsParts(item)) {
            CRenderKoma* koma = AsKoma(p);
            CRenderCharactor* g = koma ? koma->GetLastGlyph() : nullptr;
            SetLastCommittedPart(g ? g : p);
        }
    }
    // FinishLine has used these maxima; left over, they would enlarge the next line.
    m_lineBefore = m_lineAfter = m_lineDescent = m_lineAscent = 0;
    if (m_dropCap && --m_dropCap->m_linesLeft <= 0)
        FinishDropCap();
    m_paragraphStart = 0;
    return 0;
}

// Spreads the room left at the end of a line over the gaps between its items, a sentence end
// getting three shares and another gap one. FinishLine uses it for a new line, PushOutLineEnd for
// a committed line it has shortened.
void CRenderTextBox::JustifyLine(const RECT& column, CList<CRenderItem*, CRenderItem*>& list, CRenderParts* last)
{
    for (POSITION pos = list.GetHeadPosition(); pos;)
        if (const CRenderCharactor* g = AsGlyph(list.GetNext(pos)); g && g->m_repeatMode == 2) {
            JustifyAroundFill(column, list, last);
            return;
        }
    if (m_recountPending || !last || list.IsEmpty())
        return;
    const bool v = IsVertical();
    RECT col = column;
    std::vector<CRenderParts*> parts = PartsOf(list);
    CRenderParts* widest = nullptr;
    for (CRenderParts* p : parts)
        if (!widest || End(p->m_layoutRect, v) > End(widest->m_layoutRect, v))
            widest = p;
    // Negative spacing can leave an earlier item reaching at least as far as the last one. The
    // room behind the last item is then no measure of the line, which is left as it is.
    if (widest != last)
        return;
    LONG slack = End(col, v) - End(last->m_layoutRect, v);
    // A space taken in just before the line broke does not widen the line.
    bool afterLast = false;
    LONG taken = 0;
    for (POSITION pos = list.GetHeadPosition(); pos;) {
        CRenderItem* item = list.GetNext(pos);
        if (item == last)
            afterLast = true;
        else if (afterLast)
            if (CRenderControl* c = AsControl(item); c && c->m_code == KVF_TAG_SPACE)
                taken = static_cast<CRenderCtrlSpace*>(c)->m_value;
    }
    // A slack of 40 with a space of 30 taken in leaves 10 to share out.
    if (taken > 0)
        slack -= taken;
    if (slack <= 0)
        return;
    std::vector<CRenderWindow*> windows = WindowsOf(list);
    if (windows.size() < 2)
        return;
    const size_t n = windows.size();
    std::vector<bool> mark(n, false);
    LONG shares = 0;
    LONG marks = 0;
    for (size_t i = 1; i < n; ++i) {
        if (IsSentenceEnd(windows[i]) && windows[i] != last) {
            mark[i] = true;
            ++marks;
        } else {
            ++shares;
        }
    }
    // Marks alone still share the slack: three shares after each.
    const LONG total = shares + 3 * marks;
    const LONG d = slack / total;
    LONG rem = slack % total;
    // gap[i]: the extra room opened before item i.
    std::vector<LONG> gap(n, 0);
    for (size_t i = 1; i < n; ++i) {
        gap[i] += d;
        // The two extra shares go behind the mark: in the example the gaps become 3, 3, 9 and 3.
        if (mark[i] && i + 1 < n)
            gap[i + 1] += 2 * d;
    }
    // Units left by the division go behind the marks first, at most two each, and then to the gaps
    // from the front. In the example the gap of 9 becomes 11.
    for (int round = 0; round < 2 && rem > 0; ++round)
        for (size_t i = 1; i + 1 < n && rem > 0; ++i)
            if (mark[i]) {
                ++gap[i + 1];
                --rem;
            }
    while (rem > 0)
        for (size_t i = 0; i + 1 < n && rem > 0; ++i) {
            ++gap[i + 1];
            --rem;
        }
    LONG sum = 0;
    for (size_t i = 1; i < n; ++i) {
        // Each item moves by the sum of the gaps before it, in the example 3, 6, 17 and 20, so the
        // last item takes up the whole slack.
        sum += gap[i];
        MoveAlong(windows[i], sum, v, false);
    }
    // A line still being built may have no hit rects yet and gets them in FinishLine; those of a
    // committed line are rebuilt below from the moved items.
    if (Extent(windows.front()->m_hitRect, v) <= 0)
        return;
    for (size_t i = 0; i < n; ++i) {
        RECT h = windows[i]->m_hitRect;
        if (i > 0)
            Start(h, v) = Start(windows[i]->m_layoutRect, v);
        End(h, v) = i + 1 < n ? Start(windows[i + 1]->m_layoutRect, v) : End(windows[i]->m_layoutRect, v);
        windows[i]->SetHitRect(h);
    }
}
