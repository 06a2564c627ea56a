// The book table file and the shelf record's blocks.
#include "shelf/MgrTblFile.h"

#include "shelf/ShelfFile.h"

#include "bookfile/KVFFile.h"
#include "platform/ByteOrder.h"
#include "platform/Exception.h"
#include "platform/FileApi.h"
#include "platform/TextConv.h"

#include <algorithm>
#include <cstring>
#include <new>

std::atomic<int> IndexScanAbort{0};

namespace {

// The UTF-16 text of `bytes` bytes in a new block, terminated (an odd last byte is dropped).
WCHAR* LoadText(CShelfByteReader& in, WORD bytes, bool* ok)
{
    // For 5 bytes the text has 2 units, yet Skip passes all 5, so the next field is read from its
    // right place.
    const size_t units = bytes / 2;
    WCHAR* text = new WCHAR[units + 1];
    const BYTE* at = in.Here();
    // On failure the caller still gets a terminated, empty block it can store in the record, to be
    // freed along with it. ok is only ever cleared, so a later text that loads cannot hide an
    // earlier failure.
    if (!in.Skip(bytes)) {
        *ok = false;
        text[0] = 0;
        return text;
    }
    for (size_t i = 0; i < units; ++i)
        text[i] = static_cast<WCHAR>(LoadLE16(at + 2 * i));
    text[units] = 0;
    return text;
}

// The code page 932 path as UTF-8 in a new block, terminated. Bytes below 0x80 stand for
// themselves in both, so a plain ASCII path (the usual one) is copied as it is.
char* LoadPath(std::string_view stored)
{
    std::string converted;
    const bool ascii = std::all_of(stored.begin(), stored.end(), [](char c) { return (c & 0x80) == 0; });
    if (!ascii)
        converted = Cp932ToUtf8(stored);
    const std::string_view path = ascii ? stored : std::string_view(converted);
    char* block = new char[path.size() + 1];
    std::memcpy(block, path.data(), path.size());
    block[path.size()] = 0;
    return block;
}

void AppendText(std::vector<BYTE>& out, const WCHAR* text, WORD bytes)
{
    // The counterpart of LoadText: an odd length is filled up with a zero byte, so that the bytes
    // written match the stored length.
    AppendUtf16(out, text, bytes / 2);
    if (bytes % 2)
        out.push_back(0);
}

DWORD SumOfParts(const tag_MgrContentsTbl& r)
{
    // Added up in 32 bits, since the seven lengths may pass 65535 together. The fixed 101 bytes
    // are the record length (2), seven lengths (14), flags (1), content ID (16), book ID (32),
    // creation date (15) and the 21 bytes from file size to thumbnail type.
    return kMgrRecordFixedBytes + r.titleLength + r.titleReadingLength + r.authorLength + r.authorReadingLength +
           r.publisherLength + r.pathLength + r.thumbnailLength;
}

template <class T>
void FreeBlock(T*& block)
{
    // The pointer is taken by reference and nulled, so freeing the same field again does nothing.
    delete[] block;
    block = nullptr;
}

template <class T>
T* CopyBlock(const T* block, size_t count)
{
    if (!block)
        return nullptr;
    T* copy = new T[count];
    std::memcpy(copy, block, count * sizeof(T));
    return copy;
}

} // namespace

// Reads one record at the reader's position. Null means the end of the data as well as a damaged
// record; ReadTblFile tells them apart by the sum of the record lengths. With a block, the
// thumbnail stays a slice of it, otherwise it is copied.
tag_MgrContentsTbl* CMgrTblFile::ReadTblRecord(CShelfByteReader& in, const std::shared_ptr<BYTE[]>& block)
{
    const size_t start = in.Position();
    WORD length = 0;
    // The normal end of a table is noticed here, when no two bytes are left.
    if (!in.U16(&length))
        return nullptr;
    auto* record = new tag_MgrContentsTbl;
    record->recordLength = length;
    bool ok = true;
    // This is the order of the lengths in the file. WriteTblRecord must keep the same one.
    WORD* lengths[] = {&record->titleLength,         &record->titleReadingLength, &record->authorLength,
                       &record->authorReadingLength, &record->publisherLength,    &record->pathLength,
                       &record->thumbnailLength};
    for (WORD* field : lengths)
        ok = ok && in.U16(field) && *field <= in.Left();
    ok = ok && in.U8(&record->flags) && in.Bytes(record->contentId, sizeof record->contentId);
    BYTE bookId[2 * kMgrBookIdUnits];
    if (ok && in.Bytes(bookId, sizeof bookId)) {
        for (unsigned i = 0; i < kMgrBookIdUnits; ++i)
            record->bookId[i] = static_cast<WCHAR>(LoadLE16(bookId + 2 * i));
    } else {
        ok = false;
    }
    ok = ok && in.Bytes(record->creationDate, sizeof record->creationDate);
    // Every length was checked against the bytes left, so no block below is larger than the file.
    if (ok) {
        record->title = LoadText(in, record->titleLength, &ok);
        record->titleReading = LoadText(in, record->titleReadingLength, &ok);
        record->author = LoadText(in, record->authorLength, &ok);
        record->authorReading = LoadText(in, record->authorReadingLength, &ok);
        record->publisher = LoadText(in, record->publisherLength, &ok);
    }
    if (ok && in.Left() >= record->pathLength) {
        // pathLength goes on counting the stored code page 932 bytes, not those of the UTF-8 text:
        // a kanji takes 2 bytes in the file but 3 in memory.
        record->path = LoadPath(std::string_view(reinterpret_cast<const char*>(in.Here()), record->pathLength));
        in.Skip(record->pathLength);
    } else {
        ok = false;
    }
    ok = ok && in.U32(&record->fileSize) && in.U32(&record->date) && in.U32(&record->lastRead) &&
         in.U16(&record->categoryId) && in.U16(&record->order) && in.U32(&record->expiry) &&
         in.U8(&record->thumbnailType);
    if (ok && in.Left() >= record->thumbnailLength) {
        if (block) {
            record->thumbnail = const_cast<BYTE*>(in.Here());
            // Sharing ownership keeps the whole table file in memory for as long as one record
            // still points into it. It also tells FreeThumbnail not to delete the slice.
            record->thumbnailBlock = block;
            in.Skip(record->thumbnailLength);
        } else {
            record->thumbnail = new BYTE[record->thumbnailLength ? record->thumbnailLength : 1];
            in.Bytes(record->thumbnail, record->thumbnailLength);
        }
    } else {
        ok = false;
    }
    // The bytes used must match the record's own length: a 10-byte title and a 30-byte path with
    // nothing else need 101 + 40 = 141. Fields not reached are still null, so a half-filled record
    // can be freed like a full one.
    if (!ok || in.Position() - start != length) {
        FreeRecordList(record);
        return nullptr;
    }
    return record;
}

BOOL CMgrTblFile::WriteTblRecord(std::vector<BYTE>& out, const tag_MgrContentsTbl& r, BOOL keepExpiry)
{
    // The checks all come before the first append, so a record that is refused adds nothing to the
    // buffer.
    if (SumOfParts(r) != r.recordLength)
        return FALSE;
    const std::string path = r.path ? Utf8ToCp932(r.path) : std::string();
    // The path is converted anew, so its size has to agree with the pathLength set by
    // SetRecordPath or read from the file.
    if (path.size() != r.pathLength || (r.thumbnailLength && !r.thumbnail))
        return FALSE;
    const WCHAR* texts[] = {r.title, r.titleReading, r.author, r.authorReading, r.publisher};
    const WORD lengths[] = {r.titleLength, r.titleReadingLength, r.authorLength, r.authorReadingLength,
                            r.publisherLength};
    for (int i = 0; i < 5; ++i)
        if (lengths[i] && !texts[i])
            return FALSE;
    AppendLE16(out, r.recordLength);
    for (WORD length : lengths)
        AppendLE16(out, length);
    AppendLE16(out, r.pathLength);
    AppendLE16(out, r.thumbnailLength);
    out.push_back(r.flags);
    out.insert(out.end(), r.contentId, r.contentId + sizeof r.contentId);
    AppendUtf16(out, r.bookId, kMgrBookIdUnits);
    out.insert(out.end(), r.creationDate, r.creationDate + sizeof r.creationDate);
    for (int i = 0; i < 5; ++i)
        AppendText(out, texts[i], lengths[i]);
    out.insert(out.end(), path.begin(), path.end());
    AppendLE32(out, r.fileSize);
    AppendLE32(out, r.date);
    AppendLE32(out, r.lastRead);
    AppendLE16(out, r.categoryId);
    AppendLE16(out, r.order);
    // The field is written in either case, so dropping the expiry does not change the record's
    // length.
    AppendLE32(out, keepExpiry ? r.expiry : 0);
    out.push_back(r.thumbnailType);
    if (r.thumbnailLength)
        out.insert(out.end(), r.thumbnail, r.thumbnail + r.thumbnailLength);
    return TRUE;
}

int CMgrTblFile::ReadTblFile(tag_MgrContentsTbl** records) const
{
    *records = nullptr;
    std::shared_ptr<BYTE[]> bytes;
    size_t size = 0;
    switch (ReadShelfFile(m_path, &bytes, &size)) {
    case ShelfFileRead::CannotOpen:
        return TBL_READ_CANNOT_OPEN;
    case ShelfFileRead::Failed:
        return TBL_READ_INVALID;
    case ShelfFileRead::Read:
        break;
    }
    tag_MgrContentsTbl* head = nullptr;
    tag_MgrContentsTbl** tail = &head;
    size_t sum = 0;
    try {
        CShelfByteReader in(bytes.get(), size);
        // The records share ownership of the file's bytes, which therefore outlive this method if
        // a thumbnail needs them.
        while (tag_MgrContentsTbl* record = ReadTblRecord(in, bytes)) {
            *tail = record;
            tail = &record->next;
            sum += record->recordLength;
        }
    } catch (const std::bad_alloc&) {
        FreeRecordList(head);
        return TBL_READ_INVALID;
    } catch (CException* e) {
        e->Delete();
        FreeRecordList(head);
        return TBL_READ_INVALID;
    }
    // The loop stops at a bad record just as at the end, so only a sum equal to the file size
    // proves that everything was read. An empty file gives 0 on both sides and is a valid, empty
    // table.
    if (sum != size) {
        FreeRecordList(head);
        return TBL_READ_INVALID;
    }
    *records = head;
    return TBL_READ_OK;
}

int CMgrTblFile::Write(const tag_MgrContentsTbl* records, BOOL keepExpiry) const
{
    size_t total = 0;
    for (const tag_MgrContentsTbl* r = records; r; r = r->next)
        total += r->recordLength;
    std::vector<BYTE> bytes;
    bytes.reserve(total);
    // The whole table is built in memory first: one unwritable record ends the save before the
    // file is touched.
    for (const tag_MgrContentsTbl* r = records; r; r = r->next)
        if (!WriteTblRecord(bytes, *r, keepExpiry))
            return TBL_WRITE_FAILED;
    const DWORD error = ReplaceShelfFile(m_path, bytes);
    if (error == ERROR_SUCCESS)
        return TBL_WRITE_OK;
    return IsMediumError(error) ? TBL_WRITE_MEDIUM_ERROR : TBL_WRITE_FAILED;
}

BOOL CMgrTblFile::DeleteTblFile() const
{
    SetFileAttributesA(m_path, FILE_ATTRIBUTE_NORMAL);
    return DeleteFileA(m_path);
}

// The lengths stay as they were. WriteTblRecord refuses a record whose nonzero lengths have no
// text, so the fields must be set again before it is saved.
void FreeRecordStrings(tag_MgrContentsTbl* record)
{
    if (!record)
        return;
    FreeBlock(record->title);
    FreeBlock(record->titleReading);
    FreeBlock(record->author);
    FreeBlock(record->authorReading);
    FreeBlock(record->publisher);
    FreeBlock(record->path);
    FreeThumbnail(*record);
}

// Follows next to the end: to free a single record, unlink it first, or the rest of its chain goes
// too.
void FreeRecordList(tag_MgrContentsTbl* records)
{
    while (records) {
        tag_MgrContentsTbl* next = records->next;
        FreeRecordStrings(records);
        delete records;
        records = next;
    }
}

DWORD GetBookFileChecksum(const char* path) { return ComputeBookFileChecksum(path); }

BOOL SetRecordText(WCHAR*& field, WORD& length, const char16_t* units, size_t count)
{
    // The length is kept in bytes in a WORD: 32767 units make 65534 bytes, while 32768 would make
    // 65536 and wrap to 0.
    if (count > 0xFFFF / 2)
        return FALSE;
    WCHAR* text = new WCHAR[count + 1];
    if (count)
        std::memcpy(text, units, count * sizeof(WCHAR));
    text[count] = 0;
    // The old text goes only after the copy is made, so units may point into it, and a failed
    // allocation leaves the field unchanged. The record length is not adjusted here;
    // UpdateRecordLength does that.
    delete[] field;
    field = text;
    length = static_cast<WORD>(count * 2);
    return TRUE;
}

BOOL SetRecordPath(tag_MgrContentsTbl& record, const char* path)
{
    bool usedDefault = false;
    const std::string stored = Utf8ToCp932(path, &usedDefault);
    // The way back must give the same path, which also catches characters that convert without
    // setting usedDefault but return as others. Such a path would no longer name its file after a
    // reload.
    if (usedDefault || stored.size() > 0xFFFF || Cp932ToUtf8(stored) != path)
        return FALSE;
    const size_t length = std::strlen(path);
    char* copy = new char[length + 1];
    std::memcpy(copy, path, length + 1);
    delete[] record.path;
    record.path = copy;
    record.pathLength = static_cast<WORD>(stored.size());
    return TRUE;
}

void FreeThumbnail(tag_MgrContentsTbl& record)
{
    // A slice lies inside the shared block and must not be deleted by itself; letting go of the
    // block frees it once its last holder is gone.
    if (record.thumbnailBlock)
        record.thumbnailBlock.reset();
    else
        delete[] record.thumbnail;
    record.thumbnail = nullptr;
}

BOOL SetRecordThumbnail(tag_MgrContentsTbl& record, const BYTE* bytes, size_t count, BYTE type)
{
    if (count > 0xFFFF)
        return FALSE;
    BYTE* copy = new BYTE[count ? count : 1];
    if (count)
        std::memcpy(copy, bytes, count);
    // Done after the copy, so bytes may lie in the thumbnail being replaced.
    FreeThumbnail(record);
    record.thumbnail = copy;
    record.thumbnailLength = static_cast<WORD>(count);
    record.thumbnailType = type;
    return TRUE;
}

// Call this after changing a text, path or thumbnail and before saving, as WriteTblRecord refuses
// a record whose length does not match its parts. The variable parts may take 65535 - 101 = 65434
// bytes together; beyond that the old length stays and the result is FALSE.
BOOL UpdateRecordLength(tag_MgrContentsTbl& record)
{
    const DWORD sum = SumOfParts(record);
    if (sum > 0xFFFF)
        return FALSE;
    record.recordLength = static_cast<WORD>(sum);
    return TRUE;
}

tag_MgrContentsTbl* CopyRecord(const tag_MgrContentsTbl& record)
{
    // Copies the plain fields in one go, but the pointers too, which for the moment still refer to
    // the original's blocks.
    auto* copy = new (std::nothrow) tag_MgrContentsTbl(record);
    if (!copy)
        return nullptr;
    // The borrowed pointers must be cleared before anything can fail, or FreeRecordList in the
    // handler below would free the original's texts.
    copy->title = copy->titleReading = copy->author = copy->authorReading = copy->publisher = nullptr;
    copy->path = nullptr;
    copy->thumbnail = nullptr;
    // The copy has blocks of its own: it keeps no shared block of the original alive.
    copy->thumbnailBlock.reset();
    // Takes the copy out of the original's chain, which freeing the copy would otherwise destroy.
    copy->next = nullptr;
    try {
        // The extra unit is the terminator. A 5-byte title has 5 / 2 + 1 = 3 units, just what
        // LoadText allocated.
        copy->title = CopyBlock(record.title, record.titleLength / 2 + 1);
        copy->titleReading = CopyBlock(record.titleReading, record.titleReadingLength / 2 + 1);
        copy->author = CopyBlock(record.author, record.authorLength / 2 + 1);
        copy->authorReading = CopyBlock(record.authorReading, record.authorReadingLength / 2 + 1);
        copy->publisher = CopyBlock(record.publisher, record.publisherLength / 2 + 1);
        // Measured with strlen because pathLength counts code page 932 bytes and may differ from
        // the UTF-8 length.
        copy->path = record.path ? CopyBlock(record.path, std::strlen(record.path) + 1) : nullptr;
        copy->thumbnail = CopyBlock(record.thumbnail, record.thumbnailLength ? record.thumbnailLength : 1);
    } catch (const std::bad_alloc&) {
        FreeRecordList(copy);
        return nullptr;
    }
    return copy;
}
