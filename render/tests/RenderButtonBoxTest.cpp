// Buttons: the picture button's state pictures, and the button record's parts, bounds, hit
// test, commands and links.
#include "render/RenderButtonBox.h"

#include "bookfile/KVFButton.h"
#include "bookfile/KVFTagCodes.h"
#include "render/RenderButtonInfo.h"
#include "render/RenderImage.h"
#include "render/tests/PictureBoxFixture.h"

using namespace picture_book;

namespace {

// Checks picture buttons and the records that tie a button's parts together, using three buttons
// written into a small book. Load reads one of them into a box and places it on the screen; the
// tests then link box and record by hand, in both directions, before they draw, hit or destroy
// them. A record holds the state, 0 for normal, 1 for focused and 2 for pressed, and the box picks
// its picture by it. What was drawn is read back from the recorded calls.
constexpr DWORD kButton = 30; // normal: the whole picture, pressed: the second, with one command
constexpr DWORD kBrokenButton = 31; // its focused picture names an object that is not there
constexpr DWORD kOddButton = 32; // its normal picture names an object that is no picture

class ButtonTest : public PictureBoxTest {
protected:
    void AddObjects(ReaderTestBook& pictures) override
    {
        ObjectWriter button(kButton, KVF_TYPE_BUTTON);
        // A picture link and a command belong to the state whose open and close tags surround
        // them. States without such a section are left out here on purpose of the later checks:
        // they have neither picture nor commands.
        button.Tag(ButtonStateOpenCode(0))
            .Tag(KVF_TAG_LINK, kWhole)
            .Tag(KVF_TAG_COMMAND_CLOSE_POPUP)
            .Tag(ButtonStateCloseCode(0));
        button.Tag(ButtonStateOpenCode(2)).Tag(KVF_TAG_LINK, kSecond).Tag(ButtonStateCloseCode(2));
        ObjectWriter broken(kBrokenButton, KVF_TYPE_BUTTON);
        broken.Tag(ButtonStateOpenCode(0)).Tag(KVF_TAG_LINK, kWhole).Tag(ButtonStateCloseCode(0));
        broken.Tag(ButtonStateOpenCode(1)).Tag(KVF_TAG_LINK, 99).Tag(ButtonStateCloseCode(1));
        ObjectWriter odd(kOddButton, KVF_TYPE_BUTTON);
        odd.Tag(ButtonStateOpenCode(0)).Tag(KVF_TAG_LINK, kNotAnImage).Tag(ButtonStateCloseCode(0));
        pictures.Add(button).Add(broken).Add(odd);
    }

    CRenderButtonBox* Load(DWORD buttonId, BOOL* loaded = nullptr)
    {
        auto* box = new CRenderButtonBox;
        auto* button = static_cast<CKVFButton*>(reader->GetObject(buttonId, 0));
        auto object = BlockObject(0x12, WritingDirection::kHorizontal);
        const BOOL result = box->LoadButton(object.get(), button, GetTextScale(), nullptr);
        if (loaded)
            *loaded = result;
        // The object is given back before the box is used, so the box must not depend on the
        // button object after loading. The box is placed even when loading failed, so that its
        // placeholder can be drawn.
        reader->ReleaseObject(button);
        return PlaceBox(box);
    }
    std::string DrawnPicture(CRenderButtonBox* box, DWORD flags = 0)
    {
        // Drops the lines of earlier calls, so that the search below sees only this draw. The
        // first image or outline line is returned, or an empty string when neither was drawn.
        manager.Take();
        box->Draw(flags);
        for (const std::string& call : manager.Take())
            if (call.rfind("DrawImage", 0) == 0 || call.rfind("DrawRect", 0) == 0)
                return call;
        return {};
    }
};

TEST_F(ButtonTest, BoxShowsThePictureOfItsStateOrTheNormalOne)
{
    CRenderButtonBox* box = Load(kButton);
    ASSERT_NE(box->m_pictures[0], nullptr);
    EXPECT_EQ(box->m_pictures[1], nullptr);
    ASSERT_NE(box->m_pictures[2], nullptr);
    CRenderButtonInfo record;
    // Both directions of the link are needed: the box reads its state through m_record, and the
    // record finds its parts through the list.
    record.m_parts.AddTail(box);
    box->m_record = &record;

    EXPECT_EQ(DrawnPicture(box, DrawFlag::kMeasureOnly), "");
    EXPECT_EQ(record.m_shown, 0) << "a measuring pass does not show the button";
    // States 1 and 3 have no picture and fall back to the normal one, 30 wide; state 2 has its
    // own, 20 wide.
    const struct {
        int state;
        const char* call;
    } cases[] = {{0, "DrawImage 10 20 30 10 0"},
                 {1, "DrawImage 10 20 30 10 0"},
                 {2, "DrawImage 10 20 20 10 0"},
                 {3, "DrawImage 10 20 30 10 0"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        record.m_state = c.state;
        EXPECT_EQ(DrawnPicture(box), c.call);
    }
    // Four draws leave 1 here, so this is a mark and not a count.
    EXPECT_EQ(record.m_shown, 1);

    // Turning applies to every picture once.
    box->SetImageFlags(ImageFlag::kTurn | ImageFlag::kStretch);
    box->SetImageFlags(ImageFlag::kTurn | ImageFlag::kStretch);
    // The normal picture of 30 by 10 is now 10 wide. Had the second call turned it again, the
    // width would be back at 30.
    EXPECT_EQ(box->m_pictures[0]->naturalWidth, 10);
    EXPECT_EQ(box->m_pictures[2]->naturalWidth, 10);
    EXPECT_EQ(box->m_pictures[2]->naturalHeight, 20);
}

TEST_F(ButtonTest, PictureThatCannotLoadEmptiesTheBoxAndOtherObjectsAreSkipped)
{
    BOOL loaded = TRUE;
    CRenderButtonBox* broken = Load(kBrokenButton, &loaded);
    EXPECT_FALSE(loaded);
    // The normal picture could be loaded but is dropped with the rest: one failure empties the
    // whole box.
    for (SRenderImage* picture : broken->m_pictures)
        EXPECT_EQ(picture, nullptr);
    EXPECT_EQ(DrawnPicture(broken), "DrawRect 10 20 100 50 0") << "the placeholder outline";

    CRenderButtonBox* odd = Load(kOddButton, &loaded);
    // An object that exists but is no picture is passed over without making the load fail.
    EXPECT_TRUE(loaded);
    EXPECT_EQ(odd->m_pictures[0], nullptr);
    broken->ReleaseContent();
    // A second release must do no harm to a box that is already empty.
    broken->ReleaseContent();
}

TEST_F(ButtonTest, BoundsAreTheFirstLineInflatedUnlessAPictureButton)
{
    CRenderButtonInfo empty;
    // Without parts an empty rectangle is inflated by 14400 on each side.
    EXPECT_EQ(empty.GetButtonBounds(), Rect(-14400, -14400, 14400, 14400));

    const struct {
        WORD direction;
        RECT parts[3];
        RECT bounds;
    } cases[] = {
        {WritingDirection::kHorizontal,
         {Rect(100, 0, 200, 300), Rect(200, 0, 300, 300), Rect(0, 400, 100, 700)},
         Rect(100 - 14400, -14400, 300 + 14400, 300 + 14400)},
        {WritingDirection::kVertical,
         {Rect(500, 0, 800, 100), Rect(500, 100, 800, 200), Rect(100, 0, 400, 100)},
         Rect(500 - 14400, -14400, 800 + 14400, 200 + 14400)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.direction);
        CRenderButtonInfo record;
        record.m_direction = c.direction;
        // Declared after the record, so the glyphs are destroyed first and can still unlink
        // themselves from it.
        std::vector<std::unique_ptr<TestGlyph>> glyphs;
        for (const RECT& r : c.parts) {
            glyphs.push_back(std::make_unique<TestGlyph>(0, r));
            glyphs.back()->m_button = &record;
            record.m_parts.AddTail(glyphs.back().get());
        }
        // The first two parts share a line and join to 100..300 in the horizontal case; the third
        // lies on the next line and is left out. The margin of 14400 is added afterwards.
        EXPECT_EQ(record.GetButtonBounds(), c.bounds);
    }

    CRenderButtonBox* box = Load(kButton);
    CRenderButtonInfo picture;
    picture.m_parts.AddTail(box);
    box->m_record = &picture;
    EXPECT_EQ(picture.GetButtonBounds(), box->m_hitRect);
    EXPECT_EQ(picture.GetScreen(), &screen);
}

TEST_F(ButtonTest, HitTestAnswersOnlyForAShownButtonAndLeavingDropsTheState)
{
    CRenderBlock* panel = screen.Contents();
    auto* glyph = new TestGlyph(0, Rect(0, 0, 10 * px, 20 * px));
    // The container's own AddItem is named to go round the block's placement, so the glyph keeps
    // the rectangle given above.
    panel->CRenderContainer::AddItem(glyph);
    glyph->m_active = 1;
    CRenderButtonInfo record;
    record.m_parts.AddTail(glyph);
    glyph->m_button = &record;
    // The zoom is set before the region is built: 10 by 20 pixels become 20 by 40, so (19, 39) is
    // the last point inside and x = 20 is already outside.
    SetDisplayZoom(SRatio{2, 1});
    EXPECT_EQ(record.BuildHitRegion(), 1);
    record.m_state = 2;

    EXPECT_EQ(record.HitTestButton(POINT{5, 5}), nullptr) << "never drawn interactively";
    EXPECT_EQ(record.m_state, 2);
    record.m_shown = 1;
    EXPECT_EQ(record.HitTestButton(POINT{19, 39}), glyph) << "the region is in device pixels at the zoom";
    EXPECT_EQ(record.m_state, 2);
    EXPECT_EQ(record.HitTestButton(POINT{20, 5}), nullptr);
    // A miss on a shown button resets the pressed state, while the miss before it was shown left
    // the state at 2.
    EXPECT_EQ(record.m_state, 0);

    CRenderButtonInfo none;
    EXPECT_EQ(none.BuildHitRegion(), 0);
}

TEST_F(ButtonTest, CommandsBindTheButtonObjectOnlyWhileTheyRun)
{
    CRenderButtonInfo record;
    record.m_objectId = kNotAnImage;
    // The id names an object that is no button, so there is no command and nothing stays bound.
    EXPECT_EQ(record.GetFirstCommand(reader.get(), 0), nullptr);
    EXPECT_EQ(record.m_boundButton, nullptr);

    record.m_objectId = kButton;
    POSITION pos = record.GetFirstCommand(reader.get(), 0);
    ASSERT_NE(pos, nullptr);
    EXPECT_NE(record.m_boundButton, nullptr);
    tagKVFCmdParamSet* command = record.GetNextCommand(pos);
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->code, KVF_TAG_COMMAND_CLOSE_POPUP);
    // Fetching a command moves the position on; it is null after the only one.
    EXPECT_EQ(pos, nullptr);
    EXPECT_EQ(record.GetFirstCommand(reader.get(), 1), nullptr) << "the focused state has no commands";
    record.Unbind();
    EXPECT_EQ(record.m_boundReader, nullptr);
}

// A record and its parts unlink themselves from each other whichever goes first.
TEST_F(ButtonTest, LinksAreUndoneInEitherOrderOfDestruction)
{
    for (bool recordFirst : {true, false}) {
        SCOPED_TRACE(recordFirst ? "record first" : "parts first");
        auto* record = new CRenderButtonInfo;
        auto* glyph = new TestGlyph(0);
        CRenderButtonBox* box = Load(kButton);
        // The casts give the list one element type, since a glyph and a box share only their base
        // class here.
        for (CRenderParts* part : {static_cast<CRenderParts*>(glyph), static_cast<CRenderParts*>(box)})
            record->m_parts.AddTail(part);
        glyph->m_button = record;
        box->m_record = record;
        if (recordFirst) {
            delete record;
            // The record clears the pointers of its parts, so their own destruction later does not
            // reach into freed memory.
            EXPECT_EQ(glyph->m_button, nullptr);
            EXPECT_EQ(box->m_record, nullptr);
            delete glyph;
            screen.Contents()->RemoveItem(box);
        } else {
            delete glyph;
            EXPECT_EQ(record->GetLastPart(), box);
            // Removing the box from the screen destroys it, and that takes it off the record's
            // list.
            screen.Contents()->RemoveItem(box);
            EXPECT_EQ(record->GetFirstPart(), nullptr);
            // The box is gone by now and its pointer serves only as a value to look for; a part
            // not on the list gives 0.
            EXPECT_EQ(record->RemovePart(box), 0);
            delete record;
        }
    }
}

} // namespace
