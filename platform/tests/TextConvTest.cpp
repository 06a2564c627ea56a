/*
 * Checks conversion between CP932, UTF-8 and UTF-16 at two levels. The string helpers turn
 * malformed or unmappable input into a replacement and carry on, with an optional flag telling
 * whether a default character was needed. The Win32-style calls add length counting, a measuring
 * mode with no buffer, and failures reported as 0 plus a last error code. Expected values are
 * spelled as raw bytes, so the results do not depend on the encoding of the source.
 */
#include "platform/TextConv.h"
#include "platform/Errors.h"
#include "platform/Handle.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// "日本語" in CP932 and UTF-16.
const std::string kNihongoCp932 = "\x93\xfa\x96\x7b\x8c\xea";
const std::u16string kNihongo = u"\u65e5\u672c\u8a9e";

TEST(TextConvTest, Cp932RoundTripsJapaneseAndMarksWhatDoesNotConvert)
{
    EXPECT_EQ(Cp932ToUtf16(kNihongoCp932), kNihongo);
    // Starts as true so that the check below proves the call clears the flag and does not merely
    // leave it alone.
    bool used = true;
    EXPECT_EQ(Utf16ToCp932(kNihongo, &used), kNihongoCp932);
    EXPECT_FALSE(used);

    // U+00E9 and U+1F600 have no CP932 form; the pair must become one '?', not two.
    std::u16string mixed = u"A\u00e9\u65e5\U0001F600z";
    EXPECT_EQ(Utf16ToCp932(mixed, &used), "A?\x93\xfa?z");
    EXPECT_TRUE(used);

    // Windows' own mappings of CP932: backslash and tilde stay ASCII, the wave dash is U+FF5E.
    EXPECT_EQ(Cp932ToUtf16("\\~"), u"\\~");
    EXPECT_EQ(Cp932ToUtf16("\x81\x60"), u"\uff5e");
    EXPECT_EQ(Utf8ToCp932("\xef\xbd\x9e"), "\x81\x60");
    // Near forms, as Windows gives them, are no defaults.
    EXPECT_EQ(Utf16ToCp932(u"\u301c\u2014", &used), "\x81\x60\x81\x5c");
    EXPECT_FALSE(used);
    EXPECT_EQ(Cp932ToUtf8(kNihongoCp932), "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e");
}

TEST(TextConvTest, InvalidInputBecomesReplacementCharacter)
{
    struct Case {
        const char* utf8;
        std::u16string expected;
    };
    // The number of replacements follows how far a sequence could still be valid. E6 97 is a
    // proper beginning cut short, so it gives one; after ED only 80 to 9F may follow, so ED A0 80
    // breaks at once and each byte is replaced by itself. F4 90 fails likewise, as F4 allows at
    // most 8F.
    const Case cases[] = {
        {"a\x80z", u"a\ufffdz"},
        {"\xc0\xaf", u"\ufffd\ufffd"}, // overlong form of '/'
        {"\xed\xa0\x80", u"\ufffd\ufffd\ufffd"}, // encoded surrogate
        {"\xe6\x97", u"\ufffd"}, // truncated sequence is one replacement
        {"\xf0\x9f\x98\x80", u"\U0001F600"},
        {"\xf4\x90\x80\x80", u"\ufffd\ufffd\ufffd\ufffd"}, // above U+10FFFF
    };
    for (const Case& c : cases)
        EXPECT_EQ(Utf8ToUtf16(c.utf8), c.expected) << c.utf8;

    // The expected literal is split because b is a hex digit and would otherwise be read as part
    // of the \xbd escape.
    EXPECT_EQ(Utf16ToUtf8(std::u16string(u"a") + char16_t(0xD800) + u"b"), "a\xef\xbf\xbd"
                                                                           "b");
    EXPECT_EQ(Utf16ToCp932(std::u16string(1, char16_t(0xDC00))), "?");
    // A lead byte at the end, and a lead byte with an invalid trail byte.
    EXPECT_EQ(Cp932ToUtf16("a\x93"), u"a\ufffd");
    // A space cannot be a trail byte, so only the lead byte is replaced and the space survives as
    // a character.
    EXPECT_EQ(Cp932ToUtf16("\x93\x20z"), u"\ufffd z");
}

TEST(TextConvTest, MultiByteToWideCharFollowsWin32Contract)
{
    const char* text = "\xe6\x97\xa5x";
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0), 3); // terminator counted
    // An explicit length of 4 bytes counts no terminator: three bytes for U+65E5 and one for x
    // give 2 units. CP_ACP must therefore read the text as UTF-8, since CP932 would split these
    // bytes differently.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, text, 4, nullptr, 0), 2);

    char16_t buffer[8] = {};
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, text, -1, buffer, 8), 3);
    EXPECT_EQ(std::u16string(buffer), u"\u65e5x");

    SetLastError(0);
    // Three units are needed with the terminator, so a buffer of two fails as a whole.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, text, -1, buffer, 2), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);

    EXPECT_EQ(MultiByteToWideChar(932, 0, kNihongoCp932.c_str(), -1, buffer, 8), 4);
    EXPECT_EQ(std::u16string(buffer), kNihongo);

    // With the flag an invalid byte fails the call; without it, the same input below converts with
    // U+FFFD in its place.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "a\xff", 2, buffer, 8), 0);
    EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "a\xff", 2, buffer, 8), 2);
    EXPECT_EQ(buffer[1], 0xFFFD);

    struct Bad {
        UINT codePage;
        const char* source;
        int sourceLength;
        char16_t* dest;
        int destLength;
    };
    // Each row breaks one rule. A source length must be positive or exactly -1, and a null
    // destination is accepted only together with length 0.
    const Bad bad[] = {
        {1252, "a", 1, buffer, 8}, // code page not offered
        {CP_UTF8, nullptr, 1, buffer, 8}, {CP_UTF8, "a", 0, buffer, 8},
        {CP_UTF8, "a", -2, buffer, 8},    {CP_UTF8, "a", 1, nullptr, 8},
    };
    for (const Bad& b : bad) {
        SetLastError(0);
        EXPECT_EQ(MultiByteToWideChar(b.codePage, 0, b.source, b.sourceLength, b.dest, b.destLength), 0);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
}

TEST(TextConvTest, WideCharToMultiByteReportsDefaultCharacter)
{
    const char16_t* text = u"\u65e5\u00e9";
    BOOL used = FALSE;
    // Two bytes for U+65E5, one default character for U+00E9 and the terminator make 4.
    EXPECT_EQ(WideCharToMultiByte(932, 0, text, -1, nullptr, 0, nullptr, &used), 4);
    char buffer[8] = {};
    EXPECT_EQ(WideCharToMultiByte(932, 0, text, -1, buffer, 8, nullptr, &used), 4);
    EXPECT_STREQ(buffer, "\x93\xfa?");
    EXPECT_TRUE(used);

    const char star = '*';
    // Given a length instead of -1, the call writes no terminator, so the result is read back by
    // its count of 3.
    EXPECT_EQ(WideCharToMultiByte(932, 0, text, 2, buffer, 8, &star, &used), 3);
    EXPECT_EQ(std::string(buffer, 3), "\x93\xfa*");

    // UTF-8 can express both characters, 3 + 2 bytes plus the terminator, so the flag left TRUE
    // above must go back to FALSE.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, text, -1, buffer, 8, nullptr, &used), 6);
    EXPECT_STREQ(buffer, "\xe6\x97\xa5\xc3\xa9");
    EXPECT_FALSE(used);

    SetLastError(0);
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, text, -1, buffer, 5, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

} // namespace
