// SRenderPane: one pane of a block (a column in horizontal writing, a band in vertical
// writing), with its separator line and a pending cut.
#pragma once

#include "platform/Types.h"

class CRenderBlock;

struct SRenderPane {
    RECT rect;
    int32_t separatorMode = 0; // pen style of the separator line; 0: none
    LONG separatorWidth = 0; // layout units
    DWORD separatorColour = 0; // ARGB
    BOOL enabled = TRUE;
    BOOL cutPending = FALSE;
    WORD direction = 0;
    LONG cutPosition = 0;
    CRenderBlock* cutChild = nullptr; // not owned
};
