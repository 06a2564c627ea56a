// The bookmark history file.
#include "shelf/BookmarkHistoryFile.h"

#include "shelf/BookShelf.h"
#include "shelf/BookShelfManager.h"
#include "shelf/MgrTblFile.h"
#include "shelf/ShelfFile.h"

#include "platform/ByteOrder.h"
#include "platform/FileApi.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

CBookmarkHistoryFile* g_instance = nullptr;

// Magic (4), total (4) and count (2).
constexpr size_t kHeaderBytes = 10;
constexpr BYTE kCardFlag = 0xFF;

} // namespace

void CBookmarkHistoryRecord::GetTitle(WCHAR* destination, WORD destinationBytes) const
{
    std::memcpy(destination, m_title.data(), std::min<size_t>(GetTitleLength(), destinationBytes));
}

void CBookmarkHistoryRecord::GetBookId(WCHAR destination[kMgrBookIdUnits]) const
{
    std::memcpy(destination, m_bookId, sizeof m_bookId);
}

void CBookmarkHistoryRecord::SetFrom(const tag_MgrContentsTbl& record, const CKVFBookmark& bookmark)
{
    m_checksum = record.checksum;
    m_cardFlag = (record.flags & CONTENTS_ON_CARD) ? kCardFlag : 0;
    std::memcpy(m_bookId, record.bookId, sizeof m_bookId);
    // A title of an odd byte length keeps its whole units.
    m_title.assign(record.title ? record.title : u"", record.title ? record.titleLength / 2 : 0);
    m_bookmark = bookmark;
}

void CBookmarkHistoryRecord::AppendRecord(std::vector<BYTE>& out) const
{
    // The fixed part is 1 + 4 + 2 + 32 = 39 bytes, the constant in GetRecordBytes. The two must
    // change together: SaveHistory writes a total built from GetRecordBytes, and LoadHistory drops
    // the whole history when the total differs from the bytes it read.
    out.push_back(m_cardFlag);
    AppendLE32(out, m_checksum);
    AppendLE16(out, GetTitleLength());
    AppendUtf16(out, m_title.data(), m_title.size());
    AppendUtf16(out, m_bookId, kMgrBookIdUnits);
    m_bookmark.AppendRecord(out);
}

BOOL CBookmarkHistoryRecord::ReadRecord(const BYTE* bytes, size_t available, DWORD* bytesRead)
{
    *bytesRead = 0;
    CShelfByteReader in(bytes, available);
    WORD titleBytes = 0;
    if (!in.U8(&m_cardFlag) || !in.U32(&m_checksum) || !in.U16(&titleBytes) || titleBytes > in.Left())
        return FALSE;
    // An odd byte count loses its last byte but is skipped in full, so the book ID is still read
    // from the right place: 7 bytes give 3 units and a skip of 7.
    m_title = LoadUtf16(in.Here(), titleBytes / 2);
    in.Skip(titleBytes);
    if (in.Left() < 2 * kMgrBookIdUnits)
        return FALSE;
    const std::u16string bookId = LoadUtf16(in.Here(), kMgrBookIdUnits);
    std::memcpy(m_bookId, bookId.data(), sizeof m_bookId);
    in.Skip(2 * kMgrBookIdUnits);
    DWORD bookmarkBytes = 0;
    if (!m_bookmark.ReadRecord(in.Here(), in.Left(), &bookmarkBytes))
        return FALSE;
    *bytesRead = static_cast<DWORD>(in.Position() + bookmarkBytes);
    return TRUE;
}

CBookmarkHistoryFile::~CBookmarkHistoryFile()
{
    DeleteAllEntries();
    // Another history may have been set as the instance since, and it must stay.
    if (g_instance == this)
        g_instance = nullptr;
}

void CBookmarkHistoryFile::Open(const char* dataRoot, CBookShelfManager* manager)
{
    m_path = CString(dataRoot) + "/DATA/COMMON/BOOKMARKHISTORY.dat";
    m_manager = manager;
    // Running out of memory while loading leaves an empty history instead of passing the exception
    // to the caller.
    try {
        LoadHistory();
    } catch (const std::bad_alloc&) {
        DeleteAllEntries();
    }
}

// The history keeps ownership. The pointer is good until the entry is trimmed by AddHistoryEntry
// or cleared by LoadHistory or the destructor.
CBookmarkHistoryRecord* CBookmarkHistoryFile::GetEntry(int index) const
{
    POSITION pos = m_entries.FindIndex(index);
    return pos ? m_entries.GetAt(pos) : nullptr;
}

void CBookmarkHistoryFile::AddHistoryEntry(const tag_MgrContentsTbl& record, const CKVFBookmark& bookmark)
{
    auto* entry = new CBookmarkHistoryRecord;
    entry->SetFrom(record, bookmark);
    m_entries.AddHead(entry);
    while (m_entries.GetCount() > kBookmarkHistoryMaxEntries)
        delete m_entries.RemoveTail();
    // The result is not checked: when the file cannot be written, the new entry still stays in the
    // list for this run.
    SaveHistory();
}

CBookShelf* CBookmarkHistoryFile::GetHardDiskShelf() const
{
    return m_manager ? m_manager->GetShelf(SHELF_PC_DISK) : nullptr;
}

CBookShelf* CBookmarkHistoryFile::GetCardShelf() const
{
    return m_manager ? m_manager->GetShelf(SHELF_PC_CARD) : nullptr;
}

int CBookmarkHistoryFile::FindHistoryBook(const CBookmarkHistoryRecord* entry, CBookShelf** shelf,
                                          tag_MgrContentsTbl** record) const
{
    if (!entry)
        return 0;
    CBookShelf* const order[2] = {entry->IsOnHardDisk() ? GetHardDiskShelf() : GetCardShelf(),
                                  entry->IsOnHardDisk() ? GetCardShelf() : GetHardDiskShelf()};
    // The extra unit stays zero and ends an ID that fills all 16 units, since GetBookId adds no
    // terminator.
    WCHAR bookId[kMgrBookIdUnits + 1] = {};
    entry->GetBookId(bookId);
    for (CBookShelf* candidate : order) {
        if (!candidate || !candidate->GetStorage())
            continue;
        tag_MgrContentsTbl* found = candidate->FindBookById(bookId);
        // The ID alone is not enough, because a different file may carry it; on a checksum
        // mismatch the search goes on to the other shelf. The checksum is taken from the file at
        // each call.
        if (!found || GetBookFileChecksum(candidate->GetStorage()->GetBookPath(found)) != entry->GetChecksum())
            continue;
        if (shelf)
            *shelf = candidate;
        if (record)
            *record = found;
        return 1;
    }
    return 0;
}

CBookmarkHistoryFile* CBookmarkHistoryFile::Instance() { return g_instance; }

void CBookmarkHistoryFile::SetInstance(CBookmarkHistoryFile* history) { g_instance = history; }

void CBookmarkHistoryFile::DeleteAllEntries()
{
    while (!m_entries.IsEmpty())
        delete m_entries.RemoveHead();
}

void CBookmarkHistoryFile::LoadHistory()
{
    DeleteAllEntries();
    m_total = 0;
    std::vector<BYTE> bytes;
    // Returning here keeps a file that could not be read out of reach of the deletion below.
    if (ReadShelfFile(m_path, &bytes) != ShelfFileRead::Read)
        return;
    CShelfByteReader in(bytes);
    DWORD magic = 0, total = 0;
    WORD count = 0;
    bool valid = in.U32(&magic) && magic == kBookmarkHistoryMagic && in.U32(&total) && in.U16(&count);
    uint64_t sum = 0;
    for (WORD i = 0; valid && i < count; ++i) {
        auto* entry = new CBookmarkHistoryRecord;
        DWORD size = 0;
        if (!entry->ReadRecord(in.Here(), in.Left(), &size)) {
            delete entry;
            valid = false;
            break;
        }
        in.Skip(size);
        // Dropped records count too, because the total covers the whole file: with 60 records, 50
        // are kept but all 60 are summed.
        sum += size;
        // The file may hold more than the history keeps: the oldest beyond 50 are dropped.
        if (m_entries.GetCount() < kBookmarkHistoryMaxEntries)
            m_entries.AddTail(entry);
        else
            delete entry;
    }
    // One unreadable record or a wrong total discards everything, also the entries already read.
    if (!valid || sum != total)
        DeleteAllEntries();
    else
        m_total = total;
    if (m_entries.IsEmpty()) {
        // DeleteFileA fails on a read-only file, so the attribute is cleared first.
        SetFileAttributesA(m_path, FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(m_path);
    }
}

BOOL CBookmarkHistoryFile::SaveHistory()
{
    // Room for the header comes first and is filled in after the loop, when the total is known.
    std::vector<BYTE> bytes(kHeaderBytes);
    DWORD total = 0;
    for (POSITION pos = m_entries.GetHeadPosition(); pos;) {
        const CBookmarkHistoryRecord* entry = m_entries.GetNext(pos);
        entry->AppendRecord(bytes);
        total += entry->GetRecordBytes();
    }
    StoreLE32(bytes.data(), kBookmarkHistoryMagic);
    StoreLE32(bytes.data() + 4, total);
    StoreLE16(bytes.data() + 8, static_cast<WORD>(m_entries.GetCount()));
    if (ReplaceShelfFile(m_path, bytes) != ERROR_SUCCESS)
        return FALSE;
    // Changed only once the file is replaced, so after a failure it still describes the old file.
    m_total = total;
    return TRUE;
}
