// A button's range of parts, its hit region and its binding to the book's button object.
#include "render/RenderButtonInfo.h"

#include "bookfile/KVFButton.h"
#include "bookfile/KVFReader.h"
#include "render/RenderButtonBox.h"
#include "render/RenderContainer.h"
#include "render/RenderState.h"

namespace {

// Ties a run of parts, held without ownership, to one button of a screen. BuildHitRegion turns the
// parts' layout rects into a pixel region, which HitTestButton tests before it walks the parts, so
// the region has to be rebuilt when the parts or the display zoom change. GetFirstCommand binds a
// book object whose list GetNextCommand then reads, until Unbind hands the object back to its
// reader.
constexpr LONG kTextButtonInflation = 14400;

CRenderButtonBox* AsButtonBox(CRenderParts* part)
{
    CRenderBlock* block = AsBlock(part);
    return block && block->m_blockKind == BlockKind::kButtonBox ? static_cast<CRenderButtonBox*>(block) : nullptr;
}

} // namespace

// Clearing the back pointers keeps a part that outlives the button from reaching a destroyed
// record; a glyph, for one, calls RemovePart from its destructor. A part that already points to
// another button keeps that link.
CRenderButtonInfo::~CRenderButtonInfo()
{
    Unbind();
    for (POSITION pos = m_parts.GetHeadPosition(); pos;) {
        CRenderParts* part = m_parts.GetNext(pos);
        if (CRenderCharactor* glyph = AsGlyph(part); glyph && glyph->m_button == this)
            glyph->m_button = nullptr;
        else if (CRenderButtonBox* box = AsButtonBox(part); box && box->m_record == this)
            box->m_record = nullptr;
    }
    m_parts.RemoveAll();
}

int CRenderButtonInfo::BuildHitRegion()
{
    m_region.Clear();
    if (m_parts.IsEmpty())
        return 0;
    // Pixels are layout units times zoom over 7200: at a zoom of 96/1 a layout edge of 14400 lands
    // on pixel 192.
    const SRatio scale = SRatio::Multiply(SRatio{1, 7200}, GetDisplayZoom());
    for (POSITION pos = m_parts.GetHeadPosition(); pos;) {
        const CRenderParts* part = m_parts.GetNext(pos);
        if (!part)
            continue;
        const RECT& r = part->m_hitRect;
        m_region.Add(RECT{MulDiv(r.left, scale.num, scale.den), MulDiv(r.top, scale.num, scale.den),
                          MulDiv(r.right, scale.num, scale.den), MulDiv(r.bottom, scale.num, scale.den)});
    }
    return 1;
}

CRenderParts* CRenderButtonInfo::HitTestButton(POINT point)
{
    if (!m_shown)
        return nullptr;
    if (!m_region.Contains(point)) {
        // The state drops only out here; a point inside the region that hits no part leaves it as
        // it was.
        m_state = 0;
        return nullptr;
    }
    const SRatio zoom = GetDisplayZoom();
    // The division below uses the zoom's numerator as its divisor, so a zero zoom can hit nothing.
    if (zoom.num == 0)
        return nullptr;
    // The inverse of the scaling in BuildHitRegion: pixel 192 at zoom 96/1 is layout 14400 again.
    const POINT layout{MulDiv(point.x * 7200, zoom.den, zoom.num), MulDiv(point.y * 7200, zoom.den, zoom.num)};
    for (POSITION pos = m_parts.GetHeadPosition(); pos;) {
        CRenderParts* part = m_parts.GetNext(pos);
        // The parent's rect is tested too, so the stretch of a part that hangs outside its parent
        // cannot be hit.
        if (part && part->HitTest(layout, 0) && part->m_active && part->m_parent &&
            PtInRect(&part->m_parent->m_layoutRect, layout))
            return part;
    }
    return nullptr;
}

POSITION CRenderButtonInfo::GetFirstCommand(CKVFReader* reader, int state)
{
    // Any earlier binding is released first, so at most one book object is held at a time, and a
    // failed call leaves none.
    Unbind();
    if (!reader || state < 0 || state >= KVF_BUTTON_STATE_COUNT)
        return nullptr;
    CKVFObject* object = reader->GetObject(m_objectId, 0);
    if (!object)
        return nullptr;
    if (object->m_type != KVF_TYPE_BUTTON) {
        reader->ReleaseObject(object);
        return nullptr;
    }
    m_boundReader = reader;
    m_boundButton = static_cast<CKVFButton*>(object);
    m_commandList = &m_boundButton->m_commands[state];
    // An empty list also gives null here, but with the object still bound until Unbind, the next
    // GetFirstCommand or the destructor.
    m_commandPosition = m_commandList->GetHeadPosition();
    return m_commandPosition;
}

tagKVFCmdParamSet* CRenderButtonInfo::GetNextCommand(POSITION& position)
{
    // After Unbind the list is null, so a position the caller still holds is not followed into a
    // released object.
    if (!position || !m_commandList)
        return nullptr;
    return m_commandList->GetNext(position);
}

void CRenderButtonInfo::Unbind()
{
    if (m_boundButton && m_boundReader)
        m_boundReader->ReleaseObject(m_boundButton);
    m_boundButton = nullptr;
    m_boundReader = nullptr;
    m_commandList = nullptr;
    m_commandPosition = nullptr;
}

RECT CRenderButtonInfo::GetButtonBounds()
{
    RECT bounds{0, 0, 0, 0};
    bool hasBox = false;
    const bool vertical = m_direction == WritingDirection::kVertical;
    for (POSITION pos = m_parts.GetHeadPosition(); pos;) {
        CRenderParts* part = m_parts.GetNext(pos);
        if (!part)
            continue;
        const RECT& r = part->m_hitRect;
        // An all-zero rect stands for "nothing collected yet", so the first part with a real rect
        // starts the union.
        const bool empty = bounds.left == 0 && bounds.top == 0 && bounds.right == 0 && bounds.bottom == 0;
        if (!empty) {
            // A line is recognised by its cross extent: parts of a horizontal line share top and
            // bottom, those of a vertical one left and right. The first part that differs ends the
            // walk.
            const bool otherLine = vertical ? (r.left != bounds.left || r.right != bounds.right)
                                            : (r.top != bounds.top || r.bottom != bounds.bottom);
            if (otherLine)
                break;
            bounds = RECT{std::min(bounds.left, r.left), std::min(bounds.top, r.top), std::max(bounds.right, r.right),
                          std::max(bounds.bottom, r.bottom)};
        } else {
            bounds = r;
        }
        hasBox = hasBox || AsButtonBox(part);
    }
    if (!hasBox)
        InflateRect(&bounds, kTextButtonInflation, kTextButtonInflation);
    return bounds;
}

CRenderWindow* CRenderButtonInfo::GetScreen()
{
    CRenderParts* first = GetFirstPart();
    return first ? first->GetRoot() : nullptr;
}

CRenderParts* CRenderButtonInfo::GetFirstPart() const { return m_parts.IsEmpty() ? nullptr : m_parts.GetHead(); }

CRenderParts* CRenderButtonInfo::GetLastPart() const { return m_parts.IsEmpty() ? nullptr : m_parts.GetTail(); }

int CRenderButtonInfo::RemovePart(CRenderParts* part)
{
    for (POSITION pos = m_parts.GetTailPosition(); pos;) {
        // GetPrev moves pos on, so the node's own position is kept for RemoveAt. A part listed
        // twice loses only the entry nearest the tail.
        const POSITION at = pos;
        if (m_parts.GetPrev(pos) == part) {
            m_parts.RemoveAt(at);
            if (m_parts.IsEmpty())
                m_parts.RemoveAll();
            return 1;
        }
    }
    return 0;
}
