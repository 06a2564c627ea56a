// Menus as the layer's own item lists, shown on the toolkit's QMenu when tracked; the system
// menu of a window; the menu observer; accelerator tables; CMenu.
#include "platform/window/Menu.h"

#include "platform/Resource.h"

#include "platform/window/WindowQt.h"
#include "platform/window/Wnd.h"

#include <QAction>
#include <QMenu>
#include <QPointer>

#include <algorithm>
#include <map>
#include <memory>
#include <set>

// Keeps menus as trees of items that the functions here build, search, change and free, and runs
// the modal tracking that lets one item be chosen. Handles are raw pointers, so functions look
// them up in a set of live ones before following them. Tracking sends the owner WM_INITMENUPOPUP,
// then hands a snapshot to the observer or fills a QMenu, and waits in a modal loop until a
// choice, a cancel or the loss of the owner. The chosen id is returned to the caller or posted as
// a command. Open trackings form a stack, and the calls that pick or cancel act on its innermost
// entry.
struct HMENU__ {
    struct Item {
        UINT flags = 0;
        UINT id = 0;
        std::u16string text;
        HMENU popup = nullptr; // owned
    };
    std::vector<Item> items;
};

// Holds its own copy of the entries, in the order given; TranslateAccelerator searches them in
// that order, so the first match wins.
struct HACCEL__ {
    std::vector<ACCEL> entries;
};

namespace {

using winqt::FromHandle;
using winqt::NativeWindow;

// Live menus and tables: handles are checked before use.
std::set<HMENU>& Menus()
{
    static std::set<HMENU> menus;
    return menus;
}
std::set<HACCEL>& Tables()
{
    static std::set<HACCEL> tables;
    return tables;
}

// Null means menus go to the screen. The pointer is kept as given and called later, so the
// observer has to stay alive until another one or null replaces it.
CMenuObserver* g_observer = nullptr;

// State of one open menu. It is a local of Track, and g_tracking holds its address just while that
// call runs. Others end the menu by setting picked and done; they never unwind the loop
// themselves.
struct Tracking {
    HMENU menu;
    HWND owner;
    bool system;
    UINT picked = 0;
    bool done = false;
    // Guarded, because the QMenu is a child of the owner's widget window and can be deleted with
    // it while the loop still runs.
    QPointer<QMenu> shown;
};
std::vector<Tracking*> g_tracking; // innermost last

HMENU NewMenu()
{
    auto menu = new HMENU__;
    Menus().insert(menu);
    return menu;
}

bool Valid(HMENU menu) { return menu != nullptr && Menus().count(menu) != 0; }

// The item that a position or a command names, and the menu that holds it.
struct Found {
    HMENU holder = nullptr;
    size_t index = 0;
    HMENU__::Item* item() const { return holder != nullptr ? &holder->items[index] : nullptr; }
};

// With MF_BYPOSITION, item is an index into this menu alone. Otherwise it is a command id,
// searched depth first through the sub-menus: if the first item is a sub-menu containing id 100
// and a later item at this level is also 100, the one in the sub-menu is found. Separators and
// items that open a sub-menu never match by command.
Found FindItem(HMENU menu, UINT item, UINT flags)
{
    if (!Valid(menu))
        return {};
    if (flags & MF_BYPOSITION)
        return item < menu->items.size() ? Found{menu, item} : Found{};
    for (size_t i = 0; i < menu->items.size(); ++i) {
        const HMENU__::Item& it = menu->items[i];
        if (it.popup != nullptr) {
            if (Found inner = FindItem(it.popup, item, flags); inner.holder != nullptr)
                return inner;
        } else if (!(it.flags & MF_SEPARATOR) && it.id == item) {
            return Found{menu, i};
        }
    }
    return {};
}

// Copies a resource table into menu, creating a sub-menu for each MF_POPUP entry. The items own
// their text and popups afterwards, so the table is not needed again.
void AddResourceItems(HMENU menu, const SMenuItemResource* items, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        const SMenuItemResource& r = items[i];
        // MF_POPUP is not stored in flags; a non-null popup is what marks a sub-menu, and
        // GetMenuState adds the bit back. A null text, as separators have, becomes an empty
        // string.
        HMENU__::Item item{r.flags & ~MF_POPUP, r.id, r.text != nullptr ? r.text : u"", nullptr};
        if (r.flags & MF_POPUP) {
            item.popup = NewMenu();
            AddResourceItems(item.popup, r.items, r.count);
        }
        menu->items.push_back(std::move(item));
    }
}

// Makes a deep copy for the observer, so later changes to the menu do not reach it. An invalid
// handle gives an empty list.
std::vector<MenuItemInfo> Snapshot(HMENU menu)
{
    std::vector<MenuItemInfo> out;
    if (!Valid(menu))
        return out;
    for (const HMENU__::Item& it : menu->items) {
        MenuItemInfo info;
        // An item that opens a sub-menu has no command of its own, so its id is reported as 0.
        info.id = it.popup != nullptr ? 0 : it.id;
        info.text = it.text;
        info.separator = (it.flags & MF_SEPARATOR) != 0;
        info.grayed = (it.flags & (MF_GRAYED | MF_DISABLED)) != 0;
        info.checked = (it.flags & MF_CHECKED) != 0;
        if (it.popup != nullptr)
            info.items = Snapshot(it.popup);
        out.push_back(std::move(info));
    }
    return out;
}

// Same search order as FindItem by command, but over a snapshot. The result points into items and
// lives no longer than that list.
const MenuItemInfo* FindInfo(const std::vector<MenuItemInfo>& items, UINT id)
{
    for (const MenuItemInfo& item : items) {
        if (item.IsPopup()) {
            if (const MenuItemInfo* inner = FindInfo(item.items, id))
                return inner;
        } else if (!item.separator && item.id == id) {
            return &item;
        }
    }
    return nullptr;
}

// Whether id is an item that can be chosen: enabled, and reached through enabled sub-menus.
bool Choosable(HMENU menu, UINT id)
{
    if (!Valid(menu))
        return false;
    for (const HMENU__::Item& it : menu->items) {
        bool grayed = (it.flags & (MF_GRAYED | MF_DISABLED)) != 0;
        if (it.popup != nullptr) {
            if (!grayed && Choosable(it.popup, id))
                return true;
        } else if (!(it.flags & MF_SEPARATOR) && it.id == id && !grayed) {
            return true;
        }
    }
    return false;
}

// The low word of LPARAM is the sub-menu's index in its parent and the high word is 1 for a system
// menu; the third item's sub-menu sends 2 and 0.
void SendInitPopup(HWND owner, HMENU menu, int position, bool system)
{
    if (IsWindow(owner))
        SendMessage(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), MAKELPARAM(position, system ? 1 : 0));
}

// The sub-menus of an observed menu open at once, each after its parent.
void SendInitNested(HWND owner, HMENU menu)
{
    if (!Valid(menu))
        return;
    // The owner's handler may add or remove items during the send, so the size is read again on
    // each pass and the popup is copied out first.
    for (size_t i = 0; i < menu->items.size(); ++i) {
        HMENU popup = menu->items[i].popup;
        if (popup != nullptr && !(menu->items[i].flags & (MF_GRAYED | MF_DISABLED))) {
            SendInitPopup(owner, popup, static_cast<int>(i), false);
            SendInitNested(owner, popup);
        }
    }
}

QString ToQString(const std::u16string& text)
{
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// Rebuilds shown from menu. The connected lambdas keep the tracking pointer, which is valid
// because Track deletes the QMenu before its Tracking goes out of scope.
void FillQMenu(QMenu* shown, HMENU menu, Tracking* tracking)
{
    shown->clear();
    if (!Valid(menu))
        return;
    for (size_t i = 0; i < menu->items.size(); ++i) {
        const HMENU__::Item& it = menu->items[i];
        if (it.flags & MF_SEPARATOR) {
            shown->addSeparator();
            continue;
        }
        bool grayed = (it.flags & (MF_GRAYED | MF_DISABLED)) != 0;
        if (it.popup != nullptr) {
            QMenu* sub = shown->addMenu(ToQString(it.text));
            sub->setEnabled(!grayed);
            HMENU popup = it.popup;
            int position = static_cast<int>(i);
            // Runs each time the sub-menu is about to open: the owner first updates the items in
            // its WM_INITMENUPOPUP handler, then the QMenu is filled again so that those changes
            // are what appears.
            QObject::connect(sub, &QMenu::aboutToShow, sub, [sub, popup, position, tracking] {
                SendInitPopup(tracking->owner, popup, position, false);
                FillQMenu(sub, popup, tracking);
            });
            // Filled once up front as well, so the sub-menu already has its items before it is
            // first opened.
            FillQMenu(sub, popup, tracking);
            continue;
        }
        QAction* action = shown->addAction(ToQString(it.text));
        action->setEnabled(!grayed);
        if (it.flags & MF_CHECKED) {
            // Qt ignores setChecked on an action that is not checkable, so the order of these two
            // calls matters.
            action->setCheckable(true);
            action->setChecked(true);
        }
        UINT id = it.id;
        QObject::connect(action, &QAction::triggered, shown, [tracking, id] {
            tracking->picked = id;
            tracking->done = true;
        });
    }
}

// Returns the chosen id, or 0 when the menu closed without a choice or the owner was destroyed.
// Blocks in a modal loop that serves messages, so handlers may open further menus or destroy the
// owner meanwhile.
UINT Track(HMENU menu, HWND owner, POINT screen, bool system)
{
    winqt::EnsureApplication();
    // Sent before the items are read, so the owner's handler can still gray, check or add items
    // for this showing.
    SendInitPopup(owner, menu, 0, system);
    Tracking tracking{menu, owner, system, 0, false, nullptr};
    g_tracking.push_back(&tracking);
    // The loop ends on a choice or cancel, when the owner is gone, or, without an observer, when
    // the QMenu is hidden or deleted. If the observer is removed while it holds a menu open, shown
    // is null and the tracking ends with no choice.
    auto done = [](void* p) {
        auto* t = static_cast<Tracking*>(p);
        return t->done || !IsWindow(t->owner) || (!g_observer && (t->shown == nullptr || !t->shown->isVisible()));
    };
    if (g_observer != nullptr) {
        SendInitNested(owner, menu);
        MenuInfo info;
        info.menu = menu;
        info.owner = owner;
        info.point = screen;
        info.system = system;
        // Taken after the nested notifications, so it includes what the handlers changed.
        info.items = Snapshot(menu);
        if (IsWindow(owner))
            g_observer->OnMenuOpened(info);
        RunModalLoop(done, &tracking);
    } else if (IsWindow(owner)) {
        NativeWindow* native = FromHandle(owner);
        QWidget* parent = native != nullptr && native->widget != nullptr ? native->widget->window() : nullptr;
        // The point is divided by the window's ratio for Qt: at a ratio of 1.5, x = 300 becomes
        // 200.
        double ratio = native != nullptr ? native->Ratio() : 1.0;
        auto* shown = new QMenu(parent);
        std::unique_ptr<QMenu> holder(shown);
        tracking.shown = shown;
        FillQMenu(shown, menu, &tracking);
        shown->popup(QPoint(winqt::RoundToInt(screen.x / ratio), winqt::RoundToInt(screen.y / ratio)));
        RunModalLoop(done, &tracking);
        // A choice made through PickMenuItem, or an EndMenu, ends the loop with the QMenu still
        // visible, so it is hidden here.
        if (tracking.shown != nullptr)
            tracking.shown->hide();
        // A null guard means Qt has already deleted the QMenu with its parent; without the
        // release, holder would delete it a second time.
        if (tracking.shown == nullptr)
            holder.release(); // went with its parent window
    }
    std::erase(g_tracking, &tracking);
    return IsWindow(owner) ? tracking.picked : 0;
}

// Frees sub-menus before their parent. Null popups and handles no longer in the set are skipped,
// so items without a sub-menu need no test.
void DestroyMenuTree(HMENU menu)
{
    if (!Valid(menu))
        return;
    for (HMENU__::Item& it : menu->items)
        DestroyMenuTree(it.popup);
    Menus().erase(menu);
    delete menu;
}

HMENU MakeSystemMenu()
{
    static const SMenuItemResource items[] = {
        {MF_STRING, SC_RESTORE, u"元のサイズに戻す(&R)", nullptr, 0},
        {MF_STRING, SC_MOVE, u"移動(&M)", nullptr, 0},
        {MF_STRING, SC_SIZE, u"サイズ変更(&S)", nullptr, 0},
        {MF_STRING, SC_MINIMIZE, u"最小化(&N)", nullptr, 0},
        {MF_STRING, SC_MAXIMIZE, u"最大化(&X)", nullptr, 0},
        {MF_SEPARATOR, 0, nullptr, nullptr, 0},
        {MF_STRING, SC_CLOSE, u"閉じる(&C)\tAlt+F4", nullptr, 0},
    };
    HMENU menu = NewMenu();
    AddResourceItems(menu, items, std::size(items));
    return menu;
}

} // namespace

namespace winqt {

// Trackings owned by the window are ended first, before the menus they refer to are freed; the
// fields are then cleared so that no freed handle stays in the window.
void DestroyWindowMenus(NativeWindow* native)
{
    DropMenusOf(native->hwnd);
    DestroyMenuTree(native->menu);
    DestroyMenuTree(native->systemMenu);
    native->menu = nullptr;
    native->systemMenu = nullptr;
}

// Only marks the trackings as cancelled; each Track call returns once its own loop sees the flag.
// Every level is visited, since one window may own several nested menus.
void DropMenusOf(HWND hwnd)
{
    for (Tracking* t : g_tracking) {
        if (t->owner == hwnd) {
            t->done = true;
            t->picked = 0;
        }
    }
}

} // namespace winqt

const MenuItemInfo* MenuInfo::Find(UINT id) const { return FindInfo(items, id); }

HMENU CreateMenu() { return NewMenu(); }
HMENU CreatePopupMenu() { return NewMenu(); }

BOOL DestroyMenu(HMENU menu)
{
    if (!Valid(menu))
        return FALSE;
    DestroyMenuTree(menu);
    return TRUE;
}

BOOL IsMenu(HMENU menu) { return Valid(menu) ? TRUE : FALSE; }

// The name is never read as text: its pointer value is the numeric resource id, as MAKEINTRESOURCE
// makes it. The new menu belongs to the caller.
HMENU LoadMenu(HINSTANCE, LPCWSTR name)
{
    const SMenuResource* resource = FindMenuResource(static_cast<UINT>(reinterpret_cast<uintptr_t>(name)));
    if (resource == nullptr) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    HMENU menu = NewMenu();
    AddResourceItems(menu, resource->items, resource->count);
    return menu;
}

HMENU GetSubMenu(HMENU menu, int position)
{
    if (!Valid(menu) || position < 0 || static_cast<size_t>(position) >= menu->items.size())
        return nullptr;
    return menu->items[static_cast<size_t>(position)].popup;
}

int GetMenuItemCount(HMENU menu) { return Valid(menu) ? static_cast<int>(menu->items.size()) : -1; }

// Returns -1 for a bad handle, a position out of range and an item that opens a sub-menu, so
// callers cannot tell these apart by the result.
UINT GetMenuItemID(HMENU menu, int position)
{
    if (!Valid(menu) || position < 0 || static_cast<size_t>(position) >= menu->items.size())
        return static_cast<UINT>(-1);
    const HMENU__::Item& it = menu->items[static_cast<size_t>(position)];
    return it.popup != nullptr ? static_cast<UINT>(-1) : it.id;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags)
{
    Found found = FindItem(menu, item, flags);
    if (found.holder == nullptr)
        return static_cast<UINT>(-1);
    return found.item()->flags | (found.item()->popup != nullptr ? MF_POPUP : 0);
}

std::u16string GetMenuString(HMENU menu, UINT item, UINT flags)
{
    Found found = FindItem(menu, item, flags);
    return found.holder != nullptr ? found.item()->text : std::u16string();
}

// On success a popup passed in belongs to this menu and is freed with it. On FALSE nothing has
// changed and the caller still owns the popup.
BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT_PTR idOrPopup, LPCWSTR text)
{
    if (!Valid(menu))
        return FALSE;
    HMENU__::Item item;
    item.flags = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_SEPARATOR);
    item.text = text != nullptr ? text : u"";
    if (flags & MF_POPUP) {
        item.popup = reinterpret_cast<HMENU>(idOrPopup);
        if (!Valid(item.popup))
            return FALSE;
    } else {
        item.id = static_cast<UINT>(idOrPopup);
    }
    // Appending is the default, and position -1 keeps it. By position, values past the end are
    // clamped: 7 in a menu of three items gives 3. By command, the new item goes before the match
    // when that lies directly in this menu; a match inside a sub-menu, or none, appends.
    size_t at = menu->items.size();
    if (position != static_cast<UINT>(-1)) {
        if (flags & MF_BYPOSITION) {
            at = std::min<size_t>(position, menu->items.size());
        } else if (Found found = FindItem(menu, position, MF_BYCOMMAND); found.holder == menu) {
            at = found.index;
        }
    }
    menu->items.insert(menu->items.begin() + static_cast<std::ptrdiff_t>(at), std::move(item));
    return TRUE;
}

BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR idOrPopup, LPCWSTR text)
{
    return InsertMenu(menu, static_cast<UINT>(-1), flags | MF_BYPOSITION, idOrPopup, text);
}

// Replaces both state bits with those in flags, so passing neither enables the item. Returns the
// old bits, where 0 means it was enabled, or -1 if there is no such item.
UINT EnableMenuItem(HMENU menu, UINT item, UINT flags)
{
    Found found = FindItem(menu, item, flags);
    if (found.holder == nullptr)
        return static_cast<UINT>(-1);
    UINT& state = found.item()->flags;
    UINT previous = state & (MF_GRAYED | MF_DISABLED);
    state = (state & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
    return previous;
}

DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags)
{
    Found found = FindItem(menu, item, flags);
    if (found.holder == nullptr)
        return static_cast<DWORD>(-1);
    UINT& state = found.item()->flags;
    DWORD previous = state & MF_CHECKED;
    state = (state & ~MF_CHECKED) | (flags & MF_CHECKED);
    return previous;
}

namespace {

// Shared by DeleteMenu, which frees the item's sub-menu, and RemoveMenu, which leaves it alive for
// the caller to own. Items with a sub-menu can be reached by position only, as FindItem does not
// match them by command.
BOOL Remove(HMENU menu, UINT item, UINT flags, bool destroy)
{
    Found found = FindItem(menu, item, flags);
    if (found.holder == nullptr)
        return FALSE;
    // Copied out before the erase, which destroys the item.
    HMENU popup = found.item()->popup;
    found.holder->items.erase(found.holder->items.begin() + static_cast<std::ptrdiff_t>(found.index));
    if (destroy)
        DestroyMenuTree(popup);
    return TRUE;
}

} // namespace

BOOL DeleteMenu(HMENU menu, UINT item, UINT flags) { return Remove(menu, item, flags, true); }
BOOL RemoveMenu(HMENU menu, UINT item, UINT flags) { return Remove(menu, item, flags, false); }

HMENU GetMenu(HWND hwnd)
{
    NativeWindow* native = FromHandle(hwnd);
    return native != nullptr && !native->IsChild() ? native->menu : nullptr;
}

// Null takes the menu off the window. The previous menu is not freed and is the caller's to
// destroy, while the one set here is freed by DestroyWindowMenus.
BOOL SetMenu(HWND hwnd, HMENU menu)
{
    NativeWindow* native = FromHandle(hwnd);
    if (native == nullptr || native->IsChild() || (menu != nullptr && !Valid(menu)))
        return FALSE;
    native->menu = menu;
    return TRUE;
}

BOOL DrawMenuBar(HWND hwnd) { return FromHandle(hwnd) != nullptr ? TRUE : FALSE; }

// Creates the system menu on first request and keeps it in the window. With revert, the present
// one, including changes made to it, is destroyed and null is returned; the next plain call builds
// a fresh one.
HMENU GetSystemMenu(HWND hwnd, BOOL revert)
{
    NativeWindow* native = FromHandle(hwnd);
    if (native == nullptr)
        return nullptr;
    if (revert) {
        DestroyMenuTree(native->systemMenu);
        native->systemMenu = nullptr;
        return nullptr;
    }
    if (native->systemMenu == nullptr)
        native->systemMenu = MakeSystemMenu();
    return native->systemMenu;
}

// With TPM_RETURNCMD the id is the result and no message is posted. Otherwise WM_COMMAND is
// posted, so the owner handles it after this call has returned, and the result just says whether
// something was chosen.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*)
{
    if (!Valid(menu) || !IsWindow(owner))
        return FALSE;
    UINT picked = Track(menu, owner, POINT{x, y}, false);
    if (flags & TPM_RETURNCMD)
        return static_cast<BOOL>(picked);
    if (picked != 0)
        PostMessage(owner, WM_COMMAND, MAKEWPARAM(picked, 0), 0);
    return picked != 0 ? TRUE : FALSE;
}

void ShowSystemMenu(HWND hwnd, POINT screen)
{
    HMENU menu = GetSystemMenu(hwnd, FALSE);
    if (menu == nullptr)
        return;
    // The menu is kept between showings, so its states are set for the window each time before it
    // opens.
    winqt::SetSystemMenuStates(hwnd, menu);
    UINT picked = Track(menu, hwnd, screen, true);
    if (picked != 0)
        PostMessage(hwnd, WM_SYSCOMMAND, picked, MAKELPARAM(screen.x, screen.y));
}

// Cancels the innermost menu alone; menus opened before it stay open.
BOOL EndMenu()
{
    if (g_tracking.empty())
        return FALSE;
    g_tracking.back()->done = true;
    g_tracking.back()->picked = 0;
    return TRUE;
}

BOOL IsMenuTracking() { return g_tracking.empty() ? FALSE : TRUE; }

void SetMenuObserver(CMenuObserver* observer) { g_observer = observer; }

// Answers the innermost menu as if the item had been clicked; an id of 0 closes it without a
// choice. The id is checked against the menu as it is now, not the observer's snapshot, and FALSE
// leaves the menu open.
BOOL PickMenuItem(UINT id)
{
    if (g_tracking.empty())
        return FALSE;
    Tracking* t = g_tracking.back();
    if (id != 0 && !Choosable(t->menu, id))
        return FALSE;
    t->picked = id;
    t->done = true;
    return TRUE;
}

// ---------------------------------------------------------------- accelerators

HACCEL CreateAcceleratorTable(const ACCEL* entries, int count)
{
    if (entries == nullptr || count <= 0)
        return nullptr;
    auto table = new HACCEL__{std::vector<ACCEL>(entries, entries + count)};
    Tables().insert(table);
    return table;
}

HACCEL LoadAccelerators(HINSTANCE, LPCWSTR name)
{
    const SAcceleratorResource* resource =
        FindAcceleratorResource(static_cast<UINT>(reinterpret_cast<uintptr_t>(name)));
    if (resource == nullptr) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    return CreateAcceleratorTable(resource->entries, static_cast<int>(resource->count));
}

// The erase both tests the handle and retires it, so a second call with the same handle returns
// FALSE without touching freed memory.
BOOL DestroyAcceleratorTable(HACCEL table)
{
    if (table == nullptr || Tables().erase(table) == 0)
        return FALSE;
    delete table;
    return TRUE;
}

// Returns 1 when the message was turned into a command, which tells the message loop not to
// dispatch it as well. Menus are not consulted, so a grayed item's shortcut still sends its
// command.
int TranslateAccelerator(HWND hwnd, HACCEL table, MSG* msg)
{
    if (table == nullptr || Tables().count(table) == 0 || msg == nullptr || !IsWindow(hwnd))
        return 0;
    if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)
        return 0;
    bool shift = GetKeyState(VK_SHIFT) < 0;
    bool control = GetKeyState(VK_CONTROL) < 0;
    bool alt = GetKeyState(VK_MENU) < 0;
    for (const ACCEL& a : table->entries) {
        if (!(a.fVirt & FVIRTKEY) || a.key != msg->wParam)
            continue;
        // Modifiers must match exactly: an entry for Ctrl+S is not triggered by Ctrl+Shift+S,
        // because shift is down and the entry lacks FSHIFT.
        if (shift != ((a.fVirt & FSHIFT) != 0) || control != ((a.fVirt & FCONTROL) != 0) ||
            alt != ((a.fVirt & FALT) != 0))
            continue;
        // High word 1 marks an accelerator, where a menu choice sends 0. The handler runs during
        // this send and may destroy the table, so the function returns without reading it again.
        SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(a.cmd, 1), 0);
        return 1;
    }
    return 0;
}

// ---------------------------------------------------------------- CMenu

namespace {

// Temporary objects of FromHandle, dropped as their menus go; they do not own their menus.
struct TemporaryMenu {
    CMenu menu;
    // Detaching first leaves CMenu's destructor with a null handle, so dropping the wrapper does
    // not destroy the menu.
    ~TemporaryMenu() { menu.Detach(); }
};
std::map<HMENU, std::unique_ptr<TemporaryMenu>>& TemporaryMenus()
{
    // Allocated once and never deleted, so no wrapper is destroyed during static destruction at
    // program exit.
    static auto* menus = new std::map<HMENU, std::unique_ptr<TemporaryMenu>>;
    return *menus;
}

} // namespace

CMenu::~CMenu()
{
    if (m_hMenu != nullptr)
        ::DestroyMenu(m_hMenu);
}

// Returns the same wrapper for a handle while its menu lives. Each call with a valid handle drops
// the wrappers of menus that are gone, so a pointer obtained earlier must not be used after its
// menu is destroyed. Callers do not delete the result.
CMenu* CMenu::FromHandle(HMENU menu)
{
    if (!Valid(menu))
        return nullptr;
    auto& temporaries = TemporaryMenus();
    for (auto it = temporaries.begin(); it != temporaries.end();) {
        if (!Valid(it->first)) {
            it = temporaries.erase(it);
        } else {
            ++it;
        }
    }
    auto& slot = temporaries[menu];
    if (!slot) {
        slot = std::make_unique<TemporaryMenu>();
        slot->menu.m_hMenu = menu;
    }
    return &slot->menu;
}

BOOL CMenu::LoadMenu(UINT id) { return Attach(::LoadMenu(nullptr, MAKEINTRESOURCE(id))); }
BOOL CMenu::CreateMenu() { return Attach(::CreateMenu()); }
BOOL CMenu::CreatePopupMenu() { return Attach(::CreatePopupMenu()); }

// Takes over the menu, which the destructor will then destroy. Refuses null, and refuses when a
// menu is already held, so the held one is not lost.
BOOL CMenu::Attach(HMENU menu)
{
    if (menu == nullptr || m_hMenu != nullptr)
        return FALSE;
    m_hMenu = menu;
    return TRUE;
}

// Gives up ownership: the caller now has to destroy the menu or hand it to a parent.
HMENU CMenu::Detach()
{
    HMENU menu = m_hMenu;
    m_hMenu = nullptr;
    return menu;
}

// The handle is cleared even when the call fails, so the object can be attached again either way.
BOOL CMenu::DestroyMenu()
{
    BOOL done = ::DestroyMenu(m_hMenu);
    m_hMenu = nullptr;
    return done;
}

// The result is a wrapper from FromHandle that does not own the sub-menu; it is null when the
// position is out of range or the item has no sub-menu.
CMenu* CMenu::GetSubMenu(int position) const { return FromHandle(::GetSubMenu(m_hMenu, position)); }
// An invalid menu's -1 turns into the largest UINT here, so a loop up to this count needs a valid
// menu.
UINT CMenu::GetMenuItemCount() const { return static_cast<UINT>(::GetMenuItemCount(m_hMenu)); }
UINT CMenu::GetMenuItemID(int position) const { return ::GetMenuItemID(m_hMenu, position); }
UINT CMenu::GetMenuState(UINT item, UINT flags) const { return ::GetMenuState(m_hMenu, item, flags); }
BOOL CMenu::AppendMenu(UINT flags, UINT_PTR idOrPopup, LPCWSTR text)
{
    return ::AppendMenu(m_hMenu, flags, idOrPopup, text);
}
UINT CMenu::EnableMenuItem(UINT item, UINT flags) { return ::EnableMenuItem(m_hMenu, item, flags); }
UINT CMenu::CheckMenuItem(UINT item, UINT flags) { return ::CheckMenuItem(m_hMenu, item, flags); }
BOOL CMenu::DeleteMenu(UINT item, UINT flags) { return ::DeleteMenu(m_hMenu, item, flags); }
BOOL CMenu::RemoveMenu(UINT item, UINT flags) { return ::RemoveMenu(m_hMenu, item, flags); }
BOOL CMenu::TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, const RECT* rect)
{
    return ::TrackPopupMenu(m_hMenu, flags, x, y, 0, owner != nullptr ? owner->GetSafeHwnd() : nullptr, rect);
}
