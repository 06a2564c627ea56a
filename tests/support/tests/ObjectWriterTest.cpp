// The object writer's stream bytes, checked against the format independently of the reader.
#include "tests/support/ObjectWriter.h"
#include "platform/ByteOrder.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <stdexcept>

namespace {

// Bytes that deflate poorly, so that 3000 of them still give a stream longer than 1024. i * 131
// alone would repeat after 256 bytes; the shifted term changes each repetition.
Bytes Noise(size_t count)
{
    Bytes out(count);
    for (size_t i = 0; i < count; ++i)
        out[i] = static_cast<BYTE>(i * 131 + (i >> 7));
    return out;
}

} // namespace

TEST(ObjectWriterStream, ScramblesTheSizePrefixAndTheHeadOrTheWholeStream)
{
    const Bytes content = Noise(3000);
    const BYTE keyBase = 0x35;
    for (WORD type : {KVF_TYPE_IMAGE_STREAM, KVF_TYPE_PAGE}) {
        SCOPED_TRACE(type);
        Bytes stored = EncodeStream(content, 0x300, keyBase, type, 0);
        // The key depends on the stored length, size prefix included, so it can be worked out from
        // the finished stream alone. XOR with the same key undoes itself, so the loop below
        // restores the plain stream.
        const BYTE key = static_cast<BYTE>((stored.size() % keyBase + 0x47) % 256);
        // An image stream is scrambled in its first 1024 bytes only, a page stream to its end.
        const size_t limit = type == KVF_TYPE_IMAGE_STREAM ? 1024 : stored.size();
        for (size_t i = 0; i < limit; ++i)
            stored[i] ^= key;
        // Only a stream longer than 1024 bytes has an unscrambled tail, without which both types
        // would be tested alike.
        ASSERT_GT(stored.size(), 1024u);
        EXPECT_EQ(LoadLE32(stored.data()), 3000u);
        Bytes inflated(content.size());
        uLongf length = static_cast<uLongf>(inflated.size());
        ASSERT_EQ(uncompress(inflated.data(), &length, stored.data() + 4, static_cast<uLong>(stored.size() - 4)), Z_OK);
        EXPECT_EQ(inflated, content);
    }
}

TEST(ObjectWriterStream, RefusesToScrambleWithoutAKeyBase)
{
    // The key is a remainder of a division by the key base, so a base of 0 can give none.
    EXPECT_THROW(EncodeStream(Noise(10), 0x200, 0, 2), std::logic_error);
}
