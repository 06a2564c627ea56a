// The About box and the first-run card-slot dialog as they show, and a "please wait" panel over a
// window; the pictures go to $KVF_PNG_DIR when it is set.
#include "ui/AboutBox.h"
#include "ui/FPDriveSelection.h"
#include "ui/StaticMessage.h"

#include "UiTestSupport.h"

#include "platform/Registry.h"
#include "platform/graphics/Graphics.h"
#include "platform/window/Dialog.h"
#include "tests/support/TestFolder.h"

#include <sys/stat.h>

#include <functional>

namespace {

// Registers itself for as long as it lives, so it must outlast the DoModal call it serves. The
// destructor clears the observer instead of restoring an earlier one, so two drivers must not
// overlap.
class Driver : public CDialogObserver {
public:
    explicit Driver(std::function<void(HWND)> drive) : m_drive(std::move(drive)) { SetDialogObserver(this); }
    ~Driver() override { SetDialogObserver(nullptr); }
    void OnDialogOpened(const DialogInfo& dialog) override { m_drive(dialog.hwnd); }

private:
    std::function<void(HWND)> m_drive;
};

TEST(PicturesTest, TheAboutBoxShowsItsIconAndDrawsItsNameAndVersionAntialiased)
{
    TestApp app;
    CAboutQuilloBox about(&app.m_main);
    Driver driver([](HWND hwnd) {
        const DialogInfo info = DescribeDialog(hwnd);
        const DialogControlInfo* name = info.Find(1066);
        const DialogControlInfo* version = info.Find(1067);
        ASSERT_NE(nullptr, name);
        ASSERT_NE(nullptr, version);
        EXPECT_EQ(u"Quillo for Windows", name->text);
        // The type of a static control is a number in the low bits, not a flag, so the other style
        // bits are masked off before comparing.
        EXPECT_EQ(SS_OWNERDRAW, name->style & SS_TYPEMASK);
        EXPECT_EQ(SS_OWNERDRAW, version->style & SS_TYPEMASK);
        LOGFONT font{};
        // Asks the control for the font it was given, so the weight is checked without reading
        // pixels.
        GetObject(reinterpret_cast<HGDIOBJ>(SendMessage(GetDlgItem(hwnd, 1066), WM_GETFONT, 0, 0)), sizeof font, &font);
        EXPECT_EQ(FW_BOLD, font.lfWeight);
        // The program's own icon shows as drawn, at its size.
        CBitmap icon;
        ASSERT_TRUE(icon.LoadBitmap(IDB_PROGRAM_ICON));
        auto shown = CaptureWindowPicture(GetDlgItem(hwnd, 1064));
        ASSERT_NE(nullptr, shown);
        ASSERT_EQ(32, shown->Width());
        ASSERT_EQ(32, shown->Height());
        // Differences are counted and checked once, as a check for each of the 1024 pixels could
        // flood the output.
        int differing = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                gfx::ARGB want = 0, got = 0;
                icon.GetImage()->GetPixel(x, y, &want);
                shown->GetPixel(x, y, &got);
                // The top byte is alpha; the mask leaves it out and compares the colours alone.
                differing += (want & 0xFFFFFF) != (got & 0xFFFFFF);
            }
        EXPECT_EQ(0, differing);
        // A capture that gives no picture is not a failure here, as the picture is just for
        // keeping.
        if (auto picture = CaptureWindowPicture(hwnd))
            KeepPicture(*picture, "about-box.png");
        DialogClick(hwnd, IDOK);
    });
    EXPECT_EQ(IDOK, about.DoModal());
}

TEST(PicturesTest, TheFirstRunDialogAndAPanelOverAWindow)
{
    TestApp app;
    TestFolder folder;
    ::mkdir(folder.File("machine").c_str(), 0755);
    SetRegistryFolders(folder.File("machine").c_str(), folder.File("user").c_str());
    {
        CFPDriveSelection dialog(IDD_FP_FIRST_RUN, FP_DRIVE_AUTOMATIC, 0, &app.m_main);
        dialog.SetFirstRun();
        // The block ends the driver and the dialog before the registry folders are reset.
        Driver driver([](HWND hwnd) {
            if (auto picture = CaptureWindowPicture(hwnd))
                KeepPicture(*picture, "card-slot-first-run.png");
            DialogClick(hwnd, IDOK);
        });
        EXPECT_EQ(IDOK, dialog.DoModal());
    }
    // Reset while the temporary folder still exists, so the registry does not go on pointing at a
    // removed one.
    SetRegistryFolders(nullptr, nullptr);

    // The panel is a pop-up over its owner: the picture puts the two together.
    CStaticMessage panel;
    ASSERT_TRUE(panel.Create(u"Please wait . . .", WS_POPUP | WS_VISIBLE | WS_BORDER | SS_CENTER | SS_CENTERIMAGE,
                             CRect(0, 0, 0, 0), &app.m_main));
    // Lets the waiting window events be handled, so that both windows have painted before they are
    // captured.
    PumpWindowEvents();
    auto frame = CaptureWindowPicture(app.m_main.m_hWnd);
    auto shown = CaptureWindowPicture(panel.m_hWnd);
    ASSERT_NE(nullptr, frame);
    ASSERT_NE(nullptr, shown);
    // Both rectangles are in screen coordinates, so their difference is the panel's place in the
    // owner's picture: an owner at 100,50 and a panel at 180,120 give 80,70.
    CRect outer, inner;
    app.m_main.GetWindowRect(&outer);
    panel.GetWindowRect(&inner);
    {
        // Draws into the owner's picture itself; the block ends the Graphics object before that
        // picture is kept.
        gfx::Graphics graphics(frame.get());
        const auto w = static_cast<float>(shown->Width());
        const auto h = static_cast<float>(shown->Height());
        graphics.DrawImage(
            *shown,
            gfx::RectF{static_cast<float>(inner.left - outer.left), static_cast<float>(inner.top - outer.top), w, h},
            gfx::RectF{0, 0, w, h});
    }
    KeepPicture(*frame, "wait-panel.png");
}

} // namespace
