/*
 * Opens a book file only as far as its headers and metadata, and derives its kind, BookID,
 * canonical name and checksum. Open goes through OpenHandle and ReadHeaderRecords, which creates
 * both header records and calls ReadFileHeader before ReadBookHeader, because the version found by
 * the first decides the layout of the second. Seek and Read share m_dwReadPos, the object's own
 * copy of the file position. Close frees the records and leaves the object ready for another Open.
 * ComputeBookFileChecksum and ReadBookIdFromFile use a temporary CKVFFile to answer one question
 * about a closed file.
 */
#include "bookfile/KVFFile.h"

#include "bookfile/KVFXMLInfo.h"
#include "platform/ByteOrder.h"
#include "platform/Exception.h"
#include "platform/FileApi.h"
#include "platform/Path.h"
#include "platform/TextConv.h"
#include "platform/WideChar.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

const BYTE kMagic[8] = {'K', 0, 'V', 0, 'F', 0, 0, 0};

// Fixed part of the book header up to the metadata block, without and with the thumbnail fields.
constexpr DWORD kBookHeaderBytes = 46;
// The six extra bytes are the thumbnail's 2-byte type and 4-byte length. Starting at offset 32,
// this longer header ends at 84, the number of bytes the checksum sums.
constexpr DWORD kBookHeaderBytesWithThumbnail = 52;
// The UTF-8 form of the BookID that a canonical name may hold.
constexpr size_t kCanonicalIdMax = 272;
// Table entries read at a time by the checksum.
constexpr DWORD kChecksumEntriesPerRead = 1024;

struct KindEntry {
    const char* extension;
    BookFileKind kind;
};
const KindEntry kKindTable[] = {
    {".kvf", BookFileKindBook},
    {".kvx", BookFileKindStoreBook},
    {".dlkbt", BookFileKindTicket},
};

// Plain comparisons also work for the negative char values of UTF-8 bytes, for which isspace is
// undefined.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

} // namespace

// Gives a file with an open handle its two new records and reads both headers into them; FALSE
// also when memory runs out on the way. The caller closes the file on failure.
BOOL ReadHeaderRecords(CKVFFile& file, DWORD flags)
{
    file.m_dwReadError = ERROR_SUCCESS;
    try {
        // Both records belong to the file object as soon as they exist, so Close or the destructor
        // frees them if a later step fails. The pointers must be null on entry, which OpenHandle
        // ensures.
        file.m_pFileHeader = new tagKVFFileHeader;
        file.m_pBookHeader = new tagKVFBookHeader;
        return file.ReadFileHeader() && file.ReadBookHeader(flags);
    } catch (const std::bad_alloc&) {
        file.m_dwReadError = ERROR_NOT_ENOUGH_MEMORY;
        return FALSE;
    } catch (CException* e) {
        // Only running out of memory becomes a return value; any other CException travels on to
        // the caller.
        if (dynamic_cast<CMemoryException*>(e) == nullptr)
            throw;
        e->Delete();
        file.m_dwReadError = ERROR_NOT_ENOUGH_MEMORY;
        return FALSE;
    }
}

// Defined here because deleting xmlInfo needs the complete CKVFXMLInfo type, which the header only
// declares.
tagKVFBookHeader::~tagKVFBookHeader()
{
    delete[] metadata;
    delete[] thumbnail;
    delete xmlInfo;
}

CKVFFile::CKVFFile() : m_hFile(INVALID_HANDLE_VALUE), m_dwReadPos(0), m_pFileHeader(nullptr), m_pBookHeader(nullptr) {}

CKVFFile::~CKVFFile()
{
    // In a destructor this virtual call reaches CKVFFile's own Close, not an override. Close nulls
    // both pointers, so the deletes below then do nothing.
    if (m_hFile != INVALID_HANDLE_VALUE)
        Close();
    // A file whose handle failed to open may still hold records.
    delete m_pFileHeader;
    delete m_pBookHeader;
}

void CKVFFile::Close()
{
    delete m_pFileHeader;
    m_pFileHeader = nullptr;
    delete m_pBookHeader;
    m_pBookHeader = nullptr;
    if (m_hFile != INVALID_HANDLE_VALUE) {
        CloseHandle(m_hFile);
        m_hFile = INVALID_HANDLE_VALUE;
    }
    m_strPath.Empty();
    m_dwReadPos = 0;
}

BOOL CKVFFile::OpenHandle(const char* path)
{
    // Leftover records block opening just as an open handle does, since new ones would overwrite
    // their pointers.
    if (path == nullptr || m_pFileHeader != nullptr || m_pBookHeader != nullptr || m_hFile != INVALID_HANDLE_VALUE)
        return FALSE;
    HANDLE file =
        CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return FALSE;
    m_hFile = file;
    m_strPath = path;
    m_dwReadPos = 0;
    return TRUE;
}

BOOL CKVFFile::Open(const char* path)
{
    if (!OpenHandle(path)) {
        // A handle that is still valid means the object was already open, and that file stays
        // open. The next test keeps a failed Open from ever reporting ERROR_SUCCESS.
        m_dwOpenError = m_hFile != INVALID_HANDLE_VALUE ? ERROR_INVALID_PARAMETER : GetLastError();
        if (m_dwOpenError == ERROR_SUCCESS)
            m_dwOpenError = ERROR_INVALID_PARAMETER;
        return FALSE;
    }
    if (ReadHeaderRecords(*this, 0)) {
        m_dwOpenError = ERROR_SUCCESS;
        return TRUE;
    }
    // m_dwReadError is set only by a failing ReadFile or by lack of memory. When it is clear, the
    // contents were at fault, such as a wrong magic, a short file or a bad BookID.
    m_dwOpenError = m_dwReadError != ERROR_SUCCESS ? m_dwReadError : ERROR_INVALID_DATA;
    Close();
    // Set after Close, because closing the handle may change the last error.
    SetLastError(m_dwOpenError);
    return FALSE;
}

BOOL CKVFFile::Seek(DWORD offset)
{
    if (m_hFile == INVALID_HANDLE_VALUE)
        return FALSE;
    // The limit applies only once a table offset is known, so the first header reads can seek
    // freely. The comparison with the current position comes first, so a seek that moves nothing
    // succeeds even where sequential reads have passed the table offset.
    if (m_pFileHeader != nullptr && m_pFileHeader->objectTableOffset != 0) {
        if (offset == m_dwReadPos)
            return TRUE;
        if (offset > m_pFileHeader->objectTableOffset)
            return FALSE;
    }
    LONG high = 0;
    // With a pointer for the high half, the low half is taken as unsigned, so offsets of 2 GB and
    // above do not count as negative.
    DWORD low = SetFilePointer(m_hFile, static_cast<LONG>(offset), &high, FILE_BEGIN);
    if (low != offset || high != 0)
        return FALSE;
    m_dwReadPos = offset;
    return TRUE;
}

BOOL CKVFFile::Read(void* dst, DWORD length)
{
    if (dst == nullptr) {
        // Keeps the sum from wrapping round to an earlier position. A skip is a Seek and so obeys
        // the object table limit, while a real read does not.
        if (length > 0xFFFFFFFFu - m_dwReadPos)
            return FALSE;
        return Seek(m_dwReadPos + length);
    }
    if (m_hFile == INVALID_HANDLE_VALUE)
        return FALSE;
    DWORD read = 0;
    BOOL ok = ReadFile(m_hFile, dst, length, &read, nullptr);
    if (!ok)
        m_dwReadError = GetLastError();
    // The position follows the file even after a short read, so that a later seek back to an
    // earlier position is never taken for a seek to where the file already is.
    m_dwReadPos += read;
    return ok && read == length;
}

BOOL CKVFFile::ReadFileHeader()
{
    if (m_pFileHeader == nullptr)
        return FALSE;
    const DWORD saved = m_dwReadPos;
    BYTE magic[8];
    BYTE fields[24];
    if (!Seek(0) || !Read(magic, 4) || !Read(magic + 4, 4) || std::memcmp(magic, kMagic, sizeof kMagic) != 0)
        return FALSE;
    if (!Read(fields, sizeof fields))
        return FALSE;
    // The fields begin at file offset 8, so the table offset is stored at 24. Bytes 12 to 15 and
    // 20 to 23 of this block are read but not kept.
    m_pFileHeader->version = LoadLE16(fields + 0);
    m_pFileHeader->keyWord = LoadLE16(fields + 2);
    m_pFileHeader->rootObjectId = LoadLE32(fields + 4);
    m_pFileHeader->objectCount = LoadLE32(fields + 8);
    m_pFileHeader->objectTableOffset = LoadLE32(fields + 16);
    return Seek(saved);
}

// Needs the file header's version to know whether 46 or 52 bytes precede the metadata.
// ReadMetadata then continues from the position this read leaves, so no seek may come between
// them. The caller's position is restored only on success.
BOOL CKVFFile::ReadBookHeader(DWORD flags)
{
    if (m_pFileHeader == nullptr || m_pBookHeader == nullptr)
        return FALSE;
    const DWORD saved = m_dwReadPos;
    const bool hasThumbnail = m_pFileHeader->version >= KVF_VERSION_THUMBNAIL;
    BYTE fields[kBookHeaderBytesWithThumbnail];
    if (!Seek(KVF_BOOK_HEADER_OFFSET) || !Read(fields, hasThumbnail ? kBookHeaderBytesWithThumbnail : kBookHeaderBytes))
        return FALSE;

    tagKVFBookHeader& h = *m_pBookHeader;
    h.bookValue = LoadLE32(fields + 0);
    h.layoutFlags = fields[4];
    h.resolution = LoadLE16(fields + 6);
    h.pageWidth = LoadLE16(fields + 10);
    h.pageHeight = LoadLE16(fields + 12);
    h.byte46 = fields[14];
    std::memcpy(h.bytes48, fields + 16, sizeof h.bytes48);
    h.tocObjectId = LoadLE32(fields + 36);
    h.tocOffset = LoadLE32(fields + 40);
    h.metadataLength = LoadLE16(fields + 44);
    if (hasThumbnail) {
        h.thumbnailType = LoadLE16(fields + 46);
        h.thumbnailLength = LoadLE32(fields + 48);
    }

    if (!ReadMetadata(flags))
        return FALSE;
    const BOOL parsed = (flags & KVFReadBookIdOnly) ? h.xmlInfo->ParseBookIdOnly() : h.xmlInfo->Parse();
    if (!parsed)
        return FALSE;
    // Checked in the BookID-only mode too, so CopyBookId's 16-unit buffer holds the BookID of any
    // header that was accepted.
    const int idLength = h.xmlInfo->BookID.GetLength();
    if (idLength < KVF_BOOKID_MIN || idLength > KVF_BOOKID_MAX)
        return FALSE;
    return Seek(saved);
}

// Reads the metadata block and loads it into a new metadata object, then takes or skips the
// thumbnail that follows it.
BOOL CKVFFile::ReadMetadata(DWORD flags)
{
    tagKVFBookHeader& h = *m_pBookHeader;
    delete[] h.metadata;
    // Cleared before the allocation: if new throws, the destructor would otherwise free the old
    // block a second time. The metadata object and the thumbnail below follow the same order.
    h.metadata = nullptr;
    h.metadata = new BYTE[h.metadataLength];
    if (!Read(h.metadata, h.metadataLength))
        return FALSE;

    delete h.xmlInfo;
    h.xmlInfo = nullptr;
    h.xmlInfo = new CKVFXMLInfo;
    if (h.xmlInfo->GetResult() != S_OK || !h.xmlInfo->LoadCompressed(h.metadata, h.metadataLength))
        return FALSE;

    if (m_pFileHeader->version < KVF_VERSION_THUMBNAIL)
        return TRUE;
    delete[] h.thumbnail;
    h.thumbnail = nullptr;
    // Skipping goes through Seek, so the thumbnail must end at or before the object table; keeping
    // it requires only that the bytes exist in the file.
    if (flags & KVFReadSkipThumbnail)
        return Read(nullptr, h.thumbnailLength);
    // A length beyond the end of the file cannot be read; no buffer is allocated for it.
    if (h.thumbnailLength > BytesAfterReadPos())
        return FALSE;
    h.thumbnail = new BYTE[h.thumbnailLength];
    return Read(h.thumbnail, h.thumbnailLength);
}

DWORD CKVFFile::BytesAfterReadPos() const
{
    DWORD high = 0;
    DWORD size = GetFileSize(m_hFile, &high);
    // 0xFFFFFFFF can also be the true low half of a large file's size, so only the last error
    // tells failure apart. Failure returns 0, which makes the caller refuse any nonempty
    // thumbnail.
    if (size == INVALID_FILE_SIZE && GetLastError() != 0)
        return 0;
    const ULONGLONG whole = (static_cast<ULONGLONG>(high) << 32) | size;
    if (whole <= m_dwReadPos)
        return 0;
    const ULONGLONG left = whole - m_dwReadPos;
    // Sizes beyond 32 bits are capped, not truncated, so a large remainder never looks small.
    return left > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<DWORD>(left);
}

const char* CKVFFile::GetFullPath(char* buffer) const
{
    // A result in this buffer lasts until the thread's next call without a buffer of its own.
    thread_local char localBuffer[MAX_PATH];
    if (m_hFile == INVALID_HANDLE_VALUE)
        return nullptr;
    return _fullpath(buffer ? buffer : localBuffer, m_strPath, MAX_PATH);
}

BOOL CKVFFile::GetBookId(CStringX<CStringXTraitsW>& out) const
{
    if (m_pBookHeader == nullptr || m_pBookHeader->xmlInfo == nullptr)
        return FALSE;
    out = m_pBookHeader->xmlInfo->BookID;
    return TRUE;
}

BOOL CKVFFile::CopyBookId(char16_t out[KVF_BOOKID_MAX]) const
{
    if (m_pBookHeader == nullptr || m_pBookHeader->xmlInfo == nullptr)
        return FALSE;
    wcsncpy16(out, m_pBookHeader->xmlInfo->BookID, KVF_BOOKID_MAX);
    return TRUE;
}

const char* CKVFFile::GetCanonicalName(char* buffer) const
{
    thread_local char localBuffer[KVF_CANONICAL_NAME_SIZE];
    CStringX<CStringXTraitsW> bookId;
    if (m_hFile == INVALID_HANDLE_VALUE || !GetBookId(bookId))
        return nullptr;
    if (!IsBookIdUsableAsFileName(bookId, bookId.GetLength()))
        return nullptr;
    std::string name = Utf16ToUtf8(std::u16string_view(bookId, bookId.GetLength()));
    // Keeps the copy within the buffer: 272 bytes of name, 4 of extension and the terminator make
    // 277.
    if (name.size() > kCanonicalIdMax)
        return nullptr;
    // Every kind other than a store book gets ".kvf", including a file with an unknown extension.
    name += GetBookFileKind(m_strPath) == BookFileKindStoreBook ? ".kvx" : ".kvf";
    char* out = buffer ? buffer : localBuffer;
    std::memcpy(out, name.c_str(), name.size() + 1);
    return out;
}

BOOL CKVFFile::IsCanonicalName() const
{
    CStringX<CStringXTraitsW> bookId;
    if (m_strPath.IsEmpty() || !GetBookId(bookId) || !IsBookIdUsableAsFileName(bookId, bookId.GetLength()))
        return FALSE;
    const BookFileKind kind = GetBookFileKind(m_strPath);
    if (kind != BookFileKindBook && kind != BookFileKindStoreBook)
        return FALSE;
    char name[_MAX_FNAME];
    _splitpath(m_strPath, nullptr, nullptr, name, nullptr);
    // The name must match the BookID exactly, case included, although the extension was matched
    // without regard to case.
    return Utf16ToUtf8(std::u16string_view(bookId, bookId.GetLength())) == name;
}

// The sum wraps modulo 2^32. A result of 0 stands for failure, so a caller cannot tell it from a
// sum that happens to be 0.
DWORD CKVFFile::ComputeChecksum()
{
    if (m_hFile == INVALID_HANDLE_VALUE || m_pFileHeader == nullptr)
        return 0;
    const DWORD saved = m_dwReadPos;
    BYTE head[KVF_CHECKSUM_HEADER_BYTES];
    if (!Seek(0) || !Read(head, sizeof head))
        return 0;
    DWORD sum = 0;
    for (BYTE b : head)
        sum += b;

    // Seeking exactly to the table offset is still allowed; the entries beyond it are reached by
    // sequential reads, which Seek's limit does not affect.
    if (!Seek(m_pFileHeader->objectTableOffset))
        return 0;
    std::vector<BYTE> entries;
    for (DWORD done = 0; done < m_pFileHeader->objectCount;) {
        // At most 1024 entries of 16 bytes, 16384 bytes in all, are held at once, so a huge object
        // count costs reads but not memory.
        const DWORD count = std::min(m_pFileHeader->objectCount - done, kChecksumEntriesPerRead);
        entries.resize(static_cast<size_t>(count) * KVF_TABLE_ENTRY_SIZE);
        if (!Read(entries.data(), static_cast<DWORD>(entries.size())))
            return 0;
        for (DWORD i = 0; i < count; ++i) {
            const BYTE* entry = entries.data() + static_cast<size_t>(i) * KVF_TABLE_ENTRY_SIZE;
            // The last four bytes of each 16-byte entry do not enter the sum.
            sum += LoadLE32(entry) + LoadLE32(entry + 4) + LoadLE32(entry + 8);
        }
        done += count;
    }
    return Seek(saved) ? sum : 0;
}

BOOL IsBookIdUsableAsFileName(const char16_t* bookId, int length)
{
    if (bookId == nullptr || length <= 0)
        return FALSE;
    // Only these two exact names are refused; "..." passes.
    if ((length == 1 && bookId[0] == u'.') || (length == 2 && bookId[0] == u'.' && bookId[1] == u'.'))
        return FALSE;
    for (int i = 0; i < length; ++i) {
        const char16_t unit = bookId[i];
        if (unit < 0x20 || unit == 0x7F || (unit >= 0x80 && unit < 0xA0) || unit == u'/' || unit == u'\\')
            return FALSE;
    }
    return TRUE;
}

// For "x.kvf. " the trailing blank and dot are dropped, so end is 4; the scan finds the dot at 1,
// and 4 - 1 + 1 = 4 bytes give ".kvf".
const char* ExtractExtension(const char* path, char* buffer)
{
    thread_local char localBuffer[MAX_PATH];
    if (path == nullptr)
        return nullptr;
    const size_t length = std::strlen(path);
    if (length <= 1)
        return nullptr;
    size_t end = length - 1;
    if (path[end] == '"')
        --end;
    // Bytes of a UTF-8 sequence are never blanks or dots, so the walk back is safe by bytes.
    while (end > 0 && (IsBlank(path[end]) || path[end] == '.'))
        --end;
    size_t dot = 0;
    // The lowest index tested is 1, so a leading dot starts no extension: ".kvf" alone returns
    // null. This also leaves dot == 0 free to mean that none was found.
    for (size_t i = end; i > 1;) {
        --i;
        if (path[i] == '.') {
            dot = i;
            break;
        }
    }
    if (dot == 0)
        return nullptr;
    const size_t extensionLength = end - dot + 1;
    if (extensionLength >= MAX_PATH)
        return nullptr;
    char* out = buffer ? buffer : localBuffer;
    std::memcpy(out, path + dot, extensionLength);
    out[extensionLength] = '\0';
    return out;
}

BookFileKind GetBookFileKind(const char* path)
{
    // A local buffer leaves the per-thread result of an earlier ExtractExtension call intact.
    char extension[MAX_PATH];
    if (ExtractExtension(path, extension) == nullptr)
        return BookFileKindOther;
    const CString found(extension);
    for (const KindEntry& entry : kKindTable) {
        if (found.CompareNoCase(entry.extension) == 0)
            return entry.kind;
    }
    return BookFileKindOther;
}

DWORD ComputeBookFileChecksum(const char* path)
{
    CKVFFile file;
    if (!file.OpenHandle(path))
        return 0;
    tagKVFFileHeader header;
    // The record lives on the stack and is only lent to the file object. It must be detached again
    // before Close, which would delete it.
    file.m_pFileHeader = &header;
    DWORD checksum = file.ReadFileHeader() ? file.ComputeChecksum() : 0;
    file.m_pFileHeader = nullptr;
    file.Close();
    return checksum;
}

BOOL ReadBookIdFromFile(const char* path, char16_t out[KVF_BOOKID_MAX])
{
    CKVFFile file;
    if (!file.OpenHandle(path))
        return FALSE;
    // The BookID is copied out before Close frees the metadata object that holds it.
    const BOOL read = ReadHeaderRecords(file, KVFReadSkipThumbnail | KVFReadBookIdOnly) && file.CopyBookId(out);
    file.Close();
    return read;
}
