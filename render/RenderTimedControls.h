// The timed controls: sounds, the paragraph end, sound stop, waits, moves, view points and
// pop-ups. Their active flag means armed: the control still has to act. They fire when drawn,
// are released by a later draw with the continue flag, and are re-armed or disarmed by the
// reset passes of a page.
#pragma once

#include "render/RenderItem.h"

class CRenderCtrlSound : public CRenderControl {
public:
    static constexpr int32_t kParagraphSound = 1;
    static constexpr int32_t kSoundObject = 2;

    CRenderCtrlSound(DWORD code, ULONG_PTR source, int32_t mode) : CRenderControl(code, source), m_mode(mode) {}

    DWORD m_streamId = 0;
    WORD m_streamValue = 0;
    WORD m_noWait = 0;
    WORD m_repeatCount = 0;
    int32_t m_mode;
    int32_t m_ready = 0;
    int32_t m_started = 0;
    int32_t m_persistent = 0;
};
