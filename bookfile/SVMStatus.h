// The view status of a pane pair's controller: where the reader is and how the pair is zoomed
// and split. It is also the element of the controller's back history.
#pragma once

#include "bookfile/KVFLocation.h"
#include "platform/Types.h"

struct _SVMStatus {
    SRenderLocation location; // start of the current screen
    SRenderLocation returnLocation; // where to return from another page tree; page id 0 = none
    DWORD zoomMode; // 0 normal mode, non-zero zoom mode
    int16_t normalPercentage; // 100 to 200
    int16_t zoomModePercentage; // 150 to 250
    DWORD splitPage; // the pair is shown one screen at a time
    DWORD secondHalf; // in split-page mode, the second screen is on show
};
