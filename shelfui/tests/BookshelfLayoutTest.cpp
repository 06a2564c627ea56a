// The bookshelf window's window-free rules: the stored placement moved onto the desktop, the
// skinned border's hit codes, the children's places per layout mode, the frame's width on a
// layout change, the panels' menu rules, the main panel's visibility rules and its start kind.
#include "shelfui/EBManagementFrame.h"
#include "shelfui/EBManagementView.h"
#include "shelfui/MainPanel.h"
#include "shelfui/PanelMenus.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Plain numbers and rectangles go into the layout, menu and control rules, and the results come
// back as strings for comparison, without a window being opened. Turning a whole result into one
// string lets a single check cover each field and print the full difference when it fails.
// Rectangles, menus and main panel controls each have their own helper for this. The tests share
// no changing state and can run in any order. Most are tables in which neighbouring cases differ
// in few inputs, so a failing case points to the rule behind it.
std::string Text(const RECT& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

// The items as "id+" (enabled) or "id-" (greyed), in menu order.
std::string Items(const PanelMenu& menu)
{
    // Each entry ends with a space, so the expected strings do too. Order counts: the same items
    // in another order fail.
    std::string out;
    for (const SPanelMenuItem& item : menu)
        out += std::to_string(item.id) + (item.enabled ? "+ " : "- ");
    return out;
}

const RECT kDesktop{0, 0, 1280, 1024};

// A frame is shifted, not resized. Past the right edge, 1462 - 1280 = 182 is taken from both
// sides, so left 1000 becomes 818. The default frame is 462 by 636, hence left (1280 - 462) / 2 =
// 409 and top (1024 - 636) / 2 = 194.
TEST(BookshelfFrame, StoredPlacementMovesOntoTheDesktopKeepingItsSize)
{
    // The oversized case shows the order of steps: left and top are first brought to 0, giving
    // 0..1400 across, then the right edge is pulled back by 120, giving -120..1280. With the steps
    // swapped, the frame would end at 0,0 instead.
    const struct {
        const char* name;
        RECT stored;
        RECT expected;
    } cases[] = {
        {"inside", {100, 50, 562, 686}, {100, 50, 562, 686}},
        {"left -50", {-50, 10, 412, 646}, {0, 10, 462, 646}},
        {"top above", {10, -30, 472, 606}, {10, 0, 472, 636}},
        {"right past the desktop", {1000, 10, 1462, 646}, {818, 10, 1280, 646}},
        {"bottom past the desktop", {10, 600, 472, 1236}, {10, 388, 472, 1024}},
        {"larger than the desktop", {-20, -20, 1380, 1124}, {-120, -120, 1280, 1024}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WINDOWPLACEMENT placement{};
        placement.rcNormalPosition = c.stored;
        ClampPlacementToDesktop(&placement, kDesktop);
        EXPECT_EQ(Text(c.expected), Text(placement.rcNormalPosition));
    }
    // Nothing stored: the default frame, centred.
    EXPECT_EQ("409,194,871,830", Text(CenteredShelfFrameRect(kDesktop)));
}

TEST(BookshelfView, SkinFrameHitCodes)
{
    const SSkinFrameMetrics m{4, 4, 16, 16, 18, 19};
    // The skinned border is hit-tested inside the client area, so this has the size of the whole
    // default frame.
    const RECT client{0, 0, 462, 636};
    // Corners win over edges: (2,10) is still top left, while (3,300) on the same side is plain
    // left. The bottom right corner reaches inwards too, as (450,625) is 12 from the right and 11
    // from the bottom. Maximised, no sizing codes remain: (2,2) turns from a corner into the
    // system menu, and (200,3) from the top edge into the caption.
    const struct {
        POINT point;
        BOOL maximised;
        int code;
    } cases[] = {
        {{2, 2}, FALSE, HTTOPLEFT},         {{200, 3}, FALSE, HTTOP},      {{455, 1}, FALSE, HTTOPRIGHT},
        {{10, 634}, FALSE, HTBOTTOMLEFT},   {{200, 633}, FALSE, HTBOTTOM}, {{450, 635}, FALSE, HTBOTTOMRIGHT},
        {{2, 10}, FALSE, HTTOPLEFT},        {{3, 300}, FALSE, HTLEFT},     {{1, 630}, FALSE, HTBOTTOMLEFT},
        {{460, 12}, FALSE, HTTOPRIGHT},     {{459, 300}, FALSE, HTRIGHT},  {{460, 625}, FALSE, HTBOTTOMRIGHT},
        {{450, 625}, FALSE, HTBOTTOMRIGHT}, {{10, 10}, FALSE, HTSYSMENU},  {{100, 20}, FALSE, HTCAPTION},
        {{100, 24}, FALSE, HTCLIENT},       {{200, 300}, FALSE, HTCLIENT}, {{2, 2}, TRUE, HTSYSMENU},
        {{200, 3}, TRUE, HTCAPTION},        {{459, 300}, TRUE, HTCLIENT},  {{450, 635}, TRUE, HTCLIENT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.point.x) + "," + std::to_string(c.point.y) + (c.maximised ? " max" : ""));
        EXPECT_EQ(c.code, HitTestSkinFrame(c.point, client, m, c.maximised));
    }
}

TEST(BookshelfView, ChildrenStandPerLayoutMode)
{
    // 924 is twice the default width of 462, the frame that holds two panels side by side.
    const RECT client{0, 0, 924, 636};
    // In mode 0 the main panel takes the full width and the sub panel is empty. In the other modes
    // the main panel ends at 456, inside the left half. Mode 3 repeats it shifted by 462: 7
    // becomes 469 and 456 becomes 918. In modes 1 and 2 the sub panel starts at 455, one pixel
    // under the main panel's right edge.
    const struct {
        int mode;
        const char* main;
        const char* sub;
    } cases[] = {
        {0, "7,73,918,562", "0,0,0,0"},
        {1, "7,73,456,562", "455,108,918,527"},
        {2, "7,73,456,562", "455,98,918,562"},
        {3, "7,73,456,562", "469,73,918,562"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        const SShelfViewLayout layout = ComputeShelfViewLayout(c.mode, client, FALSE);
        EXPECT_EQ(c.main, Text(layout.mainPanel));
        EXPECT_EQ(c.sub, Text(layout.subPanel));
    }
    // The smart-shelf icon stands beside the card's icon only while the card shelf exists.
    EXPECT_EQ(19, ComputeShelfViewLayout(0, client, FALSE).smartIcon.x);
    // The card pushes the icon 100 pixels to the right, from 19 to 119, which leaves x 19 to the
    // disk and card icons.
    EXPECT_EQ(119, ComputeShelfViewLayout(0, client, TRUE).smartIcon.x);
    EXPECT_EQ(578, ComputeShelfViewLayout(0, client, TRUE).smartIcon.y);
    EXPECT_EQ(19, ComputeShelfViewLayout(0, client, TRUE).diskAndCardIcons.x);
}

TEST(BookshelfView, FrameWidthFollowsTheLayoutMode)
{
    // Going from mode 0 to another doubles the width, and going back halves it; top and bottom
    // stay. From 700..1162 the doubled frame would end at 1624, so it moves left to 356..1280. A
    // width of 700 doubles to 1400, is cut to the desktop's 1280 and starts at 0. Moves between
    // modes 1 to 3 and maximised frames change nothing.
    const struct {
        const char* name;
        RECT frame;
        int from, to;
        BOOL maximised;
        const char* expected;
    } cases[] = {
        {"widened in place", {100, 50, 562, 686}, 0, 2, FALSE, "100,50,1024,686"},
        {"near the right edge", {700, 50, 1162, 686}, 0, 1, FALSE, "356,50,1280,686"},
        {"wider than half the desktop", {10, 50, 710, 686}, 0, 3, FALSE, "0,50,1280,686"},
        {"between the sub panel's modes", {0, 0, 924, 636}, 2, 3, FALSE, "0,0,924,636"},
        {"narrowed", {100, 50, 1024, 686}, 2, 0, FALSE, "100,50,562,686"},
        {"narrowed from a negative left", {-40, 50, 884, 686}, 3, 0, FALSE, "0,50,462,686"},
        {"maximised widening", {0, 0, 1280, 1024}, 0, 2, TRUE, "0,0,1280,1024"},
        {"maximised narrowing", {0, 0, 1280, 1024}, 2, 0, TRUE, "0,0,1280,1024"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The fourth argument is the desktop width; height plays no part in the rule.
        EXPECT_EQ(c.expected, Text(FrameRectForLayoutChange(c.frame, c.from, c.to, 1280, c.maximised)));
    }
}

TEST(BookshelfPanels, BookRowMenuRules)
{
    SBookRowMenuState one{TRUE, 1, 0, FALSE, TRUE, FALSE, FALSE};
    EXPECT_EQ("3008+ 3009+ 3006+ 3007+ 3010+ 3011+ 3017+ ", Items(BookRowMenu(one)));
    // A copy with one field changed, so the greyed items can be laid to the selection count alone.
    // Here 3008, 3009 and 3017 go grey.
    SBookRowMenuState two = one;
    two.selectedCount = 2;
    EXPECT_EQ("3008- 3009- 3006+ 3007+ 3010+ 3011+ 3017- ", Items(BookRowMenu(two)));
    SBookRowMenuState details = one;
    // A layout mode other than 0 greys just 3009.
    details.layoutMode = 1;
    EXPECT_EQ("3008+ 3009- 3006+ 3007+ 3010+ 3011+ 3017+ ", Items(BookRowMenu(details)));

    // Item 123 is added at the end for these rows and is enabled only when the shelf can be
    // written to and today's is not there yet. A read-only shelf also greys 3007, 3010 and 3011
    // but leaves 3006.
    const struct {
        const char* name;
        BOOL readOnly;
        BOOL today;
        const char* expected;
    } scrapbook[] = {
        {"read-only card", TRUE, FALSE, "3008+ 3009+ 3006+ 3007- 3010- 3011- 3017- 123- "},
        {"PC disk without today's", FALSE, FALSE, "3008+ 3009+ 3006+ 3007+ 3010+ 3011+ 3017- 123+ "},
        {"PC disk with today's", FALSE, TRUE, "3008+ 3009+ 3006+ 3007+ 3010+ 3011+ 3017- 123- "},
    };
    for (const auto& c : scrapbook) {
        SCOPED_TRACE(c.name);
        // Filled by position, and several neighbours are BOOL, which is a plain int. A field
        // inserted in the middle would shift the values without a compile error.
        SBookRowMenuState s{TRUE, 1, 0, c.readOnly, FALSE, TRUE, c.today};
        EXPECT_EQ(c.expected, Items(BookRowMenu(s)));
    }
}

TEST(BookshelfPanels, CategoryAndOtherMenuRules)
{
    // A fixed group (New, Recently Read, a kana row) greys the four category edits.
    EXPECT_EQ("3012- 3017- 3013- 3014- 3015+ 3016- 3006+ 3007+ ", Items(CategoryRowMenu({FALSE, FALSE, 1, 4, FALSE})));
    // The same fixed group without books: 3015, 3006 and 3007 go grey as well, leaving nothing
    // enabled.
    EXPECT_EQ("3012- 3017- 3013- 3014- 3015- 3016- 3006- 3007- ", Items(CategoryRowMenu({FALSE, FALSE, 1, 0, FALSE})));
    // Numbered and unnumbered ("unclassified") user categories.
    EXPECT_EQ("3012+ 3017+ 3013+ 3014+ 3015+ 3016+ 3006+ 3007+ ", Items(CategoryRowMenu({TRUE, TRUE, 1, 2, FALSE})));
    // 3013 stays enabled even though the category has neither a number nor books.
    EXPECT_EQ("3012- 3017- 3013+ 3014- 3015- 3016- 3006- 3007- ", Items(CategoryRowMenu({TRUE, FALSE, 1, 0, FALSE})));
    // Two selected rows count as having books; a read-only shelf copies only.
    EXPECT_EQ("3012- 3017- 3013- 3014- 3015- 3016- 3006+ 3007- ", Items(CategoryRowMenu({TRUE, TRUE, 2, 0, TRUE})));

    EXPECT_EQ("3018+ ", Items(EmptyAreaMenu(FALSE, 0, FALSE)));
    // Greyed items stay in the menu, whereas 3019 in the next check appears only once the layout
    // mode is 1.
    EXPECT_EQ("3018- ", Items(EmptyAreaMenu(TRUE, 0, FALSE)));
    EXPECT_EQ("3018+ 3019- ", Items(EmptyAreaMenu(FALSE, 1, TRUE)));
    EXPECT_EQ("3006+ 3007- 3010- ", Items(SubPanelBookRowMenu(TRUE)));
    EXPECT_EQ("3015- 3006- 3007- ", Items(SubPanelCategoryRowMenu(0, 1, FALSE)));
    EXPECT_EQ("3015+ 3006+ 3007+ ", Items(SubPanelCategoryRowMenu(3, 1, FALSE)));
    EXPECT_EQ("3021+ 3022- ", Items(DropMenu(TRUE)));
    // One entry at a time, chosen by the flag, where the drop menu above lists both and greys one.
    EXPECT_EQ("3022+ ", Items(TransferMenu(TRUE)));
    EXPECT_EQ("3021+ ", Items(TransferMenu(FALSE)));
}

// The names follow a fixed order and the search time label comes last as a number, present even
// when it is 0.
std::string Shown(const SMainPanelControls& c)
{
    std::string out;
    auto add = [&out](const char* name, BOOL on) {
        if (on)
            out += std::string(name) + " ";
    };
    add("selector", c.shelfSelectorShown);
    add("selector-enabled", c.shelfSelectorEnabled);
    add("113", c.secondListButton);
    add("114", c.shelfListButton);
    add("disk", c.diskIcon);
    add("card", c.cardIcon);
    add("smart", c.smartIcon);
    add("smart-enabled", c.smartIconEnabled);
    add("count", c.countLabel);
    add("search", c.searchPanel);
    out += "time" + std::to_string(c.searchTimeLabel);
    return out;
}

TEST(BookshelfPanels, MainPanelControlsFollowKindModeShelfAndAttachedShelves)
{
    // More than one shelf entry enables the selector, but showing it is a separate flag: the
    // bookmark history hides it and still has it enabled. An attached card or device memory brings
    // button 114, even with a single entry. Mode 2 drops 113, and mode 3 drops 114 and the icons.
    // Shelf 1 swaps the card icon for the disk icon and disables the smart icon.
    const struct {
        const char* name;
        int kind, mode, shelf, entries;
        BOOL card, memory, deviceCard;
        const char* expected;
    } cases[] = {
        {"PC disk alone", 0, 0, 0, 1, FALSE, FALSE, FALSE, "selector 113 card smart smart-enabled count time0"},
        {"card attached", 0, 0, 0, 2, TRUE, FALSE, FALSE,
         "selector selector-enabled 113 114 card smart smart-enabled count time0"},
        {"card shown", 0, 0, 1, 2, TRUE, FALSE, FALSE, "selector selector-enabled 113 114 disk smart count time0"},
        {"device only", 4, 0, 0, 1, FALSE, TRUE, FALSE, "selector 113 114 card smart smart-enabled count time0"},
        {"categories beside", 0, 2, 0, 2, TRUE, FALSE, FALSE,
         "selector selector-enabled 114 card smart smart-enabled count time0"},
        {"other shelf beside", 0, 3, 0, 2, TRUE, TRUE, TRUE, "selector 113 count time0"},
        {"bookmark history", 8, 0, 0, 2, TRUE, TRUE, FALSE, "selector-enabled time0"},
        {"stored search", 7, 1, 0, 1, FALSE, FALSE, FALSE, "selector 113 card smart smart-enabled count search time-1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected,
                  Shown(MainPanelControls(c.kind, c.mode, c.shelf, c.entries, c.card, c.memory, c.deviceCard)));
    }
}

TEST(BookshelfPanels, StartViewKindFromTheStoredSortKey)
{
    // With nothing stored the key is ignored, even one such as 5.
    EXPECT_EQ(0, StartViewKind(FALSE, 5)); // first start
    EXPECT_EQ(0, StartViewKind(TRUE, 9));
    // 3 lies between 0 and the accepted 6 and 8 yet falls back to 0, so a plain upper limit would
    // not be enough.
    EXPECT_EQ(0, StartViewKind(TRUE, 3));
    EXPECT_EQ(6, StartViewKind(TRUE, 6));
    EXPECT_EQ(8, StartViewKind(TRUE, 8));
}

} // namespace
