// Pixels of a page with pictures: a turned and a turned-and-mirrored picture, a picture in a
// vertical line, a picture button in two states and a gaiji from the book's embedded font, drawn by the drawing manager into a
// PNG under the build folder.
#include "render/tests/ManagerFixture.h"

#include "bookfile/KVFButton.h"
#include "bookfile/KVFFont.h"
#include "bookfile/KVFTagCodes.h"
#include "render/RenderButtonBox.h"
#include "render/RenderButtonInfo.h"
#include "render/RenderImage.h"
#include "render/RenderKomaGaiji.h"
#include "render/RenderKomaPlot.h"
#include "render/tests/GaijiFontFixture.h"
#include "render/tests/PictureFixtures.h"
#include "render/tests/RenderTreeFixtures.h"

#ifndef KVF_TEST_OUTPUT_DIR
#define KVF_TEST_OUTPUT_DIR "."
#endif

using namespace picture_book;

namespace {

constexpr LONG px = 7200;
constexpr DWORD kButton = 30;
constexpr DWORD kFont = 40;
const std::u16string kGaijiFace = u"Test Gaiji";

class PicturePixelTest : public ManagerTest {
protected:
    void SetUp() override
    {
        ResetRenderGlobals();
        AddPictures(book);
        ObjectWriter button(kButton, KVF_TYPE_BUTTON);
        button.Tag(ButtonStateOpenCode(0)).Tag(KVF_TAG_LINK, kWhole).Tag(ButtonStateCloseCode(0));
        button.Tag(ButtonStateOpenCode(2)).Tag(KVF_TAG_LINK, kSecond).Tag(ButtonStateCloseCode(2));
        ObjectWriter font = GaijiFontObject(kFont, kGaijiFace);
        book.Add(button).Add(font);
        reader = book.Open();
        SetBookReader(reader.get());
        SetDrawContext(&manager);
        SetReaderController(&controller);
        SetFirstDrawTarget(page.get());
        screen.Contents()->SetLayoutRect(Rect(0, 0, 120 * px, 50 * px));
    }
    void TearDown() override { ResetRenderGlobals(); }

    template <typename Box>
    Box* Place(Box* box, RECT pixels)
    {
        screen.Contents()->CRenderContainer::AddItem(box);
        box->SetLayoutRect(Rect(pixels.left * px, pixels.top * px, pixels.right * px, pixels.bottom * px));
        box->m_active = 1;
        return box;
    }
    CRenderImageBox* Picture(UINT flags, RECT pixels, bool placed = true)
    {
        auto* box = new CRenderImageBox;
        auto* image = static_cast<CKVFImage*>(reader->GetObject(kWhole, 0));
        auto object = BlockObject(0x44, WritingDirection::kHorizontal);
        box->LoadImage(object.get(), image, GetTextScale(), nullptr);
        reader->ReleaseObject(image);
        if (!placed)
            return box;
        box->SetImageFlags(flags);
        return Place(box, pixels);
    }
    CRenderButtonBox* Button(CRenderButtonInfo& record, RECT pixels)
    {
        auto* box = new CRenderButtonBox;
        auto* button = static_cast<CKVFButton*>(reader->GetObject(kButton, 0));
        auto object = BlockObject(0x44, WritingDirection::kHorizontal);
        EXPECT_TRUE(box->LoadButton(object.get(), button, GetTextScale(), nullptr));
        reader->ReleaseObject(button);
        box->m_record = &record;
        record.m_parts.AddTail(box);
        return Place(box, pixels);
    }
    // A plot in a vertical column at the right of the page, 30 pixels along the line and 10
    // across, with its top-left corner at the given pixel.
    CRenderKomaPlot* InlinePicture(POINT at)
    {
        auto* column = new CRenderBlock(BlockKind::kPlain, WritingDirection::kVertical);
        Place(column, Rect(100, 0, 120, 50));
        auto* plot = new CRenderKomaPlot;
        plot->AttachToBlock(column);
        plot->m_maxWidth = 30 * px;
        plot->m_maxHeight = 10 * px;
        plot->AddItem(Picture(0, Rect(0, 0, 0, 0), false));
        plot->Layout();
        column->CRenderContainer::AddItem(plot);
        plot->SetLayoutRect(Rect(at.x * px, at.y * px, at.x * px, at.y * px));
        plot->m_active = 1;
        return plot;
    }
    CRenderKomaGaiji* Gaiji(RECT pixels)
    {
        auto* font = static_cast<CKVFFont*>(reader->GetObject(kFont, 0));
        EXPECT_TRUE(manager.AddEmbeddedFont(font));
        reader->ReleaseObject(font);
        auto* koma = new CRenderKomaGaiji;
        EXPECT_NE(koma->SelectGaijiFont(static_cast<int>(kGaijiFace.size() * 2), kGaijiFace.c_str()), nullptr);
        koma->RestoreFont();
        koma->m_font.size = 20 * px;
        const RECT rect = Rect(pixels.left * px, pixels.top * px, pixels.right * px, pixels.bottom * px);
        auto* glyph = new TestGlyph(0, rect);
        glyph->SetCode(kGaijiCode);
        koma->CRenderContainer::AddItem(glyph);
        koma->m_layoutRect = rect;
        koma->m_active = 1;
        screen.Contents()->CRenderContainer::AddItem(koma);
        // The text box around a gaiji selects its text brush.
        textBrush.colour = 0xFF000000;
        manager.SelectBrush(&textBrush);
        return koma;
    }

    // One row as letters: K black, R red, G green, B blue, . white, ? anything else.
    std::string Colours(int y, int from, int to) const
    {
        std::string s;
        for (int x = from; x < to; ++x) {
            switch (Pixel(*page, x, y) | 0xFF000000) {
            case kBlack:
                s += 'K';
                break;
            case kRed:
                s += 'R';
                break;
            case kGreen:
                s += 'G';
                break;
            case kBlue:
                s += 'B';
                break;
            case 0xFFFFFFFF:
                s += '.';
                break;
            default:
                s += '?';
                break;
            }
        }
        return s;
    }
    std::string ColoursDown(int x, int from, int to) const
    {
        std::string s;
        for (int y = from; y < to; ++y)
            s += Colours(y, x, x + 1);
        return s;
    }

    ReaderTestBook book;
    std::unique_ptr<CKVFReader> reader;
    SRenderBrush textBrush;
    TestController controller;
    TestScreen screen;
    std::shared_ptr<gfx::Bitmap> page = White(120, 50);
};

TEST_F(PicturePixelTest, TurnedPicturesButtonStatesAndGaiji)
{
    Picture(ImageFlag::kTurn | ImageFlag::kStretch, Rect(5, 5, 15, 35));
    Picture(ImageFlag::kTurn | ImageFlag::kMirrorX | ImageFlag::kStretch, Rect(20, 5, 30, 35));
    CRenderButtonInfo normal;
    CRenderButtonInfo pressed;
    pressed.m_state = 2;
    Button(normal, Rect(40, 5, 70, 15));
    Button(pressed, Rect(40, 25, 70, 35));
    Gaiji(Rect(80, 10, 100, 30));
    CRenderKomaPlot* plot = InlinePicture(POINT{105, 5});
    screen.Contents()->Draw(0);
    const std::string path = std::string(KVF_TEST_OUTPUT_DIR) + "/pictures-buttons-gaiji.png";
    ASSERT_EQ(page->SavePng(path), gfx::Status::Ok) << path;

    // Turned clockwise the red third comes on top and the mark of its top rows on the right;
    // mirrored as well, the mark is on the left.
    EXPECT_EQ(Colours(5, 4, 16), ".RRRRRRRRKK.");
    EXPECT_EQ(Colours(5, 19, 31), ".KKRRRRRRRR.");
    EXPECT_EQ(ColoursDown(10, 4, 36), "." + std::string(10, 'R') + std::string(10, 'G') + std::string(10, 'B') + ".");
    // In vertical writing the plot turns its picture and stretches it over 10 x 30 pixels.
    EXPECT_EQ(plot->m_layoutRect, Rect(105 * px, 5 * px, 115 * px, 35 * px));
    EXPECT_EQ(Colours(5, 104, 116), ".RRRRRRRRKK.");
    EXPECT_EQ(ColoursDown(110, 4, 36), "." + std::string(10, 'R') + std::string(10, 'G') + std::string(10, 'B') + ".");
    // The normal picture whole, the pressed picture its green and blue thirds, each at its size.
    EXPECT_EQ(Colours(10, 39, 71), "." + std::string(10, 'R') + std::string(10, 'G') + std::string(10, 'B') + ".");
    EXPECT_EQ(Colours(30, 39, 71), "." + std::string(10, 'G') + std::string(10, 'B') + std::string(11, '.'));
    EXPECT_EQ(normal.m_shown, 1);
    // The gaiji square of the embedded face, inside its cell.
    int ink = 0;
    for (int y = 10; y < 30; ++y)
        for (int x = 80; x < 100; ++x)
            ink += !IsWhite(*page, x, y);
    EXPECT_GT(ink, 150);
    EXPECT_EQ(Colours(9, 78, 102), std::string(24, '.'));
    EXPECT_EQ(ColoursDown(79, 8, 32), std::string(24, '.'));
}

} // namespace
