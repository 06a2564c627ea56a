// Buttons: push buttons, check boxes, radio buttons and group boxes on the toolkit's widgets, and
// owner-drawn buttons painted by their parent (WM_DRAWITEM).
#include "platform/window/ControlQt.h"

#include "platform/window/WindowFrame.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

namespace winqt {

namespace {

// The state kept here is the true one. A hosted widget only displays it, and code that changes it
// has to bring the widget into line through ShowCheck or SetPushed.
class ButtonControl : public HostedControl {
public:
    int check = BST_UNCHECKED;
    bool pushed = false; // held down (owner-drawn and BM_SETSTATE)
    // Such a button hosts no widget: the parent draws it, and ButtonProc follows the mouse and the
    // space key itself.
    bool ownerDraw = false;
};

// Read from the style each time, since BM_SETSTYLE can change the kind after creation.
DWORD TypeOf(HWND hwnd) { return GetWindowStyle(hwnd) & BS_TYPEMASK; }
bool IsRadio(DWORD type) { return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON; }
bool IsCheck(DWORD type)
{
    return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE;
}

void ShowCheck(ButtonControl* button)
{
    if (auto* box = qobject_cast<QAbstractButton*>(button->widget.data())) {
        // Showing the state must not look like a user's change, so the widget's signals are held
        // back meanwhile.
        QSignalBlocker quiet(box);
        if (auto* check = qobject_cast<QCheckBox*>(box))
            check->setCheckState(button->check == BST_CHECKED         ? Qt::Checked
                                 : button->check == BST_INDETERMINATE ? Qt::PartiallyChecked
                                                                      : Qt::Unchecked);
        else
            box->setChecked(button->check == BST_CHECKED);
    }
}

// An auto radio button that is chosen unchecks the others of its group.
void CheckInGroup(HWND hwnd)
{
    // The group is found by the order of the siblings: it begins at the nearest WS_GROUP at or
    // before the button and ends before the next one. With A (WS_GROUP), B, C and D (WS_GROUP),
    // choosing C covers A to C; D belongs to the next group.
    HWND parent = GetParent(hwnd);
    std::vector<HWND> siblings;
    for (HWND c = GetWindow(parent, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT))
        siblings.push_back(c);
    auto at = std::find(siblings.begin(), siblings.end(), hwnd);
    if (at == siblings.end())
        return;
    auto start = at;
    // The search starts at the button itself, so one that carries WS_GROUP begins its own group.
    while (start != siblings.begin() && !(GetWindowStyle(*start) & WS_GROUP))
        --start;
    auto end = at + 1;
    while (end != siblings.end() && !(GetWindowStyle(*end) & WS_GROUP))
        ++end;
    // Only automatic radio buttons are cleared; other controls between them keep their state.
    for (auto it = start; it != end; ++it)
        if (*it != hwnd && TypeOf(*it) == BS_AUTORADIOBUTTON)
            SendMessage(*it, BM_SETCHECK, BST_UNCHECKED, 0);
    SendMessage(hwnd, BM_SETCHECK, BST_CHECKED, 0);
}

// A click: the automatic kinds change their state, then the parent hears BN_CLICKED.
void Click(HWND hwnd)
{
    DWORD type = TypeOf(hwnd);
    if (ButtonControl* button = ControlOf<ButtonControl>(hwnd)) {
        // An indeterminate state becomes checked here, as only checked leads to unchecked. The
        // three-state kind cycles through 0, 1, 2 and back to 0. Both go through BM_SETCHECK, so a
        // window procedure put in front of this one sees the change.
        if (type == BS_AUTOCHECKBOX)
            SendMessage(hwnd, BM_SETCHECK, button->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED, 0);
        else if (type == BS_AUTO3STATE)
            SendMessage(hwnd, BM_SETCHECK, static_cast<WPARAM>((button->check + 1) % 3), 0);
        else if (type == BS_AUTORADIOBUTTON)
            CheckInGroup(hwnd);
    }
    // The messages sent above can run foreign code that destroys the window, so it is checked
    // before the parent is told.
    if (IsWindow(hwnd))
        NotifyParent(hwnd, BN_CLICKED);
}

void Make(NativeWindow* native)
{
    auto control = std::make_unique<ButtonControl>();
    // The bare pointer stays good after the move below: the object itself does not move, only its
    // ownership passes to the window.
    ButtonControl* button = control.get();
    DWORD type = native->style & BS_TYPEMASK;
    HWND hwnd = native->hwnd;
    QString text = ToQString(native->text);
    native->control = std::move(control);
    if (type == BS_OWNERDRAW) {
        button->ownerDraw = true;
        return;
    }
    QAbstractButton* face = nullptr;
    if (type == BS_GROUPBOX) {
        auto* box = new QGroupBox(text);
        // A group box surrounds other controls. Both the box and the window's own widget let the
        // mouse through, or they would swallow clicks meant for what lies inside.
        box->setAttribute(Qt::WA_TransparentForMouseEvents);
        native->transparent = true;
        native->widget->setAttribute(Qt::WA_TransparentForMouseEvents);
        native->widget->setAttribute(Qt::WA_OpaquePaintEvent, false);
        HostWidget(native, box);
        button->widget = box;
        return;
    }
    if (IsCheck(type)) {
        auto* check = new QCheckBox(text);
        check->setTristate(type == BS_3STATE || type == BS_AUTO3STATE);
        face = check;
    } else if (IsRadio(type)) {
        auto* radio = new QRadioButton(text);
        // The toolkit's exclusion goes by common parent and knows nothing of WS_GROUP;
        // CheckInGroup does this work instead.
        radio->setAutoExclusive(false); // groups are the dialog's
        face = radio;
    } else {
        auto* push = new QPushButton(text);
        // Without this the toolkit could make the button a dialog's default by itself; only
        // BS_DEFPUSHBUTTON may do so.
        push->setAutoDefault(false);
        push->setDefault(type == BS_DEFPUSHBUTTON);
        face = push;
    }
    face->setFocusPolicy(Qt::ClickFocus);
    HostWidget(native, face);
    button->widget = face;
    // The toolkit's own toggling is undone: the state is the window's.
    QObject::connect(face, &QAbstractButton::clicked, face, [hwnd] {
        // The control is looked up by handle at each click, not captured, as it may have been
        // replaced or be gone by then.
        if (ButtonControl* b = ControlOf<ButtonControl>(hwnd))
            ShowCheck(b);
        // Comes after the undoing, so the new state is worked out from the old one. For an
        // unchecked automatic box the toolkit ticks it, ShowCheck unticks it, and Click sets it to
        // checked. A plain BS_CHECKBOX stays as it was until someone sends BM_SETCHECK.
        Click(hwnd);
    });
}

void DrawOwner(HWND hwnd, ButtonControl* button)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    if (dc == nullptr)
        return;
    RECT client;
    GetClientRect(hwnd, &client);
    // The parent learns the look from these flags alone, so a change of press, focus or enabling
    // has to invalidate the button.
    UINT state = (button->pushed ? ODS_SELECTED : 0) | (GetFocus() == hwnd ? ODS_FOCUS : 0) |
                 (!IsWindowEnabled(hwnd) ? ODS_DISABLED : 0);
    SendDrawItem(hwnd, ODT_BUTTON, 0, ODA_DRAWENTIRE, state, client, 0, dc);
    EndPaint(hwnd, &ps);
}

void SetPushed(HWND hwnd, ButtonControl* button, bool pushed)
{
    // Mouse moves call this again and again; only a real change may cause a repaint.
    if (button->pushed == pushed)
        return;
    button->pushed = pushed;
    if (auto* push = qobject_cast<QAbstractButton*>(button->widget.data()))
        push->setDown(pushed);
    InvalidateRect(hwnd, nullptr, FALSE);
}

bool Inside(HWND hwnd, LPARAM lParam)
{
    RECT client;
    GetClientRect(hwnd, &client);
    int x = GET_X_LPARAM(lParam);
    int y = GET_Y_LPARAM(lParam);
    // The right and bottom edges lie outside: in a client area 80 wide, 79 is inside and 80 is
    // not. The coordinates are signed, because a captured mouse can be left of or above the
    // window.
    return x >= client.left && y >= client.top && x < client.right && y < client.bottom;
}

} // namespace

LRESULT ButtonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    NativeWindow* native = FromHandle(hwnd);
    if (native == nullptr)
        return 0;
    // Null until WM_CREATE has run Make, which is why the cases below test it.
    auto* button = dynamic_cast<ButtonControl*>(native->control.get());
    switch (message) {
    case WM_CREATE:
        Make(native);
        return 0;
    // Tells the dialog's keyboard handling what kind of button this is, for instance which one can
    // take over the default mark.
    case WM_GETDLGCODE: {
        DWORD type = TypeOf(hwnd);
        if (type == BS_GROUPBOX)
            return DLGC_STATIC;
        if (IsRadio(type))
            return DLGC_BUTTON | DLGC_RADIOBUTTON;
        if (type == BS_DEFPUSHBUTTON)
            return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        if (type == BS_PUSHBUTTON || type == BS_OWNERDRAW)
            return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        return DLGC_BUTTON;
    }
    case WM_NCHITTEST:
        // Hands the mouse on to the windows beneath, in line with the transparent widgets set up
        // in Make.
        if (TypeOf(hwnd) == BS_GROUPBOX)
            return HTTRANSPARENT;
        return DefWindowProc(hwnd, message, wParam, lParam);
    case WM_SETTEXT: {
        // The default handling comes first, since the widget's label is then taken from the
        // window's own text.
        LRESULT result = DefWindowProc(hwnd, message, wParam, lParam);
        if (button != nullptr) {
            if (auto* face = qobject_cast<QAbstractButton*>(button->widget.data()))
                face->setText(ToQString(native->text));
            else if (auto* box = qobject_cast<QGroupBox*>(button->widget.data()))
                box->setTitle(ToQString(native->text));
        }
        return result;
    }
    case WM_SETFONT:
        DefWindowProc(hwnd, message, wParam, lParam);
        if (button != nullptr)
            ApplyFont(native, button->widget);
        return 0;
    case BM_GETCHECK:
        return button != nullptr ? button->check : 0;
    case BM_SETCHECK:
        // Push buttons and group boxes ignore a check state. Owner-drawn ones keep it although
        // they show nothing themselves, so that it can be read back.
        if (button != nullptr && (IsCheck(TypeOf(hwnd)) || IsRadio(TypeOf(hwnd)) || button->ownerDraw)) {
            button->check = static_cast<int>(wParam);
            ShowCheck(button);
            InvalidateRect(hwnd, nullptr, FALSE);
        }
        return 0;
    case BM_GETSTATE:
        // Combines the check state with the flags: a checked button that has the focus gives
        // BST_CHECKED with BST_FOCUS.
        return button != nullptr
                   ? button->check | (button->pushed ? BST_PUSHED : 0) | (GetFocus() == hwnd ? BST_FOCUS : 0)
                   : 0;
    case BM_SETSTATE:
        if (button != nullptr)
            SetPushed(hwnd, button, wParam != 0);
        return 0;
    case BM_SETSTYLE: {
        // Replaces the type bits and keeps all other style bits. The hosted widget is not
        // exchanged; a push button only gains or loses its default mark.
        DWORD style = (native->style & ~BS_TYPEMASK) | (static_cast<DWORD>(wParam) & BS_TYPEMASK);
        native->style = style;
        if (button != nullptr)
            if (auto* push = qobject_cast<QPushButton*>(button->widget.data()))
                push->setDefault((style & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
        if (lParam != 0)
            InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    }
    case BM_CLICK:
        // Goes straight to Click without the widget, so no toggling by the toolkit has to be
        // undone. A disabled button ignores it.
        if (IsWindowEnabled(hwnd))
            Click(hwnd);
        return 0;
    case WM_PAINT:
        if (button != nullptr && button->ownerDraw) {
            DrawOwner(hwnd, button);
            return 0;
        }
        return DefWindowProc(hwnd, message, wParam, lParam);
    case WM_ERASEBKGND:
        if (button != nullptr && button->ownerDraw)
            return 1; // the parent paints it all
        return DefWindowProc(hwnd, message, wParam, lParam);
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        // The focus is part of what the parent draws, so an owner-drawn button has to be painted
        // anew.
        if (button != nullptr && button->ownerDraw)
            InvalidateRect(hwnd, nullptr, FALSE);
        // Focus changes are reported only to parents that asked for them with BS_NOTIFY;
        // BN_CLICKED does not depend on it.
        if (GetParent(hwnd) != nullptr && (GetWindowStyle(hwnd) & BS_NOTIFY))
            NotifyParent(hwnd, message == WM_SETFOCUS ? BN_SETFOCUS : BN_KILLFOCUS);
        return 0;
    case WM_ENABLE:
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    default:
        break;
    }
    if (button == nullptr || !IsInputMessage(message))
        return DefWindowProc(hwnd, message, wParam, lParam);
    // A hosted widget handles the press itself and reports a finished click through its clicked
    // signal, which leads to Click.
    if (!button->ownerDraw) {
        if (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK)
            SetFocus(hwnd);
        return PassInput(hwnd, message, wParam, lParam);
    }
    // Owner-drawn buttons keep their own press.
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        SetFocus(hwnd);
        // The capture keeps moves and the release coming here when the mouse leaves the button.
        SetCapture(hwnd);
        SetPushed(hwnd, button, true);
        // The second press of a double click is a full press too: the parent hears
        // BN_DOUBLECLICKED now and BN_CLICKED on release.
        if (message == WM_LBUTTONDBLCLK)
            NotifyParent(hwnd, BN_DOUBLECLICKED);
        return 0;
    case WM_MOUSEMOVE:
        // While the button is held, it pops up when the mouse leaves it and goes down again when
        // it returns.
        if (GetCapture() == hwnd)
            SetPushed(hwnd, button, Inside(hwnd, lParam));
        return 0;
    case WM_LBUTTONUP: {
        // Decided before the capture is released and the press undone, as both are part of the
        // test. Letting go outside the button is no click.
        bool click = GetCapture() == hwnd && button->pushed && Inside(hwnd, lParam);
        if (GetCapture() == hwnd)
            ReleaseCapture();
        SetPushed(hwnd, button, false);
        // Comes last: the parent may destroy the window in answer, and the button must not be
        // touched after that.
        if (click)
            Click(hwnd);
        return 0;
    }
    case WM_KEYDOWN:
        if (wParam == VK_SPACE)
            SetPushed(hwnd, button, true);
        return 0;
    case WM_KEYUP:
        // The release counts only if the press was seen here, so a space key pressed in another
        // window and let go in this one does not click.
        if (wParam == VK_SPACE && button->pushed) {
            SetPushed(hwnd, button, false);
            Click(hwnd);
        }
        return 0;
    default:
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

} // namespace winqt
