// The dialog in which the user says how the PC's card slot is found: detected automatically, a
// fixed removable drive, or no card shelf. Template 198 is the first start's (it cannot be
// cancelled), 176 the bookshelf menu's.
#pragma once

#include "platform/window/Controls.h"
#include "platform/window/Dialog.h"
#include "ui/CardSlotNotify.h"

inline constexpr UINT IDD_FP_SETTINGS = 176;
inline constexpr UINT IDD_FP_FIRST_RUN = 198;
// The warning shown when the choice could not be stored.
inline constexpr UINT IDS_FP_SETTINGS_NOT_SAVED = 6015;

class CFPDriveSelection : public CDialog {
public:
    CFPDriveSelection(UINT templateId, DWORD option, char letter, CWnd* parent = nullptr);

    void SetFirstRun() { m_firstRun = TRUE; }
    // Told the choice on OK, even when it could not be stored; not owned.
    void SetNotifyView(IFPSettingsNotify* view) { m_notifyView = view; }

    // The stored choice over the caller's values, corrected: an option outside 0-2 is 2; a letter
    // that is not alphabetic is "A", and then option 1 is 2.
    static void LoadCardSlotSettings(DWORD* option, char* letter);

    DWORD GetOption() const { return static_cast<DWORD>(m_option); }
    char GetLetter() const { return m_letter; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override;
    void OnCancel() override;

private:
    void FillDriveList();
    void EnableDriveChoice(BOOL enable);
    // Apply is offered only for a complete choice: option 1 needs a selected drive.
    void UpdateApply();
    int CheckedOption() const;

    int m_option;
    char m_letter;
    CStatic m_driveLabel;
    CComboBox m_driveList;
    IFPSettingsNotify* m_notifyView = nullptr;
    BOOL m_firstRun = FALSE;
};
