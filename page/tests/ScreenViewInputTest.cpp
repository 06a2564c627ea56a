// The controller's input on builder books laid out through the real reader, paginator and drawing
// manager: picking a quotation range with the mouse, the text of a range and of the screen on
// show, and the highlight of a search hit.
#include "page/ScreenViewManager.h"

#include "bookfile/KVFButton.h"
#include "bookfile/KVFTagCodes.h"
#include "bookfile/KVFTextFinder.h"
#include "bookfile/tests/ReaderTestBook.h"
#include "page/ContentsView.h"
#include "page/RenderScreen.h"
#include "page/tests/FakeEBookView.h"
#include "page/tests/PanePixels.h"
#include "page/tests/ScreenPairFixtures.h"
#include "platform/ByteOrder.h"
#include "platform/window/MessageBox.h"
#include "render/KVFBmpMemManager.h"
#include "render/RenderButtonInfo.h"
#include "render/RenderContainer.h"
#include "render/RenderState.h"
#include "render/RenderStatus.h"
#include "tests/support/MediaObjectWriter.h"
#include "tests/support/ObjectWriter.h"
#include "tests/support/PagedBookWriter.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Answers every message box at once and keeps what it showed.
struct BoxRecorder : CMessageBoxObserver {
    // Registers itself for its own lifetime, so a test declares one before the first click that
    // may open a box. The destructor leaves no observer set, rather than putting back an earlier
    // one.
    BoxRecorder() { SetMessageBoxObserver(this); }
    ~BoxRecorder() override { SetMessageBoxObserver(nullptr); }
    void OnMessageBoxOpened(const MessageBoxInfo& box) override
    {
        icons.push_back(box.Icon());
        // Closes the box from inside its own opening notification, so the code that opened it gets
        // IDOK without anyone having to press a button.
        EndMessageBox(IDOK);
    }
    std::vector<UINT> icons;
};

// The reader view as the search dialog uses it: seeding takes the picked text.
struct InputView : FakeEBookView {
    // Runs when a range is completed while the search dialog is open. Taking the text also clears
    // the controller's selection, so each completed range can be seeded once. The 256 units
    // include the terminator, which leaves room for 255 characters.
    BOOL SeedSearchText() override
    {
        std::u16string buffer(256, u'\0');
        if (activeController == nullptr || !activeController->TakeSelectionText(buffer.data(), 256))
            return FALSE;
        seeded.push_back(buffer.c_str());
        return TRUE;
    }
    std::vector<std::u16string> seeded;
};

// A book of text pages shown by a controller whose two page panes take the drawing manager's
// pictures, in a fake reader view whose modes the tests set.
struct InputViewer {
    // `more` adds objects that the pages name, knowing the pages' ids.
    explicit InputViewer(const std::vector<Bytes>& pageTexts,
                         const std::function<void(ReaderTestBook&, const std::vector<DWORD>&)>& more = {})
    {
        // The order matters: the pages are written first so that their ids exist, then the
        // callback adds objects that refer to them, and only then is the book finished and opened.
        for (const Bytes& text : pageTexts)
            pages.push_back(writer.Page({writer.TextBlock(text)}));
        if (more)
            more(book, pages);
        writer.Finish();
        reader = book.Open();
        ResetRenderGlobals();
        // The first pane covers the right half, x from 600 to 1200, and the second the left half,
        // as right-to-left reading needs. Each is 600 by 800, the same size that Initialize
        // receives.
        firstPane.Create(0, RECT{600, 0, 1200, 800}, CContentsView::kRightSide, &view, 1);
        secondPane.Create(0, RECT{0, 0, 600, 800}, CContentsView::kLeftSide, &view, 2);
        manager = std::make_unique<CKVFBmpMemManager>(&view);
        // The manager gets plain pointers to panes that this struct owns. The destructor sets them
        // back to null before the members are destroyed.
        manager->m_panes[0] = &firstPane;
        manager->m_panes[1] = &secondPane;
        controller.Initialize(&view, reader.get(), manager.get(), SIZE{600, 800}, TRUE, &firstPane, &secondPane);
        // SeedSearchText reaches the controller through this pointer and answers FALSE while it is
        // null.
        view.activeController = &controller;
    }
    ~InputViewer()
    {
        // The controller is reset first, while the manager, the reader and the panes it was
        // initialized with still exist.
        controller.Reset();
        manager->m_panes[0] = manager->m_panes[1] = nullptr;
        ResetRenderGlobals();
    }

    // Steps forward until the pair satisfies `wanted`; false when the book ends first.
    template <typename Wanted>
    bool StepTo(Wanted wanted)
    {
        // The pair on show is tested before any step, so a match at the start moves nothing. The
        // limit of 20 pairs keeps a condition that never holds from looping on; it also ends in
        // false.
        for (int i = 0; i < 20; ++i) {
            if (wanted(controller.FirstScreen(), controller.SecondScreen()))
                return true;
            if (!controller.StepForward(controller.m_screens, controller.m_current))
                return false;
        }
        return false;
    }

    // The glyphs of a screen in reading order.
    static std::vector<CRenderCharactor*> Glyphs(CRenderScreen* screen)
    {
        // The pointers refer to glyphs of the given screen, so a list must be collected again once
        // the controller shows different screens. Items that are not glyphs are walked over but
        // left out, so indices count characters only.
        std::vector<CRenderCharactor*> out;
        SRenderWalk walk;
        screen->BeginItemWalk(walk);
        while (CRenderItem* item = screen->NextWalkItem(walk))
            if (CRenderCharactor* glyph = AsGlyph(item))
                out.push_back(glyph);
        return out;
    }

    // The pane pixel at the centre of an item's cell.
    POINT PixelOf(const CRenderWindow* item) const
    {
        // Hit rectangles are in layout units, and the factor num / (den * 7200) turns them into
        // pane pixels. With a zoom of 100/1, a cell from 7200 to 14400 has its centre at 10800,
        // which gives pixel 150. MulDiv keeps the product in 64 bits and rounds to the nearest
        // pixel.
        const RECT& r = item->m_hitRect;
        const SRatio& z = controller.m_displayZoom;
        return POINT{MulDiv((r.left + r.right) / 2, z.num, z.den * 7200),
                     MulDiv((r.top + r.bottom) / 2, z.num, z.den * 7200)};
    }

    // The pane that shows the first screen of the pair (right to left: the first pane).
    CContentsView* FirstScreenPane() { return &firstPane; }
    CContentsView* SecondScreenPane() { return &secondPane; }

    // Only the answer to the release is returned; the one to the press is dropped. MK_LBUTTON is
    // set for the press and not for the release, as Windows reports it, while `keys` carries
    // modifiers such as MK_CONTROL through both.
    BOOL Click(CContentsView* pane, const CRenderWindow* item, UINT keys = 0)
    {
        const POINT p = PixelOf(item);
        controller.OnMouse(pane, pane->GetSide(), WM_LBUTTONDOWN, keys | MK_LBUTTON, p);
        return controller.OnMouse(pane, pane->GetSide(), WM_LBUTTONUP, keys, p);
    }

    // The declaration order is also the lifetime order. The writer is built on the book's builder,
    // so the book comes first, and the controller comes last so that it is destroyed before the
    // manager, the reader and the panes it uses.
    ReaderTestBook book;
    PagedBookWriter writer{book.builder};
    std::vector<DWORD> pages;
    InputView view;
    CContentsView firstPane;
    CContentsView secondPane;
    std::unique_ptr<CKVFReader> reader;
    std::unique_ptr<CKVFBmpMemManager> manager;
    CScreenViewManager controller;
};

// Accepts null screens, because StepTo hands over whatever the pair holds, which may be less than
// two screens.
bool SamePage(CRenderScreen* a, CRenderScreen* b)
{
    return a != nullptr && b != nullptr && a->m_pageId == b->m_pageId && !(a->m_flags & RENDER_SCREEN_BLANK);
}

// Both screens have to be real pages here: a blank one has no glyphs that could be clicked.
bool TwoPages(CRenderScreen* a, CRenderScreen* b)
{
    return a != nullptr && b != nullptr && a->m_pageId != b->m_pageId && !(a->m_flags & RENDER_SCREEN_BLANK) &&
           !(b->m_flags & RENDER_SCREEN_BLANK);
}

// A marked glyph at the end of a range carries both bits, and an unmarked one carries neither, so
// the tests compare with the whole mask or with zero.
constexpr DWORD kHighlightBits = PartFlag::kHighlightEnd | PartFlag::kHighlightOff;

// Copies the picture row by row, so pixel (x, y) is at index y * width + x. The copy keeps the old
// state for comparison after the pane has been redrawn.
std::vector<gfx::ARGB> Pixels(const gfx::Bitmap& bitmap)
{
    std::vector<gfx::ARGB> out;
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x) {
            gfx::ARGB c = 0;
            bitmap.GetPixel(x, y, &c);
            out.push_back(c);
        }
    return out;
}

} // namespace

TEST(ScreenViewInputTest, QuotationRangeSpansTwoScreensOfOnePageAndStopsAtAnotherPage)
{
    // The first text is long enough to fill several screens, so one page can occupy both halves of
    // a pair. The short pages after it provide a pair made of two different pages.
    InputViewer v({Utf16Bytes(LongText(8)), Utf16Bytes(u"次の頁。"), Utf16Bytes(u"三つ目の頁。")});
    CScreenViewManager& c = v.controller;
    ASSERT_TRUE(c.OpenBook(nullptr));
    ASSERT_TRUE(v.StepTo(SamePage));
    // In this mode a plain click picks a range end; with the search dialog the click needs Ctrl as
    // well.
    v.view.quotationMode = TRUE;
    BoxRecorder boxes;

    const auto first = InputViewer::Glyphs(c.FirstScreen());
    const auto second = InputViewer::Glyphs(c.SecondScreen());
    ASSERT_GT(first.size(), 4u);
    ASSERT_GT(second.size(), 4u);

    // Start on the first screen, end on the second: one range of one page.
    EXPECT_TRUE(v.Click(v.FirstScreenPane(), first[3]));
    EXPECT_EQ(c.m_selectionStart, first[3]);
    EXPECT_EQ(c.m_selectionEnd, nullptr);
    // The page is remembered with the start because a range may run over several screens but not
    // over several pages. The refusal further down depends on it.
    EXPECT_EQ(c.m_selectionPage, c.FirstScreen()->m_pageId);
    EXPECT_EQ(v.firstPane.GetSelectionToolTip().GetText(&v.firstPane), u"終点を選択してください。");
    EXPECT_TRUE(v.Click(v.SecondScreenPane(), second[2]));
    EXPECT_EQ(c.m_selectionEnd, second[2]);
    EXPECT_TRUE(boxes.icons.empty());

    SRenderLocation range[2]{};
    const SRenderLocation* firstStart = c.FirstScreen()->GetStartLocation();
    ASSERT_TRUE(c.TakeSelectionRange(range));
    EXPECT_EQ(range[0].pageId, firstStart->pageId);
    // Offsets count bytes of the UTF-16 text. The start is the offset of the first picked
    // character itself, while the end is two bytes past the last one: if that character is at
    // offset 40, the range ends at 42.
    EXPECT_EQ(range[0].charOffset, first[3]->m_sourceId);
    // The range ends after its last character.
    EXPECT_EQ(range[1].charOffset, second[2]->m_sourceId + 2);
    // Taking the range also ends the selection: the start is forgotten and the highlight bits are
    // removed from the glyphs.
    EXPECT_EQ(c.m_selectionStart, nullptr);
    EXPECT_EQ(first[3]->m_partFlags & kHighlightBits, 0u);

    // A third click after a complete range starts a new one.
    EXPECT_TRUE(v.Click(v.FirstScreenPane(), first[1]));
    EXPECT_TRUE(v.Click(v.FirstScreenPane(), first[2]));
    EXPECT_TRUE(v.Click(v.SecondScreenPane(), second[0]));
    EXPECT_EQ(c.m_selectionStart, second[0]);
    EXPECT_EQ(c.m_selectionEnd, nullptr);
    // Starting anew has to unmark the whole earlier range, including glyphs on a different screen
    // from the new start.
    EXPECT_EQ(first[1]->m_partFlags & kHighlightBits, 0u);
    EXPECT_EQ(first[2]->m_partFlags & kHighlightBits, 0u);

    // An end on a screen of another page is refused with a warning; the start stays.
    c.ClearSelection();
    v.view.quotationMode = FALSE;
    ASSERT_TRUE(v.StepTo(TwoPages));
    v.view.quotationMode = TRUE;
    const auto before = InputViewer::Glyphs(c.FirstScreen());
    const auto after = InputViewer::Glyphs(c.SecondScreen());
    ASSERT_FALSE(before.empty());
    ASSERT_FALSE(after.empty());
    // The last glyph of one page and the first of the next are neighbours in reading order, so the
    // refusal can come only from the page change and not from the distance.
    EXPECT_TRUE(v.Click(v.FirstScreenPane(), before.back()));
    // The press on an item was used, so its release counts as used too (no page-edge turn).
    EXPECT_TRUE(v.Click(v.SecondScreenPane(), after.front()));
    // The list has been empty until now, so this also shows that exactly one box was opened.
    EXPECT_EQ(boxes.icons, (std::vector<UINT>{MB_ICONEXCLAMATION}));
    EXPECT_EQ(c.m_selectionStart, before.back());
    EXPECT_EQ(c.m_selectionEnd, nullptr);
    EXPECT_EQ(after.front()->m_partFlags & kHighlightBits, 0u);
    // Moving over the other page does not mark it either.
    c.OnMouse(v.SecondScreenPane(), 1, WM_MOUSEMOVE, 0, v.PixelOf(after[1]));
    EXPECT_EQ(after[1]->m_partFlags & kHighlightBits, 0u);
}

TEST(ScreenViewInputTest, SearchDialogPicksRangeEndsOnlyWithCtrl)
{
    // A book of one page shows its text on the second screen of the pair, so the glyphs and the
    // clicks below use that side.
    InputViewer v({Utf16Bytes(u"検索する本文です。")});
    CScreenViewManager& c = v.controller;
    ASSERT_TRUE(c.OpenBook(nullptr));
    v.view.searchOpen = TRUE;
    const auto glyphs = InputViewer::Glyphs(c.SecondScreen());
    ASSERT_GT(glyphs.size(), 3u);
    // Without Ctrl the click is reported as unused and leaves no start behind, even though it hits
    // a glyph.
    EXPECT_FALSE(v.Click(v.SecondScreenPane(), glyphs[0]));
    EXPECT_EQ(c.m_selectionStart, nullptr);
    EXPECT_TRUE(v.Click(v.SecondScreenPane(), glyphs[0], MK_CONTROL));
    EXPECT_EQ(c.m_selectionStart, glyphs[0]);
    // The second Ctrl click completes the range and seeds the dialog at once. Both ends are
    // included, so glyphs 0 to 2 give three characters. Taking the text is also what clears the
    // selection checked below.
    EXPECT_TRUE(v.Click(v.SecondScreenPane(), glyphs[2], MK_CONTROL));
    EXPECT_EQ(v.view.seeded, (std::vector<std::u16string>{u"検索す"}));
    EXPECT_EQ(c.m_selectionStart, nullptr);
}

TEST(ScreenViewInputTest, SelectionTextHonoursTheBufferBounds)
{
    InputViewer v({Utf16Bytes(LongText(8))});
    CScreenViewManager& c = v.controller;
    ASSERT_TRUE(c.OpenBook(nullptr));
    ASSERT_TRUE(v.StepTo(SamePage));
    v.view.quotationMode = TRUE;
    const auto first = InputViewer::Glyphs(c.FirstScreen());
    const auto second = InputViewer::Glyphs(c.SecondScreen());
    ASSERT_GT(first.size(), 10u);
    ASSERT_GT(second.size(), 2u);

    // Glyphs 2 to 6 make five characters, which is the number that the buffer sizes in the table
    // are built around.
    std::u16string within;
    for (size_t i = 2; i <= 6; ++i)
        within += first[i]->m_code;
    // The last two glyphs of the first screen followed by the first two of the second: the text
    // must continue over the screen boundary with nothing in between.
    std::u16string across;
    for (size_t i = first.size() - 2; i < first.size(); ++i)
        across += first[i]->m_code;
    across += second[0]->m_code;
    across += second[1]->m_code;

    // `count` is the buffer size passed in, in UTF-16 units and including the terminator. `text`
    // is what the buffer should hold afterwards.
    struct Case {
        const char* name;
        const CRenderCharactor* start;
        const CRenderCharactor* end;
        DWORD count;
        BOOL result;
        std::u16string text;
    };
    // The range has five characters, so a count of 6 just fits it with the terminator, 4 cuts it
    // to three characters, and 1 leaves an empty string that still counts as success. Only 0
    // fails, and then nothing may be written. The single glyph 4 is character 2 of `within`, which
    // starts at glyph 2.
    const Case cases[] = {
        {"whole range", first[2], first[6], 64, TRUE, within},
        {"picked backwards", first[6], first[2], 64, TRUE, within},
        {"one cell: only the terminator", first[2], first[6], 1, TRUE, u""},
        {"cut to count - 1", first[2], first[6], 4, TRUE, within.substr(0, 3)},
        {"exactly fits", first[2], first[6], 6, TRUE, within},
        {"no room at all", first[2], first[6], 0, FALSE, u"?"},
        {"one character", first[4], first[4], 8, TRUE, within.substr(2, 1)},
        {"on into the second screen", first[first.size() - 2], second[1], 64, TRUE, across},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_TRUE(v.Click(v.FirstScreenPane(), k.start));
        // Only the last case ends on the second screen, so comparing the pointer is enough to
        // choose the pane to click.
        const bool endOnSecond = k.end == second[1];
        EXPECT_TRUE(v.Click(endOnSecond ? v.SecondScreenPane() : v.FirstScreenPane(), k.end));
        // Filled with a character that the text does not contain, so cells that were not written
        // can be recognized. Its 70 units exceed the largest count, 64.
        std::u16string buffer(70, u'?');
        EXPECT_EQ(c.TakeSelectionText(buffer.data(), k.count), k.result);
        // With a count of 0 there is no terminator to stop at, so only the first unit is compared,
        // and it must still be the filler.
        EXPECT_EQ(k.count == 0 ? buffer.substr(0, 1) : std::u16string(buffer.c_str()), k.text);
        // The selection is cleared even when the text did not fit. The next case depends on this,
        // since its first click has to start a new range.
        EXPECT_EQ(c.m_selectionStart, nullptr);
    }
    // Nothing picked: nothing taken.
    std::u16string buffer(8, u'?');
    EXPECT_FALSE(c.TakeSelectionText(buffer.data(), 8));
}

TEST(ScreenViewInputTest, OneCharacterSearchHitIsHighlightedAlone)
{
    InputViewer v({Utf16Bytes(u"一二三四五六七八九十。")});
    CScreenViewManager& c = v.controller;
    ASSERT_TRUE(c.OpenBook(nullptr));
    CRenderScreen* screen = c.SecondScreen();
    const auto glyphs = InputViewer::Glyphs(screen);
    ASSERT_GT(glyphs.size(), 5u);
    gfx::Bitmap* picture = v.secondPane.GetPicture();
    ASSERT_NE(picture, nullptr);
    // Taken before the hit is selected, as the reference for finding out which pixels the
    // highlight changes.
    const std::vector<gfx::ARGB> plain = Pixels(*picture);

    // The hit is built from a glyph of the screen on show instead of by running a search. A
    // distance of 0 puts its last character on its first, so start and end become the same glyph.
    tagKVFFindPos hit{};
    screen->FillLocation(glyphs[3], &hit.location, false);
    hit.distance = 0;
    c.SelectFoundText(&hit);
    EXPECT_EQ(c.m_selectionStart, glyphs[3]);
    EXPECT_EQ(c.m_selectionEnd, glyphs[3]);
    EXPECT_EQ(glyphs[3]->m_partFlags & kHighlightBits, kHighlightBits);
    // The picture is fetched again because selecting the hit redraws the pane; the earlier pointer
    // is not relied on.
    picture = v.secondPane.GetPicture();
    ASSERT_NE(picture, nullptr);
    SaveForReader(*picture, "search-hit-one-character.png");

    // Every changed pixel lies in the hit's cell, and the cell did change.
    const std::vector<gfx::ARGB> marked = Pixels(*picture);
    ASSERT_EQ(marked.size(), plain.size());
    const SRatio& z = c.m_displayZoom;
    const RECT& cell = glyphs[3]->m_hitRect;
    // The same conversion as in PixelOf, applied to the edges of the cell instead of its centre.
    // The box is widened by one pixel on each side because the edges are rounded.
    const auto px = [&z](LONG v) { return MulDiv(v, z.num, z.den * 7200); };
    const int left = px(cell.left) - 1, right = px(cell.right) + 1, top = px(cell.top) - 1,
              bottom = px(cell.bottom) + 1;
    // Two counters are needed: `inside` fails the test when nothing was drawn at all, and
    // `outside` fails it when neighbouring glyphs were marked too.
    int inside = 0, outside = 0;
    for (int y = 0; y < picture->Height(); ++y)
        for (int x = 0; x < picture->Width(); ++x) {
            const size_t i = static_cast<size_t>(y) * picture->Width() + x;
            if (marked[i] == plain[i])
                continue;
            (x >= left && x <= right && y >= top && y <= bottom ? inside : outside) += 1;
        }
    EXPECT_GT(inside, 0);
    EXPECT_EQ(outside, 0);
}

TEST(ScreenViewInputTest, ScreenTextOfAVerticalPageWithRubyIsItsBaseText)
{
    // Two characters of ruby base with a reading of three, between plain text on both sides. The
    // reading must not appear in the screen text, which leaves 2 + 2 + 3 = 7 characters.
    const Bytes text = TagWriter()
                           .Chars(u"前文")
                           .Tag(KVF_TAG_RUBY_GROUP_BEGIN)
                           .Tag(KVF_TAG_RUBY_BEGIN)
                           .Tag(KVF_TAG_RUBY_BASE)
                           .Chars(u"漢字")
                           .Tag(KVF_TAG_RUBY_TEXT)
                           .Chars(u"かんじ")
                           .Tag(KVF_TAG_RUBY_END)
                           .Tag(KVF_TAG_RUBY_GROUP_END)
                           .Chars(u"後文。")
                           .bytes();
    InputViewer v({text});
    CScreenViewManager& c = v.controller;
    ASSERT_TRUE(c.OpenBook(nullptr));

    std::u16string buffer(32, u'?');
    ASSERT_TRUE(c.GetScreenText(buffer.data(), static_cast<DWORD>(buffer.size())));
    EXPECT_EQ(std::u16string(buffer.c_str()), u"前文漢字後文。");
    // Room for three characters and the terminator, so the cut falls in the middle of the ruby
    // base, which is not kept together.
    ASSERT_TRUE(c.GetScreenText(buffer.data(), 4));
    EXPECT_EQ(std::u16string(buffer.c_str()), u"前文漢");
    EXPECT_FALSE(c.GetScreenText(buffer.data(), 0));
    EXPECT_FALSE(c.GetScreenText(nullptr, 8));
}

TEST(ScreenViewInputTest, ClickOnTheButtonUnderTheMousePressesAndActivatesIt)
{
    // The same id names the button object and the tag in the page text, which is how the four
    // characters between the tags come to belong to the button.
    constexpr DWORD kButton = 500;
    // Activating the button jumps to the second page.
    const auto addButton = [](ReaderTestBook& book, const std::vector<DWORD>& pages) {
        ObjectWriter button(kButton, KVF_TYPE_BUTTON);
        // Each of the four states gets its opening and closing tag, but only the activated one
        // contains a command. Focusing or pressing the button therefore does not jump yet.
        for (int state = 0; state < 4; ++state) {
            button.Tag(ButtonStateOpenCode(state));
            if (state == KVF_BUTTON_ACTIVATED) {
                // The first four of the eight bytes hold the target page id in little-endian order
                // and the others stay zero. The id is known only after the pages are written,
                // which is why this runs as a callback.
                Bytes jump(8, 0);
                StoreLE32(jump.data(), pages[1]);
                button.Tag(KVF_TAG_COMMAND_JUMP, jump);
            }
            button.Tag(ButtonStateCloseCode(state));
        }
        book.Add(button);
    };
    const Bytes withButton = TagWriter()
                                 .Chars(u"本文。")
                                 .Tag(KVF_TAG_BUTTON_BEGIN, kButton)
                                 .Chars(u"釦を押す")
                                 .Tag(KVF_TAG_BUTTON_END)
                                 .Chars(u"。終")
                                 .bytes();
    InputViewer v({withButton, Utf16Bytes(u"次の頁。")}, addButton);
    CScreenViewManager& c = v.controller;
    ASSERT_TRUE(c.OpenBook(nullptr));
    CRenderScreen* screen = c.SecondScreen();
    const auto glyphs = InputViewer::Glyphs(screen);
    // Three characters before the button, four on it and two after make nine. Indices 3 to 6 are
    // on the button, so glyph 4 is well inside it and the last glyph is beside it.
    ASSERT_EQ(glyphs.size(), 9u);
    CRenderCharactor* onButton = glyphs[4];
    CRenderCharactor* beside = glyphs.back();
    ASSERT_NE(onButton->m_button, nullptr);
    ASSERT_EQ(beside->m_button, nullptr);
    CContentsView* pane = v.SecondScreenPane();

    // The mouse over it focuses it; the press and release go to it and are used.
    POINT cursor = v.PixelOf(onButton);
    ::ClientToScreen(pane->GetSafeHwnd(), &cursor);
    ::SetCursorPos(cursor.x, cursor.y);
    // The real cursor has just been moved to the same point, so the message and the cursor
    // position agree when the button under the mouse is looked for.
    c.OnMouse(pane, 1, WM_MOUSEMOVE, 0, v.PixelOf(onButton));
    ASSERT_EQ(c.m_focusButton, onButton->m_button);
    EXPECT_EQ(c.m_focusButton->m_state, KVF_BUTTON_FOCUSED);
    EXPECT_TRUE(c.OnMouse(pane, 1, WM_LBUTTONDOWN, MK_LBUTTON, v.PixelOf(onButton)));
    EXPECT_EQ(onButton->m_button->m_state, KVF_BUTTON_PRESSED);
    // The flag is set between a press on the button and its release; the release clears it and
    // activates the button.
    EXPECT_EQ(c.m_mouseFlag, 1u);
    EXPECT_TRUE(c.OnMouse(pane, 1, WM_LBUTTONUP, 0, v.PixelOf(onButton)));
    EXPECT_EQ(c.m_mouseFlag, 0u);
    ASSERT_NE(c.SecondScreen(), nullptr);
    // The jump may place the target page on either half of the pair, so both are accepted.
    EXPECT_TRUE(c.FirstScreen()->m_pageId == v.pages[1] || c.SecondScreen()->m_pageId == v.pages[1]);

    // With the keyboard focus on it, a click beside it drops the focus and is not used.
    c.CancelInteraction(TRUE);
    // The activation has moved to another page, so the page with the button has to be brought back
    // before it can get the keyboard focus.
    ASSERT_TRUE(c.JumpToLocation(SRenderLocation{v.pages[0], {}, 0, 0, 0, 0, 0, 0}));
    c.NextButton();
    // Mode 1 goes with focus given by the keyboard, and it returns to 0 when the click drops that
    // focus.
    ASSERT_EQ(c.m_mode, 1u);
    ASSERT_NE(c.m_focusButton, nullptr);
    // Kept separately because the controller's own pointer becomes null, while the state of the
    // button still has to be checked afterwards.
    CRenderButtonInfo* focused = c.m_focusButton;
    // The pair has changed since the first list was made, so the glyph is looked up again on the
    // screen now on show.
    beside = InputViewer::Glyphs(c.SecondScreen()).back();
    EXPECT_FALSE(c.OnMouse(pane, 1, WM_LBUTTONDOWN, MK_LBUTTON, v.PixelOf(beside)));
    EXPECT_EQ(c.m_focusButton, nullptr);
    EXPECT_EQ(c.m_mode, 0u);
    EXPECT_EQ(focused->m_state, KVF_BUTTON_NORMAL);
}
