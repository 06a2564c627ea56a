/*
 * Drives timed page controls by calling Draw directly with flag words, then checking the returned
 * status, the controls' fields and what the recording draw context, controller and screen were
 * told. Waits, sounds and moves are started by a plain draw, taken further with kContinue and
 * armed again by a reset pass; they keep their state between draws, so the order of calls within a
 * test matters. The sound setters are tested separately, against a small book that a second
 * fixture builds and installs as the global book reader.
 */
#include "RecordingDrawContext.h"
#include "RenderTreeFixtures.h"
#include "bookfile/KVFTagCodes.h"

#include "bookfile/KVFObject.h"
#include "bookfile/KVFReader.h"
#include "bookfile/tests/ReaderTestBook.h"
#include "render/RenderCanvas.h"
#include "render/RenderTimedControls.h"

#include <memory>

namespace {

// Both reset words share the bits 0xE0; this one adds 0x400 and the next adds 0x1000, which is how
// a control can tell the two passes apart.
constexpr DWORD kResetUnread = 0x4E0; // reset pass of a page not read before
constexpr DWORD kResetRead = 0x10E0; // reset pass of a page read before

// Gives each test a canvas inside a recording screen, with the context and controller installed as
// globals. Members are destroyed in reverse order, so the screen deletes its tree while the
// controller and the draw context still exist.
class TimedControlsTest : public RenderStateTest {
protected:
    void SetUp() override
    {
        // The base resets the render globals, so it has to run before the context and the
        // controller are installed.
        RenderStateTest::SetUp();
        SetDrawContext(&dc);
        SetReaderController(&controller);
        canvas = new CRenderCanvas();
        // The qualified call picks the plain container's AddItem and bypasses virtual dispatch, so
        // the canvas is simply listed as a child.
        screen.Contents()->CRenderContainer::AddItem(canvas);
        // The canvas starts at (100, 200) rather than at zero, so a control that forgets to add
        // the canvas origin gives a visibly wrong rect.
        canvas->m_layoutRect = Rect(100, 200, 300, 400);
    }

    template <typename T>
    T* Own(T* control)
    {
        // Sets the owner link without adding the control to the canvas's children. The caller
        // still has to delete the control or add it to the tree.
        control->m_owner = canvas;
        return control;
    }

    RecordingDrawContext dc;
    TestController controller;
    TestScreen screen;
    CRenderCanvas* canvas = nullptr;
};

} // namespace

TEST_F(TimedControlsTest, WaitFiresOnceHoldsAndIsReleased)
{
    CRenderCtrlWait* wait = Own(new CRenderCtrlWait(0, 30));
    std::unique_ptr<CRenderCtrlWait> holder(wait);
    wait->m_persistent = 1;

    EXPECT_EQ(wait->Draw(0), RenderStatus::kFull);
    EXPECT_EQ(wait->Draw(0), RenderStatus::kFull);
    // Take also empties the log, so each later check sees just the calls made since the previous
    // one.
    EXPECT_EQ(dc.Take(), (std::vector<std::string>{"ShowWaitSign 30"})) << "the sign shows once";
    EXPECT_EQ(controller.pending, wait);

    // kContinue stands for the end of the wait: the control lets drawing pass and disarms itself.
    EXPECT_EQ(wait->Draw(DrawFlag::kContinue), RenderStatus::kDone);
    EXPECT_EQ(wait->m_active, 0);
    EXPECT_EQ(screen.fired, (std::vector<CRenderControl*>{wait})) << "a persistent wait is listed by its screen";
    EXPECT_EQ(wait->Draw(0), RenderStatus::kDone) << "disarmed";

    // Both reset passes arm a persistent wait again; a page read before disarms the others.
    EXPECT_EQ(wait->Draw(kResetRead), RenderStatus::kDone);
    EXPECT_EQ(wait->m_active, 1);
    // Without m_persistent the two reset passes part ways: kResetRead leaves the wait disarmed,
    // kResetUnread arms it.
    wait->m_persistent = 0;
    wait->Draw(kResetRead);
    EXPECT_EQ(wait->m_active, 0);
    wait->Draw(kResetUnread);
    EXPECT_EQ(wait->m_active, 1);

    // The preceding reset left the wait armed, so this draw reaches the time-out answer instead of
    // the kDone of a disarmed control.
    wait->m_timeOut = 1;
    EXPECT_EQ(wait->Draw(DrawFlag::kFirstCoupledPass), RenderStatus::kWaitTimeOut);
    // A controller that is not interactive gets no stop from the wait, whatever its time.
    controller.interactive = FALSE;
    EXPECT_EQ(wait->Draw(0), RenderStatus::kDone);
}

TEST_F(TimedControlsTest, DestroyedArmedControlsLeaveNoPendingPointer)
{
    auto* wait = Own(new CRenderCtrlWait(0, 5));
    wait->Draw(0);
    ASSERT_EQ(controller.pending, wait);
    delete wait;
    // The controller clears its pointer just when both the kind kPendingTimed and the address
    // match, so this also shows under which kind the wait registered.
    EXPECT_EQ(controller.pending, nullptr);

    // Without a controller the destructor has no one to tell, and does not crash.
    auto* sound = new CRenderCtrlParagraphSound(0);
    // Armed by hand, so that the destructor runs with an active control while no controller is
    // set.
    sound->m_active = 1;
    SetReaderController(nullptr);
    delete sound;
}

TEST_F(TimedControlsTest, ParagraphSoundPlaysUntilItsParagraphEnd)
{
    // The sound and the paragraph end are separate controls that cooperate through the global
    // current sound control: the sound sets it, and the end takes it over and clears it.
    auto* sound = Own(new CRenderCtrlParagraphSound(0));
    std::unique_ptr<CRenderCtrlSound> soundHolder(sound);
    auto* end = Own(new CRenderCtrlEndP(0));
    std::unique_ptr<CRenderCtrlEndP> endHolder(end);
    sound->m_streamId = 77;
    sound->m_streamValue = 3;
    sound->m_repeatCount = 2;
    // No stream setter is called here, so the test sets both flags itself; SetSoundObject sets the
    // same two when it succeeds.
    sound->m_active = sound->m_ready = 1;

    EXPECT_EQ(sound->Draw(0), RenderStatus::kDone) << "drawing goes on to the paragraph end";
    // The fields after the path are the stream id 77, the stream value 3 and the repeat count 2.
    // The last one is 0 here and 1 in the next test, where m_noWait is set.
    EXPECT_EQ(dc.Take(), (std::vector<std::string>{"PlayBookSound book.kvf 77 3 2 0"}));
    EXPECT_EQ(GetCurrentSoundControl(), sound);
    EXPECT_EQ(controller.pending, sound);

    dc.soundPlaying = TRUE;
    // The paragraph end is what stops the page: while the context reports a playing sound it
    // answers kFull and remembers in m_waiting that it holds.
    EXPECT_EQ(end->Draw(0), RenderStatus::kFull);
    EXPECT_EQ(end->m_waiting, 1);
    EXPECT_EQ(GetCurrentSoundControl(), nullptr);

    // The sound ends: the next draw continues, the sound is released and the paragraph end
    // lets drawing pass.
    dc.soundPlaying = FALSE;
    EXPECT_EQ(sound->Draw(DrawFlag::kContinue), RenderStatus::kDone);
    EXPECT_EQ(sound->m_started, 0);
    // Continuing makes the sound current again, which lets the paragraph end find it in the next
    // draw and release it.
    EXPECT_EQ(GetCurrentSoundControl(), sound);
    EXPECT_EQ(end->Draw(DrawFlag::kContinue), RenderStatus::kDone);
    EXPECT_EQ(end->m_active, 0);
    EXPECT_EQ(GetCurrentSoundControl(), nullptr);
    // The screen lists the paragraph end but not the sound.
    EXPECT_EQ(screen.fired, (std::vector<CRenderControl*>{end}));

    sound->Draw(kResetUnread);
    end->Draw(kResetUnread);
    EXPECT_EQ(sound->m_active, 1);
    EXPECT_EQ(end->m_active, 1);
    EXPECT_EQ(end->m_waiting, 0);
}

TEST_F(TimedControlsTest, SoundObjectStopsDrawingUnlessItDoesNotWait)
{
    auto* sound = Own(new CRenderCtrlPutSound(0));
    std::unique_ptr<CRenderCtrlSound> holder(sound);
    sound->m_streamId = 9;
    sound->m_active = sound->m_ready = 1;
    EXPECT_EQ(sound->Draw(0), RenderStatus::kFull);
    EXPECT_EQ(sound->Draw(0), RenderStatus::kFull) << "still playing";
    // Two draws gave one play call: the second draw found the sound started and just kept holding.
    EXPECT_EQ(dc.Take().size(), 1u);
    EXPECT_EQ(sound->Draw(DrawFlag::kContinue), RenderStatus::kDone);

    sound->Draw(kResetRead);
    EXPECT_EQ(sound->m_active, 0) << "a page read before disarms it";
    sound->Draw(kResetUnread);
    sound->m_noWait = 1;
    EXPECT_EQ(sound->Draw(0), RenderStatus::kDone);
    EXPECT_EQ(sound->m_active, 0);
    EXPECT_EQ(dc.Take(), (std::vector<std::string>{"PlayBookSound book.kvf 9 0 0 1"}));

    sound->Draw(kResetUnread);
    // With m_noWait back at 0 a playing sound would answer kFull, so the kDone below can come just
    // from the failed play.
    sound->m_noWait = 0;
    dc.playSucceeds = FALSE;
    EXPECT_EQ(sound->Draw(0), RenderStatus::kDone) << "a sound that cannot play does not stop the page";
}

TEST_F(TimedControlsTest, SoundStopStopsEverySoundOnce)
{
    // Needs neither owner nor stream; the control disarms itself after its first draw, so the
    // second one adds no StopSound to the log.
    CRenderCtrlSoundStop stop(0);
    EXPECT_EQ(stop.Draw(0), RenderStatus::kDone);
    EXPECT_EQ(stop.Draw(0), RenderStatus::kDone);
    EXPECT_EQ(dc.Take(), (std::vector<std::string>{"StopSound 0 1"}));
    stop.Draw(kResetUnread);
    EXPECT_EQ(stop.m_active, 1);
}

TEST_F(TimedControlsTest, MoveStepsAcrossTheCanvas)
{
    auto* block = new CRenderBlock(BlockKind::kPlain);
    block->m_layoutRect = Rect(0, 0, 20, 10);
    canvas->CRenderContainer::AddItem(block);
    // Moves the block by 10 across and 20 down from the canvas origin. Both the block and the move
    // are added to the canvas, so the test deletes neither.
    auto* move = Own(new CRenderCtrlMoveObj(0, {0, 0}, {10, 20}));
    canvas->CRenderContainer::AddItem(move);
    move->m_block = block;
    move->SetStepCount(4);

    std::vector<LONG> lefts;
    // The first draw puts the block at the start of the path; the four kContinue draws that follow
    // each take one step, and the last of them still answers kFull.
    EXPECT_EQ(move->Draw(0), RenderStatus::kFull);
    lefts.push_back(block->m_layoutRect.left);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(move->Draw(DrawFlag::kContinue), RenderStatus::kFull);
        lefts.push_back(block->m_layoutRect.left);
    }
    EXPECT_EQ(lefts, (std::vector<LONG>{100, 102, 104, 106, 108})) << "steps of 10 / 4 truncated";
    // 20 / 4 = 5 leaves no remainder, so four steps reach 200 + 20 = 220, while the left edge ends
    // at 108 instead of 110.
    EXPECT_EQ(block->m_layoutRect.top, 220);
    EXPECT_EQ(block->m_active, 1);
    EXPECT_EQ(move->m_active, 0);
    EXPECT_EQ(controller.waitSigns.back(), -1);

    // The user ends the wait: a running move jumps to its last step.
    move->Draw(kResetUnread);
    move->Draw(0);
    move->Draw(DrawFlag::kContinue);
    EXPECT_EQ(block->m_layoutRect.left, 102);
    // With kByUser the move skips the steps between, but still ends on the stepped position 100 +
    // 4 * 2 = 108, not on the exact end 110.
    move->Draw(DrawFlag::kContinue | DrawFlag::kByUser);
    EXPECT_EQ(block->m_layoutRect.left, 108);
    EXPECT_EQ(move->m_active, 0);

    // A move without steps puts the block at its end without dividing by zero.
    move->Draw(kResetUnread);
    move->SetStepCount(0);
    EXPECT_EQ(move->Draw(0), RenderStatus::kDone);
    // With no steps there is no truncation: 100 + 10 = 110, and 200 + 20 = 220 for the top.
    EXPECT_EQ(block->m_layoutRect.left, 110);
    EXPECT_EQ(block->m_layoutRect.top, 220);
}

TEST_F(TimedControlsTest, SuppressedMoveShowsTheBlockAtItsEnd)
{
    canvas->m_attr.direction = WritingDirection::kVertical;
    auto* block = new CRenderBlock(BlockKind::kPlain);
    block->m_layoutRect = Rect(0, 0, 20, 10);
    canvas->CRenderContainer::AddItem(block);
    auto* move = Own(new CRenderCtrlMoveObj(0, {0, 0}, {30, 5}));
    canvas->CRenderContainer::AddItem(move);
    move->m_block = block;
    move->SetStepCount(3);
    move->Draw(kResetRead); // a page read before: not persistent, so suppressed
    EXPECT_EQ(move->m_suppressed, 1);
    // The move is armed by hand, so that the draw below meets an active but suppressed control.
    move->m_active = 1;
    EXPECT_EQ(move->Draw(0), RenderStatus::kDone);
    // The right edge is 300 - 30 = 270 and the left 270 - 20 = 250. The top tells whole distance
    // from steps: 200 + 5 = 205, where three steps of 5 / 3 = 1 would end at 203.
    EXPECT_EQ(block->m_layoutRect, Rect(250, 205, 270, 215)) << "vertical: from the right edge, the whole distance";
    EXPECT_EQ(block->m_active, 1);
    EXPECT_EQ(move->m_active, 0);
}

TEST_F(TimedControlsTest, ViewPointCentresAndClampsTheView)
{
    auto parent = std::make_unique<CRenderBlock>(BlockKind::kPlain, WritingDirection::kHorizontal);
    // The canvas gets a horizontal parent for this test. The block is local, so the old parent
    // must be put back before it is destroyed.
    canvas->m_parent = parent.get();
    canvas->m_attr.naturalWidth = 100; // the view
    canvas->m_attr.naturalHeight = 50;
    const RECT r = Rect(0, 0, 400, 300); // the canvas
    struct Case {
        LONG x, y;
        RECT want;
    } cases[] = {
        {200, 150, Rect(-150, -125, 250, 175)}, // centred
        {10, 10, Rect(0, 0, 400, 300)}, // clamped at the start
        {390, 290, Rect(-300, -250, 100, 50)}, // clamped at the end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        CRenderCtrlViewPoint view(0, c.x, c.y, r);
        view.m_owner = canvas;
        // Drawing moves the canvas itself, so each case starts from the full rect again.
        canvas->m_layoutRect = Rect(0, 0, 400, 300);
        const DWORD result = view.Draw(0);
        EXPECT_EQ(canvas->m_layoutRect, c.want);
        const bool same = c.want == r;
        // kStopped is added when the canvas did not move, which here happens in the case clamped
        // at the start.
        EXPECT_EQ(result, RenderStatus::kChainMember | (same ? RenderStatus::kStopped : 0u));
        EXPECT_EQ(view.m_active, 0);
        EXPECT_EQ(view.Draw(0), RenderStatus::kDone) << "disarmed";
    }
    canvas->m_parent = screen.contents;
}

TEST_F(TimedControlsTest, PopupOpensOnceAndRecentresAKeptBlock)
{
    CRenderBlock popup(BlockKind::kPopupWindow);
    popup.m_layoutRect = Rect(0, 0, 40, 20);
    controller.popupBlock = &popup;
    canvas->m_keepRect = TRUE;
    canvas->m_attr.naturalWidth = 100;
    canvas->m_attr.naturalHeight = 60;
    SetTextScalePercent(150);

    CRenderCtrlPopupWin control(0, 5, 6, 33);
    control.m_owner = canvas;
    // A draw with kNoPopup opens nothing and leaves the control armed, so the next plain draw can
    // still open the popup.
    EXPECT_EQ(control.Draw(DrawFlag::kNoPopup), RenderStatus::kDone);
    EXPECT_TRUE(controller.popups.empty());
    EXPECT_EQ(control.Draw(0), RenderStatus::kDone);
    ASSERT_EQ(controller.popups.size(), 1u);
    EXPECT_EQ(controller.popups[0].id, 33u);
    // Centred in the canvas's natural size: (100 - 40) / 2 = 30 and (60 - 20) / 2 = 20. The text
    // scale of 150 percent does not enter into these numbers.
    EXPECT_EQ(popup.m_layoutRect, Rect(30, 20, 70, 40));
    EXPECT_EQ(screen.fired, (std::vector<CRenderControl*>{&control}));
    control.Draw(0);
    EXPECT_EQ(controller.popups.size(), 1u) << "disarmed after opening";
}

namespace {

constexpr DWORD kSoundObjectId = 20;
constexpr DWORD kSoundDataId = 21;
constexpr DWORD kParagraphAtrId = 22;
constexpr DWORD kTextAtrId = 23;
constexpr WORD kMpegStream = 0x12;

// A book with a sound object, its sound data, a paragraph attribute naming the data and an
// object of another kind.
class SoundFromBookTest : public RenderStateTest {
protected:
    void SetUp() override
    {
        RenderStateTest::SetUp();
        ObjectWriter sound(kSoundObjectId, KVF_TYPE_SOUND);
        sound.Tag(KVF_TAG_DATA_OBJECT, kSoundDataId).Tag(KVF_TAG_SOUND_REPEAT, 3).Tag(KVF_TAG_SOUND_NO_WAIT, 0);
        ObjectWriter data(kSoundDataId, KVF_TYPE_SOUND_DATA);
        data.Stream(Bytes(64, 0x55), kMpegStream);
        ObjectWriter paragraph(kParagraphAtrId, KVF_TYPE_PARAGRAPH_ATR);
        paragraph.Tag(KVF_TAG_PARAGRAPH_SOUND_DATA, kSoundDataId);
        ObjectWriter other(kTextAtrId, KVF_TYPE_TEXT_ATR);
        book.Add(sound).Add(data).Add(paragraph).Add(other);
        reader = book.Open();
        SetBookReader(reader.get());
    }
    void TearDown() override
    {
        // The global reader is cleared before the members are destroyed, so it never points at a
        // closed reader.
        SetBookReader(nullptr);
        RenderStateTest::TearDown();
    }

    // Declared before the reader, so the book is destroyed after it.
    ReaderTestBook book;
    std::unique_ptr<CKVFReader> reader;
};

} // namespace

TEST_F(SoundFromBookTest, SettersTakeTheStreamFromTheRightObjects)
{
    CRenderCtrlPutSound fromObject(0);
    // Disarmed first, so that the check for 1 below proves that the setter arms the control.
    fromObject.m_active = 0;
    ASSERT_TRUE(fromObject.SetSoundObject(kSoundObjectId));
    // The setter follows the data tag from object 20 to object 21; repeat count and no-wait flag
    // come from the sound object's own tags.
    EXPECT_EQ(fromObject.m_streamId, kSoundDataId);
    // Just the low byte is compared with the stream's type; the test leaves the upper bits open.
    EXPECT_EQ(fromObject.m_streamValue & 0xFF, kMpegStream);
    EXPECT_EQ(fromObject.m_repeatCount, 3);
    EXPECT_EQ(fromObject.m_noWait, 0);
    EXPECT_EQ(fromObject.m_active, 1);
    EXPECT_EQ(fromObject.m_ready, 1);

    CRenderCtrlParagraphSound fromParagraph(0);
    ASSERT_TRUE(fromParagraph.SetParagraphAtr(kParagraphAtrId));
    EXPECT_EQ(fromParagraph.m_streamId, kSoundDataId);

    struct Case {
        const char* what;
        // The setters are reached through member pointers, so one loop can try each with an id of
        // the wrong type or an id that is not in the book.
        bool (CRenderCtrlSound::*set)(DWORD);
        DWORD id;
    } refused[] = {
        {"a sound object that is not one", &CRenderCtrlSound::SetSoundObject, kTextAtrId},
        {"a stream that is a sound object", &CRenderCtrlSound::SetSoundStream, kSoundObjectId},
        {"a paragraph attribute that is not one", &CRenderCtrlSound::SetParagraphAtr, kSoundDataId},
        {"a missing object", &CRenderCtrlSound::SetSoundStream, 99},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        CRenderCtrlPutSound sound(0);
        EXPECT_FALSE((sound.*c.set)(c.id));
        // A refused id must leave the control unready, so it never counts as having a stream.
        EXPECT_EQ(sound.m_ready, 0);
    }
}
