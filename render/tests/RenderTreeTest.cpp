/*
 * Checks how containers of the render tree draw, hit-test, walk, search, remove and delete their
 * children. Each test builds a small tree from blocks, komas, controls and test glyphs, added
 * through the plain container so that no layout takes place, and then compares returned pointers
 * or statuses. The parent takes over items added with new, while the screen fixture stands at the
 * root wherever a test needs to see what the tree reports upwards. The last test checks the status
 * rule for added items and needs no tree.
 */
#include "RenderTreeFixtures.h"

#include "bookfile/KVFLocation.h"
#include "bookfile/KVFTagCodes.h"
#include "render/RenderControls.h"

namespace {

class RenderTreeTest : public RenderStateTest {};

// Returns a fixed status without calling the base draw, so the log and the status show nothing but
// the container's own loop. The log is held by reference and must outlive the item.
class FixedItem : public CRenderWindow {
public:
    FixedItem(std::vector<std::string>& log, std::string name, DWORD result)
        : CRenderWindow(WindowKind::kDrawing),
          m_log(log),
          m_name(std::move(name)),
          m_result(result)
    {}
    DWORD Draw(DWORD) override
    {
        m_log.push_back(m_name);
        return m_result;
    }
    std::vector<std::string>& m_log;
    std::string m_name;
    DWORD m_result;
};

// The new block belongs to the parent. An id of 0 marks a block without a book object, which
// matters for removal.
CRenderBlock* AddBlock(CRenderContainer& parent, WORD kind, DWORD id, RECT rect = {})
{
    auto* block = new CRenderBlock(kind);
    block->m_sourceId = id;
    block->m_layoutRect = rect;
    block->m_hitRect = rect;
    parent.CRenderContainer::AddItem(block);
    return block;
}

// The offset serves as the glyph's source id; the rect is used for both layout and hit test, and
// an empty one will do where position plays no part.
TestGlyph* AddGlyph(CRenderContainer& parent, DWORD offset, RECT rect = {})
{
    auto* glyph = new TestGlyph(offset, rect);
    parent.CRenderContainer::AddItem(glyph);
    return glyph;
}

} // namespace

TEST_F(RenderTreeTest, ContainerDrawStopsAtNegativeStatusWithoutDecorations)
{
    std::vector<std::string> log;
    CRenderBlock block(BlockKind::kPlain);
    block.CRenderContainer::AddItem(new FixedItem(log, "a", 0x800));
    // kFull ends the loop: "c" is never drawn, yet the 0x800 from "a" is still part of the
    // combined status.
    block.CRenderContainer::AddItem(new FixedItem(log, "b", RenderStatus::kFull));
    block.CRenderContainer::AddItem(new FixedItem(log, "c", 0));
    // The container's own range check would close the open emphasis line.
    block.m_partFlags = PartFlag::kEmpLineEnd;
    TestGlyph start(0);
    start.m_partFlags = PartFlag::kEmpLineStart;
    SetEmpLineStartPart(&start);
    // Opens an emphasis line by hand. The block carries the end flag, so the state would change if
    // the decorations ran in spite of the stop.
    RenderRangeState() = RangeState::kEmpLineOpen;

    EXPECT_EQ(block.CRenderContainer::Draw(0), RenderStatus::kFull | 0x800);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(GetEmpLineStartPart(), &start);
    EXPECT_EQ(RenderRangeState(), RangeState::kEmpLineOpen);

    log.clear();
    CRenderBlock calm(BlockKind::kPlain);
    calm.CRenderContainer::AddItem(new FixedItem(log, "a", 0x800));
    // Same flag and same open line, but no child stops the drawing, so the closing now takes
    // place.
    calm.m_partFlags = PartFlag::kEmpLineEnd;
    EXPECT_EQ(calm.CRenderContainer::Draw(0), 0x800u);
    EXPECT_EQ(RenderRangeState(), 0u) << "decorations ran after the children";
}

TEST_F(RenderTreeTest, HitTestAnswersChildrenNeverTheContainer)
{
    CRenderBlock block(BlockKind::kPlain);
    block.m_layoutRect = Rect(0, 0, 100, 100);
    // A control stands first in the list, so the hit test has to pass over it to reach the glyphs.
    block.CRenderContainer::AddItem(new CRenderControl(KVF_TAG_RUBY_BEGIN, 0));
    TestGlyph* a = AddGlyph(block, 0, Rect(0, 0, 10, 10));
    TestGlyph* b = AddGlyph(block, 1, Rect(5, 5, 20, 20));
    // The point (7, 7) lies in both glyphs, as a covers 0 to 10 and b covers 5 to 20.
    EXPECT_EQ(block.HitTest({7, 7}, 0), a) << "first in list order";
    EXPECT_EQ(block.HitTest({15, 15}, 0), b);
    EXPECT_EQ(block.HitTest({50, 50}, 0), nullptr) << "inside the container, on no child";
    EXPECT_EQ(block.HitTest({150, 5}, 0), nullptr);

    // A point outside both rects of a container does not reach its children.
    CRenderBlock* inner = AddBlock(block, BlockKind::kPlain, 0, Rect(60, 60, 70, 70));
    AddGlyph(*inner, 2, Rect(80, 80, 90, 90));
    EXPECT_EQ(block.HitTest({85, 85}, 0), nullptr);
}

TEST_F(RenderTreeTest, WalkReturnsLeavesInDepthFirstOrder)
{
    CRenderBlock root(BlockKind::kContentsPanel);
    TestGlyph* g1 = AddGlyph(root, 1);
    // The koma is filled before it is added to the root. What counts for the walk is its place in
    // the root's list, after the control.
    auto* koma = new TestKoma();
    TestGlyph* k1 = AddGlyph(*koma, 2);
    root.CRenderContainer::AddItem(new CRenderControl(KVF_TAG_RUBY_BEGIN, 0));
    TestGlyph* k2 = AddGlyph(*koma, 3);
    root.CRenderContainer::AddItem(koma);
    CRenderBlock* text = AddBlock(root, BlockKind::kTextBox, 7);
    AddBlock(*text, BlockKind::kPlain, 0); // an empty block gives nothing
    TestGlyph* t1 = AddGlyph(*text, 4);
    CRenderBlock* image = AddBlock(root, BlockKind::kImageBox, 8);
    AddGlyph(*image, 9); // a box is a leaf: its children are not visited
    // A plot koma is returned itself, although it is empty; the empty plain block above gives
    // nothing.
    auto* plot = new TestKoma(KomaKind::kPlot);
    root.CRenderContainer::AddItem(plot);

    // The position lives in this record rather than in the tree, so the same record must be passed
    // to each step.
    SRenderWalk walk;
    root.BeginWalk(walk);
    std::vector<CRenderParts*> seen;
    while (CRenderParts* leaf = root.NextWalkItem(walk))
        seen.push_back(leaf);
    EXPECT_EQ(seen, (std::vector<CRenderParts*>{g1, k1, k2, t1, image, plot}));
    // Asking again after the end gives null again instead of starting over.
    EXPECT_EQ(root.NextWalkItem(walk), nullptr);
}

TEST_F(RenderTreeTest, FindByLocationFollowsObjectLevels)
{
    CRenderBlock panel(BlockKind::kContentsPanel);
    CRenderBlock* text = AddBlock(panel, BlockKind::kTextBox, 20);
    // The offsets 10 and 14 leave a gap, so that the cases can ask for a place between two glyphs.
    TestGlyph* a = AddGlyph(*text, 10);
    TestGlyph* b = AddGlyph(*text, 14);
    CRenderBlock* outer = AddBlock(panel, BlockKind::kPlain, 30);
    CRenderBlock* nested = AddBlock(*outer, BlockKind::kTextBox, 31);
    TestGlyph* c = AddGlyph(*nested, 4);
    CRenderBlock* image = AddBlock(panel, BlockKind::kImageBox, 40);
    CRenderBlock* canvas = AddBlock(panel, BlockKind::kCanvas, 50);
    CRenderBlock* mini = AddBlock(panel, BlockKind::kMiniPage, 60);
    AddGlyph(*mini, 6);

    struct Case {
        const char* what;
        // One object id for each nesting level, outermost first; 0 means that no deeper level is
        // named.
        DWORD ids[3];
        DWORD offset;
        CRenderParts* want;
    } cases[] = {
        {"at a glyph", {20, 0, 0}, 10, a},
        {"between two glyphs: the later", {20, 0, 0}, 12, b},
        {"after the last glyph", {20, 0, 0}, 15, nullptr},
        {"nested one level", {30, 31, 0}, 0, c},
        {"wrong nested id", {30, 32, 0}, 0, nullptr},
        {"image box itself", {40, 0, 0}, 99, image},
        {"canvas without deeper id", {50, 0, 0}, 0, canvas},
        {"mini page at its start", {60, 0, 0}, 0, mini},
        {"mini page with a matching child", {60, 0, 0}, 5, mini},
        {"mini page with no match", {60, 0, 0}, 7, nullptr},
        {"unknown object", {70, 0, 0}, 0, nullptr},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.what);
        SRenderLocation location{};
        location.pageId = 1;
        for (int i = 0; i < 3; ++i)
            location.objectIds[i] = cs.ids[i];
        location.charOffset = cs.offset;
        EXPECT_EQ(panel.FindByLocation(location, 0), cs.want);
    }
}

TEST_F(RenderTreeTest, RemovingABlockTakesItsSiblingsOfTheSameObject)
{
    TestScreen screen;
    CRenderBlock* panel = screen.Contents();
    // Ids in list order are 5, 6, 5, 0, 0: two blocks of one object with another between them,
    // then two without an object.
    CRenderBlock* a = AddBlock(*panel, BlockKind::kPlain, 5);
    CRenderBlock* other = AddBlock(*panel, BlockKind::kPlain, 6);
    CRenderBlock* a2 = AddBlock(*panel, BlockKind::kPlain, 5);
    CRenderBlock* blank1 = AddBlock(*panel, BlockKind::kPlain, 0);
    CRenderBlock* blank2 = AddBlock(*panel, BlockKind::kPlain, 0);

    EXPECT_TRUE(panel->RemoveItem(a2));
    // The screen hears of both blocks in list order, although a2 was the one asked for. The
    // pointers are just compared here, not followed.
    EXPECT_EQ(screen.removedBlocks, (std::vector<CRenderBlock*>{a, a2}));
    EXPECT_TRUE(panel->RemoveItem(blank2));
    // Three blocks were left after the first removal. An id of 0 is not taken as a shared object,
    // so blank1 stays.
    EXPECT_EQ(panel->m_children.GetCount(), 2) << "a block without a book object removes only itself";
    EXPECT_EQ(panel->m_children.GetHead(), other);
    EXPECT_EQ(panel->m_children.GetTail(), blank1);

    CRenderBlock stranger(BlockKind::kPlain);
    // An item that is not a child is refused.
    EXPECT_FALSE(panel->RemoveItem(&stranger));
    TestGlyph* glyph = AddGlyph(*panel, 1);
    screen.firstItem = glyph;
    EXPECT_TRUE(panel->RemoveItem(glyph));
    EXPECT_EQ(panel->m_children.GetCount(), 2);
    EXPECT_EQ(screen.firstItem, nullptr) << "the screen forgets a removed part";
}

TEST_F(RenderTreeTest, ContainsItemSearchesTheWholeSubtree)
{
    CRenderBlock root(BlockKind::kPlain);
    CRenderBlock* first = AddBlock(root, BlockKind::kPlain, 1);
    AddGlyph(*first, 0);
    CRenderBlock* second = AddBlock(root, BlockKind::kPlain, 2);
    auto* koma = new TestKoma();
    second->CRenderContainer::AddItem(koma);
    // Two levels below the second block: the search has to come back out of the first subtree and
    // then go down again.
    TestGlyph* deep = AddGlyph(*koma, 3);
    // Stands after both subtrees, so it is found just when the search continues at the top level.
    TestGlyph* late = AddGlyph(root, 4);
    TestGlyph outside(5);
    EXPECT_TRUE(root.ContainsItem(deep));
    EXPECT_TRUE(root.ContainsItem(late));
    EXPECT_TRUE(root.ContainsItem(second));
    EXPECT_FALSE(root.ContainsItem(&outside));
}

TEST_F(RenderTreeTest, BlankTestCountsGlyphsRulesAndBoxes)
{
    CRenderBlock text(BlockKind::kTextBox);
    TestGlyph* glyph = AddGlyph(text, 0);
    text.CRenderContainer::AddItem(new CRenderControl(KVF_TAG_RUBY_BEGIN, 0));
    // With the one glyph inactive the argument decides: true leaves inactive glyphs out of
    // account, false counts them. The control beside it does not count either way.
    glyph->m_active = 0;
    EXPECT_TRUE(text.IsBlank(true));
    EXPECT_FALSE(text.IsBlank(false));

    CRenderBlock block(BlockKind::kPlain);
    CRenderBlock* inner = AddBlock(block, BlockKind::kPlain, 0);
    EXPECT_TRUE(block.IsBlank(false));
    // The line sits in a nested block, so the test also shows that the search goes down into
    // children.
    inner->CRenderContainer::AddItem(new CRenderControl(KVF_TAG_RULED_LINE, 0));
    EXPECT_FALSE(block.IsBlank(false)) << "a ruled line counts";

    // These kinds count as content even with no children at all.
    for (WORD kind : {BlockKind::kImageBox, BlockKind::kButtonBox, BlockKind::kCanvas}) {
        CRenderBlock box(kind);
        EXPECT_FALSE(box.IsBlank(false)) << kind;
    }
    CRenderBlock mini(BlockKind::kMiniPage);
    EXPECT_TRUE(mini.IsBlank(false));
    // A mini page without children stops being blank as soon as its placement link is set.
    mini.m_placementLink = &block;
    EXPECT_FALSE(mini.IsBlank(false));
}

TEST_F(RenderTreeTest, WindowChildrenSkipControls)
{
    CRenderBlock block(BlockKind::kPlain);
    // Controls stand before, between and after the glyphs, so skipping is tested at both ends of
    // the list.
    block.CRenderContainer::AddItem(new CRenderControl(KVF_TAG_RUBY_BEGIN, 0));
    TestGlyph* a = AddGlyph(block, 0);
    block.CRenderContainer::AddItem(new CRenderControl(KVF_TAG_RUBY_BASE, 0));
    TestGlyph* b = AddGlyph(block, 1);
    block.CRenderContainer::AddItem(new CRenderControl(KVF_TAG_RUBY_TEXT, 0));

    POSITION pos;
    EXPECT_EQ(block.GetFirstWindowChild(pos), a);
    // The position still names the child just returned, so the first call of NextWindowChild gives
    // a again. A loop can therefore start with it and miss nothing.
    EXPECT_EQ(block.NextWindowChild(pos), a);
    EXPECT_EQ(block.NextWindowChild(pos), b);
    // Already null after b: the trailing control has been skipped, so the position alone tells a
    // loop when to end.
    EXPECT_EQ(pos, nullptr);
    EXPECT_EQ(block.GetLastWindowChild(pos), b);
    CRenderBlock empty(BlockKind::kPlain);
    EXPECT_EQ(empty.GetFirstWindowChild(pos), nullptr);
    EXPECT_EQ(pos, nullptr);
}

TEST_F(RenderTreeTest, RootMovesAndFindEither)
{
    TestScreen screen;
    CRenderBlock* panel = screen.Contents();
    panel->m_layoutRect = Rect(0, 0, 100, 100);
    TestGlyph* a = AddGlyph(*panel, 0, Rect(0, 0, 10, 10));
    TestGlyph* b = AddGlyph(*panel, 1, Rect(10, 0, 20, 10));
    TestGlyph detached(2);
    // An item without a parent is its own root.
    EXPECT_EQ(detached.GetRoot(), &detached);
    EXPECT_EQ(a->GetRoot(), &screen);
    EXPECT_EQ(a->GetScreen(), &screen);

    EXPECT_TRUE(a->MoveBy({5, 5}));
    EXPECT_EQ(a->m_layoutRect, Rect(5, 5, 15, 15));
    // The shift would put the left edge at 205, beyond the parent's right edge at 100, and is
    // refused.
    EXPECT_FALSE(a->MoveBy({200, 5}));
    EXPECT_TRUE(a->SetRectInParent(Rect(0, 0, 100, 100))) << "edges may touch";
    EXPECT_FALSE(a->SetRectInParent(Rect(-1, 0, 10, 10)));

    // List order decides, not argument order: a comes before b in the panel.
    EXPECT_EQ(panel->FindEither(b, a), a);
    EXPECT_EQ(panel->FindEither(&detached, nullptr), nullptr);
    // The container itself counts as a match, and a null argument is ignored.
    EXPECT_EQ(panel->FindEither(panel, nullptr), panel);
}

TEST_F(RenderTreeTest, DeletingChildrenClearsTheScreensReferences)
{
    TestScreen screen;
    CRenderBlock* panel = screen.Contents();
    TestGlyph* glyph = AddGlyph(*panel, 0);
    // Set by hand, so that the deletion has a reference to clear; the glyph's end reaches the
    // screen through its parents.
    screen.firstItem = glyph;
    panel->DeleteChildren();
    EXPECT_EQ(screen.firstItem, nullptr);
    EXPECT_TRUE(panel->m_children.IsEmpty());
}

// The rule depends on nothing but the status word, so the test uses no fixture and no tree.
TEST(RenderStatusTest, KeepRuleOfAddedItems)
{
    struct Case {
        DWORD status;
        bool kept;
    } cases[] = {
        {0, true},
        {RenderStatus::kAccepted, true},
        {RenderStatus::kLineCommitted | RenderStatus::kSqueezed, true},
        {RenderStatus::kLineCommitted, false},
        {RenderStatus::kTakenBack | RenderStatus::kAccepted | 3, false},
        {RenderStatus::kFull, false},
        {RenderError::kNoContainer, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        EXPECT_EQ(RenderStatus::IsItemKept(c.status), c.kept);
    }
}
