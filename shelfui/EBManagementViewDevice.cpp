// The bookshelf view and the device: the link's notices, the device worker, the device-state
// dialogs at idle moments, the Reconnect command and the wait for the workers at the end.
#include "shelfui/EBManagementView.h"

#include "shelfui/FolioCommDlg.h"
#include "shelfui/ShelfOperation.h"

#include "device/DevCtl.h"
#include "shelf/BookShelfManager.h"
#include "shelf/FolioComm.h"

#include "platform/Exception.h"
#include "platform/SETranslator.h"
#include "platform/Thread.h"
#include "platform/window/Desktop.h"
#include "platform/window/Menu.h"

#include <memory>

namespace {

struct SDeviceWorkerRecord {
    CBookShelfManager* manager;
    int value;
};

} // namespace

void CEBManagementView::SetDeviceWorkerEvent(BOOL set) { CountDeviceWorker(set); }

BOOL CEBManagementView::StartDeviceWorker(CBookShelfManager* manager, int value)
{
    SetDeviceWorkerEvent(FALSE);
    auto* record = new SDeviceWorkerRecord{manager, value};
    if (AfxBeginThread(&CEBManagementView::DeviceShelfThreadProc, record) == nullptr) {
        delete record;
        SetDeviceWorkerEvent(TRUE);
        return FALSE;
    }
    return TRUE;
}

UINT CEBManagementView::DeviceShelfThreadProc(LPVOID parameter)
{
    InstallSETranslator();
    std::unique_ptr<SDeviceWorkerRecord> record(static_cast<SDeviceWorkerRecord*>(parameter));
    UINT code = 0;
    try {
        if (record->manager != nullptr) {
            // Every removal detaches the device shelves, so every removal waits until no long
            // operation works on them.
            CStorageLockScope lock(record->value != 0 ? STORAGE_LOCK_DEVICE : STORAGE_LOCK_NONE);
            record->manager->OnDeviceChange(record->value);
        }
    } catch (CException* e) {
        e->Delete();
        code = static_cast<UINT>(-1);
    }
    record.reset();
    SetDeviceWorkerEvent(TRUE);
    return code;
}

LRESULT CEBManagementView::OnDeviceNotice(WPARAM type, LPARAM value)
{
    if (type == DEVICE_NOTICE_CHANGE) {
        StartDeviceWorker(m_manager.get(), static_cast<int>(value));
        Sleep(0);
    } else {
        m_deviceNotices.Add(static_cast<int>(type));
    }
    return 1;
}

void CEBManagementView::ShowDeviceStateDialog()
{
    if (m_deviceNotices.GetCount() == 0)
        return;
    CFrameWnd* frame = GetParentFrame();
    const BOOL canShow = IsWindowVisible() && IsWindowEnabled() && frame != nullptr &&
                         frame->GetLastActivePopup() == frame && !IsMenuTracking();
    // A short presence test only: this is the UI thread, and a device that does not answer in
    // time is as good as gone.
    const int type = m_deviceNotices.TakeNext(canShow, [this] {
        return m_manager != nullptr && DevCtlIsDevicePresentWithin(CFolioCommDlg::kPresenceCheckMs) >= 0;
    });
    std::unique_ptr<CFolioCommDlg> dialog;
    if (type == IDLE_DISPLAY_LOCKED)
        dialog = std::make_unique<CLockedFolioDlg>();
    else if (type == IDLE_DISPLAY_ON_BATTERY)
        dialog = std::make_unique<CBatteryDrivenFolioDlg>();
    else if (type == IDLE_DISPLAY_CARD_INSIDE)
        dialog = std::make_unique<CFPHavingFolioDlg>();
    if (!dialog)
        return;
    const HWND self = m_hWnd;
    if (dialog->DoModal() == IDOK && type != IDLE_DISPLAY_CARD_INSIDE && ::IsWindow(self))
        PostMessage(WM_COMMAND, ID_DEVICE_CONNECT, 0);
}

void CEBManagementView::OnDeviceConnect()
{
    CWaitCursor wait;
    // A running device worker may hold the manager's device-shelf lock while it waits for this
    // thread to answer its notice: it ends first.
    WaitForDeviceWorkers();
    if (m_manager)
        m_manager->AttachDeviceShelves();
}

void CEBManagementView::OnUpdateDeviceConnect(CCmdUI* ui)
{
    ui->Enable(m_manager && CFolioComm::IsDevicePresent() &&
               CFolioComm::GetDeviceLinkState() == DEVICE_LINK_NOT_CONNECTED);
}

void CEBManagementView::WaitServingSentMessages(const HANDLE* events, DWORD count)
{
    if (count == 0)
        return;
    for (;;) {
        const DWORD result = ::MsgWaitForMultipleObjects(count, events, TRUE, kWorkerWaitSliceMs, QS_SENDMESSAGE);
        if (result < WAIT_OBJECT_0 + count || result == WAIT_FAILED)
            return;
        MSG msg;
        ::PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);
    }
}

void CEBManagementView::WaitForDeviceWorkers()
{
    if (HANDLE event = GetDeviceWorkerEvent())
        WaitServingSentMessages(&event, 1);
}

void CEBManagementView::OnDestroy()
{
    WaitForDeviceWorkers();
    if (m_holdsDeviceWorkerEvent)
        CloseDeviceWorkerEvent();
    m_holdsDeviceWorkerEvent = FALSE;
    CView::OnDestroy();
}
