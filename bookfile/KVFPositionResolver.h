// Converts reading positions between their in-memory form (object ids) and their stored form
// (link-tag offsets), and maps them to and from the sub-page numbering of the whole book that
// the page slider and the fraction jumps use.
#pragma once

#include "bookfile/KVFLocation.h"
#include "bookfile/KVFTagCodes.h"
#include "platform/Collections.h"
#include "platform/Types.h"

class CKVFBookmark;
class CKVFObjectInfo;
class CKVFPageTree;
class CKVFReader;
struct _SVMStatus;

class CKVFPositionResolver {
public:
    CKVFPositionResolver() = default;
    virtual ~CKVFPositionResolver();
    CKVFPositionResolver(const CKVFPositionResolver&) = delete;
    CKVFPositionResolver& operator=(const CKVFPositionResolver&) = delete;

    // Binds the reader and takes the page-position table of the book's main page tree; TRUE even
    // when the book has no such table. FALSE for a null reader.
    BOOL Attach(CKVFReader* reader);
    // Gives the table back and unbinds the reader.
    void Detach();
    // Switches to the page-position table that the page tree's info link names. The previous
    // table is given back in every case.
    BOOL AttachPageTree(const CKVFPageTree* pageTree);

    // The first listed page; with checkLoadable the first that loads, TRUE exactly when that is
    // the first listed one. Without checkLoadable the result is FALSE (out still names the page).
    BOOL GetFirstPageLocation(SRenderLocation* out, BOOL checkLoadable);
    // The start of sub-page (total - 1) x value / maximum; a value above the maximum counts as
    // the maximum. Value and maximum are rewritten to (sub-page index, total - 1).
    BOOL LocationFromFraction(DWORD* value, DWORD* maximum, SRenderLocation* out);
    // The location's sub-page index over the whole book, and the index of the last sub-page.
    BOOL GetPageNumber(const SRenderLocation& location, int* index, DWORD* last);
    // The position of a link target inside a page (one level into mini pages); the page's start
    // when the object is not found there.
    BOOL LocateObject(DWORD pageId, DWORD objectId, SRenderLocation* out);

    BOOL RenderToStored(const SRenderLocation& location, SStoredLocation* out);
    BOOL StoredToRender(const SStoredLocation& stored, SRenderLocation* out);
    BOOL StatusToBookmark(const _SVMStatus& status, CKVFBookmark* bookmark);
    BOOL BookmarkToStatus(const CKVFBookmark& bookmark, _SVMStatus* status);
    // TRUE when the start position of any bookmark of the list lies between the screen's start
    // and end locations.
    BOOL HasPositionInRange(const SRenderLocation& start, const SRenderLocation& end,
                            const CList<CKVFBookmark, const CKVFBookmark&>& bookmarks);

    // Offset at which the first link tag KVF_TAG_LINK naming the linked object begins in the object's
    // decoded stream.
    BOOL LinkOffset(DWORD objectId, DWORD linkedId, DWORD* offset);
    // The object id of the link tag KVF_TAG_LINK that begins at that offset of the decoded stream.
    BOOL LinkAtOffset(DWORD objectId, DWORD offset, DWORD* linkedId);

    CKVFReader* GetReader() const { return m_pReader; }
    BOOL HasPositionTable() const { return m_pPositions != nullptr; }
    // Sum of the sub-page counts of the page-position table; 0 without one.
    DWORD GetTotal() const { return m_total; }

private:
    void SetPositionTable(CKVFObjectInfo* table);
    BOOL IsStartInRange(const SStoredLocation& position, const SRenderLocation& start, const SRenderLocation& end);
    // Index of the sub-page start entry of the page at which the location lies.
    BOOL FindSubPage(const SRenderLocation& location, DWORD* entry);

    CKVFReader* m_pReader = nullptr; // not owned
    CKVFObjectInfo* m_pPositions = nullptr; // obtained from the reader, given back
    DWORD m_total = 0;
};
