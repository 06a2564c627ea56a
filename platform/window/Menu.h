// Menus: menu handles built from the program's menu resources or item by item, the menu calls on
// them, pop-up menus tracked at a screen point on the toolkit's QMenu, a window's system menu
// (the layer's own: the desktop's window menu cannot be reached), accelerator tables, and CMenu.
//
// Tracking. TrackPopupMenu sends WM_INITMENUPOPUP to the owner for the menu and, as each opens,
// for its sub-menus (lParam: position in the low word, TRUE in the high word for a system menu),
// then serves the thread's messages until an item is chosen, the menu is dismissed (Esc, a click
// outside) or the owner is destroyed. The chosen command is posted to the owner as WM_COMMAND
// (WM_SYSCOMMAND for a system menu), or returned with TPM_RETURNCMD. A menu whose owner goes while
// it is open ends with no command.
//
// An observer of the layer, when set, sees every tracked menu in place of the person at the
// screen, with its items and their states, and picks one item or none.
#pragma once

#include "platform/UiResource.h"
#include "platform/window/Window.h"

#include <string>
#include <vector>

class CWnd;
struct HACCEL__;
typedef HACCEL__* HACCEL;

inline constexpr UINT MF_ENABLED = 0x0000;
inline constexpr UINT MF_UNCHECKED = 0x0000;
inline constexpr UINT MF_BYCOMMAND = 0x0000;
inline constexpr UINT MF_BYPOSITION = 0x0400;

inline constexpr UINT TPM_LEFTBUTTON = 0x0000;
inline constexpr UINT TPM_LEFTALIGN = 0x0000;
inline constexpr UINT TPM_TOPALIGN = 0x0000;
inline constexpr UINT TPM_RIGHTBUTTON = 0x0002;
inline constexpr UINT TPM_CENTERALIGN = 0x0004;
inline constexpr UINT TPM_RIGHTALIGN = 0x0008;
inline constexpr UINT TPM_NONOTIFY = 0x0080;
inline constexpr UINT TPM_RETURNCMD = 0x0100;

// System commands (wParam of WM_SYSCOMMAND, low four bits masked off).
inline constexpr UINT SC_SIZE = 0xF000;
inline constexpr UINT SC_MOVE = 0xF010;
inline constexpr UINT SC_MINIMIZE = 0xF020;
inline constexpr UINT SC_MAXIMIZE = 0xF030;
inline constexpr UINT SC_CLOSE = 0xF060;
inline constexpr UINT SC_KEYMENU = 0xF100;
inline constexpr UINT SC_RESTORE = 0xF120;
// Shows the window's system menu at the screen point in lParam (wParam a hit-test code).
inline constexpr UINT WM_POPUPSYSTEMMENU = 0x0313;

HMENU CreateMenu();
HMENU CreatePopupMenu();
// Destroys the menu and its sub-menus.
BOOL DestroyMenu(HMENU menu);
BOOL IsMenu(HMENU menu);
// A copy of a menu resource (MAKEINTRESOURCE id); null for an unknown id.
HMENU LoadMenu(HINSTANCE instance, LPCWSTR name);
HMENU GetSubMenu(HMENU menu, int position);
int GetMenuItemCount(HMENU menu);
// The command of the item at position; -1 for a pop-up or no item (0 for a separator).
UINT GetMenuItemID(HMENU menu, int position);
// MF_ flags of the item (MF_POPUP, MF_GRAYED, MF_CHECKED, MF_SEPARATOR); -1 for no such item.
UINT GetMenuState(HMENU menu, UINT item, UINT flags);
std::u16string GetMenuString(HMENU menu, UINT item, UINT flags);
// With MF_POPUP the id is the sub-menu, which the menu owns from then on.
BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR idOrPopup, LPCWSTR text);
BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT_PTR idOrPopup, LPCWSTR text);
// The previous state (MF_GRAYED or MF_ENABLED), -1 for no such item. By command, sub-menus are
// searched too.
UINT EnableMenuItem(HMENU menu, UINT item, UINT flags);
// The previous check state, -1 for no such item.
DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags);
// DeleteMenu destroys a removed sub-menu; RemoveMenu leaves it to the caller.
BOOL DeleteMenu(HMENU menu, UINT item, UINT flags);
BOOL RemoveMenu(HMENU menu, UINT item, UINT flags);
// A window's menu bar. The layer shows no menu bar: the program's frames take theirs away and pop
// its sub-menus up themselves; the menu is kept so that GetMenu returns it.
HMENU GetMenu(HWND hwnd);
BOOL SetMenu(HWND hwnd, HMENU menu);
BOOL DrawMenuBar(HWND hwnd);
// The window's system menu: Restore, Move, Size, Minimize, Maximize, a separator and Close.
// revert TRUE puts the items back and returns null.
HMENU GetSystemMenu(HWND hwnd, BOOL revert);
// The chosen command with TPM_RETURNCMD, else non-zero when an item was chosen; 0 when none.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT* rect);
// Shows the window's system menu at a screen point as the desktop would (WM_POPUPSYSTEMMENU,
// Alt+Space); the chosen item is posted as WM_SYSCOMMAND.
void ShowSystemMenu(HWND hwnd, POINT screen);
// Closes the menu being tracked without a command.
BOOL EndMenu();
// TRUE while a pop-up or system menu is tracked (the idle step runs meanwhile).
BOOL IsMenuTracking();

// What an observer sees of a tracked menu: its items with their states, sub-menus included.
struct MenuItemInfo {
    UINT id = 0;
    std::u16string text;
    bool separator = false;
    bool grayed = false;
    bool checked = false;
    std::vector<MenuItemInfo> items; // a pop-up's items
    bool IsPopup() const { return !separator && id == 0 && !text.empty(); }
};
struct MenuInfo {
    HMENU menu = nullptr;
    HWND owner = nullptr;
    POINT point{};
    bool system = false;
    std::vector<MenuItemInfo> items;
    // The item of a command anywhere in the menu, or null.
    const MenuItemInfo* Find(UINT id) const;
};

// Sees each tracked menu once its WM_INITMENUPOPUP messages are handled, on the thread that
// tracks it, inside the menu's loop. It picks at once with PickMenuItem, or later while the loop
// serves messages.
class CMenuObserver {
public:
    virtual ~CMenuObserver() = default;
    virtual void OnMenuOpened(const MenuInfo& menu) = 0;
};
// Null restores showing menus on the screen. The observer is not owned.
void SetMenuObserver(CMenuObserver* observer);
// Picks a command of the menu being tracked; 0 dismisses it as Esc does. FALSE when no menu is
// open, or the command is not an enabled item of it.
BOOL PickMenuItem(UINT id);

// Accelerator tables.
HACCEL LoadAccelerators(HINSTANCE instance, LPCWSTR name);
HACCEL CreateAcceleratorTable(const ACCEL* entries, int count);
BOOL DestroyAcceleratorTable(HACCEL table);
// A key-down that matches an entry (with Shift, Ctrl and Alt as the entry asks) becomes
// WM_COMMAND (high word 1) sent to the window; TRUE when one matched.
int TranslateAccelerator(HWND hwnd, HACCEL table, MSG* msg);

// The class library's menu object over a handle.
class CMenu {
public:
    CMenu() = default;
    ~CMenu();
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;

    // A temporary object for a handle, valid until the menu is destroyed.
    static CMenu* FromHandle(HMENU menu);
    HMENU GetSafeHmenu() const { return m_hMenu; }
    operator HMENU() const { return m_hMenu; }

    BOOL LoadMenu(UINT id);
    BOOL CreateMenu();
    BOOL CreatePopupMenu();
    BOOL Attach(HMENU menu);
    HMENU Detach();
    BOOL DestroyMenu();

    CMenu* GetSubMenu(int position) const;
    UINT GetMenuItemCount() const;
    UINT GetMenuItemID(int position) const;
    UINT GetMenuState(UINT item, UINT flags) const;
    BOOL AppendMenu(UINT flags, UINT_PTR idOrPopup = 0, LPCWSTR text = nullptr);
    UINT EnableMenuItem(UINT item, UINT flags);
    UINT CheckMenuItem(UINT item, UINT flags);
    BOOL DeleteMenu(UINT item, UINT flags);
    BOOL RemoveMenu(UINT item, UINT flags);
    BOOL TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, const RECT* rect = nullptr);

    HMENU m_hMenu = nullptr;
};
