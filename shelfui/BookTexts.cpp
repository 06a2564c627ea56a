#include "shelfui/BookTexts.h"

#include "platform/FileApi.h"

#include <cmath>
#include <string>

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
    // "%.2f" as printf gives it, without printf (rows make thousands at once): a float times 100
    // is exact in a double, and rounding it to the nearest integer, ties to even, is printf's.
    const double hundredths = static_cast<double>(megabytes) * 100.0;
    const auto cents = static_cast<long long>(std::fabs(std::nearbyint(hundredths)));
    std::u16string text = std::signbit(hundredths) ? u"-" : u"";
    const std::string whole = std::to_string(cents / 100);
    text.append(whole.begin(), whole.end());
    text += u'.';
    text += static_cast<char16_t>(u'0' + cents / 10 % 10);
    text += static_cast<char16_t>(u'0' + cents % 10);
    return text + u"MB";
}

std::u16string FormatDateText(const SYSTEMTIME& time)
{
    // Rows make thousands of these at once: the digits are set directly.
    char16_t text[] = u"0000/00/00";
    const unsigned year = time.wYear % 10000u;
    text[0] = static_cast<char16_t>(u'0' + year / 1000);
    text[1] = static_cast<char16_t>(u'0' + year / 100 % 10);
    text[2] = static_cast<char16_t>(u'0' + year / 10 % 10);
    text[3] = static_cast<char16_t>(u'0' + year % 10);
    text[5] = static_cast<char16_t>(u'0' + time.wMonth / 10 % 10);
    text[6] = static_cast<char16_t>(u'0' + time.wMonth % 10);
    text[8] = static_cast<char16_t>(u'0' + time.wDay / 10 % 10);
    text[9] = static_cast<char16_t>(u'0' + time.wDay % 10);
    return std::u16string(text, 10);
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
