// Message boxes on Qt's QMessageBox, or answered by the layer's observer.
#include "platform/window/MessageBox.h"

#include "platform/CString.h"
#include "platform/Exception.h"
#include "platform/TextConv.h"
#include "platform/window/WinApp.h"
#include "platform/window/WindowQt.h"

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include <algorithm>
#include <vector>

namespace {

CMessageBoxObserver* g_observer = nullptr;

struct OpenBox {
    UINT type;
    int answer = 0;
    QPointer<QMessageBox> shown;
};
std::vector<OpenBox*> g_open; // innermost last

QString ToQString(const std::u16string& text)
{
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

const char16_t* ButtonText(int answer)
{
    switch (answer) {
    case IDOK:
        return u"OK";
    case IDCANCEL:
        return u"キャンセル";
    case IDABORT:
        return u"中止(&A)";
    case IDRETRY:
        return u"再試行(&R)";
    case IDIGNORE:
        return u"無視(&I)";
    case IDYES:
        return u"はい(&Y)";
    default:
        return u"いいえ(&N)";
    }
}

// The answer when the box is closed without a button: cancel where there is one, else the
// only button of an OK box; boxes without either keep waiting for a button.
int CloseAnswer(UINT type)
{
    std::vector<int> answers = MessageBoxAnswers(type);
    if (std::find(answers.begin(), answers.end(), IDCANCEL) != answers.end())
        return IDCANCEL;
    return answers.size() == 1 ? answers.front() : 0;
}

int ShowOnScreen(const MessageBoxInfo& info, OpenBox& box)
{
    QWidget* parent = nullptr;
    if (winqt::NativeWindow* owner = winqt::FromHandle(info.owner); owner && owner->widget)
        parent = owner->widget->window();
    // The box is a child of its owner's window and goes with it when the owner is destroyed while
    // the box is open; it is reached through a guarded pointer only.
    QPointer<QMessageBox> dialog = new QMessageBox(parent);
    struct Deleter {
        QPointer<QMessageBox>& box;
        ~Deleter() { delete box.data(); }
    } deleter{dialog};
    dialog->setWindowTitle(ToQString(info.caption));
    dialog->setText(ToQString(info.text));
    switch (info.Icon()) {
    case MB_ICONHAND:
        dialog->setIcon(QMessageBox::Critical);
        break;
    case MB_ICONQUESTION:
        dialog->setIcon(QMessageBox::Question);
        break;
    case MB_ICONEXCLAMATION:
        dialog->setIcon(QMessageBox::Warning);
        break;
    case MB_ICONASTERISK:
        dialog->setIcon(QMessageBox::Information);
        break;
    default:
        break;
    }
    std::vector<int> answers = MessageBoxAnswers(info.type);
    std::vector<QPushButton*> buttons;
    for (int answer : answers) {
        QMessageBox::ButtonRole role =
            answer == IDCANCEL || answer == IDNO ? QMessageBox::RejectRole : QMessageBox::AcceptRole;
        buttons.push_back(dialog->addButton(QString::fromUtf16(ButtonText(answer)), role));
    }
    size_t defaultIndex = std::min<size_t>((info.type & MB_DEFMASK) >> 8, answers.size() - 1);
    dialog->setDefaultButton(buttons[defaultIndex]);
    if (int close = CloseAnswer(info.type); close != 0)
        dialog->setEscapeButton(
            buttons[static_cast<size_t>(std::find(answers.begin(), answers.end(), close) - answers.begin())]);
    box.shown = dialog;
    // A box without a cancel button is not answered by closing it: it opens again, unless the
    // program is ending (the toolkit's loops then return at once).
    do
        dialog->exec();
    while (dialog != nullptr && box.answer == 0 && dialog->clickedButton() == nullptr && CloseAnswer(info.type) == 0 &&
           !winqt::QuitTaken());
    box.shown = nullptr;
    if (box.answer != 0)
        return box.answer;
    if (dialog == nullptr)
        return CloseAnswer(info.type);
    for (size_t i = 0; i < buttons.size(); ++i) {
        if (dialog->clickedButton() == buttons[i])
            return answers[i];
    }
    return CloseAnswer(info.type);
}

constexpr const char16_t* kBoxClass = u"LayerMessageBox";

// A hidden pop-up owned by the box's owner; the box itself is the toolkit's dialog.
HWND CreateBoxWindow(HWND owner, const std::u16string& caption)
{
    WNDCLASSW wc{};
    if (!GetClassInfo(nullptr, kBoxClass, &wc)) {
        wc.lpfnWndProc = &DefWindowProc;
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.lpszClassName = kBoxClass;
        RegisterClass(&wc);
    }
    return CreateWindowEx(0, kBoxClass, caption.c_str(), WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 0, 0, owner, nullptr,
                          nullptr, nullptr);
}

int Report(const char* text, UINT messageId, UINT type)
{
    if (text != nullptr && text[0] != '\0')
        return AfxMessageBox(Utf8ToUtf16(text).c_str(), type != 0 ? type : MB_ICONEXCLAMATION);
    return AfxMessageBox(messageId, type != 0 ? type : MB_ICONEXCLAMATION);
}

} // namespace

void SetMessageBoxObserver(CMessageBoxObserver* observer) { g_observer = observer; }

std::vector<int> MessageBoxAnswers(UINT type)
{
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE:
        return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL:
        return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO:
        return {IDYES, IDNO};
    case MB_RETRYCANCEL:
        return {IDRETRY, IDCANCEL};
    default:
        return {IDOK};
    }
}

BOOL EndMessageBox(int answer)
{
    if (g_open.empty())
        return FALSE;
    OpenBox* box = g_open.back();
    std::vector<int> answers = MessageBoxAnswers(box->type);
    if (std::find(answers.begin(), answers.end(), answer) == answers.end())
        return FALSE;
    box->answer = answer;
    if (box->shown != nullptr)
        box->shown->done(answer);
    return TRUE;
}

namespace {

// Boxes of other threads are shown by the UI thread, which serves the send wherever it serves
// sent messages (its loops, modal loops and waits).
constexpr UINT kShowBox = WM_APP + 0x7E0;
struct BoxCall {
    HWND owner;
    LPCWSTR text;
    LPCWSTR caption;
    UINT type;
    int answer = 0;
};

class BoxWindow : public CMessageWindow {
public:
    LRESULT WindowProc(UINT message, WPARAM, LPARAM lParam) override
    {
        if (message != kShowBox)
            return 0;
        auto* call = reinterpret_cast<BoxCall*>(lParam);
        call->answer = MessageBox(call->owner, call->text, call->caption, call->type);
        return call->answer;
    }
};

DWORD g_uiThread = 0;
BoxWindow* g_boxWindow = nullptr;

} // namespace

void PrepareWorkerMessageBoxes()
{
    if (g_boxWindow != nullptr)
        return;
    g_uiThread = GetCurrentThreadId();
    g_boxWindow = new BoxWindow;
    g_boxWindow->CreateMessageWindow();
}

int MessageBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type)
{
    if (g_boxWindow != nullptr && GetCurrentThreadId() != g_uiThread) {
        BoxCall call{owner, text, caption, type};
        SendMessage(g_boxWindow->m_hWnd, kShowBox, 0, reinterpret_cast<LPARAM>(&call));
        return call.answer;
    }
    winqt::EnsureApplication();
    MessageBoxInfo info;
    info.owner = owner;
    info.text = text != nullptr ? text : u"";
    info.caption = caption != nullptr ? caption : u"エラー";
    info.type = type;

    // The owner's top-level window takes no input while the box is open.
    HWND top = owner;
    while (top != nullptr && (GetWindowStyle(top) & WS_CHILD))
        top = GetParent(top);
    bool disabled = top != nullptr && IsWindowEnabled(top) && !EnableWindow(top, FALSE);
    // The box's window: it stands for the box as the owner's last active pop-up, and a window
    // creation hook of the thread attaches it to the hook's object.
    HWND window = CreateBoxWindow(top, info.caption);
    info.window = window;
    winqt::NoteModalOpened(top, window);

    OpenBox box{type, 0, nullptr};
    g_open.push_back(&box);
    int answer;
    if (g_observer != nullptr) {
        g_observer->OnMessageBoxOpened(info);
        RunModalLoop([](void* p) { return static_cast<OpenBox*>(p)->answer != 0; }, &box);
        answer = box.answer != 0 ? box.answer : CloseAnswer(type);
    } else {
        answer = ShowOnScreen(info, box);
    }
    std::erase(g_open, &box);
    winqt::NoteModalClosed(window);
    if (IsWindow(window))
        DestroyWindow(window);
    if (disabled && IsWindow(top))
        EnableWindow(top, TRUE);
    return answer;
}

int AfxMessageBox(LPCWSTR text, UINT type, UINT helpId)
{
    CWinApp* app = AfxGetApp();
    if (app != nullptr)
        return app->DoMessageBox(text, type, helpId);
    std::u16string caption = app != nullptr && !app->m_pszAppName.empty() ? app->m_pszAppName : u"Lectoria";
    CWnd* main = AfxGetMainWnd();
    return MessageBox(main != nullptr ? main->m_hWnd : nullptr, text, caption.c_str(), type);
}

int AfxMessageBox(UINT stringId, UINT type, UINT)
{
    CString text;
    std::u16string wide;
    if (text.LoadString(stringId))
        wide = Utf8ToUtf16(text.GetString());
    else
        wide = Utf8ToUtf16("(" + std::to_string(stringId) + ")");
    return AfxMessageBox(wide.c_str(), type);
}

void InstallExceptionReporter() { AfxSetExceptionReporter(&Report); }
