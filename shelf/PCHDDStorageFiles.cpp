// The PC disk storage's file operations: the copy with progress, deleting and importing books,
// dictionaries and set members with their side files, and books added from anywhere on the PC.
#include "shelf/PCHDDStorage.h"

#include "shelf/FPDFile.h"
#include "shelf/SIDFile.h"
#include "shelf/SetDirectory.h"
#include "shelf/ShelfFile.h"

#include "bookfile/AnnotationFile.h"
#include "bookfile/KVFFile.h"
#include "device/DevicePackets.h"
#include "platform/AtomicFile.h"
#include "platform/Errors.h"
#include "platform/FileApi.h"
#include "platform/Interlocked.h"
#include "scrapbook/ScrapRegularBook.h"

#include <atomic>
#include <cstring>
#include <memory>

namespace {

// Progress and cancel come after each chunk. Each chunk is sent on to the disk as soon as it is
// copied, so the disk writes one while the next is copied instead of all of them at the flush;
// chunks of this size keep the disk busy without a call per few pages.
constexpr DWORD kCopyChunk = 512u << 10;
constexpr ULONGLONG kFreeSpaceMargin = 8192;

std::atomic<CPCHDDStorage::FreeSpaceQuery> g_freeSpaceQuery{nullptr};

BOOL SystemFreeSpace(const char* folder, ULONGLONG* freeBytes, DWORD* clusterBytes)
{
    ULARGE_INTEGER available;
    if (!GetDiskFreeSpaceExA(folder, &available, nullptr, nullptr))
        return FALSE;
    *freeBytes = available.QuadPart;
    DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, totalClusters = 0;
    *clusterBytes = GetDiskFreeSpaceA(folder, &sectorsPerCluster, &bytesPerSector, &freeClusters, &totalClusters)
                        ? sectorsPerCluster * bytesPerSector
                        : 0;
    return TRUE;
}

CString FolderOf(const CString& path)
{
    const int slash = path.ReverseFind('/');
    return slash < 0 ? CString(".") : path.Left(slash + 1);
}

bool FolderExists(const CString& folder)
{
    const DWORD attributes = GetFileAttributesA(folder);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The result of a failed copy step: a destination folder that vanished (a card pulled out) is a
// missing medium whatever the error says.
int CopyFailure(DWORD error, const CString& destinationPath)
{
    if (!FolderExists(FolderOf(destinationPath)))
        return STORAGE_MEDIUM_MISSING;
    return StorageResultOfError(error);
}

void DeleteQuietly(const CString& path)
{
    SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(path);
}

bool FileExists(const CString& path) { return !path.IsEmpty() && GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

// The 16-byte ID of a dictionary or member record, as its book ID field holds it.
std::array<BYTE, 16> DictionaryIdOf(const tag_MgrContentsTbl& record)
{
    std::array<BYTE, 16> id{};
    for (size_t unit = 0; unit < 8; ++unit) {
        id[2 * unit] = static_cast<BYTE>(record.bookId[unit]);
        id[2 * unit + 1] = static_cast<BYTE>(record.bookId[unit] >> 8);
    }
    return id;
}

class CSourceFile {
public:
    explicit CSourceFile(const CString& path)
        : m_handle(
              CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr))
    {}
    ~CSourceFile() { Close(); }
    BOOL Close()
    {
        const HANDLE handle = m_handle;
        m_handle = INVALID_HANDLE_VALUE;
        return handle == INVALID_HANDLE_VALUE || CloseHandle(handle);
    }
    HANDLE Get() const { return m_handle; }

private:
    HANDLE m_handle;
};

} // namespace

// A copy written whole into its temporary file and not yet renamed into place.
class CPCHDDStorage::CStagedCopy {
public:
    CAtomicFileWriter writer;
    CString destination;
    DWORD sourceAttributes = 0;

    // Renames the copy over its destination; STORAGE_OK or the failure. The copy is whole on
    // disk before its rename; the folder entry is flushed once for all the copies of a transfer,
    // at the latest when the shelf's table is saved or a moved book's source is deleted.
    int Commit()
    {
        const DWORD attributes = GetFileAttributesA(destination);
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
            SetFileAttributesA(destination, FILE_ATTRIBUTE_NORMAL);
        if (!writer.Commit(FolderFlush::Deferred))
            return CopyFailure(GetLastError(), destination);
        if (sourceAttributes & FILE_ATTRIBUTE_READONLY)
            SetFileAttributesA(destination, FILE_ATTRIBUTE_READONLY);
        return STORAGE_OK;
    }
};

void CPCHDDStorage::SetFreeSpaceQuery(FreeSpaceQuery query) { g_freeSpaceQuery = query; }

int CPCHDDStorage::CheckFreeSpace(const CString& folder, ULONGLONG size)
{
    FreeSpaceQuery query = g_freeSpaceQuery.load();
    ULONGLONG freeBytes = 0;
    DWORD clusterBytes = 0;
    if (!(query ? query : SystemFreeSpace)(folder, &freeBytes, &clusterBytes))
        return -1;
    if (freeBytes < size || freeBytes - size < kFreeSpaceMargin)
        return 0;
    if (clusterBytes == 0)
        return 1;
    return freeBytes - size < clusterBytes ? 0 : 1;
}

int CPCHDDStorage::StageCopy(int* continueFlag, const CString& destinationPath, const CString& sourcePath,
                             CStagedCopy& staged)
{
    CSourceFile source(sourcePath);
    if (source.Get() == INVALID_HANDLE_VALUE)
        return IsMediumError(GetLastError()) ? STORAGE_MEDIUM_MISSING : STORAGE_FAILED;
    LARGE_INTEGER size;
    if (!GetFileSizeEx(source.Get(), &size))
        return IsMediumError(GetLastError()) ? STORAGE_MEDIUM_MISSING : STORAGE_FAILED;
    const ULONGLONG length = static_cast<ULONGLONG>(size.QuadPart);
    switch (CheckFreeSpace(FolderOf(destinationPath), length)) {
    case -1:
        return STORAGE_FAILED;
    case 0:
        return STORAGE_NO_SPACE;
    default:
        break;
    }
    staged.destination = destinationPath;
    staged.sourceAttributes = GetFileAttributesA(sourcePath);
    DeleteStaleTempFiles(destinationPath);
    if (!staged.writer.Begin(destinationPath))
        return CopyFailure(GetLastError(), destinationPath);
    ULONGLONG done = 0;
    while (ContinueFlagSet(continueFlag) && done < length) {
        const DWORD wanted = static_cast<DWORD>(length - done < kCopyChunk ? length - done : kCopyChunk);
        DWORD copied = 0;
        if (!CopyFileChunk(source.Get(), staged.writer.GetHandle(), wanted, &copied)) {
            const DWORD error = GetLastError();
            staged.writer.Abandon();
            SetProgress(0);
            return CopyFailure(error, destinationPath);
        }
        if (copied == 0) {
            // The source shrank while it was copied.
            staged.writer.Abandon();
            SetProgress(0);
            return STORAGE_FAILED;
        }
        StartFileWriteBack(staged.writer.GetHandle(), done, copied);
        done += copied;
        SetProgress(static_cast<float>(static_cast<double>(done) / static_cast<double>(length)));
    }
    SetProgress(0);
    if (done < length) {
        staged.writer.Abandon();
        return STORAGE_CANCELLED;
    }
    FILETIME lastWrite;
    if (GetFileTime(source.Get(), nullptr, nullptr, &lastWrite))
        SetFileTime(staged.writer.GetHandle(), nullptr, nullptr, &lastWrite);
    if (!source.Close()) {
        const DWORD error = GetLastError();
        staged.writer.Abandon();
        return CopyFailure(error, destinationPath);
    }
    return STORAGE_OK;
}

int CPCHDDStorage::CopyFileWithProgress(int* continueFlag, const CString& destinationPath, const CString& sourcePath)
{
    if (destinationPath.IsEmpty() || sourcePath.IsEmpty())
        return STORAGE_FAILED;
    CStagedCopy staged;
    const int result = StageCopy(continueFlag, destinationPath, sourcePath, staged);
    return result == STORAGE_OK ? staged.Commit() : result;
}

int CPCHDDStorage::DeleteDictionaryFile(const CString& path)
{
    if (path.IsEmpty())
        return STORAGE_FAILED;
    SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL);
    if (DeleteFileA(path))
        return STORAGE_OK;
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND)
        return STORAGE_OK;
    return StorageResultOfError(error);
}

int CPCHDDStorage::DeleteBook(tag_MgrContentsTbl* record)
{
    if (!record)
        return STORAGE_FAILED;
    if (IsBookRecord(*record)) {
        const int book = DeleteDictionaryFile(GetBookPath(record));
        if (book != STORAGE_OK)
            return book;
        const CString annotation = GetAnnotationPath(record);
        SetFileAttributesA(annotation, FILE_ATTRIBUTE_NORMAL);
        if (!annotation.IsEmpty() && !DeleteFileA(annotation)) {
            const DWORD error = GetLastError();
            if (IsMediumError(error))
                return STORAGE_MEDIUM_MISSING;
            if (error != ERROR_FILE_NOT_FOUND && StorageResultOfError(error) != STORAGE_ACCESS_DENIED)
                return STORAGE_FAILED;
        }
        return STORAGE_OK;
    }
    if (record->flags & CONTENTS_DICTIONARY) {
        const int file = DeleteDictionaryFile(GetBookPath(record));
        if (file != STORAGE_OK)
            return file;
        return m_dictionaryList.RemoveDictionary(DictionaryIdOf(*record).data()) == kDicSaveMediumError
                   ? STORAGE_MEDIUM_MISSING
                   : STORAGE_OK;
    }
    if (record->flags & (CONTENTS_SET | CONTENTS_SET_MEMBER)) {
        const CString setFolder = GetRecordSetFolder(record);
        const int file = DeleteDictionaryFile(GetBookPath(record));
        if (file != STORAGE_OK)
            return file;
        switch (m_dictionaryList.RemoveSetMember(record->contentId, DictionaryIdOf(*record).data())) {
        case kDicSetEmptied:
            return DeleteFolderTree(m_dicFolder, m_dicFolder + setFolder) ? STORAGE_SET_DELETED
                                                                          : STORAGE_MEDIUM_MISSING;
        case kDicDisplayHidden:
            return STORAGE_SET_RECORD_GONE;
        case kDicSaveMediumError:
            return STORAGE_MEDIUM_MISSING;
        default:
            return STORAGE_OK;
        }
    }
    return STORAGE_FAILED;
}

int CPCHDDStorage::ImportBook(int* continueFlag, CEBookStorage* sourceStorage, tag_MgrContentsTbl* record, int newSet)
{
    HoldProgress(0);
    auto* source = dynamic_cast<CPCHDDStorage*>(sourceStorage);
    int result = STORAGE_FAILED;
    if (!source || !record) {
        result = STORAGE_FAILED;
    } else if (IsBookRecord(*record)) {
        // The book and its memo file are both staged whole before either is put in place.
        CStagedCopy book;
        result = StageCopy(continueFlag, GetBookPath(record), source->GetBookPath(record), book);
        const CString sourceMemo = source->GetAnnotationPath(record);
        CStagedCopy memo;
        const bool withMemo = result == STORAGE_OK && FileExists(sourceMemo);
        if (withMemo) {
            HoldProgress(1);
            result = StageCopy(continueFlag, GetAnnotationPath(record), sourceMemo, memo);
        }
        // The memo file goes into place first, so that a book which then fails to follow leaves
        // the book it would have replaced; a book new here takes the memo file away again.
        const bool replacing = FileExists(GetBookPath(record));
        if (result == STORAGE_OK && withMemo)
            result = memo.Commit();
        if (result == STORAGE_OK && (result = book.Commit()) != STORAGE_OK && withMemo && !replacing)
            DeleteQuietly(GetAnnotationPath(record));
        // A memo file of the failed book's name goes, unless the book it belongs to is still
        // here (a copy over it that did not complete).
        if (result != STORAGE_OK && !withMemo && !FileExists(GetBookPath(record)))
            DeleteQuietly(GetAnnotationPath(record));
    } else if (record->flags & CONTENTS_DICTIONARY) {
        result = CopyFileWithProgress(continueFlag, GetBookPath(record), source->GetBookPath(record));
        if (result == STORAGE_OK)
            result = RegisterDictionaryFile(record);
    } else if (record->flags & (CONTENTS_SET | CONTENTS_SET_MEMBER)) {
        result = ImportSetMember(continueFlag, source, record, newSet);
    }
    HoldProgress(0);
    SetProgress(0);
    return result;
}

int CPCHDDStorage::ImportSetMember(int* continueFlag, CPCHDDStorage* source, tag_MgrContentsTbl* record, int newSet)
{
    const CString setFolder = GetRecordSetFolder(record);
    if (setFolder.IsEmpty())
        return STORAGE_FAILED;
    if (!newSet) {
        int result = CopyFileWithProgress(continueFlag, GetBookPath(record), source->GetBookPath(record));
        return result == STORAGE_OK ? RegisterDictionaryFile(record) : result;
    }
    const CString folder = m_dicFolder + setFolder;
    if (!CreateDirectoryA(folder, nullptr) && !FolderExists(folder))
        return GetLastError() == ERROR_NOT_READY ? STORAGE_MEDIUM_MISSING : STORAGE_FAILED;
    int result = source->CopySetIndexFile(continueFlag, folder, record);
    if (result == STORAGE_OK)
        result = CopyFileWithProgress(continueFlag, GetBookPath(record), source->GetBookPath(record));
    if (result == STORAGE_OK) {
        tag_MgrContentsTbl* added = nullptr;
        switch (m_dictionaryList.AddSet(folder, &added)) {
        case kDicDisplayShown:
            FreeRecordList(m_addedSetRecord);
            m_addedSetRecord = added;
            return STORAGE_SET_RECORD_ADDED;
        case kDicPresenceChanged:
            return STORAGE_OK;
        case kDicSaveMediumError:
            result = STORAGE_MEDIUM_MISSING;
            break;
        default:
            result = STORAGE_FAILED;
            break;
        }
    }
    DeleteFolderTree(m_dicFolder, folder);
    return result;
}

int CPCHDDStorage::CopySetIndexFile(int* continueFlag, const CString& destinationFolder,
                                    const tag_MgrContentsTbl* record)
{
    CString name;
    const CString setFolder = GetRecordSetFolder(record);
    if (!record || setFolder.IsEmpty() || !m_dictionaryList.GetSetIndexFileName(record->contentId, &name))
        return STORAGE_FAILED;
    // The name comes from the list file: it must stay inside the folders it is joined to.
    if (name.IsEmpty() || name.FindOneOf("/\\:") >= 0 || name == "." || name == "..")
        return STORAGE_FAILED;
    CString folder = destinationFolder;
    if (folder.IsEmpty() || folder[folder.GetLength() - 1] != '/')
        folder += "/";
    return CopyFileWithProgress(continueFlag, folder + name, m_dicFolder + setFolder + name);
}

BOOL CPCHDDStorage::VerifyEntry(const tag_MgrContentsTbl* record)
{
    if (!record)
        return FALSE;
    if (IsBookRecord(*record))
        return CMgrTblFile::VerifyRecordBookId(this, record);
    if (record->flags & CONTENTS_HIDDEN_SET)
        return m_dictionaryList.IsDisplayEntryShown(record->contentId);
    if (!(record->flags & (CONTENTS_DICTIONARY | CONTENTS_SET | CONTENTS_SET_MEMBER)))
        return FALSE;
    CFPDFile file(GetBookPath(record));
    std::unique_ptr<CDicInfoRecord> entry = file.ReadSetMember();
    if (!entry || !entry->HasId(DictionaryIdOf(*record).data()))
        return FALSE;
    if (record->flags & CONTENTS_DICTIONARY)
        return TRUE;
    // A member also needs its set's index file, named after the set's ID, to name that set.
    std::string indexName;
    const CString setFolder = GetRecordSetFolder(record);
    if (setFolder.IsEmpty() || !MakeSetFolderName(record->contentId, &indexName))
        return FALSE;
    CSIDFile index(m_dicFolder + setFolder + CString(indexName + ".SID"));
    return index.ReadSetIndex() && index.GetSetEntry()->HasId(record->contentId);
}

int CPCHDDStorage::RegisterDictionaryFile(const tag_MgrContentsTbl* record)
{
    if (!record)
        return STORAGE_FAILED;
    const CString path = GetBookPath(record);
    if (record->flags & CONTENTS_DICTIONARY) {
        if (m_dictionaryList.AddDictionaryFile(path))
            return STORAGE_OK;
        DeleteQuietly(path);
        return STORAGE_FAILED;
    }
    if (record->flags & (CONTENTS_SET | CONTENTS_SET_MEMBER)) {
        const POSITION set = m_dictionaryList.FindSet(record->contentId);
        tag_MgrContentsTbl* added = nullptr;
        const int result = set ? m_dictionaryList.AddSetMember(path, set, &added) : kDicNoSet;
        if (result == kDicDisplayShown) {
            FreeRecordList(m_addedSetRecord);
            m_addedSetRecord = added;
            return STORAGE_SET_RECORD_ADDED;
        }
        if (result == kDicSaved)
            return STORAGE_OK;
        DeleteQuietly(path);
        return result == kDicSaveMediumError ? STORAGE_MEDIUM_MISSING : STORAGE_FAILED;
    }
    return STORAGE_FAILED;
}

int CPCHDDStorage::RegisterDictionarySet(const CString& setFolder)
{
    const CString folder = m_dicFolder + setFolder;
    tag_MgrContentsTbl* added = nullptr;
    switch (m_dictionaryList.AddSet(folder, &added)) {
    case kDicDisplayShown:
        FreeRecordList(m_addedSetRecord);
        m_addedSetRecord = added;
        return STORAGE_SET_RECORD_ADDED;
    case kDicPresenceChanged:
        return STORAGE_OK;
    default:
        DeleteFolderTree(m_dicFolder, folder);
        return STORAGE_FAILED;
    }
}

tag_MgrContentsTbl* CPCHDDStorage::AddBookFromFile(CKVFFile* openBook, int* status, int replace)
{
    if (status)
        *status = -1;
    if (!openBook)
        return nullptr;
    // The destination is named only from a BookID that can name a file and has a code page 932
    // form; MakeRecordFromBook refuses the others.
    tag_MgrContentsTbl* record = CMgrTblFile::MakeRecordFromBook(this, *openBook, FALSE);
    if (!record)
        return nullptr;
    const CString destination = GetBookPath(record);
    const CString source = openBook->GetFullPath();
    openBook->Close();
    if (destination.IsEmpty() || source.IsEmpty()) {
        FreeRecordList(record);
        return nullptr;
    }
    if (AbsolutePath(source.GetString()) == AbsolutePath(destination.GetString()))
        return record;
    if (!FileExists(destination) || replace) {
        int keepGoing = 1;
        const int result = CopyFileWithProgress(&keepGoing, destination, source);
        if (result != STORAGE_OK) {
            if (status)
                *status = result == STORAGE_NO_SPACE ? 0 : -1;
            FreeRecordList(record);
            return nullptr;
        }
        // A book added on its own is reported at once, and the memo file of the book it replaces
        // goes, only once it is on disk under its name.
        if (!FlushDeferredFolders()) {
            FreeRecordList(record);
            return nullptr;
        }
        if (replace)
            DeleteQuietly(GetAnnotationPath(record));
    }
    return record;
}

namespace {

const WCHAR kScrapId[kMgrBookIdUnits] = {u'C', u'B', u'S', u'C', u'R', u'A', u'P'};

bool IsCurrentScrapbook(const tag_MgrContentsTbl* record)
{
    return record && std::memcmp(record->bookId, kScrapId, sizeof kScrapId) == 0;
}

} // namespace

int CPCHDDStorage::ImportScrapbook(tag_MgrContentsTbl* record)
{
    if (!IsCurrentScrapbook(record))
        return STORAGE_FAILED;
    WCHAR oldId[kMgrBookIdUnits];
    std::memcpy(oldId, record->bookId, sizeof oldId);
    const CString oldMemo = GetAnnotationPath(record);
    const CString bookPath = GetBookPath(record);
    char newPath[MAX_PATH] = {};
    switch (ScrapMakeRegularBook(nullptr, newPath, record->bookId, bookPath)) {
    case 0:
        break;
    case -1:
        return STORAGE_SCRAP_REFUSED;
    case -5:
        return STORAGE_NO_SPACE;
    case -6:
        return STORAGE_SCRAP_NOT_MADE;
    case -9:
        return STORAGE_NO_DATA_ROOT;
    default:
        return STORAGE_FAILED;
    }
    // The record, the book opened and the memo file follow the book the engine made.
    CKVFFile book;
    if (!book.Open(newPath) || !CMgrTblFile::FillRecordFromBook(record, book)) {
        std::memcpy(record->bookId, oldId, sizeof oldId);
        return STORAGE_FAILED;
    }
    book.Close();
    if (!FileExists(oldMemo))
        return STORAGE_OK;
    static const WCHAR kOldId[] = u"CBSCRAP";
    CAnnotationFile memo;
    return memo.RekeyAnnotationFile(oldMemo, kOldId, sizeof kOldId, GetAnnotationPath(record), record->bookId,
                                    sizeof record->bookId)
               ? STORAGE_OK
               : STORAGE_SCRAP_MEMO_NOT_CARRIED;
}

void CPCHDDStorage::RefreshScrapbookSize(tag_MgrContentsTbl* record)
{
    if (!IsCurrentScrapbook(record))
        return;
    CSourceFile file(GetBookPath(record));
    LARGE_INTEGER size;
    if (file.Get() != INVALID_HANDLE_VALUE && GetFileSizeEx(file.Get(), &size) && size.QuadPart <= 0xFFFFFFFFll)
        record->fileSize = static_cast<DWORD>(size.QuadPart);
}

tag_MgrContentsTbl* CPCHDDStorage::MakeScrapbookRecord()
{
    CKVFFile book;
    if (!book.Open(m_bookFolder + "CBSCRAP.kvf"))
        return nullptr;
    return CMgrTblFile::MakeRecordFromBook(this, book, TRUE);
}
