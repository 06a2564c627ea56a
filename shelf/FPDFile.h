// The reader of a dictionary file (*.FPD): a single dictionary in the DIC folder, or a member of
// a dictionary set in its set folder. The file's own entry lies after a header of 64 bytes and N
// blocks of 16 bytes, in file form.
#pragma once

#include "shelf/DicInfoRecord.h"

#include "platform/CString.h"

#include <memory>

// Reader states of the dictionary file readers.
enum DicReaderState : int {
    kDicReaderOk = 0,
    kDicReaderOutOfMemory = -1,
    kDicReaderMediumError = -2, // a file exception whose cause is generic, bad path or hardware I/O
};

class CFPDFile {
public:
    explicit CFPDFile(const char* path) : m_path(path) {}

    // The file's entry, or null when the file cannot be read or is not a dictionary file named
    // after its entry's ID (compared without regard to case).
    std::unique_ptr<CDicInfoRecord> ReadSetMember();
    // "C" + 7 + ".FPD" of the entry read last.
    const CString& GetExpectedName() const { return m_expectedName; }
    int GetState() const { return m_state; }
    // Whether the last read got through the file and found it is no dictionary file of its name:
    // only then may the file be deleted (not after a medium error, a refused open or a lack of
    // memory).
    bool IsFoundInvalid() const { return m_foundInvalid; }

private:
    CString m_path;
    CString m_expectedName;
    int m_state = kDicReaderOk;
    bool m_foundInvalid = false;
};
