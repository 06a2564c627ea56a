// What the card-slot dialog tells the bookshelf view, which rebuilds its card shelf from it.
#pragma once

#include "platform/Types.h"

// Card-slot options: how the PC's card slot is found.
enum : DWORD {
    FP_DRIVE_AUTOMATIC = 0, // detect the card automatically
    FP_DRIVE_FIXED = 1, // a fixed removable drive letter
    FP_DRIVE_DISABLED = 2, // no card shelf
};

class IFPSettingsNotify {
public:
    virtual ~IFPSettingsNotify() = default;
    // The choice the user applied; letter is "A" to "Z" for option 1.
    virtual void OnFPSettingsChanged(DWORD option, char letter) = 0;
};
