/*
 * Tests how a decoded stream is encoded again for the scrapbook. Each case gives an object type
 * and source flags, and compares the written flags and stored bytes with those of EncodeStream,
 * the test support's own encoder. The key choice is tested too, since a zero key is refused.
 */
#include "scrapbook/ScrapStreamEncoding.h"
#include "scrapbook/ScrapEngine.h"
#include "tests/support/ObjectWriter.h"

#include <gtest/gtest.h>

namespace {

Bytes Pattern(size_t n)
{
    Bytes bytes(n);
    for (size_t i = 0; i < n; ++i)
        bytes[i] = BYTE(i * 13 + i / 7);
    return bytes;
}

TEST(ScrapStreamEncoding, EncodesEachTypeAsTheReaderDecodesIt)
{
    constexpr BYTE kKey = 0x35;
    const struct {
        const char* name;
        WORD type;
        // For example, 0xF101 becomes 0x0301: the top four bits are dropped, the content type 01
        // and the compression bit 0x0100 stay, and the scramble bit 0x0200 is added.
        WORD sourceFlags;
        size_t length;
        WORD flags; // written
    } cases[] = {
        {"a plain text gets the scramble bit", KVF_TYPE_TEXT, 0x0001, 300, 0x0201},
        {"a compressed text stays compressed", KVF_TYPE_TEXT, 0x0301, 3000, 0x0301},
        {"a simple text, flags masked", KVF_TYPE_SIMPLE_TEXT, 0xF101, 40, 0x0301},
        {"a picture stream: content type, head scrambled", KVF_TYPE_IMAGE_STREAM, 0x0305, 3000, 0x0205},
        {"a sound stream", KVF_TYPE_SOUND_DATA, 0x0007, 500, 0x0207},
        {"an import scrambled whole", KVF_TYPE_IMPORT, 0x0108, 3000, 0x0208},
        {"a scrambled font loses its compression", KVF_TYPE_FONT, 0x0302, 2000, 0x0202},
        {"a plain font stays plain", KVF_TYPE_FONT, 0x0102, 100, 0x0002},
        {"an empty text is not marked scrambled", KVF_TYPE_TEXT, 0x0001, 0, 0x0001},
        {"an empty import", KVF_TYPE_IMPORT, 0x0008, 0, 0x0008},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes decoded = Pattern(c.length);
        ScrapEncodedStream out;
        ASSERT_TRUE(ScrapEncodeStream(c.type, c.sourceFlags, decoded, kKey, &out));
        EXPECT_EQ(out.flags, c.flags);
        EXPECT_EQ(out.stored, EncodeStream(decoded, c.flags, kKey, c.type));
    }
}

TEST(ScrapStreamEncoding, NeverScramblesWithKeyBaseZero)
{
    // The first key that is not zero wins, and the fixed one is the last resort.
    EXPECT_EQ(ScrapChooseKeyByte(0x21, 0x42), 0x21);
    EXPECT_EQ(ScrapChooseKeyByte(0, 0x42), 0x42);
    EXPECT_EQ(ScrapChooseKeyByte(0, 0), SCRAP_FIXED_KEY_BYTE);
    ScrapEncodedStream out;
    EXPECT_FALSE(ScrapEncodeStream(KVF_TYPE_TEXT, 1, Pattern(8), 0, &out));
}

} // namespace
