// Object placement: the begins and ends of the page's objects. A begin loads its book object,
// makes the render item of its type, adds it to the current container and records the open
// object on the screen's open-object stack; an end finishes the item and pops the stack. Every
// operation answers with a render status; errors are statuses too and never leave the screen.
#include "bookfile/KVFTagCodes.h"
#include "page/ButtonRecordAllocator.h"
#include "page/RenderScreen.h"
#include "page/RenderScreenAttr.h"
#include "page/RenderTagConventions.h"

#include "bookfile/KVFBlock.h"
#include "bookfile/KVFButton.h"
#include "bookfile/KVFHeaderFooter.h"
#include "bookfile/KVFImage.h"
#include "bookfile/KVFReader.h"
#include "bookfile/KVFText.h"
#include "render/RenderButtonBox.h"
#include "render/RenderButtonInfo.h"
#include "render/RenderCanvas.h"
#include "render/RenderElement.h"
#include "render/RenderHeaderFooter.h"
#include "render/RenderImageBox.h"
#include "render/RenderMiniPage.h"
#include "render/RenderState.h"
#include "render/RenderStatus.h"
#include "render/RenderTextBox.h"
#include "render/RenderTimedControls.h"

#include <new>

namespace {

constexpr LONG kUnitsPerBookUnit = 7200;
// The value a stored colour keeps when the object names none.
constexpr DWORD kStoredColourDefault = 0xFF000000;
// Block rule codes: width scaled (0x12) or kept (0x14), height scaled (0x21) or kept (0x41),
// both scaled (0x22) or kept (0x44).
constexpr SHORT kRuleFixed = 0x44;
constexpr SHORT kRuleScaled = 0x22;
constexpr SHORT kRuleWidthScaled = 0x12;
constexpr SHORT kRuleWidthFixed = 0x14;
constexpr SHORT kRuleHeightScaled = 0x21;
constexpr SHORT kRuleHeightFixed = 0x41;
// Object types that only the element list knows: the synthetic blocks of plots.
// Canvas mode bit: waits of a full-size canvas time out.
constexpr WORD kCanvasWaitTimeOut = 0x10;
// A ratio stored in an open-object entry is empty when its numerator is 0 (0/0 or 0/1).
bool IsEmptyScale(SRatio scale) { return scale.num == 0; }

CRenderButtonInfo* AllocateButtonRecord() { return new (std::nothrow) CRenderButtonInfo; }

ButtonRecordAllocator g_buttonRecordAllocator = AllocateButtonRecord;

// The book object of the element, or null.
CKVFObject* LoadElementObject(const SRenderElement* element)
{
    CKVFReader* reader = GetBookReader();
    return reader && element->value ? reader->GetObject(element->value, KVF_LOAD_NORMAL) : nullptr;
}

void ReleaseElementObject(CKVFObject* object)
{
    if (CKVFReader* reader = GetBookReader())
        reader->ReleaseObject(object);
}

RECT ContainerRect(const CRenderContainer* container) { return container ? container->m_layoutRect : RECT{}; }

// Whether an add placed the item as its kind of item is placed: done, or accepted without being
// placed yet. Texts, pictures and buttons take both; mini pages and canvases only the first.
bool IsAddPlaced(DWORD status) { return status == RenderStatus::kDone || status == RenderStatus::kAccepted; }

bool IsVisible(const CRenderItem* item) { return item && item->m_active; }

bool IsHorizontal(const CRenderBlock* block) { return block->GetDirection() == WritingDirection::kHorizontal; }

// Whether an open-object entry names the object: in its primary triple, or, for the inner form,
// inside the primary object `containerId` of `type`, in its inner triple.
bool EntryNames(const SRenderNesting& entry, WORD type, DWORD objectId, bool inner, DWORD containerId)
{
    if (entry.type != type)
        return false;
    if (!inner)
        return entry.id == objectId;
    return entry.innerType != 0 && entry.innerId == objectId && entry.id == containerId;
}

bool StackNames(const CRenderScreen& screen, WORD type, DWORD objectId, bool inner, DWORD containerId)
{
    for (int i = 0; i < screen.m_nestingDepth && i < CRenderScreen::kMaxNesting; ++i)
        if (EntryNames(screen.m_nesting[i], type, objectId, inner, containerId))
            return true;
    return false;
}

// Whether the item lies in the screen's tree. The screen's references to items of the tree are
// followed only then: the layout may have deleted one since (a line given up with what it held).
bool IsInScreenTree(const CRenderScreen& screen, const CRenderItem* item)
{
    // The current container may be a pop-up block outside the screen's panels.
    for (const CRenderContainer* panel : {static_cast<const CRenderContainer*>(screen.m_currentContainer),
                                          static_cast<const CRenderContainer*>(screen.m_contentsPanel),
                                          static_cast<const CRenderContainer*>(screen.m_oddHeader),
                                          static_cast<const CRenderContainer*>(screen.m_oddFooter),
                                          static_cast<const CRenderContainer*>(screen.m_evenHeader),
                                          static_cast<const CRenderContainer*>(screen.m_evenFooter)})
        if (item && panel && panel->ContainsItem(item))
            return true;
    return false;
}

// The item of the open object (type, id) of a screen, when it still lies in the screen's tree.
CRenderItem* LiveOpenItem(const CRenderScreen& screen, WORD type, DWORD id)
{
    CRenderItem* item = screen.FindOpenItem(type, id);
    return IsInScreenTree(screen, item) ? item : nullptr;
}

// Whether a primary push of (type, id) would succeed: the object is open already (the push
// returns to its entry) or the stack has room for one more.
bool CanPushPrimary(const CRenderScreen& screen, WORD type, DWORD id)
{
    return screen.m_nestingDepth < CRenderScreen::kMaxNesting || StackNames(screen, type, id, false, 0);
}

// Takes an item whose add failed out of the tree, wherever the add left it, and deletes it.
void DiscardItem(CRenderScreen& screen, CRenderBlock* item)
{
    // No insertion link may lead to the deleted item.
    int steps = 0;
    for (CRenderBlock* block = AsBlock(screen.m_currentContainer); block && steps < 64; ++steps) {
        if (block->m_insertionBlock == item)
            block->m_insertionBlock = nullptr;
        block = block->m_insertionBlock;
    }
    // The item may be a child of its parent, or wait on the line a text box is building.
    auto unlink = [item](CList<CRenderItem*, CRenderItem*>& list) {
        POSITION at = list.Find(item);
        if (at)
            list.RemoveAt(at);
        return at != nullptr;
    };
    CRenderContainer* parent = AsContainer(item->m_parent);
    bool unlinked = parent && unlink(parent->m_children);
    for (CRenderBlock* block : {AsBlock(parent), screen.GetInsertionBlock()})
        if (!unlinked && block && block->IsTextBox())
            unlinked = unlink(static_cast<CRenderTextBox*>(block)->m_pendingLine);
    screen.RemoveBlock(item);
    screen.ForgetPart(item);
    delete item;
}

// A placed item named by the page's show-order list starts invisible and waits for its step.
void JoinShowOrder(CRenderScreen& screen, CRenderBlock* item)
{
    if (!screen.IsInShowOrder(item->m_sourceId))
        return;
    item->m_active = 0;
    screen.m_showOrderBlocks.AddTail(item);
}

// The first and last leaf items of the screen, as a picture or button box is placed.
void NoteLeafItem(CRenderScreen& screen, CRenderItem* item)
{
    screen.m_lastItem = item;
    if (!screen.m_firstItem && screen.m_currentContainer == screen.m_contentsPanel)
        screen.m_firstItem = item;
}

} // namespace

ButtonRecordAllocator SetButtonRecordAllocator(ButtonRecordAllocator allocator)
{
    ButtonRecordAllocator previous = g_buttonRecordAllocator;
    g_buttonRecordAllocator = allocator ? allocator : AllocateButtonRecord;
    return previous;
}

// ---- the element dispatch and the status post-processing

DWORD CRenderScreen::ProcessElement(SRenderElement* element)
{
    if (!element)
        return RenderStatus::kDone;
    DWORD status;
    switch (element->kind) {
    case RENDER_ELEMENT_BEGIN:
        status = PlaceObject(element);
        break;
    case RENDER_ELEMENT_TAG:
        status = DispatchTag(element);
        break;
    case RENDER_ELEMENT_CHARACTER:
        status = ProcessCharacter(element);
        break;
    case RENDER_ELEMENT_END:
        status = EndObject(element);
        break;
    default:
        return RenderStatus::kDone;
    }

    if (status & (RenderStatus::kRestartInnermost | RenderStatus::kRestartOutermost)) {
        m_lastBlockListTextBox = nullptr;
        PopNesting();
    }
    if ((status & RenderStatus::kStopped) && GetLayoutStatus() == LayoutStatus::kBlankAfterSplit) {
        SetLayoutStatus(LayoutStatus::kNone);
        PopNesting();
    }
    if (status & RenderStatus::kShrinkToFitBit) {
        // Shrink to fit in quarter steps: num/den becomes (4 num - den) / (4 den).
        const SRatio current = GetTextScale();
        int64_t num = 4 * static_cast<int64_t>(current.num) - current.den;
        int64_t den = 4 * static_cast<int64_t>(current.den);
        const int64_t g = RatioGcd(num, den);
        if (g != 0) {
            num /= g;
            den /= g;
        }
        CRenderBlock* insertion = GetInsertionBlock();
        const bool fits32 = num >= INT32_MIN && num <= INT32_MAX && den > 0 && den <= INT32_MAX;
        if (insertion && insertion->IsTextBox() && fits32) {
            SRatio next;
            next.num = static_cast<int32_t>(num);
            next.den = static_cast<int32_t>(den);
            SetTextScale(next);
            insertion->ResetLayout();
            if (next.num > next.den) {
                if (SRenderNesting* top = TopNesting(); top && IsEmptyScale(top->savedScale))
                    top->savedScale = current;
                status &= ~RenderStatus::kShrinkToFitBit;
            }
        }
    }
    return status;
}

DWORD CRenderScreen::PlaceObject(SRenderElement* element)
{
    switch (element->code) {
    case KVF_TYPE_PAGE:
        return RenderStatus::kDone;
    case KVF_TYPE_HEADER:
        return PlaceHeader(element);
    case KVF_TYPE_FOOTER:
        return PlaceFooter(element);
    case KVF_TYPE_BLOCK:
        return PlaceBlock(element);
    case KVF_TYPE_MINI_PAGE:
        return PlaceMiniPage(element);
    case KVF_TYPE_BLOCK_LIST:
        return PlaceBlockList(element);
    case KVF_TYPE_TEXT:
        return PlaceText(element);
    case KVF_TYPE_IMAGE:
        return PlaceImage(element);
    case KVF_TYPE_CANVAS:
        return PlaceCanvas(element);
    case KVF_TYPE_BUTTON:
        return PlaceButton(element);
    case KVF_TYPE_POPUP_WIN:
        return PlacePopupControl(element);
    case KVF_TYPE_SIMPLE_TEXT:
        return PlaceSimpleText(element);
    default:
        return RenderStatus::kAccepted;
    }
}

DWORD CRenderScreen::EndObject(SRenderElement* element)
{
    if (m_nestingDepth <= 0)
        return RenderError::kBadObject;
    switch (element->code) {
    case KVF_TYPE_PAGE:
        return RenderStatus::kDone;
    case KVF_TYPE_HEADER:
    case KVF_TYPE_FOOTER:
        return EndHeaderFooter(element);
    case KVF_TYPE_BLOCK:
        return EndBlock(element);
    case KVF_TYPE_MINI_PAGE:
        return EndMiniPage(element);
    case KVF_TYPE_BLOCK_LIST:
        return EndBlockList(element);
    case KVF_TYPE_TEXT:
    case KVF_TYPE_SIMPLE_TEXT:
        return EndText(element);
    case KVF_TYPE_IMAGE:
        return EndImage(element);
    case KVF_TYPE_CANVAS:
        return EndCanvas(element);
    case KVF_TYPE_BUTTON:
        return EndButton(element);
    case KVF_TAG_PLOT:
    case KVF_TAG_PLOT_TEXT:
        return CloseInlineObject(element);
    default:
        return RenderStatus::kDone;
    }
}

// ---- headers and footers

namespace {

// A header or footer panel made from its book object: the object's direction, colours and
// frame, fixed rule, the attribute's rectangle for the side moved by the screen's origin.
CRenderHeaderFooter* MakeHeaderFooterPanel(const CKVFHeaderFooter& object, const RECT& rect, DWORD id,
                                           CRenderWindow* screen)
{
    auto* panel = new (std::nothrow) CRenderHeaderFooter(object.m_directionCode);
    if (!panel)
        return nullptr;
    CRenderBlockAttr& attr = panel->m_attr;
    attr.backgroundColour =
        object.m_backgroundColor == kStoredColourDefault ? 0 : ConvertBookColour(object.m_backgroundColor);
    attr.frameWidth = static_cast<LONG>(object.m_frameWidth) * kUnitsPerBookUnit;
    attr.frameColour = ConvertBookColour(object.m_frameColor);
    attr.frameStyle = static_cast<SHORT>(object.m_frameStyle);
    attr.ruleCode = kRuleFixed;
    RECT moved = rect;
    OffsetRect(&moved, screen->m_layoutRect.left, screen->m_layoutRect.top);
    panel->SetLayoutRect(moved);
    panel->m_sourceId = id;
    panel->m_parent = screen;
    return panel;
}

DWORD PlaceHeaderFooterObject(CRenderScreen& screen, SRenderElement* element, bool header)
{
    CKVFObject* object = LoadElementObject(element);
    if (!object)
        return RenderError::kBadObject;
    if (object->m_type != KVF_TYPE_HEADER && object->m_type != KVF_TYPE_FOOTER) {
        ReleaseElementObject(object);
        return RenderError::kBadObject;
    }
    const auto& source = static_cast<const CKVFHeaderFooter&>(*object);
    // Role 1 (odd header) or 2 (odd footer) takes the odd panel, any other role the even one.
    const bool odd = element->extra == (header ? RENDER_ROLE_ODD_HEADER : RENDER_ROLE_ODD_FOOTER);
    CRenderHeaderFooter* existing =
        header ? (odd ? screen.m_oddHeader : screen.m_evenHeader) : (odd ? screen.m_oddFooter : screen.m_evenFooter);
    if (!existing && screen.m_attr) {
        const CRenderScreenAttr& attr = *screen.m_attr;
        const DWORD id = header ? (odd ? attr.m_oddHeaderId : attr.m_evenHeaderId)
                                : (odd ? attr.m_oddFooterId : attr.m_evenFooterId);
        const RECT& rect = header ? (odd ? attr.m_oddHeaderRect : attr.m_evenHeaderRect)
                                  : (odd ? attr.m_oddFooterRect : attr.m_evenFooterRect);
        if (id != 0) {
            CRenderHeaderFooter* panel = MakeHeaderFooterPanel(source, rect, id, &screen);
            if (!panel) {
                ReleaseElementObject(object);
                return RenderError::kOutOfMemory;
            }
            if (header)
                odd ? screen.AttachOddHeader(panel) : screen.AttachEvenHeader(panel);
            else
                odd ? screen.AttachOddFooter(panel) : screen.AttachEvenFooter(panel);
        }
    }
    ReleaseElementObject(object);
    if (!CanPushPrimary(screen, element->code, element->value))
        return RenderError::kBadObject;
    screen.SelectContainer(header ? (odd ? RENDER_SELECT_ODD_HEADER : RENDER_SELECT_EVEN_HEADER)
                                  : (odd ? RENDER_SELECT_ODD_FOOTER : RENDER_SELECT_EVEN_FOOTER));
    screen.PushNesting(element->code, nullptr, element->value, nullptr, element, false);
    return RenderStatus::kDone;
}

} // namespace

DWORD CRenderScreen::PlaceHeader(SRenderElement* element) { return PlaceHeaderFooterObject(*this, element, true); }

DWORD CRenderScreen::PlaceFooter(SRenderElement* element) { return PlaceHeaderFooterObject(*this, element, false); }

// ---- blocks, block lists and mini pages

namespace {

// Opens a block or block list: its object, of the class `isClass` accepts, is recorded on the
// stack; the render block is made when the first item needs it.
DWORD OpenBlockObject(CRenderScreen& screen, SRenderElement* element, WORD type, bool (*isClass)(const CKVFObject&))
{
    CKVFObject* object = LoadElementObject(element);
    if (!object)
        return RenderError::kObjectNotFound;
    if (!isClass(*object) || !CanPushPrimary(screen, type, element->value)) {
        ReleaseElementObject(object);
        return RenderError::kBadObject;
    }
    screen.PushNesting(type, object, element->value, nullptr, element, false);
    return RenderStatus::kAccepted;
}

} // namespace

DWORD CRenderScreen::PlaceBlock(SRenderElement* element)
{
    return OpenBlockObject(*this, element, KVF_TYPE_BLOCK,
                           [](const CKVFObject& object) { return dynamic_cast<const CKVFBlock*>(&object) != nullptr; });
}

DWORD CRenderScreen::PlaceBlockList(SRenderElement* element)
{
    return OpenBlockObject(*this, element, KVF_TYPE_BLOCK_LIST,
                           [](const CKVFObject& object) { return object.m_type == KVF_TYPE_BLOCK_LIST; });
}

DWORD CRenderScreen::PlaceMiniPage(SRenderElement* element)
{
    CKVFObject* object = LoadElementObject(element);
    if (!object)
        return RenderError::kObjectNotFound;
    if (object->m_type != KVF_TYPE_MINI_PAGE || !CanPushPrimary(*this, KVF_TYPE_MINI_PAGE, element->value)) {
        ReleaseElementObject(object);
        return RenderError::kBadObject;
    }
    auto* page = new (std::nothrow) CRenderMiniPage;
    if (!page) {
        ReleaseElementObject(object);
        return RenderError::kOutOfMemory;
    }
    const RECT parentRect = ContainerRect(m_currentContainer);
    if (!page->LoadFromBookObject(object, GetTextScale(), &parentRect)) {
        delete page;
        ReleaseElementObject(object);
        return RenderError::kInitFailed;
    }
    page->m_sourceElement = element->node;
    page->m_sourceId = element->value;
    const bool continued = IsContinued(KVF_TYPE_MINI_PAGE, element, false, element->value) || m_miniPageRemoved;
    if (continued)
        page->m_continued = TRUE;
    m_miniPageRemoved = 0;
    const DWORD added = m_currentContainer ? m_currentContainer->AddItem(page) : RenderError::kNoContainer;
    if (added != RenderStatus::kDone) {
        // A mini page that a text line took in stays there, but is not opened.
        if (!RenderStatus::IsItemKept(added))
            DiscardItem(*this, page);
        ReleaseElementObject(object);
        return added;
    }
    JoinShowOrder(*this, page);
    const CRenderBlock* parent = AsBlock(page->m_parent);
    if (continued && parent && parent->GetDirection() == page->GetDirection())
        MarkContinuation(KVF_TYPE_MINI_PAGE, page);
    PushNesting(KVF_TYPE_MINI_PAGE, object, element->value, page, element, false);
    return RenderStatus::kAccepted;
}

// ---- texts, pictures and buttons

DWORD CRenderScreen::PlaceText(SRenderElement* element)
{
    CKVFObject* object = LoadElementObject(element);
    if (!object)
        return RenderError::kObjectNotFound;
    auto* text = dynamic_cast<CKVFText*>(object);
    if (!text || !IsInContentContainer() || !m_currentContainer) {
        ReleaseElementObject(object);
        return RenderError::kBadObject;
    }
    const SRenderNesting top = *TopNesting();
    auto* box = new (std::nothrow) CRenderTextBox;
    if (!box) {
        ReleaseElementObject(object);
        return RenderError::kOutOfMemory;
    }
    const BOOL continuesScreen = (m_flags & RENDER_SCREEN_CONTINUES) ? TRUE : FALSE;
    m_flags &= ~RENDER_SCREEN_CONTINUES;
    const SRatio scale = GetTextScale();
    const RECT parentRect = ContainerRect(m_currentContainer);
    if (!box->LoadBox(top.object, scale, &parentRect) ||
        !box->LoadText(*text, element->value, scale, continuesScreen)) {
        box->ReleaseContent();
        delete box;
        ReleaseElementObject(object);
        return RenderError::kInitFailed;
    }
    box->m_sourceElement = top.element ? top.element->node : nullptr;
    box->m_sourceId = top.id;
    if (top.type == KVF_TYPE_BLOCK_LIST) {
        auto* list = static_cast<CKVFBlockList*>(top.object);
        SetTextBoxDirection(list, box);
        box->m_blockKind = BlockKind::kListTextBox;
        box->m_prevMemberId = list->m_chainLinkF544;
        box->m_nextMemberId = list->m_chainLinkF545;
    }
    const bool continued = IsContinued(top.type, element, true, top.id);
    if (continued)
        box->m_continued = TRUE;
    const DWORD added = m_currentContainer->AddItem(box);
    if (!RenderStatus::IsItemKept(added)) {
        DiscardItem(*this, box);
        ReleaseElementObject(object);
        return added;
    }
    JoinShowOrder(*this, box);
    const CRenderBlock* parent = AsBlock(box->m_parent);
    if (continued && parent && parent->GetDirection() == box->GetDirection())
        MarkContinuation(top.type, box);
    else if (top.type == KVF_TYPE_BLOCK_LIST && IsInScreenTree(*this, m_lastBlockListTextBox))
        box->ContinueFromPrevious(m_lastBlockListTextBox);
    PushNesting(element->code, text, element->value, box, nullptr, true);
    // A box kept with a status of the container's own (a line it ended) hands that status on.
    return IsAddPlaced(added) ? RenderStatus::kAccepted : added;
}

DWORD CRenderScreen::PlaceSimpleText(SRenderElement* element) { return PlaceText(element); }

namespace {

// A picture or button box placed in the open content container, with its book object.
template <typename Box>
struct SPlacedBox {
    Box* box = nullptr;
    CKVFObject* object = nullptr;
    DWORD status = 0;
};

// The steps that picture and button boxes share: the object of `type` is loaded, the box made
// and loaded by `load` inside the open content container and added to the current container.
// Without a box the status says why, and the object has been given back.
template <typename Box, typename Load>
SPlacedBox<Box> PlaceContentBox(CRenderScreen& screen, SRenderElement* element, WORD type, Load load)
{
    SPlacedBox<Box> placed;
    CKVFObject* object = LoadElementObject(element);
    if (!object) {
        placed.status = RenderError::kObjectNotFound;
        return placed;
    }
    if (object->m_type != type || !screen.IsInContentContainer() || !screen.m_currentContainer) {
        ReleaseElementObject(object);
        placed.status = RenderError::kBadObject;
        return placed;
    }
    const SRenderNesting& top = *screen.TopNesting();
    auto* box = new (std::nothrow) Box;
    if (!box) {
        ReleaseElementObject(object);
        placed.status = RenderError::kOutOfMemory;
        return placed;
    }
    const RECT parentRect = ContainerRect(screen.m_currentContainer);
    if (!load(*box, top.object, object, GetTextScale(), &parentRect)) {
        delete box;
        ReleaseElementObject(object);
        placed.status = RenderError::kInitFailed;
        return placed;
    }
    box->m_sourceElement = element->node;
    box->m_sourceId = top.id;
    placed.status = screen.m_currentContainer->AddItem(box);
    if (!RenderStatus::IsItemKept(placed.status)) {
        DiscardItem(screen, box);
        ReleaseElementObject(object);
        return placed;
    }
    placed.box = box;
    placed.object = object;
    return placed;
}

} // namespace

DWORD CRenderScreen::PlaceImage(SRenderElement* element)
{
    const auto placed = PlaceContentBox<CRenderImageBox>(
        *this, element, KVF_TYPE_IMAGE,
        [](CRenderImageBox& box, const CKVFObject* block, CKVFObject* image, SRatio scale, const RECT* rect) {
            return box.LoadImage(block, static_cast<CKVFImage*>(image), scale, rect);
        });
    if (!placed.box)
        return placed.status;
    JoinShowOrder(*this, placed.box);
    PushNesting(KVF_TYPE_IMAGE, placed.object, element->value, placed.box, nullptr, true);
    NoteLeafItem(*this, placed.box);
    return placed.status;
}

DWORD CRenderScreen::PlaceButton(SRenderElement* element)
{
    CRenderContentsPanel* panel = AsPanel(m_currentContainer);
    if (!panel)
        return RenderError::kNoContainer;
    const auto placed = PlaceContentBox<CRenderButtonBox>(
        *this, element, KVF_TYPE_BUTTON,
        [](CRenderButtonBox& box, const CKVFObject* block, CKVFObject* button, SRatio scale, const RECT* rect) {
            return box.LoadButton(block, static_cast<CKVFButton*>(button), scale, rect);
        });
    CRenderButtonBox* box = placed.box;
    if (!box)
        return placed.status;
    // A box never lives on without its record: without one it leaves the tree again.
    CRenderButtonInfo* record = g_buttonRecordAllocator();
    if (!record) {
        DiscardItem(*this, box);
        ReleaseElementObject(placed.object);
        return RenderError::kOutOfMemory;
    }
    JoinShowOrder(*this, box);
    record->m_objectId = element->value;
    record->m_parts.AddTail(box);
    record->m_direction = box->GetDirection();
    box->m_record = record;
    PushNesting(KVF_TYPE_BUTTON, placed.object, element->value, box, nullptr, true);
    panel->m_buttons.AddTail(record);
    NoteLeafItem(*this, box);
    return placed.status;
}

// ---- canvases and pop-up controls

DWORD CRenderScreen::PlaceCanvas(SRenderElement* element)
{
    CKVFObject* object = LoadElementObject(element);
    if (!object)
        return RenderError::kObjectNotFound;
    // A canvas that cannot be recorded as open is not placed, so that its end never has to
    // give back a text scale it did not save.
    if (object->m_type != KVF_TYPE_CANVAS || !m_currentContainer ||
        !CanPushPrimary(*this, KVF_TYPE_CANVAS, element->value)) {
        ReleaseElementObject(object);
        return RenderError::kBadObject;
    }
    auto* canvas = new (std::nothrow) CRenderCanvas;
    if (!canvas) {
        ReleaseElementObject(object);
        return RenderError::kOutOfMemory;
    }
    const SRatio before = GetTextScale();
    const RECT parentRect = ContainerRect(m_currentContainer);
    if (!canvas->LoadCanvas(object, before, &parentRect)) {
        delete canvas;
        ReleaseElementObject(object);
        return RenderError::kInitFailed;
    }
    canvas->m_sourceElement = element->node;
    canvas->m_sourceId = element->value;
    const DWORD added = m_currentContainer->AddItem(canvas);
    if (added != RenderStatus::kDone) {
        // A canvas that a text line took in stays there, but is not opened.
        if (!RenderStatus::IsItemKept(added))
            DiscardItem(*this, canvas);
        ReleaseElementObject(object);
        return added;
    }
    JoinShowOrder(*this, canvas);
    if (canvas->m_attr.ruleCode == kRuleFixed) {
        const SRatio full{1, 1};
        SetTextScale(full);
        canvas->m_canvasZoom = full;
    } else {
        const LONG actual = canvas->m_layoutRect.right - canvas->m_layoutRect.left;
        const LONG design = canvas->m_attr.naturalWidth;
        if (design > 0 && actual > 0 && actual != design) {
            SRatio ratio;
            ratio.Set(actual, design);
            canvas->m_canvasZoom = ratio;
            SetTextScale(SRatio::Multiply(before, ratio));
        }
    }
    // A canvas with a view point that sits directly in the page body scrolls under the reader.
    if (element->extra != RENDER_ROLE_ORDINARY && canvas->m_parent == m_contentsPanel)
        m_canvasFlags = (canvas->GetMode() & kCanvasWaitTimeOut) ? 3 : 1;
    PushNesting(KVF_TYPE_CANVAS, object, element->value, canvas, element, false);
    if (SRenderNesting* top = TopNesting(); top && top->type == KVF_TYPE_CANVAS && top->id == element->value)
        top->savedScale = before;
    return RenderStatus::kAccepted;
}

DWORD CRenderScreen::PlacePopupControl(SRenderElement* element)
{
    CRenderBlock* insertion = GetInsertionBlock();
    if (!insertion || !m_currentContainer)
        return RenderError::kNoContainer;
    // The container owns the control from here; one that no block takes is deleted.
    return AddNewTagItem<CRenderCtrlPopupWin>(*this, reinterpret_cast<ULONG_PTR>(element), insertion->m_xOffset,
                                              insertion->m_yOffset, element->value);
}

// ---- ends

namespace {

bool TopMatches(CRenderScreen& screen, const SRenderElement* element, bool inner)
{
    const SRenderNesting* top = screen.TopNesting();
    if (!top)
        return false;
    if (inner)
        return top->innerType == element->code && top->innerId == element->value;
    return top->type == element->code && top->id == element->value;
}

void ClearInner(CRenderScreen& screen)
{
    if (SRenderNesting* top = screen.TopNesting()) {
        top->innerType = 0;
        top->innerObject = nullptr;
        top->innerId = 0;
    }
}

DWORD FinishCurrentContainer(CRenderScreen& screen)
{
    CRenderBlock* container = AsBlock(screen.m_currentContainer);
    return container ? container->Finish(TRUE) : RenderStatus::kDone;
}

} // namespace

DWORD CRenderScreen::EndHeaderFooter(SRenderElement* element)
{
    if (!TopMatches(*this, element, false))
        return RenderError::kBadObject;
    FinishCurrentContainer(*this);
    SelectContainer(RENDER_SELECT_CONTENTS);
    PopNesting();
    return RenderStatus::kDone;
}

DWORD CRenderScreen::EndBlock(SRenderElement* element)
{
    if (!TopMatches(*this, element, false))
        return RenderError::kBadObject;
    PopNesting();
    ClearAdvanceUnlessSet();
    return RenderStatus::kDone;
}

DWORD CRenderScreen::EndBlockList(SRenderElement* element) { return EndBlock(element); }

DWORD CRenderScreen::EndMiniPage(SRenderElement* element)
{
    if (!TopMatches(*this, element, false))
        return RenderError::kBadObject;
    FinishCurrentContainer(*this);
    PopNesting();
    ClearAdvanceUnlessSet();
    return RenderStatus::kDone;
}

DWORD CRenderScreen::EndCanvas(SRenderElement* element)
{
    if (!TopMatches(*this, element, false))
        return RenderError::kBadObject;
    const SRatio saved = TopNesting()->savedScale;
    if (!IsEmptyScale(saved))
        SetTextScale(saved);
    FinishCurrentContainer(*this);
    PopNesting();
    ClearAdvanceUnlessSet();
    return RenderStatus::kDone;
}

DWORD CRenderScreen::EndImage(SRenderElement* element)
{
    if (!TopMatches(*this, element, true))
        return RenderError::kBadObject;
    FinishCurrentContainer(*this);
    ClearInner(*this);
    return RenderStatus::kAccepted;
}

DWORD CRenderScreen::EndButton(SRenderElement* element) { return EndImage(element); }

DWORD CRenderScreen::EndText(SRenderElement* element)
{
    if (!TopMatches(*this, element, true))
        return RenderError::kBadObject;
    CRenderBlock* insertion = GetInsertionBlock();
    CRenderTextBox* box = insertion && insertion->IsTextBox() ? static_cast<CRenderTextBox*>(insertion) : nullptr;
    DWORD status = RenderStatus::kAccepted;
    if (box)
        if (const DWORD balanced = box->BalanceColumns())
            status = balanced;
    // The last line of a continuation box that reaches past what its predecessor left is read
    // again from its first item, laid out in the box's own space; the text is not ended yet.
    if (status & RenderStatus::kTakenBack)
        return status;
    // A last line that does not fit is met like any other line that does not fit: the next pane,
    // a grown box or a full screen, and the text goes on from that line. Only a header or footer,
    // which no later screen continues, keeps what fits.
    CRenderContentsPanel* panel = AsPanel(m_currentContainer);
    if (RenderStatus::IsNegative(status) && panel && panel->m_blockKind != BlockKind::kHeaderFooter)
        return panel->HandleOverflow(status, nullptr);
    if (!(status & RenderStatus::kLayoutAgain)) {
        status = FinishCurrentContainer(*this);
        if (!(status & RenderStatus::kLayoutAgain)) {
            SRenderNesting* top = TopNesting();
            if (!IsEmptyScale(top->savedScale)) {
                SetTextScale(top->savedScale);
                top->savedScale = SRatio{0, 0};
            }
            ClearInner(*this);
        }
    }
    if (status == RenderStatus::kDone && box && box->m_blockKind == BlockKind::kListTextBox)
        m_lastBlockListTextBox = box;
    return status;
}

// ---- continuation across screens

bool CRenderScreen::IsContinued(WORD type, const SRenderElement* element, bool inner, DWORD id)
{
    if (!element)
        return false;
    if (StackNames(*this, type, element->value, inner, id))
        return true;
    const CRenderScreen* previous = m_previousScreen;
    if (!previous || !StackNames(*previous, type, element->value, inner, id))
        return false;
    return !inner || IsVisible(LiveOpenItem(*previous, type, id));
}

void CRenderScreen::MarkContinuation(WORD type, CRenderItem* item)
{
    CRenderBlock* block = AsBlock(item);
    if (!block)
        return;
    CRenderItem* earlierItem = LiveOpenItem(*this, type, block->m_sourceId);
    if (!earlierItem || earlierItem == item)
        earlierItem = m_previousScreen ? LiveOpenItem(*m_previousScreen, type, block->m_sourceId) : nullptr;
    CRenderBlock* earlier = AsBlock(earlierItem);
    if (!earlier || earlier == block || !IsVisible(earlier))
        return;
    const CRenderBlock* parent = AsBlock(block->m_parent);
    if (!parent)
        return;
    if (IsHorizontal(block) && IsHorizontal(parent)) {
        block->m_sideMask = 1;
        earlier->m_sideMask |= 2;
    } else if (!IsHorizontal(block) && parent->IsVertical()) {
        block->m_sideMask = 4;
        earlier->m_sideMask |= 8;
    } else {
        block->m_sideMask = 0;
    }
}

void CRenderScreen::SetTextBoxDirection(CKVFBlockList* blockList, CRenderTextBox* textBox)
{
    if (!blockList || !textBox)
        return;
    SHORT& rule = textBox->m_attr.ruleCode;
    if (blockList->m_chainLinkF545 != 0) {
        if (rule != kRuleScaled)
            rule = kRuleFixed;
    } else if (textBox->GetDirection() == WritingDirection::kHorizontal) {
        if (rule != kRuleWidthScaled && rule != kRuleWidthFixed)
            rule = kRuleWidthFixed;
    } else if (rule != kRuleHeightScaled && rule != kRuleHeightFixed) {
        rule = kRuleHeightFixed;
    }
}
