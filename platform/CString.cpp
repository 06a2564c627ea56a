// CString operations that are not one-liners.
#include "platform/CString.h"

#include "platform/AsciiCase.h"
#include "platform/TextConv.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Tests six fixed bytes, so the answer does not depend on the locale, and bytes of a multi-byte
// UTF-8 character never count as white space.
bool IsAsciiSpace(char ch) { return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n' || ch == '\v' || ch == '\f'; }

// Turns a signed count or position into one within 0..limit. The sign is tested before the cast,
// because -1 cast to size_t would be huge and come out as limit instead of 0.
size_t Clamp(int value, size_t limit)
{
    if (value < 0)
        return 0;
    return std::min(static_cast<size_t>(value), limit);
}

} // namespace

CString::CString(const char16_t* text)
{
    if (text)
        m_str = Utf16ToUtf8(text);
}

// A null text compares as an empty one. The comparison ends at the first NUL, whereas operator==
// between two CStrings compares their full lengths.
int CString::Compare(const char* text) const { return std::strcmp(m_str.c_str(), text ? text : ""); }

int CString::CompareNoCase(const char* text) const { return _stricmp(m_str.c_str(), text ? text : ""); }

// Formats twice: the first pass only measures, the second writes. For "%d" with 1234 the first
// returns 4, the buffer gets 5 bytes for the terminator, and the resize drops that byte again.
void CString::FormatV(const char* format, va_list args)
{
    // The measuring pass uses up the list it is given, so it gets a copy and args stays fresh for
    // the writing pass.
    va_list copy;
    va_copy(copy, args);
    int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length < 0) {
        m_str.clear();
        return;
    }
    std::string out(static_cast<size_t>(length) + 1, '\0');
    std::vsnprintf(out.data(), out.size(), format, args);
    out.resize(static_cast<size_t>(length));
    // m_str is replaced only after formatting, so an argument may point into this string's own
    // text.
    m_str = std::move(out);
}

void CString::Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
}

void CString::AppendFormat(const char* format, ...)
{
    // Formatting into a separate string keeps the present text when the format is invalid: tail is
    // then empty and nothing is added.
    CString tail;
    va_list args;
    va_start(args, format);
    tail.FormatV(format, args);
    va_end(args);
    m_str += tail.m_str;
}

CString CString::Left(int count) const { return CString(m_str.substr(0, Clamp(count, m_str.size()))); }

CString CString::Right(int count) const
{
    size_t n = Clamp(count, m_str.size());
    return CString(m_str.substr(m_str.size() - n));
}

CString CString::Mid(int first) const { return CString(m_str.substr(Clamp(first, m_str.size()))); }

CString CString::Mid(int first, int count) const
{
    size_t start = Clamp(first, m_str.size());
    // The count is limited to what remains after start: on "abcdef", Mid(4, 10) gives start 4 and
    // count 2, hence "ef".
    return CString(m_str.substr(start, Clamp(count, m_str.size() - start)));
}

int CString::Find(char ch, int start) const
{
    if (start < 0 || static_cast<size_t>(start) >= m_str.size())
        return -1;
    size_t pos = m_str.find(ch, static_cast<size_t>(start));
    return pos == std::string::npos ? -1 : static_cast<int>(pos);
}

int CString::Find(const char* part, int start) const
{
    // Unlike the single-character search, start may equal the length here, so an empty part is
    // found at the very end: position 3 in "abc".
    if (!part || start < 0 || static_cast<size_t>(start) > m_str.size())
        return -1;
    size_t pos = m_str.find(part, static_cast<size_t>(start));
    return pos == std::string::npos ? -1 : static_cast<int>(pos);
}

int CString::FindOneOf(const char* chars) const
{
    if (!chars || !*chars)
        return -1;
    size_t pos = m_str.find_first_of(chars);
    return pos == std::string::npos ? -1 : static_cast<int>(pos);
}

int CString::ReverseFind(char ch) const
{
    size_t pos = m_str.rfind(ch);
    return pos == std::string::npos ? -1 : static_cast<int>(pos);
}

CString& CString::MakeLower()
{
    for (char& ch : m_str)
        ch = FoldAsciiCase(ch);
    return *this;
}

CString& CString::MakeUpper()
{
    for (char& ch : m_str) {
        if (ch >= 'a' && ch <= 'z')
            ch = static_cast<char>(ch - 'a' + 'A');
    }
    return *this;
}

CString& CString::MakeReverse()
{
    std::reverse(m_str.begin(), m_str.end());
    return *this;
}

CString& CString::TrimLeft()
{
    size_t n = 0;
    while (n < m_str.size() && IsAsciiSpace(m_str[n]))
        ++n;
    m_str.erase(0, n);
    return *this;
}

CString& CString::TrimLeft(char ch)
{
    size_t n = m_str.find_first_not_of(ch);
    // npos means that every byte is ch, or that the string is empty, so everything goes.
    m_str.erase(0, n == std::string::npos ? m_str.size() : n);
    return *this;
}

CString& CString::TrimLeft(const char* chars)
{
    if (!chars)
        return *this;
    size_t n = m_str.find_first_not_of(chars);
    m_str.erase(0, n == std::string::npos ? m_str.size() : n);
    return *this;
}

CString& CString::TrimRight()
{
    size_t n = m_str.size();
    while (n > 0 && IsAsciiSpace(m_str[n - 1]))
        --n;
    m_str.resize(n);
    return *this;
}

CString& CString::TrimRight(char ch)
{
    size_t n = m_str.find_last_not_of(ch);
    m_str.resize(n == std::string::npos ? 0 : n + 1);
    return *this;
}

CString& CString::TrimRight(const char* chars)
{
    if (!chars)
        return *this;
    size_t n = m_str.find_last_not_of(chars);
    m_str.resize(n == std::string::npos ? 0 : n + 1);
    return *this;
}

CString& CString::Trim()
{
    // Cutting the tail first leaves TrimLeft fewer bytes to move; the result is the same in either
    // order.
    TrimRight();
    return TrimLeft();
}

int CString::Replace(char oldChar, char newChar)
{
    int count = 0;
    for (char& ch : m_str) {
        if (ch == oldChar) {
            ch = newChar;
            ++count;
        }
    }
    return count;
}

// Builds the result in a second string and resumes after each hit in the old text, so inserted
// text is not searched again and "a" can become "aa". Matches do not overlap: replacing "aa" with
// "b" in "aaa" gives "ba" and returns 1.
int CString::Replace(const char* oldText, const char* newText)
{
    // An empty oldText would match at pos without advancing it, and the loop would never end.
    if (!oldText || !*oldText)
        return 0;
    std::string_view from(oldText);
    std::string_view to(newText ? newText : "");
    std::string out;
    int count = 0;
    size_t pos = 0;
    for (;;) {
        size_t hit = m_str.find(from, pos);
        if (hit == std::string::npos)
            break;
        out.append(m_str, pos, hit - pos);
        out.append(to);
        pos = hit + from.size();
        ++count;
    }
    if (count) {
        out.append(m_str, pos, std::string::npos);
        m_str = std::move(out);
    }
    return count;
}

int CString::Remove(char ch)
{
    size_t before = m_str.size();
    m_str.erase(std::remove(m_str.begin(), m_str.end(), ch), m_str.end());
    return static_cast<int>(before - m_str.size());
}

int CString::Insert(int index, const char* text)
{
    // An index below 0 inserts at the front, one past the end appends.
    m_str.insert(Clamp(index, m_str.size()), text ? text : "");
    return GetLength();
}

int CString::Insert(int index, char ch)
{
    m_str.insert(Clamp(index, m_str.size()), 1, ch);
    return GetLength();
}

int CString::Delete(int index, int count)
{
    size_t start = Clamp(index, m_str.size());
    m_str.erase(start, Clamp(count, m_str.size() - start));
    return GetLength();
}

char* CString::GetBuffer(int minLength)
{
    // Only grows the string. The added bytes are NULs and count in GetLength until ReleaseBuffer
    // cuts them off: "abc" after GetBuffer(10) has length 10, and ReleaseBuffer(-1) brings it back
    // to 3.
    if (minLength > 0 && static_cast<size_t>(minLength) > m_str.size())
        m_str.resize(static_cast<size_t>(minLength));
    return m_str.data();
}

char* CString::GetBufferSetLength(int length)
{
    m_str.resize(length > 0 ? static_cast<size_t>(length) : 0);
    return m_str.data();
}

void CString::ReleaseBuffer(int newLength)
{
    if (newLength < 0)
        m_str.resize(std::strlen(m_str.c_str()));
    else
        m_str.resize(std::min(static_cast<size_t>(newLength), m_str.size()));
}

int _strnicmp(const char* a, const char* b, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        // Compared as unsigned, so that UTF-8 bytes from 0x80 up sort after ASCII even where char
        // is signed.
        unsigned char ca = static_cast<unsigned char>(FoldAsciiCase(a[i]));
        unsigned char cb = static_cast<unsigned char>(FoldAsciiCase(b[i]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
        // Both strings end here. Without this stop a large count would read past the terminators.
        if (ca == 0)
            return 0;
    }
    return 0;
}

// The largest size_t serves as no limit, so only a difference or the terminator ends the
// comparison.
int _stricmp(const char* a, const char* b) { return _strnicmp(a, b, static_cast<size_t>(-1)); }

int _mbsicmp(const unsigned char* a, const unsigned char* b)
{
    return _stricmp(reinterpret_cast<const char*>(a), reinterpret_cast<const char*>(b));
}

int _mbsicmp(const char* a, const char* b) { return _stricmp(a, b); }

int _mbscmp(const unsigned char* a, const unsigned char* b)
{
    int result = std::strcmp(reinterpret_cast<const char*>(a), reinterpret_cast<const char*>(b));
    // strcmp promises only the sign of its result; this narrows it to -1, 0 or 1.
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

int _mbscmp(const char* a, const char* b)
{
    return _mbscmp(reinterpret_cast<const unsigned char*>(a), reinterpret_cast<const unsigned char*>(b));
}
