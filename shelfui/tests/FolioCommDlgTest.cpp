// The device-state dialogs with kvfdevice as the device: their captions, texts, icon and buttons,
// Reconnect as the dialog's result, each ending by itself with Cancel once the device is
// unplugged, icon types, and a device that does not answer the presence test. With
// KVF_PICTURE_DIR set, each dialog is written there as device-dialog-ID.png.
#include "shelfui/FolioCommDlg.h"

#include "device/DevCtl.h"
#include "platform/Clock.h"
#include "platform/LocalSocket.h"
#include "platform/graphics/Bitmap.h"
#include "platform/window/Desktop.h"
#include "platform/window/Window.h"
#include "tools/kvfdevice/tests/support/DeviceProcess.h"

#include "DialogSeen.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

class FolioCommDialogs : public DialogSeenTest {};

std::u16string TextOf(const DialogInfo& dialog, UINT id)
{
    const DialogControlInfo* control = dialog.Find(id);
    EXPECT_NE(nullptr, control) << id;
    return control ? control->text : std::u16string();
}

// The text of the dialog's one static text without an id of its own.
std::u16string MessageOf(const DialogInfo& dialog)
{
    for (const DialogControlInfo& control : dialog.controls)
        if (control.className == u"Static" && control.id != CFolioCommDlg::IDC_ICON && !control.text.empty())
            return control.text;
    return std::u16string();
}

HICON IconShown(HWND dialog)
{
    return reinterpret_cast<HICON>(::SendMessage(GetDlgItem(dialog, CFolioCommDlg::IDC_ICON), STM_GETICON, 0, 0));
}

void SavePicture(HWND dialog, UINT id)
{
    if (const char* folder = std::getenv("KVF_PICTURE_DIR")) {
        auto picture = CaptureWindowPicture(dialog);
        ASSERT_NE(nullptr, picture);
        picture->SavePng(std::string(folder) + "/device-dialog-" + std::to_string(id) + ".png");
    }
}

} // namespace

TEST_F(FolioCommDialogs, TheirTextsIconAndButtonsAndEachEndsWhenTheDeviceIsUnplugged)
{
    CDeviceProcess device;
    ASSERT_TRUE(device.Start());
    const struct {
        UINT id;
        std::unique_ptr<CFolioCommDlg> (*make)();
        std::u16string message;
        std::vector<std::pair<UINT, std::u16string>> buttons;
    } dialogs[] = {
        {389,
         [] { return std::unique_ptr<CFolioCommDlg>(new CLockedFolioDlg); },
         u"The r-Edir Aruruz is locked. You cannot connect with the unit in the locked state. Please unlock the "
         u"device and click on \"reconnect\" below.",
         {{1, u"Reconnect (&R)"}, {2, u"Cancel"}}},
        {395,
         [] { return std::unique_ptr<CFolioCommDlg>(new CFPHavingFolioDlg); },
         u"Please do not remove your Quillo's Flashpod while the Reader is connected to your computer.",
         {{1, u"OK"}}},
        {396,
         [] { return std::unique_ptr<CFolioCommDlg>(new CBatteryDrivenFolioDlg); },
         u"The Quillo is not connected to a power source. The USB connection cannot be used on battery power. "
         u"Please attach the AC adaptor and press \"Reconnect\".",
         {{1, u"Reconnect (&R)"}, {2, u"Cancel"}}},
    };
    for (const auto& d : dialogs) {
        SCOPED_TRACE(d.id);
        // Plugged in, the dialog stays until its button is pressed: OK is Reconnect.
        ASSERT_EQ("ok", device.Control("plug"));
        m_dialogs.seen.clear();
        int beeps = MessageBeepCount();
        m_dialogs.onOpen = [&](const DialogInfo& dialog) {
            SavePicture(dialog.hwnd, d.id);
            EXPECT_NE(nullptr, IconShown(dialog.hwnd));
            // Two ticks of the presence timer go by with the device plugged in.
            const auto until = Clock::now() + std::chrono::milliseconds(1100);
            while (Clock::now() < until && IsWindow(dialog.hwnd))
                PumpWindowEvents();
            ASSERT_TRUE(IsWindow(dialog.hwnd));
            DialogClick(dialog.hwnd, 1);
        };
        EXPECT_EQ(IDOK, d.make()->DoModal());
        EXPECT_EQ(beeps + 1, MessageBeepCount());
        ASSERT_EQ(1u, m_dialogs.seen.size());
        const DialogInfo& seen = m_dialogs.seen[0];
        EXPECT_EQ(d.id, seen.templateId);
        EXPECT_TRUE(seen.modal);
        EXPECT_EQ(u"Quillo for Windows", seen.caption);
        EXPECT_EQ(d.message, MessageOf(seen));
        for (const auto& [id, text] : d.buttons)
            EXPECT_EQ(text, TextOf(seen, id));
        EXPECT_EQ(nullptr, seen.Find(d.buttons.size() == 1 ? 2 : 7));

        // Unplugged while it is open, it ends by itself with Cancel, so no Reconnect follows.
        Clock::time_point unplugged;
        m_dialogs.onOpen = [&](const DialogInfo&) {
            ASSERT_EQ("ok", device.Control("unplug"));
            unplugged = Clock::now();
        };
        EXPECT_EQ(IDCANCEL, d.make()->DoModal());
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - unplugged);
        EXPECT_LT(took.count(), 1500) << "about half a second";
    }
}

TEST_F(FolioCommDialogs, IconTypesAndAnUnknownOneThatStillBeeps)
{
    CDeviceProcess device;
    ASSERT_TRUE(device.Start());
    const struct {
        UINT type;
        LPCWSTR icon;
    } types[] = {{0, IDI_EXCLAMATION},
                 {MB_ICONEXCLAMATION, IDI_EXCLAMATION},
                 {MB_ICONHAND, IDI_HAND},
                 {MB_ICONQUESTION, IDI_QUESTION},
                 {MB_ICONASTERISK, IDI_ASTERISK},
                 {99, nullptr},
                 {MB_ICONHAND | 1, nullptr}};
    for (const auto& t : types) {
        SCOPED_TRACE(t.type);
        EXPECT_EQ(t.icon ? LoadIcon(nullptr, t.icon) : nullptr, CFolioCommDlg::IconOfType(t.type));
        HICON shown = reinterpret_cast<HICON>(1);
        m_dialogs.onOpen = [&](const DialogInfo& dialog) {
            shown = IconShown(dialog.hwnd);
            DialogClick(dialog.hwnd, 2);
        };
        const int beeps = MessageBeepCount();
        CFolioCommDlg dialog(389, t.type, nullptr);
        EXPECT_EQ(IDCANCEL, dialog.DoModal());
        EXPECT_EQ(t.icon ? LoadIcon(nullptr, t.icon) : nullptr, shown);
        EXPECT_EQ(beeps + 1, MessageBeepCount());
    }
}

// A device whose socket takes the connection and never answers: the presence test on the UI
// thread waits only its short time, not the link's 5 s, and the dialog counts the device as gone.
TEST_F(FolioCommDialogs, ADeviceThatDoesNotAnswerDoesNotHoldTheUiThread)
{
    TestFolder folder;
    const std::string link = folder.File("link");
    std::filesystem::create_directory(link);
    std::filesystem::permissions(link, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
    CLocalListener silent;
    ASSERT_TRUE(silent.Listen(link + "/device"));
    const DWORD oldTimeout = DevCtlGetTimeout();
    DevCtlSetLinkFolder(link);
    DevCtlSetTimeout(5000);

    Clock::time_point opened;
    m_dialogs.onOpen = [&](const DialogInfo&) { opened = Clock::now(); };
    CLockedFolioDlg dialog;
    EXPECT_EQ(IDCANCEL, dialog.DoModal());
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - opened);
    EXPECT_LT(took.count(), 2000);
    EXPECT_GE(took.count(), 500);

    DevCtlSetTimeout(oldTimeout);
    DevCtlSetLinkFolder(std::string());
}
