// CStringX: the program's reference-counted string of UTF-16 code units, shared on copy and
// copied before a write (copy on write).
#pragma once

#include <cstdarg>
#include <cstdint>
#include <type_traits>

// The header that lies directly in front of a string's text. The block holds the header, the
// text of up to nAllocLength units and one U+0000 unit behind them.
struct CStringXData {
    int32_t nRefs; // strings sharing the block; negative: locked, never shared
    int32_t nDataLength; // units of the text, terminator not counted
    int32_t nAllocLength; // units the block can hold, terminator not counted

    void* data() { return this + 1; }
};
static_assert(sizeof(CStringXData) == 12, "the text begins 12 bytes into the block");

// The unit type of the string and the text services the string needs for it.
struct CStringXTraitsW {
    typedef char16_t XCHAR;

    static int StringLength(const XCHAR* text);
    static bool IsSpace(XCHAR unit);
    // _vsnwprintf: a negative result when the output does not fit into room units.
    static int FormatV(XCHAR* buffer, int room, const XCHAR* format, va_list args);
};

template <class Traits>
class CStringX {
public:
    typedef typename Traits::XCHAR XCHAR;

    CStringX();
    CStringX(const XCHAR* text, int length);
    CStringX(const XCHAR* text);
    CStringX(const CStringX& other);
    ~CStringX();

    CStringX& operator=(const XCHAR* text);
    CStringX& operator=(const CStringX& other);

    CStringX& operator+=(const XCHAR* text);
    CStringX& operator+=(XCHAR unit);
    CStringX& operator+=(const CStringX& other);

    void Empty();
    void Trim();
    // Arguments as for _vsnwprintf; a CStringX argument is passed as its text pointer.
    template <class... Args>
    void Format(const XCHAR* format, const Args&... args)
    {
        FormatArgs(format, FormatArg(args)...);
    }
    void FormatV(const XCHAR* format, va_list args);

    // A writable text of capacity >= minLength; ReleaseBuffer sets the length after direct
    // writes, -1 taking it up to the first U+0000.
    XCHAR* GetBuffer(int minLength);
    void ReleaseBuffer(int newLength = -1);

    // Points the string at a new block for length units (count 1, length set, terminator at
    // length) and returns its capacity; 0 gives the empty representation and 0.
    int AllocBuffer(int length);
    // Drops the string's reference; the string becomes empty.
    void Release();
    // Drops one reference to a block; the empty representation is skipped.
    static void ReleaseData(CStringXData* data);

    int GetLength() const { return GetData()->nDataLength; }
    bool IsEmpty() const { return GetLength() == 0; }
    const XCHAR* GetString() const { return m_pchData; }
    operator const XCHAR*() const { return m_pchData; }
    XCHAR GetAt(int index) const { return m_pchData[index]; }
    XCHAR operator[](int index) const { return m_pchData[index]; }

    // Unit-by-unit comparison of the terminated texts, as wcscmp.
    int Compare(const XCHAR* text) const;
    bool operator==(const CStringX& other) const { return Compare(other.m_pchData) == 0; }
    bool operator==(const XCHAR* text) const { return Compare(text) == 0; }

    CStringXData* GetData() const { return reinterpret_cast<CStringXData*>(m_pchData) - 1; }
    // The header shared by every empty string: count -1, length 0, capacity 0.
    static CStringXData* EmptyData();

private:
    static XCHAR* TextOf(CStringXData* data) { return static_cast<XCHAR*>(data->data()); }
    static CStringXData* NewData(int length);
    static int32_t RefCount(const CStringXData* data);

    bool IsShared() const { return RefCount(GetData()) > 1; }
    void Attach(CStringXData* data) { m_pchData = TextOf(data); }
    void SetLength(int length);
    void Assign(const XCHAR* units, int count);
    void MakeWritable(int length);
    void Append(const XCHAR* units, int count);
    void FormatArgs(const XCHAR* format, ...);

    template <class T>
    static std::decay_t<const T> FormatArg(const T& value)
    {
        return value;
    }
    static const XCHAR* FormatArg(const CStringX& value) { return value.m_pchData; }

    XCHAR* m_pchData;
};

extern template class CStringX<CStringXTraitsW>;
