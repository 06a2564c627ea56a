// What the bookshelf view keeps of the device link's notices apart from its windows: the queue of
// device-state notices that wait for an idle moment to be shown as dialogs, and the count of
// running device workers behind the process-wide event "FolioUsbCallBack".
//
// The event is signalled while no device worker runs. Every worker counts itself in before it
// starts and out when it ends; the event is reset with the first and set again only with the last,
// so that a shutdown that waits for it cannot go ahead while a second worker still runs.
#pragma once

#include "platform/Handle.h"
#include "platform/Types.h"

#include <deque>
#include <functional>

// The device-state notices that wait in the queue (the device link's notice codes 1, 2 and 4).
enum IdleDisplayMessageTypeEnum : int {
    IDLE_DISPLAY_LOCKED = 1,
    IDLE_DISPLAY_ON_BATTERY = 2,
    IDLE_DISPLAY_CARD_INSIDE = 4,
};

// The dialog template of a notice: 389 locked, 396 on battery, 395 card inside; 0 for another.
UINT DeviceStateDialogId(int type);

class CDeviceNoticeQueue {
public:
    // Types 1, 2 and 4 go to the tail, repeats too; FALSE (nothing kept) for any other.
    BOOL Add(int type);
    // The notice to show at this idle moment, or 0: nothing while the queue is empty or no dialog
    // may open (canShow); else the head is taken, and given back only while the device is still
    // present, so that a notice of a device that went is dropped without a dialog.
    int TakeNext(BOOL canShow, const std::function<BOOL()>& devicePresent);
    size_t GetCount() const { return m_notices.size(); }
    void Clear() { m_notices.clear(); }

private:
    std::deque<IdleDisplayMessageTypeEnum> m_notices;
};

// The name of the event of the device workers.
inline constexpr const char* kDeviceWorkerEventName = "FolioUsbCallBack";

// Makes the event when it does not exist, signalled unless a worker runs, and counts one more
// holder; FALSE when it cannot be made.
BOOL OpenDeviceWorkerEvent();
// One holder fewer: the last closes the event (the workers' count stays).
void CloseDeviceWorkerEvent();
// The event, or null; for waiting only.
HANDLE GetDeviceWorkerEvent();
// FALSE: a worker starts (counted in, the event reset); TRUE: a worker ended (counted out, the
// event set once none runs). An end without a start is ignored.
void CountDeviceWorker(BOOL ended);
int GetRunningDeviceWorkers();
