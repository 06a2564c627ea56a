// A book file opened header-only: the file header, the book header with its metadata and
// thumbnail, and the services that identify a book file without loading its objects (its kind
// by extension, its canonical name, its BookID and the checksum the bookshelf keys books by).
#pragma once

#include "bookfile/StringX.h"
#include "platform/CString.h"
#include "platform/Errors.h"
#include "platform/Handle.h"
#include "platform/Path.h"
#include "platform/Types.h"

class CKVFXMLInfo;

// Byte sizes of the fixed parts of a book file.
#define KVF_FILE_HEADER_SIZE 32
#define KVF_BOOK_HEADER_OFFSET 32
#define KVF_CHECKSUM_HEADER_BYTES 84
#define KVF_TABLE_ENTRY_SIZE 16
// The version from which the book header carries the thumbnail fields.
#define KVF_VERSION_THUMBNAIL 800
// BookID length in UTF-16 units.
#define KVF_BOOKID_MIN 3
#define KVF_BOOKID_MAX 16
// Bytes a caller's buffer for GetCanonicalName must hold: the BookID in UTF-8 (at most 272
// bytes), the extension and the terminator.
#define KVF_CANONICAL_NAME_SIZE 277

// The file header as kept in memory.
struct tagKVFFileHeader {
    WORD version = 0;
    WORD keyWord = 0; // low byte: the key base of the stream scramble
    DWORD rootObjectId = 0;
    DWORD objectCount = 0;
    DWORD objectTableOffset = 0;
};

// The book header as kept in memory, with the defaults of a header that was not read. Owns the
// metadata bytes, the thumbnail bytes and the metadata object.
struct tagKVFBookHeader {
    tagKVFBookHeader() = default;
    ~tagKVFBookHeader();
    tagKVFBookHeader(const tagKVFBookHeader&) = delete;
    tagKVFBookHeader& operator=(const tagKVFBookHeader&) = delete;

    DWORD bookValue = 0;
    BYTE layoutFlags = 0; // 16: pages default to horizontal; 1: pages advance to the right
    WORD resolution = 1600;
    WORD pageWidth = 600;
    WORD pageHeight = 800;
    BYTE byte46 = 2;
    BYTE bytes48[20] = {};
    DWORD tocObjectId = 0;
    DWORD tocOffset = 0;
    WORD metadataLength = 0;
    DWORD thumbnailLength = 0;
    WORD thumbnailType = 0;
    BYTE* metadata = nullptr; // new[]
    BYTE* thumbnail = nullptr; // new[]; null when skipped
    CKVFXMLInfo* xmlInfo = nullptr;
};

enum BookFileKind {
    BookFileKindOther = 0,
    BookFileKindBook = 1, // ".kvf"
    BookFileKindStoreBook = 2, // ".kvx", a book downloaded from the store
    BookFileKindTicket = 4, // ".dlkbt", a download ticket
};

// Flags of CKVFFile::ReadBookHeader.
enum KVFBookReadFlags {
    KVFReadSkipThumbnail = 1,
    KVFReadBookIdOnly = 2,
};

class CKVFFile {
public:
    CKVFFile();
    virtual ~CKVFFile();
    CKVFFile(const CKVFFile&) = delete;
    CKVFFile& operator=(const CKVFFile&) = delete;

    // TRUE when the file is open and both headers are read and valid (metadata parsed in full,
    // thumbnail kept); otherwise the file is closed again and FALSE. An open file stays as it was.
    // GetOpenError tells why an Open failed.
    virtual BOOL Open(const char* path);
    // After Open: ERROR_SUCCESS when it succeeded; ERROR_INVALID_DATA when the file was read and
    // is not a book (a foreign or damaged file, one too short for its headers); otherwise the
    // error that kept it from being read (missing, access denied, a sharing violation, an I/O
    // error, memory running out).
    DWORD GetOpenError() const { return m_dwOpenError; }
    // Frees both header records, closes the handle and empties the path; harmless when closed.
    virtual void Close();

    BOOL OpenHandle(const char* path);
    // Once the file header is read, no seek goes beyond the object table offset.
    BOOL Seek(DWORD offset);
    // Exactly length bytes at the read position; a null dst skips them.
    BOOL Read(void* dst, DWORD length);
    BOOL ReadFileHeader();
    BOOL ReadBookHeader(DWORD flags);

    // The absolute path of the open file into buffer (MAX_PATH bytes) or a per-thread buffer;
    // NULL when no file is open.
    const char* GetFullPath(char* buffer = nullptr) const;
    // The BookID in UTF-8 with ".kvf" (".kvx" for a store book) into buffer
    // (KVF_CANONICAL_NAME_SIZE bytes) or a per-thread buffer. NULL when no file is open or the
    // BookID cannot name a file (a separator, a control character, "." or "..").
    const char* GetCanonicalName(char* buffer = nullptr) const;
    // TRUE when the file's name without folder and extension is its BookID and its extension
    // is that of a book.
    BOOL IsCanonicalName() const;
    BOOL GetBookId(CStringX<CStringXTraitsW>& out) const;
    // At most 16 units; no terminator when the BookID has 16.
    BOOL CopyBookId(char16_t out[KVF_BOOKID_MAX]) const;
    // Byte sum of the first 84 bytes plus id + offset + size of every table entry; 0 on failure.
    DWORD ComputeChecksum();

    CString m_strPath;
    HANDLE m_hFile;
    DWORD m_dwReadPos;
    tagKVFFileHeader* m_pFileHeader;
    tagKVFBookHeader* m_pBookHeader;

private:
    friend BOOL ReadHeaderRecords(CKVFFile& file, DWORD flags);
    BOOL ReadMetadata(DWORD flags);
    DWORD m_dwOpenError = ERROR_SUCCESS;
    DWORD m_dwReadError = ERROR_SUCCESS; // the last failed read of the system, not a short read
    DWORD BytesAfterReadPos() const;
};

BookFileKind GetBookFileKind(const char* path);
// The path's last extension with its dot (trailing blanks, dots and a closing double quote
// ignored) into buffer (MAX_PATH bytes) or a per-thread buffer; NULL when there is none.
const char* ExtractExtension(const char* path, char* buffer = nullptr);
// The checksum of a closed book file from its file header and object table alone; 0 on failure.
DWORD ComputeBookFileChecksum(const char* path);
// The BookID of a closed book file (metadata only, thumbnail skipped); FALSE on any failure.
BOOL ReadBookIdFromFile(const char* path, char16_t out[KVF_BOOKID_MAX]);
// TRUE when the BookID can stand as a file name in a folder: no "/", "\", U+0000 or control
// character, and not "." or "..".
BOOL IsBookIdUsableAsFileName(const char16_t* bookId, int length);
