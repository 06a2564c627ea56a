// The screen: the reading positions of its first and last parts, and finding a part by one.
#include "page/RenderScreen.h"

#include "bookfile/KVFTag.h"
#include "render/RenderElement.h"
#include "render/RenderHeaderFooter.h"
#include "render/RenderKomaPlot.h"
#include "render/RenderState.h"
#include "render/RenderTextBox.h"

#include <cstring>

namespace {

// A length laid out for the damped text scale, back in the units of the book.
LONG UnscaleByDamped(LONG value)
{
    SRatio damped;
    GetDampedTextScale10(damped);
    return damped.num != 0 ? MulDiv(value, damped.den, damped.num) : value;
}

// The offset recorded for a part: its own id, or for the end of a location the offset just
// after it where that can be told.
DWORD PartValue(CRenderParts* part, bool end)
{
    if (CRenderKoma* koma = AsKoma(part)) {
        if (koma->m_komaKind == KomaKind::kGaiji) {
            // The end of a gaiji is its closing element.
            if (end && koma->m_sourceElement && koma->m_sourceElement->partner &&
                koma->m_sourceElement->partner->element)
                return koma->m_sourceElement->partner->element->value;
            return koma->m_sourceId;
        }
    }
    return part->m_sourceId + (end ? 2u : 0u);
}

} // namespace

const SRenderLocation* CRenderScreen::GetStartLocation() const
{
    return m_startLocation.pageId != 0 ? &m_startLocation : nullptr;
}

const SRenderLocation* CRenderScreen::GetEndLocation() const
{
    return m_endLocation.pageId != 0 ? &m_endLocation : nullptr;
}

void CRenderScreen::BeginItemWalk(SRenderWalk& walk)
{
    if (m_contentsPanel)
        m_contentsPanel->BeginWalk(walk);
    else
        walk.stack.clear();
}

CRenderItem* CRenderScreen::NextWalkItem(SRenderWalk& walk)
{
    return m_contentsPanel ? m_contentsPanel->NextWalkItem(walk) : nullptr;
}

void CRenderScreen::ComputeLocations()
{
    std::memset(&m_startLocation, 0, sizeof m_startLocation);
    std::memset(&m_endLocation, 0, sizeof m_endLocation);
    m_firstItem = m_lastItem = nullptr;
    if (m_contentsPanel) {
        SRenderWalk walk;
        m_contentsPanel->BeginWalk(walk);
        while (CRenderParts* item = m_contentsPanel->NextWalkItem(walk)) {
            if (!m_firstItem)
                m_firstItem = item;
            m_lastItem = item;
        }
    }
    if (m_firstItem) {
        FillLocation(m_firstItem, &m_startLocation, false);
        // Where the screen starts inside its outermost block, so that a screen restored at this
        // position begins at the same place in that block.
        CRenderWindow* first = AsWindow(m_firstItem);
        CRenderWindow* outer = first;
        for (CRenderWindow* w = first; w && w != m_contentsPanel; w = w->m_parent)
            if (AsBlock(w))
                outer = w;
        const RECT& r = outer->m_layoutRect;
        const RECT& p = m_contentsPanel->m_layoutRect;
        LONG along, across;
        if (m_contentsPanel->GetDirection() == WritingDirection::kHorizontal) {
            along = r.left - p.left;
            across = r.top - p.top;
        } else {
            along = r.top - p.top;
            across = p.right - r.right;
        }
        m_startLocation.lineStart = static_cast<DWORD>(UnscaleByDamped(along));
        m_startLocation.crossStart = static_cast<DWORD>(UnscaleByDamped(across));
        m_startLocation.startFlag = m_contentsPanel->m_panesOn ? 1 : 0;
        // The offsets above are valid: a position restored from this start comes back at them.
        m_startLocation.marker = 1;
    }
    if (m_lastItem)
        FillLocation(m_lastItem, &m_endLocation, true);
    if (!m_firstItem || !m_lastItem) {
        std::memset(&m_startLocation, 0, sizeof m_startLocation);
        std::memset(&m_endLocation, 0, sizeof m_endLocation);
        m_startLocation.pageId = m_pageId;
        m_endLocation.pageId = m_pageId;
    }
    CollectButtons();
}

int CRenderScreen::FillLocation(CRenderItem* item, SRenderLocation* location, bool end)
{
    if (!item || !location)
        return 0;
    std::memset(location, 0, sizeof *location);
    location->pageId = m_pageId;

    if (CRenderControl* control = AsControl(item)) {
        location->charOffset = static_cast<DWORD>(control->m_source);
    } else if (CRenderBlock* block = AsBlock(item)) {
        if (block->m_blockKind == BlockKind::kFiller)
            location->charOffset = block->m_sourceId;
    } else if (CRenderKoma* koma = AsKoma(item)) {
        if (koma->m_komaKind == KomaKind::kRuby) {
            POSITION pos;
            CRenderWindow* child = end ? koma->GetLastWindowChild(pos) : koma->GetFirstWindowChild(pos);
            if (CRenderParts* part = AsParts(child))
                location->charOffset = PartValue(part, end);
        } else if (koma->m_komaKind == KomaKind::kPlot) {
            const auto* plot = static_cast<CRenderKomaPlot*>(koma);
            DWORD value = koma->m_sourceId;
            if (end) {
                if (plot->m_textFlag) {
                    value += 10;
                } else {
                    DWORD length = 0;
                    const SRenderElement* e = koma->m_sourceElement ? koma->m_sourceElement->element : nullptr;
                    if (e && e->IsTag(KVF_TAG_PLOT) && e->GetParam())
                        length = static_cast<const KVFPlotRecord*>(e->GetParam())->length;
                    value += length + 14;
                }
            }
            location->charOffset = value;
        }
    } else if (CRenderParts* part = AsParts(item)) {
        location->charOffset = part->m_sourceId;
    }

    CRenderWindow* window = AsWindow(item);
    if (!window)
        return 1;
    if (CRenderBlock* parent = AsBlock(window->m_parent); parent && parent->IsTextBox())
        location->textObjectId = static_cast<CRenderTextBox*>(parent)->m_textObjectId;

    // The enclosing objects, outermost first. A location has room for three: an item nested
    // deeper keeps the three outermost, which are the blocks the paginator finds again first.
    std::vector<DWORD> ids;
    for (CRenderWindow* w = window->m_parent; w && !w->IsScreen(); w = w->m_parent)
        if (w->m_sourceId != 0 && w->m_sourceId != m_pageId)
            ids.push_back(w->m_sourceId);
    size_t count = 0;
    for (auto it = ids.rbegin(); it != ids.rend() && count < 3; ++it)
        location->objectIds[count++] = *it;
    if (CRenderBlock* block = AsBlock(item); block && block->m_blockKind != BlockKind::kFiller && count < 3)
        location->objectIds[count] = block->m_sourceId;
    return 1;
}

CRenderItem* CRenderScreen::FindByLocation(const SRenderLocation& location)
{
    return m_contentsPanel ? m_contentsPanel->FindByLocation(location, 0) : nullptr;
}
