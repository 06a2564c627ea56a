// The toolkit's application and the pump that serves the thread's message queue from its loop:
// posted messages, queue timers, the idle hook, the program's loop and the modal loops.
#include "platform/window/WindowQt.h"

#include "platform/Exception.h"
#include "platform/Sync.h"
#include "platform/window/MessageBox.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <atomic>

namespace winqt {

namespace {

// One UI thread: everything below is touched on it only, except the pump's pending flag.
PFNIDLE g_idle = nullptr;
// The function gets its context and the number of idle calls since the last activity; it returns
// true to be called again.
struct ModalIdle {
    bool (*idle)(void*, LONG);
    void* context;
};
// Works as a stack: only the innermost entry is called, and while there is one the program's own
// idle hook rests.
std::vector<ModalIdle> g_modalIdles;

// QApplication keeps references to the argument count and array, so both must outlive it and
// cannot be locals.
int g_argc = 1;
char g_arg0[] = "lectoria";
char* g_argvDefault[] = {g_arg0, nullptr};
char** g_argv = g_argvDefault;
QApplication* g_app = nullptr;
// True only when the application was created here; one that already existed is never deleted.
bool g_ownApp = false;

const QEvent::Type kPumpEvent = static_cast<QEvent::Type>(QEvent::User + 0x4B56);

// Serves the thread's message queue from the toolkit's loop: woken by the queue's hook when a
// message arrives from any thread, and by a timer when the next queue timer is due.
class Pump : public QObject {
public:
    Pump()
    {
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { Run(); });
    }
    // May be called from any thread. The exchange lets only the first caller post an event, so a
    // burst of messages costs one event and not one each.
    void Wake()
    {
        if (!m_pending.exchange(true))
            QCoreApplication::postEvent(this, new QEvent(kPumpEvent));
    }
    void Run()
    {
        // Cleared before the queue is read: a message arriving during the loop then posts a new
        // event. Clearing it afterwards could lose that wake-up.
        m_pending = false;
        MSG msg;
        // The limit keeps a steady stream of messages from starving the toolkit's own events.
        for (int n = 0; n < 512; ++n) {
            if (!PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
                ArmTimer();
                return;
            }
            // A quit is not dispatched. It is recorded for the modal loops and ends the toolkit's
            // loop, while the rest of the queue is still served.
            if (msg.message == WM_QUIT) {
                m_quitCode = static_cast<int>(msg.wParam);
                m_quit = true;
                QCoreApplication::exit(m_quitCode);
                continue;
            }
            m_idleCount = 0;
            m_idleArmed = true;
            // A message that the pre-translate hook takes is neither translated nor dispatched.
            if (g_preTranslate == nullptr || !g_preTranslate(&msg)) {
                TranslateMessage(&msg);
                DispatchMessage(&msg);
            }
        }
        Wake(); // more is waiting: let the toolkit's own events in first
    }
    void ArmTimer()
    {
        DWORD delay = GetQueueTimerDelay();
        // INFINITE means that no queue timer is set. Longer delays are capped, since the toolkit
        // takes an int and a larger value would turn negative.
        if (delay == INFINITE)
            m_timer.stop();
        else
            m_timer.start(static_cast<int>(std::min<DWORD>(delay, 0x7FFFFFFF)));
    }
    void Idle()
    {
        // Runs each time the toolkit is about to wait. The hook is called with 0, 1, 2 and so on
        // until it returns false, and then rests until a message or input arms it again.
        if (!m_idleArmed)
            return;
        if (!g_modalIdles.empty()) {
            // Copied, because the callback may push or pop entries and so move the vector's
            // storage.
            ModalIdle top = g_modalIdles.back();
            m_idleArmed = top.idle(top.context, m_idleCount++);
        } else if (g_idle != nullptr) {
            m_idleArmed = g_idle(m_idleCount++);
        }
    }
    void NoteInput()
    {
        m_idleCount = 0;
        m_idleArmed = true;
    }

    bool m_quit = false;
    int m_quitCode = 0;

protected:
    bool event(QEvent* e) override
    {
        if (e->type() == kPumpEvent) {
            Run();
            return true;
        }
        return QObject::event(e);
    }

private:
    // Atomic because Wake sets it on the posting thread while Run clears it on the UI thread.
    std::atomic<bool> m_pending{false};
    QTimer m_timer;
    LONG m_idleCount = 0;
    bool m_idleArmed = true;
};

Pump* g_pump = nullptr;
int g_execDepth = 0;

} // namespace

void NoteInputForIdle()
{
    if (g_pump != nullptr)
        g_pump->NoteInput();
}

void PushModalIdle(bool (*idle)(void*, LONG), void* context)
{
    g_modalIdles.push_back(ModalIdle{idle, context});
    // Arms idle again from 0, so the new entry gets its first call even if the previous hook had
    // finished.
    NoteInputForIdle();
}

void PopModalIdle()
{
    if (!g_modalIdles.empty())
        g_modalIdles.pop_back();
    NoteInputForIdle();
}

bool QuitTaken() { return g_pump != nullptr && g_pump->m_quit; }

void EnsureApplication()
{
    // The pump doubles as the mark that setup is done, so later calls return at once.
    if (g_pump != nullptr)
        return;
    if (QApplication::instance() == nullptr) {
        g_app = new QApplication(g_argc, g_argv);
        g_ownApp = true;
    } else {
        g_app = qobject_cast<QApplication*>(QApplication::instance());
    }
    g_pump = new Pump;
    InstallExceptionReporter();
    Pump* pump = g_pump;
    // The hook holds a bare pointer to the pump; ShutdownWindowLayer must remove it before the
    // pump is deleted.
    SetMessageQueueWakeHook([pump] { pump->Wake(); });
    // With the pump as context object, these connections end when it is deleted.
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, g_pump,
                     [pump] { pump->Idle(); });
    QObject::connect(g_app, &QGuiApplication::applicationStateChanged, g_pump,
                     [](Qt::ApplicationState state) { SendActivateApp(state == Qt::ApplicationActive); });
    // Messages posted before the hook was installed woke nobody, so the queue is looked at once
    // now.
    pump->Wake();
}

} // namespace winqt

using namespace winqt;

void SetIdleHook(PFNIDLE hook) { g_idle = hook; }

// The condition is asked before each wait, so a loop that is already done never blocks. Outside
// RunEventLoop a quit does not end it; only the condition does.
void RunModalLoop(bool (*done)(void* context), void* context)
{
    EnsureApplication();
    while (!done(context)) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // A quit taken from the queue ends the modal loops inside the program's loop too.
        if (g_pump != nullptr && g_pump->m_quit && g_execDepth > 0)
            break;
    }
}

int RunEventLoop()
{
    EnsureApplication();
    // A quit left from an earlier run must not end the modal loops of this one. The flag is
    // cleared again afterwards, while the code stays for the return value.
    g_pump->m_quit = false;
    g_pump->Wake();
    ++g_execDepth;
    QApplication::exec();
    --g_execDepth;
    g_pump->m_quit = false;
    return g_pump->m_quitCode;
}

void PumpWindowEvents()
{
    // Never waits. The toolkit's events go first because they can post messages to the queue, and
    // again last because serving the queue can cause new ones.
    EnsureApplication();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    g_pump->Run();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void InitWindowLayer(int argc, char** argv)
{
    // Works only before the application exists; later calls are ignored. The array is kept by
    // pointer and must stay alive.
    if (g_pump != nullptr || argc <= 0 || argv == nullptr)
        return;
    g_argc = argc;
    g_argv = argv;
}

void ShutdownWindowLayer()
{
    if (g_pump == nullptr)
        return;
    // The order matters: windows go while the pump and the application still exist, then the hook
    // that points at the pump, then pending deferred deletions, which no loop would run any more,
    // then the pump, and the application last.
    DestroyTopLevelWindows();
    SetMessageQueueWakeHook({});
    AfxSetExceptionReporter(nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete g_pump;
    g_pump = nullptr;
    if (g_ownApp) {
        delete g_app;
        g_ownApp = false;
    }
    g_app = nullptr;
    ForgetWindowClasses();
}
