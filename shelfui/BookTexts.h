// The formatted texts of the bookshelf's rows and details: sizes in megabytes and local dates.
#pragma once

#include "platform/SystemTime.h"
#include "platform/Types.h"

#include <string>

// "%.2fMB" of the size taken as a signed 32-bit count, in single precision: bytes x 2^-20 + 0.005,
// rounded to a float before printing (so 2,097,152 bytes give "2.01MB").
std::u16string FormatSizeText(DWORD fileSize);
// "%Y/%m/%d" of a calendar time.
std::u16string FormatDateText(const SYSTEMTIME& time);
// "%Y/%m/%d" of the seconds since 1970 in local time; empty when the time cannot be shown.
std::u16string FormatLocalDate(DWORD seconds);
// The local year and month (1-12) of the seconds since 1970; FALSE when the time cannot be shown.
BOOL GetLocalYearMonth(DWORD seconds, int* year, int* month);
