// The card-slot dialog with test folders as removable volumes, its stored choice and what it
// tells the bookshelf view; the bitmap button's Enter.
#include "ui/FPDriveSelection.h"
#include "ui/BitmapButtonEx.h"

#include "UiTestSupport.h"

#include "app/AppEnvironment.h"
#include "platform/ByteOrder.h"
#include "platform/Drive.h"
#include "platform/Registry.h"
#include "platform/window/MessageBox.h"
#include "tests/support/TestFolder.h"

#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

// StoreValue must write under the key that LoadCardSlotSettings reads, or the stored values would
// go unnoticed.
constexpr const char* kDeviceKey = "Software\\Tarn Corporation\\Lectoria\\KOVA-PC1";

struct Told {
    DWORD option;
    char letter;
};

// Keeps every notification in order, so that a test can check both the values and that exactly one
// came.
class RecordingView : public IFPSettingsNotify {
public:
    void OnFPSettingsChanged(DWORD option, char letter) override { told.push_back({option, letter}); }
    std::vector<Told> told;
};

// DoModal does not return before the dialog ends, so the steps of a test run from this callback.
// They must finish by closing the dialog.
class DialogDriver : public CDialogObserver {
public:
    void OnDialogOpened(const DialogInfo& dialog) override
    {
        if (drive)
            drive(dialog.hwnd);
    }
    std::function<void(HWND)> drive;
};

// Answers each message box with OK as soon as it opens, so that no test waits for a user, and
// keeps it for later checks.
class Boxes : public CMessageBoxObserver {
public:
    void OnMessageBoxOpened(const MessageBoxInfo& box) override
    {
        seen.push_back(box);
        EndMessageBox(IDOK);
    }
    std::vector<MessageBoxInfo> seen;
};

// Creates the key when needed and writes the value as four little-endian bytes of type REG_BINARY.
// The ASSERT leaves this helper, not the calling test.
void StoreValue(HKEY root, const char* name, DWORD value)
{
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(root, kDeviceKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr));
    std::vector<BYTE> bytes;
    AppendLE32(bytes, value);
    EXPECT_EQ(ERROR_SUCCESS, RegSetValueExA(key, name, 0, REG_BINARY, bytes.data(), 4));
    RegCloseKey(key);
}

class FPDriveSelectionTest : public testing::Test {
protected:
    // The registry is pointed at a temporary folder, which keeps the tests away from real
    // settings. The machine folder is made here; the user one is not.
    void SetUp() override
    {
        ::mkdir(m_folder.File("machine").c_str(), 0755);
        SetRegistryFolders(m_folder.File("machine").c_str(), m_folder.File("user").c_str());
        SetDialogObserver(&m_driver);
        SetMessageBoxObserver(&m_boxes);
    }
    // The observers point to members of the fixture, so they are cleared before those members are
    // destroyed. Volumes are taken away so that the next test starts without them.
    void TearDown() override
    {
        SetMessageBoxObserver(nullptr);
        SetDialogObserver(nullptr);
        for (const std::string& volume : m_volumes)
            RemoveFolderVolume(volume);
        SetRegistryFolders(nullptr, nullptr);
    }
    // Makes a folder, offers it as a removable volume and returns its letter; the tests take 0 as
    // failure. The folder is noted first, so TearDown removes it whatever the result.
    char AddVolume(const std::string& name)
    {
        std::string folder = m_folder.File(name);
        ::mkdir(folder.c_str(), 0755);
        m_volumes.push_back(folder);
        return AddFolderVolume(folder, name);
    }
    // The steps and the view must both be set before DoModal, which runs the whole dialog.
    INT_PTR Run(CFPDriveSelection& dialog, std::function<void(HWND)> drive)
    {
        m_driver.drive = std::move(drive);
        dialog.SetNotifyView(&m_view);
        return dialog.DoModal();
    }
    // Describes the dialog afresh at each call and returns a reference into a static record, so a
    // result is good until the next call. A control that is not found fails the test but gives an
    // empty record, which lets the remaining checks run without a null pointer.
    static const DialogControlInfo& Control(HWND dialog, UINT id)
    {
        static DialogInfo info;
        info = DescribeDialog(dialog);
        const DialogControlInfo* control = info.Find(id);
        EXPECT_NE(nullptr, control) << id;
        static DialogControlInfo none;
        return control != nullptr ? *control : none;
    }
    static bool Stored(DWORD* option, DWORD* letter)
    {
        return CAppEnvironment::Instance()->GetCardSlotSettings(option, letter) != FALSE;
    }

    // Declared first, so it is made before the other members and destroyed after them.
    TestApp m_app;
    TestFolder m_folder;
    std::vector<std::string> m_volumes;
    DialogDriver m_driver;
    Boxes m_boxes;
    RecordingView m_view;
};

TEST_F(FPDriveSelectionTest, WithoutVolumesTheManualChoiceWaitsForRefresh)
{
    CFPDriveSelection dialog(IDD_FP_SETTINGS, FP_DRIVE_AUTOMATIC, 0, &m_app.m_main);
    char letter = 0;
    INT_PTR result = Run(dialog, [&](HWND hwnd) {
        // 1036 is the automatic choice, 1037 the manual one and 1035 its list of drives; with no
        // volume the manual choice cannot be taken.
        EXPECT_FALSE(Control(hwnd, 1037).enabled);
        EXPECT_FALSE(Control(hwnd, 1035).enabled);
        EXPECT_TRUE(Control(hwnd, 1035).items.empty());
        EXPECT_EQ(BST_CHECKED, Control(hwnd, 1036).check);
        // The volume arrives while the dialog is open; the click on 1031 fills the list again.
        letter = AddVolume("CARD");
        ASSERT_NE(0, letter);
        EXPECT_TRUE(DialogClick(hwnd, 1031));
        EXPECT_TRUE(Control(hwnd, 1037).enabled);
        ASSERT_EQ(1u, Control(hwnd, 1035).items.size());
        EXPECT_EQ(0, Control(hwnd, 1035).selection);
        EXPECT_TRUE(DialogClick(hwnd, 1037));
        EXPECT_TRUE(Control(hwnd, 1034).enabled);
        EXPECT_TRUE(Control(hwnd, 1035).enabled);
        EXPECT_TRUE(DialogClick(hwnd, IDOK));
    });
    EXPECT_EQ(IDOK, result);
    // 9 is none of the expected options, so a read that left the variable alone would show.
    DWORD option = 9, stored = 0;
    ASSERT_TRUE(Stored(&option, &stored));
    EXPECT_EQ(FP_DRIVE_FIXED, option);
    // The letter goes through unsigned char so that a negative char would not be sign-extended
    // into the DWORD.
    EXPECT_EQ(DWORD(static_cast<unsigned char>(letter)), stored);
    ASSERT_EQ(1u, m_view.told.size());
    EXPECT_EQ(FP_DRIVE_FIXED, m_view.told[0].option);
    EXPECT_EQ(letter, m_view.told[0].letter);
    EXPECT_TRUE(m_boxes.seen.empty());
}

TEST_F(FPDriveSelectionTest, TheStoredLetterIsPreselectedAndAVanishedOneLeavesTheFirst)
{
    const char first = AddVolume("ONE");
    const char second = AddVolume("TWO");
    ASSERT_NE(0, second);
    // One letter belongs to the second volume and should select index 1; 'Y' is meant to match
    // neither volume and falls back to index 0.
    for (char stored : {second, 'Y'}) {
        SCOPED_TRACE(stored);
        CFPDriveSelection dialog(IDD_FP_SETTINGS, FP_DRIVE_FIXED, stored, &m_app.m_main);
        Run(dialog, [&](HWND hwnd) {
            // The reference is used up before the next call of Control overwrites its record.
            const DialogControlInfo& list = Control(hwnd, 1035);
            ASSERT_EQ(2u, list.items.size());
            EXPECT_EQ(stored == second ? 1 : 0, list.selection);
            EXPECT_EQ(u"ONE (" + std::u16string(1, char16_t(first)) + u":)", list.items[0]);
            EXPECT_TRUE(Control(hwnd, 1035).enabled);
            EXPECT_EQ(BST_CHECKED, Control(hwnd, 1037).check);
            DialogClick(hwnd, IDCANCEL);
        });
    }
    // Cancel stores nothing and tells nobody.
    DWORD option = 0, letter = 0;
    EXPECT_FALSE(Stored(&option, &letter));
    EXPECT_TRUE(m_view.told.empty());
}

TEST_F(FPDriveSelectionTest, ApplyWaitsForADriveWhenTheManualChoiceHasNone)
{
    AddVolume("CARD");
    CFPDriveSelection dialog(IDD_FP_SETTINGS, FP_DRIVE_FIXED, 'C', &m_app.m_main);
    Run(dialog, [&](HWND hwnd) {
        // Nothing selectable, yet the manual choice is stored: a drive must be chosen first.
        SendMessage(GetDlgItem(hwnd, 1035), CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
        // CB_SETCURSEL sends no CBN_SELCHANGE, so this click gives the dialog its occasion to
        // notice the empty selection.
        DialogClick(hwnd, 1037);
        EXPECT_FALSE(Control(hwnd, IDOK).enabled);
        // A disabled button refuses the click, but a WM_COMMAND sent straight to the dialog gets
        // past it, so the command handler needs its own test.
        EXPECT_FALSE(DialogClick(hwnd, IDOK));
        // Enter or a command from elsewhere stores nothing either.
        SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        EXPECT_TRUE(IsWindowVisible(hwnd));
        EXPECT_TRUE(DialogSelect(hwnd, 1035, 0));
        EXPECT_TRUE(Control(hwnd, IDOK).enabled);
        // 1038 is the choice that disables the card slot; OK then stores that option, and a letter
        // with it.
        DialogClick(hwnd, 1038);
        DialogClick(hwnd, IDOK);
    });
    DWORD option = 0, letter = 0;
    ASSERT_TRUE(Stored(&option, &letter));
    EXPECT_EQ(FP_DRIVE_DISABLED, option);
    EXPECT_EQ(DWORD('C'), letter);
}

TEST_F(FPDriveSelectionTest, TheFirstRunCannotBeCancelledAndItsOkStoresThePreset)
{
    CFPDriveSelection dialog(IDD_FP_FIRST_RUN, FP_DRIVE_AUTOMATIC, 'A', &m_app.m_main);
    // Has to come before the dialog opens, as the Cancel button is already disabled in the first
    // callback.
    dialog.SetFirstRun();
    INT_PTR result = Run(dialog, [&](HWND hwnd) {
        EXPECT_EQ(IDD_FP_FIRST_RUN, DescribeDialog(hwnd).templateId);
        EXPECT_FALSE(Control(hwnd, IDCANCEL).enabled);
        EXPECT_FALSE(DialogClick(hwnd, IDCANCEL));
        SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0); // Escape
        EXPECT_TRUE(IsWindowVisible(hwnd));
        // No choice is touched before OK, so the option stored must be the one given to the
        // constructor.
        EXPECT_TRUE(DialogClick(hwnd, IDOK));
    });
    EXPECT_EQ(IDOK, result);
    DWORD option = 9, letter = 0;
    ASSERT_TRUE(Stored(&option, &letter));
    EXPECT_EQ(FP_DRIVE_AUTOMATIC, option);
    ASSERT_EQ(1u, m_view.told.size());
    EXPECT_EQ(FP_DRIVE_AUTOMATIC, m_view.told[0].option);
}

TEST_F(FPDriveSelectionTest, AFailedWriteWarnsAndStillTellsTheView)
{
    // A plain file cannot hold a folder, so creating the settings below it fails even for a user
    // whom permission bits would not stop.
    const std::string blocker = m_folder.File("blocker");
    std::ofstream(blocker) << "a file where the settings folder's parent should be";
    SetRegistryFolders(m_folder.File("machine").c_str(), (blocker + "/user").c_str());
    CFPDriveSelection dialog(IDD_FP_SETTINGS, FP_DRIVE_AUTOMATIC, 0, &m_app.m_main);
    INT_PTR result = Run(dialog, [&](HWND hwnd) {
        DialogClick(hwnd, 1038);
        DialogClick(hwnd, IDOK);
    });
    // The failed write does not keep the dialog open: OK still ends it, after one warning.
    EXPECT_EQ(IDOK, result);
    ASSERT_EQ(1u, m_boxes.seen.size());
    EXPECT_EQ(MB_ICONEXCLAMATION, m_boxes.seen[0].Icon());
    EXPECT_NE(std::u16string::npos, m_boxes.seen[0].text.find(u"could not be saved"));
    // The view is told the new choice although it was not saved.
    ASSERT_EQ(1u, m_view.told.size());
    EXPECT_EQ(FP_DRIVE_DISABLED, m_view.told[0].option);
}

TEST_F(FPDriveSelectionTest, LoadingCorrectsWhatIsStored)
{
    // Each case fills the registry, and the expected pair is what a caller starting from
    // FP_DRIVE_FIXED and 'E' must get back.
    struct Case {
        const char* what;
        std::function<void()> store;
        DWORD expectedOption;
        char expectedLetter;
    } cases[] = {
        {"nothing stored keeps the caller's", [] {}, FP_DRIVE_FIXED, 'E'},
        {"option 7 is disabled",
         [] {
             // An option out of range becomes disabled, but the letter 'F' is kept.
             StoreValue(HKEY_CURRENT_USER, "FPDriveOption", 7);
             StoreValue(HKEY_CURRENT_USER, "FPDriveLetter", 'F');
         },
         FP_DRIVE_DISABLED, 'F'},
        {"option 1 with letter 0",
         [] {
             // A fixed drive needs a letter: with 0 the option falls to disabled and the letter to
             // 'A'.
             StoreValue(HKEY_CURRENT_USER, "FPDriveOption", 1);
             StoreValue(HKEY_CURRENT_USER, "FPDriveLetter", 0);
         },
         FP_DRIVE_DISABLED, 'A'},
        {"the user's over the machine's",
         [] {
             // Both scopes are filled with different values, so the result shows which one wins.
             StoreValue(HKEY_LOCAL_MACHINE, "FPDriveOption", 2);
             StoreValue(HKEY_LOCAL_MACHINE, "FPDriveLetter", 'M');
             StoreValue(HKEY_CURRENT_USER, "FPDriveOption", 1);
             StoreValue(HKEY_CURRENT_USER, "FPDriveLetter", 'U');
         },
         FP_DRIVE_FIXED, 'U'},
        {"the machine's preset alone",
         [] {
             StoreValue(HKEY_LOCAL_MACHINE, "FPDriveOption", 0);
             StoreValue(HKEY_LOCAL_MACHINE, "FPDriveLetter", 'M');
         },
         FP_DRIVE_AUTOMATIC, 'M'},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        // A new folder for each case keeps the values of one from reaching the next.
        TestFolder scopes;
        ::mkdir(scopes.File("machine").c_str(), 0755);
        SetRegistryFolders(scopes.File("machine").c_str(), scopes.File("user").c_str());
        c.store();
        // The first case stores nothing, so these two must come back unchanged.
        DWORD option = FP_DRIVE_FIXED;
        char letter = 'E';
        CFPDriveSelection::LoadCardSlotSettings(&option, &letter);
        EXPECT_EQ(c.expectedOption, option);
        EXPECT_EQ(c.expectedLetter, letter);
    }
}

TEST(BitmapButtonExTest, EnterOnTheFocusedButtonSendsItsCommandToTheParent)
{
    TestApp app;
    class Parent : public CWnd {
    public:
        // Returning TRUE marks the command as handled; the pair is kept for the checks below.
        BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
        {
            commands.push_back({wParam, lParam});
            return TRUE;
        }
        std::vector<std::pair<WPARAM, LPARAM>> commands;
    } parent;
    ASSERT_TRUE(parent.CreateEx(0, WC_STATIC, u"panel", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr));
    CBitmapButtonEx button;
    ASSERT_TRUE(button.Create(u"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(10, 10, 40, 40), &parent, 2009));
    button.SetFocus();
    button.SendMessage(WM_KEYDOWN, VK_RETURN, 0);
    ASSERT_EQ(1u, parent.commands.size());
    // The low word is the button's id and the high word is 0, which is BN_CLICKED.
    EXPECT_EQ(WPARAM(2009), parent.commands[0].first);
    EXPECT_EQ(LPARAM(0), parent.commands[0].second);
    // Another key must add no command, so the count stays at one.
    button.SendMessage(WM_KEYDOWN, 'A', 0);
    EXPECT_EQ(1u, parent.commands.size());
    // TRUE tells the system that the background is dealt with, so it is not erased before the
    // button is drawn.
    EXPECT_EQ(TRUE, button.SendMessage(WM_ERASEBKGND, 0, 0));
    // The child window goes first, while both objects still exist.
    button.DestroyWindow();
    parent.DestroyWindow();
}

} // namespace
