// A dictionary set's folder under the DIC folder: "S" + 7 ID characters, holding the set's index
// file and its member files. Loading it reads the index and matches the member files found in
// the folder against the index's members; a loaded set's entries are then taken over by the
// dictionary list. Deleting removes the folder with everything in it.
#pragma once

#include "shelf/DicInfoRecord.h"
#include "shelf/FPDFile.h"

#include "platform/CString.h"

#include <memory>
#include <vector>

// Whether path names an entry directly inside dicFolder (the two compared as absolute paths).
bool IsDirectChildFolder(const char* dicFolder, const char* path);

// Deletes folderPath with everything in it, when it is a direct child of dicFolder (else FALSE
// and nothing is touched). A symbolic link is removed itself, never followed. Read-only files are
// made writable first. A file that cannot be removed for a medium error gives FALSE (*state, when
// given, becomes kDicReaderMediumError); for any other cause the deletion ends there with TRUE,
// leaving the rest. Otherwise the result is that of removing the folder.
BOOL DeleteFolderTree(const char* dicFolder, const char* folderPath, int* state = nullptr);

class CSetDirectory {
public:
    // folderPath: the set folder, normally a direct child of dicFolder.
    CSetDirectory(const char* dicFolder, const char* folderPath);

    // Finds and reads the folder's index file and matches the member files; TRUE when the index
    // names this folder's set and at least one member file matched. Member files that were read
    // whole and found invalid are deleted.
    BOOL LoadDictionarySet();
    // Whether the last load read the folder and found it is no set folder (no index file, an
    // index file found invalid or naming another set, no member matched although every member
    // file was read): only then may the folder be deleted.
    bool IsFoundInvalid() const { return m_foundInvalid; }

    CDicInfoRecord* GetSetEntry() const { return m_setEntry.get(); }
    // -1 before a successful load.
    int GetEntryCount() const { return m_loaded ? static_cast<int>(m_entries.size()) : -1; }
    // Null outside 0 to count - 1.
    CDicInfoRecord* GetEntry(int index) const;
    // Hand the loaded entries over; the folder keeps none of them.
    std::unique_ptr<CDicInfoRecord> TakeSetEntry() { return std::move(m_setEntry); }
    std::vector<std::unique_ptr<CDicInfoRecord>> TakeEntries() { return std::move(m_entries); }

    int GetState() const { return m_state; }
    const CString& GetFolderPath() const { return m_folderPath; }

    BOOL DeleteFolderTree();

private:
    // Marks the members whose files lie in the folder present; the number of files matched.
    int MatchMemberFiles(bool* allRead);
    void Forget();

    CString m_dicFolder;
    CString m_folderPath; // without trailing separators
    CString m_folderPrefix; // the folder's name followed by "\"
    CString m_indexFileName;
    std::unique_ptr<CDicInfoRecord> m_setEntry;
    std::vector<std::unique_ptr<CDicInfoRecord>> m_entries;
    int m_state = kDicReaderOk;
    bool m_loaded = false;
    bool m_foundInvalid = false;
};
