// UTF-16 text helpers and the UTF-16 printf-style formatter.
#include "platform/WideChar.h"

#include "platform/TextConv.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

// Handles strings of 16-bit units without relying on the platform's wchar_t, and formats
// printf-style text into a bounded buffer. The formatter parses each specification into a
// FieldFormat, fetches the matching argument and hands both to a routine for that kind of value.
// Those routines write through one Output, which guards the end of the buffer and remembers an
// overflow, so the formatter can stop early and fail. Lengths, widths and precisions count UTF-16
// units, not characters.
size_t wcslen16(const char16_t* text)
{
    if (!text)
        return 0;
    const char16_t* end = text;
    while (*end)
        ++end;
    return static_cast<size_t>(end - text);
}

// Orders by unit value, not by code point: a surrogate pair, starting at 0xD800 or above, sorts
// before U+FFFD. Both strings must be non-null and terminated.
int wcscmp16(const char16_t* a, const char16_t* b)
{
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    // If one string is a prefix of the other, its terminator takes part here as 0 and the shorter
    // string sorts first.
    return static_cast<int>(*a) - static_cast<int>(*b);
}

int wcsncmp16(const char16_t* a, const char16_t* b, size_t count)
{
    for (; count > 0; --count, ++a, ++b) {
        // Equal terminators also end the loop here, with a difference of 0, so nothing past them
        // is read.
        if (*a != *b || !*a)
            return static_cast<int>(*a) - static_cast<int>(*b);
    }
    return 0;
}

// Folds A to Z only; accented and other letters stay as they are, whatever the locale.
static char16_t FoldAscii(char16_t unit)
{
    return unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit + (u'a' - u'A')) : unit;
}

int wcsicmp16(const char16_t* a, const char16_t* b)
{
    while (*a && FoldAscii(*a) == FoldAscii(*b)) {
        ++a;
        ++b;
    }
    return static_cast<int>(FoldAscii(*a)) - static_cast<int>(FoldAscii(*b));
}

// The destination needs room for the text and its terminator, since no size is checked.
char16_t* wcscpy16(char16_t* dest, const char16_t* src)
{
    char16_t* out = dest;
    while ((*out++ = *src++) != 0) {
    }
    return dest;
}

// Writes exactly count units: the rest is filled with zeros, but a source of count units or more
// leaves no terminator.
char16_t* wcsncpy16(char16_t* dest, const char16_t* src, size_t count)
{
    size_t i = 0;
    for (; i < count && src[i]; ++i)
        dest[i] = src[i];
    for (; i < count; ++i)
        dest[i] = 0;
    return dest;
}

const char16_t* wcschr16(const char16_t* text, char16_t unit)
{
    for (;; ++text) {
        // Tested before the end check, so a search for 0 finds the terminator.
        if (*text == unit)
            return text;
        if (!*text)
            return nullptr;
    }
}

const char16_t* wcsstr16(const char16_t* text, const char16_t* part)
{
    size_t partLength = wcslen16(part);
    // An empty or null part matches at the start.
    if (partLength == 0)
        return text;
    for (; *text; ++text) {
        // Near the end of the text the comparison stops at the terminator, which differs from the
        // part's next unit.
        if (wcsncmp16(text, part, partLength) == 0)
            return text;
    }
    return nullptr;
}

bool iswspace16(char16_t unit)
{
    if (unit >= 0x09 && unit <= 0x0D)
        return true;
    switch (unit) {
    case 0x0020:
    case 0x0085:
    case 0x00A0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
        return true;
    default:
        // The run of typographic spaces; the zero-width space 0x200B lies just outside it.
        return unit >= 0x2000 && unit <= 0x200A;
    }
}

namespace {

// Collects formatted units into the caller's buffer; counts past its end so that an overflow is
// known, and stops counting once the output no longer fits.
class Output {
public:
    Output(char16_t* buffer, size_t room) : m_buffer(buffer), m_room(room) {}

    // The used count runs from 0 to room + 1, and that last value is the overflow mark.
    bool Overflowed() const { return m_used > m_room; }
    size_t Used() const { return m_used; }

    void Put(char16_t unit)
    {
        if (m_used < m_room)
            m_buffer[m_used] = unit;
        if (m_used <= m_room)
            ++m_used;
    }

    void Repeat(char16_t unit, size_t count)
    {
        if (Overflowed())
            return;
        // The subtraction cannot wrap, because the check above leaves the used count at or below
        // the room. A repeat that does not fit is marked as overflow without writing, so a width
        // of two thousand million costs no loop.
        if (count > m_room - m_used) {
            m_used = m_room + 1;
            return;
        }
        while (count-- > 0)
            Put(unit);
    }

    void Units(const char16_t* units, size_t count)
    {
        for (size_t i = 0; i < count && !Overflowed(); ++i)
            Put(units[i]);
    }

    void Ascii(const char* text, size_t count)
    {
        // Without the unsigned cast a byte such as 0xE9 could be sign-extended to 0xFFE9.
        for (size_t i = 0; i < count && !Overflowed(); ++i)
            Put(static_cast<unsigned char>(text[i]));
    }

private:
    char16_t* m_buffer;
    size_t m_room;
    size_t m_used = 0;
};

enum class Length { Default, Char, Short, Long32, Long64, PointerSize, Max, Wide };

struct FieldFormat {
    bool left = false;
    bool plus = false;
    bool space = false;
    bool zero = false;
    bool alternate = false;
    int width = 0;
    // -1 means no precision was given, which differs from 0: an integer 0 then prints no digits,
    // and text is cut to nothing.
    int precision = -1;
    Length length = Length::Default;
};

// Text laid out in a field of the given width: padding on the left unless left-justified.
void PutPadded(Output& out, const FieldFormat& field, const char16_t* units, size_t count)
{
    size_t width = static_cast<size_t>(field.width);
    size_t pad = width > count ? width - count : 0;
    if (!field.left)
        out.Repeat(u' ', pad);
    out.Units(units, count);
    if (field.left)
        out.Repeat(u' ', pad);
}

// Lays the number out as spaces, prefix, zeros and digits. For 42 with "%+06d" the body is 3 units
// and the padding 3; the zero flag turns that padding into zeros after the sign, giving "+00042".
void PutInteger(Output& out, const FieldFormat& field, uint64_t magnitude, bool negative, bool isSigned, char conv)
{
    const char* digitSet = conv == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
    unsigned base = conv == 'o' ? 8 : (conv == 'x' || conv == 'X') ? 16 : 10;

    // Ample for the longest case, a 64-bit value in octal with 22 digits.
    char digits[64];
    size_t count = 0;
    for (uint64_t v = magnitude; v != 0; v /= base)
        digits[count++] = digitSet[v % base];
    if (magnitude == 0 && field.precision != 0)
        digits[count++] = '0';

    size_t precision = field.precision > 0 ? static_cast<size_t>(field.precision) : 0;
    size_t zeros = precision > count ? precision - count : 0;
    // The last stored digit is the leading one. "%#o" of 8 has the digits 10 and gains a zero,
    // giving "010"; a number that already starts with 0 gains none.
    if (conv == 'o' && field.alternate && zeros == 0 && (count == 0 || digits[count - 1] != '0'))
        zeros = 1;

    char prefix[2];
    size_t prefixLength = 0;
    if (negative)
        prefix[prefixLength++] = '-';
    else if (isSigned && field.plus)
        prefix[prefixLength++] = '+';
    else if (isSigned && field.space)
        prefix[prefixLength++] = ' ';
    // Overwriting the prefix loses no sign, since hexadecimal conversions are always passed as
    // unsigned and non-negative.
    if (base == 16 && field.alternate && magnitude != 0) {
        prefix[0] = '0';
        prefix[1] = conv;
        prefixLength = 2;
    }

    size_t body = prefixLength + zeros + count;
    size_t width = static_cast<size_t>(field.width);
    size_t pad = width > body ? width - body : 0;
    // An explicit precision or left justification switches zero padding off, as in standard
    // printf.
    bool zeroPad = field.zero && !field.left && field.precision < 0;
    if (zeroPad) {
        zeros += pad;
        pad = 0;
    }
    if (!field.left)
        out.Repeat(u' ', pad);
    out.Ascii(prefix, prefixLength);
    out.Repeat(u'0', zeros);
    // The digits were stored lowest first, so they are put out backwards.
    while (count > 0 && !out.Overflowed())
        out.Put(static_cast<unsigned char>(digits[--count]));
    if (field.left)
        out.Repeat(u' ', pad);
}

// Takes the list by reference, so the caller's next read continues after this argument.
int64_t SignedArgument(Length length, va_list& args)
{
    switch (length) {
    case Length::Char:
        // Small types arrive promoted to int and are cut back here: 200 with "%hhd" prints as -56.
        return static_cast<signed char>(va_arg(args, int));
    case Length::Short:
        return static_cast<short>(va_arg(args, int));
    case Length::Long64:
        return va_arg(args, long long);
    case Length::PointerSize:
        return va_arg(args, intptr_t);
    case Length::Max:
        return va_arg(args, intmax_t);
    // Long32 comes here too: "%ld" reads 32 bits, the width of a Windows long, so a 64-bit value
    // needs "ll" or "I64".
    default:
        return va_arg(args, int);
    }
}

// The unsigned counterpart, with the same widths: 300 with "%hhu" prints as 44.
uint64_t UnsignedArgument(Length length, va_list& args)
{
    switch (length) {
    case Length::Char:
        return static_cast<unsigned char>(va_arg(args, unsigned int));
    case Length::Short:
        return static_cast<unsigned short>(va_arg(args, unsigned int));
    case Length::Long64:
        return va_arg(args, unsigned long long);
    case Length::PointerSize:
        return va_arg(args, uintptr_t);
    case Length::Max:
        return va_arg(args, uintmax_t);
    default:
        return va_arg(args, unsigned int);
    }
}

// Decodes UTF-8 into UTF-16 units, at most limit of them; each maximal ill-formed subpart becomes
// one U+FFFD. A sequence is looked at no further than its terminator or its own four bytes.
std::u16string DecodeUtf8(const char* text, size_t limit)
{
    std::u16string units;
    while (*text && units.size() < limit) {
        size_t length;
        char32_t cp = DecodeUtf8At(std::string_view(text, strnlen(text, 4)), 0, &length);
        text += length;
        if (cp == kInvalidUtf8) {
            units += u'\xFFFD';
        } else if (cp >= 0x10000) {
            // Splits the code point into a surrogate pair: 0x1F600 leaves 0xF600, whose upper bits
            // 0x3D give 0xD83D and whose lower ten bits 0x200 give 0xDE00.
            cp -= 0x10000;
            units += static_cast<char16_t>(0xD800 + (cp >> 10));
            // The limit counts units, so it can fall between the halves of a pair.
            if (units.size() < limit)
                units += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            units += static_cast<char16_t>(cp);
        }
    }
    return units;
}

void PutWideText(Output& out, const FieldFormat& field, const char16_t* text)
{
    if (!text)
        text = u"(null)";
    size_t count = 0;
    size_t limit = field.precision >= 0 ? static_cast<size_t>(field.precision) : SIZE_MAX;
    // The limit is tested before the unit is read, so text with a precision needs no terminator
    // within that many units.
    while (count < limit && text[count])
        ++count;
    PutPadded(out, field, text, count);
}

void PutNarrowText(Output& out, const FieldFormat& field, const char* text)
{
    size_t limit = field.precision >= 0 ? static_cast<size_t>(field.precision) : SIZE_MAX;
    // Decoding comes before padding because the width counts UTF-16 units, not UTF-8 bytes.
    std::u16string units = DecodeUtf8(text ? text : "(null)", limit);
    PutPadded(out, field, units.data(), units.size());
}

void PutFloat(Output& out, const FieldFormat& field, char conv, va_list& args)
{
    // Rebuilds the specification as a narrow one and leaves the digits to the C library. Width and
    // precision go in through "*.*"; a precision of -1 counts there as not given.
    std::string format = "%";
    if (field.left)
        format += '-';
    if (field.plus)
        format += '+';
    if (field.space)
        format += ' ';
    if (field.zero)
        format += '0';
    if (field.alternate)
        format += '#';
    format += "*.*";
    bool isLong = field.length == Length::Long64;
    if (isLong)
        format += 'L';
    format += conv;

    // The type read must match the argument exactly, so the length modifier decides it, and the
    // print calls below use the same choice.
    long double value = isLong ? va_arg(args, long double) : va_arg(args, double);
    auto print = [&](char* buffer, size_t size) {
        return isLong ? std::snprintf(buffer, size, format.c_str(), field.width, field.precision, value)
                      : std::snprintf(buffer, size, format.c_str(), field.width, field.precision,
                                      static_cast<double>(value));
    };
    // The first call only measures, padding included; the second writes into a string with one
    // extra place for the terminator.
    int needed = print(nullptr, 0);
    if (needed <= 0)
        return;
    std::string text(static_cast<size_t>(needed) + 1, '\0');
    print(text.data(), text.size());
    out.Ascii(text.data(), static_cast<size_t>(needed));
}

void PutPointer(Output& out, const FieldFormat& field, const void* pointer)
{
    static const char digitSet[] = "0123456789ABCDEF";
    // Two digits per byte, so a 64-bit pointer always shows 16 digits with leading zeros and no
    // 0x. Precision has no effect.
    char16_t digits[2 * sizeof(void*)];
    uintptr_t value = reinterpret_cast<uintptr_t>(pointer);
    for (size_t i = sizeof(digits) / sizeof(digits[0]); i-- > 0; value >>= 4)
        digits[i] = static_cast<unsigned char>(digitSet[value & 0xF]);
    PutPadded(out, field, digits, sizeof(digits) / sizeof(digits[0]));
}

// Without digits the result is 0, which makes a bare "." a precision of 0.
int ReadNumber(const char16_t*& p)
{
    long long value = 0;
    while (*p >= u'0' && *p <= u'9') {
        // Once the value reaches INT_MAX it stops growing, so the multiplication cannot overflow,
        // while the remaining digits are still consumed and do not end up in the output.
        if (value < INT_MAX)
            value = value * 10 + (*p - u'0');
        ++p;
    }
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

// Moves the pointer past the modifier and leaves it on the conversion letter; without a modifier
// it does not move.
Length ReadLength(const char16_t*& p)
{
    switch (*p) {
    case u'h':
        if (*++p == u'h') {
            ++p;
            return Length::Char;
        }
        return Length::Short;
    case u'l':
        if (*++p == u'l') {
            ++p;
            return Length::Long64;
        }
        return Length::Long32;
    case u'L':
        // Shared with "ll": integers read a long long and floating-point conversions a long
        // double.
        ++p;
        return Length::Long64;
    case u'w':
        ++p;
        return Length::Wide;
    case u'z':
    case u't':
        ++p;
        return Length::PointerSize;
    case u'j':
        ++p;
        return Length::Max;
    // The Microsoft forms: "I64" and "I32" name a width, and a plain "I" means the size of a
    // pointer.
    case u'I':
        if (p[1] == u'6' && p[2] == u'4') {
            p += 3;
            return Length::Long64;
        }
        if (p[1] == u'3' && p[2] == u'2') {
            p += 3;
            return Length::Long32;
        }
        ++p;
        return Length::PointerSize;
    default:
        return Length::Default;
    }
}

// Follows the Windows rule for wide formats: plain "s" and "c" take UTF-16, "S" and "C" take
// narrow text. An "h" forces narrow, and "l" or "w" forces wide, for either letter.
bool IsNarrow(Length length, char16_t conv)
{
    if (length == Length::Short)
        return true;
    if (length == Length::Long32 || length == Length::Wide)
        return false;
    return conv == u'S' || conv == u'C';
}

} // namespace

// Returns the number of units written without the terminator, or -1 when they do not fit in count.
int vsnwprintf16(char16_t* buffer, size_t count, const char16_t* format, va_list args)
{
    Output out(buffer, count);
    va_list ap;
    // Reads go through a copy, so the caller's list is not advanced by this function.
    va_copy(ap, args);
    const char16_t* p = format;
    // A null format gives empty output. After an overflow the remaining arguments are not read,
    // since the result is already -1.
    while (p && *p && !out.Overflowed()) {
        if (*p != u'%') {
            out.Put(*p++);
            continue;
        }
        // Kept so that an unfinished or unknown specification can be copied out as it was written.
        const char16_t* start = p++;
        FieldFormat field;
        // Flags may come in any order and repeat. A leading 0 is taken here, so in "%05d" the
        // width parser sees only the 5.
        for (;; ++p) {
            if (*p == u'-')
                field.left = true;
            else if (*p == u'+')
                field.plus = true;
            else if (*p == u' ')
                field.space = true;
            else if (*p == u'0')
                field.zero = true;
            else if (*p == u'#')
                field.alternate = true;
            else
                break;
        }
        if (*p == u'*') {
            ++p;
            int width = va_arg(ap, int);
            // A negative width argument means left-justified in its absolute value. INT_MIN has no
            // positive counterpart in an int, so it becomes INT_MAX.
            if (width < 0) {
                field.left = true;
                width = width == INT_MIN ? INT_MAX : -width;
            }
            field.width = width;
        } else {
            field.width = ReadNumber(p);
        }
        if (*p == u'.') {
            ++p;
            if (*p == u'*') {
                ++p;
                int precision = va_arg(ap, int);
                field.precision = precision < 0 ? -1 : precision;
            } else {
                field.precision = ReadNumber(p);
            }
        }
        field.length = ReadLength(p);

        char16_t conv = *p;
        // The format ended inside a specification: "50%" prints as "50%".
        if (conv == 0) {
            out.Units(start, static_cast<size_t>(p - start));
            break;
        }
        ++p;
        switch (conv) {
        case u'%':
            out.Put(u'%');
            break;
        case u'd':
        case u'i': {
            int64_t value = SignedArgument(field.length, ap);
            // Negating in unsigned arithmetic also works for the smallest 64-bit value, whose
            // magnitude of 2^63 does not fit the signed type.
            uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
            PutInteger(out, field, magnitude, value < 0, true, 'd');
            break;
        }
        case u'u':
        case u'o':
        case u'x':
        case u'X':
            PutInteger(out, field, UnsignedArgument(field.length, ap), false, false, static_cast<char>(conv));
            break;
        case u'c':
        case u'C': {
            int value = va_arg(ap, int);
            char16_t unit = static_cast<char16_t>(value);
            // A narrow character is one byte of UTF-8: only ASCII stands for itself.
            if (IsNarrow(field.length, conv) && (value & 0xFF) >= 0x80)
                unit = u'\xFFFD';
            else if (IsNarrow(field.length, conv))
                unit = static_cast<char16_t>(value & 0x7F);
            // The count is fixed at 1, so a character of value 0 is put out as a unit and does not
            // end the text.
            PutPadded(out, field, &unit, 1);
            break;
        }
        case u's':
        case u'S':
            if (IsNarrow(field.length, conv))
                PutNarrowText(out, field, va_arg(ap, const char*));
            else
                PutWideText(out, field, va_arg(ap, const char16_t*));
            break;
        case u'p':
            PutPointer(out, field, va_arg(ap, const void*));
            break;
        case u'f':
        case u'F':
        case u'e':
        case u'E':
        case u'g':
        case u'G':
        case u'a':
        case u'A':
            PutFloat(out, field, static_cast<char>(conv), ap);
            break;
        case u'n':
            break;
        default:
            // No argument is consumed for an unknown letter, so the ones after it still line up.
            out.Units(start, static_cast<size_t>(p - start));
            break;
        }
    }
    va_end(ap);

    // On failure no terminator is added, so the buffer must not be read as a string.
    if (out.Overflowed() || out.Used() > static_cast<size_t>(INT_MAX))
        return -1;
    // With a count of 3, "ab" is terminated, "abc" fills the buffer and returns 3 without a
    // terminator, and "abcd" returns -1.
    if (out.Used() < count)
        buffer[out.Used()] = 0;
    return static_cast<int>(out.Used());
}

int snwprintf16(char16_t* buffer, size_t count, const char16_t* format, ...)
{
    va_list args;
    va_start(args, format);
    // Held in a variable because va_end has to run before the return.
    int result = vsnwprintf16(buffer, count, format, args);
    va_end(args);
    return result;
}
