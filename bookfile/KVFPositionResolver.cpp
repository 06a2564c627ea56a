// Reading positions: conversions between object ids and link-tag offsets, and the sub-page
// numbering of the book.
#include "bookfile/KVFPositionResolver.h"

#include "bookfile/KVFBlock.h"
#include "bookfile/KVFBookAtr.h"
#include "bookfile/KVFBookmark.h"
#include "bookfile/KVFHeldObject.h"
#include "bookfile/KVFObjectInfo.h"
#include "bookfile/KVFPage.h"
#include "bookfile/KVFReadBuffer.h"
#include "bookfile/KVFReader.h"
#include "bookfile/KVFTag.h"
#include "bookfile/SVMStatus.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

namespace {

// The decoded stream of an object: empty unless the stream is loaded and has data.
struct DecodedStream {
    bool isStream = false;
    const BYTE* data = nullptr;
    DWORD length = 0;
};

DecodedStream StreamOf(CKVFObject* object)
{
    CKVFStream* stream = object ? object->GetStreamPart() : nullptr;
    if (!stream)
        return {};
    if (!stream->IsLoaded() || !stream->m_pData)
        return {true, nullptr, 0};
    return {true, stream->m_pData, stream->m_decodedLength};
}

// Calls visit(offset, linked id) for every link tag of the stream in order until it answers
// true; the scan ends early at a unit that does not decode. True when visit stopped it.
template <typename Visit>
bool ForEachLink(const DecodedStream& stream, Visit visit)
{
    if (!stream.data)
        return false;
    CKVFBufStreamAccess access(stream.data, stream.length);
    tagKVFTag unit;
    DWORD offset = 0;
    while (access.m_position < access.m_size && access.ReadTag(&unit, nullptr, &offset)) {
        if (unit.code == KVF_TAG_LINK && visit(offset, unit.GetValue()))
            return true;
    }
    return false;
}

bool FindLink(const DecodedStream& stream, DWORD linkedId, DWORD* offset)
{
    return ForEachLink(stream, [&](DWORD at, DWORD id) {
        if (id != linkedId)
            return false;
        *offset = at;
        return true;
    });
}

bool IsBlock(const CKVFObject* object) { return dynamic_cast<const CKVFBlock*>(object) != nullptr; }

bool InRange(DWORD x, DWORD lo, DWORD hi) { return lo <= x && x <= hi; }

// The page tree that the root book attribute object links.
CKVFPageTree* LoadMainPageTree(CKVFReader* reader, CKVFHeldObject* pageTree)
{
    if (!reader->m_pFileHeader)
        return nullptr;
    CKVFHeldObject root(reader, reader->m_pFileHeader->rootObjectId);
    const CKVFBookAtr* book = root.As<CKVFBookAtr>();
    if (!book)
        return nullptr;
    pageTree->Load(reader, book->m_pageTreeId);
    return pageTree->As<CKVFPageTree>();
}

} // namespace

CKVFPositionResolver::~CKVFPositionResolver() { Detach(); }

void CKVFPositionResolver::SetPositionTable(CKVFObjectInfo* table)
{
    if (m_pPositions && m_pReader)
        m_pReader->ReleaseObject(m_pPositions);
    m_pPositions = table;
    m_total = 0;
    if (table && table->GetContentType() == KVF_CONTENT_PAGE_POSITIONS)
        m_total = static_cast<DWORD>(std::min<uint64_t>(table->GetTotalScreens(), 0xFFFFFFFFu));
}

BOOL CKVFPositionResolver::Attach(CKVFReader* reader)
{
    if (!reader)
        return FALSE;
    Detach();
    m_pReader = reader;
    CKVFHeldObject pageTree;
    if (CKVFPageTree* tree = LoadMainPageTree(reader, &pageTree)) {
        CKVFHeldObject info(reader, tree->m_infoLink);
        if (info.As<CKVFObjectInfo>())
            SetPositionTable(static_cast<CKVFObjectInfo*>(info.Take()));
    }
    return TRUE;
}

void CKVFPositionResolver::Detach()
{
    SetPositionTable(nullptr);
    m_pReader = nullptr;
}

BOOL CKVFPositionResolver::AttachPageTree(const CKVFPageTree* pageTree)
{
    SetPositionTable(nullptr);
    if (!m_pReader || !pageTree || !pageTree->m_infoLink)
        return FALSE;
    CKVFHeldObject info(m_pReader, pageTree->m_infoLink);
    if (!info.As<CKVFObjectInfo>())
        return FALSE;
    SetPositionTable(static_cast<CKVFObjectInfo*>(info.Take()));
    return TRUE;
}

BOOL CKVFPositionResolver::GetFirstPageLocation(SRenderLocation* out, BOOL checkLoadable)
{
    if (!out)
        return FALSE;
    *out = SRenderLocation{};
    if (!m_pReader)
        return FALSE;
    CKVFHeldObject pageTree;
    const CKVFPageTree* tree = LoadMainPageTree(m_pReader, &pageTree);
    if (!tree || !tree->m_pPageIds || tree->m_pPageIds->count == 0)
        return FALSE;
    const DWORD* ids = tree->m_pPageIds->Ids();
    if (!checkLoadable) {
        out->pageId = ids[0];
        return FALSE;
    }
    for (WORD i = 0; i < tree->m_pPageIds->count; ++i) {
        CKVFHeldObject page(m_pReader, ids[i]);
        if (page.get()) {
            out->pageId = ids[i];
            return i == 0;
        }
    }
    return FALSE;
}

BOOL CKVFPositionResolver::LocationFromFraction(DWORD* value, DWORD* maximum, SRenderLocation* out)
{
    if (!m_pReader || !m_pPositions || !value || !maximum || !out)
        return FALSE;
    *out = SRenderLocation{};
    // LocateFraction works in 64 bits and takes a value above the maximum as the maximum, so
    // that a large book cannot wrap the product into another page.
    DWORD pageId = 0;
    DWORD subPage = 0;
    if (!m_total || !m_pPositions->LocateFraction(value, maximum, &pageId, &subPage) || !pageId)
        return FALSE;
    if (*value == 0)
        return GetFirstPageLocation(out, TRUE);

    CKVFHeldObject page(m_pReader, pageId);
    const CKVFPage* pageObject = page.As<CKVFPage>();
    if (!pageObject)
        return FALSE;
    CKVFHeldObject info(m_pReader, pageObject->m_infoLink);
    CKVFObjectInfo* starts = info.As<CKVFObjectInfo>();
    const BYTE* extra = nullptr;
    const KVFSubPageEntry* entry = starts ? starts->GetSubPageEntry(subPage, &extra) : nullptr;
    if (!entry)
        return FALSE;
    out->pageId = pageId;
    out->objectIds[0] = entry->objectId;
    out->objectIds[1] = entry->innerObjectId;
    out->charOffset = entry->charOffset;
    return TRUE;
}

BOOL CKVFPositionResolver::GetPageNumber(const SRenderLocation& location, int* index, DWORD* last)
{
    // Without sub-pages there is no numbering: a last index of total - 1 would wrap.
    if (!m_pReader || !m_pPositions || !index || !last || !m_total)
        return FALSE;
    // The sub-pages of the pages before the location's page; 0 when the page is not listed.
    DWORD first = 0;
    bool listed = false;
    for (DWORD i = 0; const KVFPageEntry* entry = m_pPositions->GetPageEntry(i); ++i) {
        if (entry->pageId == location.pageId) {
            listed = true;
            break;
        }
        first += entry->screens;
    }
    if (!listed)
        first = 0;
    *index = static_cast<int>(first);
    *last = m_total - 1;
    if (location.objectIds[0] == 0 && location.charOffset == 0)
        return TRUE;
    DWORD subPage = 0;
    if (!FindSubPage(location, &subPage))
        return FALSE;
    *index = static_cast<int>(first + subPage);
    return TRUE;
}

// Walks the page's sub-page start entries in order and compares each start with the location
// by the order of link tags and characters in the page (and mini-page) stream. The answer is the
// entry at whose object the location lies, moved on by character offset over the entries that
// continue in the same object; a location that lies before an entry's start, or after every
// start, belongs to the entry before.
BOOL CKVFPositionResolver::FindSubPage(const SRenderLocation& location, DWORD* result)
{
    CKVFHeldObject page(m_pReader, location.pageId);
    const CKVFPage* pageObject = page.As<CKVFPage>();
    if (!pageObject)
        return FALSE;
    CKVFHeldObject info(m_pReader, pageObject->m_infoLink);
    CKVFObjectInfo* starts = info.As<CKVFObjectInfo>();
    if (!starts)
        return FALSE;
    const WORD type = starts->GetContentType();
    const DWORD n =
        (type == KVF_CONTENT_PAGE_POSITIONS || type == KVF_CONTENT_SUBPAGE_STARTS) ? starts->GetEntryCount() : 0;
    auto entryAt = [starts](DWORD k) {
        const BYTE* extra = nullptr;
        return starts->GetSubPageEntry(k, &extra);
    };
    auto before = [result](DWORD j) {
        *result = j ? j - 1 : 0;
        return TRUE;
    };

    int level = 0;
    DecodedStream stream = StreamOf(page.get());
    CKVFHeldObject miniPage;
    bool havePrevious = false;
    DWORD previous = 0;
    DWORD j = 0;
    for (;;) {
        if (j == n)
            return before(j);
        const KVFSubPageEntry* entry = entryAt(j);
        if (!entry)
            return FALSE;
        // Inside a mini page, an entry that starts in another object comes after the location.
        if (level == 1 && entry->objectId != location.objectIds[0])
            return before(j);
        const DWORD m = level == 0 ? entry->objectId : entry->innerObjectId;
        const DWORD d = location.objectIds[level];
        // Entries that start at characters of this stream are each compared: objects and
        // characters of the stream may come between them.
        if (m == 0 && d == 0) {
            if (location.charOffset < entry->charOffset)
                return before(j);
            havePrevious = true;
            previous = 0;
            ++j;
            continue;
        }
        if (m != 0 && havePrevious && m == previous) {
            ++j;
            continue;
        }
        havePrevious = true;
        previous = m;
        if (m == d) {
            if (level == 1 || (location.objectIds[1] == 0 && entry->innerObjectId == 0))
                break;
            // Inside the object, or a character of a mini page whose sub-page starts at an object
            // inside it: the same entry again, one level down, by the order in the mini page.
            CKVFObject* object = miniPage.Load(m_pReader, d);
            if (location.objectIds[1] == 0 && !(object && object->m_type == KVF_TYPE_MINI_PAGE))
                break;
            stream = StreamOf(object);
            if (!stream.isStream)
                return FALSE;
            level = 1;
            continue;
        }
        DWORD at = 0;
        if (d == 0) {
            // The location is a character of this stream; the entry starts at its object's link.
            if (!FindLink(stream, m, &at))
                return FALSE;
            if (at > location.charOffset)
                return before(j);
        } else if (m == 0) {
            // The entry starts at a character of this stream; the location lies in object d.
            if (!FindLink(stream, d, &at))
                return FALSE;
            if (at < entry->charOffset)
                return before(j);
        } else {
            DWORD found = 0;
            if (!ForEachLink(stream, [&](DWORD, DWORD id) {
                    found = id;
                    return id == d || id == m;
                }))
                return FALSE;
            if (found == d)
                return before(j);
        }
        ++j;
    }

    // The location lies in the object where entry j starts.
    const KVFSubPageEntry* entry = entryAt(j);
    if (!entry)
        return FALSE;
    const bool sameLevel = entry->innerObjectId == location.objectIds[1];
    if (sameLevel && location.charOffset < entry->charOffset)
        return before(j);
    if (entry->charOffset != location.charOffset) {
        while (j + 1 < n) {
            const KVFSubPageEntry* next = entryAt(j + 1);
            if (!next)
                return FALSE;
            if (next->objectId != entry->objectId || next->innerObjectId != entry->innerObjectId ||
                location.charOffset < next->charOffset)
                break;
            entry = next;
            ++j;
        }
    }
    *result = j;
    return TRUE;
}

BOOL CKVFPositionResolver::LinkOffset(DWORD objectId, DWORD linkedId, DWORD* offset)
{
    if (!m_pReader || !objectId || !linkedId || !offset)
        return FALSE;
    CKVFHeldObject object(m_pReader, objectId);
    return FindLink(StreamOf(object.get()), linkedId, offset);
}

BOOL CKVFPositionResolver::LinkAtOffset(DWORD objectId, DWORD offset, DWORD* linkedId)
{
    if (!m_pReader || !objectId || !linkedId)
        return FALSE;
    CKVFHeldObject object(m_pReader, objectId);
    const DecodedStream stream = StreamOf(object.get());
    if (!stream.data || offset > stream.length)
        return FALSE;
    CKVFBufStreamAccess access(stream.data, stream.length);
    access.m_position = offset;
    tagKVFTag unit;
    if (!access.ReadTag(&unit, nullptr, nullptr) || unit.code != KVF_TAG_LINK)
        return FALSE;
    *linkedId = unit.GetValue();
    return TRUE;
}

BOOL CKVFPositionResolver::LocateObject(DWORD pageId, DWORD objectId, SRenderLocation* out)
{
    if (!m_pReader || !out)
        return FALSE;
    if (!pageId) {
        GetFirstPageLocation(out, TRUE);
        return FALSE;
    }
    *out = SRenderLocation{};
    CKVFHeldObject page(m_pReader, pageId);
    const DecodedStream pageStream = StreamOf(page.get());
    if (!pageStream.isStream)
        return FALSE;
    out->pageId = pageId;
    if (!objectId)
        return TRUE;

    bool firstLink = true;
    // A mini page linked again has been looked through already without the target.
    std::unordered_set<DWORD> searched;
    ForEachLink(pageStream, [&](DWORD, DWORD linkedId) {
        const bool isFirst = std::exchange(firstLink, false);
        if (linkedId == objectId) {
            // A target that is the page's first linked object is shown as the page's start.
            if (!isFirst)
                out->objectIds[0] = objectId;
            return true;
        }
        if (!searched.insert(linkedId).second)
            return false;
        CKVFHeldObject linked(m_pReader, linkedId);
        if (!linked.get() || linked.get()->m_type != KVF_TYPE_MINI_PAGE)
            return false;
        return ForEachLink(StreamOf(linked.get()), [&](DWORD innerAt, DWORD innerId) {
            if (innerId != objectId)
                return false;
            if (!(isFirst && innerAt == 0)) {
                out->objectIds[0] = linkedId;
                out->objectIds[1] = objectId;
            }
            return true;
        });
    });
    return TRUE;
}

BOOL CKVFPositionResolver::RenderToStored(const SRenderLocation& location, SStoredLocation* out)
{
    if (!out)
        return FALSE;
    *out = SStoredLocation{};
    out->pageId = location.pageId;
    const DWORD level1 = location.objectIds[0];
    const DWORD level2 = location.objectIds[1];
    if (!level1) {
        out->first = location.charOffset;
        return TRUE;
    }
    if (!LinkOffset(location.pageId, level1, &out->first))
        return FALSE;
    if (!level2) {
        out->second = location.charOffset;
        return TRUE;
    }
    if (!LinkOffset(level1, level2, &out->second))
        return FALSE;
    out->third = location.charOffset;
    return TRUE;
}

BOOL CKVFPositionResolver::StoredToRender(const SStoredLocation& stored, SRenderLocation* out)
{
    if (!out)
        return FALSE;
    *out = SRenderLocation{};
    out->pageId = stored.pageId;
    DWORD level1 = 0;
    if (!LinkAtOffset(stored.pageId, stored.first, &level1)) {
        // Not a link: a character offset in the page.
        if (!stored.pageId || stored.second || stored.third)
            return FALSE;
        CKVFHeldObject page(m_pReader, stored.pageId);
        if (!page.get())
            return FALSE;
        out->charOffset = stored.first;
        return TRUE;
    }
    out->objectIds[0] = level1;
    CKVFHeldObject object(m_pReader, level1);
    if (!object.get()) {
        out->objectIds[0] = 0; // back to the page's start
        return TRUE;
    }
    // A block list is a block too: its position keeps its character offset.
    if (IsBlock(object.get())) {
        out->charOffset = stored.second;
        return TRUE;
    }
    if (object.get()->m_type != KVF_TYPE_MINI_PAGE)
        return TRUE;
    DWORD level2 = 0;
    if (!LinkAtOffset(level1, stored.second, &level2)) {
        out->charOffset = stored.second;
        return TRUE;
    }
    out->objectIds[1] = level2;
    CKVFHeldObject inner(m_pReader, level2);
    if (!inner.get())
        out->objectIds[1] = 0;
    else if (IsBlock(inner.get()))
        out->charOffset = stored.third;
    return TRUE;
}

BOOL CKVFPositionResolver::StatusToBookmark(const _SVMStatus& status, CKVFBookmark* bookmark)
{
    if (!m_pReader || !bookmark)
        return FALSE;
    bookmark->m_start = SStoredLocation{};
    bookmark->m_return = SStoredLocation{};
    if (!RenderToStored(status.location, &bookmark->m_start))
        return FALSE;
    if (status.returnLocation.pageId && !RenderToStored(status.returnLocation, &bookmark->m_return))
        return FALSE;
    bookmark->m_zoomMode = status.zoomMode ? 1 : 0;
    bookmark->m_normalZoom = static_cast<WORD>(status.normalPercentage);
    bookmark->m_zoomModeZoom = static_cast<WORD>(status.zoomModePercentage);
    bookmark->SetTimeNow();
    return TRUE;
}

BOOL CKVFPositionResolver::BookmarkToStatus(const CKVFBookmark& bookmark, _SVMStatus* status)
{
    if (!m_pReader || !status)
        return FALSE;
    *status = _SVMStatus{};
    status->zoomMode = bookmark.m_zoomMode ? 1 : 0;
    status->normalPercentage = static_cast<int16_t>(bookmark.m_normalZoom);
    status->zoomModePercentage = static_cast<int16_t>(bookmark.m_zoomModeZoom);
    if (!StoredToRender(bookmark.m_start, &status->location))
        return FALSE;
    if (bookmark.m_return.pageId && !StoredToRender(bookmark.m_return, &status->returnLocation))
        status->returnLocation = SRenderLocation{};
    return TRUE;
}

BOOL CKVFPositionResolver::HasPositionInRange(const SRenderLocation& start, const SRenderLocation& end,
                                              const CList<CKVFBookmark, const CKVFBookmark&>& bookmarks)
{
    for (POSITION pos = bookmarks.GetHeadPosition(); pos;) {
        if (IsStartInRange(bookmarks.GetNext(pos).m_start, start, end))
            return TRUE;
    }
    return FALSE;
}

// Compares the stored position with the screen's start and end in the page stream, and one
// level down where it falls on the link of the object in which the screen starts or ends.
BOOL CKVFPositionResolver::IsStartInRange(const SStoredLocation& position, const SRenderLocation& start,
                                          const SRenderLocation& end)
{
    if (position.pageId != start.pageId)
        return FALSE;
    // Lower bound at a level: the link of the start's object there, else its character offset.
    auto lowerBound = [this](DWORD container, DWORD object, DWORD charOffset) {
        DWORD offset = 0;
        if (!object)
            return charOffset;
        return LinkOffset(container, object, &offset) ? offset : 0u;
    };
    // Upper bound: likewise for the end; an end at offset 0 is open.
    auto upperBound = [this](DWORD container, DWORD object, DWORD charOffset) {
        DWORD offset = 0;
        if (!object)
            return charOffset ? charOffset : 0xFFFFFFFFu;
        return LinkOffset(container, object, &offset) ? offset : 0xFFFFFFFFu;
    };
    const DWORD lo = lowerBound(start.pageId, start.objectIds[0], start.charOffset);
    const DWORD hi = upperBound(end.pageId, end.objectIds[0], end.charOffset);
    if (!InRange(position.first, lo, hi))
        return FALSE;
    const bool onStartObject = start.objectIds[0] && position.first == lo;
    const bool onEndObject = end.objectIds[0] && position.first == hi;
    if (!onStartObject && !onEndObject)
        return TRUE;
    // Only the boundary that the position shares bounds it one level down: a position in the
    // object where the screen starts is not limited by where the screen ends in another object.
    const DWORD lo2 = onStartObject ? lowerBound(start.objectIds[0], start.objectIds[1], start.charOffset) : 0u;
    const DWORD hi2 = onEndObject ? upperBound(end.objectIds[0], end.objectIds[1], end.charOffset) : 0xFFFFFFFFu;
    return InRange(position.second, lo2, hi2);
}
