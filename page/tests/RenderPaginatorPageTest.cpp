// Whole pages of builder books paginated into screens: the chain of screens of a long page, what a
// screen that fills inside a block hands to the next, forced breaks at a target position, blank
// facing screens by spread code, and damaged pages that must end with an error in bounded time.
#include "page/tests/PaginatedPageFixtures.h"

#include "bookfile/KVFTagCodes.h"
#include "render/RenderContentsPanel.h"
#include "render/RenderKomaRuby.h"
#include "tests/support/BlockObjectWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#ifndef KVF_TEST_OUTPUT_DIR
// Used when the build passes no directory: the drawing test at the end then writes its PNG files
// to the current directory.
#define KVF_TEST_OUTPUT_DIR "."
#endif

namespace {

// Object ids shared by the books built here. The spread test numbers its extra pages from kPage +
// 1, so its five pages take 11 to 15 and stay clear of kBlock at 20.
constexpr DWORD kPage = 10;
constexpr DWORD kBlock = 20;
constexpr DWORD kText = 21;
constexpr DWORD kHeader = 30;
constexpr DWORD kFooter = 31;

// Text area tags of a page: height and width in book units.

std::u16string LongText(int paragraphs)
{
    // The sentence has 33 characters, which the tests below count on: twelve copies give 396
    // characters, and one copy is short enough for a single screen of the default text area.
    const std::u16string sentence = u"吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。";
    std::u16string text;
    for (int i = 0; i < paragraphs; ++i)
        text += sentence;
    return text;
}

class PaginatorPageTest : public PaginatedPageTest {
protected:
    // A page with one block holding one text, its text area width x height book units. Pages
    // made after the first share its block.
    void TextPage(const Bytes& stream, WORD width = 200, WORD height = 300, SHORT spread = 0, DWORD pageId = kPage)
    {
        // The first page has to be made with kPage, because that call also adds the block, header,
        // footer and text. A later page links the same block, so its stream argument is ignored
        // and it carries no header or footer tags. A spread of 0 writes no tag at all, which makes
        // it the case of a page without a spread code.
        ObjectWriter page(pageId, KVF_TYPE_PAGE);
        page.Tag(KVF_TAG_TEXT_HEIGHT, height).Tag(KVF_TAG_TEXT_WIDTH, width);
        if (pageId == kPage)
            page.Tag(KVF_TAG_ODD_HEADER, kHeader).Tag(KVF_TAG_ODD_FOOTER, kFooter);
        if (spread)
            page.Tag(KVF_TAG_SPREAD_CODE, static_cast<DWORD>(spread));
        book.Add(page.Stream(TagWriter().Tag(KVF_TAG_LINK, kBlock).bytes()));
        if (pageId != kPage)
            return;
        book.Add(ObjectWriter(kBlock, KVF_TYPE_BLOCK).Stream(BlockContentStream(kText)));
        book.Add(ObjectWriter(kHeader, KVF_TYPE_HEADER).Stream(TagWriter().Chars(u"柱").bytes()));
        book.Add(ObjectWriter(kFooter, KVF_TYPE_FOOTER).Stream(TagWriter().Chars(u"一").bytes()));
        book.Add(ObjectWriter(kText, KVF_TYPE_TEXT).Stream(stream));
    }

    // All objects have to be in the book before this call, since the reader is made from the book
    // as it stands. The reader is then set globally and given to the paginator before Prepare asks
    // for the page's attributes and elements.
    bool Open(DWORD pageId = kPage)
    {
        reader = book.Open();
        SetBookReader(reader.get());
        paginator.Init(reader.get(), &manager);
        return Prepare(pageId);
    }

    // The attribute record and the element list of the page, in place of the last ones.
    bool Prepare(DWORD pageId)
    {
        // Screens of the previous run are deleted here, so pointers taken from Screens() are dead
        // after the next Prepare. Tests that need a location across runs copy it by value first.
        CRenderPaginator::DeleteScreens(screens);
        CRenderPaginator::FreeElements(&head);
        if (attr)
            attr->Release();
        m_pageId = pageId;
        attr = paginator.CreateScreenAttr(pageId, 1, 100);
        if (!attr)
            return false;
        // This reference is the fixture's own and is given back by the Release above on the next
        // Prepare. If no record could be made, attr stays null and that Release is skipped.
        attr->AddRef();
        // A non-null list does not mean that the page was sound: damaged pages also get one, and
        // their fault shows in GetBuildError.
        head = paginator.BuildPageElements(pageId);
        return head != nullptr;
    }

    // The target is read and written: the matched location is handed back through it, so callers
    // pass a copy they can spare. The tests expect 1 as the result even for damaged pages.
    int Paginate(int32_t side = 0, SRenderLocation* target = nullptr, bool blankStart = true)
    {
        return paginator.PaginatePage(screens, nullptr, m_pageId, side, head, attr, target, blankStart);
    }

    // Copies the list into a vector so that a screen can be compared with its neighbours by index.
    // The pointers still belong to the list.
    std::vector<CRenderScreen*> Screens()
    {
        std::vector<CRenderScreen*> out;
        for (POSITION pos = screens.GetHeadPosition(); pos;)
            out.push_back(screens.GetNext(pos));
        return out;
    }

    // Joins the codes of the glyphs in the order Walk meets them, which lets a test compare whole
    // screens with the source text. A screen without a contents panel gives an empty string. Ruby
    // characters are not part of the result: the ruby tests compare it with the base text alone.
    static std::u16string Glyphs(CRenderScreen* screen)
    {
        std::u16string out;
        if (screen->m_contentsPanel)
            Walk(screen->m_contentsPanel, [&](CRenderItem* item) {
                if (CRenderCharactor* glyph = AsGlyph(item))
                    out += glyph->m_code;
            });
        return out;
    }

    DWORD m_pageId = kPage;
};

TEST_F(PaginatorPageTest, ALongPageBecomesAChainOfScreensCoveringItsTextOnce)
{
    const std::u16string text = LongText(12);
    TextPage(TagWriter().Chars(text).bytes());
    ASSERT_TRUE(Open());
    ASSERT_EQ(Paginate(), 1);
    const std::vector<CRenderScreen*> chain = Screens();
    // With fewer than three screens the loop would have no screen with a neighbour on both sides
    // to check.
    ASSERT_GT(chain.size(), 2u);
    std::u16string shown;
    for (size_t i = 0; i < chain.size(); ++i) {
        SCOPED_TRACE(i);
        CRenderScreen* screen = chain[i];
        // Pagination begins on side 0 here, so even positions in the chain are side 0 and odd ones
        // side 1.
        EXPECT_EQ(screen->m_side, static_cast<int32_t>(i % 2));
        EXPECT_EQ(screen->m_previousScreen, i ? chain[i - 1] : nullptr);
        EXPECT_EQ(screen->m_nextScreen, i + 1 < chain.size() ? chain[i + 1] : nullptr);
        shown += Glyphs(screen);
        // Each screen starts at the character after the previous screen's last.
        if (i > 0) {
            // Offsets count bytes, two for each character, and the end location is the offset of
            // the last character itself, not the one past it. If a screen's last character is at
            // offset 138, the next screen starts at 140; a difference of 4 would mean a lost
            // character, 0 a repeated one.
            EXPECT_EQ(screen->m_startLocation.charOffset, chain[i - 1]->m_endLocation.charOffset + 2);
        }
        EXPECT_EQ(screen->m_startLocation.pageId, kPage);
        EXPECT_EQ(screen->m_startLocation.textObjectId, kText);
        // The page's header and footer go with every screen.
        ASSERT_NE(chain[0]->m_oddHeader, nullptr);
        // Pointers are compared, not contents: the screens of one page refer to the same header
        // and footer panels.
        EXPECT_EQ(screen->m_oddHeader, chain[0]->m_oddHeader);
        EXPECT_EQ(screen->m_oddFooter, chain[0]->m_oddFooter);
    }
    EXPECT_EQ(shown, text);
    // For 396 characters the last one lies 2 * 395 = 790 bytes after the first.
    EXPECT_EQ(chain.back()->m_endLocation.charOffset, chain[0]->m_startLocation.charOffset + 2 * (text.size() - 1));
}

TEST_F(PaginatorPageTest, AScreenFullInsideABlockReopensItWithTheAttributesAndGroupsInForce)
{
    // A font size set before the break and an emphasis range open across it: the next screen
    // re-opens the block and the text, applies the size again and goes on inside the range.
    const std::u16string before = LongText(1);
    // The range is 198 characters long and starts after 33, so it covers glyphs 33 to 230 and is
    // still open at the breaks inside it. The three characters after it show that the range also
    // closes again.
    const std::u16string emphasised = LongText(6);
    const std::u16string after = u"おわり";
    TextPage(TagWriter()
                 .Tag(KVF_TAG_FONT_SIZE, 300)
                 .Chars(before)
                 .Tag(KVF_TAG_EMP_DOTS_BEGIN)
                 .Chars(emphasised)
                 .Tag(KVF_TAG_EMP_DOTS_END)
                 .Chars(after)
                 .bytes());
    ASSERT_TRUE(Open());
    ASSERT_EQ(Paginate(), 1);
    const std::vector<CRenderScreen*> chain = Screens();
    ASSERT_GT(chain.size(), 2u);
    std::u16string shown;
    // Counts glyphs over the whole chain, not per screen, because the range is given by positions
    // in the full text.
    size_t index = 0;
    for (size_t i = 0; i < chain.size(); ++i) {
        SCOPED_TRACE(i);
        int sizeControls = 0;
        Walk(chain[i]->m_contentsPanel, [&](CRenderItem* item) {
            // The category is tested before the cast, since static_cast does not check that the
            // item really is a control.
            if (item->m_category == RenderCategory::kControl &&
                static_cast<CRenderControl*>(item)->m_code == KVF_TAG_FONT_SIZE)
                ++sizeControls;
            CRenderCharactor* glyph = AsGlyph(item);
            if (!glyph)
                return;
            // Emphasis dots are laid out as a ruby koma around the character, so the glyph's
            // parent tells whether the range was in force when it was set.
            CRenderKoma* koma = AsKoma(glyph->m_parent);
            const bool dotted = koma && koma->m_komaKind == KomaKind::kRuby;
            const bool inRange = index >= before.size() && index < before.size() + emphasised.size();
            EXPECT_EQ(dotted, inRange) << "glyph " << index;
            shown += glyph->m_code;
            ++index;
        });
        // On the first screen the control comes from the stream, on later ones from re-opening the
        // text. Exactly one means it was neither forgotten nor applied twice.
        EXPECT_EQ(sizeControls, 1) << "the font size is applied on every screen";
    }
    EXPECT_EQ(shown, before + emphasised + after);
}

TEST_F(PaginatorPageTest, RubiesNearABreakMoveWholeToTheNextScreen)
{
    // Forty groups of three plain characters and a two-character base give 200 base characters,
    // enough for several screens with rubies close to the breaks.
    TagWriter stream;
    int rubies = 0;
    std::u16string bases;
    for (int i = 0; i < 40; ++i) {
        stream.Chars(u"あいう")
            .Tag(KVF_TAG_RUBY_GROUP_BEGIN)
            .Tag(KVF_TAG_RUBY_BEGIN)
            .Chars(u"漢字")
            .Tag(KVF_TAG_RUBY_BASE)
            .Tag(KVF_TAG_RUBY_TEXT)
            .Chars(u"かんじ")
            .Tag(KVF_TAG_RUBY_END)
            .Tag(KVF_TAG_RUBY_GROUP_END);
        bases += u"あいう漢字";
        ++rubies;
    }
    TextPage(stream.bytes());
    ASSERT_TRUE(Open());
    ASSERT_EQ(Paginate(), 1);
    // On a single screen the checks below would pass without any break having been tested.
    ASSERT_GT(screens.GetCount(), 1);
    std::u16string shown;
    int found = 0;
    for (CRenderScreen* screen : Screens()) {
        shown += Glyphs(screen);
        Walk(screen->m_contentsPanel, [&](CRenderItem* item) {
            // Counts ruby komas over all screens. A ruby split at a break would leave a koma on
            // both screens and push the count above 40, while a dropped one would leave it below.
            if (CRenderKoma* koma = AsKoma(item); koma && koma->m_komaKind == KomaKind::kRuby)
                ++found;
        });
    }
    EXPECT_EQ(shown, bases);
    EXPECT_EQ(found, rubies);
}

TEST_F(PaginatorPageTest, ATargetInsideThePageStartsAScreenOfSideZeroThere)
{
    TextPage(TagWriter().Chars(LongText(12)).bytes());
    ASSERT_TRUE(Open());
    ASSERT_EQ(Paginate(), 1);
    std::vector<CRenderScreen*> plain = Screens();
    ASSERT_GT(plain.size(), 3u);
    // Taken by value, because Prepare deletes the plain screens before the cases run.
    const SRenderLocation second = plain[1]->m_startLocation;
    SRenderLocation inside = plain[1]->m_startLocation;
    // 40 bytes are 20 characters, so this target lies in the middle of the second screen's text.
    inside.charOffset += 40;

    // The target's screen has to be of side 0. In the first case the text before it ends on screen
    // 0, side 0, so a blank of side 1 goes between and the target is at index 2. In the second
    // case the text before it ends on screen 1, already side 1, so the target follows directly,
    // again at index 2.
    const struct {
        const char* name;
        SRenderLocation target;
        bool blankBefore; // the screen before the target is of side 0
    } cases[] = {
        {"at the start of the second screen", second, true},
        {"inside the second screen", inside, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Prepare(kPage));
        // A fresh copy for each case, as Paginate writes to its target; c.target stays as the
        // value to compare with.
        SRenderLocation target = c.target;
        ASSERT_EQ(Paginate(0, &target), 1);
        const std::vector<CRenderScreen*> chain = Screens();
        size_t at = 0;
        while (at < chain.size() && chain[at]->m_startLocation.charOffset != c.target.charOffset)
            ++at;
        ASSERT_LT(at, chain.size()) << "a screen starts at the target";
        // Guards the indexing below, which goes back two screens when a blank is expected and one
        // otherwise.
        ASSERT_GE(at, c.blankBefore ? 2u : 1u);
        CRenderScreen* atTarget = chain[at];
        EXPECT_EQ(atTarget->m_side, 0);
        CRenderScreen* blank = chain[at - 1];
        CRenderScreen* before = c.blankBefore ? chain[at - 2] : chain[at - 1];
        // The flag is looked for on the screen that ends before the target, not on the blank or on
        // the screen at the target.
        EXPECT_TRUE(before->m_flags & RENDER_SCREEN_AT_TARGET);
        EXPECT_EQ(before->m_endLocation.charOffset + 2, c.target.charOffset) << "nothing is lost before the target";
        if (c.blankBefore) {
            EXPECT_TRUE(blank->m_flags & RENDER_SCREEN_BLANK);
            EXPECT_EQ(blank->m_side, 1);
            EXPECT_EQ(before->m_side, 0);
        } else {
            EXPECT_EQ(before->m_side, 1);
        }
        // The back link passes over the blank and leads to the last screen with text.
        EXPECT_EQ(atTarget->m_previousScreen, before);
        EXPECT_EQ(target.charOffset, c.target.charOffset) << "the matched target is handed back";
        // The header and footer panels follow the break as after an ordinary one.
        ASSERT_NE(chain[0]->m_oddHeader, nullptr);
        EXPECT_EQ(atTarget->m_oddHeader, chain[0]->m_oddHeader);
        EXPECT_EQ(atTarget->m_oddFooter, chain[0]->m_oddFooter);
    }
}

TEST_F(PaginatorPageTest, ATargetAtTheVeryStartGivesNoBreak)
{
    TextPage(TagWriter().Chars(LongText(2)).bytes());
    ASSERT_TRUE(Open());
    // Built by hand as the location of the page's first character: the block in the object path,
    // its text, and offset 0. There is no text before it to end a screen with, so neither a
    // flagged screen nor a blank may come out.
    SRenderLocation target{};
    target.pageId = kPage;
    target.objectIds[0] = kBlock;
    target.charOffset = 0;
    target.textObjectId = kText;
    ASSERT_EQ(Paginate(0, &target), 1);
    const std::vector<CRenderScreen*> chain = Screens();
    ASSERT_FALSE(chain.empty());
    EXPECT_EQ(chain[0]->m_flags & (RENDER_SCREEN_AT_TARGET | RENDER_SCREEN_BLANK), 0u);
    EXPECT_EQ(chain[0]->m_startLocation.charOffset, 0u);
}

TEST_F(PaginatorPageTest, SpreadCodeTwoBeginsOnTheSecondSideAfterABlank)
{
    // A blank comes first only when three things meet: spread code 2, a start on side 0 and
    // blankStart set. The last two cases each take one of these away, and the first two show that
    // codes 0 and 1 add no blank even with the rest in place.
    const struct {
        SHORT spread;
        int32_t side;
        bool blankStart;
        bool blankFirst;
    } cases[] = {
        {0, 0, true, false}, {1, 0, true, false}, {2, 0, true, true}, {2, 0, false, false}, {2, 1, true, false},
    };
    TextPage(TagWriter().Chars(LongText(1)).bytes());
    // These pages reuse the block made by the call above, so they differ in their spread code
    // alone and their empty stream is not used.
    for (DWORD i = 0; i < std::size(cases); ++i)
        TextPage({}, 200, 300, cases[i].spread, kPage + 1 + i);
    ASSERT_TRUE(Open());
    for (DWORD i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(testing::Message() << "spread " << c.spread << " side " << c.side << " blank " << c.blankStart);
        ASSERT_TRUE(Prepare(kPage + 1 + i));
        ASSERT_EQ(Paginate(c.side, nullptr, c.blankStart), 1);
        const std::vector<CRenderScreen*> chain = Screens();
        // The 33 characters fit on one screen, so a second screen in the chain can only be the
        // blank.
        ASSERT_EQ(chain.size(), c.blankFirst ? 2u : 1u);
        if (c.blankFirst) {
            EXPECT_TRUE(chain[0]->m_flags & RENDER_SCREEN_BLANK);
            EXPECT_EQ(chain[0]->m_side, 0);
            EXPECT_TRUE(Glyphs(chain[0]).empty());
        }
        CRenderScreen* content = chain.back();
        EXPECT_EQ(content->m_side, c.blankFirst ? 1 : c.side);
        EXPECT_FALSE(content->m_flags & RENDER_SCREEN_BLANK);
        EXPECT_EQ(Glyphs(content), LongText(1));
    }
}

// Where each screen's contents panel stands when its first element is placed.
struct PanelStarts {
    std::vector<std::pair<CRenderScreen*, POINT>> seen;

    static DWORD Record(CRenderScreen& screen, SRenderElement& element, void* context)
    {
        auto& starts = static_cast<PanelStarts*>(context)->seen;
        // Comparing with the last entry is enough because the elements of one screen arrive
        // together. A screen that has no contents panel yet is left for a later element.
        if ((starts.empty() || starts.back().first != &screen) && screen.m_contentsPanel)
            starts.push_back({&screen, POINT{screen.m_contentsPanel->m_xOffset, screen.m_contentsPanel->m_yOffset}});
        // The callback stands in for the normal handling, so without this call nothing would be
        // laid out. It comes after the recording, so the offsets noted are those from before the
        // element is placed.
        return screen.ProcessElement(&element);
    }
};

TEST_F(PaginatorPageTest, ARestoredScreenStartComesBackAtItsCarriedOffsets)
{
    TextPage(TagWriter().Chars(LongText(12)).bytes());
    ASSERT_TRUE(Open());
    ASSERT_EQ(Paginate(), 1);
    // Copied before Prepare deletes the screen it comes from.
    const SRenderLocation recorded = Screens()[1]->m_startLocation;
    EXPECT_EQ(recorded.marker, 1u) << "a screen's start location marks its offsets";
    // The same target is tried with and without its marker. With it, the panel must start at the
    // offsets stored in the target; without it, those offsets are ignored and the panel starts at
    // 0, 0.
    for (DWORD marker : {1u, 0u}) {
        SCOPED_TRACE(marker);
        ASSERT_TRUE(Prepare(kPage));
        SRenderLocation target = recorded;
        target.marker = marker;
        // The two offsets differ from each other and from 0, so a carried value cannot be mistaken
        // for a default one or for the other.
        target.lineStart = 10000;
        target.crossStart = 20000;
        PanelStarts starts;
        paginator.m_processElement = &PanelStarts::Record;
        paginator.m_processContext = &starts;
        ASSERT_EQ(Paginate(0, &target), 1);
        // The callback is taken out again because its context, starts, ends with this round of the
        // loop.
        paginator.m_processElement = nullptr;
        // Finds the screen that begins at the target by its start offset. The recorded pointers
        // can still be followed here, as no Prepare has run since pagination.
        auto at = std::find_if(starts.seen.begin(), starts.seen.end(), [&](const auto& seen) {
            return seen.first->m_startLocation.charOffset == recorded.charOffset;
        });
        ASSERT_NE(at, starts.seen.end());
        // Along the lines and across them, whichever way the panel writes.
        const POINT p = at->second;
        // Both orders are accepted, since the writing direction decides which of x and y runs
        // along the lines.
        const bool carried = (p.x == 10000 && p.y == 20000) || (p.x == 20000 && p.y == 10000);
        EXPECT_EQ(carried, marker != 0) << p.x << ", " << p.y;
        if (!marker) {
            EXPECT_TRUE(p.x == 0 && p.y == 0);
        }
    }
}

TEST_F(PaginatorPageTest, DamagedPagesEndAndShowNothingTwice)
{
    // A block that links itself, a page that names a missing block, and a text set directly in
    // a page, whose begin is refused: each ends, and nothing shows twice.
    constexpr DWORD kLooping = 40, kMissing = 41, kBare = 42;
    constexpr DWORD kSelfBlock = 50, kBareText = 51;
    // Open prepares kPage, so the book needs one sound page before the damaged ones are prepared
    // in turn.
    TextPage(TagWriter().Chars(u"あ").bytes());
    book.Add(ObjectWriter(kLooping, KVF_TYPE_PAGE).Stream(TagWriter().Tag(KVF_TAG_LINK, kSelfBlock).bytes()));
    book.Add(ObjectWriter(kSelfBlock, KVF_TYPE_BLOCK)
                 .Stream(TagWriter().Chars(u"いう").Tag(KVF_TAG_LINK, kSelfBlock).Chars(u"え").bytes()));
    book.Add(ObjectWriter(kMissing, KVF_TYPE_PAGE).Stream(TagWriter().Tag(KVF_TAG_LINK, 999).bytes()));
    book.Add(ObjectWriter(kBare, KVF_TYPE_PAGE).Stream(TagWriter().Tag(KVF_TAG_LINK, kBareText).bytes()));
    book.Add(ObjectWriter(kBareText, KVF_TYPE_TEXT)
                 .Stream(TagWriter().Tag(KVF_TAG_FONT_SIZE, 300).Chars(LongText(3)).bytes()));
    ASSERT_TRUE(Open());
    // The first two faults are found while the element list is built and set the build error. The
    // bare text builds without one and is refused later, during layout. For the looping block even
    // the characters in front of the self link are not shown.
    const struct {
        DWORD page;
        bool buildError;
        std::u16string shown;
    } cases[] = {{kLooping, true, u""}, {kMissing, true, u""}, {kBare, false, u""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        ASSERT_TRUE(Prepare(c.page));
        EXPECT_EQ(paginator.GetBuildError() != 0, c.buildError);
        ASSERT_EQ(Paginate(), 1);
        std::u16string shown;
        for (CRenderScreen* screen : Screens())
            shown += Glyphs(screen);
        EXPECT_EQ(shown, c.shown);
    }
}

// The glyphs a screen has committed to its lines, without the pending line of a text box.
std::u16string CommittedGlyphs(CRenderContainer* container)
{
    std::u16string out;
    for (POSITION pos = container->m_children.GetHeadPosition(); pos;) {
        CRenderItem* item = container->m_children.GetNext(pos);
        if (CRenderCharactor* glyph = AsGlyph(item))
            out += glyph->m_code;
        else if (CRenderContainer* inner = AsContainer(item))
            out += CommittedGlyphs(inner);
    }
    return out;
}

// The last line of a text is set and counted in the screen's end location whether or not the text
// ends with a paragraph end, in a block and in a block list, on one screen and on the last of many.
TEST_F(PaginatorPageTest, TheLastLineOfATextIsSetWithOrWithoutAParagraphEnd)
{
    constexpr DWORD kList = 40;
    // 33 is one sentence on one screen. 139 and 140 lie on either side of a screen boundary: one
    // more character needs a third screen, which then holds that character alone. 396 is the whole
    // of LongText(12), the most that substr can supply here.
    const struct {
        const char* name;
        bool paragraphEnd;
        bool inBlockList;
        size_t length;
    } cases[] = {
        {"block, paragraph end", true, false, 33},
        {"block, no paragraph end", false, false, 33},
        {"block list, no paragraph end", false, true, 33},
        {"block list, paragraph end", true, true, 33},
        {"two full screens, no paragraph end", false, false, 139},
        {"last character alone on a third screen", false, false, 140},
        {"last character alone, paragraph end", true, false, 140},
        {"many screens, no paragraph end", false, false, 396},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a book of its own under the same object ids, so the old one is taken
        // down first. Screens and elements go before the reader, and the global reader is cleared
        // before the object it points to is destroyed.
        CRenderPaginator::DeleteScreens(screens);
        CRenderPaginator::FreeElements(&head);
        SetBookReader(nullptr);
        reader.reset();
        book.builder = BookBuilder{};
        // The assignment above replaced the whole builder with its file header, so the key word
        // has to be set again before the book is opened.
        book.builder.fileHeader.keyWord = 0x0100 | kTestKeyBase;
        const std::u16string text = LongText(12).substr(0, c.length);
        TagWriter stream;
        stream.Chars(text);
        if (c.paragraphEnd)
            stream.Tag(KVF_TAG_PARAGRAPH_END);
        book.Add(ObjectWriter(kPage, KVF_TYPE_PAGE)
                     .Tag(KVF_TAG_TEXT_HEIGHT, 300)
                     .Tag(KVF_TAG_TEXT_WIDTH, 200)
                     .Stream(TagWriter().Tag(KVF_TAG_LINK, c.inBlockList ? kList : kBlock).bytes()));
        if (c.inBlockList)
            book.Add(ObjectWriter(kList, KVF_TYPE_BLOCK_LIST)
                         .Tag(KVF_TAG_PREVIOUS_BLOCK_LIST, 0)
                         .Tag(KVF_TAG_NEXT_BLOCK_LIST, 0)
                         .Stream(BlockContentStream(kText)));
        else
            book.Add(ObjectWriter(kBlock, KVF_TYPE_BLOCK).Stream(BlockContentStream(kText)));
        book.Add(ObjectWriter(kText, KVF_TYPE_TEXT).Stream(stream.bytes()));
        ASSERT_TRUE(Open());
        ASSERT_EQ(Paginate(), 1);
        const std::vector<CRenderScreen*> chain = Screens();
        ASSERT_FALSE(chain.empty());
        std::u16string committed;
        // The contents panel is used without a null check: with no target and no spread code, no
        // blank screen is expected in the chain.
        for (CRenderScreen* screen : chain)
            committed += CommittedGlyphs(screen->m_contentsPanel);
        EXPECT_EQ(committed, text);
        const SRenderLocation& first = chain.front()->m_startLocation;
        const SRenderLocation& last = chain.back()->m_endLocation;
        EXPECT_EQ(last.textObjectId, kText);
        // Follows the length of each case: 33 characters end 64 bytes after the first, 140 end 278
        // bytes after it. If the last line were set but not counted, the offset would fall short.
        EXPECT_EQ(last.charOffset, first.charOffset + 2 * (text.size() - 1)) << "the end is the last character";
    }
}

// A text object linked straight from a page, outside any block, is refused as a whole: none of its
// characters are set, and the block after it is laid out as usual.
TEST_F(PaginatorPageTest, ATextOutsideABlockIsPassedOverWithItsCharacters)
{
    // Linked ahead of the block, so that characters let through by mistake would stand in front of
    // the expected text.
    constexpr DWORD kStray = 41;
    book.Add(ObjectWriter(kPage, KVF_TYPE_PAGE)
                 .Tag(KVF_TAG_TEXT_HEIGHT, 300)
                 .Tag(KVF_TAG_TEXT_WIDTH, 200)
                 .Stream(TagWriter().Tag(KVF_TAG_LINK, kStray).Tag(KVF_TAG_LINK, kBlock).bytes()));
    book.Add(
        ObjectWriter(kStray, KVF_TYPE_TEXT).Stream(TagWriter().Chars(u"迷子の字").Tag(KVF_TAG_PARAGRAPH_END).bytes()));
    book.Add(ObjectWriter(kBlock, KVF_TYPE_BLOCK).Stream(BlockContentStream(kText)));
    book.Add(ObjectWriter(kText, KVF_TYPE_TEXT).Stream(TagWriter().Chars(u"本文").Tag(KVF_TAG_PARAGRAPH_END).bytes()));
    ASSERT_TRUE(Open());
    ASSERT_EQ(Paginate(), 1);
    std::u16string shown;
    for (CRenderScreen* screen : Screens())
        shown += Glyphs(screen);
    EXPECT_EQ(shown, u"本文");
    ASSERT_EQ(screens.GetCount(), 1);
    // The refused text must leave no trace in the screen's location either: the start names the
    // text inside the block, although the stray one came first.
    EXPECT_EQ(Screens()[0]->m_startLocation.textObjectId, kText);
}

// A vertical chapter in a block of fixed size, broken into screens and drawn: each screen shows
// its own columns, set from the right, with the ruby beside its base and nothing clipped or lost
// at the breaks.
TEST_F(PaginatorPageTest, TheScreensOfABrokenPageDrawTheirOwnColumns)
{
    // The text area of 260 by 360 with margins of 20 fills the page: 20 + 260 + 20 = 300 across
    // and 20 + 360 + 20 = 400 down. The block has the same size as the text area, so a full block
    // is also a full screen.
    constexpr int kWidth = 300, kHeight = 400;
    book.builder.bookHeader.pageWidth = kWidth;
    book.builder.bookHeader.pageHeight = kHeight;
    book.Add(ObjectWriter(kPage, KVF_TYPE_PAGE)
                 .Tag(KVF_TAG_TEXT_HEIGHT, 360)
                 .Tag(KVF_TAG_TEXT_WIDTH, 260)
                 .Tag(KVF_TAG_TOP_MARGIN, 20)
                 .Tag(KVF_TAG_ODD_LEFT_MARGIN, 20)
                 .Tag(KVF_TAG_EVEN_LEFT_MARGIN, 20)
                 .Stream(TagWriter().Tag(KVF_TAG_LINK, kBlock).bytes()));
    book.Add(ObjectWriter(kBlock, KVF_TYPE_BLOCK)
                 .Tag(KVF_TAG_DIRECTION, 0x41)
                 .Tag(KVF_TAG_RULE_CODE, 0x44)
                 .Tag(KVF_TAG_BLOCK_WIDTH, 260)
                 .Tag(KVF_TAG_BLOCK_HEIGHT, 360)
                 .Stream(BlockContentStream(kText)));
    // Each paragraph has 16 + 2 + 5 = 23 base characters, 368 in all, with a ruby over two of
    // them.
    TagWriter text;
    for (int i = 0; i < 16; ++i)
        text.Chars(u"吾輩は猫である。名前はまだ無い。")
            .Tag(KVF_TAG_RUBY_GROUP_BEGIN)
            .Tag(KVF_TAG_RUBY_BEGIN)
            .Chars(u"見当")
            .Tag(KVF_TAG_RUBY_BASE)
            .Tag(KVF_TAG_RUBY_TEXT)
            .Chars(u"けんとう")
            .Tag(KVF_TAG_RUBY_END)
            .Tag(KVF_TAG_RUBY_GROUP_END)
            .Chars(u"がつかぬ。")
            .Tag(KVF_TAG_PARAGRAPH_END);
    book.Add(ObjectWriter(kText, KVF_TYPE_TEXT).Stream(text.bytes()));
    ASSERT_TRUE(Open());
    controller.leftToRight = TRUE;
    ASSERT_EQ(Paginate(), 1);
    const std::vector<CRenderScreen*> chain = Screens();
    ASSERT_GE(chain.size(), 3u);
    std::u16string shown;
    for (size_t i = 0; i < chain.size(); ++i) {
        SCOPED_TRACE(i);
        // A new white bitmap for each screen, so ink from the previous one cannot count for it.
        // Both draw targets are set to this bitmap, which puts whatever goes to either into the
        // same image.
        std::shared_ptr<gfx::Bitmap> bitmap = CKVFBmpMemManager::CreateWhiteBitmap(kWidth, kHeight);
        SetFirstDrawTarget(bitmap.get());
        SetSecondDrawTarget(bitmap.get());
        chain[i]->Draw(0);
        const std::string path = std::string(KVF_TEST_OUTPUT_DIR) + "/pagination-screen-" + std::to_string(i) + ".png";
        ASSERT_EQ(bitmap->SavePng(path), gfx::Status::Ok) << path;
        // Ink in the text area, none in the margin above it.
        int ink = 0, margin = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                gfx::ARGB c = 0;
                bitmap->GetPixel(x, y, &c);
                // The mask drops alpha, so a pixel counts when its colour differs from white. Rows
                // 0 to 17 count as margin, two rows less than the top margin of 20.
                if ((c & 0xFFFFFF) != 0xFFFFFF)
                    ++(y < 18 ? margin : ink);
            }
        EXPECT_GT(ink, 1000);
        EXPECT_EQ(margin, 0);
        // The targets are cleared before the bitmap is released at the end of this round, so they
        // do not keep pointing to it.
        SetFirstDrawTarget(nullptr);
        SetSecondDrawTarget(nullptr);
        shown += Glyphs(chain[i]);
    }
    // A block of fixed size that is full goes on in the same block on the next screen.
    std::u16string bases;
    // The expected text has the ruby bases in place and leaves out their readings, as Glyphs does.
    for (int i = 0; i < 16; ++i)
        bases += u"吾輩は猫である。名前はまだ無い。見当がつかぬ。";
    EXPECT_EQ(shown, bases);
}

} // namespace
