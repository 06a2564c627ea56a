// UTF-8 and UTF-16 are converted here by hand; CP932 goes through iconv.
#include "platform/TextConv.h"

#include "platform/ByteOrder.h"
#include "platform/Errors.h"
#include "platform/Handle.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>

namespace {

// Converts text among UTF-8, UTF-16 and CP932, with UTF-16 as the hub, so going between UTF-8 and
// CP932 takes two conversions. The loops read one code point at a time and append its encoded
// form; only the CP932 decoder hands iconv longer runs. Bad input is replaced and reported through
// a flag, which the plain helpers drop or pass on and the Win32 functions can turn into a failure.
// Those functions check their arguments, convert the whole text into a string, and only then let
// CopyOut deal with the caller's buffer.
constexpr char16_t kReplacement = 0xFFFD;

bool IsHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// The code point at text[i] and the units it takes; an unpaired surrogate gives -1 (one unit).
char32_t NextCodePoint(std::u16string_view text, size_t i, size_t* units)
{
    char16_t u = text[i];
    *units = 1;
    if (IsHighSurrogate(u) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
        *units = 2;
        // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        return 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (text[i + 1] - 0xDC00);
    }
    // Reached by a low surrogate with no high one before it, and by a high one at the end or
    // before anything but a low one. Only one unit is taken, so the next unit is still read on its
    // own.
    if (IsHighSurrogate(u) || IsLowSurrogate(u))
        return static_cast<char32_t>(-1);
    return u;
}

void AppendUtf16(std::u16string& out, char32_t cp)
{
    if (cp >= 0x10000) {
        // The reverse of NextCodePoint: 0x1F600 becomes 0xF600, whose upper ten bits 0x3D give
        // D83D and lower ten bits 0x200 give DE00.
        cp -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (cp >> 10));
        out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
        out += static_cast<char16_t>(cp);
    }
}

// Does not filter surrogates itself; EncodeUtf8 has already swapped unpaired ones for U+FFFD.
void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        // U+3042 splits into 3, 1 and 2 here and becomes E3 81 82.
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::u16string DecodeUtf8(std::string_view text, bool* invalid)
{
    std::u16string out;
    // An upper bound: no sequence gives more units than it has bytes, as four bytes give two units
    // and an invalid byte gives one.
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        size_t length;
        char32_t cp = DecodeUtf8At(text, i, &length);
        if (cp == kInvalidUtf8) {
            out += kReplacement;
            *invalid = true;
        } else {
            AppendUtf16(out, cp);
        }
        // The length is at least 1 even for an invalid sequence, so the loop always moves on.
        i += length;
    }
    return out;
}

std::string EncodeUtf8(std::u16string_view text, bool* replaced)
{
    std::string out;
    // Three bytes per unit is the worst case, U+FFFD included; a surrogate pair needs only four
    // bytes for its two units.
    out.reserve(text.size() * 3);
    for (size_t i = 0; i < text.size();) {
        size_t units;
        char32_t cp = NextCodePoint(text, i, &units);
        if (cp == static_cast<char32_t>(-1)) {
            cp = kReplacement;
            *replaced = true;
        }
        AppendUtf8(out, cp);
        i += units;
    }
    return out;
}

// One iconv descriptor per direction and thread: a descriptor must not be used by two threads
// at once.
class CIconv {
public:
    CIconv(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~CIconv()
    {
        if (Ok())
            iconv_close(m_cd);
    }
    // A copy would close the same descriptor a second time.
    CIconv(const CIconv&) = delete;
    CIconv& operator=(const CIconv&) = delete;

    bool Ok() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
    iconv_t Get()
    {
        // The call with null buffers puts the descriptor back in its initial state, so nothing
        // left by an earlier failed conversion affects the next one.
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        return m_cd;
    }

private:
    iconv_t m_cd;
};

CIconv& ToCp932()
{
    // Opened on the thread's first use and closed when the thread ends. Naming the byte order
    // fixes the layout that EncodeCp932Char must supply.
    thread_local CIconv cd("CP932", "UTF-32LE");
    return cd;
}

CIconv& FromCp932()
{
    thread_local CIconv cd("UTF-16LE", "CP932");
    return cd;
}

// The CP932 bytes of one code point, or false when it has none.
bool EncodeCp932Char(char32_t cp, std::string& out)
{
    // ASCII bypasses iconv, so it converts even when the descriptor could not be opened.
    if (cp < 0x80) {
        out += static_cast<char>(cp);
        return true;
    }
    CIconv& conv = ToCp932();
    if (!conv.Ok())
        return false;
    // Written low byte first by shifts, which matches UTF-32LE on a host of either byte order.
    char in[4] = {static_cast<char>(cp & 0xFF), static_cast<char>((cp >> 8) & 0xFF),
                  static_cast<char>((cp >> 16) & 0xFF), static_cast<char>((cp >> 24) & 0xFF)};
    char buffer[8];
    char* inPtr = in;
    size_t inLeft = sizeof in;
    char* outPtr = buffer;
    size_t outLeft = sizeof buffer;
    // Nothing is appended until the conversion has succeeded, so on failure the caller can add its
    // default character to an unchanged string.
    if (iconv(conv.Get(), &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1) || inLeft != 0)
        return false;
    out.append(buffer, static_cast<size_t>(outPtr - buffer));
    return true;
}

std::string EncodeCp932(std::u16string_view text, char defaultChar, bool* usedDefault)
{
    std::string out;
    out.reserve(text.size() * 2);
    for (size_t i = 0; i < text.size();) {
        size_t units;
        char32_t cp = NextCodePoint(text, i, &units);
        // The surrogate test comes first so that -1 never reaches iconv. A pair without a CP932
        // form gives one default character, not two, because both units are skipped together.
        if (cp == static_cast<char32_t>(-1) || !EncodeCp932Char(cp, out)) {
            out += defaultChar;
            *usedDefault = true;
        }
        i += units;
    }
    return out;
}

std::u16string DecodeCp932(std::string_view bytes, bool* invalid)
{
    std::u16string out;
    out.reserve(bytes.size());
    CIconv& conv = FromCp932();
    size_t i = 0;
    while (i < bytes.size()) {
        unsigned char b = static_cast<unsigned char>(bytes[i]);
        // Only tested where a character starts. A CP932 trail byte may also be below 0x80, as in
        // 95 5C, but iconv consumes it together with its lead byte.
        if (b < 0x80) {
            out += static_cast<char16_t>(b);
            ++i;
            continue;
        }
        if (!conv.Ok()) {
            out += kReplacement;
            *invalid = true;
            ++i;
            continue;
        }
        // Convert the rest in chunks; an invalid byte becomes U+FFFD and the next byte goes on.
        char16_t buffer[256];
        char* inPtr = const_cast<char*>(bytes.data() + i);
        size_t inLeft = bytes.size() - i;
        char* outPtr = reinterpret_cast<char*>(buffer);
        size_t outLeft = sizeof buffer;
        size_t rc = iconv(conv.Get(), &inPtr, &inLeft, &outPtr, &outLeft);
        // errno is saved at once, before another call can change it.
        int err = rc == static_cast<size_t>(-1) ? errno : 0;
        const unsigned char* produced = reinterpret_cast<const unsigned char*>(buffer);
        size_t producedBytes = static_cast<size_t>(outPtr - reinterpret_cast<char*>(buffer));
        // What iconv produced before it stopped is kept, even when it reports an error.
        for (size_t k = 0; k + 1 < producedBytes; k += 2)
            out += static_cast<char16_t>(LoadLE16(produced + k));
        // iconv leaves inPtr at the first byte it did not convert, so the loop resumes exactly
        // there.
        i = static_cast<size_t>(inPtr - bytes.data());
        // EILSEQ is an invalid sequence and EINVAL one cut off by the end of the input; both give
        // up a single byte. E2BIG only means that the 256 units are full, and the loop carries on
        // with an empty buffer.
        if (err == EILSEQ || err == EINVAL) {
            out += kReplacement;
            *invalid = true;
            ++i;
        } else if (err != 0 && err != E2BIG) {
            break;
        }
    }
    return out;
}

bool IsUtf8CodePage(UINT codePage)
{
    return codePage == CP_ACP || codePage == CP_OEMCP || codePage == CP_THREAD_ACP || codePage == CP_UTF8;
}

// The argument checks that both Win32 conversions share; sets ERROR_INVALID_PARAMETER.
bool ArgumentsValid(UINT codePage, bool hasSource, int sourceLength, bool hasDest, int destLength)
{
    if (!hasSource || sourceLength == 0 || sourceLength < -1 || destLength < 0 || (!hasDest && destLength != 0) ||
        (!IsUtf8CodePage(codePage) && codePage != CP_SHIFT_JIS)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    return true;
}

// Adds no terminator: "abc" with source length -1 gives four units including the zero, with length
// 3 just the three letters.
template <typename Unit>
int CopyOut(const std::basic_string<Unit>& text, Unit* dest, int destLength)
{
    const int needed = static_cast<int>(text.size());
    // Must precede the size test, which would otherwise report a size query as a buffer that is
    // too small.
    if (destLength == 0)
        return needed;
    if (needed > destLength) {
        // The cut is made by units, so it can split a character: U+3042 into two bytes leaves E3
        // 81.
        std::memcpy(dest, text.data(), static_cast<size_t>(destLength) * sizeof(Unit));
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(dest, text.data(), static_cast<size_t>(needed) * sizeof(Unit));
    return needed;
}

} // namespace

// Needs i < text.size(), since the lead byte is read unchecked.
char32_t DecodeUtf8At(std::string_view text, size_t i, size_t* length)
{
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    *length = 1;
    if (lead < 0x80)
        return lead;
    int trail;
    // The range allowed for the next trail byte. Some leads narrow it for the first trail byte
    // only.
    unsigned char low = 0x80, high = 0xBF;
    char32_t cp;
    // C0 and C1 are left out because they could only encode ASCII in an overlong form.
    if (lead >= 0xC2 && lead <= 0xDF) {
        trail = 1;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        trail = 2;
        cp = lead & 0x0F;
        // E0 followed by less than A0 would be overlong, and ED followed by more than 9F would
        // encode a surrogate.
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        trail = 3;
        cp = lead & 0x07;
        // F0 followed by less than 90 would be overlong, and F4 followed by more than 8F would
        // exceed U+10FFFF.
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return kInvalidUtf8;
    }
    for (int k = 0; k < trail; ++k) {
        if (i + *length >= text.size())
            return kInvalidUtf8;
        unsigned char b = static_cast<unsigned char>(text[i + *length]);
        // The offending byte is not counted, so it is read again as a possible lead: E3 81 41
        // gives one U+FFFD for two bytes, then "A".
        if (b < low || b > high)
            return kInvalidUtf8;
        low = 0x80;
        high = 0xBF;
        // For E3 81 82 the value goes from 3 to 0xC1 to 0x3042.
        cp = (cp << 6) | (b & 0x3F);
        ++*length;
    }
    return cp;
}

std::string Utf16ToUtf8(std::u16string_view text)
{
    bool replaced = false;
    return EncodeUtf8(text, &replaced);
}

std::u16string Utf8ToUtf16(std::string_view text)
{
    bool invalid = false;
    return DecodeUtf8(text, &invalid);
}

std::string Utf16ToCp932(std::u16string_view text, bool* usedDefault)
{
    bool used = false;
    std::string out = EncodeCp932(text, '?', &used);
    if (usedDefault)
        *usedDefault = used;
    return out;
}

std::u16string Cp932ToUtf16(std::string_view bytes)
{
    bool invalid = false;
    return DecodeCp932(bytes, &invalid);
}

// Invalid UTF-8 also ends up as '?' and sets the flag, since it first becomes U+FFFD, which has no
// CP932 form.
std::string Utf8ToCp932(std::string_view text, bool* usedDefault)
{
    return Utf16ToCp932(Utf8ToUtf16(text), usedDefault);
}

std::string Cp932ToUtf8(std::string_view bytes) { return Utf16ToUtf8(Cp932ToUtf16(bytes)); }

int MultiByteToWideChar(UINT codePage, DWORD flags, const char* source, int sourceLength, char16_t* dest,
                        int destLength)
{
    if (!ArgumentsValid(codePage, source != nullptr, sourceLength, dest != nullptr, destLength))
        return 0;
    const bool utf8 = IsUtf8CodePage(codePage);
    std::string_view in(source, sourceLength == -1 ? std::strlen(source) + 1 : static_cast<size_t>(sourceLength));
    bool invalid = false;
    std::u16string out = utf8 ? DecodeUtf8(in, &invalid) : DecodeCp932(in, &invalid);
    // Checked before CopyOut, so a refused conversion leaves the destination untouched.
    if (invalid && (flags & MB_ERR_INVALID_CHARS)) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return 0;
    }
    return CopyOut(out, dest, destLength);
}

int WideCharToMultiByte(UINT codePage, DWORD flags, const char16_t* source, int sourceLength, char* dest,
                        int destLength, const char* defaultChar, BOOL* usedDefault)
{
    if (!ArgumentsValid(codePage, source != nullptr, sourceLength, dest != nullptr, destLength))
        return 0;
    const bool utf8 = IsUtf8CodePage(codePage);
    size_t length = 0;
    if (sourceLength == -1) {
        while (source[length])
            ++length;
        ++length;
    } else {
        length = static_cast<size_t>(sourceLength);
    }
    std::u16string_view in(source, length);
    bool replaced = false;
    std::string out = utf8 ? EncodeUtf8(in, &replaced) : EncodeCp932(in, defaultChar ? *defaultChar : '?', &replaced);
    // For CP932 the flag also covers valid characters without a CP932 form, so those fail here
    // too.
    if (replaced && (flags & WC_ERR_INVALID_CHARS)) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return 0;
    }
    // Set before CopyOut, so the caller gets the answer for a size query or a short buffer as
    // well.
    if (usedDefault)
        *usedDefault = replaced ? TRUE : FALSE;
    return CopyOut(out, dest, destLength);
}
