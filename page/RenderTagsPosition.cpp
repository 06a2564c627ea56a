// Tag handlers of positions, panes, ruled lines and drawing: they move the insertion position of
// the current block, split a block into panes, make ruled lines, and build the pen, fill, pen
// position, shape, moving-object and view-point items of canvases. Gaps and rules grow with the
// damped text scales, so that they widen more slowly than the text when the reader enlarges it.
#include "bookfile/KVFTagCodes.h"
#include "page/RenderScreen.h"
#include "page/RenderTagConventions.h"
#include "page/RenderTagHandlers.h"
#include "platform/ByteOrder.h"
#include "render/RenderContainer.h"
#include "render/RenderControls.h"
#include "render/RenderDrawings.h"
#include "render/RenderState.h"
#include "render/RenderStatus.h"
#include "render/RenderTimedControls.h"

namespace {

SRatio Damped10()
{
    SRatio scale;
    return GetDampedTextScale10(scale);
}

SRatio Damped5()
{
    SRatio scale;
    return GetDampedTextScale5(scale);
}

SHORT RecordSigned(const BYTE* bytes, size_t offset) { return static_cast<SHORT>(LoadLE16(bytes + offset)); }

// Whether the screen's current container writes horizontally.
bool CurrentContainerHorizontal(CRenderScreen& screen)
{
    const CRenderBlock* container = AsBlock(screen.m_currentContainer);
    return container != nullptr && container->GetDirection() == WritingDirection::kHorizontal;
}

DWORD AdvanceAcrossLines(CRenderScreen& screen, SRenderElement& element)
{
    CRenderBlock* block = screen.GetInsertionBlock();
    if (block == nullptr) {
        return RenderError::kNoContainer;
    }
    const SRatio damped = Damped10();
    block->AdvanceProgress(TagLength(TagParamSigned(element), damped));
    if (GetLayoutStatus() == LayoutStatus::kPanelFull) {
        // The panel has no room left: the rest of the advance is carried to the next screen.
        const bool horizontal = CurrentContainerHorizontal(screen);
        const LONG position = horizontal ? block->m_yOffset : block->m_xOffset;
        CRenderBlock* container = AsBlock(screen.m_currentContainer);
        const LONG used = container != nullptr ? container->GetUsedExtent(false) : 0;
        screen.m_carriedProgressAdvance = MulDiv(position - used, damped.den, damped.num);
        SetLayoutStatus(LayoutStatus::kNone);
    }
    if (block->m_blockKind == BlockKind::kContentsPanel) {
        screen.m_progressAdvanceSet = 1;
    }
    return RenderStatus::kDone;
}

DWORD AdvanceAlongLine(CRenderScreen& screen, SRenderElement& element)
{
    CRenderBlock* block = screen.GetInsertionBlock();
    if (block == nullptr) {
        return RenderError::kNoContainer;
    }
    const SRatio damped = Damped10();
    block->AdvanceInline(TagLength(TagParamSigned(element), damped));
    if (block->m_blockKind == BlockKind::kContentsPanel) {
        const LONG position = CurrentContainerHorizontal(screen) ? block->m_xOffset : block->m_yOffset;
        screen.m_carriedInlineAdvance = MulDiv(position, damped.den, damped.num);
        screen.m_inlineAdvanceSet = 1;
    }
    return RenderStatus::kDone;
}

DWORD MoveBesideLastBlock(CRenderScreen& screen, SRenderElement& element)
{
    CRenderBlock* block = screen.GetInsertionBlock();
    if (block == nullptr) {
        return RenderError::kNoContainer;
    }
    block->MoveBesideLastBlock(TagParamSigned(element));
    return RenderStatus::kDone;
}

DWORD NewLineAfterContent(CRenderScreen& screen, SRenderElement&)
{
    if (CRenderBlock* block = screen.GetInsertionBlock()) {
        block->AdvancePastContent();
    }
    return RenderStatus::kDone;
}

// Record: pane count, gap, separator mode, separator width (16 bits each), book colour.
DWORD Panes(CRenderScreen& screen, SRenderElement& element)
{
    CRenderBlock* block = screen.GetInsertionBlock();
    if (block == nullptr) {
        return RenderError::kNoContainer;
    }
    const BYTE* record = TagParamBytes(element);
    if (record == nullptr) {
        return RenderError::kBadObject;
    }
    const SRatio damped = Damped5();
    const DWORD status =
        block->SetPanes(RecordSigned(record, 0), TagLength(RecordSigned(record, 2), damped), RecordSigned(record, 4),
                        TagLength(RecordSigned(record, 6), damped), TagRecordColour(record + 8));
    if (block->m_blockKind == BlockKind::kContentsPanel) {
        // The next screen sets the same panes again.
        screen.m_carriedRuleControl = status == RenderStatus::kDone ? &element : nullptr;
        screen.m_ruleCarry = 1;
    }
    screen.m_carriedInlineAdvance = 0;
    screen.m_carriedProgressAdvance = 0;
    return status;
}

// Record: length, pen style, width (16 bits each), book colour.
DWORD RuledLine(CRenderScreen& screen, SRenderElement& element)
{
    const BYTE* record = TagParamBytes(element);
    if (record == nullptr) {
        return RenderError::kBadObject;
    }
    if (screen.m_currentContainer == nullptr) {
        return RenderError::kNoCurrentContainer;
    }
    auto* control = NewTagItem<CRenderCtrlRuledLine>(element.value);
    if (control == nullptr) {
        return RenderError::kOutOfMemory;
    }
    const SRatio damped = Damped10();
    control->m_length = TagLength(RecordSigned(record, 0), damped);
    control->m_style = LoadLE16(record + 2);
    control->m_width = TagLength(RecordSigned(record, 4), damped);
    control->m_colour = TagRecordColour(record + 6);
    const DWORD status = screen.m_currentContainer->AddItem(control);
    if (status != RenderStatus::kDone) {
        delete control;
        return status;
    }
    // The block that keeps the line's place reads back to this tag.
    if (CRenderBlock* filler = control->m_filler; filler != nullptr && filler->m_blockKind == BlockKind::kFiller) {
        filler->m_sourceElement = element.node;
        filler->m_sourceId = element.value;
    }
    return RenderStatus::kDone;
}

DWORD ViewPoint(CRenderScreen& screen, SRenderElement& element)
{
    const SRatio scale = GetTextScale();
    const STagPair point = TagParamPair(element);
    return AddNewTagItem<CRenderCtrlViewPoint>(screen, ULONG_PTR{0}, TagScaledThenFactor(point.x, scale),
                                               TagScaledThenFactor(point.y, scale), RECT{});
}

// Record: four unsigned 16-bit coordinates, a signed step count and 4 bytes not read here.
DWORD MoveObject(CRenderScreen& screen, SRenderElement& element)
{
    const BYTE* record = TagParamBytes(element);
    if (record == nullptr) {
        return RenderError::kBadObject;
    }
    CRenderBlock* block = screen.GetInsertionBlock();
    if (block == nullptr) {
        return RenderError::kNoCurrentContainer;
    }
    const SRatio scale = GetTextScale();
    LONG v[4];
    for (int i = 0; i < 4; ++i) {
        v[i] = TagLength(LoadLE16(record + 2 * i), scale);
    }
    // The record gives coordinates along and across the line: in vertical writing they swap.
    const bool horizontal = block->GetDirection() == WritingDirection::kHorizontal;
    const POINT start = horizontal ? POINT{v[0], v[1]} : POINT{v[1], v[0]};
    const POINT end = horizontal ? POINT{v[2], v[3]} : POINT{v[3], v[2]};
    auto* control = NewTagItem<CRenderCtrlMoveObj>(ULONG_PTR{0}, start, end);
    if (control == nullptr) {
        return RenderError::kOutOfMemory;
    }
    control->SetStepCount(RecordSigned(record, 8));
    return AddTagItem(screen, control);
}

DWORD LineWidth(CRenderScreen& screen, SRenderElement& element)
{
    return AddNewTagItem<CRenderCtrlLineWidth>(screen, element.value, TagUnscaledLength(TagParamSigned(element)));
}

template <class T>
DWORD ColourControl(CRenderScreen& screen, SRenderElement& element)
{
    return AddNewTagItem<T>(screen, element.value, TagParamColour(element));
}

DWORD LineMode(CRenderScreen& screen, SRenderElement& element)
{
    return AddNewTagItem<CRenderCtrlLineMode>(screen, element.value, TagParamSigned(element));
}

DWORD MoveTo(CRenderScreen& screen, SRenderElement& element)
{
    const SRatio scale = GetTextScale();
    const STagPair point = TagParamPair(element);
    return AddNewTagItem<CRenderCtrlMoveTo>(screen, element.value, TagScaledThenFactor(point.x, scale),
                                            TagScaledThenFactor(point.y, scale));
}

// Lines, boxes and ellipses take their extent from the pair; the canvas places them at its pen.
template <class T>
DWORD Drawing(CRenderScreen& screen, SRenderElement& element)
{
    auto* drawing = NewTagItem<T>();
    if (drawing == nullptr) {
        return RenderError::kOutOfMemory;
    }
    const SRatio scale = GetTextScale();
    const STagPair extent = TagParamPair(element);
    drawing->SetExtent(TagLength(extent.x, scale), TagLength(extent.y, scale));
    drawing->m_sourceId = element.value;
    return AddTagItem(screen, drawing);
}

constexpr SRenderTagHandlerEntry kHandlers[] = {
    {KVF_TAG_ADVANCE_ACROSS_LINES, AdvanceAcrossLines},
    {KVF_TAG_ADVANCE_ALONG_LINE, AdvanceAlongLine},
    {KVF_TAG_MOVE_BESIDE_BLOCK, MoveBesideLastBlock},
    {KVF_TAG_NEW_LINE_AFTER_CONTENT, NewLineAfterContent},
    {KVF_TAG_PANES, Panes},
    {KVF_TAG_VIEW_POINT, ViewPoint},
    {KVF_TAG_RULED_LINE, RuledLine},
    {KVF_TAG_MOVE_OBJECT, MoveObject},
    {KVF_TAG_LINE_WIDTH, LineWidth},
    {KVF_TAG_LINE_COLOR, ColourControl<CRenderCtrlLineColor>},
    {KVF_TAG_FILL_COLOR, ColourControl<CRenderCtrlFillColor>},
    {KVF_TAG_LINE_MODE, LineMode},
    {KVF_TAG_MOVE_TO, MoveTo},
    {KVF_TAG_LINE_TO, Drawing<CRenderLineTo>},
    {KVF_TAG_DRAW_BOX, Drawing<CRenderDrawBox>},
    {KVF_TAG_DRAW_ELLIPSE, Drawing<CRenderDrawEllipse>},
};

} // namespace

SRenderTagHandlerTable PositionTagHandlers() { return {kHandlers, std::size(kHandlers)}; }
