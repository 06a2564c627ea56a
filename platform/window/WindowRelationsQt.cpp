// Relations of windows (parent, owner, siblings, dialog items), their styles and their texts.
#include "platform/window/WindowQt.h"

using namespace winqt;

// One field holds a child window's parent and any other window's owner, so a popup gets its owner
// from this call.
HWND GetParent(HWND hwnd)
{
    NativeWindow* native = FromHandle(hwnd);
    return native != nullptr && native->parent != nullptr ? native->parent->hwnd : nullptr;
}

HWND GetWindow(HWND hwnd, UINT relation)
{
    NativeWindow* native = FromHandle(hwnd);
    if (native == nullptr)
        return nullptr;
    if (relation == GW_CHILD)
        return native->children.empty() ? nullptr : native->children.front()->hwnd;
    // A child has a parent but no owner, so it answers null here even though the field is set.
    if (relation == GW_OWNER)
        return !native->IsChild() && native->parent != nullptr ? native->parent->hwnd : nullptr;
    auto& siblings = SiblingsOf(native);
    // The moves below need the window to be in its own sibling list.
    auto it = std::find(siblings.begin(), siblings.end(), native);
    switch (relation) {
    case GW_HWNDFIRST:
        return siblings.front()->hwnd;
    case GW_HWNDLAST:
        return siblings.back()->hwnd;
    case GW_HWNDNEXT:
        return it + 1 != siblings.end() ? (*(it + 1))->hwnd : nullptr;
    case GW_HWNDPREV:
        return it != siblings.begin() ? (*(it - 1))->hwnd : nullptr;
    default:
        return nullptr;
    }
}

HWND GetDlgItem(HWND parent, int id)
{
    NativeWindow* native = FromHandle(parent);
    if (native == nullptr)
        return nullptr;
    // Only direct children are searched, and the first in list order wins when ids repeat.
    for (NativeWindow* child : native->children) {
        if (child->id == static_cast<UINT>(id))
            return child->hwnd;
    }
    return nullptr;
}

int GetDlgCtrlID(HWND hwnd)
{
    NativeWindow* native = FromHandle(hwnd);
    return native != nullptr ? static_cast<int>(native->id) : 0;
}

// The climb ends at the first window that is not a child, so owners do not count: an edit in a
// popup dialog is a child of the dialog, not of the frame that owns it. A window is not its own
// child.
BOOL IsChild(HWND parent, HWND hwnd)
{
    NativeWindow* native = FromHandle(hwnd);
    for (; native != nullptr && native->IsChild(); native = native->parent) {
        if (native->parent != nullptr && native->parent->hwnd == parent)
            return TRUE;
    }
    return FALSE;
}

DWORD GetWindowStyle(HWND hwnd)
{
    NativeWindow* native = FromHandle(hwnd);
    return native != nullptr ? native->style : 0;
}

DWORD GetWindowExStyle(HWND hwnd)
{
    NativeWindow* native = FromHandle(hwnd);
    return native != nullptr ? native->exStyle : 0;
}

BOOL SetWindowText(HWND hwnd, LPCWSTR text)
{
    return SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text != nullptr ? text : u"")) != 0;
}

int GetWindowText(HWND hwnd, LPWSTR buffer, int maxCount)
{
    if (buffer == nullptr || maxCount <= 0)
        return 0;
    return static_cast<int>(
        SendMessage(hwnd, WM_GETTEXT, static_cast<WPARAM>(maxCount), reinterpret_cast<LPARAM>(buffer)));
}

std::u16string GetWindowTextString(HWND hwnd)
{
    // A length of 5 gives a buffer of 6, leaving room for the terminator, and the text is cut back
    // to the count received. A negative length counts as 0.
    auto length = SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0);
    std::u16string text(static_cast<size_t>(std::max<LRESULT>(length, 0)) + 1, u'\0');
    int got = GetWindowText(hwnd, text.data(), static_cast<int>(text.size()));
    text.resize(static_cast<size_t>(got));
    return text;
}
