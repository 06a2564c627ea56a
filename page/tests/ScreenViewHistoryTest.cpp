// The back history on builder books: its limit, Back right after opening, Back after jumps at the
// current percentage, Back through the return location, Back while a blocking sound plays, and
// taking over another controller's history.
#include "page/tests/ButtonBookFixtures.h"

#include "bookfile/KVFSound.h"
#include "bookfile/KVFTagCodes.h"
#include "page/RenderScreenAttr.h"

using namespace buttonbook;

namespace {

// Walks from the head, where PushHistory puts new entries, so the result reads newest first:
// pushing pages 1, 2, 3 gives {3, 2, 1}.
std::vector<DWORD> HistoryPages(const CScreenViewManager& c)
{
    std::vector<DWORD> out;
    for (POSITION pos = c.m_history.GetHeadPosition(); pos;)
        out.push_back(c.m_history.GetNext(pos)->location.pageId);
    return out;
}

// Page id 0 stands for a status without a page, which PushHistory skips. The two percentages are
// fixed because these tests compare page ids alone.
_SVMStatus StatusAt(DWORD page)
{
    _SVMStatus status{};
    status.location.pageId = page;
    status.normalPercentage = 100;
    status.zoomModePercentage = 150;
    return status;
}

} // namespace

TEST(ScreenViewHistoryTest, PushesKeepTheNewestFiftyAndSkipStatusesWithoutAPage)
{
    CScreenViewManager c;
    // One push more than the limit of 50: page 51 lands at the head and page 1 falls off the tail,
    // leaving 51 down to 2.
    for (DWORD page = 1; page <= 51; ++page)
        c.PushHistory(StatusAt(page));
    c.PushHistory(StatusAt(0));
    const std::vector<DWORD> pages = HistoryPages(c);
    ASSERT_EQ(pages.size(), 50u);
    EXPECT_EQ(pages.front(), 51u);
    EXPECT_EQ(pages.back(), 2u) << "the first status pushed is gone";

    // Switched off only after the list is full, so a push that still got through would show as
    // page 52 at the head.
    c.m_interactive = 0;
    c.PushHistory(StatusAt(52));
    EXPECT_EQ(c.m_history.GetHead()->location.pageId, 51u) << "a controller that is not interactive keeps none";
}

TEST(ScreenViewHistoryTest, TakingOverAHistoryPutsItsEntriesFirstInTheirOrder)
{
    CScreenViewManager mine, other;
    mine.PushHistory(StatusAt(10));
    other.PushHistory(StatusAt(1));
    other.PushHistory(StatusAt(2));
    // The entries move rather than being copied. The other list reads {2, 1} and this one {10}, so
    // the result is {2, 1, 10} and the source ends up empty.
    mine.TakeOverHistory(other.m_history);
    EXPECT_EQ(HistoryPages(mine), (std::vector<DWORD>{2, 1, 10}));
    EXPECT_TRUE(other.m_history.IsEmpty());
}

TEST(ScreenViewHistoryTest, BackRightAfterOpeningChangesNothing)
{
    ButtonBook book;
    book.PageWithButtons({});
    book.PageWithButtons({});
    Viewer viewer(book);
    CScreenViewManager& c = viewer.controller;
    ASSERT_TRUE(c.OpenBook(nullptr));
    const std::vector<DWORD> before = viewer.PairPages();
    const _SVMStatus status = c.m_status;
    // The count is compared with itself later instead of with a fixed number, because opening a
    // book may already leave an entry.
    const INT_PTR entries = c.m_history.GetCount();

    c.GoBack();
    EXPECT_EQ(viewer.PairPages(), before);
    EXPECT_TRUE(SameStatus(c.m_status, status));
    EXPECT_EQ(c.m_history.GetCount(), entries);
}

TEST(ScreenViewHistoryTest, BackAfterJumpsReturnsToThePairBeforeAtTheCurrentPercentage)
{
    ButtonBook book;
    for (int i = 0; i < 5; ++i)
        book.PageWithButtons({});
    Viewer viewer(book);
    CScreenViewManager& c = viewer.controller;
    ASSERT_TRUE(c.OpenBook(nullptr));
    const Bytes toThird = JumpParam(book.pages[2]);
    const Bytes toFifth = JumpParam(book.pages[4]);

    // DoJump answers -1 when it moved to another pair and 1 when the target is already on show.
    // The tests rely on this to know that a jump really happened.
    ASSERT_EQ(c.DoJump(toThird.data(), toThird.size()), -1);
    const std::vector<DWORD> third = viewer.PairPages();
    EXPECT_EQ(c.DoJump(toThird.data(), toThird.size()), 1) << "a jump to what is on show changes nothing";
    ASSERT_EQ(c.DoJump(toFifth.data(), toFifth.size()), -1);
    // The repeated jump to the third page in between must not count, so three calls give two
    // notifications and, below, two history entries.
    EXPECT_EQ(viewer.view.previousModeForgotten, 2);
    const INT_PTR entries = c.m_history.GetCount();
    ASSERT_EQ(entries, 2);

    // Zooming between the jump and Back makes the current percentage differ from the one in effect
    // at the jumps. Without that, the check on m_zoomPercent could not tell which of the two Back
    // used.
    c.ZoomIn();
    const SHORT zoomed = c.CurrentPercentage();
    ASSERT_NE(zoomed, 100);
    c.GoBack();
    EXPECT_EQ(viewer.PairPages(), third);
    EXPECT_EQ(c.m_history.GetCount(), entries - 1);
    ASSERT_NE(c.SecondScreen(), nullptr);
    EXPECT_EQ(c.SecondScreen()->m_attr->m_zoomPercent, zoomed) << "the entry's percentage is not applied";

    // The first Back took the count from 2 to 1. With a single entry left, this one has nothing
    // older to go to and the pair stays.
    c.GoBack();
    EXPECT_EQ(viewer.PairPages(), third) << "the oldest entry is never popped";
}

TEST(ScreenViewHistoryTest, BackFromAnotherPageTreeFollowsTheReturnLocationOnce)
{
    ButtonBook book;
    book.PageWithButtons({});
    book.PageWithButtons({});
    constexpr DWORD kOtherTree = 900;
    // This page belongs to a page tree of its own, listed by the object added below, so a jump to
    // it leaves the tree that the book opens with.
    const DWORD aside = book.PageWithButtons({}, kOtherTree);
    ObjectWriter tree(kOtherTree, KVF_TYPE_PAGE_TREE);
    tree.IdList(KVF_TAG_PAGE_LIST, {aside});
    book.book.Add(tree);
    Viewer viewer(book);
    CScreenViewManager& c = viewer.controller;
    ASSERT_TRUE(c.OpenBook(nullptr));
    const std::vector<DWORD> start = viewer.PairPages();

    ASSERT_TRUE(c.JumpToLocation(PageStart(aside)));
    // Leaving the opening tree records where to return to. At most one history entry may exist
    // here, so the Back below cannot succeed by popping an older entry and has to use the return
    // location.
    ASSERT_EQ(c.m_status.returnLocation.pageId, book.pages[0]);
    ASSERT_LE(c.m_history.GetCount(), 1);

    c.GoBack();
    EXPECT_EQ(viewer.PairPages(), start);
    // Following the return location clears it, so a further Back cannot use it again.
    EXPECT_EQ(c.m_status.returnLocation.pageId, 0u);
}

TEST(ScreenViewHistoryTest, BackWhileABlockingSoundPlaysOnlyStopsTheSound)
{
    ButtonBook book;
    book.PageWithButtons({});
    book.PageWithButtons({});
    const DWORD sound = book.Sound(30, false);
    Viewer viewer(book);
    CScreenViewManager& c = viewer.controller;
    ASSERT_TRUE(c.OpenBook(nullptr));
    const Bytes toSecond = JumpParam(book.pages[1]);
    // Moving away from the opening pair first gives Back somewhere to go. Otherwise an unchanged
    // pair at the end would prove nothing.
    ASSERT_EQ(c.DoJump(toSecond.data(), toSecond.size()), -1);
    const std::vector<DWORD> pair = viewer.PairPages();

    auto* object = static_cast<CKVFSound*>(viewer.reader->GetObject(sound, 0));
    ASSERT_NE(object, nullptr);
    ASSERT_TRUE(viewer.manager->PlaySoundObject(object, viewer.reader.get()));
    // Drops the reference obtained from GetObject. Playback goes on without it, as the next check
    // shows.
    viewer.reader->ReleaseObject(object);
    ASSERT_TRUE(viewer.manager->IsSoundPlaying(2));

    // TRUE means that something transient was ended and the request is used up. The pair therefore
    // stays, and only a second call, finding nothing to end, answers FALSE.
    EXPECT_TRUE(c.DismissTransient());
    EXPECT_FALSE(viewer.manager->IsSoundPlaying(0));
    EXPECT_EQ(viewer.PairPages(), pair);
    EXPECT_FALSE(c.DismissTransient()) << "nothing transient is left: Back itself runs next";
}
