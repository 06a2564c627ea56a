// Text settings of a text box.
#include "render/RenderTextAttr.h"

#include "render/RenderState.h"

#include "bookfile/KVFFont.h"
#include "bookfile/KVFFontRegistrar.h"
#include "bookfile/KVFHeldObject.h"
#include "bookfile/KVFText.h"
#include "render/RenderDrawContext.h"

void SRenderEmpDotsCode::SetFaceName(int byteLength, const WCHAR* name)
{
    if (byteLength < 0 || byteLength > kMaxFaceBytes || (!name && byteLength > 0))
        return;
    faceName.assign(name ? name : u"", static_cast<size_t>(byteLength / 2));
    faceNameBytes = byteLength;
}

CRenderTextAttr::CRenderTextAttr()
{
    const int u = GetBaseUnit();
    fontSize = 200 * u;
    wordSpace = 50 * u;
    baseLineSkip = 350 * u;
    lineSpace = 50 * u;
    parIndent = 200 * u;
    parSkip = 350 * u;
}

DWORD CRenderTextAttr::ConvertBookColour(DWORD v)
{
    const DWORD alpha = 255 - (v & 0xFF);
    const DWORD red = (v >> 8) & 0xFF;
    const DWORD green = (v >> 16) & 0xFF;
    const DWORD blue = v >> 24;
    return (alpha << 24) | (red << 16) | (green << 8) | blue;
}

namespace {

int Scaled(int unit, WORD bookValue, SRatio ratio)
{
    return MulDiv(unit * static_cast<int16_t>(bookValue), ratio.num, ratio.den);
}

} // namespace

BOOL CRenderTextAttr::LoadFromBook(const CKVFTextAtr& o, SRatio ratio)
{
    const int u = GetBaseUnit();
    const DWORD set = o.m_setBits;
    if (static_cast<int16_t>(o.m_fontSize) > 0)
        fontSize = Scaled(u, o.m_fontSize, ratio);
    fontWidth = Scaled(u, o.m_fontWidth, ratio);
    fontWeight = static_cast<SHORT>(o.m_weight);
    // A colour the object does not set keeps the record's default: the stored default of the
    // text colour would otherwise make every unstyled text invisible.
    if (set & KVF_TEXTATR_TEXT_COLOR)
        textColor = ConvertBookColour(o.m_textColor);
    if (set & KVF_TEXTATR_TEXT_BACKGROUND_COLOR)
        textBgColor = ConvertBookColour(o.m_textBackgroundColor);
    wordSpace = Scaled(u, o.m_wordSpace, ratio);
    letterSpace = Scaled(u, o.m_letterSpace, ratio);
    charSpace = Scaled(u, o.m_characterSpace, ratio);
    baseLineSkip = Scaled(u, o.m_baselineSkip, ratio);
    lineSpace = Scaled(u, o.m_lineSpace, ratio);
    parIndent = Scaled(u, o.m_paragraphIndent, ratio);
    parSkip = Scaled(u, o.m_paragraphSkip, ratio);
    rubyAlign = static_cast<SHORT>(o.m_rubyAlignment);
    rubyOverhang = static_cast<SHORT>(o.m_rubyOverhang);
    empDotsPosition = static_cast<SHORT>(o.m_emphasisDotPosition);
    empLinePosition = static_cast<SHORT>(o.m_emphasisLinePosition);
    empLineMode = static_cast<SHORT>(o.m_emphasisLineMode);
    lineWidth = MulDiv(o.m_penWidth * 7200, ratio.num, ratio.den);
    if (set & KVF_TEXTATR_PEN_COLOR)
        lineColor = ConvertBookColour(o.m_penColor);
    columnCount = o.m_columnCount;
    SRatio damped;
    GetDampedTextScale2(damped);
    columnGap = MulDiv(u * static_cast<int>(o.m_columnGap), damped.num, damped.den);
    alignment = static_cast<SHORT>(o.m_alignment);

    // Face names are stored with their length in bytes.
    faceName.clear();
    if (o.m_pFaceName) {
        const WORD bytes = o.m_pFaceName->length;
        if (bytes >= 64)
            return FALSE;
        faceName.assign(o.m_pFaceName->Text(), bytes / 2);
    }

    delete empDots;
    empDots = new SRenderEmpDotsCode;
    const KVFEmphasisDotRecord* dots = o.m_pEmphasisDot;
    if (!dots)
        return TRUE;
    empDots->fontObjectId = dots->value;
    empDots->dotCode = dots->value2;
    if (dots->value == 0)
        return TRUE;
    CKVFHeldObject held(GetBookReader(), dots->value);
    CKVFFont* font = held.get() && held.get()->m_type == KVF_TYPE_FONT ? held.As<CKVFFont>() : nullptr;
    auto* registrar = dynamic_cast<IKVFFontRegistrar*>(GetDrawContext());
    if (!font || !registrar || !registrar->AddEmbeddedFont(font))
        return FALSE;
    if (dots->length >= 64)
        return FALSE;
    empDots->SetFaceName(dots->length, dots->Text());
    return TRUE;
}
