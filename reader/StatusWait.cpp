// The status pop-up's wait.
#include "reader/StatusWait.h"

// Runs one wait at a time: Start picks its kind from the sign of the time, and OnTimer or Cancel
// ends it, posting 0 or 1 when notification is on.
void CStatusWait::StopRunningTimer()
{
    if (m_timerRunning) {
        m_host.StopTimer(m_timerId);
        m_timerRunning = FALSE;
    }
}

BOOL CStatusWait::Start(short time)
{
    StopRunningTimer();
    // A new id for each wait lets OnTimer tell a late message of an earlier timer; the wrap skips
    // 0.
    m_timerId = m_timerId == 0xFFFFFFFFu ? 1 : m_timerId + 1;
    if (time == 0) {
        m_state = WaitForKey;
        return TRUE;
    }
    // Units of 100 ms: 30 and -30 both give 3000 ms.
    const UINT milliseconds = static_cast<UINT>(time > 0 ? time : -time) * 100;
    if (!m_host.StartTimer(m_timerId, milliseconds)) {
        // Nothing would ever end this wait, and its waiter would wait for ever.
        m_state = Idle;
        m_host.HideWindow();
        if (m_notify)
            m_host.PostDone(0);
        return FALSE;
    }
    m_timerRunning = TRUE;
    m_state = time > 0 ? Timed : KeyEndsEarly;
    return TRUE;
}

void CStatusWait::OnTimer(UINT id)
{
    if (!m_timerRunning || id != m_timerId) {
        m_host.StopTimer(id);
        return;
    }
    StopRunningTimer();
    if (m_state != Idle && m_notify)
        m_host.PostDone(0);
    m_state = Idle;
    m_host.HideWindow();
}

BOOL CStatusWait::Cancel(BOOL hideOnly)
{
    if (m_state == Idle)
        return TRUE;
    if (hideOnly) {
        StopRunningTimer();
        m_host.HideWindow();
        m_state = Idle;
        return FALSE;
    }
    // A timed wait ignores this and runs out; only hideOnly cuts it short.
    if (m_state == Timed)
        return FALSE;
    StopRunningTimer();
    if (m_notify)
        m_host.PostDone(1);
    m_host.HideWindow();
    m_state = Idle;
    return FALSE;
}
