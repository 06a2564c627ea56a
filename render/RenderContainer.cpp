// The generic tree operations of the render item containers.
#include "render/RenderContainer.h"

#include "bookfile/KVFLocation.h"
#include "bookfile/KVFTagCodes.h"
#include "render/RangeDecorations.h"
#include "render/RenderScreenBase.h"

namespace {

// Leaves of the walk besides glyphs: boxes, canvases, fillers and plots are taken whole.
bool IsWalkLeaf(CRenderContainer* container)
{
    // AsContainer items are either blocks or komas, so one that AsBlock turns down is cast to a
    // koma unchecked; a third container kind would break the cast. Text boxes and mini pages
    // answer false, which makes the walk go into them.
    if (CRenderBlock* block = AsBlock(container)) {
        const WORD kind = block->m_blockKind;
        return kind == BlockKind::kImageBox || kind == BlockKind::kButtonBox || kind == BlockKind::kCanvas ||
               kind == BlockKind::kFiller;
    }
    return static_cast<CRenderKoma*>(container)->m_komaKind == KomaKind::kPlot;
}

} // namespace

CRenderContainer::~CRenderContainer() { DeleteChildren(); }

// Each child's status is ORed into the result, and the test looks at the accumulated value. A
// negative status returns at once, so the later children and the range decorations are not drawn.
DWORD CRenderContainer::Draw(DWORD flags)
{
    DWORD result = RenderStatus::kDone;
    for (POSITION pos = m_children.GetHeadPosition(); pos;) {
        result |= m_children.GetNext(pos)->Draw(flags);
        if (RenderStatus::IsNegative(result))
            return result;
    }
    return result | DrawRangeDecorations(this, flags);
}

CRenderWindow* CRenderContainer::HitTest(POINT point, int mode)
{
    // A point outside both rects rules out the whole subtree, even a child that reaches beyond its
    // container. Being inside one of the two is enough to go on.
    if (!PtInRect(&m_hitRect, point) && !PtInRect(&m_layoutRect, point))
        return nullptr;
    // The first child in list order that reports a hit wins. The container never returns itself,
    // so a point between its children gives null.
    for (POSITION pos = m_children.GetHeadPosition(); pos;)
        if (CRenderWindow* child = AsWindow(m_children.GetNext(pos)))
            if (CRenderWindow* hit = child->HitTest(point, mode))
                return hit;
    return nullptr;
}

int CRenderContainer::GetCentreOffset() { return 0; }

CRenderParts* CRenderContainer::FindEither(const CRenderItem* a, const CRenderItem* b)
{
    // The search is preorder: whichever of the two items is met first is returned, and the
    // container itself is tested before its children. Controls are not parts, so they are passed
    // over.
    if (this == a || this == b)
        return this;
    for (POSITION pos = m_children.GetHeadPosition(); pos;)
        if (CRenderParts* child = AsParts(m_children.GetNext(pos)))
            if (CRenderParts* found = child->FindEither(a, b))
                return found;
    return nullptr;
}

DWORD CRenderContainer::AddItem(CRenderItem* item)
{
    // A parent that is already set is kept. An item offered again to another container must
    // therefore have had its parent cleared first.
    if (CRenderWindow* window = AsWindow(item); window && !window->m_parent)
        window->m_parent = this;
    m_children.AddTail(item);
    return RenderStatus::kDone;
}

// Only direct children are looked at; false means that nothing was removed. What is removed is
// also deleted, so the caller must not use the item after true.
bool CRenderContainer::RemoveItem(CRenderItem* item)
{
    bool removed = false;
    if (CRenderBlock* block = AsBlock(item)) {
        // Blocks that show the same book object go together; a block made without a book
        // object (id 0) is only ever itself.
        const DWORD id = block->m_sourceId;
        // The id was copied beforehand because the block itself may be deleted midway through the
        // loop. GetNext moves pos on before RemoveAt, so removing the node at `at` does not
        // disturb the iteration. With id 7 and children of ids 7, 9, 7, both sevens go and 9
        // stays.
        for (POSITION pos = m_children.GetHeadPosition(); pos;) {
            const POSITION at = pos;
            CRenderBlock* child = AsBlock(m_children.GetNext(pos));
            if (!child || (child != block && (id == 0 || child->m_sourceId != id)))
                continue;
            m_children.RemoveAt(at);
            // The screen is told before the delete, while the child is still a valid object.
            if (CRenderScreenBase* screen = GetScreen()) {
                screen->RemoveBlock(child);
                screen->ForgetPart(child);
            }
            if (child == block)
                block = nullptr; // compared no more once deleted
            delete child;
            removed = true;
        }
    } else if (POSITION at = m_children.Find(item)) {
        m_children.RemoveAt(at);
        if (CRenderScreenBase* screen = GetScreen())
            if (CRenderParts* parts = AsParts(item))
                screen->ForgetPart(parts);
        delete item;
        removed = true;
    }
    return removed;
}

bool CRenderContainer::IsBlank(bool activeOnly)
{
    // These boxes count as content even with no children, as does a mini page that has a placement
    // link.
    if (CRenderBlock* block = AsBlock(this)) {
        const WORD kind = block->m_blockKind;
        if (kind == BlockKind::kImageBox || kind == BlockKind::kButtonBox || kind == BlockKind::kCanvas ||
            (kind == BlockKind::kMiniPage && block->m_placementLink))
            return false;
    }
    for (POSITION pos = m_children.GetHeadPosition(); pos;) {
        CRenderItem* child = m_children.GetNext(pos);
        if (activeOnly && !child->m_active)
            continue;
        // Of the controls, just a ruled line and a line end make a container non-blank; others are
        // ignored.
        if (CRenderControl* control = AsControl(child)) {
            if (control->m_code == KVF_TAG_RULED_LINE || control->m_code == KVF_TAG_LINE_END)
                return false;
        } else if (CRenderContainer* container = AsContainer(child)) {
            if (!container->IsBlank(activeOnly))
                return false;
        } else if (AsParts(child)) {
            return false;
        }
    }
    return true;
}

// The request climbs through the parents until an override answers it. If none does, the caller's
// rect is left as it was.
void CRenderContainer::GetAvailableRect(RECT& rect)
{
    if (CRenderContainer* parent = AsContainer(m_parent))
        parent->GetAvailableRect(rect);
}

// The walk keeps list positions in its stack, so the tree must not be changed between BeginWalk
// and the last NextWalkItem.
void CRenderContainer::BeginWalk(SRenderWalk& walk) const
{
    walk.stack.clear();
    walk.stack.push_back({this, m_children.GetHeadPosition()});
}

CRenderParts* CRenderContainer::NextWalkItem(SRenderWalk& walk) const
{
    while (!walk.stack.empty()) {
        SRenderWalk::Level& level = walk.stack.back();
        if (!level.position) {
            walk.stack.pop_back();
            continue;
        }
        // GetNext advances the stored position before any descent, so when the inner level is
        // popped this level resumes after the container it went into. The reference `level` is not
        // valid after the push_back below.
        CRenderParts* parts = AsParts(level.container->m_children.GetNext(level.position));
        if (!parts)
            continue;
        if (!parts->IsContainer())
            return parts;
        CRenderContainer* container = static_cast<CRenderContainer*>(parts);
        if (IsWalkLeaf(container))
            return container;
        walk.stack.push_back({container, container->m_children.GetHeadPosition()});
    }
    // The stack is empty now, so further calls keep returning null until BeginWalk is called
    // again.
    return nullptr;
}

// The level picks the entry of objectIds that this container must match. A container with source
// id 0 has no book object: it lets the search through and does not use up a level. With ids {5, 8,
// 0}, container 5 matches at level 0 and its child 8 at level 1, even with an id 0 container
// between them.
CRenderParts* CRenderContainer::FindByLocation(const SRenderLocation& location, int level)
{
    const auto idAt = [&location](int n) { return n >= 0 && n < 3 ? location.objectIds[n] : 0u; };
    const DWORD id = idAt(level);
    if (m_sourceId != id && m_sourceId != 0)
        return nullptr;

    const auto searchChildren = [&]() -> CRenderParts* {
        for (POSITION pos = m_children.GetHeadPosition(); pos;) {
            CRenderParts* child = AsParts(m_children.GetNext(pos));
            if (!child)
                continue;
            if (!child->IsContainer()) {
                // The first such part with an id at or after the offset is taken, so an offset
                // between two parts falls to the later one: offset 12 among 10, 11 and 14 gives
                // 14.
                if (child->m_sourceId >= location.charOffset)
                    return child;
                continue;
            }
            CRenderContainer* container = static_cast<CRenderContainer*>(child);
            CRenderBlock* block = AsBlock(container);
            CRenderKoma* koma = AsKoma(container);
            // Fillers and plots are matched whole and need the exact offset; their children are
            // not searched.
            if ((block && block->m_blockKind == BlockKind::kFiller) || (koma && koma->m_komaKind == KomaKind::kPlot)) {
                if (child->m_sourceId == location.charOffset)
                    return child;
                continue;
            }
            if (CRenderParts* found = container->FindByLocation(location, m_sourceId != 0 ? level + 1 : level))
                return found;
        }
        return nullptr;
    };

    if (m_sourceId == id) {
        if (CRenderBlock* block = AsBlock(this)) {
            const WORD kind = block->m_blockKind;
            const bool innermost = idAt(level + 1) == 0;
            if (kind == BlockKind::kImageBox || kind == BlockKind::kButtonBox)
                return this;
            if (kind == BlockKind::kCanvas && (level >= 2 || innermost))
                return this;
            // The mini page stands for the position itself: at offset 0 straight away, otherwise
            // only if the search finds a match among its children.
            if (kind == BlockKind::kMiniPage && !block->m_placementLink && level < 2 && innermost) {
                if (location.charOffset == 0)
                    return this;
                return searchChildren() ? this : nullptr;
            }
        }
    }
    // From level 2 on the children are not searched, so only the box and canvas cases above can
    // match there.
    if (level >= 2)
        return nullptr;
    return searchChildren();
}

CRenderWindow* CRenderContainer::GetFirstWindowChild(POSITION& position) const
{
    for (POSITION pos = m_children.GetHeadPosition(); pos;) {
        const POSITION at = pos;
        if (CRenderWindow* window = AsWindow(m_children.GetNext(pos))) {
            // This is the position of the returned window itself, so the first NextWindowChild
            // call returns the same window again.
            position = at;
            return window;
        }
    }
    position = nullptr;
    return nullptr;
}

CRenderWindow* CRenderContainer::GetLastWindowChild(POSITION& position) const
{
    for (POSITION pos = m_children.GetTailPosition(); pos;) {
        const POSITION at = pos;
        if (CRenderWindow* window = AsWindow(m_children.GetPrev(pos))) {
            position = at;
            return window;
        }
    }
    position = nullptr;
    return nullptr;
}

CRenderWindow* CRenderContainer::NextWindowChild(POSITION& position) const
{
    if (!position)
        return nullptr;
    CRenderWindow* current = AsWindow(m_children.GetNext(position));
    // The position is moved to the next window now, so it is null as soon as the last one is
    // returned. For a control, glyph A, a control and glyph B, starting at A, the call returns A
    // and leaves the position at B.
    while (position && !AsWindow(m_children.GetAt(position)))
        m_children.GetNext(position);
    return current;
}

// The container does not count as containing itself. The item is only compared by address.
bool CRenderContainer::ContainsItem(const CRenderItem* item) const
{
    for (POSITION pos = m_children.GetHeadPosition(); pos;) {
        const CRenderItem* child = m_children.GetNext(pos);
        if (child == item)
            return true;
        if (const CRenderContainer* container = AsContainer(child); container && container->ContainsItem(item))
            return true;
    }
    return false;
}

// A screen deletes its tree in its own destructor, while it can still answer ForgetPart.
void CRenderContainer::DeleteChildren()
{
    CRenderScreenBase* screen = GetScreen();
    while (!m_children.IsEmpty()) {
        // The child leaves the list before it is deleted, so the list never holds a dangling
        // pointer.
        CRenderItem* child = m_children.RemoveHead();
        if (screen)
            if (CRenderParts* parts = AsParts(child))
                screen->ForgetPart(parts);
        delete child;
    }
}

namespace {

// The first (or last) glyph in list order, looking through nested komas.
CRenderCharactor* EndGlyph(CRenderKoma* koma, bool first)
{
    for (POSITION pos = first ? koma->m_children.GetHeadPosition() : koma->m_children.GetTailPosition(); pos;) {
        CRenderItem* child = first ? koma->m_children.GetNext(pos) : koma->m_children.GetPrev(pos);
        if (CRenderCharactor* glyph = AsGlyph(child))
            return glyph;
        // A nested koma without glyphs is passed over and the search goes on with its neighbour.
        // The call is virtual, so a koma kind with its own order of glyphs is respected.
        if (CRenderKoma* inner = AsKoma(child))
            if (CRenderCharactor* glyph = first ? inner->GetFirstGlyph() : inner->GetLastGlyph())
                return glyph;
    }
    return nullptr;
}

} // namespace

CRenderCharactor* CRenderKoma::GetFirstGlyph() { return EndGlyph(this, true); }

CRenderCharactor* CRenderKoma::GetLastGlyph() { return EndGlyph(this, false); }

void CRenderKoma::DrawPendingRuby(const RECT&, DWORD) {}
