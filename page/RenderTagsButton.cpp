// Tag handlers: not yet written; every code of this family is accepted without effect.
#include "page/RenderTagHandlers.h"

SRenderTagHandlerTable ButtonTagHandlers()
{
    return {nullptr, 0};
}
