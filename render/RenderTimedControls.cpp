// Apply of the timed controls and their reset passes.
#include "render/RenderTimedControls.h"

#include "bookfile/KVFObject.h"
#include "bookfile/KVFParagraphAtr.h"
#include "bookfile/KVFPlaneStream.h"
#include "bookfile/KVFReader.h"
#include "bookfile/KVFSound.h"
#include "platform/graphics/Bitmap.h"
#include "render/RenderCanvas.h"
#include "render/RenderController.h"
#include "render/RenderDrawContext.h"
#include "render/RenderScreenBase.h"
#include "render/RenderState.h"

#include <algorithm>

namespace {

// Either bit marks a draw as a reset pass, which only changes flags and plays or shows nothing.
// Controls that treat the two passes differently test kResetRead on its own first.
constexpr DWORD kResetFlags = DrawFlag::kResetUnread | DrawFlag::kResetRead;

// A missing controller counts as not interactive. Once this has returned true, Draw methods use
// GetReaderController() without another null test.
bool IsInteractive()
{
    IRenderController* controller = GetReaderController();
    return controller && controller->IsInteractive();
}

void SetPending(CRenderControl* command)
{
    if (IRenderController* controller = GetReaderController())
        controller->SetPending(IRenderController::kPendingTimed, command);
}

// Called from destructors, so that the controller is not left pointing at a control that is gone.
void ForgetPending(CRenderControl* control)
{
    if (IRenderController* controller = GetReaderController())
        controller->ForgetPendingControl(control);
}

// A persistent control that has acted is listed by its screen, which arms it again.
void HandToScreen(CRenderControl* control)
{
    if (control->m_owner)
        if (CRenderScreenBase* screen = control->m_owner->GetScreen())
            screen->AddFiredControl(control);
}

// The cast is valid only because IsCanvas() is asked first. Null covers both a missing owner and
// an owner of another kind.
CRenderCanvas* OwnerCanvas(CRenderControl* control)
{
    return control->m_owner && control->m_owner->IsCanvas() ? static_cast<CRenderCanvas*>(control->m_owner) : nullptr;
}

// A book object fetched through the render state's reader and given back when done.
class CHeldBookObject {
public:
    // Id 0 means no object and is not looked up. With no reader or no object m_object stays null,
    // and the destructor then releases nothing.
    explicit CHeldBookObject(DWORD id) : m_reader(GetBookReader())
    {
        if (m_reader && id != 0)
            m_object = m_reader->GetObject(id, 0);
    }
    ~CHeldBookObject()
    {
        if (m_object)
            m_reader->ReleaseObject(m_object);
    }
    // A copy would release the same object a second time.
    CHeldBookObject(const CHeldBookObject&) = delete;
    CHeldBookObject& operator=(const CHeldBookObject&) = delete;

    CKVFObject* Get() const { return m_object; }
    // Type 0 stands for a missing object, so the setters below compare types without a separate
    // null test before they cast.
    WORD Type() const { return m_object ? m_object->m_type : 0; }

private:
    CKVFReader* m_reader;
    CKVFObject* m_object = nullptr;
};

} // namespace

// ---- sounds

CRenderCtrlSound::~CRenderCtrlSound()
{
    if (m_active)
        ForgetPending(this);
}

// The fields are written only after the type check, so a refused object leaves the control as it
// was. Success also arms the control; m_ready is set here alone, and Draw starts no sound without
// it.
bool CRenderCtrlSound::SetSoundStream(DWORD objectId)
{
    CHeldBookObject held(objectId);
    if (held.Type() != KVF_TYPE_SOUND_DATA && held.Type() != KVF_TYPE_TOC)
        return false;
    m_streamId = objectId;
    m_streamValue = static_cast<CKVFPlaneStream*>(held.Get())->m_streamFlags;
    m_active = 1;
    m_ready = 1;
    return true;
}

// The values are copied out in an inner scope, so the sound object is given back before
// SetSoundStream fetches the data object. Wait and repeat values are stored only once the stream
// has been accepted.
bool CRenderCtrlSound::SetSoundObject(DWORD objectId)
{
    DWORD dataId = 0;
    WORD noWait = 0;
    WORD repeat = 0;
    {
        CHeldBookObject held(objectId);
        if (held.Type() != KVF_TYPE_SOUND)
            return false;
        const CKVFSound* sound = static_cast<CKVFSound*>(held.Get());
        dataId = sound->m_soundDataId;
        noWait = sound->m_noWait;
        repeat = sound->m_repeatCount;
    }
    if (!SetSoundStream(dataId))
        return false;
    m_noWait = noWait;
    m_repeatCount = repeat;
    return true;
}

// A paragraph attribute with sound id 0 ends in false, because SetSoundStream then holds no
// object. The wait and repeat values are left alone.
bool CRenderCtrlSound::SetParagraphAtr(DWORD objectId)
{
    DWORD soundId = 0;
    {
        CHeldBookObject held(objectId);
        if (held.Type() != KVF_TYPE_PARAGRAPH_ATR)
            return false;
        soundId = static_cast<CKVFParagraphAtr*>(held.Get())->m_soundId;
    }
    return SetSoundStream(soundId);
}

// Two flags carry the state: armed (active 1, started 0), playing (1, 1) and released (0, 0). An
// ordinary draw starts the sound, a later draw with kContinue releases it. A waiting sound object
// stops drawing with kFull, while a paragraph sound lets the text go on and leaves the waiting to
// CRenderCtrlEndP.
DWORD CRenderCtrlSound::Draw(DWORD flags)
{
    if (!IsInteractive())
        return RenderStatus::kDone;
    // This must come before the general reset test, which would arm the control again. A
    // persistent control skips it and is armed by both kinds of pass.
    if (!m_persistent && (flags & DrawFlag::kResetRead)) {
        m_active = 0;
        m_started = 0;
        return RenderStatus::kDone;
    }
    if (flags & kResetFlags) {
        m_active = 1;
        m_started = 0;
        return RenderStatus::kDone;
    }
    if (flags & DrawFlag::kMeasureOnly)
        return RenderStatus::kDone;
    // The release of a sound that was playing. Both flags are now clear, so unless the control is
    // armed again the checks below end this draw without starting the sound a second time.
    if (m_started && m_active && (flags & DrawFlag::kContinue)) {
        m_active = 0;
        m_started = 0;
        if (m_persistent)
            HandToScreen(this);
        // The paragraph end cleared the current sound when it began to wait. Setting it again
        // tells that paragraph end, drawn later in the same continued pass, that its sound has
        // been released.
        if (m_mode == kParagraphSound)
            SetCurrentSoundControl(this);
    }
    // A redraw without kContinue while the sound is playing must not start it again. It repeats
    // the earlier answer: kFull for a sound object, or the current sound set anew so that the
    // paragraph end stops drawing again.
    if (!m_ready || m_started) {
        if (m_active && m_started && m_noWait == 0) {
            if (m_mode == kParagraphSound) {
                SetCurrentSoundControl(this);
                return RenderStatus::kDone;
            }
            return RenderStatus::kFull;
        }
        return RenderStatus::kDone;
    }
    if (!m_active)
        return RenderStatus::kDone;

    IRenderDrawContext* dc = GetDrawContext();
    const char* book = GetReaderController()->GetBookPath();
    if (!dc || !book)
        return RenderStatus::kDone;
    // With m_noWait set nothing waits for the sound, so it never becomes the pending command. It
    // is disarmed at once, whatever PlayBookSound returns.
    if (m_mode == kSoundObject && m_noWait != 0) {
        dc->PlayBookSound(book, m_streamId, m_streamValue, m_repeatCount, m_noWait);
        m_active = 0;
        return RenderStatus::kDone;
    }
    // When the sound cannot be started the control stays armed and drawing goes on, so a later
    // draw tries again.
    if (!dc->PlayBookSound(book, m_streamId, m_streamValue, m_repeatCount, m_noWait))
        return RenderStatus::kDone;
    SetPending(this);
    m_started = 1;
    if (m_mode == kSoundObject) {
        // Without this, a following paragraph end could take an earlier paragraph sound for the
        // one it has to wait for.
        SetCurrentSoundControl(nullptr);
        return RenderStatus::kFull;
    }
    SetCurrentSoundControl(this);
    return RenderStatus::kDone;
}

// Works as the second half of a paragraph sound: it finds the sound through the current sound
// control, stops drawing with kFull while that sound plays, and lets go once a continued pass has
// drawn the sound again.
DWORD CRenderCtrlEndP::Draw(DWORD flags)
{
    if (!IsInteractive())
        return RenderStatus::kDone;
    if (flags & kResetFlags) {
        m_active = 1;
        m_waiting = 0;
        return RenderStatus::kDone;
    }
    if (flags & DrawFlag::kMeasureOnly)
        return RenderStatus::kDone;
    // The current sound was cleared when waiting began, so finding one here means that the sound
    // control has been drawn again in this pass. Clearing it afterwards makes the check below
    // return kDone.
    if (m_waiting && (flags & DrawFlag::kContinue) && m_active && GetCurrentSoundControl()) {
        m_active = 0;
        m_waiting = 0;
        HandToScreen(this);
        SetCurrentSoundControl(nullptr);
    }
    IRenderDrawContext* dc = GetDrawContext();
    CRenderCtrlSound* sound = GetCurrentSoundControl();
    if (!dc || !dc->IsSoundPlaying(2) || !sound || !m_active)
        return RenderStatus::kDone;
    // The pending command is the sound and not this control, because the sound has to be released
    // first. It is set once per wait; redraws only return kFull again.
    if (!m_waiting) {
        m_waiting = 1;
        SetPending(sound);
    }
    // The sound is used up by this paragraph end, so that a later one does not wait for it too.
    SetCurrentSoundControl(nullptr);
    return RenderStatus::kFull;
}

DWORD CRenderCtrlSoundStop::Draw(DWORD flags)
{
    if (!IsInteractive())
        return RenderStatus::kDone;
    if (flags & kResetFlags) {
        m_active = 1;
        return RenderStatus::kDone;
    }
    if (flags & DrawFlag::kMeasureOnly)
        return RenderStatus::kDone;
    // Acts once per arming, so a redraw does not cut off a sound that was started later.
    if (m_active) {
        m_active = 0;
        if (IRenderDrawContext* dc = GetDrawContext())
            dc->StopSound(0, TRUE);
    }
    return RenderStatus::kDone;
}

// ---- waits

CRenderCtrlWait::~CRenderCtrlWait()
{
    if (m_active)
        ForgetPending(this);
}

// The first ordinary draw fires the wait and returns kFull; redraws keep returning kFull until one
// with kContinue disarms it.
DWORD CRenderCtrlWait::Draw(DWORD flags)
{
    if (!IsInteractive())
        return RenderStatus::kDone;
    if (!m_persistent && (flags & DrawFlag::kResetRead)) {
        m_active = 0;
        m_fired = 0;
        return RenderStatus::kDone;
    }
    if (flags & kResetFlags) {
        m_active = 1;
        m_fired = 0;
        return RenderStatus::kDone;
    }
    // This stands before the armed test, so a wait with m_timeOut reports itself in the first
    // coupled pass even when it is disarmed.
    if ((flags & DrawFlag::kFirstCoupledPass) && m_timeOut)
        return RenderStatus::kWaitTimeOut;
    if (!m_active || (flags & DrawFlag::kMeasureOnly))
        return RenderStatus::kDone;
    if ((flags & DrawFlag::kContinue) && m_fired) {
        m_active = 0;
        m_fired = 0;
        if (m_persistent)
            HandToScreen(this);
    }
    // m_fired keeps a redraw from setting the pending command and showing the wait sign again
    // while the wait is running.
    if (!m_fired && m_active) {
        SetPending(this);
        if (IRenderDrawContext* dc = GetDrawContext())
            dc->ShowWaitSign(m_waitTime);
        m_fired = 1;
    }
    return m_active ? RenderStatus::kFull : RenderStatus::kDone;
}

// ---- moves

void CRenderCtrlMoveObj::SetStepCount(int32_t steps)
{
    m_stepCount = steps;
    m_stepsLeft = steps;
}

// Each step is a whole number of units and the division drops the remainder. From 0 to 100 in 4
// steps, one step done gives 25; from 0 to 10 in 3 steps the offsets are 3, 6 and 9.
POINT CRenderCtrlMoveObj::OffsetAfter(int32_t done) const
{
    POINT p;
    if (m_stepCount == 0 || done >= m_stepCount) {
        // The whole way; a move without steps never divides by its step count.
        const int32_t n = m_stepCount == 0 ? 1 : m_stepCount;
        p.x = m_stepCount == 0 ? m_endX : m_startX + n * ((m_endX - m_startX) / n);
        p.y = m_stepCount == 0 ? m_endY : m_startY + n * ((m_endY - m_startY) / n);
        return p;
    }
    p.x = m_startX + done * ((m_endX - m_startX) / m_stepCount);
    p.y = m_startY + done * ((m_endY - m_startY) / m_stepCount);
    return p;
}

// Moves the block without changing its size. In vertical writing offset.x counts leftwards from
// the right edge of the content: with content.right 400, offset 50 and width 100 the block spans
// 250 to 350.
void CRenderCtrlMoveObj::PlaceBlock(POINT offset)
{
    CRenderCanvas* canvas = OwnerCanvas(this);
    if (!m_block || !canvas)
        return;
    RECT content;
    canvas->GetContentRect(content);
    const LONG w = m_block->m_layoutRect.right - m_block->m_layoutRect.left;
    const LONG h = m_block->m_layoutRect.bottom - m_block->m_layoutRect.top;
    const LONG left = canvas->IsVertical() ? content.right - offset.x - w : content.left + offset.x;
    const LONG top = content.top + offset.y;
    RECT place;
    SetRect(&place, left, top, left + w, top + h);
    m_block->SetLayoutRect(place);
    // The hit rect follows the layout rect, so that hits are tested where the block now is.
    m_block->SetHitRect(place);
}

void CRenderCtrlMoveObj::Finish()
{
    m_active = 0;
    if (m_persistent)
        HandToScreen(this);
}

// While steps remain, each draw with kContinue advances one step, draws the moved item and returns
// kFull, the last step included. A move that cannot be stepped goes straight to its end below.
DWORD CRenderCtrlMoveObj::Draw(DWORD flags)
{
    const int32_t n = m_stepCount;
    // A suppressed move ignores later reset passes, so they do not arm it again.
    if (!m_suppressed) {
        if (!m_persistent && (flags & DrawFlag::kResetRead)) {
            m_stepsLeft = 0;
            m_active = 0;
            m_suppressed = 1;
            return RenderStatus::kDone;
        }
        if (flags & kResetFlags) {
            m_active = 1;
            m_stepsLeft = n;
            return RenderStatus::kDone;
        }
    }
    const bool interactive = IsInteractive();
    if (m_active && interactive && !m_suppressed && n != 0 && (m_block || m_popup)) {
        CRenderCanvas* canvas = OwnerCanvas(this);
        if (m_stepsLeft <= 0 || !canvas) {
            if (m_block)
                m_block->m_active = 1;
            return RenderStatus::kDone;
        }
        // A user action during a move cuts the rest short: with 10 steps and 7 left, the count
        // becomes 1 and kContinue brings it to 0, the final position.
        if ((flags & DrawFlag::kByUser) && m_stepsLeft != n)
            m_stepsLeft = 1;
        if (m_stepsLeft == 0)
            m_stepsLeft = n;
        // Only a continued draw advances. A plain redraw shows the same step: with 4 steps and 4
        // left it draws at the start, and the first continued draw leaves 3 and draws one step on.
        if (flags & DrawFlag::kContinue)
            m_stepsLeft -= 1;
        const POINT offset = OffsetAfter(n - m_stepsLeft);
        CRenderItem* moved = m_block;
        if (m_block) {
            PlaceBlock(offset);
        } else {
            m_popup->m_x = offset.x;
            m_popup->m_y = offset.y;
            moved = m_popup;
        }
        // A pop-up draws nothing unless its active flag is set, so the flag is raised just for
        // this call. After the last step it is raised again and stays so.
        moved->m_active = 1;
        const DWORD result = moved->Draw(flags);
        moved->m_active = 0;
        if (RenderStatus::IsNegative(result)) {
            m_stepsLeft += 1;
            return result;
        }
        if (IRenderController* controller = GetReaderController()) {
            // The slot gets null and not this control, so the controller holds no pointer to the
            // move.
            controller->SetPending(IRenderController::kPendingTimed, nullptr);
            controller->ShowWaitSign(-1);
        }
        if (m_stepsLeft == 0) {
            moved->m_active = 1;
            Finish();
        }
        return RenderStatus::kFull;
    }

    // Reached without steps, when not interactive, or when suppressed. The block goes to the exact
    // end point, without the rounding of OffsetAfter. Unless suppressed, the move stays armed and
    // places the block again at the next draw.
    if (m_active && m_block) {
        PlaceBlock(POINT{m_endX, m_endY});
        if (m_suppressed) {
            m_stepsLeft = 0;
            m_block->m_active = 1;
            Finish();
        }
    } else if (m_active && m_popup && interactive) {
        const POINT end = OffsetAfter(n);
        m_popup->m_x = end.x;
        m_popup->m_y = end.y;
        m_stepsLeft = 0;
        m_popup->m_active = 1;
        m_popup->Draw(flags);
        Finish();
    }
    return RenderStatus::kDone;
}

// ---- view points and pop-ups

DWORD CRenderCtrlViewPoint::Draw(DWORD flags)
{
    CRenderCanvas* canvas = OwnerCanvas(this);
    if (!IsInteractive() || (flags & DrawFlag::kMeasureOnly) || !m_active || !canvas)
        return RenderStatus::kDone;
    // w and h are the size of the view, rw and rh that of the whole canvas; u and v are how far
    // the canvas must shift left and up to centre the point.
    const LONG w = canvas->m_attr.naturalWidth;
    const LONG h = canvas->m_attr.naturalHeight;
    const LONG rw = m_rect.right - m_rect.left;
    const LONG rh = m_rect.bottom - m_rect.top;
    const CRenderBlock* parent = AsBlock(canvas->m_parent);
    const bool parentVertical = parent && parent->IsVertical();
    LONG u, v;
    if (!canvas->IsVertical()) {
        // With w 400, rw 1000 and m_x 700, u is 500 from the left edge. Under a vertical parent
        // the view starts at the right edge, so u is -100: the canvas shifts right by 100.
        u = parentVertical ? m_x + w / 2 - rw : m_x - w / 2;
        v = m_y - h / 2;
    } else {
        // In vertical writing the axes swap: m_y counts leftwards from the right edge and m_x
        // downwards.
        u = parentVertical ? w / 2 - m_y : rw - w / 2 - m_y;
        v = m_x - h / 2;
    }
    // Keeps the view inside the canvas. With w 400 and rw 1000, u stays within 0 to 600, or within
    // -600 to 0 under a vertical parent.
    if (!parentVertical)
        u = std::min(std::max<LONG>(u, 0), rw - w);
    else
        u = std::max(std::min<LONG>(u, 0), w - rw);
    v = std::min(std::max<LONG>(v, 0), rh - h);

    // The shift starts from the rect stored in the control and not from the current one, so
    // several view points on a canvas do not add up.
    RECT moved = m_rect;
    OffsetRect(&moved, -u, -v);
    // The comparison must come before SetLayoutRect, which would make both rects equal. kStopped
    // reports that the canvas already stood there.
    DWORD result = EqualRect(&moved, &canvas->m_layoutRect) ? RenderStatus::kStopped : RenderStatus::kDone;
    canvas->SetLayoutRect(moved);
    m_active = 0;
    HandToScreen(this);
    if (gfx::Bitmap* target = GetDrawTarget(canvas))
        target->Clear(0xFFFFFFFF);
    return result | RenderStatus::kChainMember;
}

DWORD CRenderCtrlPopupWin::Draw(DWORD flags)
{
    // Leaving here does not disarm the control, so a pop-up held back by kNoPopup or a measuring
    // pass still opens at a later draw.
    if (!m_active || !IsInteractive() || (flags & (DrawFlag::kNoPopup | DrawFlag::kMeasureOnly)) || !m_owner)
        return RenderStatus::kDone;
    CRenderScreenBase* screen = m_owner->GetScreen();
    if (!screen)
        return RenderStatus::kDone;
    CRenderBlock* block = GetReaderController()->OpenPopupBlock(screen, m_owner, m_popupId, m_x, m_y);
    // At a text scale other than 1/1 the block is centred in the owner's natural size, whatever
    // its position was: a width of 200 in 600 gives 200 to 400.
    if (block && m_owner->m_keepRect && !(GetTextScale() == SRatio{1, 1})) {
        const LONG w = m_owner->m_attr.naturalWidth;
        const LONG h = m_owner->m_attr.naturalHeight;
        const RECT r = block->m_layoutRect;
        RECT centred;
        SetRect(&centred, (r.left + w - r.right) / 2, (r.top + h - r.bottom) / 2, (r.right + w - r.left) / 2,
                (r.bottom + h - r.top) / 2);
        block->SetLayoutRect(centred);
    }
    // Disarmed even when no block was opened, so redraws do not try again until the control is
    // re-armed.
    m_active = 0;
    HandToScreen(this);
    return RenderStatus::kDone;
}
