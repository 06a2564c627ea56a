// The panel base: creation, double-buffered painting, focus under the mouse, the labels, the
// view-kind switch and the context menus.
#include "shelfui/EBManagementPanel.h"

#include "shelfui/BookShelfIcon.h"
#include "shelfui/EBManagementView.h"
#include "shelfui/ListItem.h"
#include "shelfui/TagItem.h"

#include "shelf/BookShelf.h"
#include "shelf/UserTag.h"
#include "ui/RegisterWindowClass.h"

#include "platform/TextConv.h"
#include "platform/graphics/LogFont.h"
#include "platform/window/Desktop.h"

#include <cstdio>
#include <cstring>

namespace {

// Builds a list panel's child windows, paints it without flicker and turns mouse, menu and
// selector input into calls on its controller. Window creation runs the derived panel's
// CreateControls and then UpdateControls; a change of view kind refills the list through the
// controller and ends with a new layout and update. Context menus are built from a snapshot of the
// row's state, and the chosen command returns through OnCommand to the controller. Drag and target
// positions are screen coordinates: the panel answers for its own list and asks the view about
// points outside itself.
constexpr WCHAR kScrapbookId[] = u"CBSCRAP";

// The whole id field is compared, zero padding included. An id that merely begins with CBSCRAP
// does not match, nor does one with non-zero units after its terminator.
BOOL IsScrapbookRecord(const tag_MgrContentsTbl& record)
{
    WCHAR id[kMgrBookIdUnits] = {};
    std::memcpy(id, kScrapbookId, sizeof kScrapbookId);
    return std::memcmp(id, record.bookId, sizeof id) == 0;
}

// Either bit is enough: 0x20 passes, 0x0F does not.
BOOL IsBookFlag(BYTE flags) { return (flags & (0x10 | 0x20)) != 0; }

} // namespace

// The window class is registered here because Create needs an already registered class name.
CEBManagementPanel::CEBManagementPanel(const char16_t* className) : m_className(className)
{
    RegisterWindowClass(className);
}

CEBManagementPanel::~CEBManagementPanel()
{
    // The controller's rows point into the shelves; it goes first.
    m_controller.reset();
}

BOOL CEBManagementPanel::Create(const char16_t* className, CEBManagementView* view, const RECT& rect, UINT id,
                                DWORD style)
{
    // Set before the window is created: WM_CREATE arrives inside CWnd::Create, and OnCreate
    // already passes m_view on to the controller.
    m_view = view;
    return CWnd::Create(className, u"", style | WS_CHILD, rect, view, id);
}

void CEBManagementPanel::CreatePanelFont(CFont* font, int height, const char16_t* faceName)
{
    LOGFONT logFont;
    // A positive lfHeight asks Windows for the height of the character cell, internal leading
    // included, not of the characters alone.
    logFont.lfHeight = height;
    logFont.lfWeight = FW_NORMAL;
    logFont.lfCharSet = SHIFTJIS_CHARSET;
    logFont.lfQuality = PROOF_QUALITY;
    logFont.lfPitchAndFamily = VARIABLE_PITCH;
    for (int i = 0; i < LF_FACESIZE - 1 && faceName[i] != 0; ++i)
        logFont.lfFaceName[i] = faceName[i];
    font->CreateFontIndirect(&logFont);
}

void CEBManagementPanel::SetCountLabel(int count)
{
    // The longest int takes 11 characters and the counter word 3 bytes in UTF-8, so 32 bytes hold
    // any count.
    char text[32];
    std::snprintf(text, sizeof text, "%d冊", count);
    m_countLabel.SetText(CString(text), LABEL_RIGHT | LABEL_VCENTER, 0);
}

void CEBManagementPanel::SetSearchTimeLabel(time_t time)
{
    struct tm local {};
    localtime_r(&time, &local);
    char text[96];
    // tm_year counts from 1900 and tm_mon from 0, so 100 and 0 print as year 2000, month 1. %2d
    // pads one-digit values with a space, which keeps the label's width steadier.
    std::snprintf(text, sizeof text, "検索日時： %d年 %2d月 %2d日 %2d時 %2d分", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min);
    m_searchTimeLabel.SetText(CString(text), LABEL_CENTER | LABEL_VCENTER, 0);
}

void CEBManagementPanel::UpdateCountLabel()
{
    if (m_controller)
        SetCountLabel(m_controller->GetBookCount());
}

BOOL CEBManagementPanel::IsPointInside(int x, int y) const
{
    RECT client;
    GetClientRect(&client);
    ClientToScreen(&client);
    // The right and bottom edges are outside, as in Windows rectangles: a client area 300 wide
    // that starts at screen x 100 covers 100 to 399.
    return x >= client.left && x < client.right && y >= client.top && y < client.bottom;
}

void CEBManagementPanel::MovePointer(BOOL down)
{
    // The null test matters: GetFocus returns null when no window of the thread has the focus,
    // which would otherwise match a list that has no window.
    CWnd* list = m_list.GetWindow();
    // The pointer's own move along this list's rows comes with the controller's list modes.
    if (list != nullptr && GetFocus() == list)
        m_view->MovePointerInOtherPanel(down, this);
}

int CEBManagementPanel::GetSelectedShelf() const
{
    // Also -1 before the selector's window exists, so it can be asked during creation.
    return m_shelfSelector.GetSafeHwnd() != nullptr ? m_shelfSelector.GetSelectedValue() : -1;
}

int CEBManagementPanel::GetSelectedViewKind() const
{
    const int index = m_viewKindSelector.GetSafeHwnd() != nullptr ? m_viewKindSelector.GetCurSel() : -1;
    // The selector's index is translated through m_viewKinds. No selection, or an index beyond the
    // table, counts as the title view.
    return index < 0 || index >= m_viewKindCount ? VIEW_KIND_TITLE : m_viewKinds[index];
}

BOOL CEBManagementPanel::SelectViewKind(int kind)
{
    for (int i = 0; i < m_viewKindCount; ++i)
        if (m_viewKinds[i] == kind) {
            // A Windows combo box sends no CBN_SELCHANGE for a selection set by code. The list is
            // not refilled here; that takes a call of OnViewKindChanged.
            m_viewKindSelector.SetCurSel(i);
            return TRUE;
        }
    return FALSE;
}

void CEBManagementPanel::CreateCommonControls(UINT listId, const char* const* viewKindTexts, const int* viewKinds,
                                              int kindCount)
{
    // The windows start with an empty rectangle and get their places later from LayoutControls.
    const RECT none{0, 0, 0, 0};
    // The pointer is kept, not the contents, so the caller's table must outlive the panel.
    m_viewKinds = viewKinds;
    m_viewKindCount = kindCount;
    m_viewKindSelector.Create(this, RECT{0, 0, 129, 150}, IDC_VIEWKIND_COMBO, 15);
    m_viewKindSelector.SetSkin(2, 3, 12, 3, 236, 240, 0);
    CreatePanelFont(&m_fonts[0], 13, u"ＭＳ ゴシック");
    // A control does not take ownership of its font. The fonts are members so that they last as
    // long as the windows that draw with them.
    m_viewKindSelector.SetFont(&m_fonts[0]);
    // Entries go in in the order of viewKinds, which is what lets a selection index find its kind.
    // The cast changes the pointer's type alone; no text is converted here.
    for (int i = 0; i < kindCount; ++i)
        m_viewKindSelector.AddString(reinterpret_cast<LPCWSTR>(viewKindTexts[i]));
    m_viewKindSelector.SetCurSel(0);
    m_shelfSelector.Create(this, RECT{0, 0, 77, 200}, IDC_SHELF_COMBO, 44);
    m_shelfSelector.SetSkin(1, 3, 2, 7, 232, 239, 245);
    m_list.Create(0, none, this, listId, kBookRowHeight, RGB(255, 255, 255));
    if (CWnd* list = m_list.GetWindow())
        m_scrollBarPainter.Attach(list);
    m_searchPanel.Create(this, IDC_SEARCH_PANEL, WS_CHILD, none, RGB(255, 255, 255));
    // From here on the search bar's request for a search arrives at this panel's OnSearch.
    m_searchPanel.SetListener(this);
    CreatePanelFont(&m_fonts[1], 13, u"IWAゴ-中N-eb");
    CreatePanelFont(&m_fonts[2], 16, u"IWAゴ-中N-eb");
    const COLORREF white = RGB(255, 255, 255), frame = RGB(186, 186, 186), black = RGB(0, 0, 0);
    m_countLabel.Create(this, none, WS_CHILD | WS_VISIBLE, IDC_COUNT_LABEL, 1, white, frame, black);
    m_countLabel.SetFont(&m_fonts[1]);
    // Created without WS_VISIBLE, unlike the count label, because there is no search time to show
    // at first.
    m_searchTimeLabel.Create(this, none, WS_CHILD, IDC_SEARCH_TIME_LABEL, 1, white, frame, black);
    m_searchTimeLabel.SetFont(&m_fonts[2]);
    m_searchTimeLabel.SetFramed(TRUE);
}

void CEBManagementPanel::AddSearchPanelToRing()
{
    for (int i = 0; i < m_searchPanel.GetRingCount(); ++i)
        Add(m_searchPanel.GetRingWindow(i));
}

void CEBManagementPanel::AddShelfEntry(int shelfIndex)
{
    // Normal and highlighted pictures of the PC disk, the PC card, the device memory and card.
    static constexpr UINT kPictures[4][2] = {{235, 243}, {231, 244}, {234, 242}, {233, 241}};
    // The picture tables have four rows, so other indexes are dropped without adding an entry.
    if (shelfIndex < 0 || shelfIndex > 3)
        return;
    CBitmap* pair = m_pictures[shelfIndex];
    // Panels may add their entries again; the handle test keeps the bitmaps from being loaded
    // twice into the same objects.
    if (pair[0].GetSafeHandle() == nullptr) {
        pair[0].LoadBitmap(kPictures[shelfIndex][0]);
        pair[1].LoadBitmap(kPictures[shelfIndex][1]);
    }
    // shelfIndex becomes the entry's value, which GetSelectedShelf reads back, so entries can be
    // added in any order or left out.
    m_shelfSelector.AddImageItem(&pair[0], &pair[1], shelfIndex);
}

void CEBManagementPanel::Show(CWnd& window, BOOL show)
{
    // The child's own style is compared because IsWindowVisible reports FALSE for a child of a
    // hidden parent. A matching state costs no ShowWindow call.
    if (window.GetSafeHwnd() != nullptr && show != ((window.GetStyle() & WS_VISIBLE) != 0))
        window.ShowWindow(show ? SW_SHOW : SW_HIDE);
}

void CEBManagementPanel::Place(CWnd& window, int x, int y, int width, int height)
{
    if (window.GetSafeHwnd() != nullptr)
        window.MoveWindow(x, y, width, height, TRUE);
}

BOOL CEBManagementPanel::IsShelfReadOnly() const
{
    CBookShelf* shelf = m_controller ? m_controller->GetShelf() : nullptr;
    // With no controller or no shelf the answer is FALSE, so a caller that needs a shelf must test
    // for it separately.
    return shelf != nullptr && shelf->GetShelfStatus() != 0;
}

int CEBManagementPanel::OnCreate(LPCREATESTRUCT cs)
{
    if (CWnd::OnCreate(cs) == -1)
        return -1;
    // CreateControls comes first so that a controller made there also receives its operation host,
    // and UpdateControls comes last so that it finds the controls in place.
    CreateControls();
    // The long operations of the list tell the view of a removed device card and refresh its
    // category lists.
    if (m_controller)
        m_controller->SetOperationHost(m_view);
    UpdateControls();
    return 0;
}

void CEBManagementPanel::OnPaint()
{
    CPaintDC dc(this);
    RECT client;
    GetClientRect(&client);
    CDC memory;
    memory.CreateCompatibleDC(&dc);
    CBitmap bitmap;
    // Made compatible with the window's DC, not the memory DC: a fresh memory DC holds a one-pixel
    // monochrome bitmap and would yield a monochrome buffer.
    bitmap.CreateCompatibleBitmap(&dc, client.right, client.bottom);
    CBitmap* old = memory.SelectObject(&bitmap);
    DrawPanel(client.left, client.top, client.right, client.bottom, &memory);
    dc.BitBlt(0, 0, client.right, client.bottom, &memory, 0, 0, SRCCOPY);
    // The old bitmap goes back before the destructors run. bitmap is destroyed before memory, and
    // GDI cannot delete a bitmap that is still selected into a DC.
    memory.SelectObject(old);
}

// TRUE tells Windows that the background is done. OnPaint copies over the whole client area, so an
// erase would show only as flicker.
BOOL CEBManagementPanel::OnEraseBkgnd(CDC*) { return TRUE; }

void CEBManagementPanel::OnSize(UINT type, int cx, int cy)
{
    CWnd::OnSize(type, cx, cy);
    // A minimised window reports a size of 0 x 0, for which a layout would be meaningless.
    if (cx > 0 && cy > 0)
        LayoutControls();
}

void CEBManagementPanel::OnLButtonDown(UINT flags, CPoint point)
{
    // A click takes the focus even from an edit box, which OnSetCursor leaves alone.
    if (GetFocus() != this)
        SetFocus();
    CWnd::OnLButtonDown(flags, point);
}

// The base class is not called: the default handling of this message produces WM_CONTEXTMENU, and
// the menu would pop up a second time.
void CEBManagementPanel::OnRButtonUp(UINT, CPoint point)
{
    if (GetFocus() != this)
        SetFocus();
    ClientToScreen(&point);
    ShowEmptyAreaMenu(point.x, point.y);
}

void CEBManagementPanel::OnContextMenu(CWnd* wnd, CPoint)
{
    // Child windows pass their unhandled WM_CONTEXTMENU up to the parent; those are not for the
    // panel's empty area.
    if (wnd != this)
        return;
    RECT client;
    GetClientRect(&client);
    // The message's own position is not used, since a request from the keyboard has none. The menu
    // opens at the middle of the panel.
    POINT centre{(client.left + client.right) / 2, (client.top + client.bottom) / 2};
    ClientToScreen(&centre);
    ShowEmptyAreaMenu(centre.x, centre.y);
}

BOOL CEBManagementPanel::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message)
{
    // Windows sends 0 here when a menu opens; returning at once keeps the focus from moving under
    // it.
    if (message == 0)
        return TRUE;
    // The focus follows the mouse, except away from an edit box that is being typed in.
    CWnd* focus = GetFocus();
    // A disabled window cannot take the focus, and one that has it already is left alone, so plain
    // mouse movement causes no stream of focus changes.
    if (dynamic_cast<CEdit*>(focus) == nullptr && wnd != nullptr && wnd != focus && wnd->IsWindowEnabled())
        wnd->SetFocus();
    return CWnd::OnSetCursor(wnd, hitTest, message);
}

BOOL CEBManagementPanel::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    // A non-zero lParam is the handle of the control that sent the notification; menus and
    // accelerators send 0.
    if (lParam != 0 && code == CBN_SELCHANGE) {
        if (id == IDC_VIEWKIND_COMBO) {
            OnViewKindChanged();
            return TRUE;
        }
        if (id == IDC_SHELF_COMBO) {
            OnShelfSelected();
            return TRUE;
        }
    }
    // Menu and accelerator commands of the list go to its controller.
    if (lParam == 0 && m_controller && m_controller->OnCommand(id))
        return TRUE;
    return CWnd::OnCommand(wParam, lParam);
}

void CEBManagementPanel::OnViewKindChanged()
{
    CWaitCursor wait;
    // The controller must exist from here on; unlike OnCommand, this path does not test for it.
    const int kind = GetSelectedViewKind();
    int rowHeight = kBookRowHeight;
    if (kind == VIEW_KIND_BOOKMARKS) {
        m_controller->ShowBookmarkHistory();
        rowHeight = kBookmarkRowHeight;
    } else {
        if (m_shownKind == VIEW_KIND_BOOKMARKS)
            if (CWnd* list = m_list.GetWindow())
                list->ShowWindow(SW_HIDE);
        if (kind == VIEW_KIND_SEARCH) {
            int count = 0;
            DWORD field = 0;
            DWORD time = 0;
            CString text;
            m_controller->ShowStoredSearch(&count, &field, &text, &time);
            // A time of 0 means that there is no stored search. The count is then 0 and the time
            // label is hidden.
            if (time >= 1) {
                SetCountLabel(count);
                // The search bar knows two fields, so a stored value other than 0 becomes 1: a
                // stored 3 selects field 1.
                m_searchPanel.SetSearchField(field != 0 ? 1 : 0);
                m_searchPanel.SetSearchText(text);
                m_searchTimeLabel.ShowWindow(SW_SHOW);
                SetSearchTimeLabel(static_cast<time_t>(time));
            } else {
                m_searchPanel.SetSearchField(0);
                m_searchPanel.SetSearchText(text);
                m_searchTimeLabel.ShowWindow(SW_HIDE);
                SetCountLabel(0);
            }
        } else {
            m_controller->SetViewKind(kind);
        }
    }
    // Written after the bookmark test above, which needs the previous kind, and before the layout
    // and update calls, which then find the new one.
    m_shownKind = kind;
    m_list.SetItemHeight(rowHeight);
    LayoutControls();
    UpdateControls();
}

void CEBManagementPanel::TrackPanelMenu(const PanelMenu& items, int x, int y, CWnd* owner)
{
    HMENU menu = CreatePopupMenu();
    if (menu == nullptr)
        return;
    for (const SPanelMenuItem& item : items)
        AppendMenu(menu, MF_STRING | (item.enabled ? MF_ENABLED : MF_GRAYED), item.id, item.text);
    // Without TPM_RETURNCMD the choice is posted to the owner as WM_COMMAND. It is handled after
    // this function returns, so the menu can be destroyed right away.
    TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_RIGHTBUTTON, x, y, 0, owner->GetSafeHwnd(), nullptr);
    DestroyMenu(menu);
}

void CEBManagementPanel::ShowItemMenu(int x, int y, int row, int selectedCount)
{
    // The row's class decides the menu. A null item or a row of another class gets none.
    CListItem* item = m_list.GetItem(row);
    CBookShelf* shelf = m_controller->GetShelf();
    if (auto* book = dynamic_cast<CBookItem*>(item)) {
        const tag_MgrContentsTbl* record = book->GetRecord();
        SBookRowMenuState state{};
        state.isBook = record != nullptr && IsBookFlag(record->flags);
        state.selectedCount = selectedCount;
        state.layoutMode = m_view->GetLayoutMode();
        state.readOnly = IsShelfReadOnly();
        CTagItem* group = book->GetGroupRow();
        // A group counts when it is a user category with a user tag and more than one book: a book
        // that is alone in its category yields FALSE.
        state.inUserCategoryOfMany = group != nullptr && group->IsUserCategory() &&
                                     dynamic_cast<CUserTag*>(group->GetTag()) != nullptr && group->GetBookCount() > 1;
        state.isScrapbook = record != nullptr && IsScrapbookRecord(*record);
        // The shelf is asked only for a scrapbook row, and a missing shelf counts as no.
        state.hasTodaysScrapbook = state.isScrapbook && shelf != nullptr && shelf->HasTodaysScrapbook();
        TrackPanelMenu(BookRowMenu(state), x, y, this);
    } else if (dynamic_cast<CBookmarkItem*>(item) != nullptr) {
        TrackPanelMenu(BookmarkRowMenu(), x, y, this);
    } else if (auto* tag = dynamic_cast<CTagItem*>(item)) {
        auto* user = dynamic_cast<CUserTag*>(tag->GetTag());
        SCategoryRowMenuState state{};
        state.userCategory = user != nullptr && tag->IsUserCategory();
        state.numbered = user != nullptr && user->GetId() != 0;
        state.selectedCount = selectedCount;
        state.bookCount = tag->GetBookCount();
        state.readOnly = IsShelfReadOnly();
        TrackPanelMenu(CategoryRowMenu(state), x, y, this);
    }
}

void CEBManagementPanel::ShowEmptyAreaMenu(int x, int y)
{
    // The states are read as the menu opens, so it matches the current selection and shelf status.
    TrackPanelMenu(EmptyAreaMenu(GetSelectedViewKind() == VIEW_KIND_BOOKMARKS, GetSelectedShelf(), IsShelfReadOnly()),
                   x, y, this);
}

void CEBManagementPanel::ShowDropMenu(int x, int y, BOOL moveGreyed)
{
    TrackPanelMenu(DropMenu(moveGreyed), x, y, this);
}

void CEBManagementPanel::ShowTransferMenu(int x, int y, BOOL move) { TrackPanelMenu(TransferMenu(move), x, y, this); }

void CEBManagementPanel::OnDragOver(int x, int y)
{
    if (m_controller)
        m_controller->OnDragOver(POINT{x, y});
}

void CEBManagementPanel::RouteDragOver(int x, int y) { m_view->RouteDragOver(x, y, this); }

BOOL CEBManagementPanel::IsShelfIconAt(int x, int y)
{
    // Asked of the view, since the shelf icon may lie outside this panel. No target at the point
    // gives FALSE.
    return dynamic_cast<CBookShelfIcon*>(m_view->GetTargetAt(x, y)) != nullptr;
}

CPointedTarget* CEBManagementPanel::GetTargetAt(int x, int y)
{
    // A drag can leave the panel, and a point outside it is answered by the view.
    if (!IsPointInside(x, y))
        return m_view->GetTargetAt(x, y);
    CWnd* list = m_list.GetWindow();
    if (list == nullptr || !m_controller)
        return nullptr;
    RECT listRect;
    list->GetClientRect(&listRect);
    // The list's rectangle is moved to screen coordinates, the system of x and y. The controller
    // receives the screen point unchanged.
    list->ClientToScreen(&listRect);
    if (x >= listRect.left && x < listRect.right && y >= listRect.top && y < listRect.bottom)
        return m_controller->GetTargetAt(POINT{x, y});
    // Inside the panel but beside the list, such as over a label, there is no target.
    return nullptr;
}
