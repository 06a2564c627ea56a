#include "shelfui/BookTexts.h"

#include "platform/FileApi.h"
#include "platform/TextConv.h"

#include <cstdio>

namespace {

BOOL LocalTimeOf(DWORD seconds, SYSTEMTIME* out)
{
    const FILETIME utc = FileTimeFromUnix(static_cast<LONGLONG>(seconds));
    FILETIME local;
    return FileTimeToLocalFileTime(&utc, &local) && FileTimeToSystemTime(&local, out);
}

} // namespace

std::u16string FormatSizeText(DWORD fileSize)
{
    const float megabytes = static_cast<float>(static_cast<int>(fileSize)) * (1.0f / 1048576.0f) + 0.005f;
    char text[32];
    std::snprintf(text, sizeof text, "%.2fMB", static_cast<double>(megabytes));
    return Utf8ToUtf16(text);
}

std::u16string FormatDateText(const SYSTEMTIME& time)
{
    char text[32];
    std::snprintf(text, sizeof text, "%04u/%02u/%02u", time.wYear, time.wMonth, time.wDay);
    return Utf8ToUtf16(text);
}

std::u16string FormatLocalDate(DWORD seconds)
{
    SYSTEMTIME local;
    return LocalTimeOf(seconds, &local) ? FormatDateText(local) : std::u16string();
}

BOOL GetLocalYearMonth(DWORD seconds, int* year, int* month)
{
    SYSTEMTIME local;
    if (!LocalTimeOf(seconds, &local))
        return FALSE;
    *year = local.wYear;
    *month = local.wMonth;
    return TRUE;
}
