// The canvas: its pen, fill and mode, drawings set between insertion points, children set at
// absolute positions, its timed controls, and its draw with the keep-rect scroll and highlight.
#include "render/RenderCanvas.h"

#include "bookfile/KVFHeaderFooter.h"
#include "bookfile/KVFTagCodes.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/GraphicsTypes.h"
#include "render/RenderBrush.h"
#include "render/RenderController.h"
#include "render/RenderControls.h"
#include "render/RenderDrawContext.h"
#include "render/RenderDrawings.h"
#include "render/RenderPen.h"
#include "render/RenderScreenBase.h"
#include "render/RenderState.h"
#include "render/RenderTextBox.h"
#include "render/RenderTimedControls.h"

#include <algorithm>
#include <cmath>

namespace {

// Builds a canvas from a stream of items and then draws it. Controls arriving through
// AddControlItem change the insertion point, the pen or the pending move, and drawings and blocks
// arriving through AddWindowItem are placed from that state, so the order of arrival decides the
// result. Blocks have their size rule adapted before the panel code places them. Draw selects the
// canvas's pen and fill around the drawing of its content, then applies the highlight to the
// canvas as a whole.
constexpr SHORT kRule12 = 0x12;
constexpr SHORT kRule14 = 0x14;
constexpr SHORT kRule21 = 0x21;
constexpr SHORT kRule41 = 0x41;
constexpr SHORT kRule22 = 0x22;
constexpr SHORT kRule44 = 0x44;

LONG ScaledBy(LONG value, SRatio scale) { return scale.den ? MulDiv(value, scale.num, scale.den) : value; }

} // namespace

// With a width of 1000, bounds from 900 to 1100 give a shift of -100. Bounds from -50 to 1200
// stick out on both sides and give +50, so a button too large for the canvas shows its leading
// edge.
POINT ComputeKeepRectShift(const RECT& b, LONG width, LONG height)
{
    POINT shift{0, 0};
    if (b.left < 0)
        shift.x = -b.left;
    else if (b.right > width)
        shift.x = -(b.right - width);
    if (b.top < 0)
        shift.y = -b.top;
    else if (b.bottom > height)
        shift.y = -(b.bottom - height);
    return shift;
}

CRenderCanvas::CRenderCanvas(WORD direction) : CRenderContentsPanel(direction, BlockKind::kCanvas)
{
    m_active = 0;
    m_noFit = TRUE;
}

BOOL CRenderCanvas::LoadCanvas(const CKVFObject* object, SRatio zoom, const RECT* parentRect)
{
    // The zoom and pen are set before the book object is read, so the load starts from these
    // values and not from those of an earlier load.
    m_canvasZoom = zoom;
    m_penStyle = 16;
    m_penColour = 0xFF000000;
    m_penWidth = static_cast<float>(MulDiv(1, zoom.num, zoom.den ? zoom.den : 1) * 7200);
    m_fillColour = 0x00FFFFFF;
    const BOOL loaded = LoadFromBookObject(object, zoom, parentRect);
    // AdaptChildRule leaves children alone under any other rule, so the canvas is held to one of
    // the two it handles.
    if (m_attr.ruleCode != kRule22 && m_attr.ruleCode != kRule44)
        m_attr.ruleCode = kRule44;
    if (object && object->m_type == KVF_TYPE_CANVAS)
        m_mode = static_cast<const CKVFCanvas*>(object)->m_modeWord;
    return loaded;
}

WORD CRenderCanvas::GetMode() const
{
    // kFromScreen has every bit set, so testing flags on m_mode itself would find them all; flag
    // tests have to go through this method. Without a screen the result is 2, which is
    // kFirstReadingOnly.
    if (m_mode != CanvasMode::kFromScreen)
        return m_mode;
    const CRenderScreenBase* screen = GetScreen();
    return static_cast<WORD>(screen ? screen->GetShowOrderOptions() : 2);
}

float CRenderCanvas::GetDevicePenWidth() const
{
    const SRatio display = GetDisplayZoom();
    // A zoom with a zero denominator counts as 1 here and below, which avoids a division by zero.
    const double canvasZoom = m_canvasZoom.den ? static_cast<double>(m_canvasZoom.num) / m_canvasZoom.den : 1.0;
    const double displayZoom = display.den ? static_cast<double>(display.num) / display.den : 1.0;
    return static_cast<float>(m_penWidth / 7200.0 * canvasZoom * displayZoom);
}

POINT CRenderCanvas::InsertionPoint() const
{
    const RECT& r = m_layoutRect;
    // In vertical writing x is counted leftwards from the right edge: with a rect from 100 to 500
    // and an x offset of 50, the point is at 150 in horizontal writing and at 450 in vertical.
    return IsVertical() ? POINT{r.right - m_xOffset, r.top + m_yOffset} : POINT{r.left + m_xOffset, r.top + m_yOffset};
}

// On entry the drawing's right and bottom hold a target point, not an extent, and the call
// overwrites them with the real rect. It can therefore run only once for a drawing.
DWORD CRenderCanvas::PlaceDrawing(CRenderDrawing* drawing)
{
    const POINT before = InsertionPoint();
    SetInlinePos(drawing->m_layoutRect.right);
    SetProgressPos(drawing->m_layoutRect.bottom);
    const POINT after = InsertionPoint();
    // The target may lie on any side of the old point, so the corners are sorted to give a proper
    // rect.
    const RECT rect{std::min(before.x, after.x), std::min(before.y, after.y), std::max(before.x, after.x),
                    std::max(before.y, after.y)};
    drawing->SetLayoutRect(rect);
    drawing->SetHitRect(rect);
    // Sorting loses which way the line runs, so two bits keep it: 1 for leftward or straight, 2
    // for downward. A line from (100,100) to (50,200) gets the rect (50,100)-(100,200) and
    // direction 3.
    if (drawing->m_drawingKind == DrawingKind::kLineTo)
        static_cast<CRenderLineTo*>(drawing)->m_direction =
            (after.x <= before.x ? 1 : 0) | (after.y > before.y ? 2 : 0);
    drawing->m_parent = this;
    return RenderStatus::kDone;
}

DWORD CRenderCanvas::AddWindowItem(CRenderWindow* item)
{
    DWORD result;
    if (item->IsDrawing()) {
        PlaceDrawing(static_cast<CRenderDrawing*>(item));
        result = CRenderContainer::AddItem(item);
    } else if (CRenderParts* parts = AsParts(item)) {
        result = AddPartsItem(parts);
    } else {
        return RenderStatus::kNotTaken;
    }
    CRenderBlock* block = AsBlock(item);
    // The move applies only to a block that was really placed; its size from that placement is
    // kept and only its position changes.
    if (result == RenderStatus::kDone && block && TakesNextObject()) {
        // Recording the block also uses up the move, since TakesNextObject then refuses the
        // objects that follow.
        m_pendingMove->m_block = block;
        const RECT& c = m_layoutRect;
        const RECT& r = block->m_layoutRect;
        const LONG w = r.right - r.left;
        const LONG h = r.bottom - r.top;
        // In vertical writing the start is measured to the block's right side, so its width comes
        // off as well: right edge 1000, start 100 and width 200 give a block from 700 to 900.
        const LONG left = IsVertical() ? c.right - m_pendingMove->m_startX - w : c.left + m_pendingMove->m_startX;
        const LONG top = c.top + m_pendingMove->m_startY;
        const RECT moved{left, top, left + w, top + h};
        block->SetLayoutRect(moved);
        block->SetHitRect(moved);
        block->m_active = 0;
    }
    return result;
}

bool CRenderCanvas::TakesNextObject()
{
    if (!m_pendingMove)
        return false;
    // The control may have gone with a reset of the canvas; only one still kept here counts.
    bool kept = false;
    // The pointer is only compared, not followed, until it has been found among the children.
    for (POSITION pos = m_children.GetHeadPosition(); pos && !kept;)
        kept = m_children.GetNext(pos) == m_pendingMove;
    if (!kept) {
        m_pendingMove = nullptr;
        return false;
    }
    // A move takes a single target, either a block or a pop-up.
    return !m_pendingMove->m_block && !m_pendingMove->m_popup;
}

// The persistent flag wins: mode 0x3 drops nothing, while 0x2 drops when the page state is 0.
// Without a controller nothing is dropped.
bool CRenderCanvas::DropsTimedControls() const
{
    const WORD mode = GetMode();
    if (mode & CanvasMode::kPersistent)
        return false;
    const IRenderController* controller = GetReaderController();
    return (mode & CanvasMode::kFirstReadingOnly) && controller && controller->GetPageState() == 0;
}

// The flag pointer leads into the control itself, so it dies with it. The result is kAccepted
// whether the control was kept or deleted, so callers must not touch the control afterwards.
DWORD CRenderCanvas::TakeTimedControl(CRenderControl* control, int32_t* persistent)
{
    if (GetMode() & CanvasMode::kPersistent) {
        *persistent = 1;
    } else if (DropsTimedControls()) {
        delete control;
        return RenderStatus::kAccepted;
    }
    CRenderContainer::AddItem(control);
    return RenderStatus::kAccepted;
}

// Ownership passes to the canvas on every path: the control is either appended to the children or
// deleted, and the caller gets kAccepted both ways.
DWORD CRenderCanvas::AddControlItem(CRenderControl* control)
{
    control->m_owner = this;
    // The casts below are unchecked, so a control's code has to match its actual class.
    switch (control->m_code) {
    case PseudoCode::kPopupWin:
        if (TakesNextObject()) {
            auto* popup = static_cast<CRenderCtrlPopupWin*>(control);
            m_pendingMove->m_popup = popup;
            // Unlike a block, a pop-up has no width taken off in vertical writing; its x is the
            // start point itself.
            popup->m_x = IsVertical() ? m_layoutRect.right - m_pendingMove->m_startX
                                      : m_layoutRect.left + m_pendingMove->m_startX;
            popup->m_y = m_layoutRect.top + m_pendingMove->m_startY;
            popup->m_active = 0;
        }
        break;
    case KVF_TAG_VIEW_POINT:
        static_cast<CRenderCtrlViewPoint*>(control)->m_rect = m_layoutRect;
        break;
    case KVF_TAG_PARAGRAPH_BEGIN:
        return TakeTimedControl(control, &static_cast<CRenderCtrlSound*>(control)->m_persistent);
    case KVF_TAG_WAIT: {
        auto* wait = static_cast<CRenderCtrlWait*>(control);
        // The flag serves one wait only: it is cleared by the first wait that arrives, even if the
        // parent or the mode kept the time-out from being set.
        if (m_fullSize) {
            const CRenderBlock* parent = AsBlock(m_parent);
            if (parent && parent->m_blockKind == BlockKind::kContentsPanel && (GetMode() & CanvasMode::kWaitTimeOut))
                wait->m_timeOut = 1;
            m_fullSize = FALSE;
        }
        return TakeTimedControl(control, &wait->m_persistent);
    }
    case KVF_TAG_SOUND_STOP:
    case KVF_TAG_LINE_COLOR:
    case KVF_TAG_FILL_COLOR:
        break;
    case KVF_TAG_MOVE_OBJECT: {
        // A move that would be dropped is marked suppressed but not deleted, so the next block or
        // pop-up is still set at its start position.
        auto* move = static_cast<CRenderCtrlMoveObj*>(control);
        m_pendingMove = move;
        if (GetMode() & CanvasMode::kPersistent)
            move->m_persistent = 1;
        else if (DropsTimedControls())
            move->m_suppressed = 1;
        break;
    }
    case KVF_TAG_LINE_WIDTH: {
        const double zoom = m_canvasZoom.den ? static_cast<double>(m_canvasZoom.num) / m_canvasZoom.den : 1.0;
        m_penWidth = static_cast<float>(static_cast<CRenderCtrlValue*>(control)->m_value * zoom);
        break;
    }
    case KVF_TAG_LINE_MODE:
        m_penStyle = static_cast<SHORT>(static_cast<CRenderCtrlValue*>(control)->m_value);
        break;
    // The effect is entirely in the two offsets, from which the next drawing starts, so the
    // control is not kept.
    case KVF_TAG_MOVE_TO: {
        auto* moveTo = static_cast<CRenderCtrlMoveTo*>(control);
        SetInlinePos(moveTo->m_x);
        SetProgressPos(moveTo->m_y);
        delete control;
        return RenderStatus::kAccepted;
    }
    default:
        // Accepted but not kept: the canvas owns it now.
        delete control;
        return RenderStatus::kAccepted;
    }
    CRenderContainer::AddItem(control);
    return RenderStatus::kAccepted;
}

// Under kRule22 the sizes that the child's rule covers are multiplied by the text scale: at 3/2 a
// kRule14 child 200 wide becomes kRule12 and 300 wide, its height unchanged. Under kRule44 the
// laid-out size is the natural size, whatever the child's rule. As the code is converted along
// with the size, a second call does not scale again.
void CRenderCanvas::AdaptChildRule(CRenderBlock* child)
{
    CRenderBlockAttr& a = child->m_attr;
    const SHORT own = m_attr.ruleCode;
    if (own != kRule22 && own != kRule44)
        return;
    const SRatio scale = GetTextScale();
    const bool scaled = own == kRule22;
    switch (a.ruleCode) {
    case kRule14:
        a.ruleCode = kRule12;
        if (scaled)
            a.laidOutWidth = ScaledBy(a.laidOutWidth, scale);
        break;
    case kRule41:
        a.ruleCode = kRule21;
        if (scaled)
            a.laidOutHeight = ScaledBy(a.laidOutHeight, scale);
        break;
    case kRule44:
        a.ruleCode = kRule22;
        if (scaled) {
            a.laidOutWidth = ScaledBy(a.laidOutWidth, scale);
            a.laidOutHeight = ScaledBy(a.laidOutHeight, scale);
        }
        break;
    default:
        break;
    }
    if (!scaled) {
        a.laidOutWidth = a.naturalWidth;
        a.laidOutHeight = a.naturalHeight;
    }
}

DWORD CRenderCanvas::PlaceTextBlock(CRenderBlock* child)
{
    // This has to come before the placement, because ComputeChildRect reads the adapted rule and
    // laid-out size.
    AdaptChildRule(child);
    return CRenderContentsPanel::PlaceTextBlock(child);
}

DWORD CRenderCanvas::PlaceBoxBlock(CRenderBlock* child)
{
    AdaptChildRule(child);
    return CRenderContentsPanel::PlaceBoxBlock(child);
}

// The rect starts at the insertion point, and one side is fixed by the rule while the other stays
// open. For a canvas (100,100)-(500,400) with offsets 50 and 20, a kRule12 child 300 wide and a
// parent content bottom of 900, the horizontal result is (150,120)-(450,900). Under other rules
// the rect ends at the canvas's own far edges and the laid-out size is not used.
void CRenderCanvas::ComputeChildRect(CRenderBlock* child, RECT& r)
{
    const RECT& c = m_layoutRect;
    // Starting from the canvas's rect makes the comparisons below fall back to its own edges when
    // the parent is no block.
    RECT p = c;
    if (CRenderBlock* parent = AsBlock(m_parent))
        parent->GetContentRect(p);
    const LONG w = child->m_attr.laidOutWidth;
    const LONG h = child->m_attr.laidOutHeight;
    const SHORT rule = child->m_attr.ruleCode;
    const bool acrossWidth = rule == kRule12 || rule == kRule14;
    const bool acrossHeight = rule == kRule21 || rule == kRule41;
    if (!IsVertical()) {
        r.left = c.left + m_xOffset;
        r.top = c.top + m_yOffset;
        if (acrossWidth) {
            r.right = r.left + w;
            r.bottom = std::max(c.bottom, p.bottom);
        } else if (acrossHeight) {
            r.bottom = r.top + h;
            r.right = std::max(c.right, p.right);
        } else {
            r.right = c.right;
            r.bottom = c.bottom;
        }
    } else {
        r.top = c.top + m_yOffset;
        r.right = c.right - m_xOffset;
        if (acrossWidth) {
            r.left = r.right - w;
            r.bottom = std::max(c.bottom, p.bottom);
        } else if (acrossHeight) {
            r.bottom = r.top + h;
            r.left = std::min(c.left, p.left);
        } else {
            r.left = c.left;
            r.bottom = c.bottom;
        }
    }
    if (child->IsTextBox())
        static_cast<CRenderTextBox*>(child)->m_fixedArea = 1;
}

DWORD CRenderCanvas::SetChildAtCandidate(CRenderBlock* parent, const RECT& candidate, CRenderBlock* child)
{
    child->SetLayoutRect(candidate);
    child->SetHitRect(candidate);
    // The qualified call appends the child directly; an AddItem override of the parent does not
    // run and cannot place the child a second time.
    return parent->CRenderContainer::AddItem(child);
}

DWORD CRenderCanvas::PlaceChildInRect(RECT& candidate, CRenderBlock* child)
{
    return SetChildAtCandidate(this, candidate, child);
}

// Only the axis along which lines advance is cut; the offset within the line is left out of
// account.
void CRenderCanvas::GetFreeRect(RECT& rect)
{
    rect = m_layoutRect;
    if (IsVertical())
        rect.right -= m_xOffset;
    else
        rect.top += m_yOffset;
}

CRenderWindow* CRenderCanvas::HitTest(POINT point, int) { return PtInRect(&m_hitRect, point) ? this : nullptr; }

void CRenderCanvas::ScrollToFocusedButton()
{
    const IRenderController* controller = GetReaderController();
    RECT bounds;
    // The bounds are uninitialised until the controller reports success, so they may be read only
    // after this test.
    if (!controller || !controller->GetFocusedButtonBounds(this, bounds))
        return;
    const POINT shift = ComputeKeepRectShift(bounds, m_attr.naturalWidth, m_attr.naturalHeight);
    if (shift.x == 0 && shift.y == 0)
        return;
    RECT moved = m_layoutRect;
    OffsetRect(&moved, shift.x, shift.y);
    SetLayoutRect(moved);
}

DWORD CRenderCanvas::Draw(DWORD flags)
{
    IRenderDrawContext* context = GetDrawContext();
    SRenderPen pen;
    pen.colour = m_penColour;
    pen.width = GetDevicePenWidth();
    pen.style = m_penStyle;
    SRenderBrush brush;
    brush.colour = m_fillColour;
    brush.kind = static_cast<WORD>(m_fillKind);
    brush.image = m_fillTexture;
    SRenderPen* oldPen = nullptr;
    SRenderBrush* oldBrush = nullptr;
    if (context) {
        // Both are locals passed by address, so the previous pen and brush have to be selected
        // again before this call returns.
        oldPen = context->SelectPen(&pen);
        oldBrush = context->SelectBrush(&brush);
    }
    // The shift has to come before the content is drawn to show in this same draw.
    if (m_keepRect)
        ScrollToFocusedButton();

    // Highlighting is switched off while the content draws; otherwise glyphs would highlight
    // themselves and the area would then be treated again as a whole below.
    const bool highlighted = GetHighlightMode() > 0;
    if (highlighted)
        SetHighlightMode(-1);
    const DWORD result = CRenderBlock::Draw(flags);
    if (highlighted)
        SetHighlightMode(1);

    bool startedHighlight = false;
    // With no highlight running, an end flag opens one here; startedHighlight then keeps the same
    // flag from closing it again further down.
    if (GetHighlightMode() <= 0 && (m_partFlags & PartFlag::kHighlightEnd)) {
        SetHighlightMode(1);
        startedHighlight = true;
    }
    gfx::Bitmap* target = GetDrawTarget(this);
    if (GetHighlightMode() > 0 && context && target) {
        gfx::RectF area;
        LayoutRectToPixels(m_hitRect, area);
        // Rounded up so that a partly covered last pixel is included: a width of 10.2 becomes 11.
        area.width = std::ceil(area.width);
        area.height = std::ceil(area.height);
        // Drawn from a copy: the area is read and written by the same call.
        const std::unique_ptr<gfx::Bitmap> copy = target->Clone();
        if (copy)
            context->DrawImage(target, copy.get(), area, area, TRUE);
        // The mode is updated even when the copy could not be made, so the highlight does not run
        // on into later items.
        if ((m_partFlags & PartFlag::kHighlightOff) || ((m_partFlags & PartFlag::kHighlightEnd) && !startedHighlight))
            SetHighlightMode(-1);
    }
    if (context) {
        context->SelectBrush(oldBrush);
        context->SelectPen(oldPen);
    }
    return result;
}
