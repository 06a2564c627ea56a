// The page slider as a window: the knob dragged under capture snaps to the track, its release
// gives the parent one notice, and the fill band ends under the knob.
#include "reader/CustomSliderCtrl.h"

#include "ReaderWindowTest.h"

namespace {

// Each test gets a new slider, 408 x 35 with the ID 2020, in an owner that records WM_NOTIFY. The
// knob's centre travels from x 14 to x 394, so 380 pixels stand for the whole range.
class CustomSliderCtrlTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_owner.Make(640, 60));
        ASSERT_TRUE(m_slider.Create(&m_owner, WS_VISIBLE, 2020, CRect(215, 8, 623, 43)));
        ASSERT_TRUE(m_slider.LoadBitmaps(322, 324, 326, 321, 321, 325));
    }
    void TearDown() override { m_slider.DestroyWindow(); }

    // A mouse message to the knob at a point given in slider coordinates.
    void Mouse(UINT message, UINT flags, int x)
    {
        // The knob's window moves during a drag, so the point is converted anew for each message;
        // a fixed knob coordinate would mean another place on the track after each move.
        POINT pt{x, 10};
        ::MapWindowPoints(m_slider, m_slider.Thumb(), &pt, 1);
        m_slider.Thumb().SendMessage(message, flags, MAKELPARAM(pt.x, pt.y));
    }
    int KnobCentre()
    {
        CRect knob;
        m_slider.Thumb().GetWindowRect(&knob);
        m_slider.ScreenToClient(&knob);
        // The window's left edge is not the knob's position: the offset leads to the centre, the
        // point the track reckons with.
        return knob.left + CSliderTrack::kKnobLeft;
    }

    RecordingOwner m_owner{{WM_NOTIFY}};
    CCustomSliderCtrl m_slider;
};

TEST_F(CustomSliderCtrlTest, DraggedKnobSnapsAndItsReleaseGivesOneNotice)
{
    for (BOOL ltr : {TRUE, FALSE}) {
        SCOPED_TRACE(ltr);
        // Taken leaves the records in place, so the notice of the first direction would be counted
        // again in the second.
        m_owner.m_recorded.clear();
        ltr ? m_slider.SetLeftToRight() : m_slider.SetRightToLeft();
        m_slider.SetRange(100);
        // Position 0 is at the left end when reading left to right and at the right end otherwise.
        // The second round follows a drag to 41, so it also shows the position back at 0.
        EXPECT_EQ(KnobCentre(), ltr ? 14 : 394);

        Mouse(WM_MOUSEMOVE, MK_LBUTTON, KnobCentre()); // the button held down starts a drag
        EXPECT_TRUE(m_slider.Thumb().IsDragging());
        EXPECT_EQ(CWnd::GetCapture(), &m_slider.Thumb());
        Mouse(WM_MOUSEMOVE, MK_LBUTTON, 900); // beyond the right end
        EXPECT_EQ(KnobCentre(), 394);
        EXPECT_EQ(m_slider.GetPos(), ltr ? 100 : 0);
        Mouse(WM_MOUSEMOVE, MK_LBUTTON, -300); // beyond the left end
        EXPECT_EQ(KnobCentre(), 14);
        EXPECT_EQ(m_slider.GetPos(), ltr ? 0 : 100);
        Mouse(WM_MOUSEMOVE, MK_LBUTTON, 171);
        const int pos = m_slider.GetPos();
        // 171 is 157 pixels from the left end; 157 / 380 of 100 is 41.3, so 41, and counted from
        // the right 58.7, so 59.
        EXPECT_EQ(pos, ltr ? 41 : 59);
        // The position changes throughout the drag, but the parent hears nothing before the
        // release.
        EXPECT_TRUE(m_owner.Taken(WM_NOTIFY).empty());

        Mouse(WM_LBUTTONUP, 0, 171);
        EXPECT_FALSE(m_slider.Thumb().IsDragging());
        EXPECT_EQ(CWnd::GetCapture(), nullptr);
        std::vector<RecordedMessage> notices = m_owner.Taken(WM_NOTIFY);
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_EQ(notices[0].wParam, 2020u);
        const NMHDR* header = reinterpret_cast<const NMHDR*>(notices[0].lParam);
        EXPECT_EQ(header->hwndFrom, m_slider.m_hWnd);
        EXPECT_EQ(header->idFrom, 2020u);
        EXPECT_EQ(header->code, kSliderReleased);
        // The position the notice reports stands where the knob rests.
        EXPECT_EQ(m_slider.Track().XToPosition(KnobCentre()), pos);
        Mouse(WM_LBUTTONUP, 0, 171); // a release without a drag says nothing
        EXPECT_EQ(m_owner.Taken(WM_NOTIFY).size(), 1u);
    }
}

TEST_F(CustomSliderCtrlTest, MoveWithoutTheButtonDoesNotDragAndBadValuesAreIgnored)
{
    m_slider.SetRange(100);
    m_slider.SetPos(30);
    Mouse(WM_MOUSEMOVE, 0, 300);
    EXPECT_FALSE(m_slider.Thumb().IsDragging());
    EXPECT_EQ(m_slider.GetPos(), 30);
    // A range of 0 and positions outside 0 to 100 must leave both values as they were.
    m_slider.SetRange(0);
    m_slider.SetPos(101);
    m_slider.SetPos(-1);
    EXPECT_EQ(m_slider.GetRange(), 100);
    EXPECT_EQ(m_slider.GetPos(), 30);
    // 30 of 100 over 380 pixels is 114.
    EXPECT_EQ(KnobCentre(), 14 + 114);
}

TEST_F(CustomSliderCtrlTest, FillBandEndsUnderTheKnob)
{
    for (BOOL ltr : {TRUE, FALSE}) {
        SCOPED_TRACE(ltr);
        ltr ? m_slider.SetLeftToRight() : m_slider.SetRightToLeft();
        m_slider.SetRange(100);
        m_slider.SetPos(40);
        // Lets the slider paint the new position before its picture is taken.
        PumpFor(20);
        std::unique_ptr<gfx::Bitmap> picture = CaptureWindowPicture(m_slider);
        ASSERT_NE(picture, nullptr);
        const int knob = KnobCentre();
        auto at = [&](int x) {
            gfx::ARGB c = 0;
            picture->GetPixel(x, 28, &c);
            return c & 0xFFFFFF;
        };
        // Twenty pixels either side of the centre avoid the knob's own picture. At 40 the centre
        // is at 166 left to right, so 146 is filled and 186 empty; right to left it is at 242,
        // with 262 filled and 222 empty.
        const int filled = ltr ? knob - 20 : knob + 20;
        const int empty = ltr ? knob + 20 : knob - 20;
        EXPECT_GT(gfx::redOf(at(filled)), 180) << "the band is filled before the knob";
        EXPECT_LT(gfx::redOf(at(empty)), 80) << "and empty after it";
        SavePicture(m_owner, ltr ? "slider-40-ltr" : "slider-40-rtl");
        m_slider.EnableWindow(FALSE);
        PumpFor(20);
        SavePicture(m_owner, ltr ? "slider-disabled-ltr" : "slider-disabled-rtl");
        // Both directions use the same slider, so it is enabled again for the next round.
        m_slider.EnableWindow(TRUE);
    }
}

} // namespace
