// The standard controls' classes, the hosting of their toolkit widgets, and what they share:
// input passed to the widget, notifications to the parent, fonts and owner drawing.
#include "platform/window/ControlQt.h"

#include "platform/window/FontQt.h"

#include <QEvent>

namespace winqt {

namespace {

// Hands a hosted widget's input to its window first.
class InputFilter : public QObject {
public:
    // The widget that gets the filter is also its parent, so Qt deletes the two together.
    explicit InputFilter(QObject* parent) : QObject(parent) {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        // Filtering needs the hosted widget to sit directly under a layer Widget with a live
        // native window. Otherwise the event goes on to the widget untouched.
        auto* widget = qobject_cast<QWidget*>(watched);
        auto* host = widget != nullptr ? dynamic_cast<Widget*>(widget->parentWidget()) : nullptr;
        if (host == nullptr || host->native == nullptr)
            return false;
        switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::InputMethod:
            // The answer is inverted: Qt drops an event when the filter returns true, while true
            // from ForwardControlEvent lets the widget have it.
            return !host->ForwardControlEvent(e);
        case QEvent::FocusIn:
            // Qt may move the focus by itself, for instance on a click. Comparing with g_focus
            // first keeps a change that is already recorded from running again.
            if (g_focus != host->native->hwnd)
                MoveFocus(host->native->hwnd);
            return false;
        case QEvent::ContextMenu:
            return true; // WM_RBUTTONUP makes the program's context menus
        default:
            return false;
        }
    }
};

void Register(const char16_t* name, WNDPROC proc, UINT style, HBRUSH background)
{
    WNDCLASSW wc;
    // A known name keeps its first procedure and brush, so RegisterStandardControls can run before
    // each control is made.
    if (GetClassInfo(nullptr, name, &wc))
        return;
    wc.style = style;
    wc.lpfnWndProc = proc;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = background;
    wc.lpszClassName = name;
    RegisterClass(&wc);
}

} // namespace

void HostWidget(NativeWindow* native, QWidget* widget)
{
    auto control = std::make_unique<HostedControl>();
    control->widget = widget;
    // State that the control set up earlier stays. The new HostedControl is then dropped, and its
    // widget pointer with it.
    if (native->control == nullptr)
        native->control = std::move(control);
    // setParent hides the widget, hence the show() below. InputFilter also finds the host through
    // this parent.
    widget->setParent(native->widget);
    widget->setGeometry(QRect(QPoint(0, 0), native->widget->size()));
    // Without tracking, Qt reports moves only while a button is down, and hovering would give the
    // window no mouse messages.
    widget->setMouseTracking(true);
    widget->installEventFilter(new InputFilter(widget));
    native->widget->setFocusProxy(widget);
    widget->show();
    ApplyFont(native, widget);
}

bool IsInputMessage(UINT message)
{
    return (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) || (message >= WM_KEYFIRST && message <= WM_KEYLAST);
}

LRESULT PassInput(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Counted before the early return, so WM_RBUTTONUP and WM_MOUSEWHEEL count as passed although
    // DefWindowProc never sees them.
    ++g_inputPassed;
    // The window's own default handling stays out of the way: context menus come from the
    // program's handlers only.
    if (message == WM_RBUTTONUP || message == WM_MOUSEWHEEL)
        return 0;
    return DefWindowProc(hwnd, message, wParam, lParam);
}

void NotifyParent(HWND control, WORD code)
{
    HWND parent = GetParent(control);
    // The id goes in the low word and the code in the high word: id 5 with code 2 gives
    // 0x00020005. The parent's handler has finished when this returns.
    if (parent != nullptr)
        SendMessage(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(control), code), reinterpret_cast<LPARAM>(control));
}

QString ToQString(const std::u16string& text)
{
    // The explicit length keeps text with embedded nulls whole.
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

std::u16string FromQString(const QString& text)
{
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size()));
}

QString WithoutMnemonic(const std::u16string& text)
{
    QString out;
    for (size_t i = 0; i < text.size(); ++i) {
        // A mark is skipped and the character after it copied unseen, so "&&" yields one "&". A
        // last "&" has nothing to mark and stays: "&Save && go&" becomes "Save & go&".
        if (text[i] == u'&' && i + 1 < text.size())
            ++i;
        out += QChar(text[i]);
    }
    return out;
}

void ApplyFont(NativeWindow* native, QWidget* widget)
{
    if (widget != nullptr)
        widget->setFont(ToQFont(native->font, native->Ratio()));
}

HDC MakeBitmapDC(gfx::Bitmap* bitmap)
{
    // The context works on the caller's bitmap, which must outlive it. The handle is a plain
    // PaintContext pointer that the caller gives back to FreeBitmapDC.
    auto* context = new PaintContext;
    context->target = bitmap;
    context->graphics = std::make_unique<gfx::Graphics>(bitmap);
    return reinterpret_cast<HDC>(context);
}

void FreeBitmapDC(HDC dc) { delete reinterpret_cast<PaintContext*>(dc); }

void SendDrawItem(HWND control, UINT type, UINT itemId, UINT action, UINT state, const RECT& rect, ULONG_PTR data,
                  HDC dc)
{
    // The fields are filled by position, in DRAWITEMSTRUCT's order. The struct lives on this stack
    // frame, so the parent may use the pointer only while it handles the message.
    DRAWITEMSTRUCT item{type, static_cast<UINT>(GetDlgCtrlID(control)), itemId, action, state, control, dc, rect, data};
    HWND parent = GetParent(control);
    if (parent != nullptr)
        SendMessage(parent, WM_DRAWITEM, item.CtlID, reinterpret_cast<LPARAM>(&item));
}

} // namespace winqt

void RegisterStandardControls()
{
    using namespace winqt;
    // Qt needs its application object before the first widget is built.
    EnsureApplication();
    Register(WC_BUTTON, &ButtonProc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, SysColorBrush(COLOR_BTNFACE));
    Register(WC_EDIT, &EditProc, CS_DBLCLKS, SysColorBrush(COLOR_WINDOW));
    // Plain and rich edits share EditProc, so a change there reaches both classes.
    Register(RICHEDIT_CLASS, &EditProc, CS_DBLCLKS, SysColorBrush(COLOR_WINDOW));
    Register(WC_STATIC, &StaticProc, CS_DBLCLKS, SysColorBrush(COLOR_BTNFACE));
    Register(WC_LISTBOX, &ListBoxProc, CS_DBLCLKS, SysColorBrush(COLOR_WINDOW));
    Register(WC_COMBOBOX, &ComboBoxProc, CS_DBLCLKS, SysColorBrush(COLOR_WINDOW));
    Register(PROGRESS_CLASS, &ProgressProc, 0, SysColorBrush(COLOR_BTNFACE));
    Register(ANIMATE_CLASS, &AnimateProc, 0, SysColorBrush(COLOR_BTNFACE));
}
