// The reader's four window settings as one group: they are read together, and a group with any
// value missing or unreadable leaves every default in force.
#pragma once

#include "platform/Types.h"

struct SReaderSettings {
    BOOL waitSign = TRUE;
    BOOL compactPanel = FALSE;
    BOOL antialiasing = TRUE;
    BOOL similarResize = TRUE;
};

// FALSE, with *settings left at the defaults, when any of the four cannot be read.
BOOL ReadReaderSettings(SReaderSettings* settings);
// Writes all four; TRUE when every write succeeded.
BOOL WriteReaderSettings(const SReaderSettings& settings);
