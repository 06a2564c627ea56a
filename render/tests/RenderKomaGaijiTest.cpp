// Gaiji komas: the face they select, the size they draw at and the fonts they put back.
#include "render/RenderKomaGaiji.h"

#include "render/tests/RecordingDrawContext.h"
#include "render/tests/RenderTreeFixtures.h"

#include <string>

namespace {

// Follows the draw context's current font while a gaiji koma replaces it with its own m_font and
// gives it back. SelectGaijiFont copies the current font, puts in the face name and returns the
// font it replaced, or null on refusal; RestoreFont, Draw and the destructor each leave the
// earlier font current.
class KomaGaijiTest : public RenderStateTest {
protected:
    void SetUp() override
    {
        RenderStateTest::SetUp();
        SetDrawContext(&manager);
    }
    RecordingDrawContext manager;
};

TEST_F(KomaGaijiTest, FaceNamesThatDoNotFitTheFaceFieldAreRefused)
{
    // Lengths are passed in bytes, two per unit: 62 is accepted and 64 refused. The face is read
    // back as a terminated string, so the end mark must fit as well.
    const std::u16string longest(31, u'g');
    const std::u16string tooLong(32, u'g');
    CRenderKomaGaiji koma;
    EXPECT_EQ(koma.SelectGaijiFont(static_cast<int>(tooLong.size() * 2), tooLong.c_str()), nullptr);
    EXPECT_EQ(manager.currentFont, &manager.font) << "nothing is selected";

    EXPECT_EQ(koma.SelectGaijiFont(static_cast<int>(longest.size() * 2), longest.c_str()), &manager.font);
    EXPECT_EQ(manager.currentFont, &koma.m_font);
    EXPECT_EQ(std::u16string(koma.m_font.face), longest);
    EXPECT_EQ(koma.m_font.size, manager.font.size) << "a copy of the current font";
    koma.RestoreFont();
    EXPECT_EQ(manager.currentFont, &manager.font);

    // Only the first byteLength / 2 units of the name are the face.
    EXPECT_NE(koma.SelectGaijiFont(7, u"GaijiFace"), nullptr);
    // Seven bytes make 7 / 2 = 3 whole units.
    EXPECT_EQ(std::u16string(koma.m_font.face), u"Gai");
}

TEST_F(KomaGaijiTest, DrawsAtTheDisplaySizeAndCarriesTheHighlightToItsGlyph)
{
    SetDisplayZoom(SRatio{2, 1});
    auto* koma = new CRenderKomaGaiji;
    koma->SelectGaijiFont(10, u"Gaiji");
    // Selecting and restoring fills m_font but leaves the context's font current, so Draw has to
    // select the gaiji font itself.
    koma->RestoreFont();
    koma->m_font.size = 10 * 7200;
    koma->m_font.width = 5 * 7200;
    koma->m_partFlags = PartFlag::kHighlightEnd | PartFlag::kHighlightOff;
    std::vector<std::string> drawn;
    auto* glyph = new TestGlyph(0, Rect(0, 0, 7200, 7200), &drawn, "glyph");
    koma->CRenderContainer::AddItem(glyph);
    manager.Take();
    koma->Draw(0);
    // Size 10 * 7200 at zoom 2 is selected as 20 and width 5 * 7200 as 10; the second call puts
    // the context's font back.
    EXPECT_EQ(manager.Take(), (std::vector<std::string>{"SelectFont 20 0 10 0 1", "SelectFont 12 0 0 0 1"}));
    EXPECT_EQ(drawn.size(), 1u);
    EXPECT_EQ(glyph->m_partFlags & 0x3, 0u) << "the glyph's highlight flags are taken back";
    EXPECT_EQ(manager.currentFont, &manager.font);

    koma->Draw(DrawFlag::kMeasureOnly);
    EXPECT_TRUE(manager.Take().empty()) << "a measuring pass selects nothing";

    // A gaiji font still current when the koma goes is replaced.
    koma->SelectGaijiFont(10, u"Gaiji");
    // The context points at m_font inside the koma, so the pointer would dangle if the destructor
    // did not replace it.
    delete koma;
    EXPECT_EQ(manager.currentFont, &manager.font);
}

} // namespace
