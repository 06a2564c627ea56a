// The program started with its own bookshelf template: a folder that becomes a removable volume
// with the card layout shows as the PC card shelf's icon at the card slot's next poll, run by the
// bookshelf's own timer, and goes once the volume is gone.
#include "BoxRecorder.h"
#include "ScratchSettings.h"
#include "app/AppEnvironment.h"
#include "app/main/BookshelfWindow.h"
#include "app/main/ProgramTemplates.h"
#include "app/main/QuilloApp.h"
#include "platform/Drive.h"
#include "platform/Registry.h"
#include "platform/window/Window.h"
#include "shelf/BookShelfManager.h"
#include "shelfui/EBManagementFrame.h"
#include "shelfui/EBManagementViewUseTimer.h"
#include "tests/support/BookBuilder.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Pumps the program's events until the condition holds, at most 10 s; the milliseconds it took.
long PumpUntil(const std::function<bool()>& done)
{
    const auto start = std::chrono::steady_clock::now();
    const auto elapsed = [&] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    };
    while (!done() && elapsed() < 10000) {
        PumpWindowEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return static_cast<long>(elapsed());
}

TEST(CardSlotProgramTest, ACardInTheSlotShowsAsThePcCardShelfIconAtTheNextPollAndGoesWithIt)
{
    TestFolder folder;
    ScratchSettings settings(folder, FP_DRIVE_AUTOMATIC);

    BoxRecorder boxes;
    CQuilloApp app;
    app.SetTemplates(ProgramTemplates());
    InstallBookshelfData();
    ASSERT_TRUE(app.InitInstance());
    auto* frame = dynamic_cast<CEBManagementFrame*>(app.GetBookshelfFrame());
    ASSERT_NE(frame, nullptr);
    auto* view = dynamic_cast<CEBManagementViewUseTimer*>(frame->GetShelfView());
    ASSERT_NE(view, nullptr) << "the bookshelf template makes the polling view";
    EXPECT_EQ(kCardPollTimerId, view->GetPollTimerId());
    CBookShelfIcon& cardIcon = view->GetShelfIcon(SHELF_PC_CARD);
    PumpWindowEvents();
    EXPECT_FALSE(cardIcon.IsWindowVisible());

    const std::string card = folder.File("card");
    fs::create_directories(card + "/EBOOK/KOVA/BOOK");
    std::FILE* marker = std::fopen((card + "/FLASHPOD.IND").c_str(), "w");
    ASSERT_NE(marker, nullptr);
    std::fclose(marker);
    BookBuilder book;
    book.metadata.bookId = "CARD0001";
    book.metadata.title = "たけくらべ";
    book.WriteTo(card + "/EBOOK/KOVA/BOOK/CARD0001.kvf");
    ASSERT_NE(0, AddFolderVolume(card, "CARD"));
    const long shown = PumpUntil([&] { return cardIcon.IsWindowVisible() != FALSE; });
    EXPECT_TRUE(cardIcon.IsWindowVisible());
    RecordProperty("card_icon_shown_ms", static_cast<int>(shown));

    RemoveFolderVolume(card);
    // The shelf goes first; the icon follows when the view handles the worker's notice.
    PumpUntil([&] { return view->GetShelf(SHELF_PC_CARD) == nullptr && cardIcon.IsWindowVisible() == FALSE; });
    EXPECT_EQ(nullptr, view->GetShelf(SHELF_PC_CARD));
    EXPECT_FALSE(cardIcon.IsWindowVisible());
    EXPECT_TRUE(boxes.texts.empty());

    app.m_pMainWnd = nullptr;
    app.CloseAllDocuments(TRUE);
    app.ExitInstance();
}

} // namespace
