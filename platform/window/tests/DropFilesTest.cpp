// Files dropped from the desktop: local files only, one message per drop, names that never
// overrun the caller's buffer, nothing for a window that does not accept files.
#include "WindowTestSupport.h"

#include "platform/TextConv.h"
#include "platform/window/DocView.h"
#include "platform/window/DropFiles.h"
#include "platform/window/SimulatedInput.h"
#include "platform/window/WinApp.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include <cstring>

namespace {

class DropFilesTest : public WindowTest {
protected:
    // The desktop drags the addresses over the window's client point and drops them.
    static void DropOn(HWND hwnd, const QList<QUrl>& urls, QPointF at)
    {
        QMimeData data;
        data.setUrls(urls);
        QWidget* widget = WidgetOf(hwnd);
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &enter);
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &drop);
        PumpWindowEvents();
    }

    struct Dropped {
        std::vector<std::string> names;
        POINT point;
    };
    std::vector<Dropped> drops;

    void Accepting(LogWnd* wnd)
    {
        wnd->m_onMessage = [this](UINT message, WPARAM wParam, LPARAM, LRESULT*) {
            if (message != WM_DROPFILES)
                return false;
            auto drop = reinterpret_cast<HDROP>(wParam);
            Dropped d;
            for (UINT i = 0; i < DragQueryFile(drop, 0xFFFFFFFF, nullptr, 0); ++i) {
                std::string name(DragQueryFile(drop, i, nullptr, 0), '\0');
                DragQueryFile(drop, i, name.data(), static_cast<UINT>(name.size() + 1));
                d.names.push_back(name);
            }
            DragQueryPoint(drop, &d.point);
            drops.push_back(d);
            DragFinish(drop);
            return true;
        };
    }
};

TEST_F(DropFilesTest, TwoLocalFilesAndAnAddressGiveOneMessageWithTheTwoPaths)
{
    LogWnd top;
    ASSERT_TRUE(top.MakeTop(0, 0, 120, 80));
    Accepting(&top);
    const QList<QUrl> urls = {QUrl::fromLocalFile("/books/a b.kvf"), QUrl("http://example.com/c.kvf"),
                              QUrl::fromLocalFile("/tickets/d.dlkbt")};
    DropOn(top.m_hWnd, urls, QPointF(30, 20)); // not accepting yet
    EXPECT_TRUE(drops.empty());

    DragAcceptFiles(top.m_hWnd, TRUE);
    EXPECT_TRUE(GetWindowExStyle(top.m_hWnd) & WS_EX_ACCEPTFILES);
    DropOn(top.m_hWnd, urls, QPointF(30, 20));
    ASSERT_EQ(drops.size(), 1u);
    EXPECT_EQ(drops[0].names, (std::vector<std::string>{"/books/a b.kvf", "/tickets/d.dlkbt"}));
    const double ratio = WidgetOf(top.m_hWnd)->devicePixelRatioF();
    EXPECT_EQ(drops[0].point.x, LONG(30 * ratio));
    EXPECT_EQ(drops[0].point.y, LONG(20 * ratio));

    DropOn(top.m_hWnd, {QUrl("https://example.com/only.kvf")}, QPointF(5, 5));
    EXPECT_EQ(drops.size(), 1u); // nothing local: no message

    DragAcceptFiles(top.m_hWnd, FALSE);
    DropOn(top.m_hWnd, urls, QPointF(30, 20));
    EXPECT_EQ(drops.size(), 1u);
}

// A drop over a child that does not accept files reaches the nearest parent that does, at the
// child's point in the parent's client area; over no accepting window it reaches nobody.
TEST_F(DropFilesTest, ASimulatedDropOverAChildGoesToTheAcceptingParent)
{
    LogWnd top;
    ASSERT_TRUE(top.MakeTop(0, 0, 200, 120));
    LogWnd child;
    ASSERT_TRUE(child.MakeChild(&top, 1, CRect(50, 40, 110, 70)));
    Accepting(&top);
    POINT screen{10, 5};
    child.ClientToScreen(&screen);
    SimulateFileDrop(screen, {"/books/a.kvf", "/books/b.kvf"});
    PumpWindowEvents();
    EXPECT_TRUE(drops.empty()) << "the parent does not accept files yet";

    DragAcceptFiles(top.m_hWnd, TRUE);
    SimulateFileDrop(screen, {"/books/a.kvf", "/books/b.kvf"});
    PumpWindowEvents();
    ASSERT_EQ(drops.size(), 1u);
    EXPECT_EQ(drops[0].names, (std::vector<std::string>{"/books/a.kvf", "/books/b.kvf"}));
    POINT expected = screen;
    top.ScreenToClient(&expected);
    EXPECT_EQ(drops[0].point.x, expected.x);
    EXPECT_EQ(drops[0].point.y, expected.y);
}

TEST_F(DropFilesTest, NamesNeverRunPastTheBuffer)
{
    LogWnd top;
    ASSERT_TRUE(top.MakeTop(0, 0, 60, 40));
    HDROP kept = nullptr;
    top.m_onMessage = [&kept](UINT message, WPARAM wParam, LPARAM, LRESULT*) {
        if (message == WM_DROPFILES)
            kept = reinterpret_cast<HDROP>(wParam);
        return message == WM_DROPFILES;
    };
    DragAcceptFiles(top.m_hWnd, TRUE);
    DropOn(top.m_hWnd, {QUrl::fromLocalFile("/books/long-name.kvf")}, QPointF(1, 1));
    ASSERT_NE(kept, nullptr);
    char buffer[16];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(DragQueryFile(kept, 0, buffer, 8), 0u); // 20 bytes do not fit in 8: nothing is cut
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(buffer[1], 'x');
    EXPECT_EQ(DragQueryFile(kept, 0, buffer, 0), 0u);
    EXPECT_EQ(DragQueryFile(kept, 1, buffer, sizeof buffer), 0u); // no second file
    char16_t wide[32];
    EXPECT_EQ(DragQueryFileW(kept, 0, wide, 32), 20u);
    EXPECT_EQ(std::u16string(wide), u"/books/long-name.kvf");
    DragFinish(kept);
}

// A frame opens each dropped file through the application, as a file given by the shell.
TEST_F(DropFilesTest, FrameOpensEachDroppedFileWithTheApplication)
{
    struct OpeningApp : CWinApp {
        CDocument* OpenDocumentFile(LPCWSTR path) override
        {
            opened.push_back(Utf16ToUtf8(path));
            return nullptr;
        }
        std::vector<std::string> opened;
    } app;
    auto* frame = new CFrameWnd; // a frame deletes itself when its window goes
    ASSERT_TRUE(frame->CreateEx(0, LogWnd::ClassName(), u"frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100,
                                nullptr, nullptr));
    HWND hwnd = frame->m_hWnd;
    DragAcceptFiles(hwnd, TRUE);
    DropOn(hwnd, {QUrl::fromLocalFile("/books/a.kvf"), QUrl::fromLocalFile("/books/b.kvf")}, QPointF(10, 10));
    EXPECT_EQ(app.opened, (std::vector<std::string>{"/books/a.kvf", "/books/b.kvf"}));
    DestroyWindow(hwnd);
}

} // namespace
