// Thread ids, the clock and sleeping: what the thread, message and wait calls all stand on.
#pragma once

#include "platform/Types.h"

// The calling thread's id: small, unique within the run, never 0.
DWORD GetCurrentThreadId();
void Sleep(DWORD milliseconds);
// Milliseconds of a steady clock; wraps after 49.7 days as the program expects.
DWORD GetTickCount();
ULONGLONG GetTickCount64();

namespace ClockInternal {
// For the layer's thread start: a fresh id, and making it the calling thread's.
DWORD NewThreadId();
void AdoptThreadId(DWORD id);
} // namespace ClockInternal
