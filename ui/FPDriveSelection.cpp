/*
 * Runs the card-slot dialog from the stored settings to the applied choice. Opening it fills the
 * list with the removable drives present and sets which controls can be used. Each later click or
 * selection goes through OnCommand, which works out again whether the choice is complete. The
 * members keep their starting values until OnOK reads the controls back, stores the choice,
 * informs the view and closes the dialog.
 */
#include "ui/FPDriveSelection.h"

#include "app/AppEnvironment.h"
#include "platform/Drive.h"
#include "platform/TextConv.h"
#include "platform/window/DataExchange.h"
#include "platform/window/MessageBox.h"

namespace {

// The three radio ids must stay consecutive and in the order of the option values, because an
// option is computed as the id's distance from this one.
constexpr int kAutomaticButton = 1036;
constexpr int kManualButton = 1037;
constexpr int kDisabledButton = 1038;
constexpr int kDriveLabel = 1034;
constexpr int kDriveList = 1035;
constexpr int kRefreshButton = 1031;

bool IsLetter(DWORD c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

} // namespace

CFPDriveSelection::CFPDriveSelection(UINT templateId, DWORD option, char letter, CWnd* parent)
    : CDialog(templateId, parent),
      m_option(static_cast<int>(option)),
      m_letter(letter)
{}

void CFPDriveSelection::LoadCardSlotSettings(DWORD* option, char* letter)
{
    DWORD storedOption = *option;
    DWORD storedLetter = static_cast<unsigned char>(*letter);
    // Each value read replaces the caller's; a missing one keeps it.
    CAppEnvironment::Instance()->GetCardSlotSettings(&storedOption, &storedLetter);
    // The option is corrected before the letter, whose check may still turn a fixed drive into no
    // card shelf. A stored option 1 with the letter '3' ends as option 2 with 'A'.
    if (storedOption > FP_DRIVE_DISABLED)
        storedOption = FP_DRIVE_DISABLED;
    if (!IsLetter(storedLetter)) {
        storedLetter = 'A';
        // The substituted 'A' is not a drive that was chosen, so it must not be used as the fixed
        // one.
        if (storedOption == FP_DRIVE_FIXED)
            storedOption = FP_DRIVE_DISABLED;
    }
    *option = storedOption;
    *letter = static_cast<char>(storedLetter);
}

void CFPDriveSelection::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, kDriveLabel, m_driveLabel);
    DDX_Control(dx, kDriveList, m_driveList);
    DDX_Radio(dx, kAutomaticButton, m_option);
}

BOOL CFPDriveSelection::OnInitDialog()
{
    if (!CDialog::OnInitDialog())
        return FALSE;
    // The list control has to be bound by the base initialisation before it is filled, and filled
    // before UpdateApply asks for its selection.
    FillDriveList();
    if (m_firstRun)
        if (CWnd* cancel = GetDlgItem(IDCANCEL))
            cancel->EnableWindow(FALSE);
    EnableDriveChoice(m_option == FP_DRIVE_FIXED);
    UpdateApply();
    return TRUE;
}

void CFPDriveSelection::FillDriveList()
{
    m_driveList.ResetContent();
    char root[] = "A:\\";
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        root[0] = letter;
        if (GetDriveType(root) != DRIVE_REMOVABLE)
            continue;
        SHFILEINFOA info;
        if (SHGetFileInfo(root, 0, &info, sizeof info, SHGFI_DISPLAYNAME) == 0)
            continue;
        int item = m_driveList.AddString(Utf8ToUtf16(info.szDisplayName).c_str());
        if (item < 0)
            continue;
        // The display name comes from the shell and is no reliable source of the letter, so the
        // letter travels as item data for OnOK.
        m_driveList.SetItemData(item, static_cast<DWORD_PTR>(static_cast<unsigned char>(letter)));
        if (letter == m_letter)
            m_driveList.SetCurSel(item);
    }
    // Without a removable drive the fixed option cannot be completed, so its button is disabled.
    // Refresh runs this again and can enable it.
    if (CWnd* manual = GetDlgItem(kManualButton))
        manual->EnableWindow(m_driveList.GetCount() > 0);
    // Reached when m_letter matches no listed drive: the first one is preselected.
    if (m_driveList.GetCount() > 0 && m_driveList.GetCurSel() < 0)
        m_driveList.SetCurSel(0);
}

void CFPDriveSelection::EnableDriveChoice(BOOL enable)
{
    m_driveLabel.EnableWindow(enable);
    m_driveList.EnableWindow(enable);
}

int CFPDriveSelection::CheckedOption() const
{
    // Asks the buttons themselves, since m_option does not follow the clicks. With 1037 checked
    // the result is 1037 - 1036 = 1; with none checked it is -1.
    for (int id = kAutomaticButton; id <= kDisabledButton; ++id)
        if (IsDlgButtonChecked(id) == BST_CHECKED)
            return id - kAutomaticButton;
    return -1;
}

void CFPDriveSelection::UpdateApply()
{
    int option = CheckedOption();
    BOOL complete = option >= 0 && (option != FP_DRIVE_FIXED || m_driveList.GetCurSel() >= 0);
    if (CWnd* apply = GetDlgItem(IDOK))
        apply->EnableWindow(complete);
}

BOOL CFPDriveSelection::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(static_cast<DWORD>(wParam));
    const UINT code = HIWORD(static_cast<DWORD>(wParam));
    if (code == BN_CLICKED && id >= kAutomaticButton && id <= kDisabledButton) {
        // The clicked id decides here: the drive list is usable only while the fixed option is
        // chosen.
        EnableDriveChoice(id == kManualButton);
        UpdateApply();
        return TRUE;
    }
    if (code == BN_CLICKED && id == kRefreshButton) {
        FillDriveList();
        UpdateApply();
        return TRUE;
    }
    if (code == CBN_SELCHANGE && id == kDriveList) {
        UpdateApply();
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

void CFPDriveSelection::OnOK()
{
    // Brings m_option up to date from the radio buttons; the checks below depend on it.
    if (!UpdateData(TRUE))
        return;
    if (m_option < 0 || m_option > static_cast<int>(FP_DRIVE_DISABLED))
        return;
    if (m_option == FP_DRIVE_FIXED) {
        int selected = m_driveList.GetCurSel();
        if (selected < 0)
            return; // no drive to store (Apply is disabled meanwhile)
        m_letter = static_cast<char>(m_driveList.GetItemData(selected));
    }
    // For the other two options m_letter is stored and reported unchanged.
    const DWORD option = static_cast<DWORD>(m_option);
    if (!CAppEnvironment::Instance()->SetCardSlotSettings(option, static_cast<unsigned char>(m_letter)))
        AfxMessageBox(IDS_FP_SETTINGS_NOT_SAVED, MB_OK | MB_ICONEXCLAMATION);
    if (m_notifyView != nullptr)
        m_notifyView->OnFPSettingsChanged(option, m_letter);
    EndDialog(IDOK);
}

void CFPDriveSelection::OnCancel()
{
    // The first start needs a choice.
    if (m_firstRun)
        return;
    CDialog::OnCancel();
}
