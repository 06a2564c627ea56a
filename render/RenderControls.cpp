// Apply of the control items that change fonts, colours, pens and the button state.
#include "render/RenderControls.h"

#include "bookfile/KVFTagCodes.h"
#include "render/RenderBrush.h"
#include "render/RenderButtonInfo.h"
#include "render/RenderCanvas.h"
#include "render/RenderControlRecords.h"
#include "render/RenderDrawContext.h"
#include "render/RenderPen.h"
#include "render/RenderScreenBase.h"
#include "render/RenderState.h"
#include "render/RenderTextBox.h"
#include "render/ScopedSelection.h"

#include <algorithm>

namespace {

// Null when the control has no owner or its owner is not a text box. The kind test must come
// before the static_cast, since m_owner may be another sort of block, so callers have to check the
// result.
CRenderTextBox* OwnerTextBox(CRenderControl* control)
{
    return control->m_owner && control->m_owner->IsTextBox() ? static_cast<CRenderTextBox*>(control->m_owner) : nullptr;
}

CRenderCanvas* OwnerCanvas(CRenderControl* control)
{
    return control->m_owner && control->m_owner->IsCanvas() ? static_cast<CRenderCanvas*>(control->m_owner) : nullptr;
}

// Selects the control's own copy of the current font record, changed.
template <typename Change>
DWORD ChangeFont(CRenderControl* control, Change change, BOOL force = FALSE)
{
    IRenderDrawContext* dc = GetDrawContext();
    SRenderFont* current = dc ? dc->GetCurrentFont() : nullptr;
    if (!current)
        return RenderStatus::kDone;
    SRenderFont& own = control->DrawRecords().font;
    // When this control's record is already the current one, the copy is skipped and the change is
    // applied on top of what the record holds.
    if (current != &own)
        own = *current;
    change(own);
    dc->SelectFont(&own, force);
    return RenderStatus::kDone;
}

// Selects the control's own pen {colour, width in pixels, style}.
void SetCurrentPen(CRenderControl* control, DWORD colour, float layoutWidth, int32_t style)
{
    IRenderDrawContext* dc = GetDrawContext();
    if (!dc)
        return;
    SRenderPen& pen = control->DrawRecords().pen;
    pen.colour = colour;
    pen.width = LayoutToPixels(static_cast<LONG>(layoutWidth));
    pen.style = style;
    dc->SelectPen(&pen);
}

// Selects the control's own copy of the current brush (or back brush), changed.
template <typename Change>
void ChangeBrush(CRenderControl* control, bool back, Change change)
{
    IRenderDrawContext* dc = GetDrawContext();
    SRenderBrush* current = dc ? (back ? dc->GetBackBrushRecord() : dc->GetBrushRecord()) : nullptr;
    if (!current)
        return;
    SRenderBrush& own = back ? control->DrawRecords().backBrush : control->DrawRecords().brush;
    if (current != &own)
        own = *current;
    change(own);
    if (back)
        dc->SelectBackBrush(&own);
    else
        dc->SelectBrush(&own);
}

} // namespace

// Needs a text box, because the size is capped by the box's line length. A value below 1 stands
// for the font size in the box's text attributes.
DWORD CRenderCtrlFontSize::Draw(DWORD)
{
    CRenderTextBox* box = OwnerTextBox(this);
    if (!box)
        return RenderStatus::kDone;
    LONG size = m_value;
    if (size < 1 && box->m_textAttr)
        size = box->m_textAttr->fontSize;
    // The cap comes after the fallback so that it limits both sources: with a value of 0, an
    // attribute size of 12 and a line length of 10, the font gets 10 layout units.
    size = std::min(size, box->GetLineLength());
    return ChangeFont(this, [size](SRenderFont& font) { font.size = LayoutToPixels(size); });
}

DWORD CRenderCtrlFontWidth::Draw(DWORD)
{
    const LONG width = m_value;
    return ChangeFont(this, [width](SRenderFont& font) { font.width = LayoutToPixels(width); });
}

DWORD CRenderCtrlFontWeight::Draw(DWORD)
{
    // Weights from 600 up set style bit 1 and lower ones clear it: 700 gives bold, 400 does not.
    // The other style bits are kept, so italic survives a weight change.
    const bool bold = m_value >= 600;
    return ChangeFont(this, [bold](SRenderFont& font) { font.style = bold ? (font.style | 1) : (font.style & ~1); });
}

DWORD CRenderCtrlItalic::Draw(DWORD)
{
    // Only the value 2 turns italic on; any other value clears style bit 2 and leaves the bold bit
    // alone.
    const bool italic = m_value == 2;
    return ChangeFont(this,
                      [italic](SRenderFont& font) { font.style = italic ? (font.style | 2) : (font.style & ~2); });
}

// Stores the width on the owner as well as selecting the pen, because the line mode, line colour
// and emphasis line controls rebuild their pens from the owner's fields.
DWORD CRenderCtrlLineWidth::Draw(DWORD)
{
    if (CRenderTextBox* box = OwnerTextBox(this)) {
        box->m_pen.width = static_cast<float>(m_value);
        SetCurrentPen(this, box->m_pen.colour, box->m_pen.width, box->m_pen.style);
    } else if (CRenderCanvas* canvas = OwnerCanvas(this)) {
        // A canvas width is stored already scaled by zoom times block scale: a value of 4 at a
        // combined 3/2 is kept as 6. Later mode and colour controls use the stored width as it is
        // and must not scale it again.
        SRatio scale = SRatio::Multiply(canvas->m_canvasZoom, canvas->m_blockScale);
        canvas->m_penWidth = static_cast<float>(MulDiv(m_value, scale.num, scale.den));
        SetCurrentPen(this, canvas->m_penColour, canvas->m_penWidth, canvas->m_penStyle);
    }
    return RenderStatus::kDone;
}

DWORD CRenderCtrlLineMode::Draw(DWORD)
{
    if (CRenderTextBox* box = OwnerTextBox(this)) {
        box->m_pen.style = m_value;
        SetCurrentPen(this, box->m_pen.colour, box->m_pen.width, m_value);
    } else if (CRenderCanvas* canvas = OwnerCanvas(this)) {
        canvas->m_penStyle = static_cast<SHORT>(m_value);
        SetCurrentPen(this, canvas->m_penColour, canvas->m_penWidth, m_value);
    }
    return RenderStatus::kDone;
}

// Selects nothing; it only leaves the position in the text attributes, and does nothing when the
// box has none.
DWORD CRenderCtrlEmpLinePosition::Draw(DWORD)
{
    if (CRenderTextBox* box = OwnerTextBox(this); box && box->m_textAttr)
        box->m_textAttr->empLinePosition = static_cast<SHORT>(m_value);
    return RenderStatus::kDone;
}

DWORD CRenderCtrlEmpLineMode::Draw(DWORD)
{
    // The mode only takes effect when a CRenderCtrlBeginEmpLine uses it as its pen style, so this
    // control has to be drawn before that one.
    if (CRenderTextBox* box = OwnerTextBox(this))
        box->m_lineMode = static_cast<SHORT>(m_value);
    return RenderStatus::kDone;
}

DWORD CRenderCtrlColour::Draw(DWORD)
{
    IRenderDrawContext* dc = GetDrawContext();
    if (!m_owner || !dc)
        return RenderStatus::kDone;
    CRenderTextBox* box = OwnerTextBox(this);
    CRenderCanvas* canvas = OwnerCanvas(this);
    // Text and fill colours both go to the one current brush, so whichever is drawn later wins.
    // Text colours select a brush for any owner, while line and fill colours need an owner that
    // has a pen or a fill.
    switch (m_code) {
    case KVF_TAG_TEXT_COLOR: // text colour
        if (box)
            box->m_textBrush.colour = m_colour;
        ChangeBrush(this, false, [this](SRenderBrush& brush) { brush.colour = m_colour; });
        break;
    case KVF_TAG_TEXT_BG_COLOR: // text background colour
        if (box)
            box->m_backBrush.colour = m_colour;
        ChangeBrush(this, true, [this](SRenderBrush& brush) { brush.colour = m_colour; });
        break;
    case KVF_TAG_LINE_COLOR: // line colour
        if (box) {
            box->m_pen.colour = m_colour;
            SetCurrentPen(this, m_colour, box->m_pen.width, box->m_pen.style);
        } else if (canvas) {
            canvas->m_penColour = m_colour;
            SetCurrentPen(this, m_colour, canvas->m_penWidth, canvas->m_penStyle);
        }
        break;
    case KVF_TAG_FILL_COLOR: // fill colour
        if (canvas) {
            canvas->m_fillColour = m_colour;
            // Kind and texture are set along with the colour because the copied record may come
            // from a text colour; colour alone would keep that brush's kind and image.
            ChangeBrush(this, false, [this, canvas](SRenderBrush& brush) {
                brush.colour = m_colour;
                brush.kind = static_cast<WORD>(canvas->m_fillKind);
                brush.image = canvas->m_fillTexture;
            });
        }
        break;
    default:
        break;
    }
    return RenderStatus::kDone;
}

// An orientation replaces the box's angle, while a nekase adds to it and flips the font's vertical
// flag: orientation 30 followed by nekase 90 leaves 120. Other codes, such as the escapement,
// change nothing here.
DWORD CRenderCtrlAngle::Draw(DWORD)
{
    CRenderTextBox* box = OwnerTextBox(this);
    if (m_code == KVF_TAG_FONT_ORIENTATION && box) {
        box->m_nekaseAngle = m_angle;
    } else if (m_code == KVF_TAG_NEKASE_BEGIN && box) {
        box->m_nekaseAngle += m_angle;
        return ChangeFont(this, [](SRenderFont& font) { font.flags ^= SRenderFont::kVertical; });
    }
    return RenderStatus::kDone;
}

namespace {

// Copies byteLength / 2 units of a tag's face name; refuses names of 64 bytes or more, which
// would not fit the font record with their terminator.
bool CopyFaceName(int byteLength, const WCHAR* name, std::u16string& out)
{
    // Halving drops an odd last byte, so lengths 62 and 63 both give 31 units and pass, while 64
    // gives 32 and is refused. Negative lengths are tested separately because -1 / 2 is 0.
    const int units = byteLength / 2;
    if (byteLength < 0 || units * 2 >= 64 || (!name && units > 0))
        return false;
    out.assign(name ? name : u"", static_cast<size_t>(units));
    return true;
}

} // namespace

void CRenderCtrlFontFacename::SetFaceName(int byteLength, const WCHAR* name)
{
    // A refused name leaves an earlier face and its flag untouched; an accepted empty name still
    // counts as having a face.
    if (CopyFaceName(byteLength, name, m_face))
        m_hasFace = true;
}

void CRenderCtrlFontFacename::SetPreviousFaceName(int byteLength, const WCHAR* name)
{
    if (CopyFaceName(byteLength, name, m_previousFace))
        m_hasPreviousFace = true;
}

DWORD CRenderCtrlFontFacename::Draw(DWORD)
{
    if (!m_hasFace)
        return RenderStatus::kDone;
    const std::u16string face = m_face;
    // The only font change that passes force to SelectFont.
    return ChangeFont(
        this, [&face](SRenderFont& font) { font.SetFace(face.c_str(), static_cast<int>(face.size())); }, TRUE);
}

DWORD CRenderCtrlEmpDotsCode::Draw(DWORD)
{
    CRenderTextBox* box = OwnerTextBox(this);
    if (!box || !box->m_textAttr)
        return RenderStatus::kDone;
    // The record is made on first use and then reused, so later controls for the same attributes
    // overwrite its fields.
    if (!box->m_textAttr->empDots)
        box->m_textAttr->empDots = new SRenderEmpDotsCode();
    SRenderEmpDotsCode& dots = *box->m_textAttr->empDots;
    dots.dotCode = m_code.dotCode;
    dots.fontObjectId = m_code.fontObjectId;
    dots.SetFaceName(m_code.faceNameBytes, m_code.faceName.c_str());
    return RenderStatus::kDone;
}

DWORD CRenderCtrlBeginSup::Draw(DWORD)
{
    const LONG size = m_fontSize;
    return ChangeFont(this, [size](SRenderFont& font) { font.size = LayoutToPixels(size); });
}

DWORD CRenderCtrlEndSup::Draw(DWORD)
{
    CRenderTextBox* box = OwnerTextBox(this);
    if (!box)
        return RenderStatus::kDone;
    // The box's own record holds its base size, not the size a font-size control set before
    // the raised text: drawing restores what layout restored.
    const LONG size = m_fontSize > 0 ? m_fontSize : static_cast<LONG>(box->m_font.size);
    return ChangeFont(this, [size](SRenderFont& font) { font.size = LayoutToPixels(size); });
}

// Flips the vertical flag rather than clearing it, so the result depends on the current font.
// Owners that are not vertical keep their font.
DWORD CRenderCtrlTate::Draw(DWORD)
{
    if (!m_owner || !m_owner->IsVertical())
        return RenderStatus::kDone;
    return ChangeFont(this, [](SRenderFont& font) { font.flags ^= SRenderFont::kVertical; });
}

DWORD CRenderCtrlBeginEmpLine::Draw(DWORD)
{
    if (CRenderTextBox* box = OwnerTextBox(this))
        SetCurrentPen(this, box->m_pen.colour, box->m_pen.width, box->m_lineMode);
    return RenderStatus::kDone;
}

// Items drawn after this see the button's state until CRenderCtrlEndButton sets it back to 0.
DWORD CRenderCtrlBeginButton::Draw(DWORD)
{
    if (m_button)
        SetCurrentButtonState(m_button->m_state);
    return RenderStatus::kDone;
}

void CRenderCtrlBeginButton::Undo()
{
    if (!m_button || !m_owner)
        return;
    if (CRenderScreenBase* screen = m_owner->GetScreen())
        screen->SetOpenTextButton(nullptr);
}

DWORD CRenderCtrlEndButton::Draw(DWORD)
{
    SetCurrentButtonState(0);
    return RenderStatus::kDone;
}

// Reverses the closing of a button: clears the marks on its first and last parts, takes it off the
// panel's list and makes it the screen's open button again. Undo the end before the begin: the
// begin's Undo sets the open button to null, and the reverse order would leave this button open.
void CRenderCtrlEndButton::Undo()
{
    if (!m_button)
        return;
    if (!m_button->m_parts.IsEmpty()) {
        m_button->m_parts.GetHead()->m_partFlags &= ~PartFlag::kButtonStart;
        m_button->m_parts.GetTail()->m_partFlags &= ~PartFlag::kButtonEnd;
    }
    if (!m_owner)
        return;
    for (CRenderWindow* up = m_owner; up; up = up->m_parent) {
        CRenderBlock* block = AsBlock(up);
        // The search stops at the nearest ancestor of exactly this kind, and the kind test is what
        // justifies the cast below. Removing the entry only drops the pointer; the button itself
        // is still used afterwards.
        if (block && block->m_blockKind == BlockKind::kContentsPanel) {
            auto& buttons = static_cast<CRenderContentsPanel*>(block)->m_buttons;
            if (POSITION at = buttons.Find(m_button))
                buttons.RemoveAt(at);
            break;
        }
    }
    if (CRenderScreenBase* screen = m_owner->GetScreen())
        screen->SetOpenTextButton(m_button);
}

void CRenderCtrlBeginDrawChar::SelectScaled(CRenderTextBox* box, bool pixels)
{
    IRenderDrawContext* dc = GetDrawContext();
    if (!box || !dc)
        return;
    if (const SRenderFont* current = dc->GetCurrentFont())
        m_font = *current;
    // The big character spans the line skip times the line count, but no more than the line
    // length: a skip of 20 over 3 lines gives 60, cut to 50 in a line of 50. Without text
    // attributes the line length alone decides.
    LONG size = box->GetLineLength();
    if (box->m_textAttr)
        size = std::min(static_cast<LONG>(static_cast<int64_t>(box->m_textAttr->baseLineSkip) * m_lineCount), size);
    // Drawing needs pixels, while layout measures in layout units; this is the only difference
    // between the two public variants.
    m_font.size = pixels ? LayoutToPixels(size) : static_cast<float>(size);
    // The selected record is a member, so this control must stay alive until RestoreFont puts the
    // previous record back.
    m_previousFont = dc->SelectFont(&m_font, FALSE);
}

void CRenderCtrlBeginDrawChar::SelectScaledFont(CRenderTextBox* box) { SelectScaled(box, true); }
void CRenderCtrlBeginDrawChar::SelectScaledFontForLayout(CRenderTextBox* box) { SelectScaled(box, false); }

void CRenderCtrlBeginDrawChar::RestoreFont()
{
    IRenderDrawContext* dc = GetDrawContext();
    if (dc && m_previousFont) {
        dc->SelectFont(m_previousFont, FALSE);
        // Clearing the pointer makes a second call, or a call with no selection before it, do
        // nothing.
        m_previousFont = nullptr;
    }
}

DWORD CRenderCtrlBeginDrawChar::Draw(DWORD)
{
    if (m_skipped)
        return RenderStatus::kDone;
    SelectScaledFont(OwnerTextBox(this));
    return RenderStatus::kDone;
}

DWORD CRenderCtrlEndDrawChar::Draw(DWORD)
{
    if (m_begin)
        m_begin->RestoreFont();
    return RenderStatus::kDone;
}

// Draws nothing for style 0 or in a measuring pass.
DWORD CRenderCtrlRuledLine::Draw(DWORD flags)
{
    IRenderDrawContext* dc = GetDrawContext();
    if (m_style == 0 || !m_owner || !dc || (flags & DrawFlag::kMeasureOnly))
        return RenderStatus::kDone;
    // The width is cut to whole pixels and a result of 0 becomes 1, so thin lines stay visible:
    // 0.6 gives 1 and 2.7 gives 2.
    float width = static_cast<float>(static_cast<int>(LayoutToPixels(m_width)));
    if (width == 0)
        width = 1.0f;
    SRenderPen pen;
    pen.colour = m_colour;
    pen.width = width;
    pen.style = m_style;
    // The pen is declared before this object, so it is still alive when the object is destroyed.
    CScopedPen selected(*dc, &pen);
    const bool vertical = m_owner->IsVertical();
    const float x1 = LayoutToPixels(m_x);
    const float y1 = LayoutToPixels(m_y);
    // The length runs along the owner's text direction: from (10, 20) with length 100, a vertical
    // owner ends at (10, 120) and a horizontal one at (110, 20), in layout units.
    const float x2 = vertical ? x1 : LayoutToPixels(m_x + m_length);
    const float y2 = vertical ? LayoutToPixels(m_y + m_length) : y1;
    dc->DrawLine(GetDrawTarget(m_owner), x1, y1, x2, y2);
    return RenderStatus::kDone;
}
