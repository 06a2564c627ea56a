// The builder is the only source of test books, so its bytes are checked against the format here,
// independently of the reader.
#include "tests/support/BookBuilder.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

namespace {

std::vector<BYTE> Inflate(const std::vector<BYTE>& bytes, size_t at, size_t length, DWORD size)
{
    // The buffer is exactly as large as the size the caller read from the file, so a stream that
    // unpacks to more makes uncompress return an error, and the check below fails.
    std::vector<BYTE> out(size);
    uLongf outLength = size;
    EXPECT_EQ(uncompress(out.data(), &outLength, bytes.data() + at, static_cast<uLong>(length)), Z_OK);
    // uncompress puts the real length into outLength. Cutting to it makes a stream shorter than
    // its stated size show up as a difference in the caller's comparison.
    out.resize(outLength);
    return out;
}

} // namespace

TEST(BookBuilderTest, WritesTheHeadersAtTheirOffsets)
{
    BookBuilder b;
    b.fileHeader.keyWord = 0x1234;
    b.fileHeader.rootObjectId = 7;
    b.bookHeader.layoutFlags = 16;
    b.bookHeader.resolution = 1200;
    b.bookHeader.pageWidth = 480;
    b.bookHeader.pageHeight = 640;
    b.bookHeader.tocObjectId = 9;
    b.bookHeader.thumbnailType = 19;
    b.thumbnail = {1, 2, 3};
    BookLayout layout;
    const std::vector<BYTE> bytes = b.Build(&layout);

    // Three letters and a closing zero, each a 16-bit little-endian unit, fill the first 8 bytes,
    // so the version follows at 8.
    const std::vector<BYTE> magic = {'K', 0, 'V', 0, 'F', 0, 0, 0};
    EXPECT_EQ(std::vector<BYTE>(bytes.begin(), bytes.begin() + 8), magic);
    EXPECT_EQ(ReadU16At(bytes, 8), 800);
    EXPECT_EQ(ReadU16At(bytes, 10), 0x1234);
    EXPECT_EQ(ReadU32At(bytes, 12), 7u);
    // No object was added, so the count at 16 is 0.
    EXPECT_EQ(ReadU32At(bytes, 16), 0u);
    EXPECT_EQ(ReadU32At(bytes, 24), layout.tableOffset);
    EXPECT_EQ(bytes[36], 16);
    EXPECT_EQ(ReadU16At(bytes, 38), 1200);
    EXPECT_EQ(ReadU16At(bytes, 42), 480);
    EXPECT_EQ(ReadU16At(bytes, 44), 640);
    EXPECT_EQ(bytes[46], 2);
    EXPECT_EQ(ReadU32At(bytes, 68), 9u);
    EXPECT_EQ(ReadU16At(bytes, 76), layout.metadataBlockLength);
    EXPECT_EQ(ReadU16At(bytes, 78), 19);
    // The thumbnail's length is the last header field: four bytes at 80, so the metadata block
    // starts at 84.
    EXPECT_EQ(ReadU32At(bytes, 80), 3u);
    EXPECT_EQ(layout.metadataOffset, 84u);
    EXPECT_EQ(layout.thumbnailOffset, 84u + layout.metadataBlockLength);
    EXPECT_EQ(bytes[layout.thumbnailOffset + 2], 3);
    // With no objects in between, the table starts right after the 3 thumbnail bytes.
    EXPECT_EQ(layout.tableOffset, layout.thumbnailOffset + 3);
}

TEST(BookBuilderTest, Version799HasNoThumbnailFields)
{
    BookBuilder b;
    b.fileHeader.version = 799;
    b.thumbnail = {1, 2, 3};
    BookLayout layout;
    const std::vector<BYTE> bytes = b.Build(&layout);
    // The two thumbnail fields take 2 + 4 bytes at 78 and 80. Without them the metadata moves up
    // from 84 to 78, and the thumbnail bytes set above get no place, which the offset 0 tells.
    EXPECT_EQ(layout.metadataOffset, 78u);
    EXPECT_EQ(layout.thumbnailOffset, 0u);
    EXPECT_EQ(layout.tableOffset, 78u + layout.metadataBlockLength);
    // The block is a u32 size and a zlib stream of the document.
    const DWORD size = ReadU32At(bytes, 78);
    // The stream starts after the 4-byte size, at 78 + 4 = 82. The block length counts those 4
    // bytes too, so they are taken off.
    const std::vector<BYTE> document = Inflate(bytes, 82, layout.metadataBlockLength - 4, size);
    EXPECT_EQ(std::string(document.begin(), document.end()), MetadataToXml(b.metadata));
}

TEST(BookBuilderTest, PlacesObjectsAndTheirTableEntries)
{
    BookBuilder b;
    b.AddObject(5, {0xAA, 0xBB});
    b.AddObject(6, {0xCC});
    // The entry fields change only what the table says about this object; its two bytes are still
    // laid out after the others, as the checks on layout.tableOffset and the third entry show.
    BookObject lying;
    lying.id = 8;
    lying.bytes = {0xDD, 0xEE};
    lying.entryOffset = 3;
    lying.entrySize = 999;
    lying.entryReserved = 1;
    b.objects.push_back(lying);
    BookLayout layout;
    const std::vector<BYTE> bytes = b.Build(&layout);

    ASSERT_EQ(layout.objectOffsets.size(), 3u);
    // Objects lie back to back in the order added: the first has 2 bytes, so the second starts 2
    // further on.
    EXPECT_EQ(layout.objectOffsets[1], layout.objectOffsets[0] + 2);
    EXPECT_EQ(bytes[layout.objectOffsets[1]], 0xCC);
    EXPECT_EQ(ReadU32At(bytes, 16), 3u);
    const DWORD t = layout.tableOffset;
    EXPECT_EQ(t, layout.objectOffsets[2] + 2);
    // An entry is four 32-bit values: id, offset, size and a reserved one. Three entries make 48
    // bytes, and nothing follows them.
    EXPECT_EQ(bytes.size(), t + 3 * 16u);
    EXPECT_EQ(ReadU32At(bytes, t + 0), 5u);
    EXPECT_EQ(ReadU32At(bytes, t + 4), layout.objectOffsets[0]);
    EXPECT_EQ(ReadU32At(bytes, t + 8), 2u);
    EXPECT_EQ(ReadU32At(bytes, t + 12), 0u);
    // The third entry starts at 2 * 16 = 32 and holds the values given above, not the object's
    // true offset and size of 2.
    EXPECT_EQ(ReadU32At(bytes, t + 32), 8u);
    EXPECT_EQ(ReadU32At(bytes, t + 36), 3u);
    EXPECT_EQ(ReadU32At(bytes, t + 40), 999u);
    EXPECT_EQ(ReadU32At(bytes, t + 44), 1u);
}

TEST(BookBuilderTest, OverridesMakeDamagedLayouts)
{
    BookBuilder b;
    b.AddObject(5, {0xAA, 0xBB, 0xCC, 0xDD});
    // A place beyond the end of the metadata leaves a gap before the object. The table then
    // follows the object, at 400 + 4 = 404.
    b.objects[0].placeAt = 400;
    // These two values only replace what the header says. The table still has its one entry at
    // 404, so the file ends at 404 + 16 + 2 = 422.
    b.fileHeader.objectCount = 10;
    b.fileHeader.objectTableOffset = 0x7FFFFFF0;
    b.trailingBytes = {9, 9};
    BookLayout layout;
    std::vector<BYTE> bytes = b.Build(&layout);
    EXPECT_EQ(layout.objectOffsets[0], 400u);
    EXPECT_EQ(bytes[400], 0xAA);
    EXPECT_EQ(layout.tableOffset, 404u);
    EXPECT_EQ(ReadU32At(bytes, 16), 10u);
    EXPECT_EQ(ReadU32At(bytes, 24), 0x7FFFFFF0u);
    EXPECT_EQ(bytes.size(), 404u + 16 + 2);

    // The cut comes last and ignores all layout; 50 bytes end inside the headers.
    b.truncateTo = 50;
    EXPECT_EQ(b.Build().size(), 50u);
}
