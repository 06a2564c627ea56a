// Tag handlers of button ranges, sounds, waits and line ends: the items that act when the page
// is drawn, and the screen's open text button and paragraph sound that they keep.
//
// A button range's info is owned by the button list of the contents panel once its end lists
// it. Until then its begin control points at it; an info that ends up holding no glyph is
// deleted by the end handler, one whose end was refused stays with its begin control, which
// deletes it. The begin control and the info forget each other when either goes first, so that
// no control is left pointing at a deleted info.
#include "bookfile/KVFTagCodes.h"
#include "page/RenderScreen.h"
#include "page/RenderScreenAttr.h"
#include "page/RenderTagConventions.h"
#include "page/RenderTagHandlers.h"
#include "page/RenderTagsInsertion.h"

#include "bookfile/KVFObject.h"
#include "bookfile/KVFReader.h"
#include "platform/ByteOrder.h"
#include "render/RenderButtonInfo.h"
#include "render/RenderCanvas.h"
#include "render/RenderContentsPanel.h"
#include "render/RenderController.h"
#include "render/RenderControls.h"
#include "render/RenderState.h"
#include "render/RenderTimedControls.h"

namespace {

class CTextButtonBegin;

// The info of a button range made from the text, linked back to its begin control.
class CTextButtonInfo : public CRenderButtonInfo {
public:
    ~CTextButtonInfo() override;

    CTextButtonBegin* m_begin = nullptr;
    // Neither listed nor open: the begin control is its only holder.
    bool m_ownedByBegin = false;
};

class CTextButtonBegin : public CRenderCtrlBeginButton {
public:
    CTextButtonBegin(ULONG_PTR source, CTextButtonInfo* info) : CRenderCtrlBeginButton(source, info)
    {
        info->m_begin = this;
    }
    ~CTextButtonBegin() override
    {
        auto* info = static_cast<CTextButtonInfo*>(m_button);
        if (!info)
            return;
        info->m_begin = nullptr;
        if (info->m_ownedByBegin)
            delete info;
    }
};

CTextButtonInfo::~CTextButtonInfo()
{
    if (m_begin)
        m_begin->m_button = nullptr;
}

// A control that tells whether the container kept it alive: a block outside a text box deletes
// the controls it has no use for and still answers 0.
template <typename Control>
class CWatched : public Control {
public:
    using Control::Control;
    ~CWatched() override
    {
        if (m_alive)
            *m_alive = false;
    }

    bool* m_alive = nullptr;
};

// Adds the control; `alive` says whether it still exists afterwards.
template <typename Control>
DWORD AddWatched(CRenderScreen& screen, CWatched<Control>* control, bool& alive)
{
    alive = true;
    control->m_alive = &alive;
    const DWORD status = AddTagItem(screen, control);
    if (alive)
        control->m_alive = nullptr;
    return status;
}

// The current container as the contents panel (or canvas, mini page, pop-up window, header
// or footer) that keeps the button list, or null.
CRenderContentsPanel* ButtonListHolder(CRenderContainer* container)
{
    CRenderBlock* block = AsBlock(container);
    if (!block)
        return nullptr;
    switch (block->m_blockKind) {
    case BlockKind::kContentsPanel:
    case BlockKind::kCanvas:
    case BlockKind::kMiniPage:
    case BlockKind::kPopupWindow:
    case BlockKind::kHeaderFooter:
        return static_cast<CRenderContentsPanel*>(block);
    default:
        return nullptr;
    }
}

// A range still open when the next one begins (its end is missing) is settled as the screen
// settles one at its end: listed when it holds parts, else deleted.
void SettleOpenButton(CRenderScreen& screen)
{
    CRenderButtonInfo* open = screen.GetOpenTextButton();
    if (!open)
        return;
    screen.SetOpenTextButton(nullptr);
    CRenderContentsPanel* holder = ButtonListHolder(screen.m_currentContainer);
    if (open->GetFirstPart() && holder)
        holder->m_buttons.AddTail(open);
    else
        delete open;
}

DWORD ButtonBegin(CRenderScreen& screen, SRenderElement& element)
{
    SettleOpenButton(screen);
    auto* info = NewTagItem<CTextButtonInfo>();
    if (!info)
        return RenderError::kOutOfMemory;
    auto* begin = NewTagItem<CTextButtonBegin>(element.value, info);
    if (!begin) {
        delete info;
        return RenderError::kOutOfMemory;
    }
    info->m_objectId = TagParam32(element);
    CRenderBlock* insertion = screen.GetInsertionBlock();
    info->m_direction = insertion ? insertion->GetDirection() : 0;
    screen.SetOpenTextButton(info);
    const DWORD status = AddTagItem(screen, begin);
    if (screen.GetOpenTextButton() == info && info->m_begin == nullptr) {
        // The begin was refused and deleted: nothing collects into a range without it.
        screen.SetOpenTextButton(nullptr);
        delete info;
    }
    return status;
}

DWORD ButtonEnd(CRenderScreen& screen, SRenderElement& element)
{
    // Every open text button is made by ButtonBegin (an undone end reopens the same one).
    auto* info = static_cast<CTextButtonInfo*>(screen.GetOpenTextButton());
    if (!info)
        return RenderStatus::kAccepted;
    auto* end = NewTagItem<CWatched<CRenderCtrlEndButton>>(element.value, nullptr);
    if (!end)
        return RenderError::kOutOfMemory;
    bool endKept = false;
    DWORD status = AddWatched(screen, end, endKept);
    const bool taken = status == 0 || (status & (RenderStatus::kAccepted | RenderStatus::kLineCommitted));
    if (taken && endKept) {
        CRenderParts* first = info->GetFirstPart();
        CRenderParts* last = info->GetLastPart();
        CRenderContentsPanel* holder = ButtonListHolder(screen.m_currentContainer);
        if (first && last && holder) {
            end->m_button = info;
            first->m_partFlags |= PartFlag::kButtonStart;
            last->m_partFlags |= PartFlag::kButtonEnd;
            holder->m_buttons.AddTail(info);
        } else {
            // A range without glyphs makes no button.
            status = RenderStatus::kDone;
            delete info;
        }
    } else {
        // The end was refused: the range stays with its begin control.
        info->m_ownedByBegin = info->m_begin != nullptr;
        if (!info->m_begin)
            delete info;
    }
    screen.SetOpenTextButton(nullptr);
    return status;
}

DWORD Wait(CRenderScreen& screen, SRenderElement& element)
{
    auto* wait = NewTagItem<CRenderCtrlWait>(element.value, TagParamSigned(element));
    if (!wait)
        return RenderError::kOutOfMemory;
    wait->m_active = 1;
    // The page's show-order options, the bits a canvas's own mode has.
    const WORD options = screen.m_attr ? static_cast<WORD>(screen.m_attr->m_showOrderOptions) : 0;
    if (options & CanvasMode::kPersistent) {
        wait->m_persistent = 1;
    } else if (options & CanvasMode::kFirstReadingOnly) {
        IRenderController* controller = GetReaderController();
        CRenderBlock* insertion = screen.GetInsertionBlock();
        // A page read before does not stop again, except on a canvas, whose waits pace a show.
        if (controller && controller->GetPageState() == 0 && insertion && !insertion->IsCanvas()) {
            delete wait;
            return RenderStatus::kAccepted;
        }
    }
    return AddTagItem(screen, wait);
}

DWORD SoundStop(CRenderScreen& screen, SRenderElement& element)
{
    auto* stop = NewTagItem<CRenderCtrlSoundStop>(element.value);
    if (!stop)
        return RenderError::kOutOfMemory;
    return AddTagItem(screen, stop);
}

// The book object of `id` from the render state's reader, given back when the holder goes.
class CHeldObject {
public:
    explicit CHeldObject(DWORD id) : m_reader(GetBookReader())
    {
        if (m_reader && id)
            m_object = m_reader->GetObject(id, KVF_LOAD_NORMAL);
    }
    ~CHeldObject()
    {
        if (m_object)
            m_reader->ReleaseObject(m_object);
    }
    CHeldObject(const CHeldObject&) = delete;
    CHeldObject& operator=(const CHeldObject&) = delete;

    CKVFObject* get() const { return m_object; }

private:
    CKVFReader* m_reader;
    CKVFObject* m_object = nullptr;
};

DWORD PositionedSound(CRenderScreen& screen, SRenderElement& element)
{
    CRenderBlock* insertion = screen.GetInsertionBlock();
    if (!insertion)
        return RenderError::kNoContainer;
    const auto* record = TagParamBytes(element);
    if (!record)
        return RenderError::kBadObject;
    // Record: x, y, sound object id.
    const int x = static_cast<SHORT>(LoadLE16(record));
    const int y = static_cast<SHORT>(LoadLE16(record + 2));
    const DWORD soundId = LoadLE32(record + 4);
    if (insertion->m_blockKind == BlockKind::kHeaderFooter) {
        insertion->SetInlinePos(TagUnscaledLength(x));
        insertion->SetProgressPos(TagUnscaledLength(y));
    } else {
        const SRatio scale = GetTextScale();
        insertion->SetInlinePos(TagLength(x, scale));
        insertion->SetProgressPos(TagLength(y, scale));
    }
    {
        CHeldObject object(soundId);
        if (!object.get() || object.get()->m_type != KVF_TYPE_SOUND)
            return RenderStatus::kDone;
    }
    auto* sound = NewTagItem<CRenderCtrlPutSound>(element.value);
    if (!sound)
        return RenderError::kOutOfMemory;
    // Armed only when the object's sound data is found.
    sound->m_active = 0;
    sound->SetSoundObject(soundId);
    return AddTagItem(screen, sound);
}

DWORD ParagraphSound(CRenderScreen& screen, SRenderElement& element)
{
    const DWORD id = TagParam32(element);
    if (id == 0)
        return RenderStatus::kAccepted;
    if (!screen.m_currentContainer)
        return RenderError::kNoCurrentContainer;
    {
        CHeldObject object(id);
        if (!object.get())
            return RenderError::kObjectNotFound;
    }
    auto* sound = NewTagItem<CWatched<CRenderCtrlParagraphSound>>(element.value);
    if (!sound)
        return RenderError::kOutOfMemory;
    sound->m_repeatCount = 1;
    sound->m_noWait = 0;
    sound->m_active = 0;
    sound->m_ready = 0;
    sound->m_persistent = 0;
    sound->SetParagraphAtr(id);
    bool kept = false;
    const DWORD status = AddWatched(screen, sound, kept);
    // The open object remembers only a sound that the container kept.
    if (kept)
        screen.SetParagraphSound(sound);
    return status;
}

DWORD ParagraphEnd(CRenderScreen& screen, SRenderElement& element)
{
    auto* end = NewTagItem<CRenderCtrlEndP>(element.value);
    if (!end)
        return RenderError::kOutOfMemory;
    end->m_waiting = 0;
    end->m_active = 1;
    if (screen.GetParagraphSound())
        screen.SetParagraphSound(nullptr);
    const DWORD status = AddTagItem(screen, end);
    if (tags::IsCommitted(status))
        screen.m_lastCommittedPart = GetLastCommittedPart();
    return status;
}

DWORD LineEnd(CRenderScreen& screen, SRenderElement& element)
{
    if (element.extra != 0) {
        CRenderBlock* insertion = screen.GetInsertionBlock();
        if (!insertion)
            return RenderError::kNoCurrentContainer;
        if (insertion->IsTextBox())
            static_cast<CRenderTextBox*>(insertion)->DeleteOpenKomas();
    }
    auto* control = NewTagItem<CRenderControl>(KVF_TAG_LINE_END, reinterpret_cast<ULONG_PTR>(element.node));
    if (!control)
        return RenderError::kOutOfMemory;
    control->m_active = element.flags & RENDER_ELEMENT_PENDING;
    return AddTagItem(screen, control);
}

DWORD Ignored(CRenderScreen&, SRenderElement&) { return RenderStatus::kAccepted; }

constexpr SRenderTagHandlerEntry kButtonHandlers[] = {
    {KVF_TAG_PUT_POSITION, PositionedSound},
    {KVF_TAG_PARAGRAPH_BEGIN, ParagraphSound},
    {KVF_TAG_PARAGRAPH_END, ParagraphEnd},
    {KVF_TAG_BUTTON_BEGIN, ButtonBegin},
    {KVF_TAG_BUTTON_END, ButtonEnd},
    {KVF_TAG_INERT_VALUE, Ignored},
    {KVF_TAG_LINE_END, LineEnd},
    {KVF_TAG_WAIT, Wait},
    {KVF_TAG_SOUND_STOP, SoundStop},
};

} // namespace

SRenderTagHandlerTable ButtonTagHandlers() { return {kButtonHandlers, std::size(kButtonHandlers)}; }
