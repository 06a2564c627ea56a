// Tag handlers of komas, ruby, emphasis dots and glyphs, and the screen's handling of character
// elements: each character becomes a glyph placed in the insertion text box, and the komas that
// group glyphs (yokomoji, gaiji, auto-spacing, plots, emphasis dots) are opened and closed here.
// The komas that the text box opens itself (ruby, box, plain group, Latin word) only need their
// plain controls.
//
// A plot is laid out in a synthetic block object that stands in for the plot's container while
// the plot's content is placed. The open-object entry of type KVF_TAG_PLOT or KVF_TAG_PLOT_TEXT owns that block:
// CloseInlineObject deletes it, and so must the screen whenever it drops such an entry.
#include "page/RenderPaginator.h"
#include "page/RenderScreen.h"
#include "page/RenderTagConventions.h"
#include "page/RenderTagHandlers.h"
#include "page/RenderTagsInsertion.h"

#include "bookfile/KVFBlock.h"
#include "bookfile/KVFTag.h"
#include "platform/ByteOrder.h"
#include "render/RenderContentsPanel.h"
#include "render/RenderControls.h"
#include "render/RenderDrawContext.h"
#include "render/RenderFont.h"
#include "render/RenderKoma.h"
#include "render/RenderKomaAutoSpacing.h"
#include "render/RenderKomaGaiji.h"
#include "render/RenderKomaPlot.h"
#include "render/RenderKomaRuby.h"
#include "render/RenderState.h"
#include "render/RenderStatus.h"

#include <memory>

namespace {

// The pending flags that only the next glyph or koma takes.
constexpr DWORD kOneGlyphFlags = PartFlag::kEmpLineStart | PartFlag::kButtonStart | PartFlag::kLineFirst;

constexpr WORD kPlotRuleCode = 0x22;
constexpr WORD kVerticalPlotTextRule = 0x21;
constexpr WORD kHorizontalPlotTextRule = 0x12;

CRenderKoma* InnermostKoma(const CRenderTextBox* box) { return box ? box->m_openKoma : nullptr; }

bool IsInnermost(const CRenderTextBox* box, int32_t komaKind)
{
    const CRenderKoma* koma = InnermostKoma(box);
    return koma && koma->m_komaKind == komaKind;
}

// A koma opened by a tag: attached to the text box, which is its parent, and pushed on its open
// komas so that the glyphs that follow go into it.
void OpenKoma(CRenderTextBox* box, CRenderKoma* koma, const SRenderElement& element)
{
    koma->AttachToBlock(box);
    koma->m_parent = box;
    koma->m_sourceElement = element.node;
    koma->m_sourceId = element.value;
    box->PushOpenKoma(koma);
}

// A closed koma goes to the current container; one it does not take is deleted.
DWORD AddClosedKoma(CRenderScreen& screen, CRenderKoma* koma)
{
    bool kept = false;
    const DWORD status = tags::AddPartsToContainer(screen, koma, kept);
    if (!kept)
        delete koma;
    return status;
}

// The screen's bookkeeping for a glyph or koma the container took.
void NotePlaced(CRenderScreen& screen, CRenderParts* parts, bool collect)
{
    if (!screen.m_firstItem && screen.m_currentContainer == static_cast<CRenderContainer*>(screen.m_contentsPanel))
        screen.m_firstItem = parts;
    screen.m_lastItem = parts;
    if (collect)
        screen.CollectGlyph(parts);
}

// The emphasis-dot placement of a glyph (or a closed gaiji koma), which it always takes over:
// on any path where the glyph is not placed it has been deleted. `placed` says whether it was.
DWORD PlaceWithEmphasisDot(CRenderScreen& screen, CRenderParts* glyph, bool& placed)
{
    placed = false;
    const tags::STextBoxLookup lookup = tags::FindInsertionTextBox(screen);
    if (!lookup.box) {
        delete glyph;
        return lookup.status;
    }
    CRenderTextBox* box = lookup.box;
    if (IsInnermost(box, KomaKind::kGaiji)) {
        // The gaiji koma is wrapped as a whole when it closes.
        const DWORD status = tags::AddPartsToContainer(screen, glyph, placed);
        if (!placed)
            delete glyph;
        return status;
    }
    auto* koma = NewTagItem<CRenderKomaEmpDotChar>();
    if (!koma) {
        delete glyph;
        return RenderError::kOutOfMemory;
    }
    koma->AttachToBlock(box);
    koma->m_parent = box;
    koma->BuildDotGlyph();
    koma->m_sourceElement = glyph->m_sourceElement;
    koma->m_sourceId = glyph->m_sourceId;
    koma->AddItem(glyph);
    koma->Layout();
    const DWORD status = tags::AddPartsToContainer(screen, koma, placed);
    if (!placed)
        delete koma;
    return status;
}

// ---- plain controls: Latin words, plain groups, box komas

DWORD PlainControl(CRenderScreen& screen, SRenderElement& element)
{
    return tags::AddPlainControl(screen, element, element.code);
}

// A Latin word in a run set upright: its characters stand one by one and may break anywhere,
// so the word is not kept together.
DWORD WordControl(CRenderScreen& screen, SRenderElement& element)
{
    if (screen.m_uprightRun)
        return RenderStatus::kAccepted;
    return tags::AddPlainControl(screen, element, element.code);
}

DWORD BoxKomaBegin(CRenderScreen& screen, SRenderElement& element)
{
    // The text box reads the frame style from the control's value.
    auto* control = NewTagItem<CRenderCtrlValue>(element.code, reinterpret_cast<ULONG_PTR>(element.node),
                                                 TagParamUnsigned(element));
    if (!control)
        return RenderError::kOutOfMemory;
    return AddTagItem(screen, control);
}

// ---- ruby

DWORD RubyPartsFollow(CRenderScreen& screen, SRenderElement&)
{
    screen.m_rubyPart = 1;
    return RenderStatus::kAccepted;
}

DWORD RubyPart(CRenderScreen& screen, SRenderElement& element)
{
    if (!screen.m_rubyPart)
        return RenderStatus::kDone;
    return tags::AddPlainControl(screen, element, element.code);
}

DWORD RubyEnd(CRenderScreen& screen, SRenderElement& element)
{
    screen.m_rubyPart = 0;
    auto* control = NewTagItem<CRenderCtrlEndRuby>(element.value);
    if (!control)
        return RenderError::kOutOfMemory;
    return AddTagItem(screen, control);
}

// ---- emphasis dots

DWORD EmphasisDotsOn(CRenderScreen& screen, SRenderElement& element)
{
    screen.m_glyphFlags &= ~kOneGlyphFlags;
    if (screen.m_glyphFlags & PartFlag::kEmpDotsMode)
        return RenderStatus::kAccepted;
    const DWORD status = tags::AddPlainControl(screen, element, element.code);
    screen.m_glyphFlags |= PartFlag::kEmpDotsMode;
    return status;
}

DWORD EmphasisDotsOff(CRenderScreen& screen, SRenderElement& element)
{
    const DWORD status = tags::AddPlainControl(screen, element, element.code);
    screen.m_glyphFlags &= ~PartFlag::kEmpDotsMode;
    return status;
}

// ---- yokomoji

// A yokomoji is set across the line of any text box that does not write horizontally.
bool WritesAcross(const CRenderTextBox* box) { return box->GetDirection() != WritingDirection::kHorizontal; }

DWORD YokomojiOpen(CRenderScreen& screen, SRenderElement& element)
{
    const tags::STextBoxLookup lookup = tags::FindInsertionTextBox(screen);
    if (!lookup.box)
        return lookup.status;
    if (!WritesAcross(lookup.box))
        return RenderStatus::kAccepted;
    // A run found too long before is set upright at once, on this screen and every later one.
    if (element.flags & RENDER_ELEMENT_UPRIGHT) {
        screen.m_uprightRun = true;
        return RenderStatus::kAccepted;
    }
    auto* koma = NewTagItem<CRenderKomaYokomoji>();
    if (!koma)
        return RenderError::kOutOfMemory;
    OpenKoma(lookup.box, koma, element);
    koma->BeginRun();
    screen.m_glyphFlags |= PartFlag::kYokomoji;
    return RenderStatus::kAccepted;
}

// A yokomoji that even squeezed is wider than its room: the run is read again from its first
// glyph with no yokomoji open, each character standing upright in the vertical line (a yokomoji
// of its own), so that the run breaks over lines and screens as any text does. Its end tag then
// closes nothing.
DWORD SetUpright(CRenderScreen& screen, CRenderKomaYokomoji* koma)
{
    screen.m_uprightRun = true;
    if (SRenderElementNode* begin = koma->m_sourceElement; begin && begin->element)
        begin->element->flags |= RENDER_ELEMENT_UPRIGHT;
    SRenderElementNode* first = nullptr;
    for (POSITION pos = koma->m_children.GetHeadPosition(); pos && !first;)
        if (CRenderParts* parts = AsParts(koma->m_children.GetNext(pos)))
            first = parts->m_sourceElement;
    delete koma;
    if (!first)
        return RenderStatus::kAccepted;
    SetStopElement(first);
    return RenderStatus::kAccepted | RenderStatus::kTakenBack;
}

// One character of a run set upright: a yokomoji of its own, drawn upright across the line.
DWORD PlaceUpright(CRenderScreen& screen, CRenderCharactor* glyph, const SRenderElement& element)
{
    const tags::STextBoxLookup lookup = tags::FindInsertionTextBox(screen);
    if (!lookup.box || !WritesAcross(lookup.box) || lookup.box->m_openKoma) {
        screen.m_uprightRun = false;
        return screen.PlaceGlyph(glyph);
    }
    auto* koma = NewTagItem<CRenderKomaYokomoji>();
    if (!koma) {
        delete glyph;
        return RenderError::kOutOfMemory;
    }
    koma->AttachToBlock(lookup.box);
    koma->m_parent = lookup.box;
    koma->m_sourceElement = element.node;
    koma->m_sourceId = element.value;
    koma->BeginRun();
    glyph->m_partFlags |= PartFlag::kYokomoji;
    koma->AddItem(glyph);
    koma->Layout();
    koma->EndRun();
    return screen.PlaceGlyph(koma);
}

DWORD YokomojiClose(CRenderScreen& screen, SRenderElement&)
{
    const bool upright = screen.m_uprightRun;
    screen.m_uprightRun = false;
    const tags::STextBoxLookup lookup = tags::FindInsertionTextBox(screen);
    if (!lookup.box)
        return lookup.status;
    if (!WritesAcross(lookup.box))
        return RenderStatus::kAccepted;
    CRenderKoma* innermost = InnermostKoma(lookup.box);
    // The end of a run set upright closes nothing, and the line it stands in is not committed
    // yet: its characters stay to be laid out again when the line goes to the next screen.
    if (!innermost)
        return upright ? RenderStatus::kAccepted : RenderStatus::kDone;
    // Only the yokomoji itself is closed here: a koma opened inside it that is still open (a
    // damaged book) is left to its own end.
    if (innermost->m_komaKind != KomaKind::kYokomoji)
        return RenderStatus::kAccepted;
    auto* koma = static_cast<CRenderKomaYokomoji*>(lookup.box->PopOpenKoma());
    koma->Layout();
    koma->EndRun();
    screen.m_glyphFlags &= ~PartFlag::kYokomoji;
    if (koma->IsTooLong())
        return SetUpright(screen, koma);
    return AddClosedKoma(screen, koma);
}

// ---- gaiji

DWORD GaijiOpen(CRenderScreen& screen, SRenderElement& element)
{
    const tags::STextBoxLookup lookup = tags::FindInsertionTextBox(screen);
    if (!lookup.box)
        return lookup.status;
    // Without its record the element list set no glyph after the tag: nothing to open.
    const auto* record = static_cast<const KVFGaijiRecord*>(element.GetParam());
    if (!record)
        return RenderStatus::kAccepted;
    auto* koma = NewTagItem<CRenderKomaGaiji>();
    if (!koma)
        return RenderError::kOutOfMemory;
    OpenKoma(lookup.box, koma, element);
    koma->SelectGaijiFont(record->length1, record->text1);
    return RenderStatus::kAccepted;
}

DWORD GaijiClose(CRenderScreen& screen, SRenderElement&)
{
    const tags::STextBoxLookup lookup = tags::FindInsertionTextBox(screen);
    if (!lookup.box)
        return lookup.status;
    if (!IsInnermost(lookup.box, KomaKind::kGaiji))
        return RenderStatus::kAccepted;
    auto* koma = static_cast<CRenderKomaGaiji*>(lookup.box->PopOpenKoma());
    koma->Layout();
    koma->RestoreFont();
    const DWORD pending = screen.m_glyphFlags;
    screen.m_glyphFlags &= ~kOneGlyphFlags;
    if (pending & PartFlag::kEmpDotsMode) {
        bool placed = false;
        return PlaceWithEmphasisDot(screen, koma, placed);
    }
    return AddClosedKoma(screen, koma);
}

// ---- auto-spacing

DWORD AutoSpacingOpen(CRenderScreen& screen, SRenderElement& element)
{
    auto koma = std::unique_ptr<CRenderKomaAutoSpacing>(NewTagItem<CRenderKomaAutoSpacing>(TagParamUnsigned(element)));
    if (!koma)
        return RenderError::kOutOfMemory;
    const tags::STextBoxLookup lookup = tags::FindInsertionTextBox(screen);
    if (!lookup.box)
        return lookup.status;
    OpenKoma(lookup.box, koma.release(), element);
    return RenderStatus::kAccepted;
}

DWORD AutoSpacingClose(CRenderScreen& screen, SRenderElement&)
{
    const tags::STextBoxLookup lookup = tags::FindInsertionTextBox(screen);
    if (!lookup.box)
        return lookup.status;
    // Only the auto-spacing koma itself is closed here, never a koma it holds.
    if (!IsInnermost(lookup.box, KomaKind::kAutoSpacing))
        return RenderStatus::kAccepted;
    CRenderKoma* koma = lookup.box->PopOpenKoma();
    koma->Layout();
    return AddClosedKoma(screen, koma);
}

// ---- fill repeat

DWORD FillRepeat(CRenderScreen& screen, SRenderElement& element)
{
    auto* glyph = NewTagItem<CRenderCharactor>();
    if (!glyph)
        return RenderError::kOutOfMemory;
    glyph->SetCode(static_cast<WCHAR>(TagParamUnsigned(element)));
    glyph->m_sourceElement = element.node;
    glyph->m_sourceId = element.value;
    glyph->m_partFlags |= screen.m_glyphFlags;
    screen.m_glyphFlags &= ~kOneGlyphFlags;
    glyph->Measure();
    if (!IsRectEmpty(&glyph->m_layoutRect))
        glyph->m_repeatMode = (element.flags & RENDER_ELEMENT_UNEXPANDED) ? 1 : 2;
    return screen.PlaceGlyph(glyph);
}

// ---- alternative text

DWORD AlternativeText(CRenderScreen& screen, SRenderElement& element)
{
    auto* record = static_cast<KVFMarkedTextsRecord*>(element.GetParam());
    // The paginator frees the record as it inserts a text: it must be the element's to give.
    if (!record || !element.ownsParameter || !element.node || !screen.m_paginator)
        return RenderStatus::kAccepted;
    const WCHAR* face = nullptr;
    if (IRenderDrawContext* dc = GetDrawContext(); dc && dc->GetCurrentFont())
        face = dc->GetCurrentFont()->face;
    screen.m_paginator->InsertAlternateText(element.node, record, element.value, face);
    element.extra = 0;
    element.ownsParameter = 0;
    element.flags &= ~RENDER_ELEMENT_PENDING;
    return RenderStatus::kAccepted;
}

// ---- plots

// The synthetic block of a plot: the innermost open object's attributes and stream fields under
// the plot's own size and rule.
std::unique_ptr<CKVFBlock> MakePlotBlock(const CKVFObject* open)
{
    auto block = std::unique_ptr<CKVFBlock>(NewTagItem<CKVFBlock>(0, KVF_TYPE_BLOCK));
    if (!block || !open)
        return block;
    if (open->m_type == KVF_TYPE_BLOCK || open->m_type == KVF_TYPE_BLOCK_LIST) {
        const auto* source = static_cast<const CKVFBlock*>(open);
        block->MergeFrom(*source);
        block->m_attributeLink = source->m_attributeLink;
    }
    if (CKVFStream* stream = const_cast<CKVFObject*>(open)->GetStreamPart()) {
        static_cast<CKVFStream&>(*block) = *stream;
        // The copy reads nothing of its own: the data and the deferred access stay the open
        // object's.
        block->m_pData = nullptr;
        block->m_access = nullptr;
        block->m_streamBits &= ~KVF_STREAM_LOADED;
    }
    KVFFreeParameter(block->m_pBackground);
    block->m_pBackground = nullptr;
    block->m_setBits &= ~KVF_BLOCKATR_BACKGROUND;
    return block;
}

void SetOwnSize(CKVFBlock& block, WORD width, WORD height, WORD ruleCode)
{
    block.m_width = width;
    block.m_height = height;
    block.m_ruleCode = ruleCode;
    block.m_setBits |= KVF_BLOCKATR_WIDTH | KVF_BLOCKATR_HEIGHT | KVF_BLOCKATR_RULE_CODE;
}

// The common steps of KVF_TAG_PLOT and KVF_TAG_PLOT_TEXT once the koma is set up: the synthetic block goes on
// the open-object stack, owned by its entry.
DWORD OpenPlot(CRenderScreen& screen, SRenderElement& element, CRenderTextBox* box, std::unique_ptr<CRenderKoma> koma,
               std::unique_ptr<CKVFBlock> block)
{
    CKVFBlock* pushed = block.get();
    if (!screen.PushNesting(element.code, pushed, element.value, nullptr, &element, false))
        return RenderError::kBadObject;
    block.release();
    SRenderNesting* top = screen.TopNesting();
    if (!top || top->object != pushed) {
        // The plot was already open at this element (an entry of the same offset): its entry
        // keeps the block it owns.
        delete pushed;
    }
    OpenKoma(box, koma.release(), element);
    return RenderStatus::kAccepted;
}

DWORD Plot(CRenderScreen& screen, SRenderElement& element)
{
    SRenderNesting* open = screen.TopNesting();
    if (!open)
        return RenderError::kBadObject;
    // Without its record the element list made no object end for the plot: nothing to open.
    const auto* record = static_cast<const KVFPlotRecord*>(element.GetParam());
    if (!record)
        return RenderStatus::kAccepted;
    std::unique_ptr<CKVFBlock> block = MakePlotBlock(open->object);
    auto koma = std::unique_ptr<CRenderKomaPlot>(NewTagItem<CRenderKomaPlot>());
    if (!block || !koma)
        return RenderError::kOutOfMemory;
    const tags::STextBoxLookup lookup = tags::FindInsertionTextBox(screen);
    if (!lookup.box)
        return lookup.status;

    // Record fields: width, height, object id, alignment, text byte length and the text.
    koma->m_alignment = record->d;
    koma->m_maxWidth = TagMetric(record->a);
    koma->m_maxHeight = TagMetric(record->b);
    const DWORD pending = screen.m_glyphFlags;
    koma->m_partFlags |= pending | PartFlag::kOpenPlot;

    block->m_id = record->c;
    SetOwnSize(*block, record->a, record->b, kPlotRuleCode);
    const DWORD status = OpenPlot(screen, element, lookup.box, std::move(koma), std::move(block));
    if (status == RenderStatus::kAccepted)
        screen.m_glyphFlags = (pending & ~kOneGlyphFlags) | PartFlag::kOpenPlot;
    return status;
}

DWORD PlotText(CRenderScreen& screen, SRenderElement& element)
{
    SRenderNesting* open = screen.TopNesting();
    if (!open)
        return RenderError::kBadObject;
    const auto* param = TagParamBytes(element);
    if (!param)
        return RenderStatus::kAccepted;
    std::unique_ptr<CKVFBlock> block = MakePlotBlock(open->object);
    auto koma = std::unique_ptr<CRenderKomaPlotText>(NewTagItem<CRenderKomaPlotText>());
    if (!block || !koma)
        return RenderError::kOutOfMemory;
    const tags::STextBoxLookup lookup = tags::FindInsertionTextBox(screen);
    if (!lookup.box)
        return lookup.status;

    // Parameter: size, the text's object id (read by the element list), alignment.
    const WORD size = LoadLE16(param);
    koma->m_alignment = LoadLE16(param + 6);
    RECT content;
    lookup.box->GetContentRect(content);
    const LONG length = TagMetric(size);
    const bool vertical = lookup.box->GetDirection() == WritingDirection::kVertical;
    if (vertical) {
        koma->m_maxHeight = length;
        koma->m_maxWidth = content.right - content.left;
    } else {
        koma->m_maxWidth = length;
        koma->m_maxHeight = content.bottom - content.top;
    }
    koma->SaveDrawState();

    SetOwnSize(*block, size, size, vertical ? kVerticalPlotTextRule : kHorizontalPlotTextRule);
    block->m_directionCode = vertical ? WritingDirection::kVertical : WritingDirection::kHorizontal;
    block->m_setBits |= KVF_BLOCKATR_DIRECTION;
    const DWORD status = OpenPlot(screen, element, lookup.box, std::move(koma), std::move(block));
    if (status == RenderStatus::kAccepted)
        screen.m_glyphFlags |= PartFlag::kOpenPlot;
    return status;
}

constexpr SRenderTagHandlerEntry kKomaHandlers[] = {
    {PseudoCode::kBeginWord, WordControl},
    {PseudoCode::kEndWord, WordControl},
    {KVF_TAG_GAIJI_BEGIN, GaijiOpen},
    {KVF_TAG_GAIJI_END, GaijiClose},
    {KVF_TAG_RUBY_GROUP_BEGIN, RubyPartsFollow},
    {KVF_TAG_RUBY_GROUP_END, RubyEnd},
    {KVF_TAG_RUBY_BEGIN, RubyPart},
    {KVF_TAG_RUBY_BASE, RubyPart},
    {KVF_TAG_RUBY_TEXT, RubyPart},
    {KVF_TAG_RUBY_END, RubyPart},
    {KVF_TAG_YOKOMOJI_BEGIN, YokomojiOpen},
    {KVF_TAG_YOKOMOJI_END, YokomojiClose},
    {KVF_TAG_KOMA_BEGIN, PlainControl},
    {KVF_TAG_KOMA_END, PlainControl},
    {KVF_TAG_EMP_DOTS_BEGIN, EmphasisDotsOn},
    {KVF_TAG_EMP_DOTS_END, EmphasisDotsOff},
    {KVF_TAG_FILL_REPEAT, FillRepeat},
    {KVF_TAG_BOX_KOMA_BEGIN, BoxKomaBegin},
    {KVF_TAG_BOX_KOMA_END, PlainControl},
    {KVF_TAG_AUTO_SPACING_BEGIN, AutoSpacingOpen},
    {KVF_TAG_AUTO_SPACING_END, AutoSpacingClose},
    {KVF_TAG_ALTERNATIVE_TEXT, AlternativeText},
    {KVF_TAG_PLOT, Plot},
    {KVF_TAG_PLOT_TEXT, PlotText},
};

} // namespace

SRenderTagHandlerTable KomaTagHandlers() { return {kKomaHandlers, std::size(kKomaHandlers)}; }

DWORD CRenderScreen::ProcessCharacter(SRenderElement* element)
{
    if (!element)
        return RenderStatus::kAccepted;
    auto* glyph = NewTagItem<CRenderCharactor>();
    if (!glyph)
        return RenderError::kOutOfMemory;
    glyph->SetCode(element->code);
    glyph->m_sourceElement = element->node;
    glyph->m_sourceId = element->value;
    glyph->m_partFlags |= m_glyphFlags;
    m_glyphFlags &= ~kOneGlyphFlags;
    if (m_uprightRun)
        return PlaceUpright(*this, glyph, *element);
    return PlaceGlyph(glyph);
}

DWORD CRenderScreen::PlaceGlyph(CRenderParts* glyph)
{
    if (!glyph)
        return RenderStatus::kAccepted;
    const DWORD pending = m_glyphFlags;
    m_glyphFlags &= ~kOneGlyphFlags;
    // Only a text box sets characters: one that reaches a panel or block of no text (a header's
    // stream holding characters of its own) would stand unplaced at the block's corner, every
    // one on the last.
    if (const tags::STextBoxLookup lookup = tags::FindInsertionTextBox(*this); !lookup.box) {
        delete glyph;
        return lookup.status;
    }
    bool placed = false;
    DWORD status;
    if (pending & PartFlag::kEmpDotsMode) {
        status = PlaceWithEmphasisDot(*this, glyph, placed);
    } else {
        status = tags::AddPartsToContainer(*this, glyph, placed);
        if (!placed)
            delete glyph;
    }
    if (placed)
        NotePlaced(*this, glyph, true);
    if (tags::IsCommitted(status))
        m_lastCommittedPart = GetLastCommittedPart();
    return status;
}

DWORD CRenderScreen::AddEmpDotChar(CRenderParts* glyph)
{
    if (!glyph)
        return RenderStatus::kAccepted;
    bool placed = false;
    return PlaceWithEmphasisDot(*this, glyph, placed);
}

DWORD CRenderScreen::CloseInlineObject(SRenderElement* /*element*/)
{
    SRenderNesting* top = TopNesting();
    if (!top)
        return RenderError::kBadObject;
    // Only a plot's own entry holds a synthetic block. Any other object at the top is the
    // reader's: the plot was not opened (its text box was missing), and its end closes nothing.
    if (top->type != KVF_TAG_PLOT && top->type != KVF_TAG_PLOT_TEXT)
        return RenderStatus::kAccepted;
    delete static_cast<CKVFBlock*>(top->object);
    top->object = nullptr;

    DWORD status = RenderStatus::kAccepted;
    CRenderBlock* insertion = GetInsertionBlock();
    CRenderTextBox* box = insertion && insertion->IsTextBox() ? static_cast<CRenderTextBox*>(insertion) : nullptr;
    if (!insertion) {
        status = RenderError::kNoCurrentContainer;
    } else if (box && IsInnermost(box, KomaKind::kPlot)) {
        auto* koma = static_cast<CRenderKomaPlot*>(box->PopOpenKoma());
        m_glyphFlags &= ~PartFlag::kOpenPlot;
        if (koma->m_textFlag)
            static_cast<CRenderKomaPlotText*>(koma)->RestoreDrawState();
        koma->Layout();
        bool kept = false;
        status = tags::AddPartsToContainer(*this, koma, kept);
        if (kept) {
            NotePlaced(*this, koma, false);
            if (tags::IsCommitted(status))
                m_lastCommittedPart = GetLastCommittedPart();
        } else {
            delete koma;
        }
    } else {
        m_glyphFlags &= ~PartFlag::kOpenPlot;
    }
    // The entry is dropped on every path, so the stack stays in step with the object ends.
    PopNesting();
    return status;
}
