// The book attribute object hands the book's embedded fonts to a registrar.
#include "bookfile/KVFBookAtr.h"
#include "bookfile/KVFFont.h"
#include "bookfile/KVFFontRegistrar.h"
#include "bookfile/KVFTagCodes.h"
#include "bookfile/tests/ReaderTestBook.h"

#include <set>
#include <string>
#include <vector>

namespace {

// Records the faces offered and refuses the ones it is told to.
class RecordingRegistrar : public IKVFFontRegistrar {
public:
    // The face is recorded before the answer is given, so refused fonts show up in the offered
    // list too. A font without a face name is recorded as an empty string.
    BOOL AddEmbeddedFont(CKVFFont* font) override
    {
        const std::u16string face = font->m_pFaceName ? font->m_pFaceName->Text() : u"";
        offered.push_back(face);
        return refused.count(face) == 0;
    }

    std::vector<std::u16string> offered;
    std::set<std::u16string> refused;
};

ObjectWriter Font(DWORD id, const std::u16string& face)
{
    ObjectWriter font(id, KVF_TYPE_FONT);
    font.CountedText(KVF_TAG_FONT_FACE, face).Stream(NoiseBytes(200, id));
    return font;
}

// A book whose book attribute object lists the font ids in order.
struct FontBook {
    ReaderTestBook book;
    // Declared after the book, so the reader is destroyed before it.
    std::unique_ptr<CKVFReader> reader;

    // The reader stays in the member because the tests pass it on to RegisterEmbeddedFonts. The
    // cast is unchecked, but a failed load stays null and callers assert on that first.
    CKVFBookAtr* Open(const std::vector<DWORD>& fontIds, std::vector<ObjectWriter> objects)
    {
        reader = book.OpenWithFonts(fontIds, std::move(objects));
        return static_cast<CKVFBookAtr*>(reader->GetObject(ReaderTestBook::kFontBookRootId, KVF_LOAD_NORMAL));
    }
};

} // namespace

TEST(KVFBookAtrFonts, AnEmptyListRegistersNothingAndSucceeds)
{
    FontBook b;
    // Font 10 is in the book but not in the list, which shows that registration follows the list
    // and does not search the book for fonts.
    CKVFBookAtr* atr = b.Open({}, {Font(10, u"Unlisted")});
    ASSERT_NE(atr, nullptr);
    RecordingRegistrar registrar;
    EXPECT_TRUE(atr->RegisterEmbeddedFonts(b.reader.get(), &registrar));
    EXPECT_TRUE(registrar.offered.empty());
    // A missing reader or registrar is a failure even when there is nothing to register.
    EXPECT_FALSE(atr->RegisterEmbeddedFonts(nullptr, &registrar));
    EXPECT_FALSE(atr->RegisterEmbeddedFonts(b.reader.get(), nullptr));
}

TEST(KVFBookAtrFonts, OffersEveryFontInListOrder)
{
    FontBook b;
    // The list order 12, 10, 11 differs from the order of the ids and of the objects, so sorting
    // by either would be noticed.
    CKVFBookAtr* atr = b.Open({12, 10, 11}, {Font(10, u"Ten"), Font(11, u"Eleven"), Font(12, u"Twelve")});
    ASSERT_NE(atr, nullptr);
    RecordingRegistrar registrar;
    EXPECT_TRUE(atr->RegisterEmbeddedFonts(b.reader.get(), &registrar));
    EXPECT_EQ(registrar.offered, (std::vector<std::u16string>{u"Twelve", u"Ten", u"Eleven"}));
}

// One bad entry in the middle makes the overall result false but does not stop the loop: the font
// after it, Twelve, must still be offered.
TEST(KVFBookAtrFonts, AFailureStillTriesTheOtherFonts)
{
    ObjectWriter notAFont(20, KVF_TYPE_PAGE_ATR);
    const struct {
        const char* name;
        DWORD badId;
        std::u16string refusedFace;
    } cases[] = {
        {"the font is not added", 11, u"Eleven"},
        {"the id names no object", 99, u""},
        {"the id names an object that is not a font", 20, u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FontBook b;
        CKVFBookAtr* atr =
            b.Open({10, c.badId, 12}, {Font(10, u"Ten"), Font(11, u"Eleven"), Font(12, u"Twelve"), notAFont});
        ASSERT_NE(atr, nullptr);
        RecordingRegistrar registrar;
        // For the two bad ids this inserts an empty face, which matches none of the fonts, so the
        // failure comes from the id and not from a refusal.
        registrar.refused.insert(c.refusedFace);
        EXPECT_FALSE(atr->RegisterEmbeddedFonts(b.reader.get(), &registrar));
        std::vector<std::u16string> expected{u"Ten", u"Twelve"};
        // A refused font did reach the registrar, giving Ten, Eleven, Twelve. With the ids 99 and
        // 20 there is no font to offer, so only Ten and Twelve remain.
        if (c.badId == 11)
            expected.insert(expected.begin() + 1, u"Eleven");
        EXPECT_EQ(registrar.offered, expected);
    }
}
