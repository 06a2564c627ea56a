// Navigation tables of object-info objects.
#include "bookfile/KVFObjectInfo.h"

#include "bookfile/KVFTagCodes.h"
#include "platform/ByteOrder.h"

#include <algorithm>
#include <new>

namespace {

// Walks the entries of a 0x82 table (20 + k bytes each) from byte 4 while the count is not reached
// and a whole entry header remains; visit(entry, extra offset) for each. The offset where the walk
// stopped, or 0 when an entry runs past the end.
template <typename Visit>
uint64_t WalkSubPageEntries(const BYTE* data, DWORD length, Visit visit)
{
    // These four bytes are read without a check, so callers must pass a length of at least 4. The
    // count only limits the walk; it does not prove that the entries are there.
    DWORD count = LoadLE32(data);
    uint64_t at = 4;
    // The offset never passes length, so the subtraction cannot wrap. With count 2, length 49 and
    // 5 extra bytes in the first entry, the walk goes from 4 to 29 to 49 and returns 49.
    for (DWORD i = 0; i < count && length - at >= 20; ++i) {
        const BYTE* p = data + at;
        KVFSubPageEntry entry{LoadLE32(p), LoadLE32(p + 4), LoadLE32(p + 8), LoadLE32(p + 12), LoadLE32(p + 16)};
        uint64_t next = at + 20 + entry.extraLength;
        if (next > length)
            return 0;
        visit(entry, static_cast<DWORD>(at + 20));
        at = next;
    }
    return at;
}

} // namespace

CKVFObjectInfo::~CKVFObjectInfo() { KVFFreeParameter(m_pText); }

// The info text is handled here, then the base class gets the tag, and the stream part sees only
// what the base class refused.
int CKVFObjectInfo::ApplyTag(tagKVFTag* tag, int mode)
{
    if (tag->code == KVF_TAG_INFO_TEXT) {
        // A tag without a parameter of its own is still taken but leaves the present text alone. A
        // repeated one replaces the text, which is freed first because this object owns it.
        if (tag->OwnsParameter()) {
            KVFFreeParameter(m_pText);
            m_pText = static_cast<KVFCountedText*>(tag->TakeParam());
        }
        return KVF_TAG_TAKEN;
    }
    int result = CKVFObject::ApplyTag(tag, mode);
    return result != KVF_TAG_REFUSED ? result : ApplyStreamTag(tag);
}

// The table is checked only after the stream has loaded, and a malformed table makes the whole
// load fail.
BOOL CKVFObjectInfo::LoadStream(CKVFObjectAccess* access) { return CKVFStream::LoadStream(access) && CheckTable(); }

BOOL CKVFObjectInfo::CheckTable()
{
    if (!IsLoaded() || !m_pData || m_decodedLength < 4)
        return FALSE;
    DWORD count = LoadLE32(m_pData);
    switch (GetContentType()) {
    case KVF_CONTENT_PAGE_POSITIONS:
        // The size must match exactly: 3 entries need 4 + 18 = 22 bytes. The 64-bit product keeps
        // a huge count from wrapping into a match, so the resize below is bounded by bytes really
        // present.
        if (uint64_t(m_decodedLength) != 4 + 6 * uint64_t(count))
            return FALSE;
        try {
            m_pageEntries.resize(count);
        } catch (const std::bad_alloc&) {
            return FALSE;
        }
        for (DWORD i = 0; i < count; ++i) {
            const BYTE* p = m_pData + 4 + 6 * i;
            m_pageEntries[i] = KVFPageEntry{LoadLE32(p), LoadLE16(p + 4)};
        }
        return TRUE;
    case KVF_CONTENT_SUBPAGE_STARTS:
        // The walk must end on the last byte, so leftover bytes fail, and so does the 0 returned
        // for an overrunning entry. A count above the entries present can still pass, which is why
        // GetSubPageEntry also checks its index against the entries it built.
        return WalkSubPageEntries(m_pData, m_decodedLength, [](const KVFSubPageEntry&, DWORD) {}) == m_decodedLength;
    default:
        return FALSE;
    }
}

DWORD CKVFObjectInfo::GetEntryCount() const { return (m_pData && m_decodedLength >= 4) ? LoadLE32(m_pData) : 0; }

// The sum is 64-bit because many entries of up to 65535 screens can exceed 32 bits.
uint64_t CKVFObjectInfo::GetTotalScreens() const
{
    uint64_t total = 0;
    for (const KVFPageEntry& entry : m_pageEntries)
        total += entry.screens;
    return total;
}

const KVFPageEntry* CKVFObjectInfo::GetPageEntry(DWORD index)
{
    if (GetContentType() != KVF_CONTENT_PAGE_POSITIONS || index >= m_pageEntries.size())
        return nullptr;
    return &m_pageEntries[index];
}

// Built on the first request and kept. Both vectors grow in step, so one index serves an entry and
// the offset of its further data.
BOOL CKVFObjectInfo::BuildSubPageIndex()
{
    if (m_subPageIndexBuilt)
        return TRUE;
    try {
        WalkSubPageEntries(m_pData, m_decodedLength, [this](const KVFSubPageEntry& entry, DWORD extra) {
            m_subPageEntries.push_back(entry);
            m_subPageExtraOffsets.push_back(extra);
        });
    } catch (const std::bad_alloc&) {
        // A failure may come between the two push_back calls; clearing both lets a later call
        // start again from empty vectors.
        m_subPageEntries.clear();
        m_subPageExtraOffsets.clear();
        return FALSE;
    }
    m_subPageIndexBuilt = true;
    return TRUE;
}

const KVFSubPageEntry* CKVFObjectInfo::GetSubPageEntry(DWORD index, const BYTE** extra)
{
    if (GetContentType() != KVF_CONTENT_SUBPAGE_STARTS || !extra || !m_pData || m_decodedLength < 4)
        return nullptr;
    DWORD count = LoadLE32(m_pData);
    if (count == 0 || index >= count || !BuildSubPageIndex() || index >= m_subPageEntries.size())
        return nullptr;
    const KVFSubPageEntry& entry = m_subPageEntries[index];
    *extra = entry.extraLength ? m_pData + m_subPageExtraOffsets[index] : nullptr;
    return &entry;
}

// With pages of 3, 2 and 5 screens, value 50 of 100 gives index 9 * 50 / 100 = 4. Taking off the
// first page's 3 leaves 1, so the result is the second page, sub-page 1, with value 4 and maximum
// 9.
BOOL CKVFObjectInfo::LocateFraction(DWORD* value, DWORD* maximum, DWORD* pageId, DWORD* subPage)
{
    if (!value || !maximum || !pageId || !subPage || GetContentType() != KVF_CONTENT_PAGE_POSITIONS || *maximum == 0 ||
        m_pageEntries.empty())
        return FALSE;
    uint64_t total = GetTotalScreens();
    if (total == 0)
        return FALSE;
    uint64_t fraction = std::min(*value, *maximum);
    uint64_t index = (total - 1) * fraction / *maximum;
    uint64_t r = index;
    size_t i = 0;
    // The index is at most total - 1, so the loop stops inside the table. Pages with no screens
    // are stepped over.
    while (r >= m_pageEntries[i].screens) {
        r -= m_pageEntries[i].screens;
        ++i;
    }
    *pageId = m_pageEntries[i].pageId;
    *subPage = static_cast<DWORD>(r);
    *value = static_cast<DWORD>(index);
    *maximum = static_cast<DWORD>(total - 1);
    return TRUE;
}
