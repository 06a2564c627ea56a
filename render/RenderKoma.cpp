// Komas: the shared behaviour of every koma, and the word, box and yokomoji komas.
#include "render/RenderKoma.h"

#include "bookfile/KVFTagCodes.h"
#include "bookfile/KVFTagGroups.h"
#include "render/RenderControls.h"
#include "render/RenderDrawContext.h"
#include "render/RenderElement.h"
#include "render/RenderSpacing.h"
#include "render/RenderState.h"
#include "render/RenderTextBox.h"

#include "platform/graphics/GraphicsTypes.h"
#include "render/RenderStatus.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// Collects glyphs, controls and nested komas into runs and places them along a line. A koma must
// first be attached to a block, which sets its direction, text attributes and room; items are then
// added, and Layout aligns them. AddItem places provisionally and marks a koma that outgrows its
// room, while Layout applies space controls and a common baseline or axis. TruncateKomaAt drops
// what does not fit and names the element to resume from, and ReopenControls prepares the pending
// flags for it. The box koma adds a padded frame, and the yokomoji sets a horizontal run with its
// own font.
constexpr WCHAR kSpace = 0x0020;
// The lowest 32-bit value marks an edge without a nested koma. AddItem passes protrusions through
// max with 0, so the marker adds nothing to a length.
constexpr int kNoProtrusion = static_cast<int>(0x80000000u);

LONG Width(const RECT& r) { return r.right - r.left; }
LONG Height(const RECT& r) { return r.bottom - r.top; }

bool IsRaised(const CRenderWindow* w)
{
    // The flags exist on parts alone, so other windows count as neither raised nor lowered.
    const CRenderParts* p = w->IsParts() ? static_cast<const CRenderParts*>(w) : nullptr;
    return p && (p->m_partFlags & PartFlag::kRaised);
}
bool IsLowered(const CRenderWindow* w)
{
    const CRenderParts* p = w->IsParts() ? static_cast<const CRenderParts*>(w) : nullptr;
    return p && (p->m_partFlags & PartFlag::kLowered);
}

// A space glyph takes the word space along the line and nothing across it.
void SetSpaceExtent(CRenderCharactor* glyph, const CRenderTextAttr* attr, bool vertical)
{
    // Without text attributes, as in a block that is not a text box, a space has no length.
    const LONG w = attr ? attr->wordSpace : 0;
    RECT& r = glyph->m_layoutRect;
    if (vertical) {
        r.right = r.left;
        r.bottom = r.top + w;
    } else {
        r.right = r.left + w;
        r.bottom = r.top;
    }
    // In a horizontal line a zero ascent and height keep a space from raising the line's ascent or
    // descent.
    glyph->SetAscent(0);
}

std::vector<CRenderWindow*> WindowChildren(const CRenderContainer* c)
{
    // Controls are left out because they have no rect, and the vector lets callers look at the
    // next child by index.
    std::vector<CRenderWindow*> out;
    POSITION pos;
    if (c->GetFirstWindowChild(pos))
        while (CRenderWindow* w = c->NextWindowChild(pos))
            out.push_back(w);
    return out;
}

CRenderWindow* FirstWindowChild(const CRenderContainer* c)
{
    POSITION pos;
    return c->GetFirstWindowChild(pos);
}
CRenderWindow* LastWindowChild(const CRenderContainer* c)
{
    POSITION pos;
    return c->GetLastWindowChild(pos);
}

// Element codes whose tags open a setting or a group that stays in force on the next line.
bool IsBeginCode(WORD c)
{
    if ((c >= KVF_TAG_FONT_SIZE && c <= KVF_TAG_PAR_SKIP) || (c >= KVF_TAG_RUBY_ALIGN && c <= KVF_TAG_EMP_LINE_MODE))
        return true;
    if (c == PseudoCode::kBeginWord || KVFIsGroupBeginTag(c))
        return true;
    switch (c) {
    case 0x001D:
    case KVF_TAG_CHAR_SPACE:
    case KVF_TAG_LINE_WIDTH:
    case KVF_TAG_LINE_COLOR:
        return true;
    default:
        return false;
    }
}

bool IsEndCode(WORD c) { return c == PseudoCode::kEndWord || KVFIsGroupEndTag(c); }

void ClearPending(SRenderElementNode* node)
{
    // Nodes without an element and null nodes are accepted, so callers can pass a partner link
    // without testing it. The other flag bits stay as they are.
    if (node && node->element)
        node->element->flags &= static_cast<WORD>(~RENDER_ELEMENT_PENDING);
}

// The gap before `item` in a layout pass: the inter-character space, plus a pending space.
LONG LayoutGap(CRenderWindow* item, CRenderWindow* previous, const CRenderTextAttr* attr, CRenderCtrlSpace*& pending,
               LONG komaStart, bool vertical)
{
    LONG gap = previous ? GetInterCharSpace(item, previous, attr) : 0;
    // The extent is set before the child is placed, because the place callbacks read the child's
    // size to find where it ends.
    if (CRenderCharactor* glyph = AsGlyph(item); glyph && glyph->m_code == kSpace && glyph->m_repeatMode == 0)
        SetSpaceExtent(glyph, attr, vertical);
    const LONG s = pending ? pending->m_value : 0;
    if (s > 0) {
        gap += s;
    } else if (s < 0) {
        const LONG itemStart = vertical ? item->m_layoutRect.top : item->m_layoutRect.left;
        const LONG previousEnd =
            previous ? (vertical ? previous->m_layoutRect.bottom : previous->m_layoutRect.right) : komaStart;
        if (previousEnd < itemStart - s && komaStart < itemStart - s)
            gap -= s;
    }
    // The amount belongs to one gap; left pending, it would be added again before the following
    // child.
    if (s != 0)
        pending = nullptr;
    return gap;
}

// Walks the window children in order with the gap before each (a space control met among the
// children adds its amount to the next gap) and has `place` set each one; the last placed.
template <typename Place>
CRenderWindow* PlaceInOrder(CRenderKoma& koma, bool vertical, Place place)
{
    const LONG start = vertical ? koma.m_layoutRect.top : koma.m_layoutRect.left;
    CRenderCtrlSpace* pending = nullptr;
    CRenderWindow* previous = nullptr;
    for (POSITION pos = koma.m_children.GetHeadPosition(); pos;) {
        CRenderItem* item = koma.m_children.GetNext(pos);
        if (CRenderControl* control = AsControl(item)) {
            // A later space replaces one still waiting: controls of 10 and then 20 before the same
            // child widen its gap by 20, not 30.
            if (control->m_code == KVF_TAG_SPACE)
                pending = static_cast<CRenderCtrlSpace*>(control);
            continue;
        }
        CRenderWindow* c = AsWindow(item);
        if (!c)
            continue;
        const LONG gap = LayoutGap(c, previous, koma.m_textAttr, pending, start, vertical);
        // The callback must store the child's final rect, since the next gap is measured from
        // where this child ends.
        place(c, previous, gap);
        previous = c;
    }
    return previous;
}

} // namespace

// Copies the settings and the attachment, not the children, extents or split mark, so a clone
// starts as an empty koma for the same block.
CRenderKoma::CRenderKoma(const CRenderKoma& other) : CRenderKoma(other.m_komaKind)
{
    m_direction = other.m_direction;
    m_availableLength = other.m_availableLength;
    m_textAttr = other.m_textAttr;
    m_enclosingKoma = other.m_enclosingKoma;
    m_parent = other.m_parent;
}

bool CRenderKoma::IsVerticalKoma() const { return m_direction == WritingDirection::kVertical; }

void CRenderKoma::SetLayoutRect(const RECT& rect)
{
    // Only the top-left corner of the given rect counts, and the koma keeps its size: a koma at
    // 100 to 400 given a rect from 150 to 200 ends up at 150 to 450.
    const LONG dx = rect.left - m_layoutRect.left;
    const LONG dy = rect.top - m_layoutRect.top;
    OffsetRect(&m_layoutRect, dx, dy);
    for (CRenderWindow* child : WindowChildren(this)) {
        RECT moved = child->m_layoutRect;
        OffsetRect(&moved, dx, dy);
        // The virtual call lets a nested koma carry its own children along.
        child->SetLayoutRect(moved);
        // A nested koma's setter does not move that koma's own hit rect, so the parent shifts it
        // here.
        OffsetRect(&child->m_hitRect, dx, dy);
    }
}

void CRenderKoma::SetHitRect(const RECT& rect)
{
    m_hitRect = rect;
    // The cells cover the rect without holes, from one child's start to the next, with the first
    // and last stretched to the ends. In a rect from 0 to 100, children at 10 and 40 get 0 to 40
    // and 40 to 100. The children must already be in their final places.
    const std::vector<CRenderWindow*> children = WindowChildren(this);
    const bool vertical = IsVerticalKoma();
    for (size_t i = 0; i < children.size(); ++i) {
        RECT cell = rect;
        const RECT& own = children[i]->m_layoutRect;
        if (vertical) {
            cell.top = i == 0 ? rect.top : own.top;
            cell.bottom = i + 1 < children.size() ? children[i + 1]->m_layoutRect.top : rect.bottom;
        } else {
            cell.left = i == 0 ? rect.left : own.left;
            cell.right = i + 1 < children.size() ? children[i + 1]->m_layoutRect.left : rect.right;
        }
        children[i]->SetHitRect(cell);
    }
}

int CRenderKoma::GetAxisOffset()
{
    int best = 0;
    for (CRenderWindow* child : WindowChildren(this)) {
        int value = child->GetAxisOffset();
        if (IsRaised(child) || IsLowered(child))
            value += Width(child->m_layoutRect);
        best = std::max(best, value);
    }
    return best;
}

// Before and after the axis add up to the width: width 50 with an axis offset of 20 gives 30 after
// and 20 before.
int CRenderKoma::GetExtentAfterAxis() { return Width(m_layoutRect) - GetAxisOffset(); }
int CRenderKoma::GetExtentBeforeAxis() { return Width(m_layoutRect) - GetExtentAfterAxis(); }

int CRenderKoma::GetCentreOffset()
{
    int best = 0;
    bool any = false;
    for (CRenderWindow* child : WindowChildren(this))
        if (child->IsParts()) {
            const int value = static_cast<CRenderParts*>(child)->GetCentreOffset();
            // The first value is taken as it is, because a glyph wider than twice its ascent has a
            // negative offset that a maximum starting from 0 would hide.
            best = any ? std::max(best, value) : value;
            any = true;
        }
    return best;
}

namespace {

// A koma grows no further along its line than this: a word of any length at any font keeps its
// sums within 32 bits, and a koma this long is cut at its line's end in any case.
constexpr int64_t kMaxKomaExtent = int64_t(1) << 30;

// Positions are summed in 64 bits and clamped before the cast, so narrowing cannot wrap them.
LONG ClampExtent(int64_t position) { return static_cast<LONG>(std::clamp(position, -kMaxKomaExtent, kMaxKomaExtent)); }

} // namespace

DWORD CRenderKoma::AddItem(CRenderItem* item)
{
    if (CRenderControl* control = AsControl(item)) {
        // A control takes no room but keeps its place in the list, since its position among the
        // glyphs decides what it affects.
        control->m_owner = AsBlock(m_parent);
        m_children.AddTail(item);
        return RenderStatus::kAccepted;
    }
    CRenderWindow* window = AsWindow(item);
    if (!window)
        return RenderStatus::kNotTaken;
    const bool vertical = IsVerticalKoma();
    window->m_parent = this;
    if (CRenderCharactor* glyph = AsGlyph(item)) {
        CRenderTextBox* box = FindEnclosingTextBox(this);
        // Outside a text box there is no rotation to measure with: the caller keeps the glyph.
        if (!box) {
            // The parent link is undone because the caller still owns a refused glyph.
            window->m_parent = nullptr;
            return RenderStatus::kNotTaken;
        }
        // The angle must be set before Measure, which uses it, and the space extent after it,
        // because Measure would overwrite it with the glyph's box.
        glyph->m_angle = box->m_nekaseAngle;
        glyph->Measure();
        if (glyph->m_code == kSpace)
            SetSpaceExtent(glyph, m_textAttr, vertical);
    }
    // The first window has no predecessor and so no gap. Space controls are not counted here;
    // Layout adds them through PlaceInOrder.
    const LONG gap = m_hasContent ? GetInterCharSpace(item, LastWindowChild(this), m_textAttr) : 0;
    const LONG w = Width(window->m_layoutRect);
    const LONG h = Height(window->m_layoutRect);
    RECT placed;
    int64_t total;
    if (vertical) {
        const LONG y = ClampExtent(int64_t(m_layoutRect.bottom) + gap);
        SetRect(&placed, m_layoutRect.left, y, m_layoutRect.left + w, ClampExtent(int64_t(y) + h));
        m_layoutRect.bottom = placed.bottom;
        // Across the line the koma only widens, so it is as broad as its broadest child until
        // Layout aligns them.
        if (w > Width(m_layoutRect))
            m_layoutRect.right += w - Width(m_layoutRect);
        total = Height(m_layoutRect);
    } else {
        const LONG x = ClampExtent(int64_t(m_layoutRect.right) + gap);
        SetRect(&placed, x, m_layoutRect.top, ClampExtent(int64_t(x) + w), m_layoutRect.top + h);
        m_layoutRect.right = placed.right;
        if (h > Height(m_layoutRect))
            m_layoutRect.bottom += h - Height(m_layoutRect);
        total = Width(m_layoutRect);
    }
    // Once set, the mark stays, so later items skip the test. An item that overflows is still
    // accepted; cutting is left to TruncateKomaAt.
    if (!m_splitFlag) {
        if (CRenderKoma* koma = AsKoma(item)) {
            const int a = vertical ? koma->GetTopProtrusion() : koma->GetLeftProtrusion();
            const int b = vertical ? koma->GetBottomProtrusion() : koma->GetRightProtrusion();
            // Parts of a nested koma that stick out at either end need room too: a length of 950
            // with protrusions of 30 and 40 makes 1020, which overflows a room of 1000. They count
            // for this test only and do not enlarge the rect.
            total += int64_t(std::max(a, 0)) + std::max(b, 0);
        }
        if (total > m_availableLength)
            m_splitFlag = 1;
    }
    window->SetLayoutRect(placed);
    m_children.AddTail(item);
    m_hasContent = 1;
    return RenderStatus::kAccepted;
}

void CRenderKoma::AttachToBlock(CRenderBlock* block)
{
    m_parent = block;
    m_direction = block->GetDirection();
    m_textAttr = block->IsTextBox() ? static_cast<CRenderTextBox*>(block)->m_textAttr : nullptr;
    RECT rect;
    SetRectEmpty(&rect);
    // A yokomoji lies across a vertical line, so its room is the width of the available rect.
    // Other komas use the content rect's length along the writing direction.
    if (m_komaKind == KomaKind::kYokomoji && block->IsVertical()) {
        block->GetAvailableRect(rect);
        m_availableLength = Width(rect);
    } else {
        block->GetContentRect(rect);
        m_availableLength = block->IsVertical() ? Height(rect) : Width(rect);
    }
    // A space waiting outside must not be used up by items inside this koma. It is parked until
    // Layout puts it back, so an attached koma has to be laid out before the outer line goes on.
    if (CRenderCtrlSpace* space = GetPendingSpace()) {
        m_savedPendingSpace = space;
        SetPendingSpace(nullptr);
    }
}

void CRenderKoma::LayoutHorizontal()
{
    // Two passes are needed: the common baseline depends on the tallest child, so no child can be
    // placed before all of them have been measured.
    const std::vector<CRenderWindow*> children = WindowChildren(this);
    LONG ascent = 0;
    LONG descent = 0;
    for (CRenderWindow* c : children) {
        const LONG h = Height(c->m_layoutRect);
        // This reserve matches the shift applied below. A raised child of height 20 and ascent 16
        // needs 10 + 32 = 42 above the baseline; it is moved up by 32 - 10 + 4 = 26, so its top
        // goes from 16 to 42 above.
        ascent = std::max<LONG>(ascent, IsRaised(c) ? h / 2 + 2 * c->GetAscent() : c->GetAscent());
        // A lowered child ends half its height below the baseline: at height 20 and descent 4 it
        // moves down by 6 and reaches 10.
        descent = std::max<LONG>(descent, IsLowered(c) ? h / 2 : c->GetDescent());
    }
    m_layoutRect.bottom = m_layoutRect.top + ascent + descent;
    const LONG baseline = m_layoutRect.top + ascent;
    CRenderWindow* last = PlaceInOrder(*this, false, [&](CRenderWindow* c, CRenderWindow* previous, LONG gap) {
        const LONG w = Width(c->m_layoutRect);
        const LONG h = Height(c->m_layoutRect);
        const LONG a = c->GetAscent();
        const LONG d = c->GetDescent();
        RECT r;
        // The first child ignores its gap, so a space control ahead of it is used up without
        // moving it.
        r.left = previous ? previous->m_layoutRect.right + gap : m_layoutRect.left;
        r.right = r.left + w;
        r.top = baseline - a;
        r.bottom = baseline + d;
        if (IsRaised(c))
            OffsetRect(&r, 0, -(2 * a - h / 2 + d));
        else if (IsLowered(c))
            OffsetRect(&r, 0, h / 2 - d);
        c->SetLayoutRect(r);
    });
    // A koma without window children shrinks to no width at its left edge.
    m_layoutRect.right = last ? last->m_layoutRect.right : m_layoutRect.left;
    // An outer koma reads this ascent to put the whole run on its own baseline.
    m_ascent = ascent;
}

void CRenderKoma::LayoutVertical()
{
    // The axis plays the part of the baseline. A child 20 wide has 10 on each side; a raised one
    // 10 wide needs 5 before and 5 + 10 after. The koma becomes 25 wide with its axis at 10, and
    // the raised child, first at 5 to 15, moves to 15 to 25.
    const std::vector<CRenderWindow*> children = WindowChildren(this);
    LONG before = 0;
    LONG after = 0;
    for (CRenderWindow* c : children) {
        const LONG w = Width(c->m_layoutRect);
        before = std::max<LONG>(before, c->GetExtentBeforeAxis() + (IsLowered(c) ? w : 0));
        after = std::max<LONG>(after, c->GetExtentAfterAxis() + (IsRaised(c) ? w : 0));
    }
    const LONG axis = m_layoutRect.left + before;
    m_layoutRect.right = axis + after;
    CRenderWindow* last = PlaceInOrder(*this, true, [&](CRenderWindow* c, CRenderWindow* previous, LONG gap) {
        const LONG w = Width(c->m_layoutRect);
        const LONG h = Height(c->m_layoutRect);
        RECT r;
        r.left = axis - c->GetExtentBeforeAxis();
        r.right = axis + c->GetExtentAfterAxis();
        r.top = previous ? previous->m_layoutRect.bottom + gap : m_layoutRect.top;
        r.bottom = r.top + h;
        if (IsRaised(c))
            OffsetRect(&r, w, 0);
        else if (IsLowered(c))
            OffsetRect(&r, -w, 0);
        c->SetLayoutRect(r);
    });
    m_layoutRect.bottom = last ? last->m_layoutRect.bottom : m_layoutRect.top;
}

void CRenderKoma::RestorePendingSpace()
{
    if (m_savedPendingSpace) {
        SetPendingSpace(m_savedPendingSpace);
        // Layout can run several times on one koma, so the saved space is cleared to put it back
        // just once.
        m_savedPendingSpace = nullptr;
    }
}

int CRenderKoma::Layout()
{
    if (IsVerticalKoma())
        LayoutVertical();
    else
        LayoutHorizontal();
    // The hit rect starts out equal to the layout rect; SetHitRect can later stretch it to the
    // cell in the line.
    m_hitRect = m_layoutRect;
    RestorePendingSpace();
    return 1;
}

CRenderKoma* CRenderKoma::Clone() { return new CRenderKoma(*this); }

namespace {

// Yields null when the outermost window is a plain glyph, which ends the search for protrusions
// there.
CRenderKoma* FirstKoma(const CRenderContainer* c) { return AsKoma(FirstWindowChild(c)); }
CRenderKoma* LastKoma(const CRenderContainer* c) { return AsKoma(LastWindowChild(c)); }

} // namespace

// The four getters hand the question to the koma at the matching edge, since a koma further inside
// cannot stick out past that end. A plain glyph at the edge gives the no-protrusion marker.
int CRenderKoma::GetTopProtrusion()
{
    CRenderKoma* k = FirstKoma(this);
    return k ? k->GetTopProtrusion() : kNoProtrusion;
}
int CRenderKoma::GetLeftProtrusion()
{
    CRenderKoma* k = FirstKoma(this);
    return k ? k->GetLeftProtrusion() : kNoProtrusion;
}
int CRenderKoma::GetBottomProtrusion()
{
    CRenderKoma* k = LastKoma(this);
    return k ? k->GetBottomProtrusion() : kNoProtrusion;
}
int CRenderKoma::GetRightProtrusion()
{
    CRenderKoma* k = LastKoma(this);
    return k ? k->GetRightProtrusion() : kNoProtrusion;
}
// The absorbing calls go down the same path as the getters but fall back to 0, so their result can
// be used as a length without testing for the marker.
int CRenderKoma::AbsorbTopProtrusion()
{
    CRenderKoma* k = FirstKoma(this);
    return k ? k->AbsorbTopProtrusion() : 0;
}
int CRenderKoma::AbsorbLeftProtrusion()
{
    CRenderKoma* k = FirstKoma(this);
    return k ? k->AbsorbLeftProtrusion() : 0;
}
int CRenderKoma::AbsorbBottomProtrusion()
{
    CRenderKoma* k = LastKoma(this);
    return k ? k->AbsorbBottomProtrusion() : 0;
}
int CRenderKoma::AbsorbRightProtrusion()
{
    CRenderKoma* k = LastKoma(this);
    return k ? k->AbsorbRightProtrusion() : 0;
}

int CRenderKoma::GetFirstBaseAscent()
{
    // The search goes down through nested komas to the first window that is not one, because a
    // nested koma's own ascent also covers raised parts and box padding.
    CRenderWindow* w = FirstWindowChild(this);
    if (CRenderKoma* k = AsKoma(w))
        return k->GetFirstBaseAscent();
    return w ? w->GetAscent() : 0;
}
int CRenderKoma::GetLastBaseAscent()
{
    CRenderWindow* w = LastWindowChild(this);
    if (CRenderKoma* k = AsKoma(w))
        return k->GetLastBaseAscent();
    return w ? w->GetAscent() : 0;
}
int CRenderKoma::GetFirstBaseExtentAfterAxis()
{
    // The counterpart of the base ascent for vertical lines: it looks through nested komas in the
    // same way, but measures from the axis.
    CRenderWindow* w = FirstWindowChild(this);
    if (CRenderKoma* k = AsKoma(w))
        return k->GetFirstBaseExtentAfterAxis();
    return w ? w->GetExtentAfterAxis() : 0;
}
int CRenderKoma::GetLastBaseExtentAfterAxis()
{
    CRenderWindow* w = LastWindowChild(this);
    if (CRenderKoma* k = AsKoma(w))
        return k->GetLastBaseExtentAfterAxis();
    return w ? w->GetExtentAfterAxis() : 0;
}

int CRenderKoma::CopyGlyphCodes(WCHAR* out, int count) const
{
    if (!out || count <= 0)
        return 0;
    // Glyphs that are direct children are copied; controls and nested komas are passed over. No
    // terminator is written, so the caller has to go by the returned count.
    int n = 0;
    for (POSITION pos = m_children.GetHeadPosition(); pos && n < count;)
        if (const CRenderCharactor* glyph = AsGlyph(m_children.GetNext(pos)))
            out[n++] = glyph->m_code;
    return n;
}

SRenderElementNode* CRenderKoma::TruncateKomaAt()
{
    const bool vertical = IsVerticalKoma();
    const LONG start = vertical ? m_layoutRect.top : m_layoutRect.left;
    POSITION keepEnd = nullptr; // the node of the last window child that fits
    SRenderElementNode* resume = nullptr;
    bool anyWindow = false;
    bool cut = false;
    for (POSITION pos = m_children.GetHeadPosition(); pos;) {
        const POSITION here = pos;
        CRenderWindow* w = AsWindow(m_children.GetNext(pos));
        if (!w)
            continue;
        anyWindow = true;
        // Ends are measured from the koma's start: with a start of 100 and a room of 300, children
        // ending at 250 and 380 stay, and one ending at 420 is cut.
        const LONG end = vertical ? w->m_layoutRect.bottom : w->m_layoutRect.right;
        // The first child stays even when it alone is longer than the line, so that every line
        // takes something and the rest moves on.
        if (keepEnd && static_cast<int64_t>(end) - start > m_availableLength) {
            // The element of the first child dropped is where the next line resumes. A null result
            // can mean that nothing was cut or that this child has no source element.
            resume = w->IsParts() ? static_cast<CRenderParts*>(w)->m_sourceElement : nullptr;
            cut = true;
            break;
        }
        keepEnd = here;
    }
    if (!anyWindow || !cut)
        return nullptr;
    // Deletion starts right after the last window kept, so controls between it and the first
    // dropped child go as well.
    POSITION pos = keepEnd;
    if (pos)
        m_children.GetNext(pos);
    else
        pos = m_children.GetHeadPosition();
    while (pos) {
        const POSITION here = pos;
        CRenderItem* item = m_children.GetNext(pos);
        // The position has already moved on, so removing this node does not disturb the walk.
        m_children.RemoveAt(here);
        delete item;
    }
    // The rect and ascent still include the deleted children, so they are computed again from
    // those that remain.
    Layout();
    return resume;
}

void CRenderKoma::ReopenControls(SRenderElementNode* cut)
{
    SetSplitElement(cut ? cut->element : nullptr);
    // The koma's own source element bounds the walk, so elements at or before it keep their flags.
    SetStopElement(m_sourceElement);
    ReopenElementsBefore(cut, m_sourceElement);
}

void CRenderKoma::ReopenElementsBefore(SRenderElementNode* from, const SRenderElementNode* stop)
{
    // The walk goes backwards and leaves out the cut element itself, which belongs to the next
    // line. A null cut changes nothing.
    for (SRenderElementNode* node = from ? from->previous : nullptr; node && node != stop; node = node->previous) {
        const SRenderElement* e = node->element;
        if (!e)
            continue;
        if (e->kind != RENDER_ELEMENT_TAG) {
            ClearPending(node);
        } else if (IsBeginCode(e->code)) {
            // A begin tag keeps its flag, since its setting may still be in force at the cut. If
            // its group closed before the cut, the end tag was met earlier in this backward walk
            // and has already cleared it.
            continue;
        } else if (IsEndCode(e->code)) {
            ClearPending(node);
            // A group that ends before the cut is finished, so neither half may stay pending for
            // the next line.
            ClearPending(node->partner);
        } else {
            ClearPending(node);
        }
    }
}

void CRenderKoma::LayoutNested()
{
    for (CRenderWindow* child : WindowChildren(this))
        if (CRenderKoma* koma = AsKoma(child)) {
            // Inner komas are laid out first because the outer one places them by their finished
            // size. The koma this is called on is not laid out here.
            koma->LayoutNested();
            koma->Layout();
        }
}

// ---- box koma

CRenderKomaBox::CRenderKomaBox(const CRenderKomaBox& other)
    : CRenderKoma(other),
      m_frameWidth(other.m_frameWidth),
      m_frameStyle(other.m_frameStyle)
{}

int CRenderKomaBox::GetPad() const
{
    const int unit = GetBaseUnit();
    // A double frame counts 7/3 of the pen width. With a base unit of 72 and a frame of 100 the
    // pad is 720 + 233 = 953, against 820 for another style; the fraction is cut off.
    if (m_frameStyle == SRenderPen::kDouble)
        return static_cast<int>(10.0 * unit + m_frameWidth * static_cast<double>(2.3333333f));
    return m_frameWidth + 10 * unit;
}

void CRenderKomaBox::AttachToBlock(CRenderBlock* block)
{
    CRenderKoma::AttachToBlock(block);
    if (block->IsTextBox())
        m_frameWidth = static_cast<int32_t>(static_cast<CRenderTextBox*>(block)->m_pen.width);
    // The base call has set the room and the lines above the frame width that GetPad needs, so
    // this comes last. The pad is taken off at both ends: a room of 5000 with a pad of 820 leaves
    // 3360.
    m_availableLength -= 2 * GetPad();
}

int CRenderKomaBox::Layout()
{
    CRenderKoma::Layout();
    const int pad = GetPad();
    // The children stay where they are and the rect grows outwards around them, so the frame lies
    // clear of the text.
    InflateRect(&m_layoutRect, pad, pad);
    m_hitRect = m_layoutRect;
    // The top edge has moved up by the pad, so the ascent grows by the same amount to leave the
    // baseline in place.
    m_ascent += pad;
    return 1;
}

// The offset counts from the outer left edge, which lies one pad before the children.
int CRenderKomaBox::GetAxisOffset() { return GetPad() + CRenderKoma::GetAxisOffset(); }

CRenderKoma* CRenderKomaBox::Clone() { return new CRenderKomaBox(*this); }

DWORD CRenderKomaBox::Draw(DWORD flags)
{
    const DWORD result = CRenderContainer::Draw(flags);
    if (flags & DrawFlag::kMeasureOnly)
        return result;
    IRenderDrawContext* dc = GetDrawContext();
    gfx::Bitmap* target = GetDrawTarget(this);
    SRenderPen* pen = dc ? dc->GetPenRecord() : nullptr;
    if (!target || !pen)
        return result;
    // The frame borrows the pen currently selected, which is a shared record. Its style is put
    // back and the pen selected again afterwards, or later drawing would inherit the frame's
    // style.
    const int32_t ownStyle = pen->style;
    pen->style = m_frameStyle;
    dc->SelectPen(pen);
    gfx::RectF outline;
    LayoutRectToPixels(m_layoutRect, outline);
    dc->DrawRect(target, outline, TRUE);
    pen->style = ownStyle;
    dc->SelectPen(pen);
    return result;
}

// ---- yokomoji

namespace {

// How far a yokomoji's glyphs may be squeezed to fit across the vertical line.
constexpr double kMinSqueeze = 0.5;

} // namespace

CRenderKomaYokomoji::CRenderKomaYokomoji(const CRenderKomaYokomoji& other)
    : CRenderKoma(other),
      m_font(other.m_font),
      m_previousFont(other.m_previousFont)
{}

CRenderKomaYokomoji::~CRenderKomaYokomoji()
{
    IRenderDrawContext* dc = GetDrawContext();
    // The context may still point at the font inside this object. It is moved to the previous
    // font, or to the default if there is none or it is refused, before that memory goes away.
    if (!dc || dc->GetCurrentFont() != &m_font)
        return;
    if (!m_previousFont || !dc->SelectFont(m_previousFont, FALSE))
        dc->SelectDefaultFont();
}

CRenderKoma* CRenderKomaYokomoji::Clone() { return new CRenderKomaYokomoji(*this); }

void CRenderKomaYokomoji::BeginRun()
{
    IRenderDrawContext* dc = GetDrawContext();
    if (!dc || !dc->GetCurrentFont())
        return;
    m_font = *dc->GetCurrentFont();
    // The run reads horizontally inside a vertical line, so the copied font loses its vertical
    // bit. It must be selected before glyphs are added, because Measure works with the current
    // font.
    m_font.flags &= ~SRenderFont::kVertical;
    m_previousFont = dc->SelectFont(&m_font, FALSE);
}

void CRenderKomaYokomoji::EndRun()
{
    if (IRenderDrawContext* dc = GetDrawContext(); dc && m_previousFont)
        dc->SelectFont(m_previousFont, FALSE);
    // Emptying the pointer makes a second EndRun do nothing and leaves the destructor no old font
    // to go back to.
    m_previousFont = nullptr;
}

// The run is centred on the line's axis as one block, so these three take the plain half-width
// rule instead of the koma's search through its children.
int CRenderKomaYokomoji::GetAxisOffset() { return CRenderWindow::GetAxisOffset(); }
int CRenderKomaYokomoji::GetExtentBeforeAxis() { return CRenderWindow::GetExtentBeforeAxis(); }
int CRenderKomaYokomoji::GetExtentAfterAxis() { return CRenderWindow::GetExtentAfterAxis(); }

DWORD CRenderKomaYokomoji::AddItem(CRenderItem* item)
{
    CRenderCharactor* glyph = AsGlyph(item);
    if (!glyph)
        return CRenderKoma::AddItem(item);
    glyph->m_parent = this;
    glyph->Measure();
    // The space is measured horizontally even in a vertical line, because the run itself goes from
    // left to right.
    if (glyph->m_code == kSpace)
        SetSpaceExtent(glyph, m_textAttr, false);
    const LONG w = Width(glyph->m_layoutRect);
    const LONG h = Height(glyph->m_layoutRect);
    RECT placed;
    // Glyphs are set end to end for now; Layout adds the gaps between them. The length is not
    // tested against the room here, as Layout can still squeeze the finished run.
    SetRect(&placed, m_layoutRect.left + m_runLength, m_layoutRect.top, m_layoutRect.left + m_runLength + w,
            m_layoutRect.top + h);
    glyph->SetLayoutRect(placed);
    m_layoutRect.right = m_layoutRect.left + m_runLength + w;
    if (h > Height(m_layoutRect))
        m_layoutRect.bottom = m_layoutRect.top + h;
    m_children.AddTail(item);
    m_hasContent = 1;
    m_runLength += w;
    m_ascent = std::max(m_ascent, glyph->GetAscent());
    return RenderStatus::kAccepted;
}

bool CRenderKomaYokomoji::Squeeze()
{
    // The gaps between the glyphs keep their size: the glyphs take what is left of the room.
    const std::vector<CRenderWindow*> children = WindowChildren(this);
    LONG glyphs = 0;
    for (CRenderWindow* c : children)
        glyphs += Width(c->m_layoutRect);
    const LONG gaps = Width(m_layoutRect) - glyphs;
    // With a run 1100 wide, glyphs of 1000 and a room of 800, the gaps take 100 and leave 700, a
    // ratio of 0.7. Overlapping glyphs give a negative gap sum, which is not allowed to add room.
    const LONG room = m_availableLength - std::max<LONG>(gaps, 0);
    // No room at all: the run keeps its size rather than shrink to nothing. Nor is a run squeezed
    // past legibility: below half its size it is set upright.
    if (room <= 0 || glyphs <= 0)
        return false;
    const double ratio = static_cast<double>(room) / glyphs;
    if (ratio < kMinSqueeze)
        return false;
    for (CRenderWindow* c : children) {
        RECT& r = c->m_layoutRect;
        // Rounding down keeps a scaled glyph from exceeding its share. The glyph shrinks towards
        // its top-left corner, and the layout below closes up the positions.
        r.right = r.left + static_cast<LONG>(Width(r) * ratio);
        r.bottom = r.top + static_cast<LONG>(Height(r) * ratio);
        c->SetAscent(static_cast<int>(c->GetAscent() * ratio));
    }
    // Draw takes its font from m_font, so the size must shrink by the same ratio as the boxes.
    m_font.size = static_cast<float>(m_font.size * ratio);
    // The base pass is called directly, because this class's Layout could call Squeeze again.
    LayoutHorizontal();
    return true;
}

int CRenderKomaYokomoji::Layout()
{
    m_hitRect = m_layoutRect;
    LayoutHorizontal();
    // The width is tested after the gaps and spaces are in. A successful squeeze withdraws an
    // earlier split mark; a refused one leaves the mark and the size as they were.
    if (Width(m_layoutRect) > m_availableLength && Squeeze())
        m_splitFlag = 0;
    RestorePendingSpace();
    return 1;
}

void CRenderKomaYokomoji::SetHitRect(const RECT& rect)
{
    // The base version divides a vertical koma from top to bottom, but these glyphs stand side by
    // side, so the cells are cut from left to right.
    const std::vector<CRenderWindow*> children = WindowChildren(this);
    for (size_t i = 0; i < children.size(); ++i) {
        RECT cell = rect;
        cell.left = i == 0 ? rect.left : children[i]->m_layoutRect.left;
        cell.right = i + 1 < children.size() ? children[i + 1]->m_layoutRect.left : rect.right;
        children[i]->SetHitRect(cell);
    }
}

DWORD CRenderKomaYokomoji::Draw(DWORD flags)
{
    IRenderDrawContext* dc = GetDrawContext();
    if (!dc)
        return CRenderContainer::Draw(flags);
    const SRatio zoom = GetDisplayZoom();
    SRenderFont pixels = m_font;
    // Converts layout units to pixels at the display zoom: a size of 86400 gives 12 at zoom 1/1
    // and 18 at 3/2. The work is done on a copy, so m_font keeps its layout size for the next
    // draw.
    pixels.size = static_cast<float>(static_cast<double>(m_font.size) * zoom.num / (zoom.den * 7200.0));
    pixels.width = static_cast<float>(static_cast<double>(m_font.width) * zoom.num / (zoom.den * 7200.0));
    SRenderFont* before = dc->SelectFont(&pixels, FALSE);
    const DWORD result = CRenderContainer::Draw(flags);
    // The pixel font lives on the stack, so the earlier font is selected again before it
    // disappears.
    if (before)
        dc->SelectFont(before, FALSE);
    return result;
}
