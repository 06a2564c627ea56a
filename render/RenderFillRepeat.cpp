// Fill repeats in the text box: a character repeated to fill a line, such as the leader dots of
// a table of contents. A first layout places one glyph of repeat mode 1; the box then counts
// how many copies fill the line and asks for a relayout, in which the copies come as glyphs of
// repeat mode 2 and the line is justified so that it ends flush with the column.
#include "render/RenderFillRepeat.h"

#include "bookfile/KVFTagCodes.h"
#include "render/RenderSpacing.h"
#include "render/RenderState.h"
#include "render/RenderTextBox.h"
#include "render/TextBoxAxis.h"

#include <cstdint>
#include <vector>

using textaxis::End;
using textaxis::Extent;
using textaxis::Start;

namespace {

bool IsRepeatGlyph(const CRenderCharactor* glyph)
{
    return glyph && (glyph->m_repeatMode == 1 || glyph->m_repeatMode == 2);
}

bool IsLineTail(CRenderItem* item)
{
    const CRenderControl* control = AsControl(item);
    return control && control->m_code == PseudoCode::kLineTail;
}

} // namespace

int ClassifyFillLineKind(const SFillLineShape& shape, LONG lineLength)
{
    if (!shape.hasRepeat)
        return 0;
    const LONG l = lineLength;
    const LONG wl = shape.leadExtent;
    const LONG wt = shape.tailExtent;
    if (shape.hasLead && !shape.hasTail)
        return l < wl ? 2 : 1;
    if (shape.hasLead && shape.hasTail) {
        if (!shape.spansLines)
            return 3;
        if (l < wl && l < wt)
            return shape.restart ? 7 : 6;
        if (l < wl)
            return shape.restart ? 5 : 4;
        return l < wt ? 6 : 4;
    }
    if (shape.hasTail)
        return l >= wt && l >= wt + wl ? 9 : 10;
    return 8;
}

bool CRenderTextBox::ClassifyFillLine(const std::vector<CRenderItem*>& group, SFillRepeatState& answer)
{
    const bool v = IsVertical();
    SFillLineShape shape;
    std::vector<CRenderParts*> lead;
    std::vector<CRenderParts*> tail;
    CRenderCharactor* lastRepeat = nullptr;
    CRenderCharactor* firstCounted = nullptr; // glyphs of repeat mode 1
    CRenderCharactor* lastCounted = nullptr;
    CRenderParts* lastParts = nullptr;
    bool afterLineTail = false;
    bool lineTailSeen = false;
    for (CRenderItem* item : group) {
        if (IsLineTail(item)) {
            lineTailSeen = afterLineTail = true;
            continue;
        }
        // Only an item after a line end makes the group span lines, not the tail marker of
        // its own last line.
        shape.spansLines = shape.spansLines || lineTailSeen;
        const bool beginsLine = afterLineTail;
        afterLineTail = false;
        CRenderParts* parts = AsParts(item);
        if (!parts)
            continue;
        lastParts = parts;
        CRenderCharactor* glyph = AsGlyph(parts);
        if (IsRepeatGlyph(glyph)) {
            shape.hasRepeat = true;
            shape.restart = shape.restart || beginsLine;
            lastRepeat = glyph;
            if (glyph->m_repeatMode == 1) {
                if (!firstCounted)
                    firstCounted = glyph;
                lastCounted = glyph;
            }
            continue;
        }
        (lastRepeat ? tail : lead).push_back(parts);
    }
    auto extentOf = [&](const std::vector<CRenderParts*>& items, CRenderParts* closing) {
        LONG extent = 0;
        CRenderParts* previous = nullptr;
        for (CRenderParts* p : items) {
            extent += GetInterCharSpace(p, previous, m_textAttr) + Extent(p->m_layoutRect, v);
            previous = p;
        }
        if (closing)
            extent += GetInterCharSpace(closing, previous, m_textAttr) + Extent(closing->m_layoutRect, v);
        return extent;
    };
    shape.hasLead = !lead.empty();
    shape.hasTail = !tail.empty();
    shape.leadExtent = extentOf(lead, lastRepeat);
    shape.tailExtent = extentOf(tail, nullptr);
    const LONG lineLength = GetLineLength();
    const int kind = ClassifyFillLineKind(shape, lineLength);
    // A line whose repeats were all counted already asks for nothing.
    if (kind == 0 || !lastCounted)
        return false;

    CRenderCharactor* counted = kind == 6 ? firstCounted : lastCounted;
    CRenderParts* measured = kind == 6 ? counted : lastParts;
    answer = SFillRepeatState();
    answer.fillNode = counted->m_sourceElement;
    answer.lineKind = kind;
    // A glyph the face has no shape for measures nothing: no count can be made from it.
    const LONG width = Extent(counted->m_layoutRect, v);
    if (width <= 0)
        return true;
    if (kind == 7 || kind == 8 || kind == 10) {
        answer.wanted = lineLength / width;
        return true;
    }
    RECT col;
    GetContentRect(col);
    if (m_columnIndex > 0 && Start(measured->m_layoutRect, v) < Start(col, v)) {
        --m_columnIndex;
        GetContentRect(col);
        ++m_columnIndex;
    }
    answer.wanted = (End(col, v) - End(measured->m_layoutRect, v)) / width + 1;
    return true;
}

BOOL CRenderTextBox::RecountFillRepeat()
{
    bool counted = false;
    for (POSITION pos = m_children.GetHeadPosition(); pos && !counted;) {
        const CRenderCharactor* glyph = AsGlyph(m_children.GetNext(pos));
        counted = glyph && glyph->m_repeatMode == 1;
    }
    if (!counted)
        return FALSE;
    // The children in groups that run from one line end control to the next; the first group
    // with a glyph still to be counted gives the answer.
    SFillRepeatState answer;
    std::vector<CRenderItem*> group;
    for (POSITION pos = m_children.GetHeadPosition(); pos;) {
        CRenderItem* item = m_children.GetNext(pos);
        CRenderControl* control = AsControl(item);
        if (!control) {
            if (AsWindow(item))
                group.push_back(item);
            continue;
        }
        if (control->m_code == PseudoCode::kLineTail && !group.empty())
            group.push_back(item);
        const bool closes = control->m_code == KVF_TAG_LINE_END || !pos;
        if (closes && !group.empty()) {
            if (ClassifyFillLine(group, answer))
                break;
            group.clear();
        }
    }
    if (answer.wanted <= 0)
        return FALSE;
    SetFillRepeatState(answer);
    ResetLayout();
    return TRUE;
}

BOOL CRenderTextBox::RecountAtLineEnd()
{
    if (!RecountFillRepeat())
        return FALSE;
    // The relayout ends the line where this one ended, unless the counted repeats run on from
    // their first glyph over the line end.
    SFillRepeatState state;
    GetFillRepeatState(state);
    if (state.lineKind != 6 && state.lineKind != 7)
        state.flag = 1;
    SetFillRepeatState(state);
    m_recountPending = 0;
    return TRUE;
}

DWORD CRenderTextBox::AddFillRepeatGlyph(CRenderCharactor* glyph)
{
    const bool v = IsVertical();
    // A glyph that measures nothing cannot be counted: it is set as an ordinary glyph.
    if (Extent(glyph->m_layoutRect, v) <= 0)
        return PlaceChar(glyph);
    if (m_recountPending) {
        // The line before this glyph is complete: its repeats are counted now.
        DWORD committed = 0;
        const bool lineBuilt = PendingLineHasParts();
        if (lineBuilt)
            committed = CommitLine(FALSE, FALSE);
        if (RecountAtLineEnd())
            return RenderStatus::kLayoutAgainAfterRecount;
        if (committed != 0)
            return FullStatus(committed);
        if (lineBuilt) {
            // Nothing to count after all: the glyph begins the next line.
            if (!v)
                m_yOffset += m_textAttr ? m_textAttr->baseLineSkip : 0;
            (v ? m_yOffset : m_xOffset) = 0;
        }
    }
    const DWORD r = PlaceChar(glyph);
    if (r & RenderStatus::kAccepted)
        m_recountPending = 1;
    return r;
}

void CRenderTextBox::JustifyAroundFill(const RECT& column, CList<CRenderItem*, CRenderItem*>& list, CRenderParts* last)
{
    if (!last)
        return;
    const bool v = IsVertical();
    // The tail starts at the first repeat glyph after text, or at the first text after
    // leading repeat glyphs.
    std::vector<CRenderWindow*> windows;
    size_t tailStart = SIZE_MAX;
    bool textSeen = false;
    bool repeatSeen = false;
    for (POSITION pos = list.GetHeadPosition(); pos;) {
        CRenderWindow* window = AsWindow(list.GetNext(pos));
        if (!window)
            continue;
        windows.push_back(window);
        CRenderParts* parts = AsParts(window);
        if (!parts || tailStart != SIZE_MAX)
            continue;
        if (IsRepeatGlyph(AsGlyph(parts))) {
            if (textSeen)
                tailStart = windows.size() - 1;
            repeatSeen = true;
        } else {
            if (repeatSeen)
                tailStart = windows.size() - 1;
            textSeen = true;
        }
    }
    const LONG slack = End(column, v) - End(last->m_layoutRect, v);
    if (slack <= 0)
        return;
    if (tailStart == SIZE_MAX)
        tailStart = 0;
    for (size_t i = tailStart; i < windows.size(); ++i) {
        RECT r = windows[i]->m_layoutRect;
        OffsetRect(&r, v ? 0 : slack, v ? slack : 0);
        windows[i]->SetLayoutRect(r);
    }
}
