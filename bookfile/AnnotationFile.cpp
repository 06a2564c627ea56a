// The memo file: loading, saving and re-keying.
#include "bookfile/AnnotationFile.h"

#include "platform/AtomicFile.h"
#include "platform/ByteOrder.h"
#include "platform/FileApi.h"
#include "platform/Path.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr BYTE kMagic[8] = {0x41, 0x00, 0x4E, 0x00, 0x54, 0x00, 0x00, 0x00}; // "ANT"
constexpr DWORD kHeaderBytes = 64;
// The ID units start at byte 22, which leaves room for 16 of them before byte 54; 10 reserved
// bytes then fill the header to 64.
constexpr DWORD kLeadBytes = 54; // the header up to its reserved bytes
// One more than the memos, because element 0 of the list holds the last reading position.
constexpr DWORD kMaxRecords = CAnnotationFile::kMaxMemos + 1;

// A short read counts as a failure, so a truncated file is rejected. WriteAll treats a short write
// alike.
bool ReadAll(HANDLE file, void* bytes, DWORD count)
{
    DWORD read = 0;
    return ReadFile(file, bytes, count, &read, nullptr) && read == count;
}

bool WriteAll(HANDLE file, const void* bytes, DWORD count)
{
    DWORD written = 0;
    return WriteFile(file, bytes, count, &written, nullptr) && written == count;
}

// Closes the handle when the scope ends.
class FileCloser {
public:
    // Takes over the handle; copying is deleted so that it is closed just once.
    explicit FileCloser(HANDLE file) : m_file(file) {}
    ~FileCloser()
    {
        if (m_file != INVALID_HANDLE_VALUE)
            CloseHandle(m_file);
    }
    FileCloser(const FileCloser&) = delete;
    FileCloser& operator=(const FileCloser&) = delete;

private:
    HANDLE m_file;
};

// The file layer finds names without regard to case, so two spellings that differ only in case
// name the same file: compared as the layer resolves them.
bool SameFile(const char* a, const char* b)
{
    auto resolve = [](const char* path) {
        std::string resolved;
        // A path that can't be resolved is compared as it was given, but still made absolute.
        return AbsolutePath(ResolveNewPathNoCase(path, &resolved) ? resolved : std::string(path));
    };
    return resolve(a) == resolve(b);
}

} // namespace

// Returns 0 when loaded, -1 when the file could not be opened and -2 when it opened but its
// contents were refused. The path and ID are kept in each case, so a later save without a path
// writes there. After a failure the list holds one default bookmark, which keeps element 0 present
// for the memos to follow.
int CAnnotationFile::LoadAnnotationFile(const char* path, const CStringX<CStringXTraitsW>& bookId)
{
    m_path = path;
    m_bookId = bookId;
    int result = -1;
    HANDLE file = INVALID_HANDLE_VALUE;
    if (path && *path)
        file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        FileCloser closer(file);
        result = -2;
        if (LoadRecords(file)) {
            // LoadRecords fills the list through SetLastPosition and AddMemo, which both mark it
            // modified, so the mark is cleared here.
            m_modified = FALSE;
            m_damagedPath.Empty();
            return 0;
        }
    }
    // LoadRecords may have failed halfway, so the records it had already added are dropped.
    m_list.RemoveAll();
    m_list.AddTail(CKVFBookmark());
    m_hasLastPosition = FALSE;
    m_modified = FALSE;
    // Only a refused file is remembered as damaged; SaveAnnotationFile copies it aside before
    // replacing it.
    m_damagedPath = result == -2 ? m_path : CString();
    return result;
}

// Checks the whole header, including that the file belongs to the current book ID, before it
// touches the list. The offset table after the records is not read.
BOOL CAnnotationFile::LoadRecords(HANDLE file)
{
    BYTE lead[kLeadBytes];
    if (!ReadAll(file, lead, kLeadBytes) || std::memcmp(lead, kMagic, sizeof kMagic) != 0)
        return FALSE;
    const DWORD version = LoadLE32(lead + 8);
    const DWORD count = LoadLE32(lead + 12);
    const DWORD total = LoadLE32(lead + 16);
    const WORD idUnits = LoadLE16(lead + 20);
    // Older versions are accepted, newer ones refused. The limit on idUnits also keeps the loop
    // below inside the lead bytes.
    if (version > kVersion || idUnits > kMaxBookIdUnits || idUnits != m_bookId.GetLength())
        return FALSE;
    for (int i = 0; i < idUnits; ++i) {
        if (LoadLE16(lead + 22 + 2 * i) != static_cast<WORD>(m_bookId[i]))
            return FALSE;
    }
    BYTE reserved[kHeaderBytes - kLeadBytes];
    if (!ReadAll(file, reserved, sizeof reserved) || count > kMaxRecords)
        return FALSE;

    m_list.RemoveAll();
    m_hasLastPosition = FALSE;
    // 64 bits wide, so that the sum can't wrap round to match a wrong total.
    ULONGLONG sum = 0;
    for (DWORD i = 0; i < count; ++i) {
        CKVFBookmark bookmark;
        DWORD bytes = 0;
        if (!bookmark.Read(file, &bytes))
            return FALSE;
        sum += bytes;
        // The first record is the last position; AddMemo sorts the others by time, whatever their
        // order in the file.
        if (i == 0)
            SetLastPosition(bookmark);
        else
            AddMemo(bookmark);
    }
    return sum == total;
}

// Returns TRUE without writing when nothing was modified, and then a new path is not taken over
// either. Otherwise the given path becomes the file's path for later saves.
BOOL CAnnotationFile::SaveAnnotationFile(const char* path)
{
    if (!m_modified || m_list.IsEmpty())
        return TRUE;
    if (path)
        m_path = path;
    if (m_path.IsEmpty())
        return FALSE;
    // If the file to be replaced is the one that failed to load, it must first be copied; when the
    // copy fails, nothing is written.
    if (!m_damagedPath.IsEmpty() && SameFile(m_damagedPath, m_path) && !KeepDamagedFile(m_path))
        return FALSE;
    CAtomicFileWriter writer;
    if (!writer.Begin(m_path) || !WriteFileContents(writer.GetHandle()) || !writer.Commit())
        return FALSE;
    // The damaged contents have been replaced, so later saves need no copy. Saving to another path
    // leaves the mark in place.
    if (!m_damagedPath.IsEmpty() && SameFile(m_damagedPath, m_path))
        m_damagedPath.Empty();
    return TRUE;
}

// Copies a file that could not be loaded to NAME.bak, so that replacing it loses nothing that
// might still be recovered.
BOOL CAnnotationFile::KeepDamagedFile(const CString& path)
{
    if (GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES)
        return TRUE;
    // FALSE lets the copy overwrite an earlier .bak.
    return CopyFileA(path, path + ".bak", FALSE);
}

// Writes the header, the records and then a table of 4-byte offsets, counted from the first record
// and not from the start of the file. Records of 100, 120 and 80 bytes give offsets 0, 100 and 220
// and a total of 300. The list must not be empty, which SaveAnnotationFile checks.
BOOL CAnnotationFile::WriteFileContents(HANDLE file) const
{
    // Element 0 first, then the memos from the oldest (the tail) to the newest.
    std::vector<const CKVFBookmark*> records;
    POSITION head = m_list.GetHeadPosition();
    records.push_back(&m_list.GetAt(head));
    // This order also keeps memos of equal time in place: on loading, AddMemo puts each later one
    // before its equals, which rebuilds the same list.
    for (POSITION pos = m_list.GetTailPosition(); pos && pos != head;)
        records.push_back(&m_list.GetPrev(pos));

    std::vector<BYTE> offsets(4 * records.size());
    DWORD total = 0;
    for (size_t i = 0; i < records.size(); ++i) {
        StoreLE32(offsets.data() + 4 * i, total);
        total += records[i]->GetRecordBytes();
    }

    // Zeroed, so the reserved bytes and unused ID units are written as zeros.
    BYTE header[kHeaderBytes] = {};
    std::memcpy(header, kMagic, sizeof kMagic);
    StoreLE32(header + 8, kVersion);
    StoreLE32(header + 12, static_cast<DWORD>(records.size()) & 0xFFFF);
    StoreLE32(header + 16, total);
    // Clipped so that a long ID can't run past its field in the header.
    const int idUnits = m_bookId.GetLength() < kMaxBookIdUnits ? m_bookId.GetLength() : kMaxBookIdUnits;
    StoreLE16(header + 20, static_cast<WORD>(idUnits));
    for (int i = 0; i < idUnits; ++i)
        StoreLE16(header + 22 + 2 * i, static_cast<WORD>(m_bookId[i]));
    if (!WriteAll(file, header, kHeaderBytes))
        return FALSE;
    for (const CKVFBookmark* record : records) {
        if (!record->Write(file))
            return FALSE;
    }
    return WriteAll(file, offsets.data(), static_cast<DWORD>(offsets.size()));
}

void CAnnotationFile::SetLastPosition(const CKVFBookmark& bookmark)
{
    if (m_list.IsEmpty())
        m_list.AddTail(bookmark);
    else
        m_list.SetAt(m_list.GetHeadPosition(), bookmark);
    m_hasLastPosition = TRUE;
    m_modified = TRUE;
}

// Keeps the memos behind element 0 sorted from newest to oldest; a new memo goes before the first
// one that is not newer. With times 30, 20, 10, a new 20 lands between 30 and the old 20, and a 5
// goes to the tail. When the list is full, the memo is dropped without notice.
void CAnnotationFile::AddMemo(const CKVFBookmark& bookmark)
{
    if (m_list.GetCount() >= kMaxRecords)
        return;
    if (m_list.GetCount() <= 1) {
        m_list.AddTail(bookmark);
    } else {
        POSITION pos = m_list.GetHeadPosition();
        m_list.GetNext(pos);
        POSITION before = nullptr;
        while (pos && !before) {
            // GetNext moves pos on as it returns the element, so the element's own position is
            // saved first.
            POSITION at = pos;
            if (m_list.GetNext(pos).m_time <= bookmark.m_time)
                before = at;
        }
        if (before)
            m_list.InsertBefore(before, bookmark);
        else
            m_list.AddTail(bookmark);
    }
    m_modified = TRUE;
}

// The bookmark stays at this position even if its time differs; the list is not sorted again.
void CAnnotationFile::ReplaceAt(POSITION position, const CKVFBookmark& bookmark)
{
    m_list.SetAt(position, bookmark);
    m_modified = TRUE;
}

void CAnnotationFile::RemoveAt(POSITION position)
{
    m_list.RemoveAt(position);
    m_modified = TRUE;
}

void CAnnotationFile::RemoveAllMemos()
{
    // Stops at one element, so the last position survives.
    while (m_list.GetCount() > 1)
        m_list.RemoveTail();
    m_modified = TRUE;
}

// Takes the ID as raw UTF-16 units, so the byte count must be even: 8 bytes make 4 units. Null is
// allowed with a count of 0 and gives an empty ID. A refused ID leaves the old one unchanged.
BOOL CAnnotationFile::SetBookId(const void* units, DWORD bytes)
{
    if (bytes > 2 * kMaxBookIdUnits || bytes % 2 != 0 || (bytes && !units))
        return FALSE;
    char16_t id[kMaxBookIdUnits];
    if (bytes)
        std::memcpy(id, units, bytes);
    m_bookId = CStringX<CStringXTraitsW>(id, static_cast<int>(bytes / 2));
    m_modified = TRUE;
    return TRUE;
}

// Loads the file under its old ID, sets the new one, saves to the new path and only then deletes
// the old file. If just the deletion fails, the result is FALSE although the new file is in place.
BOOL CAnnotationFile::RekeyAnnotationFile(const char* oldPath, const void* oldId, DWORD oldIdBytes, const char* newPath,
                                          const void* newId, DWORD newIdBytes)
{
    if (oldIdBytes > 2 * kMaxBookIdUnits || oldIdBytes % 2 != 0 || (oldIdBytes && !oldId) || !oldPath || !newPath)
        return FALSE;
    char16_t id[kMaxBookIdUnits];
    if (oldIdBytes)
        std::memcpy(id, oldId, oldIdBytes);
    // The old ID ends at its first zero unit: a caller may count the terminator in.
    const int oldUnits = static_cast<int>(std::find(id, id + oldIdBytes / 2, u'\0') - id);
    if (LoadAnnotationFile(oldPath, CStringX<CStringXTraitsW>(id, oldUnits)) != 0)
        return FALSE;
    // SetBookId marks the object modified; without that, the save would skip writing, since
    // loading cleared the mark.
    if (!SetBookId(newId, newIdBytes) || !SaveAnnotationFile(newPath))
        return FALSE;
    // When both paths name one file, even if spelled in different case, deleting the old path
    // would remove what was just saved.
    if (SameFile(oldPath, newPath))
        return TRUE;
    return DeleteFileA(oldPath);
}
