// NUL-terminated UTF-16 text helpers (the wcs* family on char16_t units) and a printf-style
// formatter for UTF-16 format strings in place of _vsnwprintf.
#pragma once

#include <cstdarg>
#include <cstddef>

// Units of the text before its U+0000; 0 for a null text.
size_t wcslen16(const char16_t* text);
// Unit-by-unit comparison of two texts: < 0, 0 or > 0 as in wcscmp.
int wcscmp16(const char16_t* a, const char16_t* b);
int wcsncmp16(const char16_t* a, const char16_t* b, size_t count);
// Comparison with A-Z folded to a-z; other units compare by value.
int wcsicmp16(const char16_t* a, const char16_t* b);
char16_t* wcscpy16(char16_t* dest, const char16_t* src);
// Copies at most count units and pads with U+0000 up to count, as wcsncpy.
char16_t* wcsncpy16(char16_t* dest, const char16_t* src, size_t count);
// First occurrence of unit in text (the terminator included), or null.
const char16_t* wcschr16(const char16_t* text, char16_t unit);
const char16_t* wcsstr16(const char16_t* text, const char16_t* part);

// White space as Windows classifies a UTF-16 unit: U+0009-U+000D, U+0020, U+0085, U+00A0, U+1680,
// U+2000-U+200A, U+2028, U+2029, U+202F, U+205F and the ideographic space U+3000.
bool iswspace16(char16_t unit);

// Formats into buffer as _vsnwprintf does: at most count units are written; the result is the
// number of units of the whole output when it fits (a terminator follows when there is room for
// one), and -1 when the output is longer than count. Nothing but lack of room gives -1.
//
// Flags - + space 0 #, width and precision (also *), length modifiers hh h l ll L I I32 I64 z j t,
// conversions d i u o x X c C s S p f F e E g G a A and %%. Argument sizes follow the Windows ABI
// the formats are written for: "l" is 32 bits, "ll" and "I64" are 64 bits, "I", "z", "t" are the
// pointer size. In this wide formatter %s and %ls take a const char16_t*, %hs and %S a narrow
// UTF-8 const char*; %c takes a UTF-16 unit, %hc and %C a narrow byte. A null text prints as
// "(null)". %p prints the pointer's value in upper-case hexadecimal digits, two per byte.
// %n is not supported (it writes nothing and consumes no argument), as on Windows by default.
// Any other conversion is copied to the output as it stands.
int vsnwprintf16(char16_t* buffer, size_t count, const char16_t* format, va_list args);
int snwprintf16(char16_t* buffer, size_t count, const char16_t* format, ...);
