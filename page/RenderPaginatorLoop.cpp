// The pagination loop: feeds a page's element list to a chain of screens, acting on the status
// each element's placement answers (consumed, accepted, line committed, relayout, screen full), and
// breaks the screens at a target reading position.
#include "page/RenderPaginator.h"

#include "bookfile/KVFObject.h"
#include "bookfile/KVFTagCodes.h"
#include "page/RenderElementListOps.h"
#include "page/RenderScreen.h"
#include "page/RenderScreenAttr.h"
#include "render/RenderContainer.h"
#include "render/RenderElement.h"
#include "render/RenderException.h"
#include "render/RenderHeaderFooter.h"
#include "render/RenderState.h"
#include "render/RenderStatus.h"
#include "render/RenderTextBox.h"

#include <algorithm>
#include <atomic>
#include <unordered_map>
#include <vector>

using namespace ElementListOps;

namespace {

// Moves of the insertion position: across lines, along the line, beside the last child block.

// How often in a row one element may make a screen full before pagination gives up.
constexpr int kMaxRetries = 5;
// How often one element may be processed between two screens that placed something new; a
// damaged page whose statuses send the loop round in a circle ends here.
constexpr int kMaxElementPasses = 1024;
// Screens in a row that place nothing new before pagination gives up.
constexpr int kMaxIdleScreens = 16;

// The part of a relayout status that asks for a recount of a repeated character first.
constexpr DWORD kRecount = RenderStatus::kLayoutAgainAfterRecount & ~RenderStatus::kLayoutAgain;

// Nodes taken out of the list during one pagination run, freed at its end: screens made during the
// run may still refer to them until the run is over.
class DiscardedNodes {
public:
    DiscardedNodes() = default;
    DiscardedNodes(const DiscardedNodes&) = delete;
    DiscardedNodes& operator=(const DiscardedNodes&) = delete;
    ~DiscardedNodes()
    {
        for (SRenderElementNode* head : m_heads)
            CRenderPaginator::FreeElements(&head);
    }

    // Detaches first..last from the list that starts at `head`; links from the rest of the list
    // into them are cut.
    void Take(SRenderElementNode* head, SRenderElementNode* first, SRenderElementNode* last)
    {
        std::vector<SRenderElementNode*> taken;
        for (SRenderElementNode* node = first;; node = node->next) {
            taken.push_back(node);
            if (node == last)
                break;
        }
        std::sort(taken.begin(), taken.end());
        auto isTaken = [&](const SRenderElementNode* node) {
            return node && std::binary_search(taken.begin(), taken.end(), node);
        };
        Unlink(first, last);
        for (SRenderElementNode* node = head; node; node = node->next) {
            if (isTaken(node->partner))
                node->partner = nullptr;
            if (node->element && isTaken(node->element->chainLink))
                node->element->chainLink = nullptr;
        }
        for (SRenderElementNode* node : taken)
            if (node->partner && !isTaken(node->partner))
                node->partner = nullptr;
        m_heads.push_back(first);
    }

private:
    std::vector<SRenderElementNode*> m_heads;
};

// The header and footer panels of a page in the order odd header, odd footer, even header, even
// footer.
CRenderHeaderFooter** PanelSlot(CRenderScreen& screen, int slot)
{
    switch (slot) {
    case 0:
        return &screen.m_oddHeader;
    case 1:
        return &screen.m_oddFooter;
    case 2:
        return &screen.m_evenHeader;
    default:
        return &screen.m_evenFooter;
    }
}

void AttachPanel(CRenderScreen& screen, int slot, CRenderHeaderFooter* panel)
{
    switch (slot) {
    case 0:
        screen.AttachOddHeader(panel);
        break;
    case 1:
        screen.AttachOddFooter(panel);
        break;
    case 2:
        screen.AttachEvenHeader(panel);
        break;
    default:
        screen.AttachEvenFooter(panel);
        break;
    }
}

} // namespace

// One run of the pagination loop over a page: the state the loop keeps between elements, and
// between calls when the run pauses once enough screens are made (the screen it was filling then
// stays with the run, out of the list, until the run goes on).
class CPaginationRun {
public:
    CPaginationRun(CRenderPaginator& paginator, CRenderScreenList& screens, const CKVFPageTree* pageTree, DWORD pageId,
                   CRenderScreenAttr* attr, SRenderLocation* target, bool ownsElements)
        : m_paginator(paginator),
          m_screens(screens),
          m_pageTree(pageTree),
          m_pageId(pageId),
          m_attr(attr),
          m_callerTarget(target),
          m_ownsElements(ownsElements)
    {
        m_attr->AddRef();
        if (target && (target->pageId != 0 || target->objectIds[0] != 0 || target->charOffset != 0)) {
            m_target = *target;
            m_hasTarget = true;
            m_pageOnlyTarget = target->objectIds[0] == 0 && target->charOffset == 0;
        }
    }
    CPaginationRun(const CPaginationRun&) = delete;
    CPaginationRun& operator=(const CPaginationRun&) = delete;
    ~CPaginationRun()
    {
        if (m_detached)
            delete m_screen; // unlinked from the screen before it when the run paused
        if (m_ownsElements)
            CRenderPaginator::FreeElements(&m_head);
        m_attr->Release();
    }

    // Makes the first screens; 0 when they cannot be made.
    int Start(SRenderElementNode* head, int32_t side, bool allowBlankStart)
    {
        m_head = head;
        m_node = head;
        m_side = side;
        if (m_side == 0 && m_attr->m_spreadCode == 2 && allowBlankStart) {
            m_blankFirst = m_paginator.CreateBlankScreen(m_screens, 0, m_pageId, m_attr, m_pageTree);
            if (!m_blankFirst)
                return CRenderPaginator::DeleteScreens(m_screens);
            m_side = 1;
        }
        m_screen = m_paginator.CreateScreen(m_screens, m_side, m_pageId, m_attr);
        if (!m_screen)
            return CRenderPaginator::DeleteScreens(m_screens);
        m_screen->m_pageId = m_pageId;
        return 1;
    }

    // Goes on until the list holds `screens` more finished screens than now (0: to the end of the
    // page), never pausing before a target is met. kPaginationDone, kPaginationPaused or 0.
    int Continue(int screens)
    {
        if (m_detached) {
            // The list must still end where the run left it: the screen it fills goes on from there.
            if (m_screens.IsEmpty() || m_screens.GetTail() != m_lastListed)
                return 0;
            m_screens.AddTail(m_screen);
            if (m_screen->m_previousScreen)
                m_screen->m_previousScreen->m_nextScreen = m_screen;
            m_detached = false;
            RestoreLayoutState(m_layoutState);
        }
        m_pauseAt = screens > 0 ? FinishedScreens() + screens : 0;
        try {
            return Loop();
        } catch (const CRenderException&) {
            DropCurrentScreen();
            return 0;
        }
    }

    // Whether the run paused with `screens` as its list, whose last screen is still the one the
    // run finished last.
    bool PausedOn(const CRenderScreenList& screens) const
    {
        return m_detached && &screens == &m_screens && !screens.IsEmpty() && screens.GetTail() == m_lastListed;
    }

    DWORD PageId() const { return m_pageId; }

    void ForgetScreen(const CRenderScreen* screen)
    {
        if (screen == m_blankFirst)
            m_blankFirst = nullptr;
    }

private:
    // The screens of the list the run has finished (the last one is being filled).
    INT_PTR FinishedScreens() const { return m_screens.GetCount() - 1; }

    int Loop()
    {
        SRenderElementNode*& node = m_node;
        for (;;) {
            if (m_pauseAt > 0 && FinishedScreens() >= m_pauseAt && (!m_hasTarget || m_pageOnlyTarget) && !m_breakMode &&
                !m_panelBegin && !m_screens.IsEmpty() && m_screens.GetTail() == m_screen) {
                // The caller has read its target back by now: a late match is kept here.
                m_callerTarget = &m_lateTarget;
                m_screens.RemoveTail();
                if (m_screen->m_previousScreen && m_screen->m_previousScreen->m_nextScreen == m_screen)
                    m_screen->m_previousScreen->m_nextScreen = nullptr;
                m_detached = true;
                m_lastListed = m_screens.IsEmpty() ? nullptr : m_screens.GetTail();
                m_layoutState = SaveLayoutState();
                return CRenderPaginator::kPaginationPaused;
            }
            if (!node) {
                m_screen->EndScreen(true);
                return 1;
            }
            SRenderElement* element = node->element;
            if (!element) {
                node = node->next;
                continue;
            }
            if (!(element->flags & RENDER_ELEMENT_PENDING)) {
                node = element->kind == RENDER_ELEMENT_BEGIN ? SkipObject(node) : PastConsumed(node);
                continue;
            }
            DWORD status = 0;
            if (m_breakMode) {
                status = RenderStatus::kFull | RenderStatus::kInParagraph;
            } else {
                if (m_hasTarget && AtTarget(element) && CutBeforeTarget(node))
                    continue; // the same element, now in break mode
                const NestingState before = SaveNesting();
                node = Bookkeeping(node);
                element = node->element;
                SetStopElement(nullptr);
                element->node = node;
                CountPass(element);
                status = m_paginator.m_processElement
                             ? m_paginator.m_processElement(*m_screen, *element, m_paginator.m_processContext)
                             : m_screen->ProcessElement(element);
                if (m_screenEmpty)
                    m_screenEmpty = m_screen->IsEmpty();
                if (element->kind == RENDER_ELEMENT_BEGIN && IsRefusal(status)) {
                    m_paginator.ReportError(IRenderErrorSink::kPassedOver, m_pageId, element->value, status);
                    node = PassOverObject(node, before);
                    continue;
                }
                if (m_panelBegin && RenderStatus::IsNegative(status)) {
                    node = PassOverPanelRest(node);
                    continue;
                }
            }
            SRenderElementNode* next = nullptr;
            if (!Handle(node, status, next))
                return 0;
            node = next;
        }
    }

    // Whether the loop steps over the node as part of a run consumed on earlier screens: a fenced
    // tag, character or end (a fenced begin is stepped over with its object).
    static bool InFencedRun(const SRenderElementNode* node)
    {
        return node && node->element && (node->element->flags & RENDER_ELEMENT_FENCE) &&
               node->element->kind != RENDER_ELEMENT_BEGIN;
    }

    // The node after a consumed tag, character or end. Every new screen walks again from the outer
    // block over what the screens before it consumed, and fences never lift, so the end of each
    // run of fenced nodes is remembered: the walk costs what the screen itself lays out, not the
    // length of the page before it.
    SRenderElementNode* PastConsumed(SRenderElementNode* node)
    {
        if (!InFencedRun(node))
            return node->next;
        SRenderElementNode* const start = node;
        while (InFencedRun(node)) {
            auto jump = m_fencedRunEnds.find(node);
            // A jump is taken while the node before its end still belongs to the run: a node put
            // in before the end since then would otherwise be stepped over.
            if (jump != m_fencedRunEnds.end() && (!jump->second || InFencedRun(jump->second->previous)))
                node = jump->second;
            else
                node = node->next;
        }
        m_fencedRunEnds[start] = node;
        return node;
    }

    // Nodes were moved or put in: the remembered runs are found again.
    void ForgetFencedRuns() { m_fencedRunEnds.clear(); }

    // The node after a consumed object: past its end, or the list's end when it has none. An end
    // that a damaged list puts before its begin is not followed back.
    static SRenderElementNode* SkipObject(SRenderElementNode* begin)
    {
        SRenderElementNode* end = EndOf(begin);
        if (!end)
            return nullptr;
        return IsAtOrAfter(end, begin->next) ? end->next : begin->next;
    }

    bool AtTarget(SRenderElement* element)
    {
        if (!m_paginator.MatchTargetLocation(m_target, element, m_pageId, m_outer, m_inner, m_textBegin))
            return false;
        *m_callerTarget = m_target;
        m_matchedTarget = m_target;
        m_hasTarget = false;
        m_target = SRenderLocation{};
        return true;
    }

    // At a matched target: the screen ends before the element unless nothing was shown yet.
    // True when break mode was set.
    bool CutBeforeTarget(SRenderElementNode* node)
    {
        if (m_screenEmpty)
            return false;
        CRenderBlock* insertion = m_screen->GetInsertionBlock();
        if (insertion && insertion->IsTextBox()) {
            auto* textBox = static_cast<CRenderTextBox*>(insertion);
            // The line before the target ends here, so that the next screen begins at the target
            // itself; a line that no longer fits goes to the next screen whole. Columns being
            // balanced are left alone: a failed commit would lay the whole box out again.
            const bool balancing = textBox->m_balancedHeight > 0;
            if (m_accepted && !balancing && !textBox->m_pendingLine.IsEmpty() &&
                textBox->CommitLine(TRUE, FALSE) == 0) {
                CRenderPaginator::CommitRun(node->previous, m_accepted);
                m_accepted = nullptr;
            }
            textBox->DeletePendingItems();
            textBox->DeleteOpenKomas();
        }
        CRenderBlock* panel = m_screen->GetContentsPanel();
        if (panel && panel->Finish(FALSE) == 0) {
            CRenderBlock* block = m_screen->GetInsertionBlock();
            while (block && block != panel && block->IsBlank(false)) {
                CRenderBlock* parent = AsBlock(block->m_parent);
                m_screen->RemoveContainer(block, true);
                block = parent;
            }
        }
        m_breakMode = true;
        return true;
    }

    // What the bookkeeping of a begin changes, kept to be put back when the object is refused.
    struct NestingState {
        SRenderElementNode* outer;
        SRenderElementNode* inner;
        SRenderElementNode* textBegin;
        SRenderElementNode* runStart;
        bool inBlockList;
        bool inMiniPage;
    };

    NestingState SaveNesting() const
    {
        return {m_outer, m_inner, m_textBegin, m_runStart, m_inBlockList, m_inMiniPage};
    }

    // An error code (object missing, of the wrong class, out of place, not made) or a refused add.
    static bool IsRefusal(DWORD status)
    {
        return status != RenderStatus::kDone && status < RenderStatus::kResumeAfterStop;
    }

    // A header or footer has no later screen to go on on: what it cannot hold (a block larger than
    // its panel) is passed over with the rest of it, the panel keeps what it took, and the page is
    // laid out on. The header's or footer's own end is processed next and closes its panel.
    SRenderElementNode* PassOverPanelRest(SRenderElementNode* node)
    {
        SRenderElementNode* end = EndOf(m_panelBegin);
        if (!end || !IsAtOrAfter(end, node)) {
            m_panelBegin = nullptr;
            return node->next;
        }
        CRenderPaginator::ReleaseConsumed(node, end, true);
        const WORD type = m_panelBegin->element->code;
        while (m_screen->TopNesting() && m_screen->TopNesting()->type != type)
            m_screen->PopNesting();
        for (SRenderElementNode** open : {&m_outer, &m_inner, &m_textBegin})
            if (*open && IsAtOrAfter(*open, m_panelBegin) && IsAtOrAfter(end, *open))
                *open = nullptr;
        ClearRunState();
        return end;
    }

    // A begin whose object could not be placed: the object goes with everything inside it, which
    // has nowhere to go. The node after its end is returned.
    SRenderElementNode* PassOverObject(SRenderElementNode* begin, const NestingState& before)
    {
        m_outer = before.outer;
        m_inner = before.inner;
        m_textBegin = before.textBegin;
        m_runStart = before.runStart;
        m_inBlockList = before.inBlockList;
        m_inMiniPage = before.inMiniPage;
        SRenderElementNode* end = EndOf(begin);
        if (!end || !IsAtOrAfter(end, begin)) {
            SetPending(begin, false);
            return begin->next;
        }
        CRenderPaginator::ReleaseConsumed(begin, end->next, true);
        return end->next;
    }

    // The loop's bookkeeping before an element is processed; the node to process (a line end
    // inserted before the end of a text that ended on a paragraph end).
    SRenderElementNode* Bookkeeping(SRenderElementNode* node)
    {
        SRenderElement* element = node->element;
        switch (element->kind) {
        case RENDER_ELEMENT_BEGIN:
            switch (element->code) {
            case KVF_TYPE_BLOCK:
            case KVF_TYPE_CANVAS:
            case KVF_TYPE_MINI_PAGE:
                m_inBlockList = false;
                if (!m_outer)
                    m_outer = node;
                m_inner = node;
                if (element->code == KVF_TYPE_MINI_PAGE)
                    m_inMiniPage = true;
                if (element->code == KVF_TYPE_CANVAS && element->extra == RENDER_ROLE_ORDINARY &&
                    CRenderPaginator::FindElement(RENDER_ELEMENT_TAG, KVF_TAG_VIEW_POINT, node->next, nullptr))
                    element->extra = RENDER_ROLE_CANVAS_WITH_END;
                break;
            case KVF_TYPE_BLOCK_LIST:
                m_inBlockList = true;
                // A block list straight on the page is the block a later screen opens again to go
                // on with its text, as it opens a block: without it the rest would have no box.
                if (!m_outer)
                    m_outer = node;
                m_inner = node;
                break;
            case KVF_TYPE_TEXT:
            case KVF_TYPE_SIMPLE_TEXT:
                m_runStart = nullptr;
                m_textBegin = node;
                break;
            default:
                break;
            }
            break;
        case RENDER_ELEMENT_END:
            if (element->code == KVF_TYPE_MINI_PAGE)
                m_inMiniPage = false;
            if (IsTextType(element->code) && m_afterParagraphEnd) {
                ForgetFencedRuns();
                if (SRenderElementNode* lineEnd = CRenderPaginator::InsertLineEnd(node)) {
                    m_afterParagraphEnd = false;
                    return Bookkeeping(lineEnd);
                }
            }
            break;
        case RENDER_ELEMENT_TAG:
        case RENDER_ELEMENT_CHARACTER:
            if (!m_runStart)
                m_runStart = node;
            break;
        default:
            break;
        }
        m_afterParagraphEnd = element->IsTag(KVF_TAG_PARAGRAPH_END);
        return node;
    }

    // Every processing counts; an element processed again and again without the screens moving
    // on means the statuses have sent the loop round in a circle.
    // The count lives in the element, valid while its round is the run's current one.
    void CountPass(SRenderElement* element)
    {
        if (element->passRound != m_passRound) {
            element->passRound = m_passRound;
            element->passes = 0;
        }
        if (++element->passes > kMaxElementPasses)
            throw CRenderException(RenderError::kRetryLimit);
    }

    // Every run and every screen that placed something new begins a round no element has seen.
    static DWORD NewPassRound()
    {
        static std::atomic<DWORD> rounds{0};
        DWORD round = ++rounds;
        while (round == 0)
            round = ++rounds;
        return round;
    }

    // A screen was ended; `fencedNew` tells whether it placed anything that earlier screens had not.
    void ScreenEnded(bool fencedNew)
    {
        if (fencedNew) {
            m_passRound = NewPassRound();
            m_idleScreens = 0;
        } else if (++m_idleScreens > kMaxIdleScreens) {
            throw CRenderException(RenderError::kRetryLimit);
        }
    }

    void ClearRunState()
    {
        m_inner = nullptr;
        m_runStart = nullptr;
        m_accepted = nullptr;
        m_retryElement = nullptr;
        m_inBlockList = false;
    }

    // Acts on the status of one element; sets where the loop goes on. False when pagination fails.
    bool Handle(SRenderElementNode* node, DWORD status, SRenderElementNode*& next)
    {
        using namespace RenderStatus;
        SRenderElement* element = node->element;
        next = node->next;
        if (status == kDone) {
            Consumed(node);
        } else if ((status & kChainMember) && ChainMemberFull(node, next)) {
            // The text goes on in the next member of the chain.
        } else if (status & kFull) {
            return ScreenFull(node, status, next);
        } else if (status & kLayoutAgain) {
            LayoutAgain(node, status, next);
        } else if (status & kStopped) {
            SRenderElementNode* stop = GetStopElement();
            if (!stop) {
                next = m_inner ? m_inner : node;
            } else {
                SRenderElementNode* block = CRenderPaginator::BackToEnclosingBlock(stop);
                next = block ? block : (m_inner ? m_inner : stop);
            }
            m_accepted = nullptr;
        } else if (status & kResumeAfterStop) {
            SRenderElementNode* stop = GetStopElement();
            if (!stop) {
                next = node;
            } else {
                CRenderPaginator::RemarkPending(stop->next, node);
                next = stop->next;
                ClearRunState();
            }
        } else if (status & kRestartInnermost) {
            next = RestartInner(node);
        } else if (status & kRestartOutermost) {
            next = RestartOuter(node);
        } else if (status & kAccepted) {
            if (status & kTakenBack) {
                next = CRenderPaginator::RewindToStop(node);
            } else if ((element->kind == RENDER_ELEMENT_TAG || element->kind == RENDER_ELEMENT_CHARACTER) &&
                       !m_accepted) {
                m_accepted = node;
            }
        } else if (status & kLineCommitted) {
            next = LineCommitted(node, status);
        }
        return true;
    }

    void Consumed(SRenderElementNode* node)
    {
        SRenderElement* element = node->element;
        if (element->kind == RENDER_ELEMENT_END) {
            CRenderPaginator::ConsumeObject(node);
            for (SRenderElementNode** block : {&m_outer, &m_inner}) {
                if (*block && (*block)->element->code == element->code && (*block)->element->value == element->value) {
                    SetPending(*block, false);
                    *block = nullptr;
                }
            }
            m_textBegin = nullptr;
        }
        if (m_accepted) {
            CRenderPaginator::ReleaseConsumed(m_accepted, node, false);
            m_accepted = nullptr;
        }
        bool keep = false;
        if (element->kind == RENDER_ELEMENT_BEGIN) {
            switch (element->code) {
            case KVF_TYPE_BLOCK:
            case KVF_TYPE_MINI_PAGE:
            case KVF_TYPE_BLOCK_LIST:
            case KVF_TYPE_TEXT:
            case KVF_TYPE_CANVAS:
            case KVF_TYPE_SIMPLE_TEXT:
                keep = true; // closed by their end
                break;
            default:
                break;
            }
        } else if (element->kind == RENDER_ELEMENT_TAG) {
            keep = m_inMiniPage && element->code >= KVF_TAG_ADVANCE_ACROSS_LINES &&
                   element->code <= KVF_TAG_MOVE_BESIDE_BLOCK;
        }
        if (!keep)
            SetPending(node, false);

        const bool panelObject = element->code == KVF_TYPE_HEADER || element->code == KVF_TYPE_FOOTER;
        if (element->kind == RENDER_ELEMENT_BEGIN && panelObject) {
            m_panelId = element->value;
            m_panelBegin = node;
        } else if (element->kind == RENDER_ELEMENT_END && panelObject && element->value == m_panelId) {
            m_panelBegin = nullptr;
            for (int slot = 0; slot < 4; ++slot)
                if (!m_panels[slot])
                    m_panels[slot] = *PanelSlot(*m_screen, slot);
            AttachPanels(m_screen);
            if (m_attr->m_blankPageStyle == 1 && m_blankFirst)
                AttachPanels(m_blankFirst);
        }
    }

    // The recorded panels go into the slots of the screen that do not hold them yet.
    void AttachPanels(CRenderScreen* screen)
    {
        for (int slot = 0; slot < 4; ++slot) {
            CRenderHeaderFooter* panel = m_panels[slot];
            if (panel && !*PanelSlot(*screen, slot))
                AttachPanel(*screen, slot, panel);
        }
    }

    // A member of a block-list chain is full: its text goes on in the next member. False when the
    // full block is no member with a next one (a block of fixed size, the chain's last member):
    // the screen is full then, and the block goes on on the next screen.
    bool ChainMemberFull(SRenderElementNode* node, SRenderElementNode*& next)
    {
        SRenderElementNode* list = IsBegin(m_inner, KVF_TYPE_BLOCK_LIST) ? m_inner : nullptr;
        SRenderElementNode* listEnd = EndOf(list);
        if (!list || !listEnd || !IsAtOrAfter(listEnd, list))
            return false;
        SRenderElementNode* member = list->element->chainLink;
        SRenderElementNode* memberEnd = EndOf(member);
        if (!member || !memberEnd || !IsAtOrAfter(member, listEnd) || !IsAtOrAfter(memberEnd, member))
            return false;
        CRenderPaginator::CloseBlockListOnScreen(m_screen, node);
        m_savedAccepted = m_accepted;
        MoveToNextMember(list, listEnd, member, memberEnd);
        next = listEnd->next;
        ClearRunState();
        return true;
    }

    // The contents of the block list replace those of the next member of its chain.
    void MoveToNextMember(SRenderElementNode* list, SRenderElementNode* listEnd, SRenderElementNode* member,
                          SRenderElementNode* memberEnd)
    {
        ForgetFencedRuns();
        if (member->next != memberEnd)
            m_discarded.Take(m_head, member->next, memberEnd->previous);
        if (list->next == listEnd)
            return;
        SRenderElementNode* first = list->next;
        SRenderElementNode* last = listEnd->previous;
        Unlink(first, last);
        LinkAfter(member, first, last);
    }

    SRenderElementNode* RestartFrom() const { return m_inBlockList && m_savedAccepted ? m_savedAccepted : m_inner; }

    // The innermost block is laid out again from its begin.
    SRenderElementNode* RestartInner(SRenderElementNode* node)
    {
        SRenderElementNode* inner = m_inner;
        if (!inner)
            return node;
        CRenderPaginator::RemarkPending(RestartFrom(), node);
        ClearRunState();
        return inner;
    }

    // The outermost block is laid out again: the texts moved along its block-list chains go back
    // to their first members.
    SRenderElementNode* RestartOuter(SRenderElementNode* node)
    {
        if (!m_outer)
            return node;
        SRenderElementNode* first = m_outer->next;
        ForgetFencedRuns();
        // A block list that is the outer block itself gets its text back too.
        CRenderPaginator::RestoreBlockListTexts(IsBegin(m_outer, KVF_TYPE_BLOCK_LIST) ? m_outer : first);
        CRenderPaginator::RemarkPending(first, EndOf(m_outer));
        ClearRunState();
        return first;
    }

    bool ScreenFull(SRenderElementNode* node, DWORD status, SRenderElementNode*& next)
    {
        using namespace RenderStatus;
        SRenderElement* element = node->element;
        bool count = true;
        next = node;
        if (status & kRestartInnermost) {
            next = RestartInner(node);
            count = false;
        } else if (status & kRestartOutermost) {
            next = RestartOuter(node);
            count = false;
        }
        if (element == m_retryElement) {
            if (++m_retryCount > kMaxRetries)
                throw CRenderException(RenderError::kRetryLimit);
        } else {
            m_retryCount = 0;
        }

        if (m_breakMode) {
            m_screen->m_flags |= RENDER_SCREEN_AT_TARGET;
            if (m_matchedTarget.marker != 0)
                m_screen->SetCarriedAdvance(static_cast<int32_t>(m_matchedTarget.lineStart),
                                            static_cast<int32_t>(m_matchedTarget.crossStart),
                                            static_cast<int32_t>(m_matchedTarget.startFlag));
            const DWORD ended = m_screen->EndScreen(true);
            if ((ended & kRestartInnermost) && m_inner)
                next = RestartInner(node);
            if (!NextScreen(node, true))
                return false;
            m_breakMode = false;
            if (m_outer) {
                next = m_outer;
                m_accepted = nullptr;
            }
            if (ended & kInParagraph)
                m_screen->m_flags |= RENDER_SCREEN_CONTINUES;
        } else {
            if (status & kNoRetryCount) {
                count = false;
                m_screen->m_ruleCarry = 0;
            }
            if (m_screen->IsInsertionBlockEmpty())
                m_screen->RemoveContainer(nullptr, false);
            const bool inParagraph = (status & kInParagraph) != 0;
            const DWORD ended = m_screen->EndScreen(true);
            if ((ended & kRestartInnermost) && m_inner)
                next = RestartInner(node);
            if (ended & kNoRetryCount) {
                count = false;
                m_screen->m_ruleCarry = 0;
            }
            if (!NextScreen(node, false))
                return false;
            if (inParagraph)
                m_screen->m_flags |= RENDER_SCREEN_CONTINUES;
            if (ended & kNoContentYet) {
                if (m_inner)
                    CRenderPaginator::RemarkPending(m_inner, node);
                if (m_outer)
                    next = m_outer;
                m_outer = nullptr;
                ClearRunState();
            } else if (m_outer) {
                next = m_outer;
                m_accepted = nullptr;
            }
        }
        if (count)
            m_retryElement = element;
        if (element->IsTag(KVF_TAG_ADVANCE_ACROSS_LINES) || element->IsTag(KVF_TAG_ADVANCE_ALONG_LINE))
            SetPending(node, false);
        return true;
    }

    // Fences what the ended screen consumed and moves on to the next screen, which gets the page's
    // header and footer panels.
    bool NextScreen(SRenderElementNode* node, bool breakBefore)
    {
        ScreenEnded(FenceNewlyConsumed(node) > 0);
        if (!m_paginator.NextScreen(m_screens, m_screen, m_side, m_pageId, m_attr, breakBefore)) {
            CRenderPaginator::DeleteScreens(m_screens);
            m_screen = nullptr;
            m_blankFirst = nullptr;
            return false;
        }
        AttachPanels(m_screen);
        return true;
    }

    void LayoutAgain(SRenderElementNode* node, DWORD status, SRenderElementNode*& next)
    {
        if ((status & kRecount) == kRecount) {
            SFillRepeatState state;
            GetFillRepeatState(state);
            SRenderElementNode* from = m_runStart ? m_runStart : node;
            CRenderPaginator::RemarkPending(from, node);
            ForgetFencedRuns();
            SRenderElementNode* lineEnd = nullptr;
            if (state.flag != 0 && !node->element->IsTag(KVF_TAG_LINE_END))
                lineEnd = CRenderPaginator::InsertLineEnd(node);
            CRenderPaginator::ExpandRepeatedCharacter(from, state);
            next = from == node && lineEnd ? lineEnd : from;
            ClearFillRepeatState();
            m_runStart = nullptr;
            m_accepted = nullptr;
            m_retryElement = nullptr;
            return;
        }
        if (!m_runStart) {
            next = node;
            return;
        }
        SRenderElementNode* rewind = m_runStart;
        CRenderScreen* previous = m_screen->m_previousScreen;
        CRenderParts* lastPart = previous ? AsParts(previous->m_lastItem) : nullptr;
        SRenderElementNode* carried = lastPart ? lastPart->m_sourceElement : nullptr;
        if (m_screen->IsInsertionBlockContinued() && carried) {
            SRenderElementNode* after = carried->next;
            while (after && HasFlag(after, RENDER_ELEMENT_FENCE))
                after = after->next;
            if (after)
                rewind = after;
        } else if (m_inBlockList && m_savedAccepted) {
            rewind = m_savedAccepted;
        }
        CRenderPaginator::RemarkPending(rewind, node);
        next = m_runStart;
        m_accepted = nullptr;
    }

    SRenderElementNode* LineCommitted(SRenderElementNode* node, DWORD status)
    {
        using namespace RenderStatus;
        const bool squeezed = (status & kSqueezed) != 0;
        SRenderElementNode* position = squeezed ? node : CRenderPaginator::RewindToStop(node);
        if (m_accepted) {
            if (status & kKomaCut)
                CRenderPaginator::CloseBracketPairs(position);
            CRenderPaginator::CommitRun(squeezed ? position : position->previous, m_accepted);
            m_accepted = nullptr;
        }
        if (squeezed)
            SetPending(position, false);
        return position;
    }

    // After an exception: the screen being filled goes; the screens before it stay.
    void DropCurrentScreen()
    {
        if (!m_screen)
            return;
        if (POSITION at = m_screens.Find(m_screen))
            m_screens.RemoveAt(at);
        if (m_screen->m_previousScreen && m_screen->m_previousScreen->m_nextScreen == m_screen)
            m_screen->m_previousScreen->m_nextScreen = nullptr;
        if (m_blankFirst == m_screen)
            m_blankFirst = nullptr;
        delete m_screen;
        m_screen = nullptr;
    }

    CRenderPaginator& m_paginator;
    CRenderScreenList& m_screens;
    const CKVFPageTree* m_pageTree;
    DWORD m_pageId;
    CRenderScreenAttr* m_attr;
    SRenderLocation* m_callerTarget;
    bool m_ownsElements;
    SRenderElementNode* m_node = nullptr; // where the loop goes on
    INT_PTR m_pauseAt = 0;
    bool m_detached = false;
    const CRenderScreen* m_lastListed = nullptr;
    SRenderLayoutState m_layoutState;
    SRenderLocation m_target{};
    // A target naming a page and nothing in it: met at the page's start if anywhere, so the run
    // may pause while it holds one.
    bool m_pageOnlyTarget = false;
    SRenderLocation m_lateTarget{};
    SRenderLocation m_matchedTarget{};
    bool m_hasTarget = false;
    SRenderElementNode* m_head = nullptr;

    CRenderScreen* m_screen = nullptr;
    int32_t m_side = 0;
    CRenderScreen* m_blankFirst = nullptr;
    SRenderElementNode* m_outer = nullptr;
    SRenderElementNode* m_inner = nullptr;
    SRenderElementNode* m_textBegin = nullptr;
    SRenderElementNode* m_runStart = nullptr;
    SRenderElementNode* m_accepted = nullptr;
    SRenderElementNode* m_savedAccepted = nullptr;
    bool m_inBlockList = false;
    bool m_inMiniPage = false;
    bool m_afterParagraphEnd = false;
    bool m_breakMode = false;
    bool m_screenEmpty = true;
    DWORD m_panelId = 0;
    SRenderElementNode* m_panelBegin = nullptr; // the header or footer being read
    CRenderHeaderFooter* m_panels[4] = {};
    SRenderElement* m_retryElement = nullptr;
    int m_retryCount = 0;

    DWORD m_passRound = NewPassRound();
    std::unordered_map<const SRenderElementNode*, SRenderElementNode*> m_fencedRunEnds;
    int m_idleScreens = 0;
    DiscardedNodes m_discarded;
};

void CRenderPaginator::CloseBlockListOnScreen(CRenderScreen* screen, SRenderElementNode* from)
{
    if (!screen)
        return;
    SRenderElementNode* textEnd = nullptr;
    for (SRenderElementNode* node = from; node && !textEnd; node = node->next)
        if (IsKind(node, RENDER_ELEMENT_END) && IsTextType(node->element->code))
            textEnd = node;
    SRenderElementNode* listEnd =
        FindElement(RENDER_ELEMENT_END, KVF_TYPE_BLOCK_LIST, textEnd ? textEnd : from, nullptr);
    for (SRenderElementNode* node : {textEnd, listEnd}) {
        if (!node)
            continue;
        node->element->node = node;
        screen->ProcessElement(node->element);
    }
    if (!listEnd)
        return;
    SetPending(listEnd, false);
    // The emptied list is closed on this screen; the text it held goes on in the next member.
    SRenderElementNode* textBegin = textEnd ? textEnd->partner : nullptr;
    for (SRenderElementNode* node = listEnd; node; node = node->previous) {
        if (IsBegin(node, KVF_TYPE_BLOCK_LIST))
            SetPending(node, false);
        if (node == textBegin || node == listEnd->partner)
            break;
    }
}

int CRenderPaginator::PaginatePage(CRenderScreenList& screens, const CKVFPageTree* pageTree, DWORD pageId, int32_t side,
                                   SRenderElementNode* head, CRenderScreenAttr* attr, SRenderLocation* target,
                                   bool allowBlankStart)
{
    if (!attr)
        return 0;
    m_skipNext = FALSE;
    CPaginationRun run(*this, screens, pageTree, pageId, attr, target, false);
    if (!run.Start(head, side, allowBlankStart))
        return 0;
    return run.Continue(0);
}

CRenderPaginator::CRenderPaginator() = default;
CRenderPaginator::~CRenderPaginator() = default;

int CRenderPaginator::StartPagination(CRenderScreenList& screens, const CKVFPageTree* pageTree, DWORD pageId,
                                      int32_t side, SRenderElementNode* head, CRenderScreenAttr* attr,
                                      SRenderLocation* target, bool allowBlankStart, int screensWanted)
{
    m_run.reset();
    if (!attr) {
        FreeElements(&head);
        return 0;
    }
    m_skipNext = FALSE;
    m_run = std::make_unique<CPaginationRun>(*this, screens, pageTree, pageId, attr, target, true);
    if (!m_run->Start(head, side, allowBlankStart)) {
        m_run.reset();
        return 0;
    }
    return ResumePagination(screensWanted);
}

int CRenderPaginator::ResumePagination(int screensWanted)
{
    if (!m_run)
        return 0;
    const int result = m_run->Continue(screensWanted);
    if (result != kPaginationPaused)
        m_run.reset();
    return result;
}

bool CRenderPaginator::IsPaginating(const CRenderScreenList& screens) const
{
    return m_run && m_run->PausedOn(screens);
}

DWORD CRenderPaginator::PaginatingPage() const { return m_run ? m_run->PageId() : 0; }

void CRenderPaginator::EndPagination() { m_run.reset(); }

void CRenderPaginator::ForgetScreen(const CRenderScreen* screen)
{
    if (m_run)
        m_run->ForgetScreen(screen);
}
