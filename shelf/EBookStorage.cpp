// The storage base: default operations, record names and the progress value.
#include "shelf/EBookStorage.h"

#include "shelf/ShelfFile.h"

#include "platform/Exception.h"

#include <cctype>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// Both kinds count, so a path comes apart the same way whichever slash it was written with.
bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// The position of the last separator of path, npos when there is none.
size_t LastSeparator(std::string_view path)
{
    // i is one past the position under test, so the unsigned counter can end at 0 without
    // wrapping. For "a/b.kvf" it stops at i = 2 and gives 1.
    for (size_t i = path.size(); i > 0; --i)
        if (IsSeparator(path[i - 1]))
            return i - 1;
    return std::string_view::npos;
}

// A name that stays inside the folder it is joined to.
bool IsSafeName(std::string_view name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    // Read as unsigned char, bytes from 0x80 up pass; as signed char they would be negative and
    // fall under 0x20.
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F || c == ':' || IsSeparator(static_cast<char>(c)))
            return false;
    return true;
}

// The lower bound must come before strchr, which finds the string's closing zero when it is asked
// for 0.
bool IsSafeSetFolderChar(unsigned char c) { return c > 0x20 && c < 0x7F && std::strchr("/\\:*?\"<>|.", c) == nullptr; }

} // namespace

CEBookStorage::CEBookStorage(const char* tblPath, const char* tagPath) : m_tblFile(tblPath), m_tagFile(tagPath) {}

CEBookStorage::~CEBookStorage() { FreeRecordList(m_addedSetRecord); }

BOOL CEBookStorage::IsAvailable() { return TRUE; }

tag_MgrContentsTbl* CEBookStorage::RebuildIndex() { return nullptr; }

CString CEBookStorage::GetAnnotationPath(const tag_MgrContentsTbl*) { return CString(); }

CString CEBookStorage::GetBookPath(const tag_MgrContentsTbl*) { return CString(); }

void CEBookStorage::LoadSearchHistory(std::vector<CString>*, DWORD*, CString*, DWORD* time)
{
    if (time)
        *time = 0;
}

int CEBookStorage::SaveSearchHistory(const std::vector<const tag_MgrContentsTbl*>&, DWORD, const CString&, DWORD)
{
    return 1;
}

int CEBookStorage::GetWriteState() { return STORAGE_NOT_WRITABLE; }

int CEBookStorage::DeleteBook(tag_MgrContentsTbl*) { return STORAGE_OK; }

int CEBookStorage::ImportBook(int*, CEBookStorage*, tag_MgrContentsTbl*, int) { return STORAGE_OK; }

int CEBookStorage::CopySetIndexFile(int*, const CString&, const tag_MgrContentsTbl*) { return STORAGE_FAILED; }

int CEBookStorage::SaveCategoryTable(const CategoryTableNode* nodes)
{
    const int result = m_tagFile.WriteTagFile(nodes);
    return StorageResultOfWrite(result == CMgrTagFile::TAG_WRITE_OK, result == CMgrTagFile::TAG_WRITE_MEDIUM_ERROR);
}

CategoryTableNode* CEBookStorage::LoadCategoryTable()
{
    CategoryTableNode* nodes = nullptr;
    // The read's result is dropped: the caller learns of a failure only from the null that nodes
    // starts with.
    m_tagFile.ReadTagFile(&nodes);
    return nodes;
}

int CEBookStorage::SaveBookTable(const tag_MgrContentsTbl* records)
{
    const int result = m_tblFile.WriteTblFile(records);
    return StorageResultOfWrite(result == CMgrTblFile::TBL_WRITE_OK, result == CMgrTblFile::TBL_WRITE_MEDIUM_ERROR);
}

tag_MgrContentsTbl* CEBookStorage::LoadBookTable()
{
    tag_MgrContentsTbl* records = nullptr;
    m_tblFile.ReadTblFile(&records);
    return records;
}

void CEBookStorage::GetProgress(float* out) { *out = m_progress.load(); }

tag_MgrContentsTbl* CEBookStorage::CloneRecord(const tag_MgrContentsTbl* record)
{
    if (!record || GetRecordFileName(record).IsEmpty())
        return nullptr;
    tag_MgrContentsTbl* copy = CopyRecord(*record);
    if (!copy)
        return nullptr;
    copy->categoryId = 0;
    copy->order = 0;
    copy->workMark = 0;
    // Only the card bit is dropped; the remaining flags carry over from the source record.
    copy->flags = static_cast<BYTE>(record->flags & ~CONTENTS_ON_CARD);
    // GetDevicePath is pure virtual here, so the new path is the derived storage's choice.
    // UpdateRecordLength runs last, on the copy with its new path. If one of these steps fails the
    // copy is freed, so no half-made record leaves.
    const CString path = GetDevicePath(record);
    if (path.IsEmpty() || !SetRecordPath(*copy, path) || !UpdateRecordLength(*copy)) {
        FreeRecordList(copy);
        return nullptr;
    }
    return copy;
}

BOOL CEBookStorage::VerifyEntry(const tag_MgrContentsTbl*) { return TRUE; }

void CEBookStorage::SetProgress(float value)
{
    // While the hold is non-zero new values are dropped, and readers keep getting the last one
    // stored.
    if (m_progressHold.load() == 0)
        m_progress.store(value);
}

tag_MgrContentsTbl* CEBookStorage::GetAddedSetRecord()
{
    // Clearing the member moves ownership: a second call gives null, and the destructor does not
    // free what the caller now holds.
    tag_MgrContentsTbl* record = m_addedSetRecord;
    m_addedSetRecord = nullptr;
    return record;
}

CategoryTableNode* CEBookStorage::ResetCategoryTable()
{
    m_tagFile.DeleteTagFile();
    return m_tagFile.LoadOrCreateTagFile();
}

CString CEBookStorage::GetRecordFileName(const tag_MgrContentsTbl* record)
{
    std::string name;
    return GetRecordFileName(record, &name) ? CString(std::move(name)) : CString();
}

bool CEBookStorage::GetRecordFileName(const tag_MgrContentsTbl* record, std::string* name)
{
    name->clear();
    if (!record || !record->path)
        return false;
    const std::string_view path(record->path);
    const size_t separator = LastSeparator(path);
    // Record names are at least five characters long ("a.kvf"): a separator among the last
    // five would be part of the name, which then could not name a file in the folder.
    if (separator != std::string_view::npos && path.size() - separator <= 5)
        return false;
    const std::string_view file = separator == std::string_view::npos ? path : path.substr(separator + 1);
    if (!IsSafeName(file))
        return false;
    name->assign(file);
    // The first dot counts, so everything after it changes case while the stem keeps its own:
    // "Ab.c.KVF" of a book gives "Ab.c.kvf", and "c1.fpd" of another record gives "c1.FPD". Bytes
    // from 0x80 up stay as they are.
    const size_t dot = name->find('.');
    if (name->size() >= 5 && dot != std::string::npos) {
        const bool book = IsBookRecord(*record);
        for (size_t i = dot + 1; i < name->size(); ++i) {
            const unsigned char c = static_cast<unsigned char>((*name)[i]);
            if (c < 0x80)
                (*name)[i] = static_cast<char>(book ? std::tolower(c) : std::toupper(c));
        }
    }
    return true;
}

CString CEBookStorage::GetRecordSetFolder(const tag_MgrContentsTbl* record)
{
    if (!record || !record->path || !(record->flags & (CONTENTS_SET | CONTENTS_SET_MEMBER | CONTENTS_HIDDEN_SET)))
        return CString();
    const std::string path = record->path;
    const size_t last = LastSeparator(path);
    if (last == std::string::npos || last == 0)
        return CString();
    const size_t before = LastSeparator(path.substr(0, last));
    if (before == std::string::npos)
        return CString();
    // The count last - before takes in the closing separator: for "DIC/SABCDEFG/x.FPD" last is 12
    // and before is 3, so folder is the nine characters "SABCDEFG/".
    const std::string folder = path.substr(before + 1, last - before);
    if (folder.size() != 9 || folder[0] != 'S')
        return CString();
    // Index 0 is the checked 'S' and index 8 the separator, so the seven between are tested.
    for (size_t i = 1; i < 8; ++i)
        if (!IsSafeSetFolderChar(static_cast<unsigned char>(folder[i])))
            return CString();
    std::string result = folder;
    result.back() = '/';
    return CString(result.c_str());
}

int CEBookStorage::GetFileKind(const char* name, WORD length)
{
    // A shorter name would put the index length - 3 below zero.
    if (!name || length < 3)
        return FILE_KIND_OTHER;
    char tail[4] = {};
    // Takes the last three characters without looking for a dot: "A.KVF" with length 5 reads
    // indexes 2 to 4 and compares as "kvf". Only length bounds the read, so name needs no closing
    // zero.
    for (int i = 0; i < 3; ++i)
        tail[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[length - 3 + i])));
    static const struct {
        const char* extension;
        int kind;
    } kinds[] = {{"kvf", FILE_KIND_KVF}, {"kvx", FILE_KIND_KVX}, {"fpd", FILE_KIND_FPD},
                 {"sid", FILE_KIND_SID}, {"ant", FILE_KIND_ANT}, {"dat", FILE_KIND_DAT}};
    for (const auto& k : kinds)
        if (std::strcmp(tail, k.extension) == 0)
            return k.kind;
    return FILE_KIND_OTHER;
}

int StorageResultOfWrite(bool written, bool mediumError)
{
    // written decides first, so mediumError counts only for a write that failed.
    if (written)
        return STORAGE_OK;
    return mediumError ? STORAGE_MEDIUM_MISSING : STORAGE_FAILED;
}

int StorageResultOfError(DWORD error)
{
    // The medium test goes first, so an error that would also map to access denied is reported as
    // a missing medium.
    if (IsMediumError(error))
        return STORAGE_MEDIUM_MISSING;
    if (CFileException::OsErrorToException(static_cast<LONG>(error)) == CFileException::accessDenied)
        return STORAGE_ACCESS_DENIED;
    return STORAGE_FAILED;
}
