// The results that the players' engine and their sources answer inside the sound players: 1 for
// success, a negative code for each failure.
#pragma once

enum {
    kOk = 1,
    kOtherRiffForm = -1,
    kMp3InRiff = -5,
    kDeviceRefused = -6,
    kNoStream = -9,
    kBadParameters = -10,
    kObjectsNotMade = -12,
    kHeaderNotPrepared = -13,
    kUnreadable = -14,
};
