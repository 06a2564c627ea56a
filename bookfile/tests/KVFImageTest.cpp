// Pictures and embedded fonts: their fields, records taken from their tags, and font streams.
#include "bookfile/KVFImage.h"
#include "bookfile/KVFFont.h"
#include "bookfile/KVFObjectAccess.h"
#include "bookfile/KVFTagCodes.h"
#include "bookfile/tests/ReaderTestBook.h"

namespace {

// Packs the four words in the order in which the record reads them back: left, top, right, bottom,
// eight bytes in all, low byte first.
Bytes Rect(WORD left, WORD top, WORD right, WORD bottom)
{
    Bytes b;
    AppendLE16(b, left);
    AppendLE16(b, top);
    AppendLE16(b, right);
    AppendLE16(b, bottom);
    return b;
}

} // namespace

// Object 1 has no tags and shows the defaults, null records and zeros. Object 2 gets its rectangle
// and its name twice, and the second of each must win.
TEST(KVFImage, FieldsAndLaterTagsReplaceEarlierOnes)
{
    ObjectWriter plain(1, KVF_TYPE_IMAGE);
    ObjectWriter given(2, KVF_TYPE_IMAGE);
    given.Tag(KVF_TAG_IMAGE_SOURCE_RECT, Rect(1, 2, 3, 4)).Tag(KVF_TAG_IMAGE_SOURCE_RECT, Rect(10, 20, 300, 400));
    // The height sits in the high word and the width in the low one, so this value is a picture
    // 320 wide and 240 high.
    given.Tag(KVF_TAG_IMAGE_SIZE, (240u << 16) | 320u)
        .Tag(KVF_TAG_DATA_OBJECT, 17)
        .CountedText(KVF_TAG_OBJECT_NAME, u"cover")
        .CountedText(KVF_TAG_OBJECT_NAME, u"art");
    ReaderTestBook book;
    book.Add(plain).Add(given);
    auto reader = book.Open();

    auto* image = static_cast<CKVFImage*>(reader->GetObject(1, KVF_LOAD_NORMAL));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->m_pSourceRect, nullptr);
    EXPECT_EQ(image->m_naturalSize, 0u);
    EXPECT_EQ(image->m_pName, nullptr);
    EXPECT_EQ(image->m_pictureId, 0u);

    image = static_cast<CKVFImage*>(reader->GetObject(2, KVF_LOAD_NORMAL));
    ASSERT_NE(image, nullptr);
    ASSERT_NE(image->m_pSourceRect, nullptr);
    EXPECT_EQ(image->m_pSourceRect->left(), 10);
    EXPECT_EQ(image->m_pSourceRect->top(), 20);
    EXPECT_EQ(image->m_pSourceRect->right(), 300);
    EXPECT_EQ(image->m_pSourceRect->bottom(), 400);
    EXPECT_EQ(image->GetNaturalWidth(), 320);
    EXPECT_EQ(image->GetNaturalHeight(), 240);
    EXPECT_EQ(image->m_pictureId, 17u);
    ASSERT_NE(image->m_pName, nullptr);
    EXPECT_EQ(std::u16string(image->m_pName->Text()), u"art");
}

// An image refers to its data by object id, as m_pictureId does above, and may not hold a stream
// itself.
TEST(KVFImage, RefusesStreamsAndForeignTags)
{
    ObjectWriter withStream(1, KVF_TYPE_IMAGE);
    withStream.Stream(Bytes{1, 2, 3});
    ObjectWriter withLink(2, KVF_TYPE_IMAGE);
    withLink.Tag(KVF_TAG_LINK, 5);
    ReaderTestBook book;
    book.Add(withStream).Add(withLink);
    auto reader = book.Open();
    EXPECT_EQ(reader->GetObject(1, KVF_LOAD_NORMAL), nullptr);
    EXPECT_EQ(reader->GetObject(2, KVF_LOAD_NORMAL), nullptr);
}

TEST(KVFFont, FaceNameAndFontFile)
{
    // A scrambled font stream is scrambled in its first 1024 stored bytes only.
    const Bytes fontFile = NoiseBytes(5000, 3);
    ObjectWriter writer(25, KVF_TYPE_FONT);
    writer.CountedText(KVF_TAG_FONT_FACE, u"Book Mincho")
        .CountedText(KVF_TAG_FONT_SECOND_TEXT, u"second")
        .Tag(KVF_TAG_INFO_LINK, 8);
    writer.Stream(fontFile, KVF_STREAM_SCRAMBLED, kTestKeyBase);
    ReaderTestBook book;
    book.Add(writer);
    auto reader = book.Open();
    auto* font = static_cast<CKVFFont*>(reader->GetObject(25, KVF_LOAD_NORMAL));
    ASSERT_NE(font, nullptr);
    ASSERT_NE(font->m_pFaceName, nullptr);
    EXPECT_EQ(std::u16string(font->m_pFaceName->Text()), u"Book Mincho");
    ASSERT_NE(font->m_pSecondText, nullptr);
    EXPECT_EQ(std::u16string(font->m_pSecondText->Text()), u"second");
    EXPECT_EQ(font->m_infoLink, 8u);
    // m_pData is read for m_decodedLength bytes below, so a font whose stream did not load has to
    // stop the test here.
    ASSERT_TRUE(font->IsLoaded());
    EXPECT_TRUE(Bytes(font->m_pData, font->m_pData + font->m_decodedLength) == fontFile);
}
