// The bookshelf view that watches the PC's card slot: it makes the shelf manager with the
// card-slot settings, checks the slot every 3000 ms on the UI thread and attaches or detaches the
// PC card shelf on a card worker thread, offers the card-slot dialog (command 3005) and, when its
// window goes, waits for a running card worker before the base view's own destruction.
//
// At most one card worker runs: the poll starts one only while the no-card-worker flag is 1 and
// clears it first; the worker raises it again as its last act, with the event "PCFPPollingEvent"
// (manual reset, signalled while no card worker runs). The UI thread never waits for the card
// worker without serving sent messages, since the worker's shelf notice is sent to the view
// while it holds the manager's card-shelf lock.
#pragma once

#include "shelfui/EBManagementView.h"

#include "ui/CardSlotNotify.h"

inline constexpr UINT ID_FP_SETTINGS = 3005;
inline constexpr UINT_PTR kCardPollTimerId = 0x8003;
inline constexpr UINT kCardPollIntervalMs = 3000;

// What a card poll looks at before it does anything.
struct SCardPollConditions {
    BOOL managerExists;
    UINT_PTR timerId;
    BOOL viewVisible; // hidden while a book is open
    DWORD option; // FP_DRIVE_*
    BOOL noCardWorker;
};
// TRUE when a poll may look at the card slot: a manager, the poll's own timer, the bookshelf
// shown, the card slot not disabled and no card worker running.
BOOL CardPollMayRun(const SCardPollConditions& conditions);

// The manager's card-drive argument for the settings: 0 to detect, the letter of a fixed drive,
// 0xFF (no drive) when the card slot is disabled.
char CardDriveArgument(DWORD option, char letter);

class CEBManagementViewUseTimer : public CEBManagementView, public IFPSettingsNotify {
    DECLARE_DYNCREATE(CEBManagementViewUseTimer)

public:
    CEBManagementViewUseTimer();
    ~CEBManagementViewUseTimer() override;

    BOOL BuildWindowContents() override;

    int OnCreate(LPCREATESTRUCT cs) override;
    void OnDestroy() override;
    void OnTimer(UINT_PTR id) override;
    // One poll of the card slot (WM_TIMER).
    void PollCardSlot(UINT_PTR id);

    // The card-slot dialog (command 3005).
    void OnFPSettings();
    // From the card-slot dialog's OK: other settings, or the slot disabled, detach the card
    // shelf once a running card worker has ended; the next poll attaches under the new settings.
    void OnFPSettingsChanged(DWORD option, char letter) override;

    DWORD GetCardSlotOption() const { return m_option; }
    char GetCardSlotLetter() const { return m_letter; }
    // The polling timer's id, 0 when it could not be started.
    UINT_PTR GetPollTimerId() const { return m_timerId; }

    // Called by the card worker: TRUE when it ends, FALSE when one starts.
    static void SetCardWorkerEvent(BOOL set);
    static BOOL IsCardWorkerRunning();
    // The card worker: detaches the PC card shelf when the manager has one (under the card
    // storage lock, after any long operation on the card), else attaches it.
    static UINT CardShelfThreadProc(LPVOID manager);

private:
    DECLARE_MESSAGE_MAP()

    void StartCardWorker();
    // Waits until no card worker runs, in slices of 500 ms, serving sent messages meanwhile.
    void WaitForCardWorker();

    DWORD m_option = FP_DRIVE_DISABLED;
    char m_letter = 'Z';
    UINT_PTR m_timerId = 0;
};
