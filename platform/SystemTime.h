// Calendar times: SYSTEMTIME and its conversions from FILETIME, in UTC and in local time.
#pragma once

#include "platform/FileApi.h"
#include "platform/Types.h"

struct SYSTEMTIME {
    WORD wYear = 0;
    WORD wMonth = 0; // 1-12
    WORD wDayOfWeek = 0; // 0 Sunday
    WORD wDay = 0;
    WORD wHour = 0;
    WORD wMinute = 0;
    WORD wSecond = 0;
    WORD wMilliseconds = 0;
};

// FALSE for a time that SYSTEMTIME cannot hold (beyond the year 30827).
BOOL FileTimeToSystemTime(const FILETIME* fileTime, SYSTEMTIME* systemTime);
// Shifts a UTC time by the local time zone's offset at that moment (daylight saving included).
BOOL FileTimeToLocalFileTime(const FILETIME* fileTime, FILETIME* localFileTime);
void GetSystemTimeAsFileTime(FILETIME* fileTime);
