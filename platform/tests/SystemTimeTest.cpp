// Calendar times from FILETIME.
#include "platform/SystemTime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {

// Keeps the call sites short; the seconds are signed, so moments before 1970 work too.
FILETIME FromUnix(long long seconds) { return FileTimeFromUnix(seconds); }

TEST(SystemTime, FileTimesBecomeCalendarTimes)
{
    struct Case {
        long long unixSeconds;
        SYSTEMTIME expected; // year, month, day of week, day, hour, minute, second, ms
    };
    // Worked through for 1700000000: 19675 whole days (1699920000 s) leave 80000 s, which is
    // 22:13:20. Day 0 was a Thursday (4), and (4 + 19675) % 7 gives 2, a Tuesday.
    const Case cases[] = {
        {0, {1970, 1, 4, 1, 0, 0, 0, 0}},
        {951782400, {2000, 2, 2, 29, 0, 0, 0, 0}}, // a leap day
        {1700000000, {2023, 11, 2, 14, 22, 13, 20, 0}},
        {-11644473600, {1601, 1, 1, 1, 0, 0, 0, 0}}, // the first FILETIME
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unixSeconds);
        FILETIME time = FromUnix(c.unixSeconds);
        SYSTEMTIME out;
        ASSERT_TRUE(FileTimeToSystemTime(&time, &out));
        EXPECT_EQ(c.expected.wYear, out.wYear);
        EXPECT_EQ(c.expected.wMonth, out.wMonth);
        EXPECT_EQ(c.expected.wDay, out.wDay);
        EXPECT_EQ(c.expected.wDayOfWeek, out.wDayOfWeek);
        EXPECT_EQ(c.expected.wHour, out.wHour);
        EXPECT_EQ(c.expected.wMinute, out.wMinute);
        EXPECT_EQ(c.expected.wSecond, out.wSecond);
    }
}

TEST(SystemTime, LocalTimeShiftsByTheZonesOffsetAtThatMoment)
{
    const char* saved = std::getenv("TZ");
    // Copied because setenv may overwrite the storage getenv pointed to; from here on saved only
    // tells whether TZ was set.
    const std::string savedZone = saved ? saved : "";
    // POSIX zone strings count hours west of Greenwich, so JST-9 lies nine hours ahead of UTC:
    // 22:13 on the 14th becomes 07:13 on the 15th.
    setenv("TZ", "JST-9", 1);
    tzset();
    FILETIME utc = FromUnix(1700000000);
    FILETIME local;
    ASSERT_TRUE(FileTimeToLocalFileTime(&utc, &local));
    SYSTEMTIME out;
    ASSERT_TRUE(FileTimeToSystemTime(&local, &out));
    EXPECT_EQ(15, out.wDay);
    EXPECT_EQ(7, out.wHour);
    if (saved)
        setenv("TZ", savedZone.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

} // namespace
