// Tag handlers: not yet written; every code of this family is accepted without effect.
#include "page/RenderTagHandlers.h"

SRenderTagHandlerTable KomaTagHandlers()
{
    return {nullptr, 0};
}

#include "page/RenderScreen.h"
#include "render/RenderStatus.h"

DWORD CRenderScreen::ProcessCharacter(SRenderElement* /*element*/) { return RenderStatus::kAccepted; }
DWORD CRenderScreen::CloseInlineObject(SRenderElement* /*element*/) { return RenderStatus::kAccepted; }
DWORD CRenderScreen::PlaceGlyph(CRenderParts* /*glyph*/) { return RenderStatus::kAccepted; }
DWORD CRenderScreen::AddEmpDotChar(CRenderParts* /*glyph*/) { return RenderStatus::kAccepted; }
