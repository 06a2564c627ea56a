// Object placement: not yet written; every element is accepted without effect.
#include "page/RenderScreen.h"
#include "render/RenderStatus.h"

DWORD CRenderScreen::ProcessElement(SRenderElement* /*element*/) { return RenderStatus::kAccepted; }
