// The test-book builder: writes book files byte for byte in the book format from a small
// description. Every field of both headers, the metadata block, the thumbnail, the objects and
// the object table can be set, and each can be set wrong, to make damaged books for tests.
//
// Objects are given as their raw bytes (a tag sequence from KVF_TAG_OBJECT_BEGIN to KVF_TAG_OBJECT_END, made by the
// object writer) together with every field of their table entry. By default objects follow the
// header area one after another, the table follows the last object, and each entry names its
// object's real place; an override of any value makes the layout as damaged as a test needs.
#pragma once

#include "bookfile/KVFTagCodes.h"
#include "tests/support/ByteWriter.h"
#include "tests/support/MetadataXml.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

// File header, the 32 bytes at offset 0.
struct BookFileHeaderFields {
    // "KVF" and U+0000 in UTF-16LE.
    std::array<BYTE, 8> magic{{'K', 0, 'V', 0, 'F', 0, 0, 0}};
    WORD version = 800;
    WORD keyWord = 0;
    DWORD rootObjectId = 0;
    std::optional<DWORD> objectCount; // default: the number of table entries written
    DWORD reserved20 = 0;
    std::optional<DWORD> objectTableOffset; // default: where the table is placed
    DWORD reserved28 = 0;
};

// Book header from offset 32; the thumbnail fields are written only from version 800.
struct BookHeaderFields {
    DWORD bookValue = 0;
    BYTE layoutFlags = 0;
    BYTE byte37 = 0;
    WORD resolution = 1600;
    WORD word40 = 0;
    WORD pageWidth = 600;
    WORD pageHeight = 800;
    BYTE byte46 = 2;
    BYTE byte47 = 0;
    std::array<BYTE, 20> bytes48{};
    DWORD tocObjectId = 0;
    DWORD tocOffset = 0;
    std::optional<WORD> metadataLength; // default: the length of the metadata block written
    WORD thumbnailType = 0;
    std::optional<DWORD> thumbnailLength; // default: the length of the thumbnail written
};

// One object: its bytes and its entry in the object table.
struct BookObject {
    DWORD id = 0;
    std::vector<BYTE> bytes;
    std::optional<DWORD> placeAt; // file offset of the bytes; default: after the previous object
    std::optional<DWORD> entryOffset; // offset the entry names; default: where the bytes are
    std::optional<DWORD> entrySize; // size the entry names; default: the byte count
    DWORD entryReserved = 0;
    bool inTable = true; // false: the bytes are placed but get no entry
};

// Where the builder put things, for tests that aim at exact offsets.
struct BookLayout {
    DWORD metadataOffset = 0; // the metadata block (its u32 size prefix)
    DWORD metadataBlockLength = 0;
    DWORD thumbnailOffset = 0; // 0 when no thumbnail was written
    std::vector<DWORD> objectOffsets; // in the order of BookBuilder::objects
    DWORD tableOffset = 0; // where the table entries were written
    DWORD entryCount = 0;
    DWORD fileSize = 0;
};

class BookBuilder {
public:
    BookFileHeaderFields fileHeader;
    BookHeaderFields bookHeader;

    // The metadata document: metadata written in xmlEncoding, unless metadataXml gives the
    // document's bytes as stored, or metadataBlock the whole block (size prefix and zlib stream).
    BookMetadata metadata;
    XmlEncoding xmlEncoding = XmlEncoding::Utf8;
    std::optional<std::vector<BYTE>> metadataXml;
    std::optional<DWORD> metadataDeclaredSize; // the u32 prefix; default: the document's length
    std::optional<std::vector<BYTE>> metadataBlock;

    std::vector<BYTE> thumbnail;

    std::vector<BookObject> objects;
    std::optional<DWORD> tablePlaceAt; // file offset of the table; default: after the last object
    std::vector<BYTE> trailingBytes; // written after the table
    std::optional<DWORD> truncateTo; // cut the finished file to this many bytes

    // Sets the metadata document from UTF-8 text, encoded as given.
    BookBuilder& SetMetadataXml(const std::string& utf8Text, XmlEncoding encoding = XmlEncoding::Utf8);
    BookBuilder& AddObject(DWORD id, std::vector<BYTE> bytes);

    // The metadata block as it will be stored: u32 size, then the zlib stream.
    std::vector<BYTE> BuildMetadataBlock() const;
    std::vector<BYTE> Build(BookLayout* layout = nullptr) const;
    // Writes the book to the path (the file is replaced); fails the calling test on an error.
    BookLayout WriteTo(const std::string& path) const;
};

// A zlib stream of the bytes (default compression), as books store compressed data.
std::vector<BYTE> ZlibCompress(const std::vector<BYTE>& bytes);
// A u32 length prefix followed by the zlib stream of the bytes.
std::vector<BYTE> ZlibCompressSized(const std::vector<BYTE>& bytes);
