/*
 * Checks inflation of blocks made of a four-byte size followed by a zlib stream, both into a newly
 * allocated buffer and into one the caller supplies. Blocks are built by compressing known text,
 * then damaged or given another stored size, so that a refusal can be traced to one change.
 * Refusal shows as a null pointer, and success also reports the number of bytes produced.
 */
#include "bookfile/Inflate.h"

#include "tests/support/BookBuilder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

std::vector<BYTE> Text(const std::string& s) { return std::vector<BYTE>(s.begin(), s.end()); }

std::vector<BYTE> WithStoredSize(std::vector<BYTE> block, DWORD size)
{
    ByteWriter w;
    w.Bytes(block);
    w.PatchU32(0, size);
    return w.Data();
}

struct Inflated {
    std::unique_ptr<BYTE[]> data;
    DWORD length = 0;
};

Inflated InflateNew(const std::vector<BYTE>& block)
{
    Inflated out;
    // The unique_ptr takes over the array, so a case that unexpectedly succeeds does not leak its
    // buffer.
    out.data.reset(InflateToNewBuffer(block.data(), static_cast<DWORD>(block.size()), &out.length));
    return out;
}

} // namespace

TEST(InflateTest, InflatesASizedBlockIntoANewBuffer)
{
    const std::vector<BYTE> original = Text("<Info><BookInfo><BookID>ABC</BookID></BookInfo></Info>");
    Inflated out = InflateNew(ZlibCompressSized(original));
    ASSERT_NE(out.data, nullptr);
    ASSERT_EQ(out.length, original.size());
    EXPECT_EQ(std::vector<BYTE>(out.data.get(), out.data.get() + out.length), original);
}

TEST(InflateTest, ReportsOnlyTheBytesProducedWhenTheStoredSizeIsLarger)
{
    const std::vector<BYTE> original = Text("twelve bytes");
    Inflated out = InflateNew(WithStoredSize(ZlibCompressSized(original), 4000));
    ASSERT_NE(out.data, nullptr);
    EXPECT_EQ(out.length, original.size());
}

TEST(InflateTest, RefusesUnusableBlocks)
{
    // Inflates to 303 bytes, so a stored size of 10 cannot hold the output.
    const std::vector<BYTE> good = ZlibCompressSized(Text(std::string(300, 'x') + "end"));
    std::vector<BYTE> corrupt = good;
    // Byte 6 is the first one after the four-byte size and the two-byte zlib header, so the damage
    // hits the compressed data.
    corrupt[6] ^= 0xFF;
    // Five bytes take away the four-byte checksum and the last byte of compressed data.
    std::vector<BYTE> truncated(good.begin(), good.end() - 5);
    std::vector<BYTE> sizeOnly(good.begin(), good.begin() + 4);

    struct Case {
        const char* name;
        std::vector<BYTE> block;
    } cases[] = {
        {"exactly the size prefix", sizeOnly},
        {"stored size 0", WithStoredSize(good, 0)},
        {"stored size too small for the output", WithStoredSize(good, 10)},
        {"corrupt stream", corrupt},
        {"stream cut short", truncated},
        // Far more than the stream could ever expand to: refused without allocating it.
        {"stored size beyond the expansion limit", WithStoredSize(good, 0xFFFFFFFF)},
        {"not zlib at all", WithStoredSize(Text("....plain text, no zlib header"), 30)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(InflateNew(c.block).data, nullptr);
    }
    EXPECT_EQ(InflateToNewBuffer(nullptr, 100), nullptr);
}

TEST(InflateTest, SizedBufferRefusesAMissingOrAliasedDestination)
{
    std::vector<BYTE> block = ZlibCompressSized(Text("some metadata"));
    const DWORD length = static_cast<DWORD>(block.size());
    EXPECT_EQ(InflateSizedBuffer(block.data(), length, nullptr), nullptr);
    EXPECT_EQ(InflateSizedBuffer(block.data(), length, block.data()), nullptr);

    // "some metadata" is 13 bytes, so the destination fits exactly.
    std::vector<BYTE> destination(13);
    DWORD produced = 0;
    EXPECT_EQ(InflateSizedBuffer(block.data(), length, destination.data(), &produced), destination.data());
    EXPECT_EQ(produced, 13u);
}
