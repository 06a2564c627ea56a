/*
 * Checks the UTF-16 formatter, the white-space test and the string helpers against literal
 * expected results. Most format cases go through F, which formats into a fixed buffer and hands
 * back a string, so that each check is a plain comparison. The overflow test calls snwprintf16
 * directly instead, because it has to see the return code and the units behind the room. One test
 * feeds the same broken bytes to the formatter and to Utf8ToUtf16, so a change to either decoder
 * must keep the two in step.
 */
#include "platform/WideChar.h"

#include "platform/TextConv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdint>
#include <iterator>
#include <string>

namespace {

// The string is built from the returned length and not up to a terminator, so a wrong count shows
// as a mismatch. Arguments pass through the ellipsis unchecked: each must have the type its
// conversion reads, which is why the callers cast.
std::u16string F(const char16_t* format, ...)
{
    char16_t buffer[256];
    va_list args;
    va_start(args, format);
    int result = vsnwprintf16(buffer, 256, format, args);
    va_end(args);
    EXPECT_GE(result, 0);
    return result < 0 ? u"<overflow>" : std::u16string(buffer, static_cast<size_t>(result));
}

} // namespace

TEST(WideCharFormat, IntegersFollowThePrintfRules)
{
    EXPECT_EQ(F(u"%d|%i|%u", -5, 7, 4294967295u), u"-5|7|4294967295");
    // The sign counts towards a zero-padded width: -42 in five places is -0042.
    EXPECT_EQ(F(u"[%5d][%-5d][%05d][%+d][% d]", 42, 42, -42, 3, 3), u"[   42][42   ][-0042][+3][ 3]");
    // Zero with a precision of 0 prints no digits at all, and a precision switches the 0 flag off,
    // so %08.3d pads 007 with five blanks.
    EXPECT_EQ(F(u"[%.3d][%.0d][%08.3d]", 7, 0, 7), u"[007][][     007]");
    EXPECT_EQ(F(u"%x %X %#x %#X %#x %o %#o", 255u, 255u, 255u, 255u, 0u, 8u, 8u), u"ff FF 0xff 0XFF 0 10 010");
    // A negative width taken from an argument means left-justified in its absolute value.
    EXPECT_EQ(F(u"[%*d][%*d][%.*d]", 4, 1, -4, 1, 3, 1), u"[   1][1   ][001]");
}

TEST(WideCharFormat, LengthModifiersTakeWindowsArgumentSizes)
{
    // An l takes 32 bits here even where the compiler's long has 64, hence the fixed-width
    // arguments.
    EXPECT_EQ(F(u"%ld %lu", static_cast<int32_t>(-1), static_cast<uint32_t>(0xFFFFFFFF)), u"-1 4294967295");
    EXPECT_EQ(F(u"%lld %I64d %I64x", INT64_MIN, static_cast<int64_t>(1) << 40, static_cast<uint64_t>(1) << 36),
              u"-9223372036854775808 1099511627776 1000000000");
    // The value is cut to the named size before printing: 70000 - 65536 = 4464 and 300 - 256 = 44.
    EXPECT_EQ(F(u"%hd %hu %hhd", 70000, 70000, 300), u"4464 4464 44");
    EXPECT_EQ(F(u"%Iu %zu", static_cast<size_t>(1) << 33, static_cast<size_t>(5)), u"8589934592 5");
}

TEST(WideCharFormat, WideAndNarrowTexts)
{
    EXPECT_EQ(F(u"%s|%ls|%ws", u"\u65E5\u672C", u"a", u"b"), u"\u65E5\u672C|a|b");
    EXPECT_EQ(F(u"%hs|%S", "\xE6\x97\xA5\xE6\x9C\xAC", "narrow"), u"\u65E5\u672C|narrow");
    EXPECT_EQ(F(u"%hs", "\xF0\x9F\x98\x80"), u"\U0001F600") << "a four-byte sequence becomes a surrogate pair";
    // The literal is split because b is a hex digit and would otherwise be read as part of the
    // \xFF escape.
    EXPECT_EQ(F(u"%hs", "a\xFF"
                        "b\xC0\x80"),
              u"a\uFFFDb\uFFFD\uFFFD")
        << "invalid and overlong bytes";
    EXPECT_EQ(F(u"[%5s][%-5s][%.2s][%.2hs]", u"ab", u"ab", u"abcdef", "abcdef"), u"[   ab][ab   ][ab][ab]");
    EXPECT_EQ(F(u"%s %hs", static_cast<const char16_t*>(nullptr), static_cast<const char*>(nullptr)), u"(null) (null)");
    EXPECT_EQ(F(u"%c%lc%hc%C[%3c]", u'\u3042', u'b', 'c', 'd', u'e'), u"\u3042bcd[  e]");
}

// The formatter's %hs and the UTF-8 conversion decode broken text alike: one U+FFFD for each
// maximal ill-formed subpart.
TEST(WideCharFormat, NarrowTextDecodesBrokenSequencesAsTheConversionDoes)
{
    // A truncated but so far valid prefix, such as E2 82, gives one mark. Where the second byte is
    // already out of range (E0 80, ED A0, F4 90) the lead byte stands alone and each following
    // byte gets a mark of its own.
    const struct {
        const char* utf8;
        const char16_t* expected;
    } cases[] = {
        {"a\xE2\x82"
         "b",
         u"a\uFFFDb"},
        {"\xF0\x9F\x98", u"\uFFFD"},
        {"\xE0\x80\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"\xED\xA0\x80z", u"\uFFFD\uFFFD\uFFFDz"},
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"\xC2\xE6\x97\xA5", u"\uFFFD\u65E5"},
        {"\x80\xBF", u"\uFFFD\uFFFD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(F(u"%hs", c.utf8), c.expected);
        EXPECT_EQ(Utf8ToUtf16(c.utf8), c.expected);
    }
}

TEST(WideCharFormat, PointersFloatsAndLiterals)
{
    // The pointer is printed in capitals, without a prefix and filled to its full width: with
    // 8-byte pointers, twelve zeros stand before AB12.
    EXPECT_EQ(F(u"%p", reinterpret_cast<void*>(0xAB12)), std::u16string(2 * sizeof(void*) - 4, u'0') + u"AB12");
    // 1.25 is exact in binary and so a true tie, which rounds to the even digit: 1.2.
    EXPECT_EQ(F(u"%.2f|%8.3f|%-6.1f|%e|%g", 3.14159, 2.5, 1.25, 1500.0, 0.0001),
              u"3.14|   2.500|1.2   |1.500000e+03|0.0001");
    EXPECT_EQ(F(u"100%% %q %"), u"100% %q %") << "unknown conversions stand as written";
}

TEST(WideCharFormat, ReportsOverflowOnlyWhenTheOutputDoesNotFit)
{
    char16_t buffer[8];
    // The filler makes a unit that was never written recognisable.
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    EXPECT_EQ(snwprintf16(buffer, 3, u"abcd"), -1);
    EXPECT_EQ(buffer[3], u'#') << "nothing is written past the room";

    std::fill(std::begin(buffer), std::end(buffer), u'#');
    EXPECT_EQ(snwprintf16(buffer, 3, u"%s", u"abc"), 3);
    EXPECT_EQ(std::u16string(buffer, 4), u"abc#") << "an exact fit has no room for a terminator";

    EXPECT_EQ(snwprintf16(buffer, 4, u"%d", 123), 3);
    EXPECT_EQ(buffer[3], u'\0');

    // Huge widths and precisions must come back as overflow, also where adding to them would
    // exceed an int.
    EXPECT_EQ(snwprintf16(buffer, 8, u"%2000000000d", 1), -1);
    EXPECT_EQ(snwprintf16(buffer, 8, u"%.*d", INT_MAX, 1), -1);
    // Empty output fits into no room at all, so this is a success of length 0 and not an overflow.
    EXPECT_EQ(snwprintf16(buffer, 0, u""), 0);
}

TEST(WideChar, WhiteSpaceAsWindowsClassifiesIt)
{
    for (char16_t unit :
         {u'\t', u'\n', u'\v', u'\f', u'\r', u' ', u'\u0085', u'\u00A0', u'\u2000', u'\u200A', u'\u2028', u'\u3000'})
        EXPECT_TRUE(iswspace16(unit)) << static_cast<int>(unit);
    for (char16_t unit : {u'\0', u'a', u'\u200B', u'\u3001', u'\uFEFF', u'\u0008'})
        EXPECT_FALSE(iswspace16(unit)) << static_cast<int>(unit);
}

TEST(WideChar, TextHelpers)
{
    EXPECT_EQ(wcslen16(nullptr), 0u);
    EXPECT_EQ(wcslen16(u"\u3042bc"), 3u);
    EXPECT_LT(wcscmp16(u"ab", u"abc"), 0);
    EXPECT_GT(wcscmp16(u"\uFF21", u"A"), 0) << "units compare unsigned";
    EXPECT_EQ(wcsncmp16(u"abcx", u"abcy", 3), 0);
    EXPECT_EQ(wcsicmp16(u"KVF.Book", u"kvf.book"), 0);
    EXPECT_NE(wcsicmp16(u"a", u"b"), 0);

    char16_t buffer[6];
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    // The copy fills the rest of its count of 5 with zeros and leaves the sixth unit alone. The
    // expected string needs its explicit length because of the zeros inside it.
    wcsncpy16(buffer, u"ab", 5);
    EXPECT_EQ(std::u16string(buffer, 6), std::u16string(u"ab\0\0\0#", 6));
    wcscpy16(buffer, u"xyz");
    EXPECT_EQ(std::u16string(buffer), u"xyz");

    const char16_t* text = u"find the needle";
    EXPECT_EQ(wcsstr16(text, u"needle"), text + 9);
    EXPECT_EQ(wcsstr16(text, u"pin"), nullptr);
    EXPECT_EQ(wcschr16(text, u'h'), text + 6);
    // The terminator can be searched for too and is found at the text's length, 15.
    EXPECT_EQ(wcschr16(text, u'\0'), text + 15);
}
