// The operations of the dictionary list that the storages call: the shelf records made from it,
// adding and removing dictionaries, sets and set members, and the presence bookkeeping that
// decides when a set's hidden record exists.
#include "shelf/MBFFile.h"

#include "shelf/DicFileHeader.h"
#include "shelf/FPDFile.h"
#include "shelf/MgrTblFile.h"
#include "shelf/SetDirectory.h"

#include "platform/Exception.h"
#include "platform/File.h"
#include "platform/TextConv.h"

#include <cstring>
#include <new>

namespace {

// A record's book ID holds the entry's 16-byte ID as its first 16 bytes, little-endian units.
void StoreIdInBookId(const DicId& id, WCHAR* bookId)
{
    // The low byte comes first: ID bytes 0x34, 0x12 become the unit 0x1234. Eight units hold the
    // whole ID.
    for (size_t unit = 0; unit < kDicIdBytes / 2; ++unit)
        bookId[unit] = static_cast<WCHAR>(id[2 * unit] | (id[2 * unit + 1] << 8));
}

DicId IdFromBookId(const WCHAR* bookId)
{
    DicId id;
    for (size_t unit = 0; unit < kDicIdBytes / 2; ++unit) {
        // The exact reverse of StoreIdInBookId: 0x1234 gives back 0x34, then 0x12.
        id[2 * unit] = static_cast<BYTE>(bookId[unit]);
        id[2 * unit + 1] = static_cast<BYTE>(bookId[unit] >> 8);
    }
    return id;
}

bool SetRecordAnsiText(WCHAR*& field, WORD& length, const std::string& cp932)
{
    const std::u16string units = Cp932ToUtf16(cp932);
    // The length is passed in UTF-16 units, not in bytes of the stored string.
    return SetRecordText(field, length, units.data(), units.size());
}

BYTE RecordFlags(const CDicInfoRecord& entry)
{
    switch (entry.GetType()) {
    case kDicTypeDictionary:
        return CONTENTS_DICTIONARY;
    case kDicTypeMemberFirst:
        return CONTENTS_SET;
    case kDicTypeMemberSecond:
        return CONTENTS_SET_MEMBER;
    default:
        return CONTENTS_HIDDEN_SET;
    }
}

} // namespace

// Fills a record from an entry and, for members and display entries, the set they belong to. On
// false the record may be partly filled, so the caller has to discard it.
bool FillDictionaryRecord(tag_MgrContentsTbl* record, const CDicInfoRecord& entry, const CDicInfoRecord* set,
                          const CString& path)
{
    const bool hidden = entry.GetType() == kDicTypeDisplay;
    // Checked before the record is touched: members and display entries take their content ID from
    // the set, and a display entry its date too.
    if ((hidden || entry.IsMember()) && !set)
        return false;
    record->flags = RecordFlags(entry);
    if (set)
        std::memcpy(record->contentId, set->GetId().data(), kDicIdBytes);
    // A display entry has no ID of its own; its record is recognised by the set's content ID
    // instead.
    if (!hidden)
        StoreIdInBookId(entry.GetId(), record->bookId);
    const DicDate& date = (hidden ? *set : entry).GetDate();
    std::memcpy(record->creationDate, date.data(), date.size());
    // The chain stops at the first text that cannot be stored. The record length is updated last,
    // after the texts and the path are in place.
    return SetRecordAnsiText(record->title, record->titleLength, entry.GetStringBytes(1)) &&
           SetRecordAnsiText(record->titleReading, record->titleReadingLength, entry.GetStringBytes(2)) &&
           SetRecordAnsiText(record->publisher, record->publisherLength, entry.GetStringBytes(3)) &&
           SetRecordText(record->authorReading, record->authorReadingLength, u"", 0) && SetRecordPath(*record, path) &&
           UpdateRecordLength(*record);
}

// Makes one record that the caller owns, or null when the entry's file is not there. A display
// entry must come with its set, because its name is built from the set's ID.
tag_MgrContentsTbl* CMBFFile::MakeRecord(const CDicInfoRecord& entry, const CDicInfoRecord* set) const
{
    const bool hidden = entry.GetType() == kDicTypeDisplay;
    CFileStatus status;
    // For a display entry the file looked up is the set's index file, which string 1 names,
    // although the record's path will be the set folder.
    if ((!hidden && entry.GetType() != kDicTypeDictionary && !set) ||
        !CFile::GetStatus(DicPath(entry.GetString1()), status))
        return nullptr;
    CString name = entry.GetString1();
    if (hidden && !set->MakeSetFolderName(name))
        return nullptr;
    // Entries keep the device's backslash; record paths use "/".
    name.Replace('\\', '/');

    auto* record = new tag_MgrContentsTbl;
    bool made = false;
    try {
        const CString prefix = m_pcForm ? kDiskDictionaryFolder : kCardDictionaryFolder;
        made = FillDictionaryRecord(record, entry, set, prefix + name);
        if (!m_pcForm)
            record->flags = static_cast<BYTE>(record->flags | CONTENTS_ON_CARD);
    } catch (...) {
        // The record is a raw pointer, so both this exit and the refusal below must free it. A
        // lone record counts as a list of one.
        FreeRecordList(record);
        throw;
    }
    if (!made) {
        FreeRecordList(record);
        return nullptr;
    }
    // The hidden record stands for a folder, so it does not report the size of the index file just
    // looked up.
    record->fileSize = hidden ? 0 : static_cast<DWORD>(status.m_size);
    return record;
}

// Walks the list once and relies on its order: a set entry comes before its display entry and
// members, and stays the current set until the next one. The caller owns the returned records.
tag_MgrContentsTbl* CMBFFile::DictionaryRecordsForTable() const
{
    tag_MgrContentsTbl* head = nullptr;
    // Points at the link to fill next, so records keep list order without a search for the end.
    tag_MgrContentsTbl** tail = &head;
    const CDicInfoRecord* set = nullptr;
    try {
        for (POSITION position = m_list.GetHeadPosition(); position;) {
            const CDicInfoRecord* entry = m_list.GetNext(position);
            const int kind = entry->GetKind();
            if (kind == kDicKindSet) {
                set = entry;
                continue;
            }
            // Dictionaries are listed whatever their presence says. Members and display entries
            // need a set before them and must be present.
            const bool listed = kind == kDicKindDictionary || (set && entry->IsPresent());
            if (!listed)
                continue;
            // An entry whose file is missing yields null and is passed over; tail then stays put
            // and the chain has no gap.
            if (tag_MgrContentsTbl* record = MakeRecord(*entry, kind == kDicKindDictionary ? nullptr : set)) {
                *tail = record;
                tail = &record->next;
            }
        }
    } catch (const std::bad_alloc&) {
        // The records made so far are handed out.
    }
    return head;
}

CDicInfoRecord* CMBFFile::FindDictionary(const BYTE id[16]) const
{
    for (POSITION position = m_list.GetHeadPosition(); position;) {
        CDicInfoRecord* entry = m_list.GetNext(position);
        if (entry->GetKind() == kDicKindDictionary && entry->HasId(id))
            return entry;
    }
    return nullptr;
}

int CMBFFile::RemoveDictionary(const BYTE id[16])
{
    for (POSITION position = m_list.GetHeadPosition(); position;) {
        // GetNext moves position on, so the entry's own place is kept for RemoveAt.
        const POSITION at = position;
        CDicInfoRecord* entry = m_list.GetNext(position);
        if (entry->GetKind() == kDicKindDictionary && entry->HasId(id)) {
            m_list.RemoveAt(at);
            // RemoveAt only unlinks the pointer; the entry itself has to be deleted here.
            delete entry;
            return SaveDictionaryList();
        }
    }
    // An unknown ID changes nothing, and the list is not saved.
    return kDicSaveFailed;
}

POSITION CMBFFile::FindSet(const BYTE contentId[16]) const
{
    for (POSITION position = m_list.GetHeadPosition(); position;) {
        const POSITION at = position;
        if (m_list.GetNext(position)->GetKind() == kDicKindSet && m_list.GetAt(at)->HasId(contentId))
            return at;
    }
    return nullptr;
}

BOOL CMBFFile::AddDictionaryFile(const char* path)
{
    CFPDFile file(path);
    try {
        std::unique_ptr<CDicInfoRecord> entry = file.ReadSetMember();
        if (!entry) {
            // Only a file found invalid is deleted. One that could not be read, say after a medium
            // error, stays on the medium.
            if (file.IsFoundInvalid())
                DeleteInvalidDicFile(path);
            return FALSE;
        }
        // A set member's file is valid but does not belong among the single dictionaries, so it is
        // refused without being deleted.
        if (entry->GetType() != kDicTypeDictionary)
            return FALSE;
        // The file form lacks string 1, and without it the entry would not pass IsValidListName
        // when the list is read back.
        entry->SetString1(file.GetExpectedName());
        Append(std::move(entry));
    } catch (CException* error) {
        error->Delete();
        return FALSE;
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
    SaveDictionaryList();
    return TRUE;
}

// Marks one member present or absent and reports what that means for the set. It changes the
// entries in memory only; AddSetMember and RemoveSetMember act on the result and save. file is
// needed only when present is true.
int CMBFFile::SetMemberPresence(BOOL present, POSITION set, const BYTE memberId[16], const CFPDFile* file)
{
    if (!set || (present && !file))
        return kDicNoSet;
    const CDicInfoRecord* setEntry = m_list.GetAt(set);
    if (setEntry->GetCount() == 0)
        return kDicSetEmptied;
    for (POSITION at : SetEntryPositions(set)) {
        CDicInfoRecord* entry = m_list.GetAt(at);
        if (!entry->IsMember() || !entry->HasId(memberId))
            continue;
        if (present) {
            const CString folder = setEntry->GetString1();
            // From "S1234567\S1234567.SID" the backslash is at 8, so Left(9) keeps "S1234567\" and
            // the member's own file name follows it.
            entry->SetString1(folder.Left(folder.Find('\\') + 1) + file->GetExpectedName());
            entry->SetPresence(kDicPresent);
        } else {
            // Name and presence change together, because the list reader accepts an empty name
            // only for an absent member.
            entry->SetString1("");
            entry->SetPresence(kDicAbsent);
        }
        break;
    }
    // Counted after the change, so the figures below describe the new state.
    const SetCensus census = CountSet(set);
    CDicInfoRecord* display = census.display;
    if (census.present == 0)
        return kDicSetEmptied;
    if (!display)
        return kDicPresenceChanged;
    // The display entry is shown exactly while a member of the second sort is present. When the
    // first arrives the count goes from 0 to 1 and this reports kDicDisplayShown; with the second
    // it goes from 1 to 2 and the result is a plain presence change.
    if (!display->IsPresent() && census.presentSecond > 0) {
        display->SetPresence(kDicPresent);
        return kDicDisplayShown;
    }
    if (display->IsPresent() && census.presentSecond == 0) {
        display->SetPresence(kDicAbsent);
        return kDicDisplayHidden;
    }
    return kDicPresenceChanged;
}

int CMBFFile::AddSetMember(const char* memberPath, POSITION set, tag_MgrContentsTbl** addedRecord)
{
    // Cleared first, so the caller finds null on each path that makes no record.
    if (addedRecord)
        *addedRecord = nullptr;
    CFPDFile file(memberPath);
    const std::unique_ptr<CDicInfoRecord> member = file.ReadSetMember();
    if (!member)
        return file.GetState() == kDicReaderMediumError ? kDicSaveMediumError : kDicSaveFailed;
    const int result = SetMemberPresence(TRUE, set, member->GetId().data(), &file);
    if (result == kDicDisplayShown) {
        // Made before the save, so the caller may own a record even when a medium error is
        // returned.
        if (addedRecord)
            *addedRecord = HiddenSetRecord(set);
        return SaveDictionaryList() == kDicSaveMediumError ? kDicSaveMediumError : kDicDisplayShown;
    }
    // A plain change reports how the save went, not kDicPresenceChanged.
    if (result == kDicPresenceChanged)
        return SaveDictionaryList();
    // No set or an emptied set: handed back without a save.
    return result;
}

int CMBFFile::RemoveSetMember(const BYTE contentId[16], const BYTE memberId[16])
{
    const POSITION set = FindSet(contentId);
    const int result = SetMemberPresence(FALSE, set, memberId, nullptr);
    // The set can be removed by this position, as SetMemberPresence answers kDicNoSet for a null
    // one and never gets this far.
    if (result == kDicSetEmptied)
        RemoveSet(set);
    if (result != kDicSetEmptied && result != kDicDisplayHidden && result != kDicPresenceChanged)
        return result;
    const int saved = SaveDictionaryList();
    // The presence result is returned only if the save worked; otherwise the save's code replaces
    // it.
    return saved == kDicSaved ? result : saved;
}

int CMBFFile::AddSet(const char* setFolder, tag_MgrContentsTbl** addedRecord)
{
    if (addedRecord)
        *addedRecord = nullptr;
    // Tested before anything in the folder is read: only folders directly inside the dictionary
    // folder are taken.
    if (!IsDirectChildFolder(m_dicFolder, setFolder))
        return kDicSaveFailed;
    CSetDirectory folder(m_dicFolder, setFolder);
    try {
        if (!folder.LoadDictionarySet())
            return folder.GetState() == kDicReaderMediumError ? kDicSaveMediumError : kDicSaveFailed;
        // Set IDs must be unique in the list, as FindSet stops at the first match.
        if (FindSet(folder.GetSetEntry()->GetId().data()))
            return kDicSaveFailed;
        // The set entry goes in before its entries, since the list ties them together by order
        // alone. Its position must be taken before the loop moves the tail.
        Append(folder.TakeSetEntry());
        const POSITION set = m_list.GetTailPosition();
        for (auto& entry : folder.TakeEntries())
            Append(std::move(entry));
        if (SaveDictionaryList() == kDicSaveMediumError)
            return kDicSaveMediumError;
        POSITION next = set;
        m_list.GetNext(next);
        const CDicInfoRecord* first = next ? m_list.GetAt(next) : nullptr;
        // Looks only at the entry right behind the set, the place where IsDisplayEntryShown also
        // expects the display entry. Without a shown one there is no hidden record to hand out.
        if (!first || first->GetType() != kDicTypeDisplay || !first->IsPresent())
            return kDicPresenceChanged;
        if (addedRecord)
            *addedRecord = HiddenSetRecord(set);
        return kDicDisplayShown;
    } catch (CException* error) {
        error->Delete();
    } catch (const std::bad_alloc&) {
    }
    return kDicSaveFailed;
}

// Null when the set has no display entry or MakeRecord cannot make the record; otherwise the
// caller owns the result.
tag_MgrContentsTbl* CMBFFile::HiddenSetRecord(POSITION set) const
{
    for (POSITION at : SetEntryPositions(set))
        if (m_list.GetAt(at)->GetType() == kDicTypeDisplay)
            return MakeRecord(*m_list.GetAt(at), m_list.GetAt(set));
    return nullptr;
}

BOOL CMBFFile::GetSetIndexFileName(const BYTE contentId[16], CString* name) const
{
    const POSITION set = FindSet(contentId);
    if (!set)
        return FALSE;
    const CString path = m_list.GetAt(set)->GetString1();
    // Without a separator this is -1 and the whole string is used. "S1234567\s1234567.sid" gives
    // "s1234567.SID": only the extension changes case.
    const int separator = path.FindOneOf("\\/");
    *name = UpperCaseExtension(path.Mid(separator + 1));
    return TRUE;
}

BOOL CMBFFile::IsDisplayEntryShown(const BYTE contentId[16]) const
{
    POSITION next = FindSet(contentId);
    if (!next)
        return FALSE;
    m_list.GetNext(next);
    // The set may be the last entry, in which case next is null after the step.
    return next && m_list.GetAt(next)->GetType() == kDicTypeDisplay && m_list.GetAt(next)->IsPresent();
}

BOOL CMBFFile::DictionaryEntryExists(const tag_MgrContentsTbl* record) const
{
    if (!record || IsBookRecord(*record))
        return FALSE;
    // Has to be decided before the book ID is used, because a hidden record is filled without one.
    if (record->flags & CONTENTS_HIDDEN_SET)
        return IsDisplayEntryShown(record->contentId);
    const DicId id = IdFromBookId(record->bookId);
    if (record->flags & CONTENTS_DICTIONARY)
        return FindDictionary(id.data()) != nullptr;
    if (!(record->flags & (CONTENTS_SET | CONTENTS_SET_MEMBER)))
        return FALSE;
    const POSITION set = FindSet(record->contentId);
    if (!set)
        return FALSE;
    for (POSITION at : SetEntryPositions(set)) {
        const CDicInfoRecord* entry = m_list.GetAt(at);
        // A member that is in the list but marked absent counts as not existing.
        if (entry->IsMember() && entry->HasId(id.data()))
            return entry->IsPresent();
    }
    return FALSE;
}
