// The device's storages and the smart shelf.
#include "shelf/FolioStorage.h"

#include "device/DevicePackets.h"
#include "platform/FileApi.h"
#include "shelf/BookShelfManager.h"
#include "shelf/FolioComm.h"
#include "shelf/PCFPStorage.h"
#include "shelf/PCHDDStorage.h"
#include "shelf/SetDirectory.h"

#include <string>

namespace {

// Both roots end in a slash because GetDevicePath appends "BOOK/" or "DIC/" to them directly.
const char kMemoryFolder[] = "/DATA/EBOOK/KOVA/";
const char kCardFolder[] = "/EBOOK/KOVA/";

// Either flag is enough. The answer picks the set-member transactions of the link over the plain
// book ones, and the set folder in device paths.
bool IsSetRecord(const tag_MgrContentsTbl& record)
{
    return (record.flags & (CONTENTS_SET | CONTENTS_SET_MEMBER)) != 0;
}

// A null link or an unknown target gives an empty folder, which IndexFile passes on as an empty
// path, so the constructor can run with either.
CString IndexFolderOf(CFolioComm* link, int target)
{
    if (!link)
        return CString();
    if (target == FOLIO_TARGET_MEMORY)
        return link->GetMemoryIndexFolder();
    if (target == FOLIO_TARGET_CARD)
        return link->GetCardIndexFolder();
    return CString();
}

// The index file's path in the folder; empty without a folder, so that nothing is read.
CString IndexFile(const CString& folder, const char* name) { return folder.IsEmpty() ? CString() : folder + name; }

bool FolderExists(const CString& path)
{
    // The failure value has every bit set, so the directory test alone would take a missing path
    // for a folder.
    const DWORD attributes = ::GetFileAttributes(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

} // namespace

// The base is built before m_target and m_link, so the index paths must come from the parameters.
// They are worked out once, here, from the folders the link gives at that moment.
CFolioStorage::CFolioStorage(CFolioComm* link, int target)
    : CEBookStorage(IndexFile(IndexFolderOf(link, target), "MgrTbl.dat"),
                    IndexFile(IndexFolderOf(link, target), "MgrTag.dat")),
      m_target(target),
      m_link(link)
{}

BOOL CFolioStorage::IsAvailable() { return CFolioComm::IsDevicePresent(); }

void CFolioStorage::DeleteLocalCopy(const CString& path)
{
    // The read-only attribute is cleared before the deletion, since DeleteFile refuses a read-only
    // file. The outcome is not reported to the caller.
    if (path.IsEmpty())
        return;
    ::SetFileAttributes(path, FILE_ATTRIBUTE_NORMAL);
    ::DeleteFile(path);
}

tag_MgrContentsTbl* CFolioStorage::LoadBookTable()
{
    tag_MgrContentsTbl* records = CEBookStorage::LoadBookTable();
    // This must follow the base load, which reads the file. The copy goes even when the load gave
    // no records.
    DeleteLocalCopy(m_tblFile.GetPath());
    // The device shelves list no hidden set records.
    tag_MgrContentsTbl* kept = nullptr;
    // tail points at the link to fill next, so the order is kept without a special case for the
    // first record: A, hidden, B becomes A, B.
    tag_MgrContentsTbl** tail = &kept;
    while (records) {
        tag_MgrContentsTbl* record = records;
        // The successor is saved before the record is detached. Detaching makes a dropped record a
        // list of one for FreeRecordList, so the rest survives, and leaves the last kept record
        // properly terminated.
        records = records->next;
        record->next = nullptr;
        if (record->flags & CONTENTS_HIDDEN_SET) {
            FreeRecordList(record);
            continue;
        }
        *tail = record;
        tail = &record->next;
    }
    return kept;
}

CategoryTableNode* CFolioStorage::LoadCategoryTable()
{
    CategoryTableNode* nodes = CEBookStorage::LoadCategoryTable();
    DeleteLocalCopy(m_tagFile.GetPath());
    return nodes;
}

int CFolioStorage::GetWriteState()
{
    // Only the link's stored flag is read, so the answer does not wait for a transaction in
    // progress.
    if (m_target == FOLIO_TARGET_MEMORY)
        return STORAGE_OK;
    if (m_target == FOLIO_TARGET_CARD)
        return m_link && m_link->IsDeviceCardWriteProtected() ? STORAGE_CARD_READ_ONLY : STORAGE_OK;
    return STORAGE_FAILED;
}

int CFolioStorage::MapDeviceResult(int deviceResult)
{
    switch (deviceResult) {
    // These five codes are returned as they are, so their numbers must stay equal to the matching
    // StorageResult values. Access denied and built-in are translated by name, and everything
    // else, such as 3, becomes STORAGE_FAILED.
    case DEVICE_RESULT_OK:
    case DEVICE_RESULT_NO_SPACE:
    case DEVICE_RESULT_LINK_FAILED:
    case DEVICE_RESULT_CANCELLED:
    case DEVICE_RESULT_CARD_MISSING:
        return deviceResult;
    case DEVICE_RESULT_ACCESS_DENIED:
        return STORAGE_ACCESS_DENIED;
    case DEVICE_RESULT_BUILT_IN:
        return STORAGE_DICTIONARY_BUILT_IN;
    default:
        return STORAGE_FAILED;
    }
}

int CFolioStorage::DeleteBook(tag_MgrContentsTbl* record)
{
    if (!HasTarget() || !m_link || !record)
        return STORAGE_FAILED;
    const int result = IsSetRecord(*record) ? m_link->DeleteDeviceSetMember(m_target, record)
                                            : m_link->DeleteDeviceBook(m_target, record);
    return MapDeviceResult(result);
}

int CFolioStorage::ImportBook(int* continueFlag, CEBookStorage* source, tag_MgrContentsTbl* record, int newSet)
{
    // The cast gives null both for a null source and for a storage of another kind, so the one
    // test below covers both.
    auto* pc = dynamic_cast<CPCHDDStorage*>(source);
    if (!HasTarget() || !m_link || !pc || !record)
        return STORAGE_FAILED;
    const int result = IsSetRecord(*record) ? m_link->SendSetMemberToDevice(m_target, continueFlag, pc, record, newSet)
                                            : m_link->SendBookToDevice(m_target, continueFlag, pc, record);
    const int mapped = MapDeviceResult(result);
    // A send that failed because the PC card it read from went away says so, not "unexpected".
    if (mapped == STORAGE_FAILED && dynamic_cast<CPCFPStorage*>(pc) && !pc->IsAvailable())
        return STORAGE_MEDIUM_MISSING;
    return mapped;
}

// The link first puts the files in place, and only after DEVICE_RESULT_OK is a dictionary
// registered with the target storage.
int CFolioStorage::FetchFromDevice(int* continueFlag, CPCHDDStorage* target, tag_MgrContentsTbl* record, int newSet)
{
    if (!HasTarget() || !m_link || !target || !record)
        return STORAGE_FAILED;
    if (!IsSetRecord(*record)) {
        const int result = m_link->FetchDeviceBook(m_target, continueFlag, target, record);
        // A built-in result is reported as a plain failure here, whereas DeleteBook passes it on
        // as STORAGE_DICTIONARY_BUILT_IN.
        if (result != DEVICE_RESULT_OK)
            return result == DEVICE_RESULT_BUILT_IN ? STORAGE_FAILED : MapDeviceResult(result);
        return (record->flags & CONTENTS_DICTIONARY) ? target->RegisterDictionaryFile(record) : STORAGE_OK;
    }

    // The set folder is named from the content ID, which must give a safe name that agrees with
    // the record's path; only that folder, a direct child of the DIC folder, may be removed again.
    std::string name;
    const CString setFolder = GetRecordSetFolder(record);
    // The record's folder carries a trailing slash, so a safe name "ABC" must match "ABC/". A
    // mismatch ends the call before anything is transferred.
    if (!MakeSetFolderName(record->contentId, &name) || setFolder != CString((name + "/").c_str()))
        return STORAGE_FAILED;
    const CString localFolder = target->GetDictionaryFolder() + name.c_str();
    // This has to be asked before the transfer, which may create the folder; afterwards a new
    // folder could not be told from an older one.
    const bool existed = FolderExists(localFolder);
    const int result = m_link->FetchDeviceSetMember(m_target, continueFlag, target, record, newSet);
    if (result != DEVICE_RESULT_OK) {
        // A folder that was there before is left alone, since it may hold members fetched earlier.
        if (!existed && FolderExists(localFolder))
            DeleteFolderTree(target->GetDictionaryFolder(), localFolder);
        return result == DEVICE_RESULT_BUILT_IN ? STORAGE_FAILED : MapDeviceResult(result);
    }
    // A new set is registered as a whole by its folder; otherwise only the fetched member is
    // entered.
    return newSet ? target->RegisterDictionarySet(setFolder) : target->RegisterDictionaryFile(record);
}

void CFolioStorage::GetProgress(float* out)
{
    // Without a link *out is left untouched, so the caller should set it beforehand.
    if (m_link)
        m_link->GetLinkProgress(out);
}

tag_MgrContentsTbl* CFolioStorage::CloneRecord(const tag_MgrContentsTbl* record)
{
    tag_MgrContentsTbl* copy = CEBookStorage::CloneRecord(record);
    // The card flag is added to the copy only; the source record is const and stays as it was.
    if (copy && m_target == FOLIO_TARGET_CARD)
        copy->flags = static_cast<BYTE>(copy->flags | CONTENTS_ON_CARD);
    return copy;
}

CString CFolioStorage::GetDevicePath(const tag_MgrContentsTbl* record)
{
    const CString name = GetRecordFileName(record);
    if (!HasTarget() || name.IsEmpty())
        return CString();
    const CString base(m_target == FOLIO_TARGET_MEMORY ? kMemoryFolder : kCardFolder);
    if (record->flags & CONTENTS_DICTIONARY)
        return base + "DIC/" + name;
    if (IsSetRecord(*record)) {
        // The set folder brings its own slash: on the card, set "ABC/" and file "x.dat" give
        // "/EBOOK/KOVA/DIC/ABC/x.dat". Without a set folder the path is empty, so that a member is
        // not placed directly in DIC.
        const CString set = GetRecordSetFolder(record);
        return set.IsEmpty() ? CString() : base + "DIC/" + set + name;
    }
    return base + "BOOK/" + name;
}

// ---- The smart shelf ----

CFolioSmartBookShelf::CFolioSmartBookShelf(CBookShelfManager* manager) : m_manager(manager) {}

void CFolioSmartBookShelf::GetTransferProgress(float* out)
{
    if (CFolioComm* link = m_manager ? m_manager->GetDeviceLink() : nullptr)
        link->GetLinkProgress(out);
}

int CFolioSmartBookShelf::AddBookFromShelf(int* continueFlag, CBookShelf* source, tag_MgrContentsTbl* record,
                                           WORD categoryId)
{
    CBookShelf* memory = m_manager ? m_manager->GetShelf(SHELF_DEVICE_MEMORY) : nullptr;
    if (!memory)
        return SHELF_FAILED;
    const int result = memory->AddBookFromShelf(continueFlag, source, record, categoryId);
    // The overwrite answer is read back after the memory attempt, because that attempt may have
    // changed it.
    const int answer = memory->GetApplyToAll();
    // Only a lack of space leads on to the card. Success, cancellation and any other failure are
    // final.
    if (result != SHELF_NO_SPACE)
        return result;
    CBookShelf* card = m_manager->GetShelf(SHELF_DEVICE_CARD);
    // Without a usable card the caller gets the memory's lack of space, not the card shelf's own
    // status.
    if (!card || card->GetShelfStatus() != SHELF_OK)
        return SHELF_NO_SPACE;
    // The answer must be set before the card attempt starts, so that it already applies there.
    card->SetApplyToAll(answer);
    return card->AddBookFromShelf(continueFlag, source, record, categoryId);
}

CEBookStorage* CFolioSmartBookShelf::GetStorage()
{
    CBookShelf* memory = m_manager ? m_manager->GetShelf(SHELF_DEVICE_MEMORY) : nullptr;
    return memory ? memory->GetStorage() : nullptr;
}

void CFolioSmartBookShelf::ResetApplyToAll()
{
    CBookShelf::ResetApplyToAll();
    if (!m_manager)
        return;
    // Both target shelves keep an answer of their own, so clearing only this shelf's would let an
    // old one carry over into the next transfer. A shelf that does not exist is skipped.
    for (int index : {SHELF_DEVICE_MEMORY, SHELF_DEVICE_CARD})
        if (CBookShelf* shelf = m_manager->GetShelf(index))
            shelf->ResetApplyToAll();
}
