// Text conversion between UTF-16 (book text), UTF-8 (narrow text in memory, the "ANSI code page"
// here) and code page 932 (Shift-JIS as Windows extends it, for data stored in that form).
//
// What does not convert:
// - Decoding to UTF-16 or UTF-8 (from UTF-8 or CP932): each invalid or truncated input sequence
//   becomes one U+FFFD (for UTF-8, one per maximal ill-formed subpart).
// - UTF-16 to UTF-8: an unpaired surrogate becomes U+FFFD.
// - Encoding to CP932: a character with no CP932 form, and an unpaired surrogate, becomes the
//   default character '?' (WideCharToMultiByte: the caller's default character), and the
//   used-default flag is set. As on Windows, a few characters take a near form instead and do not
//   count as defaults (U+00A5 becomes '\', U+2014 becomes 0x815C, U+301C becomes 0x8160).
#pragma once

#include "platform/Types.h"

#include <string>
#include <string_view>

#define CP_ACP 0u
#define CP_OEMCP 1u
#define CP_THREAD_ACP 3u
#define CP_SHIFT_JIS 932u
#define CP_UTF8 65001u

#define MB_PRECOMPOSED 0x00000001u
#define MB_ERR_INVALID_CHARS 0x00000008u
#define WC_NO_BEST_FIT_CHARS 0x00000400u
#define WC_ERR_INVALID_CHARS 0x00000080u

// The one UTF-8 decoder: the sequence that starts at text[at] gives its code point, or kInvalidUtf8
// when it is invalid or truncated; *length is the bytes it takes, for an invalid sequence its
// maximal ill-formed subpart (at least one byte), so that each such subpart becomes one U+FFFD.
constexpr char32_t kInvalidUtf8 = 0xFFFFFFFF;
char32_t DecodeUtf8At(std::string_view text, size_t at, size_t* length);

std::string Utf16ToUtf8(std::u16string_view text);
std::u16string Utf8ToUtf16(std::string_view text);

// usedDefault, when given, is set to whether any character became '?'.
std::string Utf16ToCp932(std::u16string_view text, bool* usedDefault = nullptr);
std::u16string Cp932ToUtf16(std::string_view bytes);
std::string Utf8ToCp932(std::string_view text, bool* usedDefault = nullptr);
std::string Cp932ToUtf8(std::string_view bytes);

// Win32 contract: code pages CP_ACP, CP_OEMCP, CP_THREAD_ACP and CP_UTF8 are UTF-8, 932 is CP932;
// any other code page fails with ERROR_INVALID_PARAMETER. A source length of -1 takes the text
// through its terminator, which is counted in the result. A destination size of 0 asks for the
// size needed. The result is the number of units (bytes) written or needed; 0 on failure with
// the last error set: ERROR_INVALID_PARAMETER (null source, source length 0 or below -1, null
// destination with a non-zero size), ERROR_INSUFFICIENT_BUFFER (the destination is too small;
// what fits is written), ERROR_NO_UNICODE_TRANSLATION (MB_ERR_INVALID_CHARS or
// WC_ERR_INVALID_CHARS and invalid input). Other flags are accepted and ignored.
int MultiByteToWideChar(UINT codePage, DWORD flags, const char* source, int sourceLength, char16_t* dest,
                        int destLength);
// defaultChar (one byte, or null for '?') and usedDefault apply to CP932; for the UTF-8 code pages
// defaultChar is ignored and usedDefault is set when an unpaired surrogate became U+FFFD.
int WideCharToMultiByte(UINT codePage, DWORD flags, const char16_t* source, int sourceLength, char* dest,
                        int destLength, const char* defaultChar, BOOL* usedDefault);
