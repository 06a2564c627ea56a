// Image boxes: loading a picture of the book, its flags, what it draws and where.
#include "render/RenderImageBox.h"

#include "render/KVFBmpMemManager.h"
#include "render/RenderImage.h"
#include "render/tests/PictureBoxFixture.h"

using namespace picture_book;

namespace {

// Loads image objects into boxes on a page and compares the recorded drawing calls with expected
// text. Place takes an object from the reader, loads it with the current text scale and puts the
// box on the page; DrawCalls then draws it and returns only the picture, outline and pen calls.
// State such as the text scale therefore has to be set before Place, while box fields and flags
// can be changed between the two. The final test needs no page and applies flags straight to an
// image record.
class ImageBoxTest : public PictureBoxTest {
protected:
    // A box loaded with the image object, placed at (10, 20)-(110, 70) pixels on the page.
    CRenderImageBox* Place(DWORD imageId, WORD ruleCode = 0x44, WORD direction = WritingDirection::kHorizontal)
    {
        auto* box = new CRenderImageBox;
        auto* image = static_cast<const CKVFImage*>(reader->GetObject(imageId, 0));
        auto object = BlockObject(ruleCode, direction);
        // Loading is expected to succeed even for a picture whose file is missing; that case shows
        // up as a null m_image, not as a failed call.
        EXPECT_TRUE(box->LoadImage(object.get(), image, GetTextScale(), nullptr));
        // The reader's object is given back as soon as the load is over, so the box must draw
        // without this reference.
        reader->ReleaseObject(const_cast<CKVFImage*>(image));
        return PlaceBox(box);
    }
    std::vector<std::string> DrawCalls(CRenderImageBox* box)
    {
        // Discards whatever loading and placing recorded, so that the result holds this draw
        // alone.
        manager.Take();
        box->Draw(0);
        std::vector<std::string> calls;
        for (const std::string& call : manager.Take())
            if (call.rfind("Draw", 0) == 0 || call.rfind("SelectPen", 0) == 0)
                calls.push_back(call);
        return calls;
    }
};

TEST_F(ImageBoxTest, EmptySourceAndNaturalSizeShowTheWholePictureAtItsPixelSize)
{
    CRenderImageBox* box = Place(kWhole);
    ASSERT_NE(box->m_image, nullptr);
    EXPECT_EQ(box->m_attr.ruleCode, 0x44);
    EXPECT_EQ(box->m_image->naturalWidth, 30);
    EXPECT_EQ(box->m_image->naturalHeight, 10);
    EXPECT_EQ(box->m_image->sourceRight, 30);
    EXPECT_EQ(box->m_image->sourceBottom, 10);
    // The box is 100 x 50, yet the picture keeps its own 30 x 10 at the box's top left corner.
    EXPECT_EQ(DrawCalls(box), (std::vector<std::string>{"DrawImage 10 20 30 10 0"}));
}

TEST_F(ImageBoxTest, PictureThatCannotLoadDrawsAnOutlineAndZeroWidthSourceDrawsNothing)
{
    CRenderImageBox* missing = Place(kMissingFile);
    EXPECT_EQ(missing->m_image, nullptr) << "no half-loaded record is kept";
    // The outline takes the whole box: 110 - 10 = 100 wide and 70 - 20 = 50 high.
    EXPECT_EQ(DrawCalls(missing), (std::vector<std::string>{"SelectPen ff000000 1 16", "DrawRect 10 20 100 50 0",
                                                            "SelectPen ff000000 1 16"}));

    CRenderImageBox* zero = Place(kZeroWidth);
    // Gives the box a visible frame, so an empty call list proves that the zero-width source
    // suppresses the frame too.
    zero->m_attr.frameWidth = px;
    zero->m_attr.frameColour = 0xFF000000;
    EXPECT_EQ(DrawCalls(zero), std::vector<std::string>{}) << "no picture, no outline and no frame";
}

// Without stretching the picture keeps its natural size: at the display zoom alone under rule
// 0x44, also scaled by the text scale under another rule; in vertical writing it sits at the
// right edge of the box.
TEST_F(ImageBoxTest, NaturalSizeFollowsTheRuleCodeAndVerticalPicturesSitRight)
{
    // At 2:1 the 30 x 10 picture becomes 60 x 20 under 0x22. In vertical writing its left edge is
    // the box's right edge less the width: 110 - 60 = 50, or 110 - 30 = 80 under 0x44.
    SetTextScale(SRatio{2, 1});
    const struct {
        WORD rule;
        WORD direction;
        const char* call;
    } cases[] = {
        {0x44, WritingDirection::kHorizontal, "DrawImage 10 20 30 10 0"},
        {0x22, WritingDirection::kHorizontal, "DrawImage 10 20 60 20 0"},
        {0x44, WritingDirection::kVertical, "DrawImage 80 20 30 10 0"},
        {0x22, WritingDirection::kVertical, "DrawImage 50 20 60 20 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "rule " << std::hex << c.rule << " direction " << c.direction);
        CRenderImageBox* box = Place(kWhole, c.rule, c.direction);
        EXPECT_EQ(DrawCalls(box), std::vector<std::string>{c.call});
    }
    CRenderImageBox* stretched = Place(kWhole);
    // Stretching ignores both the natural size and the text scale still in force: the picture
    // fills the 100 x 50 box.
    stretched->SetImageFlags(ImageFlag::kStretch);
    EXPECT_EQ(DrawCalls(stretched), std::vector<std::string>{"DrawImage 10 20 100 50 0"});
}

TEST_F(ImageBoxTest, InactiveBoxDrawsNothingInAnInteractiveView)
{
    CRenderImageBox* box = Place(kWhole);
    box->m_active = 0;
    EXPECT_TRUE(DrawCalls(box).empty());
    // The box stays inactive; only the view changes, which shows that m_active counts in
    // interactive views alone.
    controller.interactive = FALSE;
    EXPECT_EQ(DrawCalls(box).size(), 1u) << "a page picture draws every box";
}

// Turning a 300 x 100 picture a quarter clockwise swaps its natural size and maps its source
// rect; the same flags set again leave the picture as it is.
TEST(ImageFlags, TurnAndMirrorFollowThePictureOnce)
{
    // The source (10, 0)-(40, 10) turned clockwise gets left 100 - 10 = 90, right 100 - 0 = 100,
    // and its old x range 10-40 as top and bottom. Flag 0x2 mirrors x within 300: 300 - 40 = 260
    // to 300 - 10 = 290. Flag 0x4 mirrors y within 100, giving 90 to 100.
    const struct {
        UINT flags;
        LONG source[4];
        LONG natural[2];
    } cases[] = {
        {0x9, {0, 0, 100, 300}, {100, 300}},  {0x1, {90, 10, 100, 40}, {100, 300}},
        {0x2, {260, 0, 290, 10}, {300, 100}}, {0x4, {10, 90, 40, 100}, {300, 100}},
        {0x7, {0, 260, 10, 290}, {100, 300}}, {0x8, {10, 0, 40, 10}, {300, 100}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "flags " << c.flags);
        SRenderImage image;
        image.bitmap = CKVFBmpMemManager::CreateWhiteBitmap(300, 100);
        image.naturalWidth = 300;
        image.naturalHeight = 100;
        // Neither branch sets sourceTop, so the expected rects rely on a new record starting it at
        // 0.
        if (c.flags == 0x9) {
            image.sourceRight = 300;
            image.sourceBottom = 100;
        } else {
            image.sourceLeft = 10;
            image.sourceRight = 40;
            image.sourceBottom = 10;
        }
        // A second application that was not recognised would undo a mirror, taking 260-290 back to
        // 10-40, and would turn the bitmap again.
        for (int round = 0; round < 2; ++round) {
            ApplyImageFlags(image, c.flags);
            EXPECT_EQ((std::vector<LONG>{image.sourceLeft, image.sourceTop, image.sourceRight, image.sourceBottom}),
                      std::vector<LONG>(std::begin(c.source), std::end(c.source)));
            EXPECT_EQ((std::vector<LONG>{image.naturalWidth, image.naturalHeight}),
                      std::vector<LONG>(std::begin(c.natural), std::end(c.natural)));
            // The bitmap itself is turned, not just the numbers describing it; mirroring cannot be
            // seen in the width.
            EXPECT_EQ(image.bitmap->Width(), (c.flags & 1) ? 100 : 300);
        }
    }
}

} // namespace
