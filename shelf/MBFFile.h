// The dictionary list of a PC-side shelf: every dictionary file and dictionary set of its DIC
// folder, kept in the file "LIBRARY.MBF" there. In the list a set is its set entry followed by
// its count of entries (members and the display entry), in the order of the set's index file.
//
// The list is loaded (or rebuilt from the folder) by the storage that owns it, changed by the
// operations below, each of which saves it; "LIBRARY.MBF" always holds the list as last saved,
// replaced whole, and an empty list has no file. File errors never reach the callers: they become
// the results below.
//
// Record paths: the PC form gives "/DATA/EBOOK/KOVA/DIC/" + string 1, the card form
// "a:/EBOOK/KOVA/DIC/" + string 1 and flag 0x40; "\" in string 1 becomes "/" there.
#pragma once

#include "shelf/DicInfoRecord.h"

#include "platform/CString.h"
#include "platform/Collections.h"

#include <memory>
#include <vector>

struct tag_MgrContentsTbl;
class CFile;
class CFPDFile;

// Fills a record's fields that come from a dictionary-list entry: its flags (without the card
// flag), for a member or display entry its set's ID as content ID, the entry's own ID as book ID
// (not for a display entry), the creation date (a display entry: its set's), the title, reading
// and publisher, and the path given. set: the set entry of a member or display entry, else null.
// FALSE when a text or the path cannot be stored. Also the simulated device's index names its
// set members with it.
bool FillDictionaryRecord(tag_MgrContentsTbl* record, const CDicInfoRecord& entry, const CDicInfoRecord* set,
                          const CString& path);

constexpr const char* kDictionaryListFileName = "LIBRARY.MBF";
constexpr const char* kDiskDictionaryFolder = "/DATA/EBOOK/KOVA/DIC/";
constexpr const char* kCardDictionaryFolder = "a:/EBOOK/KOVA/DIC/";

// Results of saving the list, and of the operations that end with a save.
constexpr int kDicSaved = 3; // saved, or the file deleted for an empty list
constexpr int kDicSaveFailed = 4;
constexpr int kDicSaveMediumError = 5; // a medium error: generic, bad path or hardware I/O

// Results of SetMemberPresence, and of the member operations that pass them on.
constexpr int kDicSetEmptied = 0; // no present member is left
constexpr int kDicDisplayHidden = 1; // the display entry was hidden: no member of the second sort left
constexpr int kDicDisplayShown = 2; // the display entry was shown: a member of the second sort came back
constexpr int kDicPresenceChanged = 3; // anything else
constexpr int kDicNoSet = 4;

class CMBFFile {
public:
    // dicFolder: the DIC folder ("/" is added when missing); pcForm: 1 PC form, 0 card form.
    CMBFFile(const char* dicFolder, int pcForm);
    ~CMBFFile();
    CMBFFile(const CMBFFile&) = delete;
    CMBFFile& operator=(const CMBFFile&) = delete;

    // Reads "LIBRARY.MBF": FALSE, with an empty list, when it is missing, is not a list file,
    // holds an invalid entry or a set whose entries do not add up to its count. Entries whose
    // files are gone are dropped and the list saved.
    BOOL LoadDictionaryList();
    // kDicSaved, kDicSaveFailed or kDicSaveMediumError. The file is replaced whole: a failed save
    // leaves the old file as it was.
    int SaveDictionaryList();
    void LoadOrRebuildDictionaryList();
    // Makes the list anew from the DIC folder and saves it: every sub-folder that loads as a set,
    // then every dictionary file. Set folders and dictionary files read whole and found invalid
    // are deleted; none is deleted after a medium error, a refused open or a lack of memory.
    void RebuildDictionaryList();
    // -1 when an entry was dropped or changed for a missing file, else 0.
    int DropMissingEntries();
    void ClearList();

    // Shelf records (a chain, FreeRecordList) of every dictionary, present member and shown
    // display entry whose file is there, in list order.
    tag_MgrContentsTbl* DictionaryRecordsForTable() const;
    CDicInfoRecord* FindDictionary(const BYTE id[16]) const;
    // kDicSaveFailed when no dictionary has the ID, else the save's result.
    int RemoveDictionary(const BYTE id[16]);
    POSITION FindSet(const BYTE contentId[16]) const;
    // Enters the dictionary file at path (lying in the DIC folder) and saves the list. A file that
    // is not a single dictionary stays; one read whole and found invalid is deleted.
    BOOL AddDictionaryFile(const char* path);
    // Marks the set's first member with memberId present (string 1 from the set's folder and the
    // file's expected name) or absent, and shows or hides the display entry by the presence
    // rules. file: the member's dictionary file, read (present only).
    int SetMemberPresence(BOOL present, POSITION set, const BYTE memberId[16], const CFPDFile* file);
    // A member file copied into the set's folder: kDicDisplayShown (with *addedRecord, the set's
    // new hidden record) or a save result; kDicSetEmptied, kDicDisplayHidden and kDicNoSet
    // passed on unsaved; kDicSaveFailed or kDicSaveMediumError when the file cannot be read.
    int AddSetMember(const char* memberPath, POSITION set, tag_MgrContentsTbl** addedRecord);
    // A member file deleted: kDicSetEmptied (the set has left the list), kDicDisplayHidden or
    // kDicPresenceChanged when saved, else the save's result; kDicNoSet when there is no such set.
    int RemoveSetMember(const BYTE contentId[16], const BYTE memberId[16]);
    // A set folder (a direct child of the DIC folder) entered into the list: kDicDisplayShown
    // with *addedRecord when its display entry is shown, else kDicPresenceChanged;
    // kDicSaveFailed when the folder does not load or the set is listed already,
    // kDicSaveMediumError for a medium error while reading or saving.
    int AddSet(const char* setFolder, tag_MgrContentsTbl** addedRecord);
    // The set's index file name (after its folder), extension in upper case.
    BOOL GetSetIndexFileName(const BYTE contentId[16], CString* name) const;
    BOOL IsDisplayEntryShown(const BYTE contentId[16]) const;
    // Whether the list still holds the entry of a dictionary, set member or hidden set record.
    BOOL DictionaryEntryExists(const tag_MgrContentsTbl* record) const;

    const CString& GetDicFolder() const { return m_dicFolder; }
    int GetPathForm() const { return m_pcForm; }
    int GetEntryCount() const { return static_cast<int>(m_list.GetCount()); }
    POSITION GetHeadPosition() const { return m_list.GetHeadPosition(); }
    CDicInfoRecord* GetNext(POSITION& position) const { return m_list.GetNext(position); }
    CDicInfoRecord* GetAt(POSITION position) const { return m_list.GetAt(position); }

private:
    CString DicPath(const CString& name) const;
    // The positions of the set's entries (kinds 1 to 3) after its set entry, at most its count,
    // up to the next set entry or the list's end; dictionaries between them are not the set's.
    std::vector<POSITION> SetEntryPositions(POSITION set) const;
    void RemoveSet(POSITION set);
    struct SetCensus {
        CDicInfoRecord* display = nullptr; // the set's first display entry
        int present = 0; // present members
        int presentSecond = 0; // present members of the second sort
    };
    SetCensus CountSet(POSITION set) const;
    void Append(std::unique_ptr<CDicInfoRecord> entry);
    bool ReadListFile(CFile& file);
    void RebuildSets();
    void RebuildDictionaries();
    // Drops or changes the set's entries whose files are gone; TRUE when something changed, and
    // *removed when the whole set left the list.
    bool DropMissingInSet(POSITION set, bool* removed);
    // Whether the file named by string 1 is gone (an error other than a missing file keeps it).
    bool IsMissing(const CString& name) const;
    // The shelf record of an entry, or null when its file's status cannot be read. set: the set
    // entry of a member or display entry.
    tag_MgrContentsTbl* MakeRecord(const CDicInfoRecord& entry, const CDicInfoRecord* set) const;
    // The hidden record of the set made from its display entry, or null.
    tag_MgrContentsTbl* HiddenSetRecord(POSITION set) const;

    int m_pcForm;
    CString m_dicFolder; // ends in "/"
    CList<CDicInfoRecord*, CDicInfoRecord*> m_list; // owns the entries
};
