// The page slider's track: positions and knob centres, snapping, the knob and the filled band.
#include "reader/SliderTrack.h"

#include <gtest/gtest.h>

namespace {

// The panel's slider: 408 pixels wide at the panel's x = 215; the track works in its own client
// coordinates, so any left edge must give the same results shifted.
CSliderTrack MakeTrack(int range, BOOL leftToRight, int left = 0)
{
    // The stops lie 14 pixels inside each edge, so the knob centre travels from left + 14 to left
    // + 394, a span of 380 pixels.
    CSliderTrack track;
    track.SetClient(left, 0, left + 408);
    track.SetLeftToRight(leftToRight);
    track.SetRange(range);
    return track;
}

TEST(SliderTrackTest, EveryPositionOfRange100RoundTripsThroughItsKnobCentre)
{
    for (BOOL ltr : {TRUE, FALSE}) {
        CSliderTrack track = MakeTrack(100, ltr);
        // 380 pixels over 100 positions. With more than one pixel per position, each position can
        // have a pixel of its own, which the round trip below depends on.
        EXPECT_FLOAT_EQ(track.Step(), 3.8f);
        for (int p = 0; p <= 100; ++p) {
            SCOPED_TRACE(testing::Message() << "ltr " << ltr << " position " << p);
            int x = track.PositionToX(p);
            EXPECT_GE(x, 14);
            EXPECT_LE(x, 408 - 14);
            EXPECT_EQ(track.XToPosition(x), p);
            // A knob dragged there rests on a pixel of the same position.
            EXPECT_EQ(track.XToPosition(track.SnapX(x)), p);
        }
    }
}

TEST(SliderTrackTest, FirstAndLastPositionsStandAtTheEndStops)
{
    // 379 and 381 lie on either side of the 380-pixel span, so a step is just above or just below
    // one pixel. The largest int has no exact float, the nearest being 2147483648, so rounding at
    // the far stop could overflow.
    for (int range : {1, 3, 7, 379, 381, 1000, 0x7FFFFFFF}) {
        for (BOOL ltr : {TRUE, FALSE}) {
            SCOPED_TRACE(testing::Message() << "range " << range << " ltr " << ltr);
            CSliderTrack track = MakeTrack(range, ltr, 215);
            // With the left edge at 215 the stops are 229 and 609; right to left swaps which of
            // them belongs to position 0.
            const int nearStop = ltr ? 215 + 14 : 215 + 408 - 14;
            const int farStop = ltr ? 215 + 408 - 14 : 215 + 14;
            EXPECT_EQ(track.PositionToX(0), nearStop);
            EXPECT_EQ(track.PositionToX(range), farStop);
            EXPECT_EQ(track.XToPosition(nearStop), 0);
            EXPECT_EQ(track.XToPosition(farStop), range);
            // The one before the last never passes the stop.
            int beforeLast = track.PositionToX(range - 1);
            // Equality is allowed because in a large range many positions share the stop's pixel.
            EXPECT_TRUE(ltr ? beforeLast <= farStop : beforeLast >= farStop) << beforeLast;
        }
    }
}

TEST(SliderTrackTest, XToPositionNeverLeavesTheRange)
{
    for (int range : {1, 7, 379, 381, 0x7FFFFFFF}) {
        for (BOOL ltr : {TRUE, FALSE}) {
            SCOPED_TRACE(testing::Message() << "range " << range << " ltr " << ltr);
            CSliderTrack track = MakeTrack(range, ltr);
            // Runs 60 pixels past both edges, as a captured mouse can report such coordinates
            // during a drag.
            for (int x = -60; x <= 408 + 60; ++x) {
                int p = track.XToPosition(x);
                ASSERT_GE(p, 0) << x;
                ASSERT_LE(p, range) << x;
                int snapped = track.SnapX(x);
                ASSERT_GE(snapped, 14) << x;
                ASSERT_LE(snapped, 408 - 14) << x;
            }
        }
    }
}

TEST(SliderTrackTest, DragsBeyondEitherEndSnapToTheStops)
{
    for (BOOL ltr : {TRUE, FALSE}) {
        SCOPED_TRACE(testing::Message() << "ltr " << ltr);
        CSliderTrack track = MakeTrack(100, ltr);
        EXPECT_EQ(track.SnapX(-500), 14);
        // Position 1 is centred at 14 + 3.8 = 17.8, so 15 is 1 pixel from the stop and 2.8 from
        // its neighbour.
        EXPECT_EQ(track.SnapX(15), 14); // nearer the stop than the next position's pixel
        EXPECT_EQ(track.SnapX(394), 394);
        EXPECT_EQ(track.SnapX(2000), 394);
        // Snapping works on pixels alone; the direction decides only which position the left stop
        // means, 0 or 100.
        EXPECT_EQ(track.XToPosition(track.SnapX(-500)), ltr ? 0 : 100);
        EXPECT_EQ(track.XToPosition(track.SnapX(2000)), ltr ? 100 : 0);
    }
}

TEST(SliderTrackTest, IgnoresRangesBelowOneAndPositionsOutsideTheRange)
{
    CSliderTrack track = MakeTrack(50, TRUE);
    ASSERT_TRUE(track.SetPos(20));
    // The last value is the most negative int, for which negating or subtracting one would
    // overflow. A refused range leaves the old range and position both in force.
    for (int bad : {0, -1, static_cast<int>(0x80000000)}) {
        EXPECT_FALSE(track.SetRange(bad));
        EXPECT_EQ(track.GetRange(), 50);
        EXPECT_EQ(track.GetPos(), 20);
    }
    for (int bad : {-1, 51}) {
        EXPECT_FALSE(track.SetPos(bad));
        EXPECT_EQ(track.GetPos(), 20);
    }
    EXPECT_TRUE(track.SetPos(50));
    // An accepted range puts the position back to 0, even though 50 would still fit into 60.
    // Changing the direction below does the same, so callers must set the position last.
    EXPECT_TRUE(track.SetRange(60));
    EXPECT_EQ(track.GetPos(), 0);
    track.SetPos(10);
    track.SetLeftToRight(FALSE);
    EXPECT_EQ(track.GetPos(), 0);
}

TEST(SliderTrackTest, KnobAndFillBandFollowThePosition)
{
    CSliderTrack ltr = MakeTrack(100, TRUE);
    ltr.SetPos(40);
    // 40 steps of 3.8 are 152 pixels from the stop, giving a centre of 166.
    EXPECT_EQ(ltr.PositionToX(40), 14 + 152);
    RECT knob = ltr.KnobRect(166);
    // The knob is 29 pixels wide around 166: 15 to the left, and 14 to the exclusive right edge.
    EXPECT_EQ(knob.left, 151);
    EXPECT_EQ(knob.right, 180);
    EXPECT_EQ(knob.bottom - knob.top, 23);
    RECT fill = ltr.FillRect();
    EXPECT_EQ(fill.left, 14);
    EXPECT_EQ(fill.right, 166);
    EXPECT_EQ(fill.top, 25);
    EXPECT_EQ(fill.bottom, 32);

    CSliderTrack rtl = MakeTrack(100, FALSE);
    rtl.SetPos(40);
    fill = rtl.FillRect();
    // Right to left, the band grows leftwards from the right stop, so it covers 242 to 394 and its
    // left edge is the knob's centre.
    EXPECT_EQ(fill.left, 394 - 152);
    EXPECT_EQ(fill.right, 394);
}

} // namespace
