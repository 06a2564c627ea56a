// The storage of the card in the PC's card slot (shelf 1): the PC disk storage over the card's
// own folder layout, which the reading device uses on the same card. It adds a lock around the
// index operations, a stamp of the card's MgrTbl.dat that tells whether the card is still the one
// that was read, a write test that finds a write-protected card, and for such a card a folder on
// the PC disk that takes the annotation files the card cannot hold.
//
// Card layout under the card root C: C/FPTARN/QUILLO/BOOKLIST/ (MgrTbl.dat, MgrTag.dat),
// C/EBOOK/KOVA/BOOK/, C/EBOOK/KOVA/DIC/, C/FPTARN/QUILLO/READER/BOOK/KVF/ and KVX/. Records name
// the card "a:" whatever the PC calls it.
//
// The card lock is innermost: it is held for the whole of IsAvailable, RebuildIndex,
// LoadBookTable and SaveBookTable, and nothing else is locked while it is held.
#pragma once

#include "shelf/PCHDDStorage.h"

#include "platform/Sync.h"

class CPCFPStorage : public CPCHDDStorage {
public:
    // cardRoot: the card's drive ("X:") or mounted folder; pcDataRoot: the PC disk shelf's data root.
    CPCFPStorage(const char* cardRoot, const char* pcDataRoot);

    // The card's MgrTbl.dat is the one last read or written here: same last-write time to the
    // nanosecond, same size, same file on the same volume.
    BOOL IsAvailable() override;
    tag_MgrContentsTbl* RebuildIndex() override;
    tag_MgrContentsTbl* LoadBookTable() override;
    // Written with every expiry as held.
    int SaveBookTable(const tag_MgrContentsTbl* records) override;
    int GetWriteState() override { return m_writable ? STORAGE_OK : STORAGE_CARD_READ_ONLY; }
    tag_MgrContentsTbl* CloneRecord(const tag_MgrContentsTbl* record) override;
    CString GetDevicePath(const tag_MgrContentsTbl* record) override;
    // No search history on a card.
    void LoadSearchHistory(std::vector<CString>* paths, DWORD* field, CString* text, DWORD* time) override;
    int SaveSearchHistory(const std::vector<const tag_MgrContentsTbl*>& found, DWORD field, const CString& text,
                          DWORD time) override;

    const CString& GetCardRoot() const { return m_cardRoot; }

private:
    struct IndexStamp {
        LONGLONG seconds = 0;
        LONG nanoseconds = 0;
        ULONGLONG size = 0;
        ULONGLONG volume = 0;
        ULONGLONG index = 0;
        bool operator==(const IndexStamp&) const = default;
    };
    void CreateCardFolders();
    // FALSE when the stamp cannot be read (the card gone); a missing table reads as a zero stamp.
    BOOL ReadIndexStamp(IndexStamp* stamp) const;
    void RememberIndexStamp();

    CCriticalSection m_cardLock;
    CString m_readOnlyAnnotationFolder;
    CString m_cardRoot;
    IndexStamp m_indexStamp;
    BOOL m_writable = FALSE;
};
