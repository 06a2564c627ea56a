// The category table of a storage, MgrTag.dat: 40-byte records back to back, no header; u16 id,
// u16 order, u16 name bytes (0-32), 32 bytes UTF-16LE name zero-padded, u16 book count. The file
// is valid only when its length is 40 times the records read; an empty file is a valid, empty
// list. The catch-all category 0 is never stored; the book count is written for the device and
// ignored on reading.
#pragma once

#include "platform/CString.h"
#include "platform/Types.h"

constexpr unsigned kCategoryNameUnits = 16;
constexpr unsigned kCategoryRecordBytes = 40;
constexpr unsigned kDefaultCategoryCount = 17;

struct CategoryTableNode {
    WORD id = 0;
    WORD order = 0;
    WORD nameLength = 0; // bytes of UTF-16, at most 32
    WCHAR name[kCategoryNameUnits + 1] = {};
    WORD bookCount = 0;
    CategoryTableNode* next = nullptr;
};

void FreeCategoryList(CategoryTableNode* nodes);

class CMgrTagFile {
public:
    enum ReadResult { TAG_READ_INVALID = 0, TAG_READ_OK = 1 };
    enum WriteResult { TAG_WRITE_OK = 0, TAG_WRITE_MEDIUM_ERROR = 1, TAG_WRITE_FAILED = 2 };

    explicit CMgrTagFile(const char* path) : m_path(path) {}

    const CString& GetPath() const { return m_path; }

    // TAG_READ_OK with the list (null when empty); TAG_READ_INVALID hands out nothing.
    int ReadTagFile(CategoryTableNode** nodes) const;
    // Replaces the file with the list; on any failure the old file stays whole.
    int WriteTagFile(const CategoryTableNode* nodes) const;
    // The list read, or else the default list, also written to the file.
    CategoryTableNode* LoadOrCreateTagFile() const;
    static CategoryTableNode* MakeDefaultCategories();
    BOOL DeleteTagFile() const;

private:
    CString m_path;
};
