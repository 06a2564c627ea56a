/*
 * Assembles a whole book in memory: headers, metadata block, thumbnail, objects, object table,
 * trailing bytes. Build makes the metadata block first because the book header stores its length,
 * and it passes zeros for the two file header values that are known only once the table is placed.
 * Overrides are taken as given, so an object or the table may land on top of bytes written
 * earlier. WriteTo saves what Build returns and hands back the same layout.
 */
#include "tests/support/BookBuilder.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <stdexcept>

namespace {

constexpr DWORD kFileHeaderSize = 32;
constexpr DWORD kEntrySize = 16;

void WriteFileHeader(ByteWriter& out, const BookFileHeaderFields& h, DWORD objectCount, DWORD tableOffset)
{
    out.Bytes(h.magic.data(), h.magic.size());
    out.U16(h.version).U16(h.keyWord).U32(h.rootObjectId);
    out.U32(h.objectCount.value_or(objectCount));
    out.U32(h.reserved20);
    out.U32(h.objectTableOffset.value_or(tableOffset));
    out.U32(h.reserved28);
}

// The calls follow the stored field order, so swapping two of them moves fields. The fields take
// 46 bytes below version 800 and 52 from it; after the 32-byte file header the metadata block
// therefore starts at offset 78 or 84.
void WriteBookHeader(ByteWriter& out, const BookHeaderFields& h, WORD version, size_t metadataLength,
                     size_t thumbnailLength)
{
    out.U32(h.bookValue).U8(h.layoutFlags).U8(h.byte37);
    out.U16(h.resolution).U16(h.word40).U16(h.pageWidth).U16(h.pageHeight);
    out.U8(h.byte46).U8(h.byte47);
    out.Bytes(h.bytes48.data(), h.bytes48.size());
    out.U32(h.tocObjectId).U32(h.tocOffset);
    out.U16(h.metadataLength.value_or(static_cast<WORD>(metadataLength)));
    if (version >= 800) {
        out.U16(h.thumbnailType);
        out.U32(h.thumbnailLength.value_or(static_cast<DWORD>(thumbnailLength)));
    }
}

} // namespace

std::vector<BYTE> ZlibCompress(const std::vector<BYTE>& bytes)
{
    // compressBound gives the worst-case size, so the output buffer cannot be too small. compress2
    // then replaces length with the bytes really used, and the resize below drops the rest.
    uLongf length = compressBound(static_cast<uLong>(bytes.size()));
    std::vector<BYTE> out(length);
    if (compress2(out.data(), &length, bytes.data(), static_cast<uLong>(bytes.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
        throw std::runtime_error("zlib compression failed");
    out.resize(length);
    return out;
}

std::vector<BYTE> ZlibCompressSized(const std::vector<BYTE>& bytes)
{
    ByteWriter out;
    out.U32(static_cast<DWORD>(bytes.size())).Bytes(ZlibCompress(bytes));
    return out.Data();
}

BookBuilder& BookBuilder::SetMetadataXml(const std::string& utf8Text, XmlEncoding encoding)
{
    // Only the document is replaced: a metadataBlock that is set still wins in BuildMetadataBlock.
    metadataXml = EncodeXml(utf8Text, encoding);
    return *this;
}

BookBuilder& BookBuilder::AddObject(DWORD id, std::vector<BYTE> bytes)
{
    BookObject object;
    object.id = id;
    object.bytes = std::move(bytes);
    objects.push_back(std::move(object));
    return *this;
}

std::vector<BYTE> BookBuilder::BuildMetadataBlock() const
{
    if (metadataBlock)
        return *metadataBlock;
    std::vector<BYTE> document = metadataXml ? *metadataXml : MetadataToBytes(metadata, xmlEncoding);
    ByteWriter out;
    // The prefix counts the document before compression, so 1000 bytes of XML give 1000 however
    // short the zlib stream is.
    out.U32(metadataDeclaredSize.value_or(static_cast<DWORD>(document.size())));
    out.Bytes(ZlibCompress(document));
    return out.Data();
}

std::vector<BYTE> BookBuilder::Build(BookLayout* layoutOut) const
{
    BookLayout layout;
    std::vector<BYTE> block = BuildMetadataBlock();
    // Below version 800 the header has no thumbnail fields, so a thumbnail that was set is left
    // out of the file too.
    const bool hasThumbnailFields = fileHeader.version >= 800;

    // The header area first, with the table offset and count patched in once they are known.
    ByteWriter out;
    WriteFileHeader(out, fileHeader, 0, 0);
    WriteBookHeader(out, bookHeader, fileHeader.version, block.size(), hasThumbnailFields ? thumbnail.size() : 0);
    layout.metadataOffset = static_cast<DWORD>(out.Size());
    layout.metadataBlockLength = static_cast<DWORD>(block.size());
    out.Bytes(block);
    if (hasThumbnailFields && !thumbnail.empty()) {
        layout.thumbnailOffset = static_cast<DWORD>(out.Size());
        out.Bytes(thumbnail);
    }

    DWORD next = static_cast<DWORD>(out.Size());
    for (const BookObject& object : objects) {
        DWORD at = object.placeAt.value_or(next);
        // Overwrite does nothing for empty bytes, so this padding is what makes the file reach the
        // place of an empty object.
        out.PadTo(at);
        out.Overwrite(at, object.bytes);
        layout.objectOffsets.push_back(at);
        // The maximum keeps an object placed further back from pulling later ones with it: after
        // an object at 100 to 110, one of 20 bytes placed at 50 leaves next at 110, not 70.
        next = std::max<DWORD>(next, at + static_cast<DWORD>(object.bytes.size()));
    }

    layout.tableOffset = tablePlaceAt.value_or(next);
    ByteWriter table;
    for (size_t i = 0; i < objects.size(); ++i) {
        const BookObject& object = objects[i];
        // Such an object still has its slot in objectOffsets, which keeps index i valid for both
        // lists.
        if (!object.inTable)
            continue;
        table.U32(object.id);
        table.U32(object.entryOffset.value_or(layout.objectOffsets[i]));
        table.U32(object.entrySize.value_or(static_cast<DWORD>(object.bytes.size())));
        table.U32(object.entryReserved);
        ++layout.entryCount;
    }
    out.PadTo(layout.tableOffset);
    out.Overwrite(layout.tableOffset, table.Data());
    out.PadTo(layout.tableOffset + layout.entryCount * kEntrySize);
    // These go to the end of the buffer, which is not right behind the table when the table was
    // placed before other data.
    out.Bytes(trailingBytes);

    out.PatchU32(16, fileHeader.objectCount.value_or(layout.entryCount));
    out.PatchU32(24, fileHeader.objectTableOffset.value_or(layout.tableOffset));
    static_assert(kFileHeaderSize == 32);

    std::vector<BYTE> bytes = std::move(out.Data());
    // A cut can only shorten the file. The offsets in the layout stay those of the uncut book,
    // while fileSize is the length after the cut.
    if (truncateTo && *truncateTo < bytes.size())
        bytes.resize(*truncateTo);
    layout.fileSize = static_cast<DWORD>(bytes.size());
    if (layoutOut)
        *layoutOut = layout;
    return bytes;
}

BookLayout BookBuilder::WriteTo(const std::string& path) const
{
    BookLayout layout;
    std::vector<BYTE> bytes = Build(&layout);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the stream, so a late write error shows in the check below.
    file.close();
    EXPECT_TRUE(file.good()) << "cannot write the test book " << path;
    return layout;
}
