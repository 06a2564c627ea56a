// Calendar conversions on the C library's time zone rules.
#include "platform/SystemTime.h"

#include <chrono>
#include <ctime>

namespace {

// Converts between FILETIME, a count of 100 ns ticks since 1601 in UTC split into two 32-bit
// halves, and calendar fields, local time or the system clock. Each function joins the halves into
// one 64-bit number, calculates on that, and splits it again where it returns a FILETIME.
constexpr ULONGLONG kTicksPerSecond = 10000000ull;
constexpr ULONGLONG kTicksTo1970 = 116444736000000000ull;

ULONGLONG Ticks(const FILETIME& time) { return (ULONGLONG(time.dwHighDateTime) << 32) | time.dwLowDateTime; }

FILETIME FromTicks(ULONGLONG ticks)
{
    FILETIME time;
    time.dwLowDateTime = static_cast<DWORD>(ticks);
    time.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    return time;
}

} // namespace

BOOL FileTimeToSystemTime(const FILETIME* fileTime, SYSTEMTIME* systemTime)
{
    if (!fileTime || !systemTime)
        return FALSE;
    const ULONGLONG ticks = Ticks(*fileTime);
    // Keeps the day count under 10.7 million, so the year fits both chrono's year and a WORD.
    if (ticks >= 0x8000000000000000ull)
        return FALSE;
    using namespace std::chrono;
    const long long days = static_cast<long long>(ticks / (kTicksPerSecond * 86400));
    const ULONGLONG inDay = ticks % (kTicksPerSecond * 86400);
    // Day 0 is 1601-01-01, a Monday.
    const year_month_day date{sys_days{year{1601} / January / 1} + std::chrono::days{days}};
    systemTime->wYear = static_cast<WORD>(static_cast<int>(date.year()));
    systemTime->wMonth = static_cast<WORD>(static_cast<unsigned>(date.month()));
    systemTime->wDay = static_cast<WORD>(static_cast<unsigned>(date.day()));
    // Adding 1 makes day 0 a Monday (1). Day 134774 is 1970-01-01: 134775 % 7 = 4, a Thursday.
    systemTime->wDayOfWeek = static_cast<WORD>((days + 1) % 7);
    const ULONGLONG seconds = inDay / kTicksPerSecond;
    systemTime->wHour = static_cast<WORD>(seconds / 3600);
    systemTime->wMinute = static_cast<WORD>(seconds / 60 % 60);
    systemTime->wSecond = static_cast<WORD>(seconds % 60);
    systemTime->wMilliseconds = static_cast<WORD>(inDay % kTicksPerSecond / 10000);
    return TRUE;
}

BOOL FileTimeToLocalFileTime(const FILETIME* fileTime, FILETIME* localFileTime)
{
    if (!fileTime || !localFileTime)
        return FALSE;
    const ULONGLONG ticks = Ticks(*fileTime);
    // Both terms are made signed before subtracting, so times before 1970 become negative seconds
    // instead of wrapping.
    const long long unixSeconds =
        static_cast<long long>(ticks / kTicksPerSecond) - static_cast<long long>(kTicksTo1970 / kTicksPerSecond);
    std::time_t moment = static_cast<std::time_t>(unixSeconds);
    std::tm local{};
    if (!::localtime_r(&moment, &local))
        return FALSE;
    // Shifts the full tick count, not the seconds, so fractions survive. An offset of +3600 s adds
    // 36,000,000,000 ticks.
    const long long shifted = static_cast<long long>(ticks) + static_cast<long long>(local.tm_gmtoff) * 10000000ll;
    // A zone west of UTC can push a time in the first hours of 1601 below zero, which FILETIME
    // cannot hold.
    if (shifted < 0)
        return FALSE;
    *localFileTime = FromTicks(static_cast<ULONGLONG>(shifted));
    return TRUE;
}

void GetSystemTimeAsFileTime(FILETIME* fileTime)
{
    using namespace std::chrono;
    const auto since1970 = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
    *fileTime = FromTicks(kTicksTo1970 + static_cast<ULONGLONG>(since1970 / 100));
}
