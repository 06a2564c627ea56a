// Import objects: location records, resolution of file and address locations, and other books.
#include "bookfile/KVFImport.h"

#include "bookfile/KVFBookLookup.h"
#include "bookfile/KVFImportDownload.h"
#include "bookfile/KVFReadBuffer.h"
#include "bookfile/KVFReader.h"
#include "bookfile/KVFTagCodes.h"
#include "bookfile/KVFTagRecord.h"
#include "platform/FileFind.h"
#include "platform/Path.h"
#include "platform/TextConv.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>

namespace {

// Resolves an import's location record to a local file or to an object of another book. LoadStream
// has to parse the record first; until then the lookups fail. File and address locations go
// through ResolveFilePath, a book id through OpenBookById. The reader opened for the other book
// stays in m_pSourceReader, so later lookups share it until the import is destroyed or an object
// of the wrong type makes GetSourceObject drop it.
const char* const kImageExtensions[] = {".jpg", ".png", ".bmp", ".gif", nullptr};
const char* const kSoundExtensions[] = {".mp3", ".wav", nullptr};

constexpr int kMaxBookIdUnits = 16;

IKVFBookLookup* Facade() { return IKVFBookLookup::GetInstance(); }

// The open book's folder with its trailing separator; empty when it is not known.
std::string OpenBookFolder()
{
    IKVFBookLookup* facade = Facade();
    if (!facade)
        return {};
    CString bookPath;
    facade->GetBookPath(&bookPath);
    const std::string& path = bookPath.str();
    size_t last = path.find_last_of('/');
    // "/books/a.kvf" gives "/books/". A path without a separator gives an empty folder, which
    // makes ResolveFilePath refuse file locations.
    return last == std::string::npos ? std::string() : path.substr(0, last + 1);
}

// A path below a folder, given by the book: relative, without "..", without a drive, and with
// wildcards in its last component only.
bool IsConfinedRelativePath(std::string_view path)
{
    if (path.empty() || path.front() == '/' || path.find(':') != std::string_view::npos)
        return false;
    size_t start = 0;
    for (;;) {
        size_t end = path.find('/', start);
        std::string_view component = path.substr(start, end == std::string_view::npos ? end : end - start);
        // Compares whole components, so "a..b" passes while "a/../b" does not.
        if (component == "..")
            return false;
        if (end == std::string_view::npos)
            return true;
        if (component.find_first_of("*?") != std::string_view::npos)
            return false;
        start = end + 1;
    }
}

bool HasListedExtension(const char* name, const char* const* extensions)
{
    char ext[_MAX_EXT] = {};
    _splitpath(name, nullptr, nullptr, nullptr, ext);
    for (const char* const* e = extensions; *e; ++e) {
        if (std::strcmp(ext, *e) == 0)
            return true;
    }
    return false;
}

// The first file that the pattern lists (in the order the file system gives), of one of the
// extensions when a list is given; empty when none.
std::string FindFirstMatch(const std::string& pattern, const char* const* extensions)
{
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA(pattern.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return {};
    // The find data holds a bare file name, so the pattern's drive and folder are put back in
    // front of it.
    char drive[_MAX_DRIVE] = {}, dir[_MAX_DIR] = {};
    _splitpath(pattern.c_str(), drive, dir, nullptr, nullptr);
    std::string found;
    do {
        // In a do-while loop, continue jumps to the condition, so a skipped entry still moves the
        // search on.
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        if (std::strcmp(data.cFileName, ".") == 0 || std::strcmp(data.cFileName, "..") == 0)
            continue;
        if (extensions && !HasListedExtension(data.cFileName, extensions))
            continue;
        found = std::string(drive) + dir + data.cFileName;
        break;
    } while (FindNextFileA(find, &data));
    FindClose(find);
    return found;
}

} // namespace

CKVFImport::~CKVFImport()
{
    KVFFreeParameter(m_pLocation);
    // Objects borrowed from this reader must be given back before the import is destroyed, because
    // they are released through it.
    delete m_pSourceReader;
}

int CKVFImport::ApplyTag(tagKVFTag* tag, int mode)
{
    if (tag->code == KVF_TAG_IMPORT_TYPE) {
        m_importType = static_cast<WORD>(tag->GetValue());
        return KVF_TAG_TAKEN;
    }
    int result = CKVFObject::ApplyTag(tag, mode);
    return result != KVF_TAG_REFUSED ? result : ApplyStreamTag(tag);
}

BOOL CKVFImport::LoadStream(CKVFObjectAccess* access)
{
    // The base call has to come first: it supplies the decoded bytes that the tag is parsed from.
    if (!CKVFStream::LoadStream(access))
        return FALSE;
    CKVFBufStreamAccess stream(m_pData, m_decodedLength);
    tagKVFTag tag;
    if (!stream.ReadTag(&tag, KVF_PARAM_ALLOCATE, nullptr))
        return FALSE;
    const bool isLocation =
        (tag.code == KVF_TAG_LOCATION || tag.code == KVF_TAG_LOCATION_WITH_OBJECT) && tag.OwnsParameter();
    // Bytes left after the tag reject the whole stream, even when the tag itself is a valid
    // location. The parameter was not handed over yet, so it is freed here.
    if (!isLocation || stream.m_position != stream.m_size) {
        tag.FreeParameter();
        return FALSE;
    }
    KVFTakeRecord(&tag, m_pLocation);
    return TRUE;
}

BOOL CKVFImport::GetImageFilePath(CString& out)
{
    // IsFileImport is also false while no location is loaded, so calling this before LoadStream
    // gives FALSE.
    if (!IsImageImport() || !IsFileImport())
        return FALSE;
    return ResolveFilePath(out, kImageExtensions);
}

BOOL CKVFImport::GetSoundFilePath(CString& out)
{
    if (!IsSoundImport() || !IsFileImport())
        return FALSE;
    return ResolveFilePath(out, kSoundExtensions);
}

BOOL CKVFImport::ResolveFilePath(CString& out, const char* const* extensions)
{
    // Cleared before the first check, so a failed call leaves no old path in the result.
    out.Empty();
    if (!m_pLocation)
        return FALSE;
    // The text ends at its first U+0000, as every user of the path will see it.
    std::u16string_view units(m_pLocation->Text(), m_pLocation->length / 2);
    // The length counts bytes, hence the halving above: 10 bytes are 5 units. Without a zero unit,
    // find gives npos and substr keeps the whole text.
    std::string text = Utf16ToUtf8(units.substr(0, units.find(u'\0')));

    std::string path;
    // A successful download replaces the address with the path of the temporary file; a failed one
    // leaves path empty.
    if (m_pLocation->kind == KVF_LOCATION_URL) {
        CString address(text);
        if (DownloadUrlToTempFile(address))
            path = address.str();
    } else if (m_pLocation->kind == KVF_LOCATION_FILE) {
        std::string_view relative = text;
        if (!relative.empty() && (relative.front() == '\\' || relative.front() == '/'))
            relative.remove_prefix(1);
        std::string native = NativePath(relative);
        std::string folder = OpenBookFolder();
        // The check runs on the converted text, exactly what is appended to the folder. An unknown
        // folder is refused too, as the path would otherwise become relative to the current
        // directory.
        if (folder.empty() || !IsConfinedRelativePath(native))
            return FALSE;
        path = folder + native;
    }
    // Reached with an empty path after a failed download, and for a book id or an unknown kind,
    // which neither branch handles.
    if (path.empty())
        return FALSE;

    // An existing name is taken as it is, without looking at its extension. The list only filters
    // the search that follows when no such name exists.
    if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) {
        out = CString(path);
        return TRUE;
    }
    out = CString(FindFirstMatch(path, extensions));
    return !out.IsEmpty();
}

BOOL CKVFImport::OpenSourceBook(CKVFReader** out)
{
    if (!out || !m_pLocation)
        return FALSE;
    // The import keeps ownership, so the caller must not delete the reader it gets.
    if (m_pSourceReader) {
        *out = m_pSourceReader;
        return TRUE;
    }
    std::unique_ptr<CKVFReader> reader;
    if (m_pLocation->kind == KVF_LOCATION_BOOK_ID) {
        // 3 to 16 UTF-16 units.
        if (m_pLocation->length <= 5 || m_pLocation->length >= 34)
            return FALSE;
        reader.reset(new (std::nothrow) CKVFReader);
        if (!reader)
            return FALSE;
        // Halving rounds down: 6 bytes give 3 units, and both 32 and 33 give 16, the most that
        // OpenBookById copies.
        CStringX<CStringXTraitsW> bookId(m_pLocation->Text(), m_pLocation->length / 2);
        if (!OpenBookById(reader.get(), bookId))
            return FALSE;
    } else {
        CString path;
        // No extension list is passed, so a pattern takes the first file it matches, whatever its
        // extension.
        if (!ResolveFilePath(path, nullptr))
            return FALSE;
        reader.reset(new (std::nothrow) CKVFReader);
        if (!reader || !reader->Open(path, TRUE))
            return FALSE;
    }
    // Ownership moves only after the book has opened; on the earlier returns the unique_ptr
    // deletes the reader, and the next call starts afresh.
    m_pSourceReader = reader.release();
    *out = m_pSourceReader;
    return TRUE;
}

CKVFObject* CKVFImport::GetSourceObject(WORD wantedType)
{
    if (!m_pLocation || m_pLocation->code != KVF_TAG_LOCATION_WITH_OBJECT)
        return nullptr;
    CKVFReader* reader = nullptr;
    if (!OpenSourceBook(&reader))
        return nullptr;
    CKVFObject* object = reader->GetObject(m_pLocation->objectId, KVF_LOAD_NORMAL);
    if (object && object->m_type == wantedType)
        return object;
    // The object goes back before its reader is deleted. Reader pointers handed out earlier become
    // invalid here, and clearing the member makes the next call open the book again.
    reader->ReleaseObject(object);
    delete m_pSourceReader;
    m_pSourceReader = nullptr;
    return nullptr;
}

CKVFObject* CKVFImport::GetImageStreamObject()
{
    return IsImageImport() ? GetSourceObject(KVF_TYPE_IMAGE_STREAM) : nullptr;
}

BOOL CKVFImport::GetSoundStreamSource(CKVFReader** reader, DWORD* objectId, WORD* streamFlags)
{
    if (!IsSoundImport() || !reader || !objectId || !streamFlags)
        return FALSE;
    // The object is loaded only to check its type and read its stream flags, then released. The
    // caller gets its id and a reader that the import still owns.
    CKVFObject* object = GetSourceObject(KVF_TYPE_SOUND_DATA);
    if (!object)
        return FALSE;
    *reader = m_pSourceReader;
    *objectId = m_pLocation->objectId;
    *streamFlags = object->GetStreamPart()->m_streamFlags;
    m_pSourceReader->ReleaseObject(object);
    return TRUE;
}

BOOL OpenBookById(CKVFReader* reader, const CStringX<CStringXTraitsW>& bookId)
{
    IKVFBookLookup* facade = Facade();
    if (!reader || !facade)
        return FALSE;
    // One unit more than the longest id and zero-filled, so the copy stays terminated even when a
    // longer id is cut to 16 units.
    char16_t id[kMaxBookIdUnits + 1] = {};
    const int units = bookId.GetLength() < kMaxBookIdUnits ? bookId.GetLength() : kMaxBookIdUnits;
    std::memcpy(id, bookId.GetString(), units * sizeof(char16_t));
    CString path, second;
    if (!facade->GetBookPathById(id, &path, &second))
        return FALSE;
    // Without preloading: only single streams are taken from the other book, and a preload thread
    // there would build attribute objects that read the open book's defaults, racing with the
    // open book being closed.
    return reader->Open(path, TRUE);
}
