// The device-state notice queue and the count of running device workers.
#include "shelfui/DeviceNotices.h"

#include "platform/Sync.h"

#include <mutex>

UINT DeviceStateDialogId(int type)
{
    switch (type) {
    case IDLE_DISPLAY_LOCKED:
        return 389;
    case IDLE_DISPLAY_ON_BATTERY:
        return 396;
    case IDLE_DISPLAY_CARD_INSIDE:
        return 395;
    default:
        return 0;
    }
}

BOOL CDeviceNoticeQueue::Add(int type)
{
    if (DeviceStateDialogId(type) == 0)
        return FALSE;
    m_notices.push_back(static_cast<IdleDisplayMessageTypeEnum>(type));
    return TRUE;
}

int CDeviceNoticeQueue::TakeNext(BOOL canShow, const std::function<BOOL()>& devicePresent)
{
    if (m_notices.empty() || !canShow)
        return 0;
    const int type = m_notices.front();
    m_notices.pop_front();
    return devicePresent() ? type : 0;
}

namespace {

// The event and the count change together, so that a worker's start and another's end cannot
// leave the event signalled while one runs.
std::mutex g_workerLock;
HANDLE g_workerEvent = nullptr;
int g_eventHolders = 0;
int g_runningWorkers = 0;

} // namespace

BOOL OpenDeviceWorkerEvent()
{
    std::lock_guard<std::mutex> lock(g_workerLock);
    if (g_workerEvent == nullptr) {
        g_workerEvent = ::CreateEvent(nullptr, TRUE, g_runningWorkers == 0, kDeviceWorkerEventName);
        // Another holder of the name made it: it takes this process's count all the same.
        if (g_workerEvent != nullptr && g_runningWorkers != 0)
            ::ResetEvent(g_workerEvent);
    }
    if (g_workerEvent == nullptr)
        return FALSE;
    ++g_eventHolders;
    return TRUE;
}

void CloseDeviceWorkerEvent()
{
    std::lock_guard<std::mutex> lock(g_workerLock);
    if (g_eventHolders == 0 || --g_eventHolders > 0)
        return;
    ::CloseHandle(g_workerEvent);
    g_workerEvent = nullptr;
}

HANDLE GetDeviceWorkerEvent()
{
    std::lock_guard<std::mutex> lock(g_workerLock);
    return g_workerEvent;
}

void CountDeviceWorker(BOOL ended)
{
    std::lock_guard<std::mutex> lock(g_workerLock);
    if (!ended) {
        ++g_runningWorkers;
        if (g_workerEvent != nullptr)
            ::ResetEvent(g_workerEvent);
        return;
    }
    if (g_runningWorkers == 0)
        return;
    if (--g_runningWorkers == 0 && g_workerEvent != nullptr)
        ::SetEvent(g_workerEvent);
}

int GetRunningDeviceWorkers()
{
    std::lock_guard<std::mutex> lock(g_workerLock);
    return g_runningWorkers;
}
