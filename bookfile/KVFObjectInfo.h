// The object-info object: the page-position table (content type 0x81: the screens of every page
// in reading order) or a page's sub-page start table (0x82: where each screen starts).
#pragma once

#include "bookfile/KVFObject.h"
#include "bookfile/KVFStream.h"
#include "bookfile/KVFTag.h"

#include <vector>

constexpr WORD KVF_CONTENT_PAGE_POSITIONS = 0x81;
constexpr WORD KVF_CONTENT_SUBPAGE_STARTS = 0x82;

// One entry of a page-position table.
struct KVFPageEntry {
    DWORD pageId = 0;
    WORD screens = 0;
};

// One entry of a sub-page start table; further data of extraLength bytes follows it.
struct KVFSubPageEntry {
    DWORD objectId = 0;
    DWORD innerObjectId = 0;
    DWORD charOffset = 0;
    DWORD fourth = 0;
    DWORD extraLength = 0;
};

class CKVFObjectInfo : public CKVFObject, public CKVFStream {
public:
    ~CKVFObjectInfo() override;

    int ApplyTag(tagKVFTag* tag, int mode) override;
    CKVFStream* GetStreamPart() override { return this; }
    // Loads the stream and checks its table (CheckTable).
    BOOL LoadStream(CKVFObjectAccess* access) override;
    BOOL CheckTable();

    // Entry index of a 0x81 table; NULL for another content type or an index not below n.
    const KVFPageEntry* GetPageEntry(DWORD index);
    // Entry index of a 0x82 table and its further data (null when it has none).
    const KVFSubPageEntry* GetSubPageEntry(DWORD index, const BYTE** extra);
    // Maps value / maximum to a page and a sub-page of a 0x81 table. A value above the maximum
    // counts as the maximum. On success value := the screen index, maximum := screens - 1.
    BOOL LocateFraction(DWORD* value, DWORD* maximum, DWORD* pageId, DWORD* subPage);

    DWORD GetEntryCount() const;
    // Sum of the screen counts of a 0x81 table.
    uint64_t GetTotalScreens() const;

    KVFCountedText* m_pText = nullptr; // owned; not read by the reading engine

private:
    BOOL BuildSubPageIndex();

    std::vector<KVFPageEntry> m_pageEntries;
    std::vector<KVFSubPageEntry> m_subPageEntries;
    std::vector<DWORD> m_subPageExtraOffsets;
    bool m_subPageIndexBuilt = false;
};
