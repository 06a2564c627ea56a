// SControlDrawRecords: the drawing records a control selects into the drawing manager. A
// control copies the record it finds current, changes its copy and selects that, so no control
// ever writes into a record it does not own (the manager's defaults are shared by every view).
#pragma once

#include "render/RenderBrush.h"
#include "render/RenderFont.h"
#include "render/RenderPen.h"

struct SControlDrawRecords {
    SRenderFont font;
    SRenderPen pen;
    SRenderBrush brush;
    SRenderBrush backBrush;
};
