// The timed controls: sounds, the paragraph end, sound stop, waits, moves, view points and
// pop-ups. Their active flag means armed: the control still has to act. They fire when drawn
// (the controller's pending command points at them and drawing stops there), are released by
// a later draw with the continue flag, and are re-armed or disarmed by the reset passes of a
// page (persistent ones are re-armed by their screen before it is drawn again).
#pragma once

#include "bookfile/KVFTagCodes.h"
#include "render/RenderItem.h"

class CRenderCtrlSound : public CRenderControl {
public:
    static constexpr int32_t kParagraphSound = 1;
    static constexpr int32_t kSoundObject = 2;

    CRenderCtrlSound(DWORD code, ULONG_PTR source, int32_t mode) : CRenderControl(code, source), m_mode(mode) {}
    // An armed control is no longer the controller's pending command.
    ~CRenderCtrlSound() override;
    DWORD Draw(DWORD flags) override;

    // Fill the control from the book objects of the render state's reader; false when the
    // object is missing or of the wrong kind.
    bool SetSoundStream(DWORD objectId);
    bool SetSoundObject(DWORD objectId);
    bool SetParagraphAtr(DWORD objectId);

    DWORD m_streamId = 0;
    WORD m_streamValue = 0;
    WORD m_noWait = 0;
    WORD m_repeatCount = 0;
    int32_t m_mode;
    int32_t m_ready = 0;
    int32_t m_started = 0;
    int32_t m_persistent = 0;
};

class CRenderCtrlParagraphSound : public CRenderCtrlSound {
public:
    explicit CRenderCtrlParagraphSound(ULONG_PTR source)
        : CRenderCtrlSound(KVF_TAG_PARAGRAPH_BEGIN, source, kParagraphSound)
    {}
};

class CRenderCtrlPutSound : public CRenderCtrlSound {
public:
    explicit CRenderCtrlPutSound(ULONG_PTR source, DWORD code = KVF_TAG_PARAGRAPH_BEGIN)
        : CRenderCtrlSound(code, source, kSoundObject)
    {}
};

// The end of a paragraph with a sound: drawing waits here until the sound ends.
class CRenderCtrlEndP : public CRenderControl {
public:
    explicit CRenderCtrlEndP(ULONG_PTR source) : CRenderControl(KVF_TAG_PARAGRAPH_END, source) {}
    DWORD Draw(DWORD flags) override;

    int32_t m_waiting = 0;
};

class CRenderCtrlSoundStop : public CRenderControl {
public:
    explicit CRenderCtrlSoundStop(ULONG_PTR source) : CRenderControl(KVF_TAG_SOUND_STOP, source) {}
    DWORD Draw(DWORD flags) override;
};

class CRenderCtrlWait : public CRenderControl {
public:
    CRenderCtrlWait(ULONG_PTR source, SHORT waitTime) : CRenderControl(KVF_TAG_WAIT, source), m_waitTime(waitTime) {}
    ~CRenderCtrlWait() override;
    DWORD Draw(DWORD flags) override;

    int32_t m_persistent = 0;
    int32_t m_fired = 0;
    int32_t m_timeOut = 0;
    SHORT m_waitTime; // tenths of a second
};

class CRenderBlock;

class CRenderCtrlPopupWin : public CRenderControl {
public:
    CRenderCtrlPopupWin(ULONG_PTR source, LONG x, LONG y, DWORD popupId)
        : CRenderControl(PseudoCode::kPopupWin, source),
          m_x(x),
          m_y(y),
          m_popupId(popupId)
    {}
    DWORD Draw(DWORD flags) override;

    LONG m_x;
    LONG m_y;
    DWORD m_popupId;
};

// Moves a block or a pop-up over a canvas, one step per draw.
class CRenderCtrlMoveObj : public CRenderControl {
public:
    CRenderCtrlMoveObj(ULONG_PTR source, POINT start, POINT end)
        : CRenderControl(KVF_TAG_MOVE_OBJECT, source),
          m_startX(start.x),
          m_startY(start.y),
          m_endX(end.x),
          m_endY(end.y)
    {}
    DWORD Draw(DWORD flags) override;
    void SetStepCount(int32_t steps);

    LONG m_startX, m_startY, m_endX, m_endY;
    int32_t m_stepCount = 0;
    int32_t m_stepsLeft = 0;
    int32_t m_persistent = 0;
    int32_t m_suppressed = 0;
    CRenderBlock* m_block = nullptr;
    CRenderCtrlPopupWin* m_popup = nullptr;

private:
    // Where the moved item is after `done` steps of step count / whole distance each; the end
    // point when there are no steps.
    POINT OffsetAfter(int32_t done) const;
    void PlaceBlock(POINT offset);
    void Finish();
};

// Scrolls a canvas so that a point is at the centre of its view.
class CRenderCtrlViewPoint : public CRenderControl {
public:
    CRenderCtrlViewPoint(ULONG_PTR source, LONG x, LONG y, RECT rect)
        : CRenderControl(KVF_TAG_VIEW_POINT, source),
          m_x(x),
          m_y(y),
          m_rect(rect)
    {}
    DWORD Draw(DWORD flags) override;

    LONG m_x;
    LONG m_y;
    RECT m_rect; // the canvas's layout rect when the control was added
};
