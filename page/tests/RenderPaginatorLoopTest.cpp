// The paginator's element-list operations on small lists made with its own AppendElement: what
// each leaves pending, fenced, inserted or moved, and the matching of target positions.
#include "page/RenderPaginator.h"

#include "bookfile/KVFObject.h"
#include "bookfile/KVFTagCodes.h"
#include "page/RenderScreen.h"
#include "page/RenderScreenAttr.h"
#include "render/RenderElement.h"
#include "render/RenderState.h"
#include "render/RenderStatus.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A list written as tokens: "<6.1" a begin of type 6 and id 1 (":r" a role), ">6.1" its end, "[" and
// "]" a Latin word, a four-digit hex code a tag (its offset after "@"), any other token a character.
// A token ending in "-" is consumed, in "#" consumed and fenced.
class ElementList {
public:
    // Each token becomes one element appended behind the last. The first append fills the head
    // node itself, so index 0 and head() are the same node.
    explicit ElementList(const std::string& tokens)
    {
        m_head = new SRenderElementNode;
        SRenderElementNode* tail = m_head;
        std::istringstream in(tokens);
        std::string token;
        while (in >> token) {
            auto* element = new SRenderElement;
            // A token without a suffix is pending, as new elements are. The suffix is cut off
            // before Parse runs, so "a#" and "a" give the same character with other flags.
            WORD flags = RENDER_ELEMENT_NEW;
            if (token.back() == '#') {
                flags = RENDER_ELEMENT_FENCE;
                token.pop_back();
            } else if (token.back() == '-') {
                flags = RENDER_ELEMENT_UNEXPANDED;
                token.pop_back();
            }
            element->flags = flags;
            Parse(token, *element);
            tail = CRenderPaginator::AppendElement(tail, element);
            m_nodes.push_back(tail);
        }
        // The links join nodes of the list to each other, so they are made once, after the last
        // token is in.
        CRenderPaginator::ChainBlockLists(m_head);
        CRenderPaginator::PairLinkedTags(m_head);
    }
    // The list owns its nodes and elements; copying is deleted because two copies would free the
    // same nodes.
    ~ElementList() { CRenderPaginator::FreeElements(&m_head); }
    ElementList(const ElementList&) = delete;
    ElementList& operator=(const ElementList&) = delete;

    // The index is the token's place in the constructor string. Nodes a paginator call inserts
    // later get no index, so the index of an original token keeps naming the same node after an
    // insertion.
    SRenderElementNode* operator[](size_t i) const { return m_nodes.at(i); }
    SRenderElementNode* head() const { return m_head; }

    // The list written back, with the flags as they are now ("-" not pending, "#" fenced).
    std::string Describe() const
    {
        // Follows the next links as they are now, so inserted and moved nodes show up where they
        // stand. Roles and tag offsets are not written; a test that cares about them must check
        // the element itself.
        std::string out;
        for (const SRenderElementNode* node = m_head; node; node = node->next) {
            const SRenderElement& e = *node->element;
            if (!out.empty())
                out += ' ';
            char text[32];
            switch (e.kind) {
            case RENDER_ELEMENT_BEGIN:
                std::snprintf(text, sizeof text, "<%u.%u", unsigned{e.code}, unsigned{e.value});
                break;
            case RENDER_ELEMENT_END:
                std::snprintf(text, sizeof text, ">%u.%u", unsigned{e.code}, unsigned{e.value});
                break;
            case RENDER_ELEMENT_TAG:
                // Word brackets are stored as tags with pseudo codes, so they are told apart here
                // before the hex form is used.
                if (e.code == PseudoCode::kBeginWord || e.code == PseudoCode::kEndWord)
                    std::snprintf(text, sizeof text, "%s", e.code == PseudoCode::kBeginWord ? "[" : "]");
                else
                    std::snprintf(text, sizeof text, "%04X", unsigned{e.code});
                break;
            default:
                std::snprintf(text, sizeof text, "%c", static_cast<char>(e.code));
                break;
            }
            out += text;
            // The fence is looked at first: a fenced element is written with "#" whatever its
            // pending bit says.
            if (e.flags & RENDER_ELEMENT_FENCE)
                out += '#';
            else if (!(e.flags & RENDER_ELEMENT_PENDING))
                out += '-';
        }
        return out;
    }

private:
    static void Parse(const std::string& token, SRenderElement& e)
    {
        if (token[0] == '<' || token[0] == '>') {
            e.kind = token[0] == '<' ? RENDER_ELEMENT_BEGIN : RENDER_ELEMENT_END;
            unsigned type = 0, id = 0, role = 0;
            // "<9.2:1" gives type 9, id 2 and role 1. Without the colon part sscanf stops early
            // and the role stays 0.
            std::sscanf(token.c_str() + 1, "%u.%u:%u", &type, &id, &role);
            e.code = static_cast<WORD>(type);
            e.value = id;
            e.extra = role;
        } else if (token == "[" || token == "]") {
            e.kind = RENDER_ELEMENT_TAG;
            // Only upper-case hex digits and "@" make a tag, which leaves lower-case letters free
            // to be characters.
            e.code = token == "[" ? PseudoCode::kBeginWord : PseudoCode::kEndWord;
        } else if (token.size() >= 4 && token.find_first_not_of("0123456789ABCDEF@") == std::string::npos) {
            unsigned code = 0, offset = 0;
            // "F573@30" gives the hex code F573 and the decimal offset 30; without "@" the offset
            // stays 0.
            std::sscanf(token.c_str(), "%4X@%u", &code, &offset);
            e.kind = RENDER_ELEMENT_TAG;
            e.code = static_cast<WORD>(code);
            e.value = offset;
        } else {
            e.kind = RENDER_ELEMENT_CHARACTER;
            // Only the first letter of the token counts, and the element's value is not set: a
            // character written as a token carries no offset.
            e.code = static_cast<WORD>(token[0]);
        }
    }

    SRenderElementNode* m_head = nullptr;
    std::vector<SRenderElementNode*> m_nodes;
};

class PaginatorListTest : public ::testing::Test {
protected:
    // Tests set the stop and split elements through global functions, pointing into lists that die
    // with the test, so global state is reset before the next one runs.
    void TearDown() override { ResetRenderGlobals(); }
};

TEST_F(PaginatorListTest, RemarkPendingRestoresAllButFencedAndReachesPartners)
{
    // The ruby begin before the range is re-marked through its end's partner link.
    ElementList list("<6.1- F5A9- a# b- F5AA- c- >6.1-");
    // The end node is not part of the range: b and F5AA come back, c stays consumed. F5A9 stands
    // before the range and comes back as the partner of F5AA.
    CRenderPaginator::RemarkPending(list[2], list[5]);
    EXPECT_EQ(list.Describe(), "<6.1- F5A9 a# b F5AA c- >6.1-");
    // A null end runs to the end of the list, where >6.1 brings back <6.1 far before the start.
    // The fenced a stays as it is in both calls.
    CRenderPaginator::RemarkPending(list[5], nullptr);
    EXPECT_EQ(list.Describe(), "<6.1 F5A9 a# b F5AA c >6.1");
}

TEST_F(PaginatorListTest, ConsumeObjectClearsBackToItsBegin)
{
    ElementList list("<6.1 <10.2 a F511 b >10.2 c");
    // The walk goes back from the end to the begin with the same type and id, 10.2, and stops
    // there, so the enclosing <6.1 and the following c stay pending.
    CRenderPaginator::ConsumeObject(list[5]);
    EXPECT_EQ(list.Describe(), "<6.1 <10.2- a- F511- b- >10.2- c");
    // An end whose begin is missing stops at the head of the list.
    ElementList orphan("a b >10.9");
    CRenderPaginator::ConsumeObject(orphan[2]);
    EXPECT_EQ(orphan.Describe(), "a- b- >10.9-");
}

TEST_F(PaginatorListTest, ReleaseConsumedKeepsStateAndOpenGroups)
{
    // The single F5AA closes the nearer F5A9, so the first F5A9 is still an open group. It stays
    // pending with F511 and F5B1 unless everything is released; the closed pair, the word and F5A2
    // go in both cases.
    const struct {
        bool all;
        const char* expected;
    } cases[] = {
        {false, "<10.1 F511 F5A9 a- F5A9- b- F5AA- F5B1 [- x- ]- F5A2- c"},
        {true, "<10.1 F511- F5A9- a- F5A9- b- F5AA- F5B1- [- x- ]- F5A2- c"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.all);
        // The call changes the flags, so each case needs a list of its own. The end node c is not
        // released.
        ElementList list("<10.1 F511 F5A9 a F5A9 b F5AA F5B1 [ x ] F5A2 c");
        CRenderPaginator::ReleaseConsumed(list[1], list[12], c.all);
        EXPECT_EQ(list.Describe(), c.expected);
    }
}

TEST_F(PaginatorListTest, CommitRunKeepsOnlyTheLatestStateOfEachCode)
{
    ElementList list("F511@1 a F512 F511@2 F5B1 b F5A9 c F5AA d");
    // The last node of the run comes first, then its start, and both belong to the run. F511
    // occurs twice: the earlier one is consumed and the later stays pending, as do F512 and F5B1,
    // while the closed pair F5A9 and F5AA is consumed.
    CRenderPaginator::CommitRun(list[9], list[0]);
    EXPECT_EQ(list.Describe(), "F511- a- F512 F511 F5B1 b- F5A9- c- F5AA- d-");
    // Describe leaves out offsets, so the value is checked apart: the F511 still pending is the
    // one written with offset 2.
    EXPECT_EQ(list[3]->element->value, 2u);
}

TEST_F(PaginatorListTest, CommitRunOfAnEmptyRangeLeavesTheListAlone)
{
    // The run begins after the last committed node: nothing of the run was committed.
    ElementList list("<10.1 a b c");
    CRenderPaginator::CommitRun(list[1], list[2]);
    EXPECT_EQ(list.Describe(), "<10.1 a b c");
}

TEST_F(PaginatorListTest, FenceConsumedStopsAtTheEarlierScreensFence)
{
    ElementList list("a- b# c- <6.1 d- e");
    // Going back from e, the consumed d and c are fenced, the pending <6.1 is passed over, and b,
    // already fenced, ends the walk. That is why a, consumed before it, gets no fence.
    CRenderPaginator::FenceConsumed(list[5]);
    EXPECT_EQ(list.Describe(), "a- b# c# <6.1 d# e");
}

TEST_F(PaginatorListTest, RewindToStopReMarksTheLineAfterTheStop)
{
    ElementList list("a- b- c- d- e");
    SetStopElement(list[1]);
    // The stop element b is returned and keeps its own state; only the nodes behind it, up to and
    // including the given d, become pending again.
    EXPECT_EQ(CRenderPaginator::RewindToStop(list[3]), list[1]);
    EXPECT_EQ(list.Describe(), "a- b- c d e");

    // A recorded split goes back to the stop element as it stands and is cleared.
    ElementList split("a- b- c- d- e");
    SetStopElement(split[1]);
    // The split is recorded as an element, the stop as a node. With a split set nothing is
    // re-marked, so c and d stay consumed.
    SetSplitElement(split[2]->element);
    EXPECT_EQ(CRenderPaginator::RewindToStop(split[3]), split[1]);
    EXPECT_EQ(GetSplitElement(), nullptr);
    EXPECT_EQ(split.Describe(), "a- b- c- d- e");

    // Without a stop element, or with one that is not behind the node, the node stays.
    SetStopElement(nullptr);
    EXPECT_EQ(CRenderPaginator::RewindToStop(list[3]), list[3]);
    SetStopElement(list[4]);
    EXPECT_EQ(CRenderPaginator::RewindToStop(list[2]), list[2]);
    // This is the state the first call left, which shows that the two calls without a usable stop
    // element changed no flag.
    EXPECT_EQ(list.Describe(), "a- b- c d e");
}

TEST_F(PaginatorListTest, BackToEnclosingBlockFromTextsAndImages)
{
    ElementList list("<6.1 <9.2 <10.3 a >10.3 >9.2 <12.4 >12.4 >6.1");
    // The walk takes the nearest block begin before the node even when that block has already
    // ended: <12.4 stands after >9.2 and still gives <9.2. A character or a block begin is
    // answered with itself, and null means no block begin was found.
    EXPECT_EQ(CRenderPaginator::BackToEnclosingBlock(list[2]), list[1]);
    EXPECT_EQ(CRenderPaginator::BackToEnclosingBlock(list[6]), list[1]);
    EXPECT_EQ(CRenderPaginator::BackToEnclosingBlock(list[3]), list[3]);
    EXPECT_EQ(CRenderPaginator::BackToEnclosingBlock(list[1]), list[1]);
    ElementList bare("<10.3 a >10.3");
    EXPECT_EQ(CRenderPaginator::BackToEnclosingBlock(bare[0]), nullptr);
}

TEST_F(PaginatorListTest, InsertLineEndGoesBeforeTheNode)
{
    ElementList list("<10.1 a >10.1");
    SRenderElementNode* added = CRenderPaginator::InsertLineEnd(list[2]);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(list.Describe(), "<10.1 a F5D2 >10.1");
    EXPECT_EQ(added->element->extra, 1u);
    // The new element is pending, so a loop that comes to it will process it. Both links are
    // checked below because Describe follows only the next links.
    EXPECT_EQ(added->element->flags, RENDER_ELEMENT_NEW);
    EXPECT_EQ(added->next, list[2]);
    EXPECT_EQ(list[2]->previous, added);
    // The head keeps its place at the start of the list.
    EXPECT_EQ(CRenderPaginator::InsertLineEnd(list[0]), nullptr);
}

TEST_F(PaginatorListTest, RepeatedCharacterExpandsOnce)
{
    ElementList list("a F5C5@8 b F5C5@9");
    SFillRepeatState state;
    // The wanted count includes the element already there: 4 adds three copies behind it, before
    // b.
    state.wanted = 4;
    CRenderPaginator::ExpandRepeatedCharacter(list[0], state);
    EXPECT_EQ(list.Describe(), "a F5C5 F5C5 F5C5 F5C5 b F5C5");
    // list[2] is still b, since indexes name the original tokens, so this visits the original and
    // its three copies. Each carries the offset 8 and is marked as expanded, which keeps a later
    // call from multiplying it again.
    for (SRenderElementNode* node = list[1]; node != list[2]; node = node->next) {
        EXPECT_EQ(node->element->value, 8u);
        EXPECT_EQ(node->element->flags & RENDER_ELEMENT_UNEXPANDED, 0);
    }
    // The first is expanded: the next call takes the second, a count of 1 adds nothing.
    state.wanted = 1;
    CRenderPaginator::ExpandRepeatedCharacter(list[0], state);
    EXPECT_EQ(list.Describe(), "a F5C5 F5C5 F5C5 F5C5 b F5C5");
    // With nothing added the list reads the same as before; the cleared flag is the only sign that
    // this element was dealt with.
    EXPECT_EQ(list[3]->element->flags & RENDER_ELEMENT_UNEXPANDED, 0);
}

TEST_F(PaginatorListTest, CloseBracketPairsClearsABracketAndItsClose)
{
    // The pair is looked for from the given node only. An opening bracket there is consumed with
    // its first matching close, and what stands between stays pending; a second F5C9 is left
    // alone. F5A7 and F5A8 are not treated as such a pair, and a start on a character changes
    // nothing, even with a word behind it.
    const struct {
        const char* list;
        const char* expected;
    } cases[] = {
        {"[ a b ] c", "[- a b ]- c"},   {"F5A9 a F5AA", "F5A9- a F5AA-"}, {"F5C8 a F5C9 F5C9", "F5C8- a F5C9- F5C9"},
        {"F5A7 a F5A8", "F5A7 a F5A8"}, {"a [ b ]", "a [ b ]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        ElementList list(c.list);
        CRenderPaginator::CloseBracketPairs(list[0]);
        EXPECT_EQ(list.Describe(), c.expected);
    }
}

TEST_F(PaginatorListTest, RestoreBlockListTextsBringsTheTextBack)
{
    // The chain's text went on in the second member; the first, emptied, gets it back. Texts of
    // a later mini page stay where they are.
    ElementList list("<8.1 <9.2:1 >9.2 <9.3:3 <10.4 a >10.4 >9.3 >8.1 <8.5 <9.6:1 >9.6 <10.7 b >10.7 >8.5");
    // The call gets the begin of the first member. The whole text from <10.4 to >10.4 moves
    // between <9.2 and >9.2, while <10.7, which stands behind the end of 8.1, is not drawn into
    // <9.6.
    CRenderPaginator::RestoreBlockListTexts(list[1]);
    EXPECT_EQ(list.Describe(), "<8.1 <9.2 <10.4 a >10.4 >9.2 <9.3 >9.3 >8.1 <8.5 <9.6 >9.6 <10.7 b >10.7 >8.5");
}

TEST_F(PaginatorListTest, FindElementLooksUpToTheEndNode)
{
    ElementList list("a F511 b F511 c");
    EXPECT_EQ(CRenderPaginator::FindElement(RENDER_ELEMENT_TAG, KVF_TAG_FONT_SIZE, list[0], nullptr), list[1]);
    EXPECT_EQ(CRenderPaginator::FindElement(RENDER_ELEMENT_TAG, KVF_TAG_FONT_SIZE, list[2], nullptr), list[3]);
    // The end node itself is not examined, so the tag it stands on is not found; a null end
    // searches to the end of the list.
    EXPECT_EQ(CRenderPaginator::FindElement(RENDER_ELEMENT_TAG, KVF_TAG_FONT_SIZE, list[2], list[3]), nullptr);
    EXPECT_EQ(CRenderPaginator::FindElement(RENDER_ELEMENT_CHARACTER, 'c', list[0], nullptr), list[4]);
}

// --- target positions --------------------------------------------------------------------------

SRenderLocation Target(DWORD page, DWORD outer, DWORD second, DWORD third, DWORD offset, DWORD text = 0)
{
    // Everything not given here is zero, so a target names only the levels a test passes in.
    SRenderLocation target{};
    target.pageId = page;
    target.objectIds[0] = outer;
    target.objectIds[1] = second;
    target.objectIds[2] = third;
    target.charOffset = offset;
    target.textObjectId = text;
    return target;
}

TEST_F(PaginatorListTest, MatchTargetLocationInsideBlocks)
{
    // page 7: <6.1 <9.2 <10.3 a@20 >10.3 >9.2 >6.1
    ElementList list("<6.1 <9.2 <10.3 a >10.3 >9.2 >6.1");
    // A character token carries no offset, so one at offset 20 is made by hand.
    SRenderElement character;
    character.kind = RENDER_ELEMENT_CHARACTER;
    character.code = u'あ';
    character.value = 20;
    const SRenderElement* text = list[2]->element;
    const struct {
        const char* name;
        SRenderLocation target;
        const SRenderElement* element;
        bool matches;
        // The target's innermost non-zero block id after the call. A match through the text's id
        // writes the open block's id into the target: with text 3 open in block 2, a target naming
        // block 5 is changed to 2. When the text differs too, nothing matches and the 5 stays.
        DWORD innerAfter;
    } cases[] = {
        {"character at its offset", Target(7, 1, 2, 0, 20), &character, true, 2},
        {"character at another offset", Target(7, 1, 2, 0, 21), &character, false, 2},
        {"another page", Target(8, 1, 2, 0, 20), &character, false, 2},
        {"another outer block", Target(7, 9, 2, 0, 20), &character, false, 2},
        {"another member, same text", Target(7, 1, 5, 0, 20, 3), &character, true, 2},
        {"another member, other text", Target(7, 1, 5, 0, 20, 4), &character, false, 5},
        {"third id replaced first", Target(7, 1, 2, 5, 20, 3), &character, true, 2},
        {"text begin at offset 0", Target(7, 1, 2, 0, 0), text, true, 2},
        {"text begin with an offset", Target(7, 1, 2, 0, 20), text, false, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The paginator remembers from one call to the next that a plot was just seen, so each
        // case starts with a new one.
        CRenderPaginator paginator;
        // A copy, because matching may rewrite the ids.
        SRenderLocation target = c.target;
        EXPECT_EQ(paginator.MatchTargetLocation(target, c.element, 7, list[0], list[1], list[2]), c.matches);
        // The third id is the innermost when it is set, otherwise the second; this is also the
        // order in which they are replaced.
        EXPECT_EQ(target.objectIds[2] != 0 ? target.objectIds[2] : target.objectIds[1], c.innerAfter);
    }
}

TEST_F(PaginatorListTest, MatchTargetLocationOutsideBlocks)
{
    ElementList list("<13.4 F573@30 F511@30 <6.1 >6.1 >13.4");
    CRenderPaginator paginator;
    SRenderLocation target = Target(7, 4, 0, 0, 0);
    // Null blocks mean that none is open. The begin then matches by page 7, outer id 4 and offset
    // 0.
    EXPECT_TRUE(paginator.MatchTargetLocation(target, list[0]->element, 7, nullptr, nullptr, nullptr));
    // A canvas inside an open block, or one with another id, is no target.
    EXPECT_FALSE(paginator.MatchTargetLocation(target, list[0]->element, 7, list[3], list[3], nullptr));
    target.objectIds[0] = 5;
    EXPECT_FALSE(paginator.MatchTargetLocation(target, list[0]->element, 7, nullptr, nullptr, nullptr));
    // A target mark tag matches by its offset; other tags never.
    target = Target(0, 0, 0, 0, 30);
    // The target's page is 0 while page 7 is laid out, and it still matches: the offset 30 alone
    // decides. F511 has the same offset and is refused for its code.
    EXPECT_TRUE(paginator.MatchTargetLocation(target, list[1]->element, 7, nullptr, nullptr, nullptr));
    EXPECT_FALSE(paginator.MatchTargetLocation(target, list[2]->element, 7, nullptr, nullptr, nullptr));
    // Block begins are no candidates.
    target = Target(7, 1, 0, 0, 0);
    // Page and outer id agree with the block here, so it is the kind of element that rules it out.
    EXPECT_FALSE(paginator.MatchTargetLocation(target, list[3]->element, 7, list[3], list[3], nullptr));
}

TEST_F(PaginatorListTest, MatchTargetLocationSkipsTheElementAfterAPlot)
{
    ElementList list("<6.1 F5D1@4 F573@4 F573@4");
    CRenderPaginator paginator;
    // All three tags carry offset 4, so only the order of the calls on the one paginator tells
    // them apart: the plot is no target itself, the mark right after it is skipped, and the next
    // mark matches.
    SRenderLocation target = Target(0, 0, 0, 0, 4);
    EXPECT_FALSE(paginator.MatchTargetLocation(target, list[1]->element, 7, nullptr, nullptr, nullptr));
    EXPECT_FALSE(paginator.MatchTargetLocation(target, list[2]->element, 7, nullptr, nullptr, nullptr));
    EXPECT_TRUE(paginator.MatchTargetLocation(target, list[3]->element, 7, nullptr, nullptr, nullptr));
}

// --- the loop, driven by scripted statuses ---------------------------------------------------

// Paginates a list whose elements answer what `script` says, on screens of a default page.
class ScriptedLoopTest : public PaginatorListTest {
protected:
    using Script = std::function<DWORD(SRenderElement&)>;

    void SetUp() override
    {
        // The fixture holds one reference for the whole test. TearDown deletes the screens laid
        // out with these attributes before it gives that reference back.
        attr = new CRenderScreenAttr;
        attr->AddRef();
    }
    void TearDown() override
    {
        CRenderPaginator::DeleteScreens(screens);
        attr->Release();
        PaginatorListTest::TearDown();
    }

    // Lays the list out as page 7 with no target, each element answered by the script instead of
    // being laid out. Gives 1 when the list was finished and 0 when the paginator gave up.
    int Run(ElementList& list, Script script)
    {
        m_script = std::move(script);
        // The lambda captures nothing and gets the fixture through the context pointer. The name
        // is recorded before the script answers, so an element that comes back several times is
        // listed each time.
        paginator.m_processElement = [](CRenderScreen&, SRenderElement& element, void* context) {
            auto* self = static_cast<ScriptedLoopTest*>(context);
            self->processed.push_back(self->Name(element));
            return self->m_script(element);
        };
        paginator.m_processContext = this;
        // The names in processed are not cleared here: a test that runs several lists must clear
        // them itself or count on the earlier names.
        return paginator.PaginatePage(screens, nullptr, 7, 0, list.head(), attr, nullptr, false);
    }

    // The code is written in decimal, so F511 becomes "#62737". Ids are left out: two blocks of
    // type 9 both read "<9".
    static std::string Name(const SRenderElement& e)
    {
        if (e.kind == RENDER_ELEMENT_CHARACTER)
            return std::string(1, static_cast<char>(e.code));
        return (e.kind == RENDER_ELEMENT_BEGIN ? "<"
                : e.kind == RENDER_ELEMENT_END ? ">"
                                               : "#") +
               std::to_string(e.code);
    }

    size_t Count(const std::string& name) const { return std::count(processed.begin(), processed.end(), name); }

    std::string Sequence() const
    {
        std::string out;
        for (const std::string& name : processed)
            out += (out.empty() ? "" : " ") + name;
        return out;
    }

    CRenderPaginator paginator;
    CRenderScreenAttr* attr = nullptr;
    CRenderScreenList screens;
    std::vector<std::string> processed;
    Script m_script;
};

TEST_F(ScriptedLoopTest, ConsumedElementsLeaveNothingPending)
{
    ElementList list("<6.1 <10.2 F511 a b >10.2 >6.1");
    // Every element is answered as done, so each is visited once, in list order, and all fit on
    // the one screen.
    EXPECT_EQ(Run(list, [](SRenderElement&) { return RenderStatus::kDone; }), 1);
    EXPECT_EQ(Sequence(), "<6 <10 #62737 a b >10 >6");
    EXPECT_EQ(list.Describe(), "<6.1- <10.2- F511- a- b- >10.2- >6.1-");
    EXPECT_EQ(screens.GetCount(), 1);
}

TEST_F(ScriptedLoopTest, ACommittedLineGoesOnAtItsStopElement)
{
    // c does not fit on the line: the line ends before b, which begins the next line.
    ElementList list("<6.1 <10.2 a b c d >10.2 >6.1");
    // Makes the script end the line only the first time c comes; otherwise c would end a line
    // again on each return.
    bool committed = false;
    EXPECT_EQ(Run(list,
                  [&](SRenderElement& e) -> DWORD {
                      if (e.kind != RENDER_ELEMENT_CHARACTER)
                          return e.kind == RENDER_ELEMENT_END ? RenderStatus::kDone : RenderStatus::kAccepted;
                      if (e.code == 'c' && !committed) {
                          committed = true;
                          // The stop element has to be set before the status is returned, because
                          // the loop reads it to find where to go on.
                          SetStopElement(list[3]);
                          return RenderStatus::kLineCommitted;
                      }
                      return RenderStatus::kAccepted;
                  }),
              1);
    // b and c are asked twice: once on the line that c overfilled and once on the next, which
    // begins at b.
    EXPECT_EQ(Sequence(), "<6 <10 a b c b c d >10 >6");
    EXPECT_EQ(list.Describe(), "<6.1- <10.2- a- b- c- d- >10.2- >6.1-");
}

TEST_F(ScriptedLoopTest, StatusesThatComeBackForEverEndWithTheRetryError)
{
    using namespace RenderStatus;
    // Each status makes the loop come back to b, or to something before it, without progress. No
    // case sets a stop element, so the statuses that rely on one find none.
    const struct {
        const char* name;
        DWORD status;
    } cases[] = {
        {"screen full", kFull},
        {"screen full, not counted", kFull | kNoRetryCount},
        {"screen full, restart inner block", kFull | kRestartInnermost},
        {"stopped without a stop element", kStopped},
        {"resume without a stop element", kResumeAfterStop},
        {"layout again from the run start", kLayoutAgain},
        {"taken back without a stop element", kAccepted | kTakenBack},
        {"restart the inner block", kRestartInnermost},
        {"restart the outer block", kRestartOutermost},
        {"line committed without a stop element", kLineCommitted},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The names of the case before would otherwise be added to this count.
        processed.clear();
        ElementList list("<6.1 <10.2 a b >10.2 >6.1");
        EXPECT_EQ(Run(list, [&](SRenderElement& e) { return e.code == 'b' ? c.status : kDone; }), 0);
        // More than one visit shows that the loop did try again. The upper bound shows that it
        // gave up by its own limit, even for the status that is not counted as a retry.
        EXPECT_GT(Count("b"), 1u);
        EXPECT_LE(Count("b"), 1100u);
        EXPECT_TRUE(screens.IsEmpty()) << "the screen being filled is dropped";
    }
}

TEST_F(ScriptedLoopTest, TheSeventhFullScreenInARowEndsPagination)
{
    ElementList list("<6.1 <10.2 a b >10.2 >6.1");
    EXPECT_EQ(Run(list, [](SRenderElement& e) { return e.code == 'b' ? RenderStatus::kFull : RenderStatus::kDone; }),
              0);
    // Only b reports a full screen, so its visits count the full screens in a row: six are
    // followed by another try, the seventh ends the run.
    EXPECT_EQ(Count("b"), 7u);
}

TEST_F(ScriptedLoopTest, AConsumedBeginWithoutEndSkipsToTheListEnd)
{
    ElementList list("<6.1- a b");
    // A begin that is already consumed sends the loop on to its partner. Without one the rest is
    // passed over: a and b are pending and never processed, yet the page counts as finished.
    EXPECT_EQ(Run(list, [](SRenderElement&) { return RenderStatus::kDone; }), 1);
    EXPECT_TRUE(processed.empty());
    ElementList paired("<6.1- a >6.1- c");
    EXPECT_EQ(Run(paired, [](SRenderElement&) { return RenderStatus::kDone; }), 1);
    // The pending a lies inside the consumed pair and is skipped with it. The run before processed
    // nothing, so the names did not have to be cleared.
    EXPECT_EQ(Sequence(), "c");
    // A partner link that points back is not followed round again.
    processed.clear();
    ElementList backward("a >6.1 <6.1- c");
    // The links are set by hand so that the consumed begin points to an end before it. Following
    // that would lead back to >6.1 and <6.1 for ever; the loop goes on with c instead.
    backward[1]->partner = backward[2];
    backward[2]->partner = backward[1];
    EXPECT_EQ(Run(backward, [](SRenderElement&) { return RenderStatus::kDone; }), 1);
    EXPECT_EQ(Sequence(), "a >6 c");
}

TEST_F(ScriptedLoopTest, AFullChainMemberHandsItsTextToTheNextMember)
{
    // b does not fit in the first member: the text, a consumed, moves into the second member,
    // whose own copy of it goes, and goes on there.
    ElementList list("<6.1 <9.2:1 <10.3 a b >10.3 >9.2 <9.4:3 <10.5 x >10.5 >9.4 >6.1");
    // Lets b overflow only once, so that it is accepted when it comes again in the second member.
    bool full = false;
    EXPECT_EQ(Run(list,
                  [&](SRenderElement& e) -> DWORD {
                      if (e.code == 'b' && !full) {
                          full = true;
                          return RenderStatus::kFull | RenderStatus::kChainMember;
                      }
                      return RenderStatus::kDone;
                  }),
              1);
    // The second "<9 <10" is the next member and the moved text, whose begin is processed again
    // there. The consumed a is not repeated, b is, and x never comes up.
    EXPECT_EQ(Sequence(), "<6 <9 <10 a b <9 <10 b >10 >9 >6");
    // <10.3 now stands inside <9.4, and the nodes from <10.5 to >10.5 are no longer in the list,
    // so their indexes must not be used after the run.
    EXPECT_EQ(list.Describe(), "<6.1- <9.2- >9.2- <9.4- <10.3- a- b- >10.3- >9.4- >6.1-");
}

TEST_F(ScriptedLoopTest, AFullBlockOutsideAChainIsAFullScreen)
{
    // A text box of fixed size reports a full chain member; with no next member the same
    // element goes to the next screen instead of being passed over.
    ElementList list("<6.1 <10.3 a b >10.3 >6.1");
    bool full = false;
    EXPECT_EQ(Run(list,
                  [&](SRenderElement& e) -> DWORD {
                      if (e.code == 'b' && !full) {
                          full = true;
                          return RenderStatus::kFull | RenderStatus::kChainMember;
                      }
                      return RenderStatus::kDone;
                  }),
              1);
    // One visit on the screen that was full and one on the next: b is neither lost nor tried a
    // third time.
    EXPECT_EQ(Count("b"), 2u);
}

} // namespace
