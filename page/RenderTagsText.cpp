// Tag handlers: not yet written; every code of this family is accepted without effect.
#include "page/RenderTagHandlers.h"

SRenderTagHandlerTable TextTagHandlers()
{
    return {nullptr, 0};
}
