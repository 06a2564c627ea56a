// The download boundary: the ticket queue, each ticket's download under the progress dialog
// (against the local store, or records scripted by a fake client), the dialog's states and
// buttons, the store's reachability and its web pages.
#include "app/main/RVBoundary.h"

#include "StoreTestSupport.h"
#include "app/main/ContentsDownloadDlg.h"
#include "app/main/StoreClient.h"
#include "platform/Exception.h"
#include "platform/FileApi.h"
#include "platform/TextConv.h"
#include "platform/graphics/Bitmap.h"
#include "platform/window/Dialog.h"
#include "platform/window/Menu.h"
#include "platform/window/MessageBox.h"

#include <algorithm>
#include <atomic>
#include <mutex>

namespace {

using namespace storetest;

// Answers every message box through a function (No by default) and keeps what it saw.
class BoxAnswerer : public CMessageBoxObserver {
public:
    void OnMessageBoxOpened(const MessageBoxInfo& box) override
    {
        texts.push_back(Utf16ToUtf8(box.text));
        types.push_back(box.type);
        // IDNO is also what a box without a No button gets at first, which is why the answer is
        // checked against the buttons below.
        int chosen = answer ? answer(box) : IDNO;
        std::vector<int> buttons = MessageBoxAnswers(box.type);
        // An answer the box does not offer is replaced by its first button. A plain OK box with
        // the default IDNO has only IDOK to offer, so it is closed with IDOK.
        if (std::find(buttons.begin(), buttons.end(), chosen) == buttons.end())
            chosen = buttons.front();
        EndMessageBox(chosen);
    }
    std::vector<std::string> texts;
    std::vector<UINT> types;
    std::function<int(const MessageBoxInfo&)> answer;
};

// What the dialog showed after each load of its controls.
struct SShown {
    // Taken from the dialog object, not from a control. It is -9 if the window is not the download
    // dialog.
    int state;
    // The position of the progress bar, or -1 if the dialog has no bar.
    int percent;
    std::string current;
    std::string total;
    std::string status;
    // Left empty while the code line is hidden, even if the control still holds a text.
    std::string code;
    BOOL codeVisible;
    BOOL okEnabled;
    BOOL cancelEnabled;
};

// What the progress dialog shows now, read from its controls.
SShown Read(HWND hwnd)
{
    DialogInfo info = DescribeDialog(hwnd);
    // A control that is not found reads as an empty text, so a look never fails halfway.
    auto text = [&](UINT id) {
        const DialogControlInfo* control = info.Find(id);
        return control ? Utf16ToUtf8(control->text) : std::string();
    };
    // FromHandlePermanent finds only objects already attached to a window and makes no temporary
    // wrapper, so the cast reaches the very dialog the boundary opened.
    auto* dialog = dynamic_cast<CContentsDownloadDlg*>(CWnd::FromHandlePermanent(hwnd));
    const DialogControlInfo* code = info.Find(IDC_DOWNLOAD_CODE);
    const DialogControlInfo* ok = info.Find(IDOK);
    const DialogControlInfo* cancel = info.Find(IDCANCEL);
    HWND bar = GetDlgItem(hwnd, IDC_DOWNLOAD_PROGRESS);
    // The state comes from the object and the rest from the controls, so a look taken between a
    // record's arrival and the reload of the controls can show a new state beside old texts.
    return SShown{dialog ? dialog->GetState() : -9,
                  bar ? static_cast<int>(SendMessage(bar, PBM_GETPOS, 0, 0)) : -1,
                  text(IDC_DOWNLOAD_CURRENT),
                  text(IDC_DOWNLOAD_TOTAL),
                  text(IDC_DOWNLOAD_STATUS),
                  code && code->visible ? text(IDC_DOWNLOAD_CODE) : std::string(),
                  code && code->visible ? TRUE : FALSE,
                  ok && ok->enabled ? TRUE : FALSE,
                  cancel && cancel->enabled ? TRUE : FALSE};
}

// Compares all fields, because Look drops a look equal to the one before. A field added to the
// structure must be added here too, or changes in it alone would go unrecorded.
bool operator==(const SShown& a, const SShown& b)
{
    return a.state == b.state && a.percent == b.percent && a.current == b.current && a.total == b.total &&
           a.status == b.status && a.code == b.code && a.codeVisible == b.codeVisible && a.okEnabled == b.okEnabled &&
           a.cancelEnabled == b.cancelEnabled;
}

// Watches the progress dialog as a person at the screen would, every few milliseconds: keeps
// each change of what it shows, takes a step of the test's own, and presses OK once it is
// enabled.
class DialogUser : public CDialogObserver {
public:
    // The timer callback is a plain function with no room for an object, so it reaches the watcher
    // through this pointer. Only the watcher built last is reachable.
    static DialogUser*& Current()
    {
        static DialogUser* current = nullptr;
        return current;
    }
    DialogUser() { Current() = this; }
    // A tick that still arrives after the watcher has gone finds null and does nothing.
    ~DialogUser() override { Current() = nullptr; }

    void OnDialogOpened(const DialogInfo& info) override
    {
        // Other dialogs are neither counted nor given a timer.
        if (info.templateId != IDD_CONTENTS_DOWNLOAD)
            return;
        ++shown;
        auto* dialog = dynamic_cast<CContentsDownloadDlg*>(CWnd::FromHandlePermanent(info.hwnd));
        // Runs before the first look, so a test can read or change the dialog before anything has
        // been recorded or pressed.
        if (onShown && dialog)
            onShown(*dialog);
        ::SetTimer(info.hwnd, 77, 5, &DialogUser::Tick);
        // Looks at once, without waiting for the first tick. A download that ended before the
        // dialog opened is thereby recorded in its first state.
        Look(info.hwnd);
    }
    static void Tick(HWND hwnd, UINT, UINT_PTR, DWORD)
    {
        if (Current())
            Current()->Look(hwnd);
    }
    void Look(HWND hwnd)
    {
        SShown now = Read(hwnd);
        // Comes before the check for repeats, so OK is pressed again at each tick while the dialog
        // stays open. It is posted, and so handled by the dialog's own loop after this look has
        // finished.
        if (now.okEnabled)
            PostMessage(hwnd, WM_COMMAND, IDOK, 0);
        // The window is compared too, so the first look at a new dialog is kept even when it
        // equals the last look at the one before.
        if (hwnd == m_looked && !seen.empty() && seen.back() == now)
            return;
        m_looked = hwnd;
        // Recorded before the test's own step runs, so onUpdate already finds this look at the end
        // of the list.
        seen.push_back(now);
        auto* dialog = dynamic_cast<CContentsDownloadDlg*>(CWnd::FromHandlePermanent(hwnd));
        if (onUpdate && dialog)
            onUpdate(*dialog, now);
    }
    int shown = 0;
    std::vector<SShown> seen;
    std::function<void(CContentsDownloadDlg&)> onShown;
    std::function<void(CContentsDownloadDlg&, const SShown&)> onUpdate;

private:
    HWND m_looked = nullptr;
};

// A client whose records a test scripts: during the start of a download, or later from a thread.
class ScriptedClient : public IStoreClient {
public:
    // A std::thread destroyed while still joinable ends the program, so the thread is joined here
    // even if nobody called Fin.
    ~ScriptedClient() override { Fin(); }
    BOOL Init() override
    {
        ++inits;
        return initResult;
    }
    // May be called any number of times: after a join the thread is no longer joinable and the
    // call does nothing.
    void Fin() override
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    void SetCBDownload(RV_DOWNLOAD_CALLBACK callback) override
    {
        std::lock_guard lock(m_mutex);
        m_callback = callback;
    }
    void CancelCBDownload() override
    {
        // Deliver holds the same lock during the callback, so this waits for a delivery under way
        // on another thread. Once it returns, no further record reaches the old callback.
        std::lock_guard lock(m_mutex);
        m_callback = nullptr;
    }
    BOOL ContentDownload(const char*, const char*, const char*) override
    {
        // Counted before the start result is looked at, so refused starts are included.
        ++downloads;
        if (!startResult)
            return FALSE;
        // These records are delivered on the caller's thread before the method returns.
        for (const RV_DOWNLOAD_RECORD& record : during)
            Deliver(record);
        if (!later.empty()) {
            // Joins the thread of the previous download first, because assigning to a std::thread
            // that is still joinable ends the program.
            Fin();
            m_thread = std::thread([this] {
                // The pause gives the dialog time to open and show the first records, so the later
                // ones arrive as changes.
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                // Read from the thread without a lock. A test may change this list only before the
                // start or after Fin has joined the thread.
                for (const RV_DOWNLOAD_RECORD& record : later)
                    Deliver(record);
            });
        }
        return TRUE;
    }
    // Counts the request only. The scripted records still arrive as planned.
    void CancelDownload() override { ++cancels; }
    DWORD GetErrorCode() override { return errorCode; }
    BOOL HttpStatus() override { return reachable; }

    void Deliver(const RV_DOWNLOAD_RECORD& record)
    {
        std::lock_guard lock(m_mutex);
        // With no callback set the record is dropped.
        if (m_callback)
            m_callback(&record);
    }

    BOOL initResult = TRUE;
    BOOL startResult = TRUE;
    BOOL reachable = TRUE;
    DWORD errorCode = 0;
    std::vector<RV_DOWNLOAD_RECORD> during;
    std::vector<RV_DOWNLOAD_RECORD> later;
    // The three counters are atomic, so a test can read them while another thread adds to them.
    std::atomic<int> inits{0};
    std::atomic<int> downloads{0};
    std::atomic<int> cancels{0};

private:
    // Recursive, because the callback runs under the lock: on the same thread it may set or cancel
    // the callback, or deliver again, without blocking itself.
    std::recursive_mutex m_mutex;
    RV_DOWNLOAD_CALLBACK m_callback = nullptr;
    std::thread m_thread;
};

// The total comes before the current book, as in the record. Record(RV_RECORD_PROGRESS, 42, 2, 1)
// is 42 % of the first of two books, and 100, 2, 2 is the end of the whole download.
RV_DOWNLOAD_RECORD Record(BYTE type, WORD percent, WORD total, WORD current)
{
    return RV_DOWNLOAD_RECORD{type, percent, total, current, "題名", "著者", "a.kvx", "http://s/a.kvx"};
}

std::string Text(UINT id)
{
    CString text;
    text.LoadString(id);
    return text.GetString();
}

// Each test runs with the real client against the local server unless it installs a scripted one.
// Message boxes and dialogs are answered by the two observers, so the modal loops end without a
// person.
class RVBoundaryTest : public StoreTest {
protected:
    void SetUp() override
    {
        // The base comes first here and last in TearDown, so its set-up is in place for as long as
        // the observers and the client are installed.
        StoreTest::SetUp();
        InstallExceptionReporter();
        SetMessageBoxObserver(&m_boxes);
        SetDialogObserver(&m_user);
        m_previous = SetStoreClient(&m_client);
    }
    void TearDown() override
    {
        // The client and both observers are members of the fixture, so the global pointers to them
        // are taken back before they are destroyed.
        SetStoreClient(m_previous);
        SetDialogObserver(nullptr);
        SetMessageBoxObserver(nullptr);
        StoreTest::TearDown();
    }

    // Needs no counterpart in the tests: TearDown puts back the client that was there before the
    // fixture, whichever one is installed by then.
    void Install(IStoreClient& client) { SetStoreClient(&client); }

    CStoreClient m_client{SUrlDownloadLimits{15000, 0, 1ull << 30, 500}};
    IStoreClient* m_previous = nullptr;
    BoxAnswerer m_boxes;
    DialogUser m_user;
};

// Runs once with one book and once with three, so that the last book's end is also the first in
// one pass and not in the other.
TEST_F(RVBoundaryTest, DownloadsEachTicketUnderTheDialogUntilItsLastBook)
{
    ServeBook("one.kvx", 300000);
    ServeBook("two.kvx", 200000);
    ServeBook("three.kvx", 100000);
    for (std::vector<std::string> books :
         {std::vector<std::string>{"one.kvx"}, std::vector<std::string>{"one.kvx", "two.kvx", "three.kvx"}}) {
        SCOPED_TRACE(books.size());
        m_user.seen.clear();
        CRVBoundary boundary;
        // Queueing copies the ticket into the download folder at once. The queue, the download and
        // the deletion afterwards all concern that copy.
        boundary.QueueDownloadTicket(Ticket("books.dlkbt", books).c_str());
        ASSERT_EQ(1u, boundary.GetQueue().size());
        std::string copy = Download("books.dlkbt");
        EXPECT_TRUE(Exists(copy));

        // Returns only when the queue has been worked through. The dialog is modal, and the
        // watcher's OK is what ends it.
        EXPECT_TRUE(boundary.ProcessDownloadQueue());
        ASSERT_FALSE(m_user.seen.empty());
        std::string total = std::to_string(books.size());
        // Each update shows the latest record: running until the last book has ended.
        for (const SShown& shown : m_user.seen) {
            // Open before the first record, or before the first record's texts reached the
            // controls (the state is read from the dialog, which the worker changes at once).
            if (shown.state == DOWNLOAD_STATE_NONE || shown.total == "0")
                continue;
            EXPECT_EQ(total, shown.total);
            if (shown.okEnabled) {
                EXPECT_EQ(total, shown.current);
                EXPECT_EQ(Text(5011), shown.status);
                continue;
            }
            // Only the beginning is compared, since a percent such as " 42%" follows the text
            // while a book is running.
            EXPECT_TRUE(shown.status.starts_with(Text(5009))) << shown.status;
        }
        const SShown& last = m_user.seen.back();
        EXPECT_EQ(DOWNLOAD_STATE_DONE, last.state);
        EXPECT_EQ(total, last.current);
        EXPECT_EQ(100, last.percent);
        EXPECT_EQ(Text(5011), last.status);
        EXPECT_TRUE(last.okEnabled);
        EXPECT_FALSE(last.cancelEnabled);
        EXPECT_FALSE(last.codeVisible);
        for (const std::string& book : books) {
            // These sizes must match those served at the top of the test.
            uint64_t size = book == "one.kvx" ? 300000 : book == "two.kvx" ? 200000 : 100000;
            // Compared inside EXPECT_TRUE, so that a failure does not print hundreds of thousands
            // of bytes.
            EXPECT_TRUE(CLocalHttpServer::PatternBody(size) == ReadFile(Download(book))) << book;
            // The .part name belongs to a book still being received and must be gone once the book
            // is complete.
            EXPECT_FALSE(Exists(Download(book + ".part")));
        }
        EXPECT_FALSE(Exists(copy)) << "the ticket copy is deleted";
        EXPECT_TRUE(boundary.GetQueue().empty());
        // With an empty queue there is nothing to do, which FALSE reports, and no dialog opens.
        EXPECT_FALSE(boundary.ProcessDownloadQueue());
        EXPECT_TRUE(m_boxes.texts.empty());
    }
    // Checked after the loop, when both boundaries have been destroyed, so a guard they left
    // behind would show.
    EXPECT_EQ(0, CRV::LiveGuards());
}

// Each ticket's dialog starts afresh: the end of the first ticket does not end the second.
TEST_F(RVBoundaryTest, EachTicketOfARunGetsItsOwnEnd)
{
    ServeBook("a.kvx", 1000);
    ServeBook("b.kvx", 200000, 2);
    CRVBoundary boundary;
    boundary.QueueDownloadTicket(Ticket("first.dlkbt", {"a.kvx"}).c_str());
    boundary.QueueDownloadTicket(Ticket("second.dlkbt", {"b.kvx"}).c_str());
    std::vector<int> openedIn;
    m_user.onShown = [&](CContentsDownloadDlg& dialog) {
        // The state can be changed by the downloading thread while the dialog opens, so it is read
        // under the dialog's lock.
        CSingleLock lock(&dialog.m_lock, TRUE);
        openedIn.push_back(dialog.m_state);
    };
    EXPECT_TRUE(boundary.ProcessDownloadQueue());
    // The function refers to a local list, and the watcher lives longer than this test's
    // variables.
    m_user.onShown = nullptr;
    ASSERT_EQ(2u, openedIn.size());
    // Only the second dialog is checked. The first book is small and may be complete before its
    // own dialog opens.
    EXPECT_NE(DOWNLOAD_STATE_DONE, openedIn[1]);
    EXPECT_TRUE(CLocalHttpServer::PatternBody(200000) == ReadFile(Download("b.kvx")));
    EXPECT_FALSE(Exists(Download("b.kvx.part")));
    EXPECT_FALSE(Exists(Download("second.dlkbt")));
}

TEST_F(RVBoundaryTest, ARunningPercentIsShownWithItsSign)
{
    ScriptedClient client;
    // All three records arrive during the start: 42 % of book one, the end of book one, the end of
    // book two. The last of them is the state the dialog opens with.
    client.during = {Record(RV_RECORD_PROGRESS, 42, 2, 1), Record(RV_RECORD_PROGRESS, 100, 2, 1),
                     Record(RV_RECORD_PROGRESS, 100, 2, 2)};
    Install(client);
    CRVBoundary boundary;
    boundary.QueueDownloadTicket(Ticket("t.dlkbt", {"a.kvx"}).c_str());
    std::vector<std::pair<int, std::string>> states;
    m_user.onShown = [&](CContentsDownloadDlg& dialog) {
        CSingleLock lock(&dialog.m_lock, TRUE);
        states.push_back({dialog.m_state, dialog.m_statusText.GetString()});
    };
    EXPECT_TRUE(boundary.ProcessDownloadQueue());
    // Records that all came during the start are shown when the dialog opens.
    ASSERT_EQ(1u, m_user.seen.size());
    EXPECT_EQ(DOWNLOAD_STATE_DONE, m_user.seen[0].state);

    // A book's 100 % before the last book keeps the download running.
    client.during = {Record(RV_RECORD_PROGRESS, 42, 2, 1)};
    // Sent from the client's thread after its pause, so the dialog first shows the 42 % and then
    // passes the end of book one on its way to the end of book two.
    client.later = {Record(RV_RECORD_PROGRESS, 100, 2, 1), Record(RV_RECORD_PROGRESS, 100, 2, 2)};
    m_user.seen.clear();
    std::vector<std::string> texts;
    m_user.onUpdate = [&](CContentsDownloadDlg&, const SShown& shown) { texts.push_back(shown.status); };
    boundary.QueueDownloadTicket(Ticket("u.dlkbt", {"a.kvx"}).c_str());
    EXPECT_TRUE(boundary.ProcessDownloadQueue());
    ASSERT_FALSE(m_user.seen.empty());
    EXPECT_EQ(DOWNLOAD_STATE_DONE, m_user.seen.back().state);
    // The number of looks depends on timing, so the looks are not counted. What must hold is that
    // no look before the end shows anything but the running state.
    for (const SShown& shown : m_user.seen) {
        if (shown.state != DOWNLOAD_STATE_DONE) {
            EXPECT_EQ(DOWNLOAD_STATE_RUNNING, shown.state);
        }
    }
    EXPECT_EQ(DOWNLOAD_STATE_RUNNING, m_user.seen.front().state) << "the first book's 100 % keeps it running";
    // The first look must show the percent from the start record: the running text, a space, and
    // 42 with its sign.
    EXPECT_EQ(Text(5009) + " 42%", texts.front());
    EXPECT_EQ(0, CRV::LiveGuards());
}

// Cancel asks first: No lets the download go on, Yes ends it with the cancel text, keeps the book
// already finished and leaves nothing of the one under way.
TEST_F(RVBoundaryTest, CancelAsksAndEndsTheDownloadOnYes)
{
    ServeBook("first.kvx", 1000);
    ServeBook("slow.kvx", 300000, 5);
    // No comes first and lets both books finish. Yes then runs on a folder emptied at the end of
    // the first pass.
    for (int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer == IDYES ? "yes" : "no");
        m_user.seen.clear();
        m_boxes.texts.clear();
        m_boxes.types.clear();
        m_boxes.answer = [&](const MessageBoxInfo&) { return answer; };
        bool asked = false;
        m_user.onUpdate = [&](CContentsDownloadDlg& dialog, const SShown& shown) {
            // Waits until the second book has received something. By then the first is complete,
            // and the cancel falls in the middle of the second. The flag keeps later looks from
            // asking again.
            if (!asked && shown.current == "2" && shown.percent > 0) {
                asked = true;
                // Posted, so that the question opens from the dialog's own loop and not from
                // within the watcher's look.
                dialog.PostMessage(WM_COMMAND, IDCANCEL, 0);
            }
        };
        CRVBoundary boundary;
        boundary.QueueDownloadTicket(Ticket("t.dlkbt", {"first.kvx", "slow.kvx"}).c_str());
        EXPECT_TRUE(boundary.ProcessDownloadQueue());
        ASSERT_EQ(1u, m_boxes.texts.size());
        EXPECT_EQ(Text(5010), m_boxes.texts[0]);
        // The second button, No, is the default, so a stray Enter does not end the download.
        EXPECT_EQ(MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2, m_boxes.types[0]);
        const SShown& last = m_user.seen.back();
        EXPECT_TRUE(last.okEnabled);
        // Holds for both answers: cancelling does not take back a book that was already complete.
        EXPECT_TRUE(Exists(Download("first.kvx")));
        EXPECT_FALSE(Exists(Download("slow.kvx.part")));
        if (answer == IDYES) {
            EXPECT_EQ(DOWNLOAD_STATE_FAILED, last.state);
            EXPECT_EQ("downloading book was cancelled by the user.", last.status);
            EXPECT_FALSE(last.codeVisible);
            EXPECT_FALSE(Exists(Download("slow.kvx")));
        } else {
            EXPECT_EQ(DOWNLOAD_STATE_DONE, last.state);
            EXPECT_TRUE(Exists(Download("slow.kvx")));
            // Removed so that its absence in the Yes pass proves that the cancelled book was not
            // kept.
            DeleteFileA(Download("slow.kvx").c_str());
        }
        DeleteFileA(Download("first.kvx").c_str());
    }
}

// Each way a download fails, as the dialog shows it: its text, and the code line only for a
// code other than 0.
TEST_F(RVBoundaryTest, ShowsEachFailureWithItsTextAndCode)
{
    ServeBook("good.kvx", 900000);
    SHttpReply refused;
    refused.status = 404;
    m_server.Serve("/store/books/missing.kvx", refused);
    SHttpReply failing;
    failing.status = 500;
    m_server.Serve("/store/books/failing.kvx", failing);
    SHttpReply stalls;
    stalls.bodyBytes = 10000;
    // The reply announces 10000 bytes and stops after 100, so the client has to give up waiting in
    // the middle of the book.
    stalls.stallAfter = 100;
    m_server.Serve("/store/books/stalls.kvx", stalls);

    std::string network = "A network error occurred. Please confirm you are connceted to the internet and try "
                          "downloading book again.";
    std::string unknown = "An unknown error occurred. Please try downloading book again.";
    struct Case {
        const char* what;
        std::vector<std::string> books;
        std::string text;
        // The whole code line with its number padded to five digits, as in "Code: 00404". Empty
        // means that the line must be hidden.
        std::string code;
        std::function<void()> prepare;
    };
    const Case cases[] = {
        {"404", {"missing.kvx"}, network, "Code: 00404", nullptr},
        {"500", {"failing.kvx"}, network, "Code: 00500", nullptr},
        {"stall", {"stalls.kvx"}, network, "Code: 12002", nullptr},
        {"no connection",
         {"good.kvx"},
         network,
         "Code: 12029",
         [] { SetMachineString("StoreUrl", "http://127.0.0.1:1/"); }},
        {"no store address", {"good.kvx"}, Text(6010), "", [] { SetMachineString("StoreUrl", ""); }},
        {"malformed ticket", {"../good.kvx"}, unknown, "Code: 00013", nullptr},
        {"disk full",
         {"good.kvx"},
         "Hard drive space is insufficient. Please free some space and try downloading "
         "book again.",
         "Code: 00112",
         [this] {
             // Takes the place of the real file writing: it reports no bytes written and fails.
             // ERROR_DISK_FULL is 112, which the dialog shows as 00112.
             m_client.SetFileWriter([](HANDLE, const void*, DWORD, DWORD* written) {
                 *written = 0;
                 // Set directly before the return, so that nothing in between can replace the
                 // error the client will read.
                 SetLastError(ERROR_DISK_FULL);
                 return FALSE;
             });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The address and the writer outlast a row, so both are set back before the row's own
        // preparation changes one of them.
        SetMachineString("StoreUrl", m_server.Url("/store/"));
        m_client.SetFileWriter({});
        if (c.prepare)
            c.prepare();
        m_user.seen.clear();
        CRVBoundary boundary;
        boundary.QueueDownloadTicket(Ticket("t.dlkbt", c.books).c_str());
        EXPECT_TRUE(boundary.ProcessDownloadQueue());
        ASSERT_FALSE(m_user.seen.empty());
        const SShown& last = m_user.seen.back();
        EXPECT_EQ(DOWNLOAD_STATE_FAILED, last.state);
        EXPECT_EQ(c.text, last.status);
        // A hidden code line is also read as an empty text, so visibility and text are checked
        // separately.
        EXPECT_EQ(!c.code.empty(), last.codeVisible != FALSE);
        EXPECT_EQ(c.code, last.code);
        EXPECT_TRUE(last.okEnabled);
        // The ticket copy is deleted after a failure as well, so the same ticket is not tried
        // again by itself.
        EXPECT_FALSE(Exists(Download("t.dlkbt")));
        EXPECT_FALSE(Exists(Download("good.kvx")));
        EXPECT_FALSE(Exists(Download("good.kvx.part")));
    }
}

// Goes through the queue's rules one by one: repeats, files that are no tickets, a copy lost
// before its turn, a source that cannot be copied, and a ticket that already lies in the download
// folder.
TEST_F(RVBoundaryTest, QueueTakesEachTicketOnceAndOnlyTickets)
{
    ServeBook("a.kvx", 100);
    ServeBook("b.kvx", 100);
    CRVBoundary boundary;
    std::string first = Ticket("first.dlkbt", {"a.kvx"});
    boundary.QueueDownloadTicket(first.c_str());
    boundary.QueueDownloadTicket(first.c_str());
    WriteFile(m_folder.File("tickets/book.kvf"), "not a ticket");
    // A file with another ending is passed over in silence: no exception, no entry and no copy.
    boundary.QueueDownloadTicket(m_folder.File("tickets/book.kvf").c_str());
    ASSERT_EQ(1u, boundary.GetQueue().size());
    // The entry is the path of the copy, not of the source that was handed in.
    EXPECT_EQ(Download("first.dlkbt"), boundary.GetQueue().front().GetString());
    EXPECT_FALSE(Exists(Download("book.kvf")));

    // A copy gone before its turn is reported and dropped; the next one runs. A copy that is
    // read-only is still deleted after its download.
    boundary.QueueDownloadTicket(Ticket("second.dlkbt", {"b.kvx"}).c_str());
    // The first entry loses its file and the second stays whole, so the run must get past the loss
    // to reach the second.
    DeleteFileA(Download("first.dlkbt").c_str());
    SetFileAttributesA(Download("second.dlkbt").c_str(), FILE_ATTRIBUTE_READONLY);
    EXPECT_TRUE(boundary.ProcessDownloadQueue());
    ASSERT_EQ(1u, m_boxes.texts.size());
    EXPECT_EQ(Text(6008), m_boxes.texts[0]);
    EXPECT_EQ(MB_ICONEXCLAMATION, m_boxes.types[0] & MB_ICONMASK);
    EXPECT_FALSE(Exists(Download("a.kvx")));
    EXPECT_TRUE(Exists(Download("b.kvx")));
    EXPECT_FALSE(Exists(Download("second.dlkbt")));
    EXPECT_TRUE(boundary.GetQueue().empty());

    // A copy that fails names the source and its error.
    std::string vanished = m_folder.File("tickets/vanished.dlkbt");
    try {
        boundary.QueueDownloadTicket(vanished.c_str());
        // Without this the test would pass if the call simply returned.
        ADD_FAILURE() << "no exception";
    } catch (CFileException* failure) {
        EXPECT_EQ(static_cast<LONG>(ERROR_FILE_NOT_FOUND), failure->m_lOsError);
        // The exception names the source that was asked for, not the copy that was to be made.
        EXPECT_EQ(vanished, failure->m_strFileName.GetString());
        // MFC exceptions are thrown as pointers, and whoever catches one must release it with
        // Delete.
        failure->Delete();
    }
    EXPECT_TRUE(boundary.GetQueue().empty());

    // A ticket already in the download folder is queued where it is, not copied onto itself.
    std::string inPlace = Download("here.dlkbt");
    WriteFile(inPlace, TicketText({{"books/a.kvx", "a.kvx", "T", "A"}}));
    boundary.QueueDownloadTicket(inPlace.c_str());
    ASSERT_EQ(1u, boundary.GetQueue().size());
    // The content is compared because copying a file onto itself could have emptied it.
    EXPECT_EQ(TicketText({{"books/a.kvx", "a.kvx", "T", "A"}}), ReadFile(inPlace));
}

// Records scripted by a client: an end that came while the download started, one from another
// thread later, and a start that fails without any record.
TEST_F(RVBoundaryTest, TheDialogEndsWhateverWayTheEndArrives)
{
    ScriptedClient client;
    Install(client);
    struct Case {
        const char* what;
        std::vector<RV_DOWNLOAD_RECORD> during;
        std::vector<RV_DOWNLOAD_RECORD> later;
        // What the client's ContentDownload returns. FALSE stands for a start that fails, after
        // which no record comes.
        BOOL starts;
        int state;
        std::string text;
    };
    const Case cases[] = {
        {"end during the start", {Record(RV_RECORD_PROGRESS, 100, 1, 1)}, {}, TRUE, DOWNLOAD_STATE_DONE, Text(5011)},
        {"end from a thread",
         {Record(RV_RECORD_PROGRESS, 0, 1, 1)},
         {Record(RV_RECORD_PROGRESS, 50, 1, 1), Record(RV_RECORD_NETWORK, 50, 1, 1)},
         TRUE,
         DOWNLOAD_STATE_FAILED,
         "A network error occurred. Please confirm you are connceted to the internet and try downloading book again."},
        {"start that fails",
         {},
         {},
         FALSE,
         DOWNLOAD_STATE_FAILED,
         "An unknown error occurred. Please try downloading book again."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        client.during = c.during;
        client.later = c.later;
        client.startResult = c.starts;
        // The value is 65578, which has a bit above the low 16. Shown whole it would also fill
        // five digits, so 00042 proves that the upper part was cut off.
        client.errorCode = 0x10000 | 42;
        m_user.seen.clear();
        CRVBoundary boundary;
        boundary.QueueDownloadTicket(Ticket("t.dlkbt", {"a.kvx"}).c_str());
        EXPECT_TRUE(boundary.ProcessDownloadQueue());
        ASSERT_FALSE(m_user.seen.empty());
        EXPECT_EQ(c.state, m_user.seen.back().state);
        EXPECT_EQ(c.text, m_user.seen.back().status);
        // Made a std::string so that the texts are compared and not the addresses of two literals.
        if (c.what == std::string("end from a thread")) {
            // The low 16 bits of the client's code, with five digits.
            EXPECT_EQ("Code: 00042", m_user.seen.back().code);
        }
        // Joins the delivering thread before the next row replaces the lists it reads.
        client.Fin();
    }
}

// The close box: in the running states it asks like Cancel, after the end it acts as OK.
TEST_F(RVBoundaryTest, CloseBoxActsByState)
{
    for (int state : {DOWNLOAD_STATE_NONE, DOWNLOAD_STATE_RUNNING, DOWNLOAD_STATE_DONE, DOWNLOAD_STATE_FAILED}) {
        SCOPED_TRACE(state);
        m_boxes.texts.clear();
        CContentsDownloadDlg dialog(nullptr);
        {
            // The state is set under the dialog's lock as a record would change it, but before
            // DoModal, so the dialog opens already in that state.
            CSingleLock lock(&dialog.m_lock, TRUE);
            dialog.m_state = state;
        }
        // This is the message a click on the close box of the title bar produces. It is posted and
        // so handled once the dialog's loop runs.
        m_user.onShown = [](CContentsDownloadDlg& shown) { shown.PostMessage(WM_SYSCOMMAND, SC_CLOSE, 0); };
        // No to the question; then the download ends, as the client would report it.
        m_boxes.answer = [&](const MessageBoxInfo&) {
            {
                // The inner block gives the lock back before OK is posted and the answer returned,
                // so the dialog can take it when it handles them.
                CSingleLock lock(&dialog.m_lock, TRUE);
                dialog.m_state = DOWNLOAD_STATE_FAILED;
            }
            // Waits in the queue until the question has closed, then ends the dialog. Without it,
            // after No, the dialog would depend on the watcher to close it.
            dialog.PostMessage(WM_COMMAND, IDOK, 0);
            return IDNO;
        };
        INT_PTR result = dialog.DoModal();
        // Only these two states ask. Their result is the failed state set inside the answer, while
        // a dialog that opened in an ended state returns that state without a question.
        bool running = state == DOWNLOAD_STATE_NONE || state == DOWNLOAD_STATE_RUNNING;
        EXPECT_EQ(running ? 1u : 0u, m_boxes.texts.size());
        EXPECT_EQ(running ? DOWNLOAD_STATE_FAILED : state, result);
    }
    m_user.onShown = nullptr;
}

TEST_F(RVBoundaryTest, AClientThatCannotStartIsReportedOnceAndItsTicketsWait)
{
    ScriptedClient client;
    client.initResult = FALSE;
    // Not delivered while the client cannot start. It lets the downloads in the second half end at
    // once.
    client.during = {Record(RV_RECORD_PROGRESS, 100, 1, 1)};
    Install(client);
    CRVBoundary boundary;
    boundary.QueueDownloadTicket(Ticket("first.dlkbt", {"a.kvx"}).c_str());

    // The idle handler reports what the queue throws.
    auto idle = [&] {
        // Turns the three outcomes into numbers: 1 when the queue was run, 0 when there was
        // nothing to do, -1 when it threw.
        try {
            return boundary.ProcessDownloadQueue() ? 1 : 0;
        } catch (CException* failure) {
            failure->Delete();
            return -1;
        }
    };
    EXPECT_EQ(-1, idle());
    // The ticket is still queued, yet this call neither throws nor tries the client again, as the
    // count of one Init confirms.
    EXPECT_EQ(0, idle());
    EXPECT_EQ(0, idle());
    EXPECT_EQ(1, client.inits.load());
    EXPECT_EQ(0, CRV::LiveGuards());
    EXPECT_EQ(1u, boundary.GetQueue().size());

    client.initResult = TRUE;
    // A newly queued ticket is what makes the boundary try the client again, and that run takes
    // the waiting ticket too. Hence two downloads from one call.
    boundary.QueueDownloadTicket(Ticket("second.dlkbt", {"a.kvx"}).c_str());
    EXPECT_EQ(1, idle());
    EXPECT_EQ(2, client.downloads.load());
    EXPECT_TRUE(boundary.GetQueue().empty());
}

// The state an update handler gives the command; false when the boundary has none.
bool Update(CRVBoundary& boundary, UINT id, BOOL* enable)
{
    CTestCmdUI ui;
    ui.m_nID = id;
    // Starts from the caller's value, so a handler that leaves the state alone can be told from
    // one that sets it.
    ui.m_bEnabled = *enable;
    // Without a handler the caller's value stays as it was.
    if (!boundary.OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &ui, nullptr))
        return false;
    *enable = ui.m_bEnabled;
    return true;
}

// Sends the id as a menu command. The result says only whether the boundary has a handler, not
// whether the action succeeded.
BOOL Command(CRVBoundary& boundary, UINT id) { return boundary.OnCmdMsg(id, CN_COMMAND, nullptr, nullptr); }

// Uses one boundary against a server that answers and another against one that stays silent. In
// both, the question must return without waiting for the network.
TEST_F(RVBoundaryTest, ReachabilityIsAnsweredAtOnceFromOneProbe)
{
    m_server.Serve("/store/", SHttpReply{});
    {
        CRVBoundary boundary;
        // Starts as TRUE, so the FALSE below must have been set by the handler.
        BOOL enable = TRUE;
        EXPECT_TRUE(Update(boundary, ID_STORE_ENTRANCE, &enable));
        EXPECT_FALSE(enable) << "unknown before any answer";
        EXPECT_EQ(0, boundary.IsStoreReachable(1000));
        // Waits until the probe has reached the server, then until its answer has reached the
        // boundary. The first calls return before either has happened.
        ASSERT_TRUE(WaitFor([&] { return m_server.Requests("/store/") == 1; }));
        ASSERT_TRUE(WaitFor([&] { return boundary.IsStoreReachable(1000) == 1; }, std::chrono::seconds(5)));
        EXPECT_TRUE(Update(boundary, ID_STORE_ENTRANCE, &enable));
        EXPECT_TRUE(enable);
        // The waiting above asked again and again, and the server still saw a single request.
        EXPECT_EQ(1, m_server.Requests("/store/"));
        for (UINT always : {ID_STORE_TOP, ID_SUPPORT_SITE}) {
            // Starts as FALSE here, so that TRUE afterwards shows the handler enabled the command.
            enable = FALSE;
            EXPECT_TRUE(Update(boundary, always, &enable));
            EXPECT_TRUE(enable);
        }
    }
    SHttpReply silent;
    // The server takes the request but sends nothing back, not even headers.
    silent.stallBeforeHeaders = true;
    m_server.Serve("/store/", silent);
    {
        CRVBoundary boundary;
        auto started = std::chrono::steady_clock::now();
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(0, boundary.IsStoreReachable(1000));
        BOOL enable = TRUE;
        Update(boundary, ID_STORE_ENTRANCE, &enable);
        EXPECT_FALSE(enable);
        // Four questions together must stay under half a second although no answer comes, so none
        // of them waits for the probe.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(500));
    }
    // The second boundary was destroyed with its probe unanswered, and even then no guard may be
    // left.
    EXPECT_EQ(0, CRV::LiveGuards());
}

// The opener is a plain function pointer, so the recorded addresses and the result to return have
// to be globals.
std::vector<std::string> g_opened;
BOOL g_openerResult = TRUE;
BOOL RecordOpened(const char* url)
{
    g_opened.push_back(url);
    return g_openerResult;
}

TEST_F(RVBoundaryTest, StorePagesOpenTheirAddressOrSayWhyNot)
{
    PFNOPENURLINBROWSER previous = SetStorePageOpener(&RecordOpened);
    SetMachineString("ServiceTopUrl", "https://store.example/top");
    SetMachineString("ServiceRegistrationUrl", "");
    CRVBoundary boundary;
    // The list is global, so it is emptied before anything is counted.
    g_opened.clear();

    EXPECT_TRUE(Command(boundary, ID_STORE_TOP));
    EXPECT_EQ(std::vector<std::string>{"https://store.example/top"}, g_opened);
    EXPECT_TRUE(m_boxes.texts.empty());

    EXPECT_TRUE(Command(boundary, ID_STORE_ENTRANCE));
    EXPECT_TRUE(Command(boundary, ID_SUPPORT_SITE));
    ASSERT_EQ(2u, m_boxes.texts.size());
    EXPECT_EQ(Text(6010), m_boxes.texts[0]);
    EXPECT_EQ(MB_ICONSTOP, m_boxes.types[0] & MB_ICONMASK);
    // Neither of the two refused commands called the opener. The one entry is still that of the
    // first command.
    EXPECT_EQ(1u, g_opened.size());

    // The address is present but the browser cannot be started. That gives 6013 with the warning
    // icon, where a page without an address gives 6010 with the stop icon.
    g_openerResult = FALSE;
    EXPECT_TRUE(Command(boundary, ID_STORE_TOP));
    // Set back at once, before an ASSERT could leave the test with the global still FALSE.
    g_openerResult = TRUE;
    ASSERT_EQ(3u, m_boxes.texts.size());
    EXPECT_EQ(Text(6013), m_boxes.texts[2]);
    EXPECT_EQ(MB_ICONEXCLAMATION, m_boxes.types[2] & MB_ICONMASK);

    EXPECT_FALSE(Command(boundary, IDCANCEL)) << "no download to cancel";
    SetStorePageOpener(previous);
}

TEST(FormatStoreErrorTest, NamesTheOperationInEachText)
{
    // Status 3 has no text of its own and gets the same one as 11. The text for 9 does not mention
    // the operation.
    const std::pair<DWORD, const char*> cases[] = {
        {5, "A network error occurred. Please confirm you are connceted to the internet and try downloading book "
            "again."},
        {7, "Hard drive space is insufficient. Please free some space and try downloading book again."},
        {9, "Settings data has been damaged or deleted. Please re-install Quillo for Windows."},
        {10, "downloading book was cancelled by the user."},
        {11, "An unknown error occurred. Please try downloading book again."},
        {3, "An unknown error occurred. Please try downloading book again."},
    };
    for (const auto& [status, text] : cases)
        EXPECT_EQ(std::string(text), FormatStoreError(status, STORE_OPERATION_DOWNLOAD).GetString()) << status;
}

// Pictures of the dialog while a book comes in and after a refused one, to look at.
TEST_F(RVBoundaryTest, PicturesOfTheDialog)
{
    ScriptedClient client;
    // Both records carry 42 % of the second of three books and differ in their type alone. The
    // first arrives during the start, the second from the client's thread after its pause.
    RV_DOWNLOAD_RECORD running = Record(RV_RECORD_PROGRESS, 42, 3, 2);
    RV_DOWNLOAD_RECORD refused = Record(RV_RECORD_NETWORK, 42, 3, 2);
    client.during = {running};
    client.later = {refused};
    client.errorCode = 404;
    Install(client);
    std::vector<std::string> written;
    m_user.onUpdate = [&](CContentsDownloadDlg& dialog, const SShown& shown) {
        // The OK button is asked first because the refused look also has 42 percent and would
        // otherwise be taken for the running one. Looks that match neither get no picture.
        const char* name = shown.okEnabled       ? "download-dialog-error.png"
                           : shown.percent == 42 ? "download-dialog-running.png"
                                                 : nullptr;
        // A busy machine may show a look twice (another field changed between two looks): one
        // picture of each.
        if (!name ||
            std::find(written.begin(), written.end(), std::string(KVF_TEST_OUTPUT_DIR) + "/" + name) != written.end())
            return;
        std::unique_ptr<gfx::Bitmap> picture = CaptureWindowPicture(dialog.m_hWnd);
        // A failed ASSERT leaves only this function. The path is then not added, and the count of
        // two at the end fails as well.
        ASSERT_NE(nullptr, picture);
        std::string path = std::string(KVF_TEST_OUTPUT_DIR) + "/" + name;
        EXPECT_EQ(gfx::Status::Ok, picture->SavePng(path)) << path;
        written.push_back(path);
    };
    CRVBoundary boundary;
    boundary.QueueDownloadTicket(Ticket("t.dlkbt", {"a.kvx"}).c_str());
    EXPECT_TRUE(boundary.ProcessDownloadQueue());
    // One picture of each kind. A run in which the dialog skipped the running or the refused look
    // would give fewer.
    EXPECT_EQ(2u, written.size());
    client.Fin();
}

} // namespace
