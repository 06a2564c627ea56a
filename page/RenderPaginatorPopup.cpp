// Pop-up blocks: the contents of a pop-up window object laid out into a floating block of a
// screen, fitted to the screen by laying them out again at a text scale smaller by 1/20 each
// time, down to scale 1.
#include "page/RenderPaginator.h"

#include "bookfile/KVFHeldObject.h"
#include "bookfile/KVFObject.h"
#include "bookfile/KVFPopUpWin.h"
#include "bookfile/KVFTagCodes.h"
#include "page/RenderElementListOps.h"
#include "page/RenderScreen.h"
#include "render/Ratio.h"
#include "render/RenderElement.h"
#include "render/RenderException.h"
#include "render/RenderPopupWindow.h"
#include "render/RenderState.h"
#include "render/RenderStatus.h"

#include <algorithm>
#include <iterator>
#include <unordered_map>

namespace {

// How often one element may send the walk back or be processed again before the walk gives
// up: a damaged book whose layout never settles ends the pop-up instead of hanging the reader.
constexpr int kMaxRepeatsPerElement = 64;

bool IsBegin(const SRenderElement* e, WORD type) { return e->kind == RENDER_ELEMENT_BEGIN && e->code == type; }
bool IsPending(const SRenderElement* e) { return (e->flags & RENDER_ELEMENT_PENDING) != 0; }
bool IsTagOrCharacter(const SRenderElement* e)
{
    return e->kind == RENDER_ELEMENT_TAG || e->kind == RENDER_ELEMENT_CHARACTER;
}

bool IsBlockBegin(const SRenderElement* e)
{
    return IsBegin(e, KVF_TYPE_BLOCK) || IsBegin(e, KVF_TYPE_MINI_PAGE) || IsBegin(e, KVF_TYPE_BLOCK_LIST) ||
           IsBegin(e, KVF_TYPE_CANVAS);
}

// Whether the end element closes the object begun at `begin`.
bool Closes(const SRenderElementNode* end, const SRenderElementNode* begin)
{
    if (!begin)
        return false;
    if (end->partner == begin)
        return true;
    return !end->partner && begin->element->code == end->element->code && begin->element->value == end->element->value;
}

// The node after the end of the object begun at `begin`; null when the object has no end.
SRenderElementNode* PastEnd(SRenderElementNode* begin)
{
    SRenderElementNode* end = ElementListOps::EndOf(begin);
    return end ? end->next : nullptr;
}

// Elements that a consumed status leaves pending: the begins closed by their ends, and the
// tags a mini page applies again on every screen.
bool StaysPending(const SRenderElement* e, bool inMiniPage)
{
    if (e->kind == RENDER_ELEMENT_BEGIN) {
        switch (e->code) {
        case KVF_TYPE_BLOCK:
        case KVF_TYPE_MINI_PAGE:
        case KVF_TYPE_BLOCK_LIST:
        case KVF_TYPE_TEXT:
        case KVF_TYPE_CANVAS:
        case KVF_TYPE_SIMPLE_TEXT:
            return true;
        default:
            return false;
        }
    }
    return inMiniPage && e->kind == RENDER_ELEMENT_TAG && e->code >= KVF_TAG_ADVANCE_ACROSS_LINES &&
           e->code <= KVF_TAG_MOVE_BESIDE_BLOCK;
}

// The text scale one twentieth smaller: (20 num - den) / (20 den), reduced; terms too large for
// 32 bits are halved together first.
SRatio LowerByTwentieth(SRatio s)
{
    int64_t num = int64_t{20} * s.num - s.den;
    int64_t den = int64_t{20} * s.den;
    while (num != static_cast<int32_t>(num) || den != static_cast<int32_t>(den)) {
        num /= 2;
        den /= 2;
    }
    SRatio lowered;
    return lowered.Set(static_cast<int32_t>(num), static_cast<int32_t>(den));
}

// The screen's layout state for its own page, put aside while a pop-up is laid out on it: the
// pop-up starts with no open objects, and the page's open objects, carried advances and item
// references are as they were when it is done.
class PopupLayoutScope {
public:
    explicit PopupLayoutScope(CRenderScreen& screen) : m_screen(screen)
    {
        Swap();
        Clear();
    }
    ~PopupLayoutScope() { Swap(); }
    PopupLayoutScope(const PopupLayoutScope&) = delete;
    PopupLayoutScope& operator=(const PopupLayoutScope&) = delete;

    // Before each layout of the pop-up: nothing of an earlier trial is left open.
    void Clear()
    {
        CRenderScreen& s = m_screen;
        std::fill(std::begin(s.m_nesting), std::end(s.m_nesting), SRenderNesting{});
        s.m_nestingDepth = 0;
        s.m_flags = 0;
        s.m_openTextButton = nullptr;
        s.m_lastBlockListTextBox = nullptr;
        s.m_lastCommittedPart = nullptr;
        s.m_glyphFlags = 0;
        s.m_rubyPart = 0;
    }

private:
    void Swap()
    {
        CRenderScreen& s = m_screen;
        std::swap_ranges(std::begin(s.m_nesting), std::end(s.m_nesting), std::begin(m_nesting));
        std::swap(s.m_nestingDepth, m_depth);
        std::swap(s.m_flags, m_flags);
        std::swap(s.m_openTextButton, m_openTextButton);
        std::swap(s.m_lastBlockListTextBox, m_lastBlockListTextBox);
        std::swap(s.m_lastCommittedPart, m_lastCommittedPart);
        std::swap(s.m_glyphFlags, m_glyphFlags);
        std::swap(s.m_rubyPart, m_rubyPart);
        std::swap(s.m_firstItem, m_firstItem);
        std::swap(s.m_lastItem, m_lastItem);
        std::swap(s.m_carriedInlineAdvance, m_carriedInlineAdvance);
        std::swap(s.m_carriedProgressAdvance, m_carriedProgressAdvance);
        std::swap(s.m_inlineAdvanceSet, m_inlineAdvanceSet);
        std::swap(s.m_progressAdvanceSet, m_progressAdvanceSet);
        std::swap(s.m_miniPageRemoved, m_miniPageRemoved);
    }

    CRenderScreen& m_screen;
    SRenderNesting m_nesting[CRenderScreen::kMaxNesting]{};
    int32_t m_depth = 0;
    DWORD m_flags = 0;
    CRenderButtonInfo* m_openTextButton = nullptr;
    CRenderTextBox* m_lastBlockListTextBox = nullptr;
    CRenderParts* m_lastCommittedPart = nullptr;
    DWORD m_glyphFlags = 0;
    int32_t m_rubyPart = 0;
    CRenderItem* m_firstItem = nullptr;
    CRenderItem* m_lastItem = nullptr;
    int32_t m_carriedInlineAdvance = 0;
    int32_t m_carriedProgressAdvance = 0;
    int32_t m_inlineAdvanceSet = 0;
    int32_t m_progressAdvanceSet = 0;
    int32_t m_miniPageRemoved = 0;
};

// The walk of LayoutElements: the pagination loop's, inside one block that never starts
// another screen. It keeps the outermost open block, the last block begun (the first member
// of a block-list chain stands for its chain), the start of the current text's run and the run
// accepted so far.
class PopupWalk {
public:
    explicit PopupWalk(CRenderScreen& screen) : m_screen(screen) {}

    void Run(SRenderElementNode* head)
    {
        SRenderElementNode* node = head;
        while (node) {
            SRenderElement* e = node->element;
            if (!e) {
                node = node->next;
            } else if (!IsPending(e)) {
                node = e->kind == RENDER_ELEMENT_BEGIN ? PastEnd(node) : node->next;
            } else if (SRenderElementNode* lineEnd = BeforeProcessing(node)) {
                node = lineEnd;
            } else {
                SetStopElement(nullptr);
                e->node = node;
                if (!After(m_screen.ProcessElement(e), node))
                    return;
            }
        }
    }

private:
    // The bookkeeping of an element about to be processed; a line end inserted before the end
    // of a text whose last paragraph is ended, to be processed first.
    SRenderElementNode* BeforeProcessing(SRenderElementNode* node)
    {
        SRenderElement* e = node->element;
        if (e->kind == RENDER_ELEMENT_BEGIN) {
            switch (e->code) {
            case KVF_TYPE_BLOCK:
            case KVF_TYPE_MINI_PAGE:
            case KVF_TYPE_CANVAS:
                if (!m_outerBlock)
                    m_outerBlock = node;
                m_lastBlock = node;
                if (e->code == KVF_TYPE_MINI_PAGE)
                    m_inMiniPage = true;
                if (e->code == KVF_TYPE_CANVAS &&
                    CRenderPaginator::FindElement(RENDER_ELEMENT_TAG, KVF_TAG_VIEW_POINT, node->next, nullptr))
                    e->extra = RENDER_ROLE_CANVAS_WITH_END;
                break;
            case KVF_TYPE_BLOCK_LIST:
                if (e->extra == RENDER_ROLE_CHAIN_FIRST)
                    m_lastBlock = node;
                break;
            case KVF_TYPE_TEXT:
            case KVF_TYPE_SIMPLE_TEXT:
                m_runStart = nullptr;
                break;
            default:
                break;
            }
        } else if (e->kind == RENDER_ELEMENT_END) {
            if (e->code == KVF_TYPE_MINI_PAGE)
                m_inMiniPage = false;
            if (ElementListOps::IsTextType(e->code) && m_afterParagraphEnd) {
                m_afterParagraphEnd = false;
                return CRenderPaginator::InsertLineEnd(node);
            }
        } else if (!m_runStart) {
            m_runStart = node;
        }
        m_afterParagraphEnd = e->IsTag(KVF_TAG_PARAGRAPH_END);
        return nullptr;
    }

    // Acts on the status of the element at `node` and moves `node` on; false ends the walk.
    bool After(DWORD status, SRenderElementNode*& node)
    {
        SRenderElement* e = node->element;
        if (status == RenderStatus::kDone) {
            Consumed(node);
            node = node->next;
            return true;
        }
        if (RenderStatus::IsNegative(status))
            return false;
        if (status & RenderStatus::kLayoutAgain) {
            if (!MayRepeat(node))
                return false;
            node = Relayout(status, node);
            return true;
        }
        if (status & RenderStatus::kStopped) {
            if (!MayRepeat(node))
                return false;
            m_acceptedRun = nullptr;
            node = CRenderPaginator::FindRetryBlock(m_lastBlock, m_outerBlock, LOWORD(status));
            return true;
        }
        if (status & RenderStatus::kAccepted) {
            if (status & RenderStatus::kTakenBack) {
                if (!MayRepeat(node))
                    return false;
                node = BackToStop(node);
                return true;
            }
            if (!m_acceptedRun && IsTagOrCharacter(e))
                m_acceptedRun = node;
            node = node->next;
            return true;
        }
        if (status & RenderStatus::kLineCommitted) {
            const bool squeezed = (status & RenderStatus::kSqueezed) != 0;
            if (!squeezed && !MayRepeat(node))
                return false;
            node = LineCommitted(status, squeezed ? node : BackToStop(node), squeezed);
            return true;
        }
        node = node->next;
        return true;
    }

    void Consumed(SRenderElementNode* node)
    {
        SRenderElement* e = node->element;
        if (e->kind == RENDER_ELEMENT_END) {
            CRenderPaginator::ConsumeObject(node);
            for (SRenderElementNode** block : {&m_outerBlock, &m_lastBlock}) {
                if (Closes(node, *block)) {
                    CRenderPaginator::ReleaseConsumed(*block, node, true);
                    *block = nullptr;
                }
            }
        }
        if (m_acceptedRun) {
            CRenderPaginator::ReleaseConsumed(m_acceptedRun, node, false);
            m_acceptedRun = nullptr;
        }
        if (!StaysPending(e, m_inMiniPage))
            e->flags &= ~RENDER_ELEMENT_PENDING;
    }

    // Lays the run out again from its start; a fill repeat that asked for a recount is expanded
    // to the count first.
    SRenderElementNode* Relayout(DWORD status, SRenderElementNode* node)
    {
        SRenderElementNode* rewind = m_runStart ? m_runStart : node;
        if ((status & RenderStatus::kLayoutAgainAfterRecount) == RenderStatus::kLayoutAgainAfterRecount) {
            SFillRepeatState state;
            GetFillRepeatState(state);
            CRenderPaginator::RemarkPending(rewind, node);
            if (state.flag && !node->element->IsTag(KVF_TAG_LINE_END))
                CRenderPaginator::InsertLineEnd(node);
            CRenderPaginator::ExpandRepeatedCharacter(rewind, state);
            ClearFillRepeatState();
            m_runStart = nullptr;
        } else if (m_runStart) {
            CRenderPaginator::RemarkPending(m_runStart, node);
        }
        m_acceptedRun = nullptr;
        return rewind;
    }

    SRenderElementNode* LineCommitted(DWORD status, SRenderElementNode* position, bool squeezed)
    {
        if (m_acceptedRun) {
            if (status & RenderStatus::kKomaCut)
                CRenderPaginator::CloseBracketPairs(position);
            CRenderPaginator::CommitRun(squeezed ? position : position->previous, m_acceptedRun);
            m_acceptedRun = nullptr;
        }
        if (squeezed)
            position->element->flags &= ~RENDER_ELEMENT_PENDING;
        return position;
    }

    // Where the next line starts, re-marking what lies between; without a stop element the same
    // element is processed again.
    static SRenderElementNode* BackToStop(SRenderElementNode* node)
    {
        return GetStopElement() ? CRenderPaginator::RewindToStop(node) : node;
    }

    // Counts one more return to this element, or to one before it, because of `node`; false
    // once the node has done so too often.
    bool MayRepeat(const SRenderElementNode* node) { return ++m_repeats[node] <= kMaxRepeatsPerElement; }

    CRenderScreen& m_screen;
    SRenderElementNode* m_outerBlock = nullptr;
    SRenderElementNode* m_lastBlock = nullptr;
    SRenderElementNode* m_runStart = nullptr;
    SRenderElementNode* m_acceptedRun = nullptr;
    bool m_inMiniPage = false;
    bool m_afterParagraphEnd = false;
    std::unordered_map<const SRenderElementNode*, int> m_repeats;
};

// The fitting loop shared by a button's pop-up and a control's: lays the contents of `contentId`
// out into a new pop-up block of the screen at the text scale in force and, while `place` finds
// that the block does not fit and the scale is above 1, again at a scale 1/20 smaller. The block
// records the scale it was laid out at relative to the scale in force.
template <typename Place>
CRenderBlock* FitPopup(CRenderPaginator& paginator, CRenderScreen& screen, DWORD contentId, Place place)
{
    SRenderElementNode* head = paginator.BuildPageElements(contentId);
    if (!head)
        return nullptr;
    const SRatio saved = GetTextScale();
    SRatio trial = saved;
    CRenderPopupWindow* block = nullptr;
    {
        PopupLayoutScope scope(screen);
        for (;;) {
            CRenderContainer* previous = nullptr;
            block = screen.BeginPopupBlock(&previous);
            if (!block)
                break;
            SetTextScale(trial);
            paginator.LayoutElements(&screen, head);
            block->PlaceInParent();
            screen.SetCurrentContainer(previous);
            if (place(block) || trial.num <= trial.den)
                break;
            delete block;
            block = nullptr;
            CRenderPaginator::RemarkPending(head, nullptr);
            scope.Clear();
            trial = LowerByTwentieth(trial);
        }
    }
    SetTextScale(saved);
    CRenderPaginator::FreeElements(&head);
    if (block && saved.num != 0)
        block->m_blockScale = SRatio::Multiply(trial, SRatio{saved.den, saved.num});
    return block;
}

} // namespace

CRenderBlock* CRenderPaginator::LayoutPopupFromButton(CKVFObject* popup, CRenderScreen* screen, const RECT& reference,
                                                      WORD direction, int mode)
{
    const auto* object = dynamic_cast<const CKVFPopUpWin*>(popup);
    if (!object || !screen)
        return nullptr;
    return FitPopup(*this, *screen, object->m_windowId,
                    [&](CRenderBlock* block) { return screen->PlacePopupBlock(block, reference, direction, mode); });
}

CRenderBlock* CRenderPaginator::LayoutPopup(CRenderScreen* screen, CRenderBlock* enclosing, DWORD popupId,
                                            int32_t offsetX, int32_t offsetY)
{
    if (!screen)
        return nullptr;
    DWORD contentId = 0;
    {
        CKVFHeldObject held(m_pReader, popupId);
        const auto* object = held.As<CKVFPopUpWin>();
        if (!object)
            return nullptr;
        contentId = object->m_windowId;
    }
    return FitPopup(*this, *screen, contentId,
                    [&](CRenderBlock* block) { return screen->PlacePopupBlockAt(block, enclosing, offsetX, offsetY); });
}

int CRenderPaginator::LayoutElements(CRenderScreen* screen, SRenderElementNode* head)
{
    if (!screen)
        return 1;
    // A failure inside the engine ends the walk; what was laid out so far stays in the block.
    try {
        PopupWalk(*screen).Run(head);
    } catch (const CRenderException&) {
    }
    screen->EndScreen(false);
    return 1;
}

SRenderElementNode* CRenderPaginator::FindRetryBlock(SRenderElementNode* from, SRenderElementNode* stop, int count)
{
    if (count == 0 || from == stop || !from)
        return from;
    if (from->element && from->element->kind == RENDER_ELEMENT_BEGIN)
        ++count;
    const SRenderElementNode* limit = stop ? stop->previous : nullptr;
    for (SRenderElementNode* n = from->previous; n && n != limit; n = n->previous) {
        const SRenderElement* e = n->element;
        if (e && IsPending(e) && IsBlockBegin(e) && --count == 0)
            return n;
    }
    return nullptr;
}
