// Emphasis dots drawn with a font of the book: loading the text attributes hands the font
// object to the drawing manager.
#include "ManagerFixture.h"

#include "bookfile/KVFObjectAccess.h"
#include "bookfile/KVFTagCodes.h"
#include "bookfile/KVFText.h"
#include "bookfile/tests/ReaderTestBook.h"
#include "render/RenderState.h"
#include "render/RenderTextAttr.h"
#include "tests/support/TestFontBuilder.h"

namespace {

// The drawing manager becomes the global draw context, and the reset in TearDown drops that
// pointer before the fixture's manager is destroyed.
class TextAttrEmbeddedFontTest : public ManagerTest {
protected:
    void SetUp() override
    {
        ResetRenderGlobals();
        SetDrawContext(&manager);
    }
    void TearDown() override { ResetRenderGlobals(); }
};

TEST_F(TextAttrEmbeddedFontTest, DotFontIsAddedAndItsFaceKept)
{
    TestFontDescription description;
    description.family = u"KvfDots";
    description.glyphs = {{0x25CF, 100, 0, 900, 700}};
    // The font bytes are built here, so the test needs no installed font with this face.
    const std::vector<uint8_t> data = BuildTestFont(description);

    ReaderTestBook book;
    ObjectWriter font(9, KVF_TYPE_FONT);
    font.CountedText(KVF_TAG_FONT_FACE, u"KvfDots")
        .Stream(Bytes(data.begin(), data.end()), KVF_STREAM_COMPRESSED | KVF_STREAM_SCRAMBLED, kTestKeyBase);
    ObjectWriter atr(3, KVF_TYPE_TEXT_ATR);
    atr.EmphasisDot(9, u"KvfDots", 0x25CF);
    ObjectWriter longFace(4, KVF_TYPE_TEXT_ATR);
    // Objects 3 and 4 name the same font and dot code and differ only in the face length, so a
    // refusal of object 4 can come only from its 32 characters.
    longFace.EmphasisDot(9, std::u16string(32, u'D'), 0x25CF); // 64 bytes
    book.Add(font).Add(atr).Add(longFace);
    auto reader = book.Open();
    SetBookReader(reader.get());

    auto* object = dynamic_cast<CKVFTextAtr*>(reader->GetObject(3, KVF_LOAD_NORMAL));
    ASSERT_NE(object, nullptr);
    CRenderTextAttr attr;
    EXPECT_TRUE(attr.LoadFromBook(*object, {1, 1}));
    // The object goes back to the reader before the checks, so the attributes must not depend on
    // it after loading.
    reader->ReleaseObject(object);
    ASSERT_NE(attr.empDots, nullptr);
    EXPECT_EQ(attr.empDots->fontObjectId, 9u);
    EXPECT_EQ(attr.empDots->dotCode, 0x25CF);
    EXPECT_EQ(attr.empDots->faceName, u"KvfDots");
    // The length is in bytes: seven UTF-16 characters make 14.
    EXPECT_EQ(attr.empDots->faceNameBytes, 14);

    auto* tooLong = dynamic_cast<CKVFTextAtr*>(reader->GetObject(4, KVF_LOAD_NORMAL));
    ASSERT_NE(tooLong, nullptr);
    CRenderTextAttr refused;
    EXPECT_FALSE(refused.LoadFromBook(*tooLong, {1, 1}));
    reader->ReleaseObject(tooLong);
    // The global reader is cleared while the local one still exists.
    SetBookReader(nullptr);
}

} // namespace
