// A book's memo file ("NAME.ant"): the last reading position and at most 40 memos.
//
// In memory, element 0 of the list is the last reading position and elements 1 onward are the
// memos, newest first. On disk (little-endian): the magic "ANT" as UTF-16LE with a zero unit,
// u32 version 700, u32 record count N (at most 41), u32 total bytes of the records, u16 book ID
// length L (at most 16 units), the book ID in 16 UTF-16 units, 10 reserved zero bytes; then the
// records (laid out in bookfile/KVFBookmark.h): element 0 first, then the memos from the
// oldest to the newest; then an offset table of N u32, each record's offset from byte 64.
//
// A save writes a new file beside the old one and renames it over it, so a full disk or a crash
// leaves the old memos whole. A file that failed to load as damaged is copied to "NAME.ant.bak"
// before the first save replaces it.
#pragma once

#include "bookfile/KVFBookmark.h"
#include "bookfile/StringX.h"
#include "platform/CString.h"
#include "platform/Collections.h"
#include "platform/Types.h"

class CAnnotationFile {
public:
    static constexpr int kMaxMemos = 40;
    static constexpr DWORD kVersion = 700;
    static constexpr int kMaxBookIdUnits = 16;

    typedef CList<CKVFBookmark, const CKVFBookmark&> CBookmarkList;

    CAnnotationFile() : m_list(kMaxMemos) {}

    // 0 loaded; -1 no path, or the file cannot be opened; -2 not a valid memo file of this
    // book (damaged, short, a newer version, another book's). After a failure the list holds a
    // fresh element 0 (time now) and no last position.
    int LoadAnnotationFile(const char* path, const CStringX<CStringXTraitsW>& bookId);
    // Writes the file when the list was modified and is not empty; a given path replaces the
    // kept one. TRUE when written (or nothing was to be written); the modified flag stays.
    BOOL SaveAnnotationFile(const char* path = nullptr);

    // Element 0 := bookmark (or the first element of an empty list).
    void SetLastPosition(const CKVFBookmark& bookmark);
    BOOL HasLastPosition() const { return m_hasLastPosition; }
    // Inserts a memo before the first memo whose time is not later than its own (so memos stay
    // newest first, a new one before those of the same time); nothing when 40 memos are held.
    void AddMemo(const CKVFBookmark& bookmark);
    void ReplaceAt(POSITION position, const CKVFBookmark& bookmark);
    void RemoveAt(POSITION position);
    void RemoveAllMemos();
    // FALSE when bytes is odd or above 32.
    BOOL SetBookId(const void* units, DWORD bytes);

    // Loads the memo file of oldPath for oldId, gives it newId, saves it as newPath and then
    // deletes the old file; the result is that of the deletion (TRUE when both paths name the
    // same file, which is then kept).
    BOOL RekeyAnnotationFile(const char* oldPath, const void* oldId, DWORD oldIdBytes, const char* newPath,
                             const void* newId, DWORD newIdBytes);

    const CBookmarkList& GetList() const { return m_list; }
    CBookmarkList& GetList() { return m_list; }
    const CString& GetPath() const { return m_path; }
    const CStringX<CStringXTraitsW>& GetBookId() const { return m_bookId; }
    BOOL IsModified() const { return m_modified; }

private:
    BOOL LoadRecords(HANDLE file);
    BOOL WriteFileContents(HANDLE file) const;
    BOOL KeepDamagedFile(const CString& path);

    CBookmarkList m_list;
    CString m_path;
    CStringX<CStringXTraitsW> m_bookId;
    BOOL m_modified = FALSE;
    BOOL m_hasLastPosition = FALSE;
    // The file that last failed to load as damaged: copied aside before it is first replaced.
    CString m_damagedPath;
};
