// The link between the program and the reading device: the process-wide link state, the
// connection (the device's clock set, its index files downloaded into two local folders), the
// free space the device reported, the progress of the file under way, and the device's arrival,
// removal and state notices, posted as UM_DEVICE_NOTICE to the notice window.
//
// Lock order: DeviceLinkLock is taken for each whole device transaction, inside the shelf
// manager's device-shelf or card-shelf section; the device-control callback takes no lock and
// only posts a message. The state, the free-space values, the write-protect flag and the progress
// are atomics, read without the lock.
#pragma once

#include "platform/CString.h"
#include "platform/Message.h"
#include "platform/Sync.h"
#include "platform/Types.h"

#include <atomic>
#include <memory>
#include <vector>

class CAtomicFileWriter;
class CPCHDDStorage;
struct tag_MgrContentsTbl;

#define UM_DEVICE_NOTICE 0x8003

// The result of every device transaction.
enum DeviceResult {
    DEVICE_RESULT_OK = 0,
    DEVICE_RESULT_NO_SPACE = 1,
    DEVICE_RESULT_LINK_FAILED = 2,
    DEVICE_RESULT_FAILED = 3,
    DEVICE_RESULT_CANCELLED = 4,
    DEVICE_RESULT_CARD_MISSING = 7,
    DEVICE_RESULT_ACCESS_DENIED = 8,
    DEVICE_RESULT_BUILT_IN = 9,
};

// wParam of UM_DEVICE_NOTICE.
enum DeviceNotice {
    DEVICE_NOTICE_CHANGE = 0, // lParam: 0 arrival, negative removal
    DEVICE_NOTICE_LOCKED = 1, // the device is locked; the connection was refused
    DEVICE_NOTICE_ON_BATTERY = 2, // the device runs on battery; USB is refused
    DEVICE_NOTICE_CARD_INSIDE = 4, // connected with its card inside
};

// DeviceLinkState values.
enum {
    DEVICE_LINK_CARD = 0, // connected, device card present
    DEVICE_LINK_NO_CARD = 1, // connected, no device card
    DEVICE_LINK_NOT_CONNECTED = 2, // the initial state
};

extern std::atomic<int> DeviceLinkState;
extern CCriticalSection DeviceLinkLock;

class CFolioComm {
public:
    // The single link, made on the first call with the data root its index folders lie under
    // (later calls ignore the argument); it registers DeviceCallback with the device-control
    // library.
    static CFolioComm* Instance(const char* dataRoot);
    // Releases the device-control library unless ReleaseLink did.
    virtual ~CFolioComm();

    // The new DeviceLinkState, or 3 when the link was already connected (nothing is sent).
    int ConnectDevice();
    // The state becomes 2; nothing is sent to the device.
    void DisconnectDevice();
    static int GetDeviceLinkState() { return DeviceLinkState.load(); }
    // TRUE when the device-control library reports a device.
    static BOOL IsDevicePresent();
    void SetDeviceNoticeWindow(HWND window) { m_noticeWindow = window; }
    BOOL IsDeviceCardWriteProtected() const { return m_cardWriteProtected.load(); }
    void GetLinkProgress(float* progress) const { *progress = m_progress.load(); }
    DWORD GetMemoryFree() const { return m_memoryFree.load(); }
    DWORD GetCardFree() const { return m_cardFree.load(); }
    CString GetMemoryIndexFolder() const { return m_memoryIndexFolder; }
    CString GetCardIndexFolder() const { return m_cardIndexFolder; }

    // Posts UM_DEVICE_NOTICE when the notice window is set and is a window.
    void PostDeviceNotice(WPARAM code, LPARAM lParam);
    // The device-control library's callback, on the library's thread: any non-zero argument is
    // a removal.
    static void DeviceCallback(int argument);
    // Receives a 16-byte status packet (DeviceResult; the status word into *status when given):
    // 2 when it does not come, 3 for another packet or an unknown status, 7 for -2 (the state
    // becomes 1), 4 for 1, 0 for 0 with the device's free-space values taken.
    int ReadStatusPacket(SHORT* status);

    // What the shelf manager's end runs: the library is released, once.
    void ReleaseLink();
    // What a new shelf manager runs: after a release, the notice callback is registered again.
    void AcquireLink();

    // The transactions, each a DeviceResult, each under DeviceLinkLock from the presence test to
    // the end of its session. target: 0 device memory, 1 device card. The PC storage gives the
    // local paths; a fetch writes each file beside its place and puts them all in place only
    // when the device's final status is 0, so a failed or cancelled fetch leaves the PC's older
    // copies as they were and removes only what it made.
    int DeleteDeviceBook(int target, const tag_MgrContentsTbl* record);
    int DeleteDeviceSetMember(int target, const tag_MgrContentsTbl* record);
    int SendBookToDevice(int target, int* continueFlag, CPCHDDStorage* source, const tag_MgrContentsTbl* record);
    int SendSetMemberToDevice(int target, int* continueFlag, CPCHDDStorage* source, const tag_MgrContentsTbl* record,
                              int withIndex);
    int FetchDeviceBook(int target, int* continueFlag, CPCHDDStorage* destination, const tag_MgrContentsTbl* record);
    int FetchDeviceSetMember(int target, int* continueFlag, CPCHDDStorage* destination,
                             const tag_MgrContentsTbl* record, int withIndex);

    // Within a session: one local file to the device (header, body, the device's status); kind
    // is the file's FileKind (books and dictionaries publish the progress).
    int StreamFileToDevice(int* continueFlag, const CString& path, int kind);
    // The record's file of that kind from the storage's paths, then StreamFileToDevice.
    int SendFileByKind(int* continueFlag, CPCHDDStorage* source, const tag_MgrContentsTbl* record, int kind);
    // One file of the device, whose header must name one of the expected names (and so a kind
    // the transaction expects), into a temporary file beside its place, kept in staged.
    int ReceiveDeviceFile(int* continueFlag, CPCHDDStorage* destination, const tag_MgrContentsTbl* record,
                          const std::vector<CString>& expected,
                          std::vector<std::unique_ptr<CAtomicFileWriter>>* staged);

private:
    explicit CFolioComm(const char* dataRoot);
    // Steps 3 to 8 of a connection inside an open session; TRUE when the device is connected.
    BOOL SetClock();
    BOOL DownloadIndex();
    BOOL ReceiveIndexFile(const CString& destination);
    // Tells the device that the PC stops the transfer and reads its answer.
    void SendStop();
    BOOL SendStatus(SHORT status);
    // Steps 1, 2 and 6 of every transaction around exchange.
    template <class EXCHANGE>
    int Transaction(EXCHANGE exchange);
    BOOL SendRequest(const std::vector<BYTE>& packet);
    DWORD FreeOf(int target) const { return target == 1 ? m_cardFree.load() : m_memoryFree.load(); }
    void SetProgress(int kind, ULONGLONG done, ULONGLONG total);

    CString m_memoryIndexFolder;
    CString m_cardIndexFolder;
    std::atomic<DWORD> m_memoryFree{0};
    std::atomic<DWORD> m_cardFree{0};
    std::atomic<BOOL> m_cardWriteProtected{FALSE};
    std::atomic<float> m_progress{0.0f};
    std::atomic<HWND> m_noticeWindow{nullptr};
    std::atomic<bool> m_released{false};
};
