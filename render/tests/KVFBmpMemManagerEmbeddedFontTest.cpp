// Fonts embedded in a book: the book attribute object registers them with the drawing manager,
// which adds each font object's data to its private collection once.
#include "ManagerFixture.h"

#include "bookfile/KVFBookAtr.h"
#include "bookfile/KVFFont.h"
#include "bookfile/KVFObjectAccess.h"
#include "bookfile/KVFTagCodes.h"
#include "bookfile/tests/ReaderTestBook.h"
#include "tests/support/TestFontBuilder.h"

namespace {

Bytes FontFile(const std::u16string& family)
{
    TestFontDescription description;
    description.family = family;
    description.glyphs = {{u'A', 100, 0, 900, 700}};
    const std::vector<uint8_t> data = BuildTestFont(description);
    return Bytes(data.begin(), data.end());
}

ObjectWriter FontObject(DWORD id, const std::u16string& face, const Bytes& file)
{
    ObjectWriter font(id, KVF_TYPE_FONT);
    // Font streams are scrambled in their first 1024 stored bytes only.
    font.CountedText(KVF_TAG_FONT_FACE, face).Stream(file, KVF_STREAM_COMPRESSED | KVF_STREAM_SCRAMBLED, kTestKeyBase);
    return font;
}

class EmbeddedFontTest : public ManagerTest {
protected:
    CKVFBookAtr* OpenBook(const std::vector<DWORD>& fontIds, std::vector<ObjectWriter> objects)
    {
        reader = book.OpenWithFonts(fontIds, std::move(objects));
        return static_cast<CKVFBookAtr*>(reader->GetObject(ReaderTestBook::kFontBookRootId, KVF_LOAD_NORMAL));
    }

    // A record the font cache serves.
    static SRenderFont Record(const char16_t* face)
    {
        SRenderFont f;
        f.size = 20;
        f.flags = 2;
        f.SetFace(face);
        return f;
    }
    std::u16string CurrentFamily() const { return manager.GetFont()->GetFamily()->GetFamilyName(); }
    // The family the manager draws a face with (the default face when the face is not found).
    std::u16string FamilyFor(const char16_t* face)
    {
        SRenderFont f = Record(face);
        EXPECT_TRUE(manager.SelectFont(&f, TRUE));
        std::u16string family = CurrentFamily();
        manager.SelectDefaultFont();
        return family;
    }

    ReaderTestBook book;
    std::unique_ptr<CKVFReader> reader;
};

} // namespace

TEST_F(EmbeddedFontTest, TheBooksFontsAreDrawnByTheirFaceNames)
{
    CKVFBookAtr* atr = OpenBook({30, 31}, {FontObject(30, u"Embedded One", FontFile(u"Embedded One")),
                                           FontObject(31, u"Embedded Two", FontFile(u"Embedded Two"))});
    ASSERT_NE(atr, nullptr);
    // A face drawn before its font came, still current: it is drawn with the embedded font once
    // that is registered, not with the fallback the font cache took for it.
    SRenderFont two = Record(u"Embedded Two");
    ASSERT_TRUE(manager.SelectFont(&two, TRUE));
    EXPECT_NE(CurrentFamily(), u"Embedded Two");
    EXPECT_TRUE(atr->RegisterEmbeddedFonts(reader.get(), &manager));
    ASSERT_TRUE(manager.SelectFont(&two, FALSE));
    EXPECT_EQ(CurrentFamily(), u"Embedded Two");
    manager.SelectDefaultFont();
    EXPECT_EQ(FamilyFor(u"Embedded One"), u"Embedded One");
    // Registered once: a second registration is answered from the id list.
    EXPECT_TRUE(atr->RegisterEmbeddedFonts(reader.get(), &manager));
}

TEST_F(EmbeddedFontTest, AFontThatDoesNotLoadFailsTheRegistrationButNotTheOthers)
{
    CKVFBookAtr* atr =
        OpenBook({40, 41, 42}, {FontObject(40, u"Broken", NoiseBytes(600, 4)), ObjectWriter(41, KVF_TYPE_PAGE_ATR),
                                FontObject(42, u"Embedded Three", FontFile(u"Embedded Three"))});
    ASSERT_NE(atr, nullptr);
    EXPECT_FALSE(atr->RegisterEmbeddedFonts(reader.get(), &manager));
    EXPECT_EQ(FamilyFor(u"Embedded Three"), u"Embedded Three");
    // The broken font's id was recorded and is not offered again; the page attribute object
    // still fails.
    auto* broken = static_cast<CKVFFont*>(reader->GetObject(40, KVF_LOAD_NORMAL));
    ASSERT_NE(broken, nullptr);
    EXPECT_TRUE(manager.AddEmbeddedFont(broken));
    reader->ReleaseObject(broken);
    EXPECT_FALSE(atr->RegisterEmbeddedFonts(reader.get(), &manager));
}

TEST_F(EmbeddedFontTest, AFaceThatResolvesAlreadyIsNotAddedAgain)
{
    // The second object carries junk under a face the first one brought: nothing to add.
    CKVFBookAtr* atr = OpenBook({50, 51}, {FontObject(50, u"Embedded Four", FontFile(u"Embedded Four")),
                                           FontObject(51, u"Embedded Four", NoiseBytes(600, 5))});
    ASSERT_NE(atr, nullptr);
    EXPECT_TRUE(atr->RegisterEmbeddedFonts(reader.get(), &manager));
}

TEST_F(EmbeddedFontTest, AFontObjectWithoutDataIsNotRecorded)
{
    EXPECT_FALSE(manager.AddEmbeddedFont(nullptr));
    CKVFFont empty;
    empty.m_id = 60;
    EXPECT_FALSE(manager.AddEmbeddedFont(&empty));
    OpenBook({}, {FontObject(60, u"Embedded Five", FontFile(u"Embedded Five"))});
    auto* font = static_cast<CKVFFont*>(reader->GetObject(60, KVF_LOAD_NORMAL));
    ASSERT_NE(font, nullptr);
    EXPECT_TRUE(manager.AddEmbeddedFont(font));
    reader->ReleaseObject(font);
    EXPECT_EQ(FamilyFor(u"Embedded Five"), u"Embedded Five");
}
