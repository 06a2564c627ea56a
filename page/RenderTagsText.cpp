// Tag handlers of text attributes and spacing: font size, width, angles, weight, face and
// italic, colours, the spacings of words, letters, characters, lines and paragraphs, ruby and
// emphasis settings, superscripts and subscripts, tate and nekase, emphasis lines, drop caps and
// extra space. Each makes a control item for the screen's current container; a few also change
// the pending part flags of the glyphs that follow or the drawing manager's current font.
#include "bookfile/KVFFont.h"
#include "bookfile/KVFHeldObject.h"
#include "bookfile/KVFTag.h"
#include "page/RenderPaginator.h"
#include "page/RenderScreen.h"
#include "page/RenderTagConventions.h"
#include "page/RenderTagHandlers.h"
#include "page/RenderTagsInsertion.h"
#include "render/KVFBmpMemManager.h"
#include "render/RenderControls.h"
#include "render/RenderDrawContext.h"
#include "render/RenderFont.h"
#include "render/RenderState.h"
#include "render/RenderStatus.h"
#include "render/RenderTextAttr.h"
#include "render/RenderTextBox.h"

namespace {

constexpr DWORD kEmpLineFlags = PartFlag::kEmpLineStart | PartFlag::kInEmpLine;

// A control whose value is a text metric of the signed parameter.
template <class T>
DWORD MetricControl(CRenderScreen& screen, SRenderElement& element)
{
    return AddNewTagItem<T>(screen, element.value, TagMetric(TagParamSigned(element)));
}

// A control whose value is the parameter as it stands.
template <class T>
DWORD ModeControl(CRenderScreen& screen, SRenderElement& element)
{
    return AddNewTagItem<T>(screen, element.value, TagParamSigned(element));
}

template <class T>
DWORD AngleControl(CRenderScreen& screen, SRenderElement& element)
{
    return AddNewTagItem<T>(screen, element.value, TagAngle(TagParamUnsigned(element)));
}

template <class T>
DWORD ColourControl(CRenderScreen& screen, SRenderElement& element)
{
    return AddNewTagItem<T>(screen, element.value, TagParamColour(element));
}

DWORD FontFacename(CRenderScreen& screen, SRenderElement& element)
{
    const auto* name = static_cast<const KVFCountedText*>(element.GetParam());
    if (name == nullptr) {
        return RenderError::kBadObject;
    }
    auto* control = NewTagItem<CRenderCtrlFontFacename>(element.value);
    if (control == nullptr) {
        return RenderError::kOutOfMemory;
    }
    control->SetFaceName(name->length, name->Text());
    return AddTagItem(screen, control);
}

DWORD ItalicOn(CRenderScreen& screen, SRenderElement& element)
{
    return AddNewTagItem<CRenderCtrlItalic>(screen, element.value, 2);
}

DWORD ItalicOff(CRenderScreen& screen, SRenderElement& element)
{
    return AddNewTagItem<CRenderCtrlItalic>(screen, element.value, 0);
}

// The scale goes first and the base unit after it, unlike the other metrics.
DWORD Space(CRenderScreen& screen, SRenderElement& element)
{
    const int value = TagScaledThenFactor(TagParamSigned(element), GetTextScale(), GetBaseUnit());
    return AddNewTagItem<CRenderCtrlSpace>(screen, ULONG_PTR{0}, value);
}

// The drawing manager of the page's paginator keeps the embedded font of the dots when it
// accepts it; the font object comes from the book the page is read from.
bool AcceptEmbeddedFont(CRenderScreen& screen, DWORD fontObjectId)
{
    const CRenderPaginator* paginator = screen.m_paginator;
    if (paginator == nullptr || paginator->m_pManager == nullptr) {
        return false;
    }
    CKVFHeldObject object(paginator->m_pReader != nullptr ? paginator->m_pReader : GetBookReader(), fontObjectId);
    auto* font = object.As<CKVFFont>();
    return font != nullptr && paginator->m_pManager->AddEmbeddedFont(font);
}

DWORD EmpDotsCode(CRenderScreen& screen, SRenderElement& element)
{
    const auto* record = static_cast<const KVFEmphasisDotRecord*>(element.GetParam());
    if (record == nullptr) {
        return RenderError::kBadObject;
    }
    auto* control = NewTagItem<CRenderCtrlEmpDotsCode>(element.value);
    if (control == nullptr) {
        return RenderError::kOutOfMemory;
    }
    control->m_code.fontObjectId = record->value;
    control->m_code.dotCode = record->value2;
    control->m_code.SetFaceName(record->length, record->Text());
    if (record->value != 0 && !AcceptEmbeddedFont(screen, record->value)) {
        // Without its font the dot code means nothing: the dots stay as they were.
        delete control;
        return RenderStatus::kDone;
    }
    return AddTagItem(screen, control);
}

void SetPendingFlags(CRenderScreen& screen, DWORD flags, bool on)
{
    if (on) {
        screen.m_glyphFlags |= flags;
    } else {
        screen.m_glyphFlags &= ~flags;
    }
}

// The current font record belongs to a text box or a control, not to the drawing manager,
// whose default record every view shares and nobody may change.
bool IsOwnFont(const SRenderFont* font) { return font != nullptr && font != DefaultRenderFont(); }

// Superscripts and subscripts set the following text at half the current size; the size
// before them is kept in the render state's one saved size.
template <class T>
DWORD BeginRaisedOrLowered(CRenderScreen& screen, SRenderElement& element, DWORD flag)
{
    IRenderDrawContext* dc = GetDrawContext();
    SRenderFont* font = dc != nullptr ? dc->GetCurrentFont() : nullptr;
    const float size = font != nullptr ? font->size : 0.0f;
    auto* control = NewTagItem<T>(element.value, static_cast<int32_t>(size * 0.5f));
    if (control == nullptr) {
        return RenderError::kOutOfMemory;
    }
    if (IsOwnFont(font)) {
        SetSavedFontSize(static_cast<int>(size));
        font->size = size * 0.5f;
        dc->SelectFont(font, FALSE);
    }
    SetPendingFlags(screen, flag, true);
    return AddTagItem(screen, control);
}

template <class T>
DWORD EndRaisedOrLowered(CRenderScreen& screen, SRenderElement& element, DWORD flag)
{
    IRenderDrawContext* dc = GetDrawContext();
    SRenderFont* font = dc != nullptr ? dc->GetCurrentFont() : nullptr;
    const bool ownFont = IsOwnFont(font);
    auto* control = NewTagItem<T>(element.value, ownFont ? GetSavedFontSize() : 0);
    if (control == nullptr) {
        return RenderError::kOutOfMemory;
    }
    if (ownFont) {
        font->size = static_cast<float>(GetSavedFontSize());
        dc->SelectFont(font, FALSE);
    }
    SetPendingFlags(screen, flag, false);
    return AddTagItem(screen, control);
}

DWORD BeginSup(CRenderScreen& screen, SRenderElement& element)
{
    return BeginRaisedOrLowered<CRenderCtrlBeginSup>(screen, element, PartFlag::kRaised);
}

DWORD EndSup(CRenderScreen& screen, SRenderElement& element)
{
    return EndRaisedOrLowered<CRenderCtrlEndSup>(screen, element, PartFlag::kRaised);
}

DWORD BeginSub(CRenderScreen& screen, SRenderElement& element)
{
    return BeginRaisedOrLowered<CRenderCtrlBeginSub>(screen, element, PartFlag::kLowered);
}

DWORD EndSub(CRenderScreen& screen, SRenderElement& element)
{
    return EndRaisedOrLowered<CRenderCtrlEndSub>(screen, element, PartFlag::kLowered);
}

// Tate and nekase only mean something in a vertical text box. 0: go on.
DWORD NeedVerticalTextBox(CRenderScreen& screen)
{
    const tags::STextBoxLookup lookup = tags::FindInsertionTextBox(screen);
    if (lookup.box != nullptr && lookup.box->GetDirection() == WritingDirection::kHorizontal) {
        return RenderStatus::kAccepted;
    }
    return lookup.status;
}

// The begin and end of a range make the same toggle item; the end clears the pending flag.
DWORD Tate(CRenderScreen& screen, SRenderElement& element, bool begin)
{
    if (DWORD refused = NeedVerticalTextBox(screen)) {
        return refused;
    }
    auto* control = NewTagItem<CRenderCtrlTate>(element.value);
    if (control == nullptr) {
        return RenderError::kOutOfMemory;
    }
    const DWORD status = AddTagItem(screen, control);
    SetPendingFlags(screen, PartFlag::kTate, begin);
    return status;
}

DWORD TateBegin(CRenderScreen& screen, SRenderElement& element) { return Tate(screen, element, true); }
DWORD TateEnd(CRenderScreen& screen, SRenderElement& element) { return Tate(screen, element, false); }

// Nekase turns the glyphs by a quarter; the end turns them back.
DWORD Nekase(CRenderScreen& screen, SRenderElement& element, bool begin)
{
    if (DWORD refused = NeedVerticalTextBox(screen)) {
        return refused;
    }
    auto* control = NewTagItem<CRenderCtrlNekase>(element.value, begin ? 90.0f : -90.0f);
    if (control == nullptr) {
        return RenderError::kOutOfMemory;
    }
    const DWORD status = AddTagItem(screen, control);
    SetPendingFlags(screen, PartFlag::kNekase, begin);
    return status;
}

DWORD NekaseBegin(CRenderScreen& screen, SRenderElement& element) { return Nekase(screen, element, true); }
DWORD NekaseEnd(CRenderScreen& screen, SRenderElement& element) { return Nekase(screen, element, false); }

DWORD BeginEmpLine(CRenderScreen& screen, SRenderElement& element)
{
    auto* control = NewTagItem<CRenderCtrlBeginEmpLine>(element.value);
    if (control == nullptr) {
        return RenderError::kOutOfMemory;
    }
    SetPendingFlags(screen, kEmpLineFlags, true);
    return AddTagItem(screen, control);
}

// The line ends at the last part placed; no item marks the end.
DWORD EndEmpLine(CRenderScreen& screen, SRenderElement&)
{
    if (CRenderParts* last = AsParts(screen.m_lastItem)) {
        last->m_partFlags |= PartFlag::kEmpLineEnd;
    }
    SetPendingFlags(screen, kEmpLineFlags | PartFlag::kEmpLineEnd, false);
    return RenderStatus::kAccepted;
}

DWORD BeginDropCap(CRenderScreen& screen, SRenderElement& element)
{
    const WORD lineCount = TagParamUnsigned(element);
    if (lineCount == 0) {
        return RenderStatus::kAccepted;
    }
    const tags::STextBoxLookup lookup = tags::FindInsertionTextBox(screen);
    if (lookup.box == nullptr) {
        return lookup.status;
    }
    const CRenderTextAttr* attr = lookup.box->m_textAttr;
    if (attr == nullptr || attr->alignment != 1) {
        return RenderStatus::kAccepted;
    }
    auto* control = NewTagItem<CRenderCtrlBeginDrawChar>(element.value, lineCount);
    if (control == nullptr) {
        return RenderError::kOutOfMemory;
    }
    // The container owns the control from here on, whether it sets the drop cap, keeps it
    // refused until its end or drops it; the end asks the text box which begin it still holds.
    return AddTagItem(screen, control);
}

DWORD EndDropCap(CRenderScreen& screen, SRenderElement& element)
{
    const tags::STextBoxLookup lookup = tags::FindInsertionTextBox(screen);
    CRenderCtrlBeginDrawChar* begin = lookup.box != nullptr ? lookup.box->OpenDropCap() : nullptr;
    if (begin == nullptr) {
        return RenderStatus::kAccepted;
    }
    auto* control = NewTagItem<CRenderCtrlEndDrawChar>(element.value, begin);
    if (control == nullptr) {
        return RenderError::kOutOfMemory;
    }
    return AddTagItem(screen, control);
}

constexpr SRenderTagHandlerEntry kHandlers[] = {
    {KVF_TAG_FONT_SIZE, MetricControl<CRenderCtrlFontSize>},
    {KVF_TAG_FONT_WIDTH, MetricControl<CRenderCtrlFontWidth>},
    {KVF_TAG_FONT_ESCAPEMENT, AngleControl<CRenderCtrlFontEscapement>},
    {KVF_TAG_FONT_ORIENTATION, AngleControl<CRenderCtrlFontOrientation>},
    {KVF_TAG_FONT_WEIGHT, ModeControl<CRenderCtrlFontWeight>},
    {KVF_TAG_FONT_FACENAME, FontFacename},
    {KVF_TAG_TEXT_COLOR, ColourControl<CRenderCtrlTextColor>},
    {KVF_TAG_TEXT_BG_COLOR, ColourControl<CRenderCtrlTextBgColor>},
    {KVF_TAG_WORD_SPACE, MetricControl<CRenderCtrlWordSpace>},
    {KVF_TAG_LETTER_SPACE, MetricControl<CRenderCtrlLetterSpace>},
    {KVF_TAG_BASELINE_SKIP, MetricControl<CRenderCtrlBaseLineSkip>},
    {KVF_TAG_LINE_SPACE, MetricControl<CRenderCtrlLineSpace>},
    {KVF_TAG_PAR_INDENT, MetricControl<CRenderCtrlParIndent>},
    {KVF_TAG_PAR_SKIP, MetricControl<CRenderCtrlParSkip>},
    {KVF_TAG_RUBY_ALIGN, ModeControl<CRenderCtrlRubyAlign>},
    {KVF_TAG_RUBY_OVERHANG, ModeControl<CRenderCtrlRubyOverhang>},
    {KVF_TAG_EMP_DOTS_POSITION, ModeControl<CRenderCtrlEmpDotsPosition>},
    {KVF_TAG_EMP_DOTS_CODE, EmpDotsCode},
    {KVF_TAG_EMP_LINE_POSITION, ModeControl<CRenderCtrlEmpLinePosition>},
    {KVF_TAG_EMP_LINE_MODE, ModeControl<CRenderCtrlEmpLineMode>},
    {KVF_TAG_ITALIC_BEGIN, ItalicOn},
    {KVF_TAG_ITALIC_END, ItalicOff},
    {KVF_TAG_TATE_BEGIN, TateBegin},
    {KVF_TAG_TATE_END, TateEnd},
    {KVF_TAG_NEKASE_BEGIN, NekaseBegin},
    {KVF_TAG_NEKASE_END, NekaseEnd},
    {KVF_TAG_SUP_BEGIN, BeginSup},
    {KVF_TAG_SUP_END, EndSup},
    {KVF_TAG_SUB_BEGIN, BeginSub},
    {KVF_TAG_SUB_END, EndSub},
    {KVF_TAG_EMP_LINE_BEGIN, BeginEmpLine},
    {KVF_TAG_EMP_LINE_END, EndEmpLine},
    {KVF_TAG_DROP_CAP_BEGIN, BeginDropCap},
    {KVF_TAG_DROP_CAP_END, EndDropCap},
    {KVF_TAG_SPACE, Space},
    {KVF_TAG_CHAR_SPACE, MetricControl<CRenderCtrlCharSpace>},
};

} // namespace

SRenderTagHandlerTable TextTagHandlers() { return {kHandlers, std::size(kHandlers)}; }
