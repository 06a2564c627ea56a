// The reader of a set index file (*.SID): the set entry (type 2) at offset 32, in file form, and
// its count of entries (members of either sort and the display entry) after it.
#pragma once

#include "shelf/DicInfoRecord.h"
#include "shelf/FPDFile.h"

#include "platform/CString.h"

#include <memory>
#include <vector>

class CSIDFile {
public:
    explicit CSIDFile(const char* path) : m_path(path) {}

    // Reads the set entry and its entries. The set entry and the display entry get string 1 =
    // the set folder's name + "\" + the index file's name with its extension in upper case;
    // members get an empty string 1. FALSE when the file cannot be read, is not an index file,
    // its entries are not members or display entries, or it is not named after its set's ID.
    BOOL ReadSetIndex();

    CDicInfoRecord* GetSetEntry() const { return m_setEntry.get(); }
    int GetCount() const { return static_cast<int>(m_entries.size()); }
    // Null outside 0 to count - 1.
    CDicInfoRecord* GetEntry(int index) const;
    // Hand the entries over; the reader keeps none of them.
    std::unique_ptr<CDicInfoRecord> TakeSetEntry() { return std::move(m_setEntry); }
    std::vector<std::unique_ptr<CDicInfoRecord>> TakeEntries() { return std::move(m_entries); }

    int GetState() const { return m_state; }
    // Whether the last read got through the file and found it invalid (see CFPDFile).
    bool IsFoundInvalid() const { return m_foundInvalid; }

private:
    bool ReadEntries(CFile& file);

    CString m_path;
    std::unique_ptr<CDicInfoRecord> m_setEntry;
    std::vector<std::unique_ptr<CDicInfoRecord>> m_entries;
    int m_state = kDicReaderOk;
    bool m_foundInvalid = false;
};
