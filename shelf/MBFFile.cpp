/*
 * Keeps the dictionary list of a DIC folder as one flat linked list of heap entries and moves it
 * between memory and its index file. Loading reads the entries in file order, then looks for the
 * files behind them and saves again when something has gone; if loading fails, the list is rebuilt
 * by scanning the folder. Sets have no object of their own: SetEntryPositions works out which
 * nodes belong to a set entry, and counting, pruning and removing sets build on it. A set's
 * entries must therefore be appended after their set entry, and a walk must not go on from a
 * removed node.
 */
#include "shelf/MBFFile.h"

#include "shelf/DicFileHeader.h"
#include "shelf/FPDFile.h"
#include "shelf/SetDirectory.h"
#include "shelf/ShelfFile.h"

#include "platform/ByteOrder.h"
#include "platform/Errors.h"
#include "platform/Exception.h"
#include "platform/File.h"
#include "platform/FileFind.h"
#include "platform/Path.h"

#include <new>

namespace {

// Bytes 0-1 hold "BD", 2-3 the version, 4-5 the entry count and 6-9 the file position that entry
// offsets are relative to. The other six are written as zero and not looked at on reading.
constexpr size_t kListHeaderBytes = 16;
constexpr WORD kListVersion = 0x0100;

int SaveResultForError(DWORD error) { return IsMediumError(error) ? kDicSaveMediumError : kDicSaveFailed; }

} // namespace

CMBFFile::CMBFFile(const char* dicFolder, int pcForm) : m_pcForm(pcForm), m_dicFolder(dicFolder)
{
    // The empty test comes first so that the index never becomes -1; an empty folder name turns
    // into "/".
    if (m_dicFolder.IsEmpty() || m_dicFolder[m_dicFolder.GetLength() - 1] != '/')
        m_dicFolder += '/';
}

CMBFFile::~CMBFFile() { ClearList(); }

CString CMBFFile::DicPath(const CString& name) const { return m_dicFolder + CString(NativePath(name.str())); }

void CMBFFile::ClearList()
{
    // The list holds plain pointers, so taking a node out does not free its entry.
    while (!m_list.IsEmpty())
        delete m_list.RemoveHead();
}

void CMBFFile::Append(std::unique_ptr<CDicInfoRecord> entry)
{
    // Ownership is given up only after the node exists: if AddTail throws, the unique_ptr still
    // frees the entry.
    m_list.AddTail(entry.get());
    entry.release();
}

std::vector<POSITION> CMBFFile::SetEntryPositions(POSITION set) const
{
    std::vector<POSITION> positions;
    const size_t count = m_list.GetAt(set)->GetCount();
    POSITION position = set;
    // Steps over the set entry itself, so the walk starts at the node after it.
    m_list.GetNext(position);
    while (position && positions.size() < count) {
        const POSITION at = position;
        const int kind = m_list.GetNext(position)->GetKind();
        if (kind == kDicKindSet)
            break;
        // A dictionary is passed over without using up the count: with count 2 and the nodes
        // member, dictionary, member, both members are returned.
        if (kind != kDicKindDictionary)
            positions.push_back(at);
    }
    return positions;
}

CMBFFile::SetCensus CMBFFile::CountSet(POSITION set) const
{
    SetCensus census;
    for (POSITION at : SetEntryPositions(set)) {
        CDicInfoRecord* entry = m_list.GetAt(at);
        if (entry->GetType() == kDicTypeDisplay && !census.display)
            census.display = entry;
        if (entry->IsMember() && entry->IsPresent()) {
            ++census.present;
            census.presentSecond += entry->GetType() == kDicTypeMemberSecond;
        }
    }
    return census;
}

void CMBFFile::RemoveSet(POSITION set)
{
    // The positions are collected before anything is deleted. The set entry has to go last, since
    // its count and place are what SetEntryPositions works from.
    for (POSITION at : SetEntryPositions(set)) {
        delete m_list.GetAt(at);
        m_list.RemoveAt(at);
    }
    delete m_list.GetAt(set);
    m_list.RemoveAt(set);
}

// Appends entries as it reads them, so a false return can leave a partial list behind;
// LoadDictionaryList clears it.
bool CMBFFile::ReadListFile(CFile& file)
{
    BYTE header[kListHeaderBytes];
    if (file.Read(header, sizeof header) != sizeof header || header[0] != 'B' || header[1] != 'D' ||
        LoadLE16(header + 2) != kListVersion)
        return false;
    const WORD count = LoadLE16(header + 4);
    // Held in 64 bits so that adding a 32-bit offset cannot wrap round to an early file position.
    const ULONGLONG base = LoadLE32(header + 6);
    std::vector<BYTE> offsets(4 * size_t(count));
    if (file.Read(offsets.data(), static_cast<UINT>(offsets.size())) != offsets.size())
        return false;
    size_t runningCount = 0;
    size_t setCount = 0;
    for (WORD i = 0; i < count; ++i) {
        file.Seek(static_cast<LONGLONG>(base + LoadLE32(&offsets[4 * size_t(i)])), CFile::begin);
        auto entry = std::make_unique<CDicInfoRecord>();
        const int kind = entry->ReadDicInfoRecord(file);
        if (kind == kDicKindInvalid)
            return false;
        if (kind == kDicKindSet) {
            if (runningCount != setCount)
                return false;
            setCount = entry->GetCount();
            runningCount = 0;
        } else if (kind != kDicKindDictionary) {
            // Dictionaries do not count towards a set, in line with SetEntryPositions.
            ++runningCount;
        }
        Append(std::move(entry));
    }
    return true;
}

BOOL CMBFFile::LoadDictionaryList()
{
    ClearList();
    CFile file;
    int cause = 0;
    if (!OpenDicFile(file, DicPath(kDictionaryListFileName), &cause))
        return FALSE;
    try {
        const bool read = ReadListFile(file);
        // Closed before the pruning below, because saving replaces this same file.
        file.Close();
        if (!read) {
            ClearList();
            return FALSE;
        }
        // The save's result is not passed on: the pruned list in memory is valid even if the file
        // could not be replaced.
        if (DropMissingEntries() == -1)
            SaveDictionaryList();
        return TRUE;
    } catch (CException* error) {
        error->Delete();
    } catch (const std::bad_alloc&) {
    }
    ClearList();
    return FALSE;
}

int CMBFFile::SaveDictionaryList()
{
    const CString path = DicPath(kDictionaryListFileName);
    // A read-only attribute would make the delete below fail.
    SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL);
    if (m_list.IsEmpty()) {
        if (DeleteFileA(path) || GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND)
            return kDicSaved;
        return SaveResultForError(GetLastError());
    }
    // The header stores the count in 16 bits.
    if (m_list.GetCount() > 0xFFFF)
        return kDicSaveFailed;
    try {
        const size_t count = static_cast<size_t>(m_list.GetCount());
        std::vector<BYTE> bytes(kListHeaderBytes + 4 * count);
        bytes[0] = 'B';
        bytes[1] = 'D';
        StoreLE16(&bytes[2], kListVersion);
        StoreLE16(&bytes[4], static_cast<WORD>(count));
        // At this point the buffer is just header and offset table, so its size is where the first
        // entry will start: 16 + 4 * 3 = 28 for three entries.
        StoreLE32(&bytes[6], static_cast<DWORD>(bytes.size()));
        size_t index = 0;
        for (POSITION position = m_list.GetHeadPosition(); position; ++index) {
            const CDicInfoRecord* entry = m_list.GetNext(position);
            // Offsets count from the end of the table, so the first entry has offset 0. The table
            // slot is addressed anew after each append, since growing the vector may move its
            // bytes.
            const size_t offset = bytes.size() - (kListHeaderBytes + 4 * count);
            if (offset > 0xFFFFFFFFu || !entry->AppendListForm(bytes))
                return kDicSaveFailed;
            StoreLE32(&bytes[kListHeaderBytes + 4 * index], static_cast<DWORD>(offset));
        }
        const DWORD error = ReplaceShelfFile(path, bytes);
        return error == ERROR_SUCCESS ? kDicSaved : SaveResultForError(error);
    } catch (CException* error) {
        error->Delete();
    } catch (const std::bad_alloc&) {
    }
    return kDicSaveFailed;
}

void CMBFFile::LoadOrRebuildDictionaryList()
{
    if (!LoadDictionaryList())
        RebuildDictionaryList();
}

void CMBFFile::RebuildSets()
{
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA(m_dicFolder + "*.*", &data);
    if (find == INVALID_HANDLE_VALUE)
        return;
    for (BOOL more = TRUE; more; more = FindNextFileA(find, &data)) {
        // A link is no set folder of the shelf's own: neither followed nor deleted.
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
            (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
            continue;
        CSetDirectory folder(m_dicFolder, m_dicFolder + data.cFileName);
        if (!folder.LoadDictionarySet()) {
            if (folder.IsFoundInvalid())
                folder.DeleteFolderTree();
            continue;
        }
        // The set entry must go in first: its members are recognised only by following it.
        Append(folder.TakeSetEntry());
        for (auto& entry : folder.TakeEntries())
            Append(std::move(entry));
    }
    FindClose(find);
}

void CMBFFile::RebuildDictionaries()
{
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA(m_dicFolder + "*.FPD", &data);
    if (find == INVALID_HANDLE_VALUE)
        return;
    for (BOOL more = TRUE; more; more = FindNextFileA(find, &data)) {
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        const CString path = m_dicFolder + data.cFileName;
        CFPDFile file(path);
        std::unique_ptr<CDicInfoRecord> entry = file.ReadSetMember();
        if (!entry) {
            if (file.IsFoundInvalid())
                DeleteInvalidDicFile(path);
        } else if (entry->GetType() == kDicTypeDictionary) {
            // String 1 is the name that IsMissing later looks for in the DIC folder.
            entry->SetString1(file.GetExpectedName());
            Append(std::move(entry));
        }
    }
    FindClose(find);
}

void CMBFFile::RebuildDictionaryList()
{
    ClearList();
    try {
        RebuildSets();
        RebuildDictionaries();
    } catch (CException* error) {
        // Out of memory: the list stays as far as it got, and the file as it was.
        error->Delete();
        return;
    } catch (const std::bad_alloc&) {
        return;
    }
    SaveDictionaryList();
}

bool CMBFFile::IsMissing(const CString& name) const
{
    // An empty name would make DicPath give the folder itself, which exists and would pass for a
    // present file.
    if (name.IsEmpty())
        return true;
    if (GetFileAttributesA(DicPath(name)) != INVALID_FILE_ATTRIBUTES)
        return false;
    return GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND;
}

bool CMBFFile::DropMissingInSet(POSITION set, bool* removed)
{
    *removed = false;
    // String 1 of a set entry stands for the set as a whole, so the members need no look once it
    // is gone.
    if (IsMissing(m_list.GetAt(set)->GetString1())) {
        RemoveSet(set);
        *removed = true;
        return true;
    }
    bool changed = false;
    for (POSITION at : SetEntryPositions(set)) {
        CDicInfoRecord* entry = m_list.GetAt(at);
        if (entry->IsMember() && entry->IsPresent() && IsMissing(entry->GetString1())) {
            // An absent member keeps its node. Removing it would leave the set with fewer entries
            // than its count says.
            entry->SetPresence(kDicAbsent);
            entry->SetString1("");
            changed = true;
        }
    }
    // Counted only after the loop above, so members just marked absent no longer count. If two
    // members were present and one file is gone, present is 1 and the set stays.
    const SetCensus census = CountSet(set);
    if (census.present == 0) {
        RemoveSet(set);
        *removed = true;
        return true;
    }
    // The display entry is shown only while a member of the second sort is present; members of
    // other sorts keep the set listed but not its display entry.
    if (census.presentSecond == 0 && census.display && census.display->IsPresent()) {
        census.display->SetPresence(kDicAbsent);
        changed = true;
    }
    return changed;
}

int CMBFFile::DropMissingEntries()
{
    int result = 0;
    for (POSITION position = m_list.GetHeadPosition(); position;) {
        const POSITION at = position;
        CDicInfoRecord* entry = m_list.GetNext(position);
        if (entry->GetKind() == kDicKindDictionary) {
            if (IsMissing(entry->GetString1())) {
                m_list.RemoveAt(at);
                delete entry;
                result = -1;
            }
        } else if (entry->GetKind() == kDicKindSet) {
            // Removing a set also deletes the nodes behind it, possibly the one position already
            // points to. The node before the set is out of RemoveSet's reach, so it serves as the
            // place to resume from.
            POSITION before = at;
            m_list.GetPrev(before);
            bool removed = false;
            if (DropMissingInSet(at, &removed))
                result = -1;
            if (removed) {
                // For the list D1, S, M1, M2, D2 with S removed, the walk goes back to D1 and
                // steps on to D2. With no node before the set, it starts at the new head.
                position = before;
                if (position)
                    m_list.GetNext(position);
                else
                    position = m_list.GetHeadPosition();
            }
        }
    }
    return result;
}
