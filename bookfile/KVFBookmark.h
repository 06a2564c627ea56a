// A bookmark: one remembered reading position of a book, with its zoom and its time.
#pragma once

#include "bookfile/KVFLocation.h"
#include "platform/Types.h"

#include <chrono>

class CKVFBookmark
{
public:
    CKVFBookmark() { SetTimeNow(); }

    // Time := the current UTC time in whole seconds since 1970-01-01.
    void SetTimeNow()
    {
        const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
        m_time = static_cast<uint64_t>(now.time_since_epoch().count());
    }

    DWORD m_zoomMode = 0;        // 0 normal display
    WORD m_normalZoom = 100;     // percentage of the normal display
    WORD m_zoomModeZoom = 150;   // percentage of the zoomed display
    uint64_t m_time = 0;         // seconds since 1970-01-01 00:00:00 UTC
    SStoredLocation m_start{};   // the position shown
    SStoredLocation m_return{};  // the position to go back to
};
