// The PC card storage.
#include "shelf/PCFPStorage.h"

#include "platform/Errors.h"
#include "platform/FileApi.h"
#include "platform/Path.h"

namespace {

CString WithoutTrailingSlash(const CString& path)
{
    // The length test keeps a lone "/" as it is, while "/mnt/card//" becomes "/mnt/card".
    CString text(path);
    while (text.GetLength() > 1 && text[text.GetLength() - 1] == '/')
        text = text.Left(text.GetLength() - 1);
    return text;
}

// The card root as an absolute path with "/" separators and no trailing "/": a folder, or a
// drive "X:" (also "X:/" or "X:\") that the file layer resolves into its mounted volume.
CString CardRootOf(const char* path)
{
    const std::string absolute = AbsolutePath(path ? path : "");
    return WithoutTrailingSlash(absolute.empty() ? CString(path) : CString(absolute.c_str()));
}

} // namespace

// The base class is built before m_cardRoot exists, so the root is worked out anew for each of its
// folders. A card root of "/mnt/card/" gives the book folder "/mnt/card/EBOOK/KOVA/BOOK/".
CPCFPStorage::CPCFPStorage(const char* cardRoot, const char* pcDataRoot)
    : CPCHDDStorage(CardRootOf(cardRoot) + "/FPTARN/QUILLO/BOOKLIST/", CardRootOf(cardRoot) + "/EBOOK/KOVA/BOOK/",
                    CardRootOf(cardRoot) + "/EBOOK/KOVA/DIC/", CardRootOf(cardRoot) + "/FPTARN/QUILLO/READER/BOOK/"),
      m_readOnlyAnnotationFolder(WithoutTrailingSlash(pcDataRoot) + "/DATA/READER/FP-R/"),
      m_cardRoot(CardRootOf(cardRoot))
{
    CreateCardFolders();
}

void CPCFPStorage::CreateCardFolders()
{
    // Parents stand before their children because CreateDirectoryA makes one level at a time; keep
    // that order when adding a folder.
    const CString tree[] = {m_cardRoot + "/FPTARN",
                            m_cardRoot + "/FPTARN/QUILLO/",
                            m_cardRoot + "/FPTARN/QUILLO/BOOKLIST/",
                            m_cardRoot + "/EBOOK/",
                            m_cardRoot + "/EBOOK/KOVA",
                            m_bookFolder,
                            m_dicFolder,
                            m_cardRoot + "/FPTARN/QUILLO/READER",
                            m_annotationFolder,
                            m_annotationFolder + "KVF/",
                            m_annotationFolder + "KVX/"};
    // Results are ignored: a folder that is already there fails too, and that is the usual case.
    for (const CString& folder : tree)
        CreateDirectoryA(folder, nullptr);
}

BOOL CPCFPStorage::ReadIndexStamp(IndexStamp* stamp) const
{
    *stamp = IndexStamp();
    // Write sharing lets the stamp be read while another handle has the table open for writing.
    HANDLE file = CreateFileA(m_tblFile.GetPath(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        // No table yet is a stamp of its own; any other error (the card gone) is no stamp.
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    }
    FILETIME lastWrite;
    LARGE_INTEGER size;
    // The file's identity is part of the stamp so that a table with the same size and time on
    // another volume still differs.
    const BOOL read = GetFileTime(file, nullptr, nullptr, &lastWrite) && GetFileSizeEx(file, &size) &&
                      GetFileIdentity(file, &stamp->volume, &stamp->index);
    CloseHandle(file);
    if (!read)
        return FALSE;
    stamp->seconds = UnixTimeFromFileTime(lastWrite, &stamp->nanoseconds);
    stamp->size = static_cast<ULONGLONG>(size.QuadPart);
    return TRUE;
}

// Needed after each operation that may write the table, or the storage's own write would look like
// a changed card to IsAvailable. It is called with the card lock held.
void CPCFPStorage::RememberIndexStamp() { ReadIndexStamp(&m_indexStamp); }

BOOL CPCFPStorage::IsAvailable()
{
    CSingleLock lock(&m_cardLock, TRUE);
    IndexStamp now;
    // A card that had no table and still has none compares zero with zero and is available; once a
    // table appears there, the stamps differ.
    return ReadIndexStamp(&now) && now == m_indexStamp;
}

tag_MgrContentsTbl* CPCFPStorage::RebuildIndex()
{
    CSingleLock lock(&m_cardLock, TRUE);
    // The card in the slot may have changed since the constructor ran, so the folders are made
    // again before the index is written.
    CreateCardFolders();
    tag_MgrContentsTbl* records = CPCHDDStorage::RebuildIndex();
    RememberIndexStamp();
    return records;
}

tag_MgrContentsTbl* CPCFPStorage::LoadBookTable()
{
    CSingleLock lock(&m_cardLock, TRUE);
    tag_MgrContentsTbl* records = m_tblFile.LoadOrRebuildTblFile(this, &m_dictionaryList);
    // This is the write test: setting the attribute fails on a write-protected card. It comes
    // after the load, which may first have to create the table; with no file there it fails as
    // well.
    m_writable = SetFileAttributesA(m_tblFile.GetPath(), FILE_ATTRIBUTE_NORMAL);
    if (!m_writable)
        m_annotationFolder = m_readOnlyAnnotationFolder;
    // Taken last, since the load may have rewritten the table.
    RememberIndexStamp();
    return records;
}

int CPCFPStorage::SaveBookTable(const tag_MgrContentsTbl* records)
{
    CSingleLock lock(&m_cardLock, TRUE);
    const int result = m_tblFile.WriteTblFileForCard(records);
    // A failed write keeps the old stamp, so a card that was exchanged is not taken for the known
    // one.
    if (result == CMgrTblFile::TBL_WRITE_OK)
        RememberIndexStamp();
    return StorageResultOfWrite(result == CMgrTblFile::TBL_WRITE_OK, result == CMgrTblFile::TBL_WRITE_MEDIUM_ERROR);
}

tag_MgrContentsTbl* CPCFPStorage::CloneRecord(const tag_MgrContentsTbl* record)
{
    tag_MgrContentsTbl* copy = CEBookStorage::CloneRecord(record);
    // A copy taken from a disk record must carry the card flag, since FillRecordFromBook picks the
    // book folder by it.
    if (copy)
        copy->flags |= CONTENTS_ON_CARD;
    return copy;
}

CString CPCFPStorage::GetDevicePath(const tag_MgrContentsTbl* record)
{
    const CString name = GetRecordFileName(record);
    if (name.IsEmpty())
        return CString();
    // The order decides for records with several flags: one marked both dictionary and set gets
    // the dictionary path, without a set folder.
    if (IsBookRecord(*record))
        return CString(kMgrCardBookFolder) + name;
    if (record->flags & CONTENTS_DICTIONARY)
        return CString(kCardDictionaryFolder) + name;
    if (record->flags & (CONTENTS_SET | CONTENTS_SET_MEMBER)) {
        // Without a set folder the path is empty, so the file is not looked for directly in the
        // dictionary folder.
        const CString set = GetRecordSetFolder(record);
        return set.IsEmpty() ? CString() : CString(kCardDictionaryFolder) + set + name;
    }
    return CString("a:/EBOOK/KOVA") + name;
}

void CPCFPStorage::LoadSearchHistory(std::vector<CString>* paths, DWORD* field, CString* text, DWORD* time)
{
    // Naming CEBookStorage passes over the PC disk storage's handling, here and in
    // SaveSearchHistory.
    CEBookStorage::LoadSearchHistory(paths, field, text, time);
}

int CPCFPStorage::SaveSearchHistory(const std::vector<const tag_MgrContentsTbl*>& found, DWORD field,
                                    const CString& text, DWORD time)
{
    return CEBookStorage::SaveSearchHistory(found, field, text, time);
}
