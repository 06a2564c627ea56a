// The blocks of CStringX: allocation in 64-byte steps, atomic reference counts, the shared empty
// representation, and the string operations on top of them.
#include "bookfile/StringX.h"

#include "platform/Exception.h"
#include "platform/WideChar.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace {

struct EmptyBlock {
    CStringXData header;
    char16_t terminator;
};
// The text pointer of an empty string is found by stepping over the header, so the terminator must
// follow it without padding.
static_assert(offsetof(EmptyBlock, terminator) == sizeof(CStringXData));

// Never written: const so that a stray write faults at once.
const EmptyBlock g_emptyBlock = {{-1, 0, 0}, 0};

// Longest text whose block size still fits an i32.
constexpr int kMaxLength = (INT32_MAX - 77) / 2;

std::atomic_ref<int32_t> Count(CStringXData* data) { return std::atomic_ref<int32_t>(data->nRefs); }

} // namespace

int CStringXTraitsW::StringLength(const XCHAR* text)
{
    size_t length = wcslen16(text);
    if (length > static_cast<size_t>(kMaxLength))
        AfxThrowMemoryException();
    return static_cast<int>(length);
}

bool CStringXTraitsW::IsSpace(XCHAR unit) { return iswspace16(unit); }

int CStringXTraitsW::FormatV(XCHAR* buffer, int room, const XCHAR* format, va_list args)
{
    // A negative room would turn into a huge size_t, so it is passed as 0.
    return vsnwprintf16(buffer, room > 0 ? static_cast<size_t>(room) : 0, format, args);
}

template <class Traits>
CStringXData* CStringX<Traits>::EmptyData()
{
    // The const_cast only fits the common pointer type; code that writes to a block must first
    // rule this one out, as SetLength and ReleaseData do.
    return const_cast<CStringXData*>(&g_emptyBlock.header);
}

// Returns -1 for the shared empty block. The acquire load pairs with the release in ReleaseData:
// whoever sees a count of 1 and writes in place also sees that former holders are done with the
// block.
template <class Traits>
int32_t CStringX<Traits>::RefCount(const CStringXData* data)
{
    if (data == EmptyData())
        return -1;
    return Count(const_cast<CStringXData*>(data)).load(std::memory_order_acquire);
}

// A block for length >= 1 units: (2n + 77) & ~63 bytes, the rounding kept as spare capacity.
// Lengths beyond what an i32 block size can hold fail as running out of memory.
template <class Traits>
CStringXData* CStringX<Traits>::NewData(int length)
{
    if (length > kMaxLength)
        AfxThrowMemoryException();
    // 14 bytes go to header and terminator, and the other 63 of the 77 round up to the next step.
    // Lengths 1 to 25 take 64 bytes and get capacity 25; length 26 takes 128 bytes and gets
    // capacity 57.
    size_t size = (2 * static_cast<size_t>(length) + 77) & ~static_cast<size_t>(63);
    CStringXData* data = static_cast<CStringXData*>(std::malloc(size));
    if (!data)
        AfxThrowMemoryException();
    data->nRefs = 1;
    data->nDataLength = length;
    data->nAllocLength = static_cast<int32_t>((size - 14) / 2);
    TextOf(data)[length] = 0;
    return data;
}

template <class Traits>
void CStringX<Traits>::ReleaseData(CStringXData* data)
{
    if (data == EmptyData())
        return;
    // fetch_sub returns the old count, hence the further - 1. A block with a negative count has
    // one holder and is freed here too.
    if (Count(data).fetch_sub(1, std::memory_order_acq_rel) - 1 <= 0)
        std::free(data);
}

template <class Traits>
CStringX<Traits>::CStringX() : m_pchData(TextOf(EmptyData()))
{}

template <class Traits>
CStringX<Traits>::CStringX(const XCHAR* text, int length) : m_pchData(TextOf(EmptyData()))
{
    if (text && length > 0) {
        Attach(NewData(length));
        std::memcpy(m_pchData, text, length * sizeof(XCHAR));
    }
}

template <class Traits>
CStringX<Traits>::CStringX(const XCHAR* text) : CStringX(text, Traits::StringLength(text))
{}

template <class Traits>
CStringX<Traits>::CStringX(const CStringX& other) : m_pchData(TextOf(EmptyData()))
{
    CStringXData* data = other.GetData();
    // A count of 0 or more allows sharing, and relaxed order is enough because other already holds
    // a reference. A negative count forbids sharing, so the text is copied.
    if (RefCount(data) >= 0) {
        Count(data).fetch_add(1, std::memory_order_relaxed);
        m_pchData = other.m_pchData;
    } else if (data->nDataLength > 0) {
        Attach(NewData(data->nDataLength));
        std::memcpy(m_pchData, other.m_pchData, data->nDataLength * sizeof(XCHAR));
    }
}

template <class Traits>
CStringX<Traits>::~CStringX()
{
    ReleaseData(GetData());
}

// The caller must hold the block alone and keep length within nAllocLength, because the terminator
// is written in place.
template <class Traits>
void CStringX<Traits>::SetLength(int length)
{
    CStringXData* data = GetData();
    if (data == EmptyData())
        return;
    data->nDataLength = length;
    m_pchData[length] = 0;
}

// Replaces the text by count units. A shared or too small block is dropped only after the copy,
// so that units taken from the string's own text stay readable.
template <class Traits>
void CStringX<Traits>::Assign(const XCHAR* units, int count)
{
    CStringXData* old = GetData();
    if (RefCount(old) > 1 || old->nAllocLength < count) {
        Attach(count == 0 ? EmptyData() : NewData(count));
        if (count > 0)
            std::memcpy(m_pchData, units, count * sizeof(XCHAR));
        ReleaseData(old);
        return;
    }
    // The units may overlap the string's own text, so memmove is needed.
    if (count > 0)
        std::memmove(m_pchData, units, count * sizeof(XCHAR));
    SetLength(count);
}

template <class Traits>
CStringX<Traits>& CStringX<Traits>::operator=(const XCHAR* text)
{
    Assign(text, Traits::StringLength(text));
    return *this;
}

template <class Traits>
CStringX<Traits>& CStringX<Traits>::operator=(const CStringX& other)
{
    CStringXData* mine = GetData();
    CStringXData* theirs = other.GetData();
    if (mine == theirs)
        return *this;
    // Shares the block unless one side has a negative count; the empty block on this side is no
    // obstacle. Otherwise the text is copied, and an empty source takes that path with count 0.
    if (RefCount(theirs) >= 0 && (RefCount(mine) >= 0 || mine == EmptyData())) {
        Count(theirs).fetch_add(1, std::memory_order_relaxed);
        m_pchData = other.m_pchData;
        ReleaseData(mine);
        return *this;
    }
    Assign(other.m_pchData, theirs->nDataLength);
    return *this;
}

// Ensures a block held by this string alone, with room for length units and the text kept. NewData
// may throw, but only before the string has changed.
template <class Traits>
void CStringX<Traits>::MakeWritable(int length)
{
    CStringXData* old = GetData();
    if (RefCount(old) <= 1 && old->nAllocLength >= length && old != EmptyData())
        return;
    int current = old->nDataLength;
    // The new block never cuts the present text and has at least the one unit that NewData
    // requires. NewData records the requested length, so the real one is put back below.
    CStringXData* data = NewData(std::max({length, current, 1}));
    std::memcpy(TextOf(data), m_pchData, (current + 1) * sizeof(XCHAR));
    data->nDataLength = current;
    Attach(data);
    ReleaseData(old);
}

template <class Traits>
void CStringX<Traits>::Append(const XCHAR* units, int count)
{
    if (!units || count <= 0)
        return;
    int length = GetLength();
    // Written as a subtraction because length + count could overflow an int.
    if (count > kMaxLength - length)
        AfxThrowMemoryException();
    // Units from the string's own block move with the text when the block is replaced.
    CStringXData* data = GetData();
    // std::less_equal orders pointers into unrelated blocks too, which the built-in <= does not
    // promise. Appending "abc" to itself gives offset 0, and units is then pointed at the copy in
    // the new block.
    std::less_equal<const XCHAR*> notAfter;
    bool own = notAfter(m_pchData, units) && notAfter(units, m_pchData + data->nAllocLength);
    ptrdiff_t offset = units - m_pchData;
    MakeWritable(length + count);
    if (own)
        units = m_pchData + offset;
    std::memmove(m_pchData + length, units, count * sizeof(XCHAR));
    SetLength(length + count);
}

template <class Traits>
CStringX<Traits>& CStringX<Traits>::operator+=(const XCHAR* text)
{
    Append(text, Traits::StringLength(text));
    return *this;
}

template <class Traits>
CStringX<Traits>& CStringX<Traits>::operator+=(XCHAR unit)
{
    Append(&unit, 1);
    return *this;
}

template <class Traits>
CStringX<Traits>& CStringX<Traits>::operator+=(const CStringX& other)
{
    Append(other.m_pchData, other.GetLength());
    return *this;
}

template <class Traits>
void CStringX<Traits>::Empty()
{
    if (GetLength() == 0)
        return;
    // A block held alone is kept for reuse with its capacity; a shared one is left to its other
    // holders.
    if (RefCount(GetData()) < 2)
        SetLength(0);
    else
        Release();
}

template <class Traits>
void CStringX<Traits>::Trim()
{
    CStringXData* data = GetData();
    int length = data->nDataLength;
    // Trimming edits in place, so a shared text is copied first. Length 0 is handled apart because
    // NewData needs at least one unit.
    if (RefCount(data) > 1) {
        if (length == 0) {
            Release();
            return;
        }
        CStringXData* copy = NewData(length);
        std::memcpy(TextOf(copy), m_pchData, length * sizeof(XCHAR));
        Attach(copy);
        ReleaseData(data);
    }

    // runStart marks where the latest run of blanks began and is still set after the loop only if
    // the text ends in blanks. For "  ab  " it ends as 4, so the length becomes 4; the two leading
    // blanks are then removed, leaving "ab".
    int runStart = -1;
    for (int i = 0; i < length; ++i) {
        if (Traits::IsSpace(m_pchData[i])) {
            if (runStart < 0)
                runStart = i;
        } else {
            runStart = -1;
        }
    }
    if (runStart >= 0) {
        SetLength(runStart);
        length = runStart;
    }

    int lead = 0;
    while (lead < length && Traits::IsSpace(m_pchData[lead]))
        ++lead;
    if (lead > 0) {
        // The extra unit moves the terminator along with the text.
        std::memmove(m_pchData, m_pchData + lead, (length - lead + 1) * sizeof(XCHAR));
        GetData()->nDataLength = length - lead;
    }
}

template <class Traits>
void CStringX<Traits>::FormatArgs(const XCHAR* format, ...)
{
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
}

// Tries the formatter on the free space behind the text and grows the block by one unit past
// its capacity (one 64-byte step) after every overflow.
template <class Traits>
void CStringX<Traits>::FormatV(const XCHAR* format, va_list args)
{
    // The old text goes before the arguments are read, so they must not point into this string.
    Empty();
    if (!format)
        return;
    // The format's length is only a first guess. Ten units ask for 11 and get a capacity of 25; an
    // overflow then asks for 26 and gets 57.
    int required = Traits::StringLength(format) + 1;
    for (;;) {
        MakeWritable(required);
        CStringXData* data = GetData();
        int length = data->nDataLength;
        va_list attempt;
        // Each attempt uses up its argument list, so every retry needs a fresh copy.
        va_copy(attempt, args);
        int written = Traits::FormatV(m_pchData + length, data->nAllocLength - length, format, attempt);
        va_end(attempt);
        if (written >= 0) {
            SetLength(length + written);
            return;
        }
        required = data->nAllocLength + 1;
    }
}

// Even an empty string gets a block of its own here, so the caller never writes to the shared
// empty one. ReleaseBuffer must follow to record the new length.
template <class Traits>
typename CStringX<Traits>::XCHAR* CStringX<Traits>::GetBuffer(int minLength)
{
    MakeWritable(std::max(minLength, 0));
    return m_pchData;
}

template <class Traits>
void CStringX<Traits>::ReleaseBuffer(int newLength)
{
    // The string may have been copied since GetBuffer, and setting the length in a shared block
    // would change that copy as well.
    if (IsShared())
        MakeWritable(GetLength());
    int capacity = GetData()->nAllocLength;
    // A negative length means the text ends at its first zero unit, searched for within the
    // capacity only.
    if (newLength < 0) {
        newLength = 0;
        while (newLength < capacity && m_pchData[newLength])
            ++newLength;
    }
    SetLength(std::min(newLength, capacity));
}

// Drops the old text, unlike GetBuffer, and returns the capacity, which may exceed the request.
// The length is already set to the request, but the units hold no defined text until the caller
// fills them.
template <class Traits>
int CStringX<Traits>::AllocBuffer(int length)
{
    Release();
    if (length <= 0)
        return 0;
    Attach(NewData(length));
    return GetData()->nAllocLength;
}

template <class Traits>
void CStringX<Traits>::Release()
{
    CStringXData* data = GetData();
    Attach(EmptyData());
    ReleaseData(data);
}

template <class Traits>
int CStringX<Traits>::Compare(const XCHAR* text) const
{
    // A null text compares like an empty one.
    return wcscmp16(m_pchData, text ? text : u"");
}

// The member templates are defined in this source file, so other units link to this instantiation;
// a further traits class would need its own line here.
template class CStringX<CStringXTraitsW>;
static_assert(sizeof(CStringX<CStringXTraitsW>) == sizeof(void*), "a string holds only its text pointer");
