// The progress dialog offscreen with a scripted worker: the worker held until the first idle
// moment, the size and centring, the counter after the 400 ms timer, Cancel (flag, title, grey
// button, busy cursor, still open), the end only by the worker with the last count shown, and
// a refresh without Cancel that Esc, the close box and Enter do not end. With KVF_PICTURE_DIR
// set, the states are written there as progress-*.png.
#include "shelfui/MessageDlg.h"

#include "shelfui/tests/UiCall.h"

#include "platform/Clock.h"
#include "platform/Interlocked.h"
#include "platform/TextConv.h"
#include "platform/graphics/Bitmap.h"
#include "platform/window/Layered.h"
#include "platform/window/Window.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

// The screen with the dialog over the bookshelf, and the dialog with its frame and title.
void SaveScreen(HWND dialog, const char* name)
{
    if (const char* folder = std::getenv("KVF_PICTURE_DIR")) {
        auto screen = CaptureScreenPicture();
        auto window = CaptureWindowPicture(dialog);
        ASSERT_NE(nullptr, screen);
        ASSERT_NE(nullptr, window);
        screen->SavePng(std::string(folder) + "/progress-" + name + ".png");
        window->SavePng(std::string(folder) + "/progress-" + name + "-dialog.png");
    }
}

std::string TitleOf(HWND hwnd)
{
    char16_t text[256] = {};
    ::GetWindowText(hwnd, text, 256);
    return Utf16ToUtf8(text);
}

// A worker whose body is the test's script; it says when it started.
struct Worker {
    std::function<void(CMessageDlg&)> script;
    CMessageDlg* dialog = nullptr;
    std::atomic<bool> started{false};
    Clock::time_point donePosted;

    static UINT Proc(LPVOID parameter)
    {
        auto* self = static_cast<Worker*>(parameter);
        self->started = true;
        self->script(*self->dialog);
        self->donePosted = Clock::now();
        self->dialog->PostDone();
        return 0;
    }
};

class MessageDlgTest : public testing::Test {
protected:
    // Runs the dialog of the kind modally over the bookshelf with the script as its worker.
    INT_PTR Run(const char* caption, int kind, std::function<void(CMessageDlg&)> script)
    {
        m_worker.script = std::move(script);
        CWinThread* thread = AfxBeginThread(&Worker::Proc, &m_worker, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
        EXPECT_NE(nullptr, thread);
        thread->m_bAutoDelete = FALSE;
        CMessageDlg dialog(caption, nullptr, thread, &m_continue, kind, &m_app.m_main, kind == PROGRESS_REFRESH);
        m_worker.dialog = &dialog;
        m_dialog = &dialog;
        const INT_PTR result = dialog.DoModal();
        m_ended = Clock::now();
        WaitForSingleObject(thread->m_hThread, INFINITE);
        delete thread;
        m_dialog = nullptr;
        return result;
    }

    CShelfTestApp m_app{100, 100, 800, 600};
    CUiCaller m_ui;
    Worker m_worker;
    CMessageDlg* m_dialog = nullptr;
    int m_continue = 1;
    Clock::time_point m_ended;
};

} // namespace

TEST_F(MessageDlgTest, ACopyCountsCancelsAndEndsOnlyWhenTheWorkerIsDone)
{
    HWND hwnd = nullptr;
    const INT_PTR result = Run("書籍をコピーしています・・・・・", PROGRESS_COPY, [&](CMessageDlg& dialog) {
        hwnd = dialog.m_hWnd;
        dialog.SetTotals(12000, 12);
        for (int i = 0; i < 3; ++i) {
            dialog.SetCurrentSize(1000);
            dialog.StepItem();
        }
        dialog.SetCurrentSize(1000);
        m_ui.Run([&] {
            // Size and place: the kind's client size and the frame, centred on the bookshelf.
            RECT rect;
            ::GetWindowRect(hwnd, &rect);
            EXPECT_EQ(320, rect.right - rect.left);
            EXPECT_EQ(156, rect.bottom - rect.top);
            EXPECT_EQ(100 + (800 - 320) / 2, rect.left);
            EXPECT_EQ(100 + (600 - 156) / 2, rect.top);
            EXPECT_EQ("書籍をコピーしています・・・・・", TitleOf(hwnd));
            EXPECT_TRUE(::IsWindowVisible(::GetDlgItem(hwnd, CMessageDlg::IDC_PROGRESS_TEXT)));
            EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(hwnd, CMessageDlg::IDC_PLEASE_WAIT)));
            EXPECT_TRUE(::SendMessage(::GetDlgItem(hwnd, CMessageDlg::IDC_ANIMATION), ACM_ISPLAYING, 0, 0));
        });
        // The timer has made the text by now.
        Sleep(600);
        m_ui.Run([&] {
            EXPECT_EQ(u"転送済み  3/12, 転送率  25%",
                      CWnd::FromHandle(hwnd)->GetDlgItemText(CMessageDlg::IDC_PROGRESS_TEXT));
            SaveScreen(hwnd, "copy-half");
            // Cancel clears the flag; the dialog stays until the worker has seen it.
            EXPECT_TRUE(DialogClick(hwnd, IDCANCEL));
            EXPECT_EQ(0, m_continue);
            EXPECT_EQ(CMessageDlg::kCancellingTitle, TitleOf(hwnd));
            EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(hwnd, IDCANCEL)));
            ::SendMessage(hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd), 0);
            EXPECT_EQ(LoadCursor(nullptr, IDC_WAIT), GetCursor());
            EXPECT_EQ(hwnd, GetCapture());
            // Esc and Enter do not end it either.
            ::SendMessage(hwnd, WM_COMMAND, IDCANCEL, 0);
            ::SendMessage(hwnd, WM_COMMAND, IDOK, 0);
            SaveScreen(hwnd, "copy-cancelling");
        });
        EXPECT_TRUE(::IsWindow(hwnd));
        EXPECT_FALSE(ContinueFlagSet(&m_continue));
        dialog.StepItem();
    });
    EXPECT_EQ(IDOK, result);
    // The last count stood a quarter of a second.
    EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(m_ended - m_worker.donePosted).count(), 250);
    EXPECT_FALSE(::IsWindow(hwnd));
}

TEST_F(MessageDlgTest, TheWorkerWaitsForTheFirstIdleMoment)
{
    bool startedAtOpen = true;
    class Seen : public CDialogObserver {
    public:
        void OnDialogOpened(const DialogInfo&) override { code(); }
        std::function<void()> code;
    } seen;
    seen.code = [&] { startedAtOpen = m_worker.started.load(); };
    SetDialogObserver(&seen);
    EXPECT_EQ(IDOK, Run("書籍を移動しています・・・・・", PROGRESS_MOVE, [](CMessageDlg&) {}));
    SetDialogObserver(nullptr);
    EXPECT_FALSE(startedAtOpen);
    EXPECT_TRUE(m_worker.started);
}

TEST_F(MessageDlgTest, ADeleteOfBooksWithoutBytesNeverShowsTheCounter)
{
    EXPECT_EQ(IDOK, Run("書籍または分類を削除しています・・・・・", PROGRESS_DELETE, [&](CMessageDlg& dialog) {
                  dialog.SetTotals(0, 3);
                  for (int i = 0; i < 3; ++i)
                      dialog.StepItem();
                  Sleep(500);
                  m_ui.Run([&] {
                      EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(dialog.m_hWnd, CMessageDlg::IDC_PROGRESS_TEXT)));
                  });
              }));
}

TEST_F(MessageDlgTest, ARefreshHasNoCancelAndOnlyTheWorkerEndsIt)
{
    EXPECT_EQ(IDOK, Run("書籍一覧を更新中・・・", PROGRESS_REFRESH, [&](CMessageDlg& dialog) {
                  HWND hwnd = dialog.m_hWnd;
                  Sleep(450);
                  m_ui.Run([&] {
                      RECT rect;
                      ::GetWindowRect(hwnd, &rect);
                      EXPECT_EQ(190, rect.right - rect.left);
                      EXPECT_EQ(106, rect.bottom - rect.top);
                      EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(hwnd, IDCANCEL)));
                      EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(hwnd, CMessageDlg::IDC_PROGRESS_TEXT)));
                      HWND wait = ::GetDlgItem(hwnd, CMessageDlg::IDC_PLEASE_WAIT);
                      EXPECT_TRUE(::IsWindowVisible(wait));
                      RECT client, text;
                      ::GetClientRect(hwnd, &client);
                      ::GetWindowRect(wait, &text);
                      POINT corner{text.left, text.top};
                      ::ScreenToClient(hwnd, &corner);
                      EXPECT_NEAR((client.right - (text.right - text.left)) / 2, corner.x, 1);
                      EXPECT_NEAR((client.bottom - (text.bottom - text.top)) / 2, corner.y, 1);
                      EXPECT_EQ(hwnd, GetCapture());
                      // Esc, the close box and Enter change nothing.
                      ::SendMessage(hwnd, WM_COMMAND, IDCANCEL, 0);
                      ::SendMessage(hwnd, WM_CLOSE, 0, 0);
                      ::SendMessage(hwnd, WM_COMMAND, IDOK, 0);
                      EXPECT_EQ(1, m_continue);
                      EXPECT_EQ("書籍一覧を更新中・・・", TitleOf(hwnd));
                      SaveScreen(hwnd, "refresh");
                  });
                  EXPECT_TRUE(::IsWindow(hwnd));
              }));
}
