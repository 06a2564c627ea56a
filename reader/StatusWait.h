// The wait that the status pop-up runs: a timed wait that a key may end early (state 1), a timed
// wait that no key ends (state 2), or a wait for a key (state 3), over a timer and a poster of the
// end notice. The window supplies the host; tests give a recorder.
//
// Every end returns to idle (state 0) and hides the window. A notifying wait reports its end with
// UM_STATUS_DONE: wParam 0 when the time ran out (or the timer could not be set), 1 when the
// user ended it.
#pragma once

#include "platform/Types.h"

inline constexpr UINT UM_STATUS_DONE = 0x1908;

class IStatusWaitHost {
public:
    virtual ~IStatusWaitHost() = default;
    // FALSE when the timer cannot be set.
    virtual BOOL StartTimer(UINT id, UINT milliseconds) = 0;
    virtual void StopTimer(UINT id) = 0;
    // Posts UM_STATUS_DONE with the wParam (lParam 0) to the owner.
    virtual void PostDone(WPARAM endedByUser) = 0;
    // Hides the window when it is visible.
    virtual void HideWindow() = 0;
};

class CStatusWait {
public:
    enum State : int { Idle = 0, KeyEndsEarly = 1, Timed = 2, WaitForKey = 3 };

    // lastTimerId: the id the counter stands at; the first wait takes the one after it.
    explicit CStatusWait(IStatusWaitHost& host, UINT lastTimerId = 0) : m_host(host), m_timerId(lastTimerId) {}

    void SetNotify(BOOL notify) { m_notify = notify; }
    BOOL GetNotify() const { return m_notify; }

    // Time in 100 ms units: > 0 a timed wait no key ends, < 0 a wait of -time a key may end,
    // 0 a wait for a key. Replaces a pending wait without a notice for it. FALSE when the timer
    // cannot be set: the wait then ends at once (with its notice when notify is set).
    BOOL Start(short time);
    // Ends the wait at the timer; a timer other than the running one is only killed.
    void OnTimer(UINT id);
    // TRUE when nothing was pending. Otherwise FALSE: a hide-only cancel ends any wait silently;
    // another cancel ends a wait that a key may end (with its notice when notify is set) and
    // leaves a timed wait that no key ends running.
    BOOL Cancel(BOOL hideOnly);

    State GetState() const { return m_state; }
    UINT GetTimerId() const { return m_timerId; }
    BOOL IsTimerRunning() const { return m_timerRunning; }

private:
    void StopRunningTimer();

    IStatusWaitHost& m_host;
    BOOL m_notify = FALSE;
    State m_state = Idle;
    UINT m_timerId;
    BOOL m_timerRunning = FALSE;
};
