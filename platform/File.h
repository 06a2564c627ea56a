// CFile: MFC's binary file object over the layer's file handles (platform/FileApi.h). Open
// reports failure through its CFileException argument; every other operation throws
// CFileException* on failure.
#pragma once

#include "platform/CString.h"
#include "platform/Exception.h"
#include "platform/FileApi.h"

struct CFileStatus {
    LONGLONG m_ctime = 0; // seconds since 1970 (time_t), the status change time
    LONGLONG m_mtime = 0;
    LONGLONG m_atime = 0;
    ULONGLONG m_size = 0;
    BYTE m_attribute = 0; // FILE_ATTRIBUTE_* bits of the low byte
    char m_szFullName[MAX_PATH] = {};
};

class CFile {
public:
    enum OpenFlags : UINT {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareCompat = 0x0000,
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030,
        shareDenyNone = 0x0040,
        modeNoInherit = 0x0080,
        modeCreate = 0x1000,
        modeNoTruncate = 0x2000,
        typeText = 0x4000,
        typeBinary = 0x8000,
    };
    enum SeekPosition : UINT { begin = 0, current = 1, end = 2 };

    static inline const HANDLE hFileNull = nullptr;

    CFile() = default;
    // Opens at once; throws CFileException* on failure.
    CFile(const char* fileName, UINT openFlags);
    virtual ~CFile();

    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    // FALSE on failure, with error (when given) filled with the cause, the system error and the
    // file name.
    virtual BOOL Open(const char* fileName, UINT openFlags, CFileException* error = nullptr);
    virtual void Close();
    // Closes without throwing.
    virtual void Abort();

    // Bytes read, fewer than count only at the end of the file.
    virtual UINT Read(void* buffer, UINT count);
    virtual void Write(const void* buffer, UINT count);
    virtual ULONGLONG Seek(LONGLONG offset, UINT from);
    void SeekToBegin() { Seek(0, begin); }
    ULONGLONG SeekToEnd() { return Seek(0, end); }
    virtual ULONGLONG GetPosition() const;
    virtual ULONGLONG GetLength() const;
    virtual void SetLength(ULONGLONG newLength);
    virtual void Flush();

    CString GetFilePath() const { return m_strFileName; }
    // The last component of the path.
    CString GetFileName() const;
    // The file name without its extension.
    CString GetFileTitle() const;

    BOOL GetStatus(CFileStatus& status) const;
    static BOOL GetStatus(const char* fileName, CFileStatus& status);
    // Sets the times (a 0 time stays) and the read-only attribute of the file.
    static void SetStatus(const char* fileName, const CFileStatus& status);
    static void Rename(const char* oldName, const char* newName);
    static void Remove(const char* fileName);

    HANDLE m_hFile = hFileNull;
    BOOL m_bCloseOnDelete = FALSE;

protected:
    [[noreturn]] void ThrowLastError() const;

    CString m_strFileName;
};
