/*
 * Writes a book file's headers, metadata, name, kind and checksum as one JSON object. DumpBookFile
 * tries a full open and passes the open book to WriteBookHeadersJson; when that fails, it reads
 * the file header through a second object and takes kind and checksum from the path. The helpers
 * write into the object the caller has begun, in call order.
 */
#include "tools/kvfdump/BookDump.h"

#include "bookfile/KVFFile.h"
#include "bookfile/KVFXMLInfo.h"
#include "tools/kvfdump/JsonWriter.h"

#include <cstdio>
#include <string>

namespace {

// A view into the string without a copy, so the string must outlive it.
std::u16string_view View(const CKVFString& s)
{
    return std::u16string_view(static_cast<const char16_t*>(s), s.GetLength());
}

// Two lowercase digits per byte, with zeros kept: the bytes 0x0A and 0xFF give "0aff". The buffer
// holds the two digits and the terminator.
std::string Hex(const BYTE* bytes, size_t count)
{
    std::string out;
    char digits[3];
    for (size_t i = 0; i < count; ++i) {
        std::snprintf(digits, sizeof digits, "%02x", bytes[i]);
        out += digits;
    }
    return out;
}

void WriteFileHeader(const tagKVFFileHeader& h, JsonWriter& json)
{
    json.Key("fileHeader").BeginObject();
    json.Key("version").Number(h.version);
    json.Key("keyWord").Number(h.keyWord);
    json.Key("rootObjectId").Number(h.rootObjectId);
    json.Key("objectCount").Number(h.objectCount);
    json.Key("objectTableOffset").Number(h.objectTableOffset);
    json.EndObject();
}

void WriteBookHeader(const tagKVFBookHeader& h, JsonWriter& json)
{
    json.Key("bookHeader").BeginObject();
    json.Key("bookValue").Number(h.bookValue);
    json.Key("layoutFlags").Number(h.layoutFlags);
    json.Key("resolution").Number(h.resolution);
    json.Key("pageWidth").Number(h.pageWidth);
    json.Key("pageHeight").Number(h.pageHeight);
    json.Key("byte46").Number(h.byte46);
    json.Key("bytes48").String(Hex(h.bytes48, sizeof h.bytes48));
    json.Key("tocObjectId").Number(h.tocObjectId);
    json.Key("tocOffset").Number(h.tocOffset);
    json.Key("metadataLength").Number(h.metadataLength);
    json.Key("thumbnailType").Number(h.thumbnailType);
    json.Key("thumbnailLength").Number(h.thumbnailLength);
    json.EndObject();
}

void WriteList(const char* name, const CKVFStringList& list, JsonWriter& json)
{
    json.Key(name).BeginArray();
    // GetNext returns the current entry and moves pos on; pos is null after the last one. An empty
    // list gives an empty array.
    for (POSITION pos = list.GetHeadPosition(); pos;)
        json.String(View(list.GetNext(pos)));
    json.EndArray();
}

void WriteMetadata(const CKVFXMLInfo& m, JsonWriter& json)
{
    json.Key("metadata").BeginObject();
    json.Key("Title").String(View(m.Title));
    json.Key("TitleReading").String(View(m.TitleReading));
    json.Key("Author").String(View(m.Author));
    json.Key("AuthorReading").String(View(m.AuthorReading));
    json.Key("Publisher").String(View(m.Publisher));
    json.Key("PublisherReading").String(View(m.PublisherReading));
    json.Key("Label").String(View(m.Label));
    json.Key("LabelReading").String(View(m.LabelReading));
    WriteList("Category", m.CategoryList, json);
    WriteList("Classification", m.ClassificationList, json);
    json.Key("FreeText").String(View(m.FreeText));
    json.Key("BookID").String(View(m.BookID));
    json.Key("Language").String(View(m.Language));
    json.Key("Creator").String(View(m.Creator));
    json.Key("CreationDate").String(View(m.CreationDate));
    json.Key("Producer").String(View(m.Producer));
    json.Key("Page").String(View(m.Page));
    WriteList("Keyword", m.KeywordList, json);
    json.EndObject();
}

} // namespace

// The book must be open: both headers and the metadata pointer are dereferenced without a check.
void WriteBookHeadersJson(CKVFFile& file, JsonWriter& json)
{
    WriteFileHeader(*file.m_pFileHeader, json);
    WriteBookHeader(*file.m_pBookHeader, json);
    WriteMetadata(*file.m_pBookHeader->xmlInfo, json);
    // Asked of the book by its own call, apart from the BookID text inside "metadata"; the two
    // members differ in the case of their names.
    CKVFString bookId;
    file.GetBookId(bookId);
    json.Key("bookId").String(View(bookId));
    json.Key("canonicalName");
    // A null name is written as JSON null, so the member is there for every open book.
    if (const char* name = file.GetCanonicalName())
        json.String(name);
    else
        json.Null();
    json.Key("isCanonicalName").Bool(file.IsCanonicalName());
    json.Key("kind").Number(GetBookFileKind(file.m_strPath));
    json.Key("checksum").Number(file.ComputeChecksum());
}

BOOL DumpBookFile(const char* path, JsonWriter& json)
{
    json.BeginObject();
    json.Key("file").String(path);
    CKVFFile file;
    const BOOL opened = file.Open(path);
    if (opened) {
        WriteBookHeadersJson(file, json);
    } else {
        // A fresh object, so that nothing the failed Open left behind plays a part.
        CKVFFile headerOnly;
        tagKVFFileHeader header;
        if (headerOnly.OpenHandle(path)) {
            // The header is read into this local variable, and written out only when
            // ReadFileHeader accepts it. Otherwise "fileHeader" is missing from the object.
            headerOnly.m_pFileHeader = &header;
            if (headerOnly.ReadFileHeader())
                WriteFileHeader(header, json);
            // The object does not own the local header, so the pointer is cleared before Close and
            // the destructor can meet it.
            headerOnly.m_pFileHeader = nullptr;
            headerOnly.Close();
        }
        // Kind and checksum need just the path here, so they are given even when the header could
        // not be read.
        json.Key("kind").Number(GetBookFileKind(path));
        json.Key("checksum").Number(ComputeBookFileChecksum(path));
        json.Key("error").String("the file does not open as a book");
    }
    // Both branches meet here, so the JSON object is closed for a failed file too.
    json.EndObject();
    return opened;
}
