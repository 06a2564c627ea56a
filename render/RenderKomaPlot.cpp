// Inline pictures and inline text boxes in a line.
#include "render/RenderKomaPlot.h"

#include "render/PartHighlight.h"
#include "render/RenderDrawContext.h"
#include "render/RenderImage.h"
#include "render/RenderImageBox.h"
#include "render/RenderState.h"
#include "render/RenderTextBox.h"

#include <algorithm>

namespace {

// Fits pictures and nested text boxes into a line as single units. AddItem takes in the content
// and sizes it from the parent's room and the plot's limits, so the parent must be set beforehand.
// Layout then derives the font cell from the current font, and the axis and ascent getters use
// that cell to line the content up with the surrounding text. The text variant keeps its box
// outside the child list until Layout finishes it, and forwards later items to it.
LONG Width(const RECT& r) { return r.right - r.left; }
LONG Height(const RECT& r) { return r.bottom - r.top; }

CRenderImageBox* AsPictureBox(CRenderItem* item)
{
    CRenderBlock* block = AsBlock(item);
    if (!block || (block->m_blockKind != BlockKind::kImageBox && block->m_blockKind != BlockKind::kButtonBox))
        return nullptr;
    // The block kind stands in for a type check, so both kinds must really be CRenderImageBox
    // objects.
    return static_cast<CRenderImageBox*>(block);
}

// SetFontCell fills only the pair of edges that matters for the line direction. A cell flat in the
// direction asked about makes the getters answer 0.
bool CellIsFlatAcross(const RECT& cell) { return cell.left == cell.right; }
bool CellIsFlatAlong(const RECT& cell) { return cell.top == cell.bottom; }

} // namespace

CRenderKomaPlot::CRenderKomaPlot(const CRenderKomaPlot& other)
    : CRenderKoma(other),
      m_fontCell(other.m_fontCell),
      m_alignment(other.m_alignment),
      m_maxWidth(other.m_maxWidth),
      m_maxHeight(other.m_maxHeight)
{}

CRenderKoma* CRenderKomaPlot::Clone() { return new CRenderKomaPlot(*this); }

// Takes ownership in either case: a picture joins the children and anything else is deleted, so
// the caller must not use a refused item although the status says accepted.
DWORD CRenderKomaPlot::AddItem(CRenderItem* item)
{
    CRenderImageBox* box = AsPictureBox(item);
    if (!box) {
        // The plot holds pictures only; what it does not take is not kept anywhere else.
        delete item;
        return RenderStatus::kAccepted;
    }
    // In a vertical line the picture is turned with the text, unless the koma is itself set
    // horizontally there.
    const bool upright = !IsVerticalKoma() || (m_partFlags & (PartFlag::kTate | PartFlag::kYokomoji));
    box->SetImageFlags(upright ? ImageFlag::kStretch : ImageFlag::kStretch | ImageFlag::kTurn);
    RECT content{0, 0, 0, 0};
    if (CRenderBlock* parent = AsBlock(m_parent))
        parent->GetContentRect(content);
    // The limits follow the line, not the page: m_maxWidth caps the length along it. In a vertical
    // line with content 300 wide and 500 high and limits of 200 and 100, along is 200 and across
    // is 100. A turned picture then gets a rectangle 100 wide and 200 high, an upright one 200
    // wide and 100 high.
    const LONG along = std::min<LONG>(IsVerticalKoma() ? Height(content) : Width(content), m_maxWidth);
    const LONG across = std::min<LONG>(IsVerticalKoma() ? Width(content) : Height(content), m_maxHeight);
    box->m_layoutRect = upright ? RECT{0, 0, along, across} : RECT{0, 0, across, along};
    CRenderKoma::AddItem(box);
    m_hitRect = m_layoutRect;
    box->m_ascent = Height(m_layoutRect);
    box->m_hitRect = m_hitRect;
    box->m_active = 1;
    return RenderStatus::kAccepted;
}

int CRenderKomaPlot::Layout()
{
    m_partFlags |= PartFlag::kKomaLaidOut;
    CRenderKoma::Layout();
    // Must follow the base layout, because the cell and ascent are computed from the final
    // m_layoutRect.
    SetFontCell();
    return 1;
}

void CRenderKomaPlot::SetFontCell()
{
    IRenderDrawContext* dc = GetDrawContext();
    const SRenderFont* font = dc ? dc->GetCurrentFont() : nullptr;
    const LONG size = font ? static_cast<LONG>(font->size) : 0;
    const LONG ascent = font ? static_cast<LONG>(font->ascent) : 0;
    const LONG height = Height(m_layoutRect);
    const LONG width = Width(m_layoutRect);
    if (!IsVerticalKoma()) {
        const LONG descent = size - ascent;
        // Vertical positions count from the baseline, upwards positive, so the descent is stored
        // as a negative bottom.
        m_fontCell.top = ascent;
        m_fontCell.bottom = -descent;
        // With no usable font metrics the content stands wholly above the baseline. Giving the
        // cell the content's height also keeps it from being flat, which would make the ascent
        // read as 0.
        if (ascent == 0 && descent == 0) {
            m_ascent = height;
            m_fontCell.top = height;
            return;
        }
        // For a font of size 20 with ascent 16 and content 40 high, the ascent becomes 16 for top,
        // 28 for middle, 36 for bottom and 40 otherwise. Middle puts the content's centre 8 above
        // the baseline, half the font's ascent.
        switch (m_alignment) {
        case kAlignTop:
            m_ascent = ascent;
            break;
        case kAlignMiddle:
            m_ascent = (height + ascent) / 2;
            break;
        case kAlignBottom:
            m_ascent = height - descent;
            break;
        default:
            m_ascent = height;
            break;
        }
        return;
    }
    // The cell straddles the centre axis of the vertical line; an odd size loses its half unit, so
    // 21 gives -10 to 10.
    const LONG half = static_cast<LONG>(static_cast<double>(size) * 0.5);
    m_fontCell.left = -half;
    m_fontCell.right = half;
    if (half == 0) {
        m_fontCell.left = width / 2;
        m_fontCell.right = width - width / 2;
    }
}

int CRenderKomaPlot::GetAxisOffset()
{
    if (CellIsFlatAcross(m_fontCell))
        return 0;
    const LONG width = Width(m_layoutRect);
    // With a cell from -10 to 10 and content 40 wide, top gives 30, which makes the right edges
    // meet. Left and bottom give 10, which makes the left edges meet, and the rest give 20, the
    // centre.
    switch (m_alignment) {
    case kAlignTop:
        return width - m_fontCell.right;
    case kAlignLeft:
    case kAlignBottom:
        return -m_fontCell.left;
    default:
        return width / 2;
    }
}

int CRenderKomaPlot::GetExtentBeforeAxis()
{
    return CellIsFlatAcross(m_fontCell) ? 0 : CRenderKoma::GetExtentBeforeAxis();
}
int CRenderKomaPlot::GetExtentAfterAxis()
{
    return CellIsFlatAcross(m_fontCell) ? 0 : CRenderKoma::GetExtentAfterAxis();
}
int CRenderKomaPlot::GetAscent() { return CellIsFlatAlong(m_fontCell) ? 0 : m_ascent; }
// Whatever is not ascent is descent, so the two add up to the full height unless the cell is flat.
int CRenderKomaPlot::GetDescent() { return CellIsFlatAlong(m_fontCell) ? 0 : Height(m_layoutRect) - m_ascent; }

DWORD CRenderKomaPlot::Draw(DWORD flags)
{
    PartHighlight highlight(*this);
    CRenderContainer::Draw(flags);
    return RenderStatus::kDone;
}

// ---- plot text

DWORD MapPlotTextStatus(DWORD inner)
{
    using namespace RenderStatus;
    // A line committed inside the inner box is not reported as a line of the caller's. It turns
    // into taken back plus accepted, or just accepted if the box squeezed the line; other bits
    // pass through. A status of 0 becomes accepted.
    if (inner & (kLineCommitted | kTakenBack))
        return (inner & ~kLineCommitted) | ((inner & kSqueezed) ? kAccepted : kTakenBack | kAccepted);
    return inner ? inner : kAccepted;
}

CRenderKomaPlotText::CRenderKomaPlotText(const CRenderKomaPlotText& other)
    : CRenderKomaPlot(other),
      m_innerBox(other.m_innerBox)
{
    // The flag is a base class member, so it is set here and not in the initialiser list.
    // RemarkContent relies on it to reach the inner box.
    m_textFlag = other.m_textFlag;
}

CRenderKomaPlotText::~CRenderKomaPlotText()
{
    // Before Layout the box is in no child list and would leak; once it is among the children this
    // destructor leaves it alone.
    if (m_ownsInnerBox && m_innerBox && !m_children.Find(m_innerBox))
        delete m_innerBox;
}

CRenderKoma* CRenderKomaPlotText::Clone() { return new CRenderKomaPlotText(*this); }

DWORD CRenderKomaPlotText::AddItem(CRenderItem* item)
{
    // The first text box becomes the inner box, and every item after it goes straight there.
    if (m_innerBox)
        return MapPlotTextStatus(m_innerBox->AddItem(item));
    CRenderBlock* block = AsBlock(item);
    if (!block || !block->IsTextBox()) {
        delete item;
        return RenderStatus::kAccepted;
    }
    m_innerBox = static_cast<CRenderTextBox*>(block);
    m_ownsInnerBox = true;
    RECT available{0, 0, 0, 0};
    if (CRenderContainer* parent = AsContainer(m_parent))
        parent->GetAvailableRect(available);
    // Only the inner line length stays limited; the direction in which lines stack gets all the
    // available room. With 300 by 500 available and limits of 120 and 80, a vertical box is 300 by
    // 80 and a horizontal one 120 by 500.
    RECT rect{0, 0, std::min<LONG>(Width(available), m_maxWidth), std::min<LONG>(Height(available), m_maxHeight)};
    if (IsVerticalKoma())
        rect.right = Width(available);
    else
        rect.bottom = Height(available);
    m_innerBox->m_layoutRect = rect;
    m_innerBox->m_hitRect = rect;
    m_innerBox->m_contentRect = rect;
    m_innerBox->m_parent = m_parent;
    m_innerBox->m_keepRect = TRUE;
    m_innerBox->m_active = 1;
    return RenderStatus::kAccepted;
}

int CRenderKomaPlotText::Layout()
{
    m_partFlags |= PartFlag::kKomaLaidOut;
    // The search keeps a repeated Layout from finishing and adding the same box twice.
    if (m_innerBox && !m_children.Find(m_innerBox)) {
        m_innerBox->Finish(FALSE);
        CRenderKoma::AddItem(m_innerBox);
        m_layoutRect = m_innerBox->m_layoutRect;
        m_hitRect = m_innerBox->m_hitRect;
    }
    CRenderKoma::Layout();
    SetFontCell();
    return 1;
}

DWORD CRenderKomaPlotText::Draw(DWORD flags)
{
    IRenderDrawContext* dc = GetDrawContext();
    if (!dc || !m_innerBox)
        return RenderStatus::kDone;
    SRenderFont* font = dc->GetCurrentFont();
    SRenderPen* pen = dc->GetPenRecord();
    SRenderBrush* brush = dc->GetBrushRecord();
    SRenderBrush* back = dc->GetBackBrushRecord();
    // The values are copied, not just the pointers, because drawing the box may change these
    // records in place. Selecting the same pointer again would not bring the old contents back.
    if (font)
        m_drawFont = *font;
    if (pen) {
        m_penColour = pen->colour;
        m_penWidth = pen->width;
        m_penStyle = pen->style;
    }
    if (brush)
        m_drawBrush = *brush;
    if (back)
        m_drawBackBrush = *back;
    {
        // The inner scope ends the highlight before the font, pen and brushes are written back.
        PartHighlight highlight(*this);
        m_innerBox->Draw(flags);
    }
    if (font) {
        *font = m_drawFont;
        dc->SelectFont(font, TRUE);
    }
    if (pen) {
        pen->colour = m_penColour;
        pen->width = m_penWidth;
        pen->style = m_penStyle;
        dc->SelectPen(pen);
    }
    if (brush) {
        *brush = m_drawBrush;
        dc->SelectBrush(brush);
    }
    if (back) {
        *back = m_drawBackBrush;
        dc->SelectBackBrush(back);
    }
    return RenderStatus::kDone;
}

// Keeps pointers only, unlike Draw, so the records must still exist when RestoreDrawState selects
// them. Changes made to their contents in between are not undone.
void CRenderKomaPlotText::SaveDrawState()
{
    if (IRenderDrawContext* dc = GetDrawContext()) {
        m_savedFont = dc->GetCurrentFont();
        m_savedPen = dc->GetPenRecord();
        m_savedBrush = dc->GetBrushRecord();
        m_savedBackBrush = dc->GetBackBrushRecord();
    }
}

void CRenderKomaPlotText::RestoreDrawState()
{
    IRenderDrawContext* dc = GetDrawContext();
    if (!dc)
        return;
    if (m_savedFont)
        dc->SelectFont(m_savedFont, TRUE);
    if (m_savedPen)
        dc->SelectPen(m_savedPen);
    if (m_savedBrush)
        dc->SelectBrush(m_savedBrush);
    if (m_savedBackBrush)
        dc->SelectBackBrush(m_savedBackBrush);
}

namespace {

// A nested koma is asked for its own outermost glyph at the same end. Any other child gives null;
// the search does not move on to its neighbour.
CRenderCharactor* GlyphOrInner(CRenderWindow* child, bool first)
{
    if (CRenderCharactor* glyph = AsGlyph(child))
        return glyph;
    if (CRenderKoma* koma = AsKoma(child))
        return first ? koma->GetFirstGlyph() : koma->GetLastGlyph();
    return nullptr;
}

} // namespace

CRenderCharactor* CRenderKomaPlotText::GetFirstGlyph()
{
    if (!m_innerBox)
        return nullptr;
    POSITION pos = nullptr;
    return GlyphOrInner(m_innerBox->GetFirstWindowChild(pos), true);
}

CRenderCharactor* CRenderKomaPlotText::GetLastGlyph()
{
    if (!m_innerBox)
        return nullptr;
    POSITION pos = nullptr;
    return GlyphOrInner(m_innerBox->GetLastWindowChild(pos), false);
}

void CRenderKomaPlot::RemarkContent()
{
    // The flag acts as the type tag for the cast below, so it may be set only on a
    // CRenderKomaPlotText.
    if (!m_textFlag)
        return;
    if (CRenderTextBox* inner = static_cast<CRenderKomaPlotText*>(this)->m_innerBox)
        inner->RemarkContentElements();
}
