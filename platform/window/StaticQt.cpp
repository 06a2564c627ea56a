// Statics on the toolkit's label: texts with the SS_ alignments, the system icons, and
// owner-drawn statics; progress bars; and the animation control, which shows nothing here.
#include "platform/window/ControlQt.h"

#include "platform/window/WindowFrame.h"

#include <QApplication>
#include <QLabel>
#include <QPalette>
#include <QProgressBar>
#include <QStyle>

namespace winqt {

namespace {

// Implements static and progress bar windows as window procedures around toolkit widgets. On
// WM_CREATE a procedure stores a control object in the window and hosts a QLabel or QProgressBar
// in it; later messages find that object by a dynamic cast and are turned into calls on the
// widget. An owner-drawn static has the control object but no label, and paints through
// SendDrawItem instead. Text and disabled state are read from the window itself, so these must be
// up to date before the label is refreshed.
class StaticControl : public HostedControl {
public:
    QLabel* Label() const { return qobject_cast<QLabel*>(widget.data()); }
    HICON icon = nullptr;
};

class ProgressControl : public HostedControl {
public:
    QProgressBar* Bar() const { return qobject_cast<QProgressBar*>(widget.data()); }
    // Added by PBM_STEPIT and replaced by PBM_SETSTEP.
    int step = 10;
};

// The type is a number held in the low style bits, not a set of flags, so it is masked out and
// compared as a whole.
DWORD TypeOf(DWORD style) { return style & SS_TYPEMASK; }

void ShowText(NativeWindow* native, StaticControl* control)
{
    QLabel* label = control->Label();
    // Setting a text on a QLabel removes its pixmap, so an icon static is left alone.
    if (label == nullptr || TypeOf(native->style) == SS_ICON)
        return;
    label->setText((native->style & SS_NOPREFIX) ? ToQString(native->text) : WithoutMnemonic(native->text));
}

// The toolkit greys every widget of a disabled window, children included; a static's text shows
// the static's own state, as a child of a disabled window keeps its look (a "please wait" panel
// over the frame it holds disabled stays black).
void ShowOwnState(NativeWindow* native, QLabel* label)
{
    QPalette palette = label->palette();
    // The label's own disabled colours may have been overwritten by an earlier call, so the real
    // grey is fetched from the application's palette.
    const QPalette defaults = QApplication::palette(label);
    const bool disabled = (native->style & WS_DISABLED) != 0;
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text})
        palette.setColor(QPalette::Disabled, role,
                         disabled ? defaults.color(QPalette::Disabled, role) : palette.color(QPalette::Active, role));
    label->setPalette(palette);
}

QPixmap IconPixmap(HICON icon, int size)
{
    QStyle::StandardPixmap which;
    // The handle is taken as a plain number and never followed as a pointer. Null or an unknown
    // number gives an empty pixmap, which leaves the label blank.
    switch (reinterpret_cast<uintptr_t>(icon)) {
    case 32513: // IDI_HAND
        which = QStyle::SP_MessageBoxCritical;
        break;
    case 32514: // IDI_QUESTION
        which = QStyle::SP_MessageBoxQuestion;
        break;
    case 32515: // IDI_EXCLAMATION
        which = QStyle::SP_MessageBoxWarning;
        break;
    case 32516: // IDI_ASTERISK
        which = QStyle::SP_MessageBoxInformation;
        break;
    default:
        return QPixmap();
    }
    return QApplication::style()->standardIcon(which).pixmap(size, size);
}

void Make(NativeWindow* native)
{
    auto control = std::make_unique<StaticControl>();
    StaticControl* st = control.get();
    // Stored before the owner-drawn case returns, so that such a static can still keep an icon for
    // STM_GETICON.
    native->control = std::move(control);
    DWORD type = TypeOf(native->style);
    if (type == SS_OWNERDRAW)
        return;
    auto* label = new QLabel;
    Qt::Alignment align = type == SS_CENTER ? Qt::AlignHCenter : type == SS_RIGHT ? Qt::AlignRight : Qt::AlignLeft;
    align |= (native->style & SS_CENTERIMAGE) ? Qt::AlignVCenter : Qt::AlignTop;
    // An icon sits at the top left, whatever SS_CENTERIMAGE says.
    if (type == SS_ICON)
        align = Qt::AlignLeft | Qt::AlignTop;
    label->setAlignment(align);
    // Only these three types break lines; the other types stay on one line unless the text has its
    // own breaks.
    label->setWordWrap(type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT);
    // Keeps the label from taking a text that looks like markup as rich text.
    label->setTextFormat(Qt::PlainText);
    // Without SS_NOTIFY the mouse goes through the label, matching the HTTRANSPARENT answer to
    // WM_NCHITTEST.
    label->setAttribute(Qt::WA_TransparentForMouseEvents, !(native->style & SS_NOTIFY));
    if (type == SS_BLACKRECT || type == SS_BLACKFRAME)
        label->setStyleSheet(type == SS_BLACKRECT ? "background: black" : "border: 1px solid black");
    if (type == SS_ETCHEDHORZ)
        label->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    // Comes after the etched line, so with both styles the sunken panel wins.
    if (native->style & SS_SUNKEN)
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    ShowOwnState(native, label);
    HostWidget(native, label);
    st->widget = label;
    // Has to follow the assignment to widget, since ShowText finds the label through it.
    ShowText(native, st);
}

} // namespace

LRESULT StaticProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    NativeWindow* native = FromHandle(hwnd);
    if (native == nullptr)
        return 0;
    // Still null during WM_CREATE, where Make only now creates the control.
    auto* st = dynamic_cast<StaticControl*>(native->control.get());
    switch (message) {
    case WM_CREATE:
        Make(native);
        return 0;
    case WM_GETDLGCODE:
        return DLGC_STATIC;
    case WM_NCHITTEST:
        return (native->style & SS_NOTIFY) ? HTCLIENT : HTTRANSPARENT;
    case WM_SETTEXT: {
        // ShowText reads the window's text, so the default handling has to come first.
        LRESULT result = DefWindowProc(hwnd, message, wParam, lParam);
        if (st != nullptr)
            ShowText(native, st);
        if (TypeOf(native->style) == SS_OWNERDRAW)
            InvalidateRect(hwnd, nullptr, TRUE);
        return result;
    }
    case WM_SETFONT:
        DefWindowProc(hwnd, message, wParam, lParam);
        if (st != nullptr)
            ApplyFont(native, st->widget);
        return 0;
    case WM_ENABLE:
        // Reads WS_DISABLED from the style, which must already have changed when this message
        // arrives.
        if (QLabel* label = st != nullptr ? st->Label() : nullptr)
            ShowOwnState(native, label);
        return DefWindowProc(hwnd, message, wParam, lParam);
    case STM_SETICON:
    case STM_SETIMAGE: {
        if (st == nullptr || (message == STM_SETIMAGE && wParam != IMAGE_ICON))
            return 0;
        HICON old = st->icon;
        // The two messages carry the icon in different parameters: STM_SETICON in wParam,
        // STM_SETIMAGE in lParam. It is kept even when there is no label to show it.
        st->icon = reinterpret_cast<HICON>(message == STM_SETICON ? wParam : static_cast<WPARAM>(lParam));
        if (QLabel* label = st->Label()) {
            RECT client;
            GetClientRect(hwnd, &client);
            // The icon fills the shorter side, converted from device pixels: a client of 64 by 48
            // at a ratio of 1.5 gives 48 / 1.5 = 32.
            label->setPixmap(IconPixmap(st->icon, RoundToInt(std::min(client.right, client.bottom) / native->Ratio())));
        }
        return reinterpret_cast<LRESULT>(old);
    }
    case STM_GETICON:
        return st != nullptr ? reinterpret_cast<LRESULT>(st->icon) : 0;
    case WM_PAINT:
        if (TypeOf(native->style) == SS_OWNERDRAW) {
            PAINTSTRUCT ps;
            // No context means nothing to draw and nothing to end; the message still counts as
            // handled.
            if (HDC dc = BeginPaint(hwnd, &ps)) {
                RECT client;
                GetClientRect(hwnd, &client);
                SendDrawItem(hwnd, ODT_STATIC, 0, ODA_DRAWENTIRE, IsWindowEnabled(hwnd) ? 0 : ODS_DISABLED, client, 0,
                             dc);
                EndPaint(hwnd, &ps);
            }
            return 0;
        }
        return DefWindowProc(hwnd, message, wParam, lParam);
    case WM_LBUTTONUP:
        if (native->style & SS_NOTIFY)
            NotifyParent(hwnd, STN_CLICKED);
        return PassInput(hwnd, message, wParam, lParam);
    default:
        if (IsInputMessage(message))
            return PassInput(hwnd, message, wParam, lParam);
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

LRESULT ProgressProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    NativeWindow* native = FromHandle(hwnd);
    if (native == nullptr)
        return 0;
    auto* progress = dynamic_cast<ProgressControl*>(native->control.get());
    QProgressBar* bar = progress != nullptr ? progress->Bar() : nullptr;
    if (message == WM_CREATE) {
        auto control = std::make_unique<ProgressControl>();
        ProgressControl* p = control.get();
        native->control = std::move(control);
        auto* face = new QProgressBar;
        face->setRange(0, 100);
        face->setValue(0);
        face->setTextVisible(false);
        HostWidget(native, face);
        p->widget = face;
        return 0;
    }
    // Creation is dealt with above, so a window without a bar falls back to the default handling
    // here.
    if (bar == nullptr)
        return DefWindowProc(hwnd, message, wParam, lParam);
    // Returns the position before the change. The clamp is needed because QProgressBar ignores
    // values outside its range: 130 in 0 to 100 becomes 100 instead of having no effect.
    auto setPos = [bar](int pos) {
        int old = bar->value();
        bar->setValue(std::clamp(pos, bar->minimum(), bar->maximum()));
        return static_cast<LRESULT>(old);
    };
    switch (message) {
    case PBM_SETRANGE: {
        // The old range is packed with the minimum in the low word and the maximum in the high
        // word.
        LRESULT old = MAKELONG(bar->minimum(), bar->maximum());
        // Both halves are signed 16-bit numbers: a low word of 0xFFF6 means -10.
        bar->setRange(static_cast<int16_t>(LOWORD(static_cast<DWORD>(lParam))),
                      static_cast<int16_t>(HIWORD(static_cast<DWORD>(lParam))));
        return old;
    }
    case PBM_SETRANGE32: {
        LRESULT old = MAKELONG(bar->minimum(), bar->maximum());
        bar->setRange(static_cast<int>(wParam), static_cast<int>(lParam));
        return old;
    }
    case PBM_GETRANGE:
        return wParam != 0 ? bar->minimum() : bar->maximum();
    case PBM_SETPOS:
        return setPos(static_cast<int>(wParam));
    case PBM_DELTAPOS:
        // The amount is signed, so a negative one moves the bar back, down to the minimum at most.
        return setPos(bar->value() + static_cast<int>(wParam));
    case PBM_GETPOS:
        return bar->value();
    case PBM_SETSTEP: {
        int old = progress->step;
        progress->step = static_cast<int>(wParam);
        return old;
    }
    case PBM_STEPIT: {
        int next = bar->value() + progress->step;
        // Passing the end wraps round by the excess: in 0 to 100, 95 with a step of 10 reaches 105
        // and becomes 5, while 90 lands on 100 and stays there. A negative step does not wrap;
        // setPos stops it at the minimum.
        if (next > bar->maximum())
            next = bar->minimum() + (next - bar->maximum());
        return setPos(next);
    }
    default:
        if (IsInputMessage(message))
            return PassInput(hwnd, message, wParam, lParam);
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

} // namespace winqt
