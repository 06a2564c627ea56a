// Text settings of a text box.
#include "render/RenderTextAttr.h"

#include "render/RenderState.h"

// Sets the emphasis-dot face name, leaving the old one in place when the length is out of range or
// the name is missing, and fills text settings with defaults scaled by the base unit.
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
