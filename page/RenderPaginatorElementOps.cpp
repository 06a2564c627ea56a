// The paginator's operations on a page's element list: consuming, releasing and committing
// elements, fencing what a screen consumed, rewinding to a stop element, inserting line ends and
// repeated characters, moving block-list texts, and the matching of a target reading position.
#include "page/RenderPaginator.h"

#include "bookfile/KVFObject.h"
#include "bookfile/KVFTagCodes.h"
#include "bookfile/KVFTagGroups.h"
#include "page/RenderElementListOps.h"
#include "render/RenderElement.h"
#include "render/RenderState.h"
#include "render/RenderStatus.h"

#include <algorithm>
#include <new>
#include <vector>

namespace ElementListOps {

// A null node or a node without an element counts as having no flag, so callers can test
// neighbours and partners unchecked.
bool HasFlag(const SRenderElementNode* node, WORD flag)
{
    return node && node->element && (node->element->flags & flag) != 0;
}

// Null nodes and empty nodes are passed over. The list operations rely on this when they hand in
// `node->partner`, which is null for an unpaired element.
void SetPending(SRenderElementNode* node, bool pending)
{
    if (!node || !node->element)
        return;
    if (pending)
        node->element->flags |= RENDER_ELEMENT_PENDING;
    else
        node->element->flags &= static_cast<WORD>(~RENDER_ELEMENT_PENDING);
}

bool IsKind(const SRenderElementNode* node, WORD kind) { return node && node->element && node->element->kind == kind; }

bool IsBegin(const SRenderElementNode* node, WORD type)
{
    return IsKind(node, RENDER_ELEMENT_BEGIN) && node->element->code == type;
}

bool IsTextType(WORD type) { return type == KVF_TYPE_TEXT || type == KVF_TYPE_SIMPLE_TEXT; }

// The paired partner answers at once. Without one, the first later end with the same code and
// object id is taken. The result is null for a null begin, so the outcome of a failed search can
// be passed in directly.
SRenderElementNode* EndOf(SRenderElementNode* begin)
{
    if (!begin || !begin->element)
        return nullptr;
    if (begin->partner)
        return begin->partner;
    const SRenderElement& opening = *begin->element;
    for (SRenderElementNode* node = begin->next; node; node = node->next) {
        const SRenderElement* e = node->element;
        if (e && e->kind == RENDER_ELEMENT_END && e->code == opening.code && e->value == opening.value)
            return node;
    }
    return nullptr;
}

// True also when both are the same node, because the forward walk starts at `node` itself. If
// `later` is two nodes ahead, the third round finds it. A node met in neither direction, as in
// another list, gives false.
bool IsAtOrAfter(const SRenderElementNode* later, const SRenderElementNode* node)
{
    // Searched outward from node both ways at once: the cost is the distance between the two,
    // never the length of the list before or after them.
    if (!later || !node)
        return false;
    const SRenderElementNode* ahead = node;
    const SRenderElementNode* behind = node->previous;
    while (ahead || behind) {
        if (ahead) {
            if (ahead == later)
                return true;
            ahead = ahead->next;
        }
        if (behind) {
            if (behind == later)
                return false;
            behind = behind->previous;
        }
    }
    return false;
}

// `last` must be reachable from `first` through `next`. The links inside the run are kept, so it
// can go straight to LinkAfter. No head pointer is updated, so a caller that cuts out the head
// must move its own.
void Unlink(SRenderElementNode* first, SRenderElementNode* last)
{
    if (first->previous)
        first->previous->next = last->next;
    if (last->next)
        last->next->previous = first->previous;
    first->previous = nullptr;
    last->next = nullptr;
}

// `node` must lie outside the run. Its old successor is tied to `last` before `node->next` is
// overwritten, since that pointer is the only way to reach the rest of the list.
void LinkAfter(SRenderElementNode* node, SRenderElementNode* first, SRenderElementNode* last)
{
    last->next = node->next;
    if (node->next)
        node->next->previous = last;
    node->next = first;
    first->previous = node;
}

// Walks backwards and stops at the first fence, so elements before an earlier fence are not
// visited again. Pending elements are stepped over unfenced. With A consumed, B pending and C
// consumed, a call from C fences C and A and returns 2; a second call from C returns 0.
size_t FenceNewlyConsumed(SRenderElementNode* node)
{
    size_t fenced = 0;
    for (; node && !HasFlag(node, RENDER_ELEMENT_FENCE); node = node->previous) {
        if (node->element && !(node->element->flags & RENDER_ELEMENT_PENDING)) {
            node->element->flags |= RENDER_ELEMENT_FENCE;
            ++fenced;
        }
    }
    return fenced;
}

} // namespace ElementListOps

using namespace ElementListOps;

namespace {

// Copies one repeated character may expand into.
constexpr int32_t kMaxRepeatCopies = 4096;

// A fenced element was consumed on an earlier screen and stays consumed; any other is pending.
void Remark(SRenderElementNode* node) { SetPending(node, !HasFlag(node, RENDER_ELEMENT_FENCE)); }

// Tags whose effect lasts until the next tag of the same code: fonts, colours, spacing.
bool IsStateTag(WORD code)
{
    // The two range tests depend on the numeric order of the tag codes: a code added inside either
    // range becomes a state tag, and ReleaseConsumed and CommitRun then keep it pending.
    return (code >= KVF_TAG_FONT_SIZE && code <= KVF_TAG_PAR_SKIP) ||
           (code >= KVF_TAG_RUBY_ALIGN && code <= KVF_TAG_EMP_LINE_MODE) || code == KVF_TAG_CHAR_SPACE ||
           code == KVF_TAG_LINE_WIDTH || code == KVF_TAG_LINE_COLOR;
}

// Tags that open a group (a word, ruby, emphasis, box, ...) closed by the tag one code higher.
bool IsGroupBeginTag(WORD code) { return code == PseudoCode::kBeginWord || KVFIsGroupBeginTag(code); }

bool IsGroupEndTag(WORD code) { return code == PseudoCode::kEndWord || KVFIsGroupEndTag(code); }

// The caller owns the tag until a list node takes it. Null means that memory ran out.
SRenderElement* NewTag(WORD code, DWORD offset, uintptr_t parameter)
{
    auto* element = new (std::nothrow) SRenderElement;
    if (!element)
        return nullptr;
    element->kind = RENDER_ELEMENT_TAG;
    element->code = code;
    // For a tag, `value` is its stream offset; for a begin or end, the same field holds the object
    // id.
    element->value = offset;
    element->extra = parameter;
    return element;
}

} // namespace

// --- element-list operations -------------------------------------------------------------------

void CRenderPaginator::RemarkPending(SRenderElementNode* from, SRenderElementNode* to)
{
    // `to` itself is excluded, and a null `to` means the end of the list. Partners are re-marked
    // even when they lie outside the range, so that half a pair does not keep a stale mark; each
    // half still follows its own fence.
    for (SRenderElementNode* node = from; node && node != to; node = node->next) {
        Remark(node);
        Remark(node->partner);
    }
}

// Clears the pending mark from the end back to the begin with the same code and id, both included,
// and so on everything nested between them. Anything but an end element is ignored.
void CRenderPaginator::ConsumeObject(SRenderElementNode* end)
{
    if (!IsKind(end, RENDER_ELEMENT_END))
        return;
    const SRenderElement& closing = *end->element;
    SetPending(end, false);
    for (SRenderElementNode* node = end->previous; node; node = node->previous) {
        SetPending(node, false);
        const SRenderElement* e = node->element;
        if (e && e->kind == RENDER_ELEMENT_BEGIN && e->code == closing.code && e->value == closing.value)
            return;
    }
}

// Covers `from` up to but not including `to`. With `all`, every element is consumed; otherwise
// state tags and open group begins keep their mark. For a begin tag, a character and an end tag,
// the begin is first left alone, then cleared through its partner when the end is reached. If `to`
// falls before the end tag, the begin stays pending.
void CRenderPaginator::ReleaseConsumed(SRenderElementNode* from, SRenderElementNode* to, bool all)
{
    for (SRenderElementNode* node = from; node && node != to; node = node->next) {
        const SRenderElement* e = node->element;
        if (!e)
            continue;
        if (all || e->kind != RENDER_ELEMENT_TAG) {
            SetPending(node, false);
        } else if (IsStateTag(e->code) || IsGroupBeginTag(e->code)) {
            // Stays pending: re-applied on the next screen while in force or open.
        } else if (IsGroupEndTag(e->code)) {
            SetPending(node, false);
            SetPending(node->partner, false);
        } else {
            SetPending(node, false);
        }
    }
}

// The later node comes first in the arguments, and both ends of the run are included. Unlike
// ReleaseConsumed, only the latest state tag of each code is kept.
void CRenderPaginator::CommitRun(SRenderElementNode* last, SRenderElementNode* first)
{
    if (!last || !first)
        return;
    // The run is gathered before any flag changes, so a `first` that is never reached leaves the
    // list as it was.
    std::vector<SRenderElementNode*> run;
    for (SRenderElementNode* node = last;; node = node->previous) {
        if (!node)
            return; // `first` does not come before `last`: nothing to commit
        run.push_back(node);
        if (node == first)
            break;
    }
    // With two font size tags in the run, the later one is met first and keeps its mark, its code
    // is recorded here, and the earlier one is then consumed as superseded.
    std::vector<WORD> stateSeen;
    for (SRenderElementNode* node : run) {
        const SRenderElement* e = node->element;
        if (!e)
            continue;
        if (e->kind != RENDER_ELEMENT_TAG) {
            SetPending(node, false);
        } else if (IsStateTag(e->code)) {
            // Walking backwards, the first occurrence of a code is the latest one in force.
            if (std::find(stateSeen.begin(), stateSeen.end(), e->code) != stateSeen.end())
                SetPending(node, false);
            else
                stateSeen.push_back(e->code);
        } else if (IsGroupBeginTag(e->code)) {
            // Still open unless its end tag is committed too.
        } else if (IsGroupEndTag(e->code)) {
            // The end is met before its begin on this backward walk. Clearing the partner now is
            // what closes the group, because the begin's own branch changes nothing.
            SetPending(node, false);
            SetPending(node->partner, false);
        } else {
            SetPending(node, false);
        }
    }
}

void CRenderPaginator::FenceConsumed(SRenderElementNode* node) { FenceNewlyConsumed(node); }

// Gives the node from which layout goes on: the stop element, or `node` unchanged when there is no
// stop or it cannot be reached backwards from `node`.
SRenderElementNode* CRenderPaginator::RewindToStop(SRenderElementNode* node)
{
    SRenderElementNode* stop = GetStopElement();
    if (!stop)
        return node;
    // A split element is used up by one rewind. In this case the elements in between keep their
    // marks as they are.
    if (GetSplitElement()) {
        SetSplitElement(nullptr);
        return stop;
    }
    // The stop element begins the part of the line that goes again; it lies at or before node.
    std::vector<SRenderElementNode*> between;
    // Collecting first means that no mark has changed if the walk runs off the head. The stop
    // element itself is not collected, so it is re-marked only if it is the partner of a collected
    // node.
    for (SRenderElementNode* walk = node; walk != stop; walk = walk->previous) {
        if (!walk)
            return node;
        between.push_back(walk);
    }
    for (SRenderElementNode* walk : between) {
        Remark(walk);
        Remark(walk->partner);
    }
    return stop;
}

// Only the begin of a text or an image moves back, to the nearest block or block list begin before
// it. Any other node is returned as it is; null means that no such begin precedes it.
SRenderElementNode* CRenderPaginator::BackToEnclosingBlock(SRenderElementNode* node)
{
    if (!IsKind(node, RENDER_ELEMENT_BEGIN))
        return node;
    const WORD type = node->element->code;
    if (!IsTextType(type) && type != KVF_TYPE_IMAGE)
        return node;
    for (SRenderElementNode* walk = node->previous; walk; walk = walk->previous)
        if (IsBegin(walk, KVF_TYPE_BLOCK) || IsBegin(walk, KVF_TYPE_BLOCK_LIST))
            return walk;
    return nullptr;
}

SRenderElementNode* CRenderPaginator::InsertLineEnd(SRenderElementNode* node)
{
    // Never before the head: the caller's head pointer would no longer start the list.
    if (!node || !node->previous)
        return nullptr;
    // The line end sits at the stream position of the tag or character before it.
    const SRenderElement* before = node->previous->element;
    // Begins and ends carry an object id in `value`, which must not pass for a stream offset, so
    // the line end gets 0 after them.
    const bool inStream = before && (before->kind == RENDER_ELEMENT_TAG || before->kind == RENDER_ELEMENT_CHARACTER);
    SRenderElement* element = NewTag(KVF_TAG_LINE_END, inStream ? before->value : 0, 1);
    if (!element)
        return nullptr;
    // An empty head before `node` is filled rather than followed by a new node, so the node
    // returned can be `node->previous` itself. Until this call succeeds the element still belongs
    // to this method.
    SRenderElementNode* added = AppendElement(node->previous, element);
    if (!added)
        delete element;
    return added;
}

// Expands just the first repeat tag at or after `from` that is still marked unexpanded. If memory
// runs out midway, the copies already inserted stay.
void CRenderPaginator::ExpandRepeatedCharacter(SRenderElementNode* from, const SFillRepeatState& state)
{
    SRenderElementNode* node = from;
    while (node && !(node->element && node->element->IsTag(KVF_TAG_FILL_REPEAT) &&
                     (node->element->flags & RENDER_ELEMENT_UNEXPANDED)))
        node = node->next;
    if (!node)
        return;
    SRenderElement& repeat = *node->element;
    // Cleared before copying, so the copies do not inherit the mark and a later call does not
    // expand them again.
    repeat.flags &= static_cast<WORD>(~RENDER_ELEMENT_UNEXPANDED);
    // The original counts as one of the wanted characters: 5 wanted gives 4 copies, 1 or 0 gives
    // none, and 5000 is cut to 4096 and gives 4095.
    const int32_t copies = std::min(state.wanted, kMaxRepeatCopies) - 1;
    for (int32_t i = 0; i < copies; ++i) {
        auto* copy = new (std::nothrow) SRenderElement(repeat);
        if (!copy)
            return;
        // The parameter stays the original's to free.
        copy->ownsParameter = 0;
        // The copied pointers belong to the original's place in the list and its chain, so the
        // copy starts without them.
        copy->node = nullptr;
        copy->chainLink = nullptr;
        SRenderElementNode* added = AppendElement(node, copy);
        if (!added) {
            delete copy;
            return;
        }
    }
}

// Consumes one of the listed begin tags together with the next tag whose code is one higher. What
// lies between them keeps its marks, and other tags are ignored.
void CRenderPaginator::CloseBracketPairs(SRenderElementNode* node)
{
    if (!IsKind(node, RENDER_ELEMENT_TAG))
        return;
    const WORD code = node->element->code;
    switch (code) {
    case PseudoCode::kBeginWord:
    case KVF_TAG_RUBY_GROUP_BEGIN:
    case KVF_TAG_YOKOMOJI_BEGIN:
    case KVF_TAG_KOMA_BEGIN:
    case KVF_TAG_BOX_KOMA_BEGIN:
    case KVF_TAG_AUTO_SPACING_BEGIN:
        break;
    default:
        return;
    }
    SetPending(node, false);
    const auto closing = static_cast<WORD>(code + 1);
    for (SRenderElementNode* walk = node->next; walk; walk = walk->next) {
        if (walk->element && walk->element->IsTag(closing)) {
            SetPending(walk, false);
            return;
        }
    }
}

// Puts a text back into the first block list of a chain when that list stands empty, stopping at
// the first mini page end. A list begin and end followed by a text become the list begin, the
// whole text, then the list end. Marks are not changed by the move.
void CRenderPaginator::RestoreBlockListTexts(SRenderElementNode* from)
{
    for (SRenderElementNode* node = from; node; node = node->next) {
        const SRenderElement* e = node->element;
        if (!e)
            continue;
        if (e->kind == RENDER_ELEMENT_END && e->code == KVF_TYPE_MINI_PAGE)
            return;
        if (e->kind != RENDER_ELEMENT_BEGIN || e->code != KVF_TYPE_BLOCK_LIST || e->extra != RENDER_ROLE_CHAIN_FIRST)
            continue;
        SRenderElementNode* end = EndOf(node);
        // Only a list whose end directly follows its begin is empty; one that still holds anything
        // is left alone.
        if (!end || node->next != end)
            continue;
        // The first text after the emptied list, within the same mini page.
        SRenderElementNode* text = end->next;
        for (; text; text = text->next) {
            if (text->element && text->element->kind == RENDER_ELEMENT_END &&
                text->element->code == KVF_TYPE_MINI_PAGE) {
                text = nullptr;
                break;
            }
            if (text->element && text->element->kind == RENDER_ELEMENT_BEGIN && IsTextType(text->element->code))
                break;
        }
        SRenderElementNode* textEnd = EndOf(text);
        // Unlink needs the end to lie after the begin. A partner that cannot be reached forwards
        // would tear the list apart.
        if (!text || !textEnd || !IsAtOrAfter(textEnd, text))
            continue;
        // The loop goes on from `node` into the text just moved, then past the list's end, so
        // nothing after it is missed.
        Unlink(text, textEnd);
        LinkAfter(node, text, textEnd);
    }
}

// Searches from `from` up to but not including `to`, or to the end of the list when `to` is null.
SRenderElementNode* CRenderPaginator::FindElement(WORD kind, WORD code, SRenderElementNode* from,
                                                  SRenderElementNode* to)
{
    for (SRenderElementNode* node = from; node && node != to; node = node->next)
        if (node->element && node->element->kind == kind && node->element->code == code)
            return node;
    return nullptr;
}

// --- target positions ----------------------------------------------------------------------------

bool CRenderPaginator::MatchTargetLocation(SRenderLocation& target, const SRenderElement* element, DWORD pageId,
                                           const SRenderElementNode* outerBlock, const SRenderElementNode* innerBlock,
                                           const SRenderElementNode* textBegin)
{
    // Set by a plot tag, this drops the next element offered, whatever it is. The flag outlives
    // the call, so elements must be offered one by one in list order.
    if (m_skipNext) {
        m_skipNext = FALSE;
        return false;
    }
    if (!element)
        return false;
    const bool begin = element->kind == RENDER_ELEMENT_BEGIN;
    bool candidate = false;
    switch (element->kind) {
    case RENDER_ELEMENT_CHARACTER:
        candidate = true;
        break;
    case RENDER_ELEMENT_BEGIN:
        candidate = IsTextType(element->code) || element->code == KVF_TYPE_IMAGE || element->code == KVF_TYPE_CANVAS ||
                    element->code == KVF_TYPE_BUTTON;
        break;
    case RENDER_ELEMENT_TAG:
        candidate = element->code == KVF_TAG_RULED_LINE || element->code == KVF_TAG_FILL_REPEAT ||
                    element->code == KVF_TAG_PLOT || element->code == KVF_TAG_PLOT_TEXT;
        // Set whether or not the plot tag itself turns out to be the target.
        if (element->code == KVF_TAG_PLOT || element->code == KVF_TAG_PLOT_TEXT)
            m_skipNext = TRUE;
        break;
    default:
        break;
    }
    if (!candidate)
        return false;

    // The full comparison needs both blocks. A character with target offset 0 does not enter it
    // either, since offset 0 is met at an object's begin.
    const bool blocksOpen = outerBlock && outerBlock->element && innerBlock && innerBlock->element;
    if (target.pageId != 0 && target.objectIds[0] != 0 && blocksOpen && (begin || target.charOffset != 0)) {
        if (target.pageId != pageId || target.objectIds[0] != outerBlock->element->value)
            return false;
        if (!begin && target.charOffset != element->value)
            return false;
        // A position recorded in another member of a block-list chain is found in the member that
        // now holds its text.
        DWORD& innerId = target.objectIds[2] != 0 ? target.objectIds[2] : target.objectIds[1];
        const DWORD innerBlockId = innerBlock->element->value;
        // An inner id of 0 records no inner block, so any is accepted and the 0 is kept.
        if (innerId != 0 && innerId != innerBlockId) {
            const bool sameText = textBegin && textBegin->element && target.textObjectId == textBegin->element->value;
            if (!sameText)
                return false;
        }
        // A nonzero offset lies inside the text, so its begin is too early. This returns before
        // the target is rewritten.
        if (begin && target.charOffset != 0)
            return false;
        if (innerId != 0)
            innerId = innerBlockId;
        return true;
    } else if (!begin) {
        // Without the full comparison, a ruled line is the only element other than a begin that
        // can match, and by its offset alone.
        return element->code == KVF_TAG_RULED_LINE && element->kind == RENDER_ELEMENT_TAG &&
               target.charOffset == element->value;
    } else if (element->code != KVF_TYPE_CANVAS || element->value != target.objectIds[0] || outerBlock || innerBlock) {
        return false;
    }
    // Only a canvas outside every block gets here, matched by its own id in the first slot.
    return target.charOffset == 0;
}
