// CString: the program's narrow string, a value type over UTF-8 text shaped like MFC's CString.
// Lengths and positions count bytes. Case operations fold ASCII letters only.
#pragma once

#include "platform/Types.h"

#include <cstdarg>
#include <string>
#include <string_view>
#include <type_traits>

class CString {
public:
    CString() = default;
    CString(const char* text) : m_str(text ? text : "") {}
    CString(const char* text, int length) : m_str(text ? std::string(text, length > 0 ? length : 0) : std::string()) {}
    CString(char ch, int repeat = 1) : m_str(repeat > 0 ? repeat : 0, ch) {}
    CString(const std::string& text) : m_str(text) {}
    CString(std::string&& text) : m_str(std::move(text)) {}
    explicit CString(std::string_view text) : m_str(text) {}
    // UTF-16 text, converted to UTF-8 (platform/TextConv.h rules).
    explicit CString(const char16_t* text);

    int GetLength() const { return static_cast<int>(m_str.size()); }
    BOOL IsEmpty() const { return m_str.empty(); }
    void Empty() { m_str.clear(); }

    operator const char*() const { return m_str.c_str(); }
    const char* GetString() const { return m_str.c_str(); }
    const std::string& str() const { return m_str; }

    char GetAt(int index) const { return m_str[static_cast<size_t>(index)]; }
    void SetAt(int index, char ch) { m_str[static_cast<size_t>(index)] = ch; }
    template <typename Index>
    requires std::is_integral_v<Index>
    char operator[](Index index) const { return m_str[static_cast<size_t>(index)]; }

    CString& operator=(const char* text)
    {
        m_str = text ? text : "";
        return *this;
    }
    CString& operator=(char ch)
    {
        m_str.assign(1, ch);
        return *this;
    }
    CString& operator+=(const CString& text)
    {
        m_str += text.m_str;
        return *this;
    }
    CString& operator+=(const char* text)
    {
        if (text)
            m_str += text;
        return *this;
    }
    CString& operator+=(char ch)
    {
        m_str += ch;
        return *this;
    }

    friend CString operator+(const CString& a, const CString& b) { return CString(a.m_str + b.m_str); }
    friend CString operator+(const CString& a, const char* b) { return CString(a.m_str + (b ? b : "")); }
    friend CString operator+(const char* a, const CString& b) { return CString((a ? a : "") + b.m_str); }
    friend CString operator+(const CString& a, char b) { return CString(a.m_str + b); }
    friend CString operator+(char a, const CString& b) { return CString(a + b.m_str); }

    friend bool operator==(const CString& a, const CString& b) { return a.m_str == b.m_str; }
    friend bool operator==(const CString& a, const char* b) { return a.m_str == (b ? b : ""); }
    friend bool operator<(const CString& a, const CString& b) { return a.m_str < b.m_str; }
    friend bool operator>(const CString& a, const CString& b) { return b.m_str < a.m_str; }
    friend bool operator<=(const CString& a, const CString& b) { return !(b.m_str < a.m_str); }
    friend bool operator>=(const CString& a, const CString& b) { return !(a.m_str < b.m_str); }

    // strcmp-like results: < 0, 0 or > 0; bytes compare unsigned.
    int Compare(const char* text) const;
    // As Compare with A-Z folded to a-z.
    int CompareNoCase(const char* text) const;

    // printf-style formatting into this string; always succeeds unless the format is invalid,
    // which leaves the string empty.
    void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void FormatV(const char* format, va_list args);
    void AppendFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // Sub-strings; counts and positions outside the string are clamped as MFC clamps them.
    CString Left(int count) const;
    CString Right(int count) const;
    CString Mid(int first) const;
    CString Mid(int first, int count) const;

    // Byte position of the first match at or after start, -1 when there is none.
    int Find(char ch, int start = 0) const;
    int Find(const char* part, int start = 0) const;
    int FindOneOf(const char* chars) const;
    int ReverseFind(char ch) const;

    CString& MakeLower();
    CString& MakeUpper();
    CString& MakeReverse();

    // White space is ASCII space, tab, CR, LF, VT and FF.
    CString& TrimLeft();
    CString& TrimLeft(char ch);
    CString& TrimLeft(const char* chars);
    CString& TrimRight();
    CString& TrimRight(char ch);
    CString& TrimRight(const char* chars);
    CString& Trim();

    // Replacements return the number of replaced occurrences.
    int Replace(char oldChar, char newChar);
    int Replace(const char* oldText, const char* newText);
    int Remove(char ch);
    int Insert(int index, const char* text);
    int Insert(int index, char ch);
    int Delete(int index, int count = 1);

    // A writable buffer of at least minLength bytes (plus a terminator) holding the text.
    // ReleaseBuffer(-1) takes the length up to the first NUL, otherwise newLength bytes.
    char* GetBuffer(int minLength = 0);
    char* GetBufferSetLength(int length);
    void ReleaseBuffer(int newLength = -1);

    // Loads string-table entry id (res/StringTable.h); FALSE and an empty string for an
    // unknown id. Defined in the res library.
    BOOL LoadString(UINT id);

private:
    std::string m_str;
};

typedef const char* LPCTSTR;
typedef char TCHAR;

// C-string comparisons of the C runtime. The "no case" forms fold A-Z only, so that they are
// safe on UTF-8 text (_mbsicmp and _stricmp are the same here); bytes compare unsigned.
int _stricmp(const char* a, const char* b);
int _strnicmp(const char* a, const char* b, size_t count);
int _mbsicmp(const unsigned char* a, const unsigned char* b);
int _mbsicmp(const char* a, const char* b);
int _mbscmp(const unsigned char* a, const unsigned char* b);
int _mbscmp(const char* a, const char* b);
