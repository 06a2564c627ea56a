// The PC disk storage: its folders, paths, tables and the index rebuild.
#include "shelf/PCHDDStorage.h"

#include "platform/AsciiCase.h"
#include "platform/Errors.h"
#include "platform/FileApi.h"
#include "platform/FileFind.h"
#include "platform/Path.h"

namespace {

CString Booklist(const char* root) { return CString(root) + "/DATA/BOOKLIST/"; }

// Falls back to the path as given when no absolute form can be had or when that form would not fit
// in MAX_PATH bytes with its terminating null, so a non-empty path never turns into an empty one.
CString AbsoluteFolder(const char* path)
{
    const std::string absolute = AbsolutePath(path);
    return absolute.empty() || absolute.size() >= MAX_PATH ? CString(path) : CString(absolute.c_str());
}

} // namespace

// The index file objects and the dictionary list take their paths from root as given, while the
// three folder members are built in the body from its absolute form. The 1 passed to the
// dictionary list selects the disk form; the card constructor passes 0, which IsCardForm tests
// for.
CPCHDDStorage::CPCHDDStorage(const char* root)
    : CEBookStorage(Booklist(root) + "MgrTbl.dat", Booklist(root) + "MgrTag.dat"),
      m_dictionaryList(CString(root) + "/DATA/EBOOK/KOVA/DIC/", 1),
      m_searchHistory(Booklist(root) + "SearchHistory.dat")
{
    CString absolute = AbsoluteFolder(root);
    // Trailing slashes go because every path below adds its own: "D:/shelf//" becomes "D:/shelf",
    // and data "D:/shelf/DATA". Stopping at one character keeps the string from becoming empty.
    while (absolute.GetLength() > 1 && absolute[absolute.GetLength() - 1] == '/')
        absolute = absolute.Left(absolute.GetLength() - 1);
    const CString data = absolute + "/DATA";
    m_bookFolder = data + "/EBOOK/KOVA/BOOK/";
    m_dicFolder = data + "/EBOOK/KOVA/DIC/";
    m_annotationFolder = data + "/READER/BOOK/";
    // Each folder by its own call; one that exists or cannot be made is left to later operations.
    const CString tree[] = {data,
                            data + "/BOOKLIST/",
                            data + "/EBOOK",
                            data + "/EBOOK/KOVA",
                            m_bookFolder,
                            m_dicFolder,
                            data + "/READER",
                            m_annotationFolder,
                            m_annotationFolder + "KVF/",
                            m_annotationFolder + "KVX/",
                            data + "/READER/FP-R/",
                            data + "/READER/FP-R/KVF/",
                            data + "/READER/FP-R/KVX/",
                            data + "/TEMP",
                            data + "/TEMP/QUILLO_FP",
                            data + "/TEMP/QUILLO_RAM",
                            data + "/COMMON"};
    // CreateDirectoryA makes only the last level of a path, so each parent must stand before its
    // children in the array. The root itself is not in it and has to exist already.
    for (const CString& folder : tree)
        CreateDirectoryA(folder, nullptr);
    // Comes after the loop because the list's folder, DIC, may only just have been made.
    m_dictionaryList.LoadOrRebuildDictionaryList();
}

CPCHDDStorage::CPCHDDStorage(const char* booklistFolder, const char* bookFolder, const char* dicFolder,
                             const char* annotationFolder)
    : CEBookStorage(CString(booklistFolder) + "MgrTbl.dat", CString(booklistFolder) + "MgrTag.dat"),
      m_dictionaryList(dicFolder, 0),
      m_searchHistory(CString(booklistFolder) + "SearchHistory.dat"),
      m_bookFolder(bookFolder),
      m_dicFolder(dicFolder),
      m_annotationFolder(annotationFolder)
{
    m_dictionaryList.LoadOrRebuildDictionaryList();
}

CString CPCHDDStorage::JoinAbsolute(const CString& folder, const CString& name)
{
    // Without this check an empty name would yield the folder's own path, and callers use the
    // result to copy or delete a file.
    if (name.IsEmpty())
        return CString();
    const std::string absolute = AbsolutePath((folder + name).GetString());
    if (absolute.empty() || absolute.size() >= MAX_PATH)
        return CString();
    return CString(absolute.c_str());
}

CString CPCHDDStorage::GetBookPath(const tag_MgrContentsTbl* record)
{
    if (!record)
        return CString();
    const CString name = GetRecordFileName(record);
    if (record->flags & CONTENTS_DICTIONARY)
        return JoinAbsolute(m_dicFolder, name);
    if (record->flags & (CONTENTS_SET | CONTENTS_SET_MEMBER)) {
        const CString set = GetRecordSetFolder(record);
        // A set record without a folder name gets no path, since joining an empty set would point
        // at a file directly in the DIC folder.
        return set.IsEmpty() ? CString() : JoinAbsolute(m_dicFolder + set, name);
    }
    return JoinAbsolute(m_bookFolder, name);
}

CString CPCHDDStorage::GetAnnotationPath(const tag_MgrContentsTbl* record)
{
    if (!record || !IsBookRecord(*record))
        return CString();
    CString name = GetRecordFileName(record);
    // The shortest usable name is one character before a three-character extension tail.
    if (name.GetLength() < 4)
        return CString();
    // Only the last three characters are replaced and the dot stays: "CBSCRAP.kvf" has 11
    // characters, 8 are kept, giving "CBSCRAP.ant".
    name = name.Left(name.GetLength() - 3) + "ant";
    const char* kindFolder = (record->flags & CONTENTS_BOOK) ? "KVF/" : "KVX/";
    return JoinAbsolute(m_annotationFolder + kindFolder, name);
}

// Makes the same choice by flags as GetBookPath, but on the device's folder prefixes and by plain
// joining, with no absolute form and no length limit.
CString CPCHDDStorage::GetDevicePath(const tag_MgrContentsTbl* record)
{
    const CString name = GetRecordFileName(record);
    if (name.IsEmpty())
        return CString();
    if (record->flags & CONTENTS_DICTIONARY)
        return CString(kDiskDictionaryFolder) + name;
    if (record->flags & (CONTENTS_SET | CONTENTS_SET_MEMBER)) {
        const CString set = GetRecordSetFolder(record);
        return set.IsEmpty() ? CString() : CString(kDiskDictionaryFolder) + set + name;
    }
    return CString(kMgrDiskBookFolder) + name;
}

void CPCHDDStorage::LoadSearchHistory(std::vector<CString>* paths, DWORD* field, CString* text, DWORD* time)
{
    if (m_searchHistory.LoadSearchHistory(*paths, *field, *text, *time) == 0) {
        // DeleteFileA refuses a read-only file, so the attribute is cleared first.
        SetFileAttributesA(m_searchHistory.GetPath(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(m_searchHistory.GetPath());
    }
}

int CPCHDDStorage::SaveSearchHistory(const std::vector<const tag_MgrContentsTbl*>& found, DWORD field,
                                     const CString& text, DWORD time)
{
    return m_searchHistory.SaveSearchHistory(found, field, text, time);
}

tag_MgrContentsTbl* CPCHDDStorage::LoadBookTable() { return m_tblFile.LoadOrRebuildTblFile(this, &m_dictionaryList); }

CategoryTableNode* CPCHDDStorage::LoadCategoryTable() { return m_tagFile.LoadOrCreateTagFile(); }

tag_MgrContentsTbl* CPCHDDStorage::RebuildIndex()
{
    // The dictionary list is rebuilt first because the table load below takes it as input.
    // Deleting the table file then forces that load to rebuild instead of reading the old table.
    m_dictionaryList.RebuildDictionaryList();
    m_tblFile.DeleteTblFile();
    return m_tblFile.LoadOrRebuildTblFile(this, &m_dictionaryList);
}

// The listing is a snapshot: files added or removed later are not noticed until it is taken again
// or dropped.
BOOL CPCHDDStorage::HoldBookFolderListing()
{
    // Dropped before the read, so that after a failure RecordFileExists goes back to asking the
    // file system.
    m_bookFolderListing.reset();
    std::vector<std::string> names;
    if (!ListFolderNames(m_bookFolder, &names))
        return FALSE;
    auto listing = std::make_unique<std::unordered_set<std::string, NameHash, std::equal_to<>>>();
    listing->reserve(names.size());
    for (std::string& name : names) {
        // Stored names and looked-up names must be folded alike, or a file differing only in ASCII
        // case would count as missing.
        for (char& c : name)
            c = FoldAsciiCase(c);
        listing->insert(std::move(name));
    }
    m_bookFolderListing = std::move(listing);
    // The length a path of the folder has before its file name.
    m_bookFolderPathLength = AbsolutePath((m_bookFolder + "x").GetString()).size() - 1;
    return TRUE;
}

BOOL CPCHDDStorage::RecordFileExists(const tag_MgrContentsTbl* record)
{
    if (!record)
        return FALSE;
    // These records are answered from the dictionary list without touching the disk, and a hidden
    // set must stop here because GetBookPath has no case for it.
    if (record->flags & (CONTENTS_DICTIONARY | CONTENTS_SET | CONTENTS_SET_MEMBER | CONTENTS_HIDDEN_SET))
        return m_dictionaryList.DictionaryEntryExists(record);
    // With the folder's listing held, a plain name is looked up there without making its path
    // (a name that would make an over-long path has none, as GetBookPath says).
    if (m_bookFolderListing) {
        std::string name;
        // The name holds no separator and is neither "." nor "..".
        if (!GetRecordFileName(record, &name))
            return FALSE;
        // With a folder length of 200 and MAX_PATH at 260, a 59-byte name is looked up here; a
        // 60-byte one falls through to GetBookPath, whose empty result gives FALSE.
        if (m_bookFolderPathLength + name.size() < MAX_PATH) {
            for (char& c : name)
                c = FoldAsciiCase(c);
            return m_bookFolderListing->contains(std::string_view(name)) ? TRUE : FALSE;
        }
    }
    const CString path = GetBookPath(record);
    if (path.IsEmpty())
        return FALSE;
    if (GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES)
        return TRUE;
    // Read straight after the failed call, before another call can replace it. Access denied, for
    // example, yields TRUE.
    const DWORD error = GetLastError();
    return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
}
