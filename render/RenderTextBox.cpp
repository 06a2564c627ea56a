// The data of a text box and the line measures over ranges of its items.
#include "render/RenderTextBox.h"

#include "bookfile/KVFHeldObject.h"
#include "bookfile/KVFTagCodes.h"
#include "bookfile/KVFText.h"
#include "render/RenderControls.h"
#include "render/RenderDrawContext.h"
#include "render/RenderElement.h"
#include "render/RenderKoma.h"
#include "render/RenderKomaPlot.h"
#include "render/RenderKomaRuby.h"
#include "render/RenderScreenBase.h"
#include "render/RenderState.h"

#include <algorithm>

// Takes the items of a text one at a time through AddItem and gathers them into lines, komas and
// columns. Controls are looked up by code and run a handler, which may change the font, pen or
// attribute record and save the old value in the control itself. Komas are built on a stack linked
// through m_enclosingKoma and reach the line when they are closed. When part of a line is taken
// back, UndoControls walks it from the end and restores the saved values. LoadText or ResetLayout
// must have loaded the attributes before value controls can be applied.
CRenderTextBox::CRenderTextBox(WORD direction) : CRenderBox(BlockKind::kTextBox, direction)
{
    // These values hold until LoadAttributes succeeds and RefreshDrawingRecords overwrites them
    // from the attribute record.
    m_textBrush.colour = 0x00FFFFFF;
    m_backBrush.colour = 0x00FFFFFF;
    m_pen.colour = 0x00FFFFFF;
    m_pen.width = 0;
    m_pen.style = SRenderPen::kSolid;
}

CRenderTextBox::~CRenderTextBox()
{
    ForgetDropCap();
    // The open komas and pending items give back the fonts they took over, which may be this
    // box's own: it is let go only after them.
    DeleteOpenKomas();
    DeletePendingItems();
    DeleteHeldSpaces();
    // The drawing manager keeps a pointer to the selected font. If that is this box's m_font, the
    // default font has to be selected before the member is destroyed with the box.
    if (IRenderDrawContext* dc = GetDrawContext(); dc && dc->GetCurrentFont() == &m_font)
        dc->SelectDefaultFont();
    if (m_textAttr)
        m_textAttr->Release();
}

void CRenderTextBox::SetAttr(CRenderTextAttr* attr)
{
    // The new record gains its reference before the old one loses its own. If both are the same
    // record with a single reference, the other order would delete it while it is still wanted.
    if (attr)
        attr->AddRef();
    if (m_textAttr)
        m_textAttr->Release();
    m_textAttr = attr;
}

LONG CRenderTextBox::GetLineLength()
{
    RECT content;
    GetContentRect(content);
    // Lines run downwards in vertical writing, so their length is the content height there and the
    // content width otherwise.
    return IsVertical() ? content.bottom - content.top : content.right - content.left;
}

namespace {

// A range may be bounded by a glyph that sits inside a koma. The koma on the line then counts as
// the bound, since the box's own list holds the koma and not the glyph.
bool IsOrHolds(CRenderItem* item, const CRenderItem* target)
{
    if (item == target)
        return true;
    CRenderContainer* container = AsContainer(item);
    return container && container->IsKoma() && container->ContainsItem(target);
}

} // namespace

// Returns the largest measure over the children from the one that is or holds `from` to the one
// that is or holds `to`, both included. Controls are passed over. The result starts at 0, so
// negative measures do not show and a range whose start is not found gives 0; if `to` is not met,
// the walk runs to the end of the list. A startNode beyond `from` would miss the start.
template <typename Measure>
LONG CRenderTextBox::MaxOverRange(const CRenderItem* from, const CRenderItem* to, POSITION startNode, Measure measure)
{
    POSITION pos = startNode ? startNode : m_children.GetHeadPosition();
    while (pos && !IsOrHolds(m_children.GetAt(pos), from))
        m_children.GetNext(pos);
    LONG best = 0;
    while (pos) {
        CRenderItem* item = m_children.GetNext(pos);
        if (CRenderParts* parts = AsParts(item))
            best = std::max(best, static_cast<LONG>(measure(parts)));
        if (IsOrHolds(item, to))
            break;
    }
    return best;
}

namespace {

LONG Height(CRenderParts* p) { return p->m_layoutRect.bottom - p->m_layoutRect.top; }
LONG Width(CRenderParts* p) { return p->m_layoutRect.right - p->m_layoutRect.left; }

} // namespace

LONG CRenderTextBox::GetMaxAscent(const CRenderItem* from, const CRenderItem* to, POSITION startNode)
{
    return MaxOverRange(from, to, startNode, [](CRenderParts* p) {
        // A raised part reaches higher than its own ascent: with height 1000 and ascent 400 it
        // counts as 500 + 800 = 1300.
        return (p->m_partFlags & PartFlag::kRaised) ? Height(p) / 2 + 2 * p->GetAscent() : p->GetAscent();
    });
}

LONG CRenderTextBox::GetMaxDescent(const CRenderItem* from, const CRenderItem* to, POSITION startNode)
{
    return MaxOverRange(from, to, startNode, [](CRenderParts* p) {
        // For a lowered part half the height replaces the descent: height 1000 counts as 500,
        // whatever GetDescent would say.
        return (p->m_partFlags & PartFlag::kLowered) ? Height(p) / 2 : p->GetDescent();
    });
}

LONG CRenderTextBox::GetMaxExtentBeforeAxis(const CRenderItem* from, const CRenderItem* to, POSITION startNode)
{
    return MaxOverRange(from, to, startNode, [](CRenderParts* p) {
        // A lowered part adds its full width before the axis, and in the next method a raised one
        // adds it after the axis. Width 300 with an extent of 150 counts as 450.
        return p->GetExtentBeforeAxis() + ((p->m_partFlags & PartFlag::kLowered) ? Width(p) : 0);
    });
}

LONG CRenderTextBox::GetMaxExtentAfterAxis(const CRenderItem* from, const CRenderItem* to, POSITION startNode)
{
    return MaxOverRange(from, to, startNode, [](CRenderParts* p) {
        return p->GetExtentAfterAxis() + ((p->m_partFlags & PartFlag::kRaised) ? Width(p) : 0);
    });
}

CRenderTextBox* FindEnclosingTextBox(CRenderWindow* item)
{
    // The search starts at the parent, so a text box passed in finds the box around it and not
    // itself. A null item gives null. FindEnclosingBlock walks the same way but stops at a block
    // of any kind.
    for (CRenderWindow* up = item ? item->m_parent : nullptr; up; up = up->m_parent)
        if (CRenderBlock* block = AsBlock(up); block && block->IsTextBox())
            return static_cast<CRenderTextBox*>(block);
    return nullptr;
}

CRenderBlock* FindEnclosingBlock(CRenderWindow* item)
{
    for (CRenderWindow* up = item ? item->m_parent : nullptr; up; up = up->m_parent)
        if (CRenderBlock* block = AsBlock(up))
            return block;
    return nullptr;
}

// ---- set-up

void CRenderTextBox::RefreshDrawingRecords()
{
    // Without an attribute record the font, brushes and pen stay as they are.
    if (!m_textAttr)
        return;
    m_font.size = static_cast<float>(m_textAttr->fontSize);
    m_font.width = static_cast<float>(m_textAttr->fontWidth);
    // The whole style is assigned, so an italic bit (2) left by a control goes too. Weight 600
    // sets bit 1, weight 500 does not.
    m_font.style = m_textAttr->fontWeight >= 600 ? 1 : 0;
    m_font.flags = IsVertical() ? SRenderFont::kVertical : 0;
    // A text with no face of its own is set in the drawing manager's default face.
    if (m_textAttr->faceName.empty() ||
        !m_font.SetFace(m_textAttr->faceName.c_str(), static_cast<int>(m_textAttr->faceName.size())))
        m_font.SetFace(DefaultRenderFont()->face);
    m_textBrush.colour = m_textAttr->textColor;
    m_backBrush.colour = m_textAttr->textBgColor;
    // The line mode is held in both the pen and m_lineMode. The control handler and UndoControl
    // also write the two together, and new code that changes one must change the other.
    m_pen.style = m_textAttr->empLineMode;
    m_lineMode = m_textAttr->empLineMode;
    m_pen.width = static_cast<float>(m_textAttr->lineWidth);
    m_pen.colour = m_textAttr->lineColor;
}

// Controls change m_font in place and then call this, because changing the record does not by
// itself select it again.
void CRenderTextBox::ReselectFont(BOOL force)
{
    if (IRenderDrawContext* dc = GetDrawContext())
        dc->SelectFont(&m_font, force);
}

// Loads the text settings into a fresh record and puts the box at the start of its first line. A
// null object means that the box's own text object is read from the book by m_textObjectId. The
// old record is released first, so after a FALSE return the box has no attribute record and value
// controls that need one are not taken.
BOOL CRenderTextBox::LoadAttributes(const CKVFTextAtr* object, BOOL rememberFont)
{
    SetAttr(nullptr);
    CKVFHeldObject held;
    if (!object) {
        held.Load(GetBookReader(), m_textObjectId);
        object = held.As<CKVFTextAtr>();
        if (!object)
            return FALSE;
    }
    auto* attr = new CRenderTextAttr;
    // A new record starts with a count of 0. This reference becomes the box's own when the pointer
    // is stored below without SetAttr, which would count it twice. On failure, Release brings the
    // count to zero and deletes the record.
    attr->AddRef();
    if (!attr->LoadFromBook(*object, GetTextScale())) {
        attr->Release();
        return FALSE;
    }
    // `object` may point into the held object, so it must not be used after this line.
    held.Reset();
    m_textAttr = attr;
    RefreshDrawingRecords();
    if (IRenderDrawContext* dc = GetDrawContext()) {
        SRenderFont* previous = dc->SelectFont(&m_font, TRUE);
        if (rememberFont)
            m_savedFont = previous;
    }
    // The indent runs along the line and the baseline skip across it. With indent 200 and skip
    // 350, horizontal text starts at x 200, y 350 and vertical text at x 350, y 200.
    const LONG indent = m_noFirstIndent ? 0 : m_textAttr->parIndent;
    if (IsVertical()) {
        m_yOffset = indent;
        m_xOffset = m_textAttr->baseLineSkip;
    } else {
        m_xOffset = indent;
        m_yOffset = m_textAttr->baseLineSkip;
    }
    m_lineOffset = 0;
    m_lineAscent = m_lineDescent = m_lineBefore = m_lineAfter = 0;
    m_prevLineDescent = m_prevLineBefore = 0;
    return TRUE;
}

BOOL CRenderTextBox::LoadText(const CKVFTextAtr& text, DWORD textObjectId, SRatio ratio, BOOL noFirstIndent)
{
    // These fields are set before the attributes are loaded: LoadAttributes reads m_noFirstIndent
    // for the first position, and ResetLayout later needs m_textObjectId to load the same text
    // again.
    m_loadZoom = ratio;
    m_noFirstIndent = noFirstIndent ? 1 : 0;
    m_textObjectId = textObjectId;
    if (!LoadAttributes(&text, FALSE)) {
        DeletePendingItems();
        return FALSE;
    }
    return TRUE;
}

void CRenderTextBox::DeleteOpenKomas()
{
    while (CRenderKoma* koma = PopOpenKoma())
        delete koma;
}

void CRenderTextBox::DeleteHeldSpaces()
{
    while (!m_heldSpaces.IsEmpty())
        delete m_heldSpaces.RemoveHead();
}

void CRenderTextBox::DeletePendingItems()
{
    // A drop cap whose big character is still on the line has its font selected: the font
    // in force before it returns first.
    if (m_dropCapPending && m_pendingLine.Find(m_dropCapPending)) {
        m_dropCapPending->RestoreFont();
        m_dropCapPending = nullptr;
        // The spacing factor belongs to the drop cap and returns to 1 together with the font.
        m_spacingFactor = 1;
    }
    while (!m_pendingLine.IsEmpty()) {
        CRenderItem* item = m_pendingLine.RemoveHead();
        // The item now being added is taken off the list but not deleted. AddItem's caller still
        // holds it and decides from the returned status whether to delete it.
        if (item != m_addingItem)
            delete item;
    }
}

void CRenderTextBox::ResetLayout()
{
    ForgetDropCap();
    m_dropCapShift = m_dropCapDescent = 0;
    CRenderBox::ResetLayout();
    GetInnerRect(m_contentRect);
    // Pending items go before the attributes are loaded. A pending drop cap puts back an earlier
    // font as it is dropped, and the load then sets m_font and the attribute record from the book,
    // undoing what controls had changed.
    DeletePendingItems();
    LoadAttributes(nullptr, FALSE);
    ComputeColumnWidth();
    m_columnIndex = 0;
    m_lineOffset = 0;
    DeleteOpenKomas();
    DeleteHeldSpaces();
    m_recountPending = 0;
    m_fixedArea = 0;
    m_lineAscent = m_lineDescent = m_lineBefore = m_lineAfter = 0;
    m_prevLineDescent = m_prevLineBefore = 0;
    m_squeezed = 0;
    m_paragraphStart = 1;
    m_linePositions.clear();
    // Runs last, when the fields above have their starting values and would no longer overwrite
    // what it sets.
    ApplyContinuation();
}

DWORD CRenderTextBox::Draw(DWORD flags)
{
    IRenderDrawContext* dc = GetDrawContext();
    if (dc) {
        // The default font is selected first so that its face can be compared with the box's face
        // below.
        dc->SelectDefaultFont();
        const SRenderFont* defaultFont = dc->GetCurrentFont();
        dc->SelectDefaultPen();
        dc->SelectDefaultBrush();
        dc->SelectDefaultBackBrush();
        // Layout leaves the font and pen as the last control set them. Drawing has to begin again
        // from the text's own settings.
        RefreshDrawingRecords();
        m_nekaseAngle = 0;
        const SRatio zoom = GetDisplayZoom();
        // Turns layout units into pixels for the copies selected below, while m_font and m_pen
        // stay in layout units. At zoom 96/1 a size of 9000 becomes 9000 * 96 / 7200 = 120.
        const double scale = static_cast<double>(zoom.num) / (zoom.den * 7200.0);
        // The records in pixels stay current after the box has drawn (the next box selects
        // its own), so they must outlive any one box.
        static SRenderFont drawFont;
        static SRenderPen drawPen;
        static SRenderBrush drawBrush;
        static SRenderBrush drawBackBrush;
        drawFont = m_font;
        BOOL faceChanged = FALSE;
        if (defaultFont) {
            // The default font is the one in force at this point, so a face that differs from it
            // makes the selection a forced one.
            faceChanged = std::u16string_view(defaultFont->face) != std::u16string_view(m_font.face);
        }
        drawFont.size = static_cast<float>(m_font.size * scale);
        drawFont.width = static_cast<float>(m_font.width * scale);
        dc->SelectFont(&drawFont, faceChanged);
        drawPen = m_pen;
        drawPen.width = static_cast<float>(m_pen.width * scale);
        dc->SelectPen(&drawPen);
        drawBrush.colour = m_textBrush.colour;
        // The brush outlives this box and may have been changed since it was last used, so its
        // kind and image are set again along with the colour.
        drawBrush.kind = 0;
        drawBrush.image.reset();
        dc->SelectBrush(&drawBrush);
        drawBackBrush.colour = m_backBrush.colour;
        drawBackBrush.kind = 0;
        drawBackBrush.image.reset();
        dc->SelectBackBrush(&drawBackBrush);
    }
    // A line or button range left open by an earlier draw must not run on into this box. The bits
    // are cleared before the children draw, also when there is no drawing manager.
    RenderRangeState() &= ~RangeState::kTextBoxClearMask;
    return CRenderBox::Draw(flags);
}

// ---- items and controls

bool CRenderTextBox::PendingLineHasParts() const
{
    // Controls do not count: a line that holds nothing but controls is still empty, and an
    // overlong koma may be cut on it.
    for (POSITION pos = m_pendingLine.GetHeadPosition(); pos;)
        if (AsParts(m_pendingLine.GetNext(pos)))
            return true;
    return false;
}

// Entry point for items read from the text and for komas that have just been closed. Controls and
// parts go separate ways, and an item that is neither is not taken. A negative status means that
// the box can take no more.
DWORD CRenderTextBox::AddItem(CRenderItem* item)
{
    if (m_columnWidth == 0)
        ComputeColumnWidth();
    DWORD r = RenderStatus::kNotTaken;
    if (CRenderControl* control = AsControl(item))
        r = AddControlItem(control);
    else if (CRenderParts* parts = AsParts(item)) {
        // A word that alone already runs past its line is cut before its next letter rather than
        // at its end: the line takes what fits and the rest is read again from the word's begin,
        // so a long word costs what its lines hold. The letter is not taken; it is read again.
        if (m_openKoma && m_openKoma->m_komaKind == KomaKind::kWord && !m_openKoma->m_enclosingKoma &&
            m_openKoma->m_splitFlag && m_openKoma->m_children.GetCount() > 1 && !PendingLineHasParts()) {
            const DWORD cut = CloseKoma();
            // The status describes the word, but the caller will apply it to the letter. Removing
            // the accepted and squeezed bits makes the letter count as not kept: 0x3000000 becomes
            // 0x1000000. If closing the word committed no line, the letter goes on below as an
            // ordinary item.
            if ((cut & RenderStatus::kLineCommitted) || RenderStatus::IsNegative(cut))
                return cut & ~(RenderStatus::kAccepted | RenderStatus::kSqueezed);
        }
        r = AddPartsItem(parts);
    }
    // The box is full with repeats still to count: they are counted on what was laid out.
    if (RenderStatus::IsNegative(r) && m_recountPending) {
        // Cleared before the recount, so one request leads to one recount. If the recount asks for
        // a new layout, a full status of 0x80000000 becomes 0x4040000, which is no longer
        // negative: the box is laid out again, not ended.
        m_recountPending = 0;
        if (RecountFillRepeat())
            r = (r & ~(RenderStatus::kFull | RenderStatus::kLayoutAgainAfterRecount)) |
                RenderStatus::kLayoutAgainAfterRecount;
    }
    return r;
}

void CRenderTextBox::PushOpenKoma(CRenderKoma* koma)
{
    // The open komas form a stack linked through m_enclosingKoma, innermost first. An inner koma
    // takes its parent from the one around it, and gets its place on a line through that koma when
    // it is closed.
    koma->m_enclosingKoma = m_openKoma;
    if (m_openKoma)
        koma->m_parent = m_openKoma->m_parent;
    m_openKoma = koma;
}

CRenderKoma* CRenderTextBox::PopOpenKoma()
{
    CRenderKoma* koma = m_openKoma;
    if (!koma)
        return nullptr;
    m_openKoma = koma->m_enclosingKoma;
    koma->m_enclosingKoma = nullptr;
    return koma;
}

DWORD CRenderTextBox::OpenKoma(CRenderKoma* koma, CRenderControl* control)
{
    // The koma's element is its begin tag's: a line cut inside the koma is read again from there.
    if (!koma->m_sourceElement)
        koma->m_sourceElement = reinterpret_cast<SRenderElementNode*>(control->m_source);
    // The control ends here, after its source element has been read; the koma stands in the text
    // in its place. Callers must not use the control after this call.
    delete control;
    koma->AttachToBlock(this);
    koma->m_parent = this;
    PushOpenKoma(koma);
    return RenderStatus::kAccepted;
}

// Closes the innermost open koma, lays it out and hands it to AddItem. It ends in one of three
// ways: the koma is placed, it is cut and its line is committed, or it is refused and deleted.
// With no koma open, a stray end is accepted and changes nothing.
DWORD CRenderTextBox::CloseKoma()
{
    // Popped before AddItem is called below, so that the koma goes into the one around it or onto
    // the line, and not into itself.
    CRenderKoma* koma = PopOpenKoma();
    if (!koma)
        return RenderStatus::kAccepted;
    koma->Layout();
    // A koma alone at the start of a line that runs past its end (a word longer than its column)
    // is cut there; the rest is read again on the next line.
    SRenderElementNode* resume = nullptr;
    if (koma->m_splitFlag && !PendingLineHasParts() && !m_openKoma)
        resume = koma->TruncateKomaAt();
    const DWORD r = AddItem(koma);
    if (resume) {
        // Marked before the line is committed: committing may hand the koma on, or drop it with
        // the pending line when the box is full.
        koma->ReopenControls(resume);
        // The elements of the line's part of the word, from its first letter on this line.
        SRenderElementNode* first = nullptr;
        for (POSITION pos = koma->m_children.GetHeadPosition(); pos && !first;)
            if (CRenderParts* part = AsParts(koma->m_children.GetNext(pos)))
                first = part->m_sourceElement;
        const DWORD b = BreakLine(koma);
        if (static_cast<int32_t>(b) < 0) {
            // The box is full and the line went with it: what the line held is read again on
            // the next screen.
            SetSplitElement(nullptr);
            // Goes back from the element just before the cut to the first letter on the line, both
            // included, and marks them to be read again. Fence elements are left alone, and
            // without a letter on the line nothing is marked.
            for (SRenderElementNode* node = resume->previous; first && node; node = node->previous) {
                if (node->element && !(node->element->flags & RENDER_ELEMENT_FENCE))
                    node->element->flags |= RENDER_ELEMENT_PENDING;
                if (node == first)
                    break;
            }
            return b & ~RenderStatus::kKomaCut;
        }
        // The koma was taken and its line is finished, so the accepted bit gives way to the
        // committed one: 0x800000 becomes 0x1000000.
        return (r & ~RenderStatus::kAccepted) | RenderStatus::kLineCommitted;
    }
    // Placed on the line, or in the enclosing koma; a koma that is not placed is deleted.
    const DWORD result = r & ~RenderStatus::kKomaCut;
    // Nothing else owns a refused koma. A status of 0, or one with the accepted or squeezed bit,
    // means that it has been placed and must not be deleted here.
    if (result != 0 && !(result & (RenderStatus::kSqueezed | RenderStatus::kAccepted)))
        delete koma;
    return result;
}

// Works as CloseKoma does, but a ruby holds two texts, so it has two cut points and two elements
// from which reading resumes. The innermost open koma must be a ruby: the cast is not checked
// here, and RubyEnd tests the kind before it calls.
DWORD CRenderTextBox::CloseRubyKoma()
{
    auto* ruby = static_cast<CRenderKomaRuby*>(PopOpenKoma());
    ruby->Layout();
    // A ruby alone at the start of a line that still runs past its end is cut there; the rest
    // is read again on the next line.
    SRenderElementNode* baseResume = nullptr;
    SRenderElementNode* rubyResume = nullptr;
    bool cut = false;
    if (!PendingLineHasParts() && !m_openKoma) {
        CRenderWindow* baseCut = nullptr;
        CRenderWindow* rubyCut = nullptr;
        if (ruby->FindCut(baseCut, rubyCut))
            cut = ruby->CutAt(baseCut, rubyCut, baseResume, rubyResume);
    }
    const DWORD r = AddItem(ruby);
    if (cut) {
        // The elements after the cut are marked for the next line before the line is committed:
        // committing may hand the koma on, or drop it with the pending line when the box is full.
        ruby->ReopenControls(baseResume, rubyResume);
        const DWORD b = BreakLine(ruby);
        if (static_cast<int32_t>(b) < 0)
            return b & ~RenderStatus::kKomaCut;
        return (r & ~RenderStatus::kAccepted) | RenderStatus::kLineCommitted;
    }
    const DWORD result = r & ~RenderStatus::kKomaCut;
    if (result != 0 && !(result & (RenderStatus::kSqueezed | RenderStatus::kAccepted)))
        delete ruby;
    return result;
}

namespace {

// Plain controls made from a tag carry the tag's element node as their source.
SRenderElementNode* ElementNodeOf(const CRenderControl* control)
{
    return reinterpret_cast<SRenderElementNode*>(control->m_source);
}

CRenderKomaRuby* OpenRuby(CRenderKoma* koma)
{
    // The kind is tested before the cast. A null result lets the ruby handlers ignore a tag that
    // has no open ruby to belong to.
    return koma && koma->m_komaKind == KomaKind::kRuby ? static_cast<CRenderKomaRuby*>(koma) : nullptr;
}

// While a koma is open, these codes go past the handler table straight to the koma. A space inside
// a koma therefore reaches the koma's AddItem, and the box's Space handler does not see it.
bool GoesToOpenKoma(DWORD code)
{
    switch (code) {
    case KVF_TAG_RUBY_GROUP_END:
    case KVF_TAG_SUP_BEGIN:
    case KVF_TAG_SUP_END:
    case KVF_TAG_SUB_BEGIN:
    case KVF_TAG_SUB_END:
    case KVF_TAG_EMP_DOTS_BEGIN:
    case KVF_TAG_EMP_DOTS_END:
    case KVF_TAG_EMP_LINE_BEGIN:
    case KVF_TAG_EMP_LINE_END:
    case KVF_TAG_SPACE:
        return true;
    default:
        return false;
    }
}

// Valid for controls of type CRenderCtrlValue alone, so a code may use these two helpers only if
// its controls are made as that type. m_previous is where a handler leaves the value it replaced.
int32_t& ValueOf(CRenderControl* c) { return static_cast<CRenderCtrlValue*>(c)->m_value; }
int32_t& SavedOf(CRenderControl* c) { return static_cast<CRenderCtrlValue*>(c)->m_previous; }

// The attribute field a layout value control changes, or null.
int32_t* AttrField(CRenderTextAttr* a, DWORD code)
{
    // LayoutValue applies a control through this table and UndoControl takes it back through the
    // same one, so the two agree on the field. A new code also needs an entry in kKinds.
    switch (code) {
    case KVF_TAG_WORD_SPACE:
        return &a->wordSpace;
    case KVF_TAG_LETTER_SPACE:
        return &a->letterSpace;
    case KVF_TAG_BASELINE_SKIP:
        return &a->baseLineSkip;
    case KVF_TAG_LINE_SPACE:
        return &a->lineSpace;
    case KVF_TAG_PAR_INDENT:
        return &a->parIndent;
    case KVF_TAG_PAR_SKIP:
        return &a->parSkip;
    case KVF_TAG_CHAR_SPACE:
        return &a->charSpace;
    default:
        return nullptr;
    }
}

// The counterpart for the 16-bit fields, shared by ModeValue and UndoControl. Values pass through
// a 32-bit control and are narrowed when they are stored.
SHORT* ShortAttrField(CRenderTextAttr* a, DWORD code)
{
    switch (code) {
    case KVF_TAG_RUBY_ALIGN:
        return &a->rubyAlign;
    case KVF_TAG_RUBY_OVERHANG:
        return &a->rubyOverhang;
    case KVF_TAG_EMP_DOTS_POSITION:
        return &a->empDotsPosition;
    case KVF_TAG_EMP_LINE_POSITION:
        return &a->empLinePosition;
    default:
        return nullptr;
    }
}

} // namespace

// What a text box does with each kind of control item, one handler per kind. A handler keeps the
// control (on the pending line or in the open koma), drops it, or turns it into a koma.
struct TextBoxControlKinds {
    using Handler = DWORD (*)(CRenderTextBox& box, CRenderControl* control);
    struct Kind {
        DWORD code;
        Handler handler;
    };

    // A kept control stays at its place among the parts. That is how a later walk back over the
    // line or koma meets it in the right order and can undo it.
    static DWORD Keep(CRenderTextBox& box, CRenderControl* control)
    {
        if (box.m_openKoma)
            box.m_openKoma->AddItem(control);
        else
            box.m_pendingLine.AddTail(control);
        return RenderStatus::kAccepted;
    }
    // The status is the same as for a kept control, although the control is gone; the caller must
    // not touch it afterwards.
    static DWORD Drop(CRenderTextBox&, CRenderControl* control)
    {
        delete control;
        return RenderStatus::kAccepted;
    }
    // A line cannot end inside a koma, so the control is refused while one is open.
    static DWORD LineEnd(CRenderTextBox& box, CRenderControl* control)
    {
        return box.m_openKoma ? RenderStatus::kNotTaken : box.EndLine(control);
    }
    // The amount waits in the render state for the next item; the box keeps the control.
    static DWORD Space(CRenderTextBox& box, CRenderControl* control)
    {
        box.m_heldSpaces.AddTail(control);
        SetPendingSpace(static_cast<CRenderCtrlSpace*>(control));
        return RenderStatus::kAccepted;
    }
    static DWORD LayoutValue(CRenderTextBox& box, CRenderControl* control)
    {
        int32_t* field = box.m_textAttr ? AttrField(box.m_textAttr, control->m_code) : nullptr;
        if (!field)
            return RenderStatus::kNotTaken;
        // The old value is saved before it is overwritten. A letter space going from 0 to 40
        // leaves 0 in the control, and undoing the control writes 0 back.
        SavedOf(control) = *field;
        *field = ValueOf(control);
        const DWORD r = Keep(box, control);
        // At a paragraph start the position was already set from the old indent. While no part
        // stands on the line it can still be moved, so the new indent takes effect on this very
        // line.
        if (control->m_code == KVF_TAG_PAR_INDENT && box.m_paragraphStart && !box.PendingLineHasParts())
            (box.IsVertical() ? box.m_yOffset : box.m_xOffset) = box.m_textAttr->parIndent;
        return r;
    }
    static DWORD ModeValue(CRenderTextBox& box, CRenderControl* control)
    {
        SHORT* field = box.m_textAttr ? ShortAttrField(box.m_textAttr, control->m_code) : nullptr;
        if (!field)
            return RenderStatus::kNotTaken;
        SavedOf(control) = *field;
        *field = static_cast<SHORT>(ValueOf(control));
        return Keep(box, control);
    }
    static DWORD WordBegin(CRenderTextBox& box, CRenderControl* control)
    {
        // Words are not nested in other komas. Inside one the begin is dropped, and the letters go
        // straight into the koma that is open.
        if (box.m_openKoma)
            return Drop(box, control);
        return box.OpenKoma(new CRenderKomaWord, control);
    }
    static DWORD WordEnd(CRenderTextBox& box, CRenderControl* control)
    {
        delete control;
        // An open koma of another kind means that the matching begin was dropped, so there is no
        // word to close.
        if (box.m_openKoma && box.m_openKoma->m_komaKind == KomaKind::kWord)
            return box.CloseKoma();
        return RenderStatus::kAccepted;
    }
    static DWORD FontSize(CRenderTextBox& box, CRenderControl* control)
    {
        LONG size = ValueOf(control);
        // A size of 0 or less stands for the text's own size. The result is then capped at the
        // line length: size 8000 on a line of 5000 becomes 5000.
        if (size <= 0 && box.m_textAttr)
            size = box.m_textAttr->fontSize;
        size = std::min(size, box.GetLineLength());
        SavedOf(control) = static_cast<int32_t>(box.m_font.size);
        box.m_font.size = static_cast<float>(size);
        box.ReselectFont();
        return Keep(box, control);
    }
    static DWORD FontWidth(CRenderTextBox& box, CRenderControl* control)
    {
        SavedOf(control) = static_cast<int32_t>(box.m_font.width);
        box.m_font.width = static_cast<float>(ValueOf(control));
        box.ReselectFont();
        return Keep(box, control);
    }
    static DWORD FontWeight(CRenderTextBox& box, CRenderControl* control)
    {
        // The whole style is saved, not just the weight bit, which is why weight and italic
        // controls can be undone by the same code.
        SavedOf(control) = box.m_font.style;
        // Changes bit 1 and leaves the italic bit as it is: style 2 with weight 700 becomes 3.
        box.m_font.style = (box.m_font.style & ~1) | (ValueOf(control) > 400 ? 1 : 0);
        box.ReselectFont();
        return Keep(box, control);
    }
    static DWORD Italic(CRenderTextBox& box, CRenderControl* control)
    {
        SavedOf(control) = box.m_font.style;
        // Value 2 turns italics on, and another value turns them off under the same code: style 3
        // with value 0 becomes 1.
        box.m_font.style = (box.m_font.style & ~2) | (ValueOf(control) == 2 ? 2 : 0);
        box.ReselectFont();
        return Keep(box, control);
    }
    static DWORD FontFacename(CRenderTextBox& box, CRenderControl* control)
    {
        auto* face = static_cast<CRenderCtrlFontFacename*>(control);
        // The view looks into m_font.face, so the old name has to be copied into the control
        // before SetFace changes it. A control without a face leaves the face alone but still
        // records it.
        std::u16string_view old(box.m_font.face);
        face->SetPreviousFaceName(static_cast<int>(old.size() * 2), old.data());
        if (face->HasFace())
            box.m_font.SetFace(face->m_face.c_str(), static_cast<int>(face->m_face.size()));
        box.ReselectFont(TRUE);
        return Keep(box, control);
    }
    static DWORD EmpDotsCode(CRenderTextBox& box, CRenderControl* control)
    {
        auto* dots = static_cast<CRenderCtrlEmpDotsCode*>(control);
        if (box.m_textAttr) {
            // The dots record is made at first use and is deleted by the attribute record's
            // destructor. The current code and face are copied into the control before the new
            // ones replace them. SetFaceName ignores a name that is too long, and the earlier face
            // then stays.
            if (!box.m_textAttr->empDots)
                box.m_textAttr->empDots = new SRenderEmpDotsCode;
            SRenderEmpDotsCode& current = *box.m_textAttr->empDots;
            dots->m_previous.dotCode = current.dotCode;
            dots->m_previous.SetFaceName(current.faceNameBytes, current.faceName.c_str());
            current.dotCode = dots->m_code.dotCode;
            current.SetFaceName(dots->m_code.faceNameBytes, dots->m_code.faceName.c_str());
        }
        return Keep(box, control);
    }
    static DWORD EmpLineMode(CRenderTextBox& box, CRenderControl* control)
    {
        SavedOf(control) = box.m_pen.style;
        box.m_pen.style = ValueOf(control);
        box.m_lineMode = static_cast<SHORT>(ValueOf(control));
        return Keep(box, control);
    }
    static DWORD LineWidth(CRenderTextBox& box, CRenderControl* control)
    {
        SavedOf(control) = static_cast<int32_t>(box.m_pen.width);
        box.m_pen.width = static_cast<float>(ValueOf(control));
        if (IRenderDrawContext* dc = GetDrawContext())
            dc->SelectPen(&box.m_pen);
        return Keep(box, control);
    }
    // Upright and sideways glyphs exist in vertical writing only.
    static DWORD Tate(CRenderTextBox& box, CRenderControl* control)
    {
        if (!box.IsVertical())
            return Drop(box, control);
        // The flag is flipped, not cleared. A second control of this code turns vertical glyphs on
        // again, and UndoControl reverses either one with the same flip.
        box.m_font.flags ^= SRenderFont::kVertical;
        box.ReselectFont();
        return Keep(box, control);
    }
    static DWORD Nekase(CRenderTextBox& box, CRenderControl* control)
    {
        if (!box.IsVertical())
            return Drop(box, control);
        // Angles add up, so undoing the control can simply subtract its own: 90 followed by -90
        // comes back to 0.
        box.m_nekaseAngle += static_cast<CRenderCtrlAngle*>(control)->m_angle;
        box.m_font.flags ^= SRenderFont::kVertical;
        box.ReselectFont();
        return Keep(box, control);
    }
    // A paragraph end stays on the pending line even inside a koma.
    static DWORD ParagraphEnd(CRenderTextBox& box, CRenderControl* control)
    {
        box.m_pendingLine.AddTail(control);
        return RenderStatus::kAccepted;
    }
    static DWORD RubyBegin(CRenderTextBox& box, CRenderControl* control)
    {
        auto* ruby = new CRenderKomaRuby;
        ruby->m_sourceElement = ElementNodeOf(control);
        return box.OpenKoma(ruby, control);
    }
    static DWORD RubyBase(CRenderTextBox& box, CRenderControl* control)
    {
        if (CRenderKomaRuby* ruby = OpenRuby(box.m_openKoma))
            ruby->m_baseStartElement = ElementNodeOf(control);
        return Drop(box, control);
    }
    static DWORD RubyText(CRenderTextBox& box, CRenderControl* control)
    {
        if (CRenderKomaRuby* ruby = OpenRuby(box.m_openKoma)) {
            // The part number and the start element are in place before StartRubyText runs. What
            // is kept of the control is its element node, so the control itself can be dropped.
            ruby->m_rubyPart = 1;
            ruby->m_rubyStartElement = ElementNodeOf(control);
            ruby->StartRubyText();
        }
        return Drop(box, control);
    }
    static DWORD RubyEnd(CRenderTextBox& box, CRenderControl* control)
    {
        if (CRenderKomaRuby* ruby = OpenRuby(box.m_openKoma)) {
            // The end element and EndRubyText come before CloseRubyKoma, which lays the ruby out
            // and may place it, cut it or delete it.
            ruby->m_endElement = ElementNodeOf(control);
            ruby->EndRubyText();
            delete control;
            return box.CloseRubyKoma();
        }
        delete control;
        // A ruby end that finds another kind of koma open closes that koma; with none open it has
        // no effect.
        return box.m_openKoma ? box.CloseKoma() : RenderStatus::kAccepted;
    }
    static DWORD KomaBegin(CRenderTextBox& box, CRenderControl* control)
    {
        return box.OpenKoma(new CRenderKoma(KomaKind::kGroup), control);
    }
    // The box koma's begin carries the tag's parameter as its value: the frame's pen style.
    static DWORD BoxKomaBegin(CRenderTextBox& box, CRenderControl* control)
    {
        return box.OpenKoma(new CRenderKomaBox(static_cast<WORD>(ValueOf(control) & 0xFFFF)), control);
    }
    static DWORD KomaEnd(CRenderTextBox& box, CRenderControl* control)
    {
        // Both koma end codes lead here and close the innermost koma, whatever its kind.
        delete control;
        return box.CloseKoma();
    }
    static DWORD DropCapBegin(CRenderTextBox& box, CRenderControl* control)
    {
        return box.OnBeginDrawChar(static_cast<CRenderCtrlBeginDrawChar*>(control));
    }
    static DWORD DropCapEnd(CRenderTextBox& box, CRenderControl* control)
    {
        return box.OnEndDrawChar(static_cast<CRenderCtrlEndDrawChar*>(control));
    }

    // Searched in order, and a code that is not listed makes AddControlItem answer kNotTaken. The
    // decoration codes are listed although an open koma takes them first: with no koma open, Keep
    // puts them on the pending line.
    static constexpr Kind kKinds[] = {
        {KVF_TAG_LINE_END, LineEnd},
        {KVF_TAG_SPACE, Space},
        {KVF_TAG_WORD_SPACE, LayoutValue},
        {KVF_TAG_LETTER_SPACE, LayoutValue},
        {KVF_TAG_BASELINE_SKIP, LayoutValue},
        {KVF_TAG_LINE_SPACE, LayoutValue},
        {KVF_TAG_PAR_INDENT, LayoutValue},
        {KVF_TAG_PAR_SKIP, LayoutValue},
        {KVF_TAG_CHAR_SPACE, LayoutValue},
        {KVF_TAG_RUBY_ALIGN, ModeValue},
        {KVF_TAG_RUBY_OVERHANG, ModeValue},
        {KVF_TAG_EMP_DOTS_POSITION, ModeValue},
        {KVF_TAG_EMP_LINE_POSITION, ModeValue},
        {PseudoCode::kBeginWord, WordBegin},
        {PseudoCode::kEndWord, WordEnd},
        {KVF_TAG_FONT_SIZE, FontSize},
        {KVF_TAG_FONT_WIDTH, FontWidth},
        {KVF_TAG_FONT_ESCAPEMENT, Drop},
        {KVF_TAG_FONT_ORIENTATION, Drop},
        {KVF_TAG_FONT_WEIGHT, FontWeight},
        {KVF_TAG_ITALIC_BEGIN, Italic},
        {KVF_TAG_FONT_FACENAME, FontFacename},
        {KVF_TAG_EMP_DOTS_CODE, EmpDotsCode},
        {KVF_TAG_EMP_LINE_MODE, EmpLineMode},
        {KVF_TAG_LINE_WIDTH, LineWidth},
        {KVF_TAG_TATE_BEGIN, Tate},
        {KVF_TAG_NEKASE_BEGIN, Nekase},
        {KVF_TAG_PARAGRAPH_END, ParagraphEnd},
        {KVF_TAG_TEXT_COLOR, Keep},
        {KVF_TAG_TEXT_BG_COLOR, Keep},
        {KVF_TAG_PARAGRAPH_BEGIN, Keep},
        {KVF_TAG_BUTTON_BEGIN, Keep},
        {KVF_TAG_BUTTON_END, Keep},
        {KVF_TAG_RUBY_GROUP_END, Keep},
        {KVF_TAG_SUP_BEGIN, Keep},
        {KVF_TAG_SUP_END, Keep},
        {KVF_TAG_SUB_BEGIN, Keep},
        {KVF_TAG_SUB_END, Keep},
        {KVF_TAG_EMP_DOTS_BEGIN, Keep},
        {KVF_TAG_EMP_DOTS_END, Keep},
        {KVF_TAG_EMP_LINE_BEGIN, Keep},
        {KVF_TAG_EMP_LINE_END, Keep},
        {KVF_TAG_LINE_COLOR, Keep},
        {KVF_TAG_RUBY_BEGIN, RubyBegin},
        {KVF_TAG_RUBY_BASE, RubyBase},
        {KVF_TAG_RUBY_TEXT, RubyText},
        {KVF_TAG_RUBY_END, RubyEnd},
        {KVF_TAG_KOMA_BEGIN, KomaBegin},
        {KVF_TAG_BOX_KOMA_BEGIN, BoxKomaBegin},
        {KVF_TAG_KOMA_END, KomaEnd},
        {KVF_TAG_BOX_KOMA_END, KomaEnd},
        {KVF_TAG_DROP_CAP_BEGIN, DropCapBegin},
        {KVF_TAG_DROP_CAP_END, DropCapEnd},
    };

    static Handler Find(DWORD code)
    {
        for (const Kind& kind : kKinds) {
            if (kind.code == code)
                return kind.handler;
        }
        return nullptr;
    }
};

DWORD CRenderTextBox::AddControlItem(CRenderControl* control)
{
    // The owner is set before the control is passed on, so the koma or handler that receives it
    // can already reach the box.
    control->m_owner = this;
    const DWORD code = control->m_code;
    // Inside a plot every control belongs to the plot; inside another koma only the decorations.
    if (m_openKoma && (m_openKoma->m_komaKind == KomaKind::kPlot || GoesToOpenKoma(code)))
        return m_openKoma->AddItem(control);
    TextBoxControlKinds::Handler handler = TextBoxControlKinds::Find(code);
    return handler ? handler(*this, control) : RenderStatus::kNotTaken;
}

namespace {

void SetGlyphFlag(CRenderScreenBase* screen, DWORD flag, bool on)
{
    if (!screen)
        return;
    if (on)
        screen->m_glyphFlags |= flag;
    else
        screen->m_glyphFlags &= ~flag;
}

} // namespace

// Puts back what one control changed, from the value saved in it. Controls must be undone last
// first, because each saved value is the one its predecessor set. If sizes go 100, 120, 150, the
// two controls hold 100 and 120: undone from the end they lead back to 100, but in the other order
// they would leave 120. Codes without a case change nothing.
void CRenderTextBox::UndoControl(CRenderControl* control)
{
    const DWORD code = control->m_code;
    CRenderScreenBase* screen = GetScreen();
    if (int32_t* field = m_textAttr ? AttrField(m_textAttr, code) : nullptr) {
        *field = SavedOf(control);
        return;
    }
    if (SHORT* field = m_textAttr ? ShortAttrField(m_textAttr, code) : nullptr) {
        *field = static_cast<SHORT>(SavedOf(control));
        return;
    }
    switch (code) {
    case KVF_TAG_FONT_SIZE:
        m_font.size = static_cast<float>(SavedOf(control));
        ReselectFont();
        break;
    case KVF_TAG_FONT_WIDTH:
        m_font.width = static_cast<float>(SavedOf(control));
        ReselectFont();
        break;
    case KVF_TAG_FONT_WEIGHT:
    case KVF_TAG_ITALIC_BEGIN:
        m_font.style = SavedOf(control);
        ReselectFont();
        break;
    case KVF_TAG_FONT_FACENAME: {
        auto* face = static_cast<CRenderCtrlFontFacename*>(control);
        m_font.SetFace(face->m_previousFace.c_str(), static_cast<int>(face->m_previousFace.size()));
        ReselectFont(TRUE);
        break;
    }
    case KVF_TAG_EMP_LINE_MODE:
        m_pen.style = SavedOf(control);
        m_lineMode = static_cast<SHORT>(SavedOf(control));
        if (m_textAttr)
            m_textAttr->empLineMode = static_cast<SHORT>(SavedOf(control));
        break;
    case KVF_TAG_EMP_DOTS_CODE:
        if (m_textAttr && m_textAttr->empDots) {
            auto* dots = static_cast<CRenderCtrlEmpDotsCode*>(control);
            m_textAttr->empDots->dotCode = dots->m_previous.dotCode;
            m_textAttr->empDots->SetFaceName(dots->m_previous.faceNameBytes, dots->m_previous.faceName.c_str());
        }
        break;
    case KVF_TAG_BUTTON_BEGIN:
        static_cast<CRenderCtrlBeginButton*>(control)->Undo();
        break;
    case KVF_TAG_BUTTON_END:
        static_cast<CRenderCtrlEndButton*>(control)->Undo();
        break;
    case KVF_TAG_TATE_BEGIN:
        m_font.flags ^= SRenderFont::kVertical;
        // Read after the flip, so the screen's flag follows the font: it is on while the vertical
        // flag is off.
        SetGlyphFlag(screen, PartFlag::kTate, !(m_font.flags & SRenderFont::kVertical));
        ReselectFont();
        break;
    case KVF_TAG_NEKASE_BEGIN:
        m_nekaseAngle -= static_cast<CRenderCtrlAngle*>(control)->m_angle;
        m_font.flags ^= SRenderFont::kVertical;
        SetGlyphFlag(screen, PartFlag::kNekase, !(m_font.flags & SRenderFont::kVertical));
        ReselectFont();
        break;
    // Before the group's end the text was still in its ruby part, so the screen returns to that
    // part.
    case KVF_TAG_RUBY_GROUP_END:
        if (screen)
            screen->m_rubyPart = 1;
        break;
    case KVF_TAG_EMP_DOTS_BEGIN:
    case KVF_TAG_EMP_DOTS_END:
        // Undoing an end means that the dots are on again, undoing a begin that they are off.
        SetGlyphFlag(screen, PartFlag::kEmpDotsMode, code == KVF_TAG_EMP_DOTS_END);
        break;
    case KVF_TAG_LINE_WIDTH:
        m_pen.width = static_cast<float>(SavedOf(control));
        if (IRenderDrawContext* dc = GetDrawContext())
            dc->SelectPen(&m_pen);
        break;
    case KVF_TAG_SUP_BEGIN:
    case KVF_TAG_SUB_BEGIN:
        // Taking back a superscript or subscript begin: the size before it returns.
        if (IRenderDrawContext* dc = GetDrawContext(); dc && dc->GetCurrentFont()) {
            // The font changed here is the one now selected, which need not be the box's m_font.
            dc->GetCurrentFont()->size = static_cast<float>(GetSavedFontSize());
            dc->SelectFont(dc->GetCurrentFont(), FALSE);
        }
        SetGlyphFlag(screen, code == KVF_TAG_SUP_BEGIN ? PartFlag::kRaised : PartFlag::kLowered, false);
        break;
    case KVF_TAG_SUP_END:
    case KVF_TAG_SUB_END:
        // Taking back its end: the half size is in force again.
        if (IRenderDrawContext* dc = GetDrawContext(); dc && dc->GetCurrentFont()) {
            SRenderFont* font = dc->GetCurrentFont();
            // The full size is stored before it is halved: 24 is saved and 12 comes into force. A
            // following undo of the begin then finds 24 to go back to.
            SetSavedFontSize(static_cast<int>(font->size));
            font->size /= 2;
            dc->SelectFont(font, FALSE);
        }
        SetGlyphFlag(screen, code == KVF_TAG_SUP_END ? PartFlag::kRaised : PartFlag::kLowered, true);
        break;
    default:
        break;
    }
}

namespace {

// Undoes the controls inside a koma from the last child to the first, going down into inner komas
// where they stand, so the order is the reverse of how the controls were applied. A plot koma is
// not entered: it marks its own content to be read again.
void UndoKomaChildren(CRenderTextBox* box, CRenderKoma* koma)
{
    for (POSITION pos = koma->m_children.GetTailPosition(); pos;) {
        CRenderItem* item = koma->m_children.GetPrev(pos);
        if (CRenderKoma* inner = AsKoma(item); inner && inner->m_komaKind != KomaKind::kPlot)
            UndoKomaChildren(box, inner);
        else if (inner)
            static_cast<CRenderKomaPlot*>(inner)->RemarkContent();
        else if (CRenderControl* control = AsControl(item))
            box->UndoControl(control);
    }
}

// The element node an item was made from; for a koma, that of its last glyph.
SRenderElementNode* ItemNode(CRenderItem* item, bool last)
{
    CRenderParts* parts = AsParts(item);
    if (!parts)
        return nullptr;
    // A koma without a glyph falls through to its own element.
    if (CRenderKoma* koma = AsKoma(item); koma && last)
        if (CRenderCharactor* glyph = koma->GetLastGlyph())
            return glyph->m_sourceElement;
    return parts->m_sourceElement;
}

void Remark(SRenderElementNode* node)
{
    if (!node || !node->element)
        return;
    SRenderElement* element = node->element;
    // An ordinary element is marked to be read again, while for a fence element the same mark is
    // taken off.
    if (element->flags & RENDER_ELEMENT_FENCE)
        element->flags &= ~RENDER_ELEMENT_PENDING;
    else
        element->flags |= RENDER_ELEMENT_PENDING;
}

} // namespace

// Marks the elements behind the box's content to be read again. The range is found from the parts
// among the children: the first part gives its own element, which for a koma is its begin tag, and
// the last part with a node gives that of its last glyph. A box without parts marks nothing.
void CRenderTextBox::RemarkContentElements()
{
    SRenderElementNode* first = nullptr;
    SRenderElementNode* last = nullptr;
    for (POSITION pos = m_children.GetHeadPosition(); pos;) {
        CRenderItem* item = m_children.GetNext(pos);
        if (!AsParts(item))
            continue;
        if (!first)
            first = ItemNode(item, false);
        if (SRenderElementNode* node = ItemNode(item, true))
            last = node;
    }
    if (!first || !last)
        return;
    for (SRenderElementNode* node = last; node && node != first; node = node->previous) {
        Remark(node);
        // The partner is marked along with its element because it may lie outside the range walked
        // here. Remark accepts a null partner.
        Remark(node->partner);
    }
}

void CRenderTextBox::RemarkPlotKomas(CList<CRenderItem*, CRenderItem*>& list)
{
    for (POSITION pos = list.GetHeadPosition(); pos;)
        if (CRenderKoma* koma = AsKoma(list.GetNext(pos)); koma && koma->m_komaKind == KomaKind::kPlot)
            static_cast<CRenderKomaPlot*>(koma)->RemarkContent();
}

// Takes back the items of `list` from toItem, or the tail when it is null, to fromItem, both
// included and last first. removeNodes takes them off the list, and deleteItems destroys them.
// With foundPart given, the walk goes on past fromItem to report the nearest part before it. The
// result is FALSE when fromItem was asked for and not met, which is also the case when toItem is
// not in the list.
BOOL CRenderTextBox::UndoControls(CList<CRenderItem*, CRenderItem*>& list, CRenderItem* fromItem, CRenderItem* toItem,
                                  CRenderParts** foundPart, BOOL deleteItems, BOOL removeNodes)
{
    POSITION pos = list.GetTailPosition();
    if (toItem)
        while (pos && list.GetAt(pos) != toItem)
            list.GetPrev(pos);
    const bool bounded = fromItem || toItem;
    bool passedStart = false;
    while (pos) {
        // Kept because GetPrev moves `pos` on. The node can then be removed without disturbing the
        // walk.
        const POSITION here = pos;
        CRenderItem* item = list.GetPrev(pos);
        CRenderControl* control = AsControl(item);
        const bool lineMarker =
            control && (control->m_code == PseudoCode::kLineHead || control->m_code == PseudoCode::kLineTail);
        // Line head and tail markers stay untouched when a range is given, and are treated like
        // other controls when the whole list is taken back. A marker cannot serve as fromItem,
        // since the test for it is not reached.
        if (lineMarker && bounded)
            continue;
        // Past the start, items are neither removed nor deleted. For the list A, size control, B,
        // C with the range B to C, C and B are taken back, then the size control is undone unless
        // nodes are being removed, and A is reported.
        if (passedStart) {
            if (control && !removeNodes)
                UndoControl(control);
            if (!*foundPart)
                if (CRenderParts* parts = AsParts(item))
                    *foundPart = parts;
            if (*foundPart)
                return TRUE;
            continue;
        }
        if (CRenderKoma* koma = AsKoma(item); koma && koma->m_komaKind != KomaKind::kPlot)
            UndoKomaChildren(this, koma);
        else if (koma)
            static_cast<CRenderKomaPlot*>(koma)->RemarkContent();
        // Items taken off the list but not deleted are still in the caller's hands, so their
        // settings remain in force. In the other cases the control is undone before it can be
        // deleted below.
        if (control && (deleteItems || !removeNodes))
            UndoControl(control);
        if (removeNodes)
            list.RemoveAt(here);
        if (item == fromItem) {
            if (deleteItems)
                delete item;
            if (!foundPart)
                return TRUE;
            *foundPart = nullptr;
            // From here on a null *foundPart means that the search is still going on, so a value
            // left by the caller has to be cleared first.
            passedStart = true;
            continue;
        }
        if (deleteItems)
            delete item;
    }
    // Running out of items after the start still counts as success; *foundPart is then null,
    // because no part comes before the range.
    return (passedStart || !fromItem) ? TRUE : FALSE;
}
