// Dialog windows made from templates, the default dialog procedure, the dialog manager's
// keyboard, and the dialog observer's view of a dialog.
#include "platform/window/Dialog.h"

#include "platform/Resource.h"
#include "platform/window/Font.h"
#include "platform/window/FontQt.h"
#include "platform/window/WindowQt.h"

#include <QGuiApplication>
#include <QScreen>

#include <map>

using namespace winqt;

namespace {

// Builds dialog windows from templates, answers their default messages and moves the keyboard
// focus inside them. CreateDialogFromTemplate turns dialog units into pixels, creates the window
// and its controls, and records font, base units and default button in one map keyed by window
// handle. DefDlgProc, MapDialogRect and GetDialogTemplateId read that map, and the entry goes when
// the dialog gets WM_DESTROY. IsDialogMessage turns keys into focus moves and button commands,
// working on the flat control list that Controls builds. The functions at the end let a caller
// describe a dialog and click, select or type in it by control id.
struct DialogData {
    UINT templateId = 0;
    HFONT font = nullptr; // owned
    UINT defId = 0;
    SIZE base{1, 1};
};
std::map<HWND, DialogData>& Dialogs()
{
    static std::map<HWND, DialogData> dialogs;
    return dialogs;
}

void EnsureDialogClass()
{
    // The class is registered at the first dialog. Later calls find it through GetClassInfo and
    // leave it as it is.
    WNDCLASSW wc;
    if (GetClassInfo(nullptr, WC_DIALOG, &wc))
        return;
    wc.style = CS_DBLCLKS | CS_SAVEBITS;
    wc.lpfnWndProc = &DefDlgProc;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = SysColorBrush(COLOR_BTNFACE);
    wc.lpszClassName = WC_DIALOG;
    RegisterClass(&wc);
}

int Scale(int units, LONG base, int divisor)
{
    // Multiplies in 64 bits so that large values cannot overflow, and adds half the divisor to
    // round to the nearest pixel. For 50 units, base 7 and divisor 4 that is (350 + 2) / 4 = 88,
    // where 87.5 is the exact value.
    return static_cast<int>((static_cast<LONGLONG>(units) * base + divisor / 2) / divisor);
}

// The controls of a dialog in tab order, those of child dialogs that are control parents in place.
void Controls(HWND parent, std::vector<HWND>* out)
{
    // Siblings are walked in window order, which is the tab order. A control parent that has
    // children is replaced by them and is not in the list itself; one without children counts as
    // an ordinary control.
    for (HWND child = GetWindow(parent, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        if ((GetWindowExStyle(child) & WS_EX_CONTROLPARENT) && GetWindow(child, GW_CHILD) != nullptr)
            Controls(child, out);
        else
            out->push_back(child);
    }
}

bool Reachable(HWND control)
{
    // The immediate parent is tested as well, because a control in a disabled child dialog can
    // still be enabled in its own right.
    return IsWindowVisible(control) && IsWindowEnabled(control) &&
           (GetParent(control) == nullptr || IsWindowEnabled(GetParent(control)));
}

LRESULT DlgCode(HWND control, MSG* msg)
{
    // With a message, the control can answer for that one key; with null, it is asked about its
    // nature in general and wParam is 0.
    return SendMessage(control, WM_GETDLGCODE, msg != nullptr ? msg->wParam : 0, reinterpret_cast<LPARAM>(msg));
}

// The direct control of the dialog that holds a window (the window itself, or its parent chain).
HWND ControlOf(HWND dialog, HWND hwnd)
{
    // The climb stops below the dialog or below any control parent, so that the result can be
    // matched against an entry of Controls. Focus in the edit field inside a combo box, for
    // example, leads to the combo box. A null window gives null.
    while (hwnd != nullptr && GetParent(hwnd) != dialog && !(GetWindowExStyle(GetParent(hwnd)) & WS_EX_CONTROLPARENT))
        hwnd = GetParent(hwnd);
    return hwnd;
}

void FocusControl(HWND control)
{
    SetFocus(control);
    // Controls that report DLGC_HASSETSEL get their whole text selected (0 to -1), so that typing
    // replaces it.
    if (DlgCode(control, nullptr) & DLGC_HASSETSEL)
        SendMessage(control, EM_SETSEL, 0, -1);
}

// Folds just the letters A to Z; other characters are compared as they are.
char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

bool HasMnemonic(const std::u16string& text, char16_t key)
{
    // Stopping one short of the end keeps text[i + 1] in range, so a trailing ampersand marks
    // nothing, and an empty text is not entered at all.
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'&')
            continue;
        if (text[i + 1] == u'&') {
            // A doubled ampersand is a literal one, so both are passed over. In "A&&B &Copy" the
            // pair is skipped and the mnemonic is C.
            ++i;
            continue;
        }
        // The first single ampersand decides; later ones are not looked at.
        return Lower(text[i + 1]) == Lower(key);
    }
    return false;
}

bool Mnemonic(HWND dialog, char16_t key)
{
    std::vector<HWND> controls;
    Controls(dialog, &controls);
    // The first match in tab order that can act wins. A match that cannot be reached is passed
    // over, so a later control with the same letter still gets its turn.
    for (size_t i = 0; i < controls.size(); ++i) {
        HWND control = controls[i];
        if (!HasMnemonic(GetWindowTextString(control), key))
            continue;
        LRESULT code = DlgCode(control, nullptr);
        if (code & DLGC_STATIC) {
            // A label's mnemonic goes to the control after it.
            for (size_t j = i + 1; j < controls.size(); ++j)
                if (Reachable(controls[j]) && !(DlgCode(controls[j], nullptr) & DLGC_STATIC)) {
                    FocusControl(controls[j]);
                    return true;
                }
            continue;
        }
        if (!Reachable(control))
            continue;
        // Focus moves before the click, so a handler of the click already finds it on the button.
        FocusControl(control);
        if (code & DLGC_BUTTON)
            SendMessage(control, BM_CLICK, 0, 0);
        return true;
    }
    return false;
}

void PressButton(HWND dialog, int id)
{
    // A disabled button swallows the command, but a missing one does not: the dialog then gets
    // WM_COMMAND with a null control handle. Escape therefore still sends IDCANCEL to a dialog
    // that has no Cancel button.
    HWND button = GetDlgItem(dialog, id);
    if (button != nullptr && !IsWindowEnabled(button))
        return;
    SendMessage(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

void SetDefaultButton(HWND dialog, DialogData& data, UINT id)
{
    auto restyle = [dialog](UINT buttonId, bool isDefault) {
        HWND button = GetDlgItem(dialog, static_cast<int>(buttonId));
        if (button == nullptr)
            return;
        // The button type is an enumerated value under BS_TYPEMASK, not a set of flags. Only plain
        // and default push buttons are switched; restyling a check box or radio button would turn
        // it into something else.
        DWORD type = GetWindowStyle(button) & BS_TYPEMASK;
        if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON)
            SendMessage(button, BM_SETSTYLE, isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
    };
    // The old default loses its look first, so that two buttons never stay marked as default. The
    // new id is kept even when no control has it.
    if (data.defId != 0 && data.defId != id)
        restyle(data.defId, false);
    data.defId = id;
    restyle(id, true);
}

} // namespace

LRESULT DefDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The lookup may fail: messages sent while the window is still being created arrive before its
    // entry exists, and so each use tests for the end of the map.
    auto found = Dialogs().find(dialog);
    switch (message) {
    case WM_INITDIALOG:
        // TRUE asks CreateDialogFromTemplate to put the focus on the first tab stop.
        return TRUE;
    case DM_GETDEFID:
        // The id is in the low word and DC_HASDEFID in the high word. Callers test the high word,
        // so a plain 0 means that there is no default button.
        return found != Dialogs().end() && found->second.defId != 0 ? MAKELONG(found->second.defId, DC_HASDEFID) : 0;
    case DM_SETDEFID:
        if (found != Dialogs().end())
            SetDefaultButton(dialog, found->second, static_cast<UINT>(wParam));
        return TRUE;
    case WM_CLOSE:
        PressButton(dialog, IDCANCEL);
        return 0;
    case WM_NEXTDLGCTL: {
        // A nonzero low word of lParam means that wParam is the window to focus. Otherwise wParam
        // is a direction: nonzero goes back, zero goes forward from the current focus.
        HWND next = LOWORD(static_cast<DWORD>(lParam)) != 0
                        ? reinterpret_cast<HWND>(wParam)
                        : GetNextDlgTabItem(dialog, GetFocus(), wParam != 0 ? TRUE : FALSE);
        if (next != nullptr)
            FocusControl(next);
        return 0;
    }
    case WM_GETDLGCODE:
        return 0;
    case WM_DESTROY: // the handle is gone by WM_NCDESTROY
        if (found != Dialogs().end()) {
            // The handle is copied out first because erasing the entry invalidates the iterator.
            HFONT font = found->second.font;
            Dialogs().erase(found);
            DeleteObject(font);
        }
        return DefWindowProc(dialog, message, wParam, lParam);
    default:
        return DefWindowProc(dialog, message, wParam, lParam);
    }
}

UINT GetDialogTemplateId(HWND dialog)
{
    auto found = Dialogs().find(dialog);
    return found != Dialogs().end() ? found->second.templateId : 0;
}

BOOL MapDialogRect(HWND dialog, RECT* rect)
{
    // Horizontal values are quarters of the base width, vertical ones eighths of the base height.
    // With a base of 7 by 16, a rectangle at (10, 8) moves to (18, 16). An unknown dialog or null
    // rectangle gives FALSE and changes nothing.
    auto found = Dialogs().find(dialog);
    if (found == Dialogs().end() || rect == nullptr)
        return FALSE;
    SIZE base = found->second.base;
    *rect = RECT{Scale(rect->left, base.cx, 4), Scale(rect->top, base.cy, 8), Scale(rect->right, base.cx, 4),
                 Scale(rect->bottom, base.cy, 8)};
    return TRUE;
}

HWND CreateDialogFromTemplate(UINT templateId, HWND parent, CWindowObject* object, LPARAM initParam)
{
    // Follows a fixed order: font, base units, window, map entry, controls, WM_INITDIALOG, focus,
    // display. The result is null if the template is unknown, a window cannot be made, or the
    // dialog is destroyed during its own initialisation.
    const SDialogResource* t = FindDialogResource(templateId);
    if (t == nullptr) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    EnsureApplication();
    RegisterStandardControls();
    EnsureDialogClass();
    bool child = (t->style & WS_CHILD) != 0;
    if (child && parent == nullptr)
        return nullptr;

    LOGFONT lf;
    // A template without a point size gets 9 points.
    lf.lfHeight = PointsToPixels(t->pointSize != 0 ? t->pointSize : 9);
    lf.lfCharSet = SHIFTJIS_CHARSET;
    // Copies at most LF_FACESIZE - 1 characters, leaving the last place for the terminator.
    for (size_t i = 0; t->fontName != nullptr && t->fontName[i] != 0 && i + 1 < LF_FACESIZE; ++i)
        lf.lfFaceName[i] = t->fontName[i];
    HFONT font = CreateFontIndirect(&lf);
    QScreen* screen = QGuiApplication::primaryScreen();
    double ratio = screen != nullptr ? screen->devicePixelRatio() : 1.0;
    // The base units come from the dialog's own font, so the font must exist before any position
    // or size can be worked out.
    SIZE base = DialogBaseUnits(font, ratio);
    auto px = [&](int units, bool horizontal) {
        return horizontal ? Scale(units, base.cx, 4) : Scale(units, base.cy, 8);
    };

    int width = px(t->cx, true);
    int height = px(t->cy, false);
    int x = px(t->x, true);
    int y = px(t->y, false);
    if (!child) {
        // A pop-up dialog stands in the middle of its owner's window, or of the screen.
        RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        if (parent != nullptr)
            GetWindowRect(GetAncestorWindow(parent), &area);
        // An area starting at 100 and 1000 wide puts a 400 wide dialog at 100 + 600 / 2 = 400. A
        // dialog wider than the area sticks out by the same amount on both sides.
        x = area.left + (area.right - area.left - width) / 2;
        y = area.top + (area.bottom - area.top - height) / 2;
    }
    // Visibility is held back until the controls exist and WM_INITDIALOG has run, so the dialog
    // does not appear half filled. The template's own flag is looked at again at the end.
    DWORD style = t->style & ~WS_VISIBLE;
    // A child dialog stays in the parent it was given, while a pop-up is owned by that parent's
    // ancestor window.
    HWND dialog = CreateWindowForObject(object, t->exStyle, WC_DIALOG, t->caption, style, x, y, width, height,
                                        child ? parent : (parent != nullptr ? GetAncestorWindow(parent) : nullptr),
                                        nullptr, reinterpret_cast<LPVOID>(initParam));
    if (dialog == nullptr) {
        // No map entry holds the font yet, so it has to be deleted here.
        DeleteObject(font);
        return nullptr;
    }
    // From here on the entry owns the font, and the WM_DESTROY branch of DefDlgProc deletes it.
    DialogData& data = Dialogs()[dialog];
    data.templateId = templateId;
    data.font = font;
    data.base = base;
    SendMessage(dialog, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    for (size_t i = 0; i < t->count; ++i) {
        const SDialogItemResource& item = t->items[i];
        HWND control = CreateWindowEx(item.exStyle, item.className, item.text, item.style | WS_CHILD, px(item.x, true),
                                      px(item.y, false), px(item.cx, true), px(item.cy, false), dialog,
                                      reinterpret_cast<HMENU>(static_cast<uintptr_t>(item.id)), nullptr, nullptr);
        if (control == nullptr) {
            // Destroying the dialog also releases the font and the map entry, so neither is freed
            // here.
            DestroyWindow(dialog);
            return nullptr;
        }
        SendMessage(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        // The class is checked too, since the same low style bits mean other things for controls
        // that are not buttons. If several default buttons are listed, the last one is recorded.
        if ((item.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON && std::u16string(item.className) == WC_BUTTON)
            Dialogs()[dialog].defId = item.id;
    }
    HWND first = GetNextDlgTabItem(dialog, nullptr, FALSE);
    LRESULT focusFirst = SendMessage(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), initParam);
    // The handler of WM_INITDIALOG may have closed the dialog, in which case the handle must not
    // be used or returned.
    if (!IsWindow(dialog))
        return nullptr;
    // A zero answer means that the handler placed the focus itself. Child dialogs leave the focus
    // where it is, and the first control is tested again because the handler may have destroyed
    // it.
    if (focusFirst && first != nullptr && IsWindow(first) && !child)
        FocusControl(first);
    if (t->style & WS_VISIBLE)
        ShowWindow(dialog, SW_SHOW);
    return dialog;
}

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous)
{
    std::vector<HWND> controls;
    Controls(dialog, &controls);
    std::vector<HWND> stops;
    // The stops are kept apart from the full list because the starting control need not be a tab
    // stop itself; the search still begins at its place.
    for (HWND c : controls)
        if ((GetWindowStyle(c) & WS_TABSTOP) && Reachable(c))
            stops.push_back(c);
    if (stops.empty())
        return nullptr;
    HWND from = ControlOf(dialog, control);
    auto at = std::find(controls.begin(), controls.end(), from);
    // With no known starting point, the search enters the dialog at its first or last stop.
    if (at == controls.end())
        return previous ? stops.back() : stops.front();
    size_t index = static_cast<size_t>(at - controls.begin());
    size_t n = controls.size();
    // Adding n - step instead of subtracting keeps the unsigned index from going below zero. With
    // n = 4 and index 0, the first step back is (0 + 3) % 4 = 3. The last step, n, comes back to
    // the start, so a lone stop returns itself.
    for (size_t step = 1; step <= n; ++step) {
        HWND c = controls[(index + (previous ? n - step : step)) % n];
        if (std::find(stops.begin(), stops.end(), c) != stops.end())
            return c;
    }
    return nullptr;
}

HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous)
{
    std::vector<HWND> controls;
    Controls(dialog, &controls);
    auto at = std::find(controls.begin(), controls.end(), ControlOf(dialog, control));
    if (at == controls.end())
        return nullptr;
    // The group runs from a WS_GROUP control to the one before the next.
    auto start = at;
    // Without a WS_GROUP control before it, the group begins at the first control of the dialog.
    while (start != controls.begin() && !(GetWindowStyle(*start) & WS_GROUP))
        --start;
    auto end = at + 1;
    while (end != controls.end() && !(GetWindowStyle(*end) & WS_GROUP))
        ++end;
    std::vector<HWND> group(start, end);
    size_t index = static_cast<size_t>(at - start);
    size_t n = group.size();
    // Wraps round inside the group and stops before reaching the start again. If no other member
    // can be reached, the control itself is returned, and callers have to compare.
    for (size_t step = 1; step < n; ++step) {
        HWND c = group[(index + (previous ? n - step : step)) % n];
        if (Reachable(c))
            return c;
    }
    return *at;
}

BOOL IsDialogMessage(HWND dialog, MSG* msg)
{
    // TRUE means that the message has been used up and must not be dispatched; FALSE leaves it to
    // the caller. Messages for windows outside the dialog are left alone.
    if (msg == nullptr || !IsWindow(dialog) || msg->hwnd == nullptr ||
        (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd)))
        return FALSE;
    HWND target = msg->hwnd;
    switch (msg->message) {
    case WM_KEYDOWN: {
        LRESULT code = DlgCode(target, msg);
        // The control is asked first, so that one wanting every key gets even Tab, Enter and
        // Escape.
        if (code & DLGC_WANTALLKEYS)
            return FALSE;
        switch (msg->wParam) {
        case VK_TAB: {
            if (code & DLGC_WANTTAB)
                return FALSE;
            HWND next = GetNextDlgTabItem(dialog, GetFocus(), GetKeyState(VK_SHIFT) < 0);
            if (next != nullptr)
                FocusControl(next);
            return TRUE;
        }
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN: {
            if (code & DLGC_WANTARROWS)
                return FALSE;
            bool back = msg->wParam == VK_LEFT || msg->wParam == VK_UP;
            HWND next = GetNextDlgGroupItem(dialog, GetFocus(), back);
            // The group search can return the control that already has the focus; then nothing is
            // set or clicked.
            if (next != nullptr && next != ControlOf(dialog, GetFocus())) {
                SetFocus(next);
                // Automatic radio buttons are clicked, so that the choice follows the focus. The
                // dialog code is tested first because the type bits mean something only for
                // buttons.
                if ((DlgCode(next, nullptr) & DLGC_RADIOBUTTON) &&
                    (GetWindowStyle(next) & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
                    SendMessage(next, BM_CLICK, 0, 0);
            }
            return TRUE;
        }
        case VK_RETURN: {
            int id = IDOK;
            HWND focus = GetFocus();
            // A focused push button wins over the dialog's default button, and IDOK is the answer
            // when there is neither.
            LRESULT focusCode = focus != nullptr && IsChild(dialog, focus) ? DlgCode(focus, nullptr) : 0;
            if (focusCode & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))
                id = GetDlgCtrlID(focus);
            else if (LRESULT def = SendMessage(dialog, DM_GETDEFID, 0, 0);
                     HIWORD(static_cast<DWORD>(def)) == DC_HASDEFID)
                id = LOWORD(static_cast<DWORD>(def));
            PressButton(dialog, id);
            return TRUE;
        }
        case VK_ESCAPE:
            PressButton(dialog, IDCANCEL);
            return TRUE;
        default:
            return FALSE;
        }
    }
    case WM_CHAR: {
        LRESULT code = DlgCode(target, msg);
        if (code & DLGC_WANTALLKEYS)
            return FALSE;
        // The characters of the keys the dialog took.
        if (msg->wParam == u'\t' || msg->wParam == u'\r' || msg->wParam == 0x1B)
            return (msg->wParam == u'\t' && (code & DLGC_WANTTAB)) ? FALSE : TRUE;
        if (code & DLGC_WANTCHARS)
            return FALSE;
        // A letter without Alt works as a mnemonic as long as the focused control does not want
        // characters.
        return Mnemonic(dialog, static_cast<char16_t>(msg->wParam)) ? TRUE : FALSE;
    }
    case WM_SYSCHAR:
        // With Alt held, the control is not asked, so mnemonics work from inside a text field too.
        return Mnemonic(dialog, static_cast<char16_t>(msg->wParam)) ? TRUE : FALSE;
    default:
        return FALSE;
    }
}

// ---------------------------------------------------------------- the observer's view

const DialogControlInfo* DialogInfo::Find(UINT id) const
{
    // If ids repeat, the first in tab order is returned. The pointer refers into the controls
    // vector and is good only while that vector is unchanged.
    for (const DialogControlInfo& c : controls)
        if (c.id == id)
            return &c;
    return nullptr;
}

DialogInfo DescribeDialog(HWND dialog)
{
    DialogInfo info;
    NativeWindow* native = FromHandle(dialog);
    // For an unknown handle the description comes back with nothing filled in.
    if (native == nullptr)
        return info;
    info.hwnd = dialog;
    info.templateId = GetDialogTemplateId(dialog);
    info.caption = GetWindowTextString(dialog);
    LRESULT def = SendMessage(dialog, DM_GETDEFID, 0, 0);
    UINT defId = HIWORD(static_cast<DWORD>(def)) == DC_HASDEFID ? LOWORD(static_cast<DWORD>(def)) : 0;
    std::vector<HWND> controls;
    Controls(dialog, &controls);
    for (HWND control : controls) {
        NativeWindow* c = FromHandle(control);
        DialogControlInfo ci;
        ci.id = c->id;
        ci.className = c->cls.name;
        ci.text = GetWindowTextString(control);
        ci.style = c->style;
        ci.visible = IsWindowVisible(control) != FALSE;
        ci.enabled = IsWindowEnabled(control) != FALSE;
        // The focus may be on an inner window, such as the edit field of a combo box, and that
        // counts as the control's own.
        ci.focused = GetFocus() == control || IsChild(control, GetFocus());
        LRESULT code = DlgCode(control, nullptr);
        if (code & DLGC_BUTTON) {
            ci.check = static_cast<int>(SendMessage(control, BM_GETCHECK, 0, 0));
            // A button is default if it says so itself or if its id is the one the dialog reports.
            ci.isDefault = (code & DLGC_DEFPUSHBUTTON) != 0 || (defId != 0 && ci.id == defId);
        }
        bool list = ci.className == WC_LISTBOX;
        bool combo = ci.className == WC_COMBOBOX;
        if (list || combo) {
            ci.selection = static_cast<int>(SendMessage(control, list ? LB_GETCURSEL : CB_GETCURSEL, 0, 0));
            auto count = static_cast<int>(SendMessage(control, list ? LB_GETCOUNT : CB_GETCOUNT, 0, 0));
            for (int i = 0; i < count; ++i) {
                auto length = SendMessage(control, list ? LB_GETTEXTLEN : CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0);
                // One extra character takes the terminator that the control writes, and is cut off
                // again afterwards: length 5 means a buffer of 6, then a text of 5. A negative
                // length, which reports an error, counts as 0.
                std::u16string text(static_cast<size_t>(std::max<LRESULT>(length, 0)) + 1, u'\0');
                SendMessage(control, list ? LB_GETTEXT : CB_GETLBTEXT, static_cast<WPARAM>(i),
                            reinterpret_cast<LPARAM>(text.data()));
                text.resize(static_cast<size_t>(std::max<LRESULT>(length, 0)));
                ci.items.push_back(text);
            }
        }
        info.controls.push_back(std::move(ci));
    }
    return info;
}

BOOL DialogClick(HWND dialog, UINT id)
{
    HWND control = GetDlgItem(dialog, static_cast<int>(id));
    // A control that is hidden or disabled refuses, as it would for a user. The same test guards
    // DialogSelect and DialogType.
    if (control == nullptr || !Reachable(control))
        return FALSE;
    SendMessage(control, BM_CLICK, 0, 0);
    return TRUE;
}

BOOL DialogSelect(HWND dialog, UINT id, int index)
{
    HWND control = GetDlgItem(dialog, static_cast<int>(id));
    if (control == nullptr || !Reachable(control))
        return FALSE;
    bool list = FromHandle(control)->cls.name == WC_LISTBOX;
    // Index -1 clears the selection, and the control answers that with LB_ERR as well, so the
    // error counts only for indexes from 0 up.
    if (SendMessage(control, list ? LB_SETCURSEL : CB_SETCURSEL, static_cast<WPARAM>(index), 0) == LB_ERR && index >= 0)
        return FALSE;
    // Setting a selection by message does not notify the parent, so the notification a user's
    // choice would cause is sent by hand.
    SendMessage(dialog, WM_COMMAND, MAKEWPARAM(id, list ? LBN_SELCHANGE : CBN_SELCHANGE),
                reinterpret_cast<LPARAM>(control));
    return TRUE;
}

BOOL DialogType(HWND dialog, UINT id, const std::u16string& text)
{
    HWND control = GetDlgItem(dialog, static_cast<int>(id));
    if (control == nullptr || !Reachable(control))
        return FALSE;
    return CommitInputText(control, text) ? TRUE : FALSE;
}
