// The last book search of the PC disk shelf, kept in the storage's "BOOKLIST/SearchHistory.dat":
// the searched field, the time, the text and the record paths of the books it found.
//
// File, little-endian: u32 magic 0x000AEBDC, u16 N found books, u32 field (0 title, 1 author),
// u32 time (seconds since 1970), u16 L text bytes, the text (UTF-16LE), then N entries: u8 path
// bytes P and the path (code page 932). Paths are UTF-8 in memory.
#pragma once

#include "shelf/MgrContentsTbl.h"

#include "platform/CString.h"

#include <vector>

constexpr DWORD kSearchHistoryMagic = 0x000AEBDC;

class CSearchHistoryFile {
public:
    explicit CSearchHistoryFile(const char* path) : m_path(path) {}
    virtual ~CSearchHistoryFile() = default;

    const CString& GetPath() const { return m_path; }

    // 1 with the paths, field, text and time; 0 for a missing, foreign or damaged file, with
    // paths empty and field, text and time untouched.
    int LoadSearchHistory(std::vector<CString>& paths, DWORD& field, CString& text, DWORD& time) const;
    // 1 written (the file replaced whole), 0 not; a path over 255 bytes is left out.
    int SaveSearchHistory(const std::vector<const tag_MgrContentsTbl*>& found, DWORD field, const CString& text,
                          DWORD time) const;

private:
    CString m_path;
};
