// The device's book table updated record by record.
#include "tools/kvfdevice/ShelfDeviceIndex.h"

#include "tools/kvfdevice/DeviceStore.h"

#include "bookfile/KVFFile.h"
#include "platform/TextConv.h"
#include "shelf/MBFFile.h"
#include "shelf/MgrTblFile.h"
#include "shelf/SIDFile.h"

#include <filesystem>

namespace {

// The file name and, for a set member, its set folder, from a record's device path.
void SplitRecordPath(const tag_MgrContentsTbl& record, std::string* setFolder, std::string* name)
{
    std::string path = record.path ? record.path : "";
    size_t slash = path.find_last_of('/');
    *name = slash == std::string::npos ? path : path.substr(slash + 1);
    setFolder->clear();
    if ((record.flags & (CONTENTS_SET | CONTENTS_SET_MEMBER)) && slash != std::string::npos && slash > 0) {
        size_t before = path.find_last_of('/', slash - 1);
        *setFolder = path.substr(before == std::string::npos ? 0 : before + 1,
                                 before == std::string::npos ? slash : slash - before - 1);
    }
}

bool Matches(const tag_MgrContentsTbl& record, const std::string& setFolder, const std::string& name)
{
    std::string recordFolder, recordName;
    SplitRecordPath(record, &recordFolder, &recordName);
    return recordName == name && recordFolder == setFolder;
}

// The table without the records of that set folder and name.
tag_MgrContentsTbl* ReadWithout(const CMgrTblFile& table, const std::string& setFolder, const std::string& name)
{
    tag_MgrContentsTbl* records = nullptr;
    if (table.ReadTblFile(&records) != CMgrTblFile::TBL_READ_OK)
        records = nullptr;
    tag_MgrContentsTbl** link = &records;
    while (*link) {
        tag_MgrContentsTbl* record = *link;
        if (Matches(*record, setFolder, name)) {
            *link = record->next;
            record->next = nullptr;
            FreeRecordList(record);
        } else {
            link = &record->next;
        }
    }
    return records;
}

// A set member's record as the PC's dictionary list makes it, from the set's index file beside
// it: the set's ID as content ID (a fetch names the set folder by it), the member's ID, sort,
// date and titles. False when the index cannot be read or does not list the member.
bool FillFromSetIndex(tag_MgrContentsTbl* record, const SDeviceIndexEntry& entry, const std::string& path)
{
    if (entry.path.empty())
        return false;
    const std::filesystem::path index = std::filesystem::path(entry.path).parent_path() / (entry.setFolder + ".SID");
    CSIDFile sid(index.string().c_str());
    if (!sid.ReadSetIndex())
        return false;
    for (int i = 0; i < sid.GetCount(); ++i) {
        const CDicInfoRecord* member = sid.GetEntry(i);
        CString name;
        if (member->IsMember() && member->MakeFpdFileName(name) && name.CompareNoCase(entry.name.c_str()) == 0)
            return FillDictionaryRecord(record, *member, sid.GetSetEntry(), CString(path.c_str()));
    }
    return false;
}

} // namespace

void CShelfDeviceIndex::Added(const SDeviceIndexEntry& entry)
{
    std::lock_guard<std::mutex> lock(m_lock);
    CMgrTblFile table(m_tablePath.c_str());
    tag_MgrContentsTbl* records = ReadWithout(table, entry.setFolder, entry.name);
    auto* record = new tag_MgrContentsTbl;
    DeviceFileKind kind = GetDeviceFileKind(entry.name);
    std::string path = m_card ? "/EBOOK/KOVA/" : "/DATA/EBOOK/KOVA/";
    if (!entry.setFolder.empty()) {
        record->flags = CONTENTS_SET_MEMBER;
        path += "DIC/" + entry.setFolder + "/";
    } else if (kind == DeviceFileKind::Dictionary) {
        record->flags = CONTENTS_DICTIONARY;
        path += "DIC/";
    } else {
        record->flags = kind == DeviceFileKind::ProtectedBook ? CONTENTS_BOOK_PROTECTED : CONTENTS_BOOK;
        path += "BOOK/";
    }
    if (m_card)
        record->flags |= CONTENTS_ON_CARD;
    record->fileSize = entry.size;
    record->date = entry.date;
    record->categoryId = entry.categoryId;
    // A book's record carries its book ID, title and author as the PC's shelves take them from
    // the book; anything else, or a book that does not open, is named by its file name.
    bool filled = false;
    if (record->flags & CONTENTS_ANY_BOOK && !entry.path.empty()) {
        CKVFFile book;
        filled = book.Open(entry.path.c_str()) && CMgrTblFile::FillRecordFromBook(record, book);
    }
    bool built = false;
    if (!entry.setFolder.empty() && FillFromSetIndex(record, entry, path + entry.name)) {
        built = true;
        if (m_card)
            record->flags |= CONTENTS_ON_CARD;
    } else {
        std::u16string title = Utf8ToUtf16(entry.name.substr(0, entry.name.find_last_of('.')));
        built = SetRecordPath(*record, (path + entry.name).c_str()) &&
                (filled || SetRecordText(record->title, record->titleLength, title.data(), title.size())) &&
                UpdateRecordLength(*record);
    }
    record->fileSize = entry.size;
    tag_MgrContentsTbl** end = &records;
    while (*end)
        end = &(*end)->next;
    if (built)
        *end = record;
    else
        FreeRecordList(record);
    table.WriteTblFile(records);
    FreeRecordList(records);
}

void CShelfDeviceIndex::Removed(const std::string& setFolder, const std::string& name)
{
    std::lock_guard<std::mutex> lock(m_lock);
    CMgrTblFile table(m_tablePath.c_str());
    tag_MgrContentsTbl* records = ReadWithout(table, setFolder, name);
    table.WriteTblFile(records);
    FreeRecordList(records);
}

std::vector<SDeviceIndexEntry> CShelfDeviceIndex::Entries() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    CMgrTblFile table(m_tablePath.c_str());
    tag_MgrContentsTbl* records = nullptr;
    std::vector<SDeviceIndexEntry> entries;
    if (table.ReadTblFile(&records) != CMgrTblFile::TBL_READ_OK)
        return entries;
    for (const tag_MgrContentsTbl* record = records; record; record = record->next) {
        if (record->flags & CONTENTS_HIDDEN_SET)
            continue;
        SDeviceIndexEntry entry;
        SplitRecordPath(*record, &entry.setFolder, &entry.name);
        entry.size = record->fileSize;
        entry.date = record->date;
        entry.categoryId = record->categoryId;
        entries.push_back(entry);
    }
    FreeRecordList(records);
    return entries;
}
