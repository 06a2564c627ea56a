// The main panel: its controls and their places, which controls and icons each view kind and
// layout mode offers, the shelf selector over the PC card's coming and going, and the list state
// kept in the settings.
#include "shelfui/MainPanel.h"

#include "shelfui/BookShelfIcon.h"
#include "shelfui/EBManagementView.h"

#include "app/AppEnvironment.h"
#include "shelf/BookShelfManager.h"

#include "platform/window/Desktop.h"

namespace {

constexpr const char16_t* kMainPanelClass = u"MainPanelClass";

const char* const kViewKindTexts[] = {"By Title",          "By Author", "By File Size", "By Category",
                                      "By Date Last Read", "By Date",   "Find Books",   "Expired Books"};
constexpr int kViewKinds[] = {VIEW_KIND_TITLE,     VIEW_KIND_AUTHOR, VIEW_KIND_SIZE,   VIEW_KIND_CATEGORY,
                              VIEW_KIND_LAST_READ, VIEW_KIND_DATE,   VIEW_KIND_SEARCH, VIEW_KIND_BOOKMARKS};

constexpr UINT kSecondListBitmaps[4] = {158, 161, 159, 158};
constexpr UINT kShelfListBitmaps[4] = {180, 183, 181, 180};

} // namespace

int StartViewKind(BOOL stored, DWORD key)
{
    if (!stored || key > VIEW_KIND_BOOKMARKS || key == 3)
        return VIEW_KIND_TITLE;
    return static_cast<int>(key);
}

SMainPanelControls MainPanelControls(int k, int mode, int d, int selectorEntries, BOOL cardAttached,
                                     BOOL deviceMemoryAttached, BOOL deviceCardAttached)
{
    SMainPanelControls c{};
    const BOOL history = k == VIEW_KIND_BOOKMARKS;
    c.shelfSelectorShown = !history;
    c.shelfSelectorEnabled = mode != LAYOUT_SHELF_BOOKS && selectorEntries > 1;
    c.secondListButton = !history && mode != LAYOUT_CATEGORIES;
    c.shelfListButton =
        !history && mode != LAYOUT_SHELF_BOOKS && (cardAttached || deviceMemoryAttached || deviceCardAttached);
    if (!history && mode != LAYOUT_SHELF_BOOKS) {
        // The icon of the shelf the list shows is never offered as a drop target.
        c.diskIcon = d == SHELF_PC_CARD;
        c.cardIcon = d != SHELF_PC_CARD;
        c.smartIcon = TRUE;
        c.smartIconEnabled = d != SHELF_PC_CARD;
    }
    if (k == VIEW_KIND_SEARCH) {
        c.countLabel = TRUE;
        c.searchPanel = TRUE;
        c.searchTimeLabel = -1;
    } else if (history) {
        c.searchTimeLabel = 0;
    } else {
        c.countLabel = TRUE;
        c.searchTimeLabel = 0;
    }
    return c;
}

CMainPanel::CMainPanel() : CEBManagementPanel(kMainPanelClass) {}

CMainPanel::~CMainPanel() = default;

BOOL CMainPanel::Create(CEBManagementView* view, CBookShelfIcon* diskIcon, CBookShelfIcon* cardIcon,
                        CBookShelfIcon* smartIcon, const RECT& rect, UINT id, DWORD style)
{
    m_icons[0] = diskIcon;
    m_icons[1] = cardIcon;
    m_icons[2] = smartIcon;
    return CEBManagementPanel::Create(kMainPanelClass, view, rect, id, style);
}

void CMainPanel::CreateControls()
{
    CreateCommonControls(IDC_MAIN_LIST, kViewKindTexts, kViewKinds, static_cast<int>(std::size(kViewKinds)));
    DWORD key = 0;
    const BOOL stored = CAppEnvironment::Instance()->GetBookListSortKey(&key);
    SelectViewKind(StartViewKind(stored, key));
    AddShelfEntry(SHELF_PC_DISK);
    m_shelfSelector.SetCurSel(0);
    for (CBitmapButtonEx* button : {&m_secondListButton, &m_shelfListButton}) {
        const BOOL second = button == &m_secondListButton;
        const UINT* bitmaps = second ? kSecondListBitmaps : kShelfListBitmaps;
        button->Create(u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW, RECT{0, 0, second ? 147 : 109, 25}, this,
                       second ? ID_SHOW_SECOND_LIST : ID_SHOW_SHELF_LIST);
        button->LoadBitmaps(bitmaps[0], bitmaps[1], bitmaps[2], bitmaps[3]);
    }
    Add(&m_shelfSelector);
    Add(&m_viewKindSelector);
    AddSearchPanelToRing();
    Add(m_list.GetWindow());
    Add(&m_secondListButton);
    Add(&m_shelfListButton);
    m_controller =
        std::make_unique<CBookManagementController>(this, &m_list, m_view->GetShelf(SHELF_PC_DISK), &m_input, &m_user);
    OnViewKindChanged();
}

void CMainPanel::LayoutControls()
{
    RECT c;
    GetClientRect(&c);
    if (c.right <= c.left || c.bottom <= c.top)
        return;
    const int L = c.left, T = c.top, R = c.right, B = c.bottom;
    Place(m_shelfSelector, L + 10, T + 5, 77, 44 * 4);
    Place(m_countLabel, L + 97, T + 5, R - L - 246, 21);
    Place(m_viewKindSelector, R - 139, T + 5, 129, 15 * 10);
    Place(m_searchPanel, R - 310, T + 35, 300, 23);
    if (CWnd* list = m_list.GetWindow()) {
        const int kind = GetSelectedViewKind();
        if (kind == VIEW_KIND_BOOKMARKS)
            Place(*list, L + 10, T + 40, R - L - 20, B - T - 50);
        else if (kind == VIEW_KIND_SEARCH)
            Place(*list, L + 10, T + 61, R - L - 20, B - T - 161);
        else
            Place(*list, L + 10, T + 61, R - L - 20, B - T - 111);
    }
    Place(m_searchTimeLabel, L + 25, B - 75, R - L - 55, 25);
    Place(m_secondListButton, R - 276, B - 34, 147, 25);
    Place(m_shelfListButton, R - 119, B - 34, 109, 25);
}

void CMainPanel::DrawPanel(int left, int top, int right, int bottom, CDC* dc)
{
    dc->FillSolidRect(RECT{left, top, right, bottom}, RGB(255, 255, 255));
}

void CMainPanel::UpdateControls()
{
    if (m_hWnd == nullptr || !m_controller)
        return;
    const int k = m_controller->GetViewKind();
    const int mode = m_view->GetLayoutMode();
    const SMainPanelControls c = MainPanelControls(
        k, mode, GetSelectedShelf(), m_shelfSelector.GetCount(), m_view->GetShelf(SHELF_PC_CARD) != nullptr,
        m_view->GetShelf(SHELF_DEVICE_MEMORY) != nullptr, m_view->GetShelf(SHELF_DEVICE_CARD) != nullptr);
    Show(m_shelfSelector, c.shelfSelectorShown);
    m_shelfSelector.EnableWindow(c.shelfSelectorEnabled);
    Show(m_viewKindSelector, TRUE);
    if (CWnd* list = m_list.GetWindow())
        Show(*list, TRUE);
    Show(m_secondListButton, c.secondListButton);
    Show(m_shelfListButton, c.shelfListButton);
    const BOOL icons[3] = {c.diskIcon, c.cardIcon, c.smartIcon};
    for (int i = 0; i < 3; ++i)
        if (m_icons[i] != nullptr)
            m_icons[i]->ShowIcon(icons[i] ? SW_SHOW : SW_HIDE);
    if (m_icons[2] != nullptr && m_icons[2]->GetSafeHwnd() != nullptr)
        m_icons[2]->EnableWindow(c.smartIconEnabled || !c.smartIcon);
    Show(m_countLabel, c.countLabel);
    Show(m_searchPanel, c.searchPanel);
    if (c.searchTimeLabel >= 0)
        Show(m_searchTimeLabel, c.searchTimeLabel);
    if (k != VIEW_KIND_SEARCH && k != VIEW_KIND_BOOKMARKS)
        SetCountLabel(m_controller->GetBookCount());
}

void CMainPanel::OnShelfSelected()
{
    CWaitCursor wait;
    const int shelf = GetSelectedShelf();
    m_controller->SetListShelf(m_view->GetShelf(shelf < 0 ? SHELF_PC_DISK : shelf));
    OnViewKindChanged();
    UpdateControls();
    RefreshCategoryLists();
}

void CMainPanel::OnShelvesChanged()
{
    if (m_hWnd == nullptr)
        return;
    m_shelfSelector.ShowDropDown(FALSE);
    m_viewKindSelector.ShowDropDown(FALSE);
    const BOOL cardPresent = m_view->GetShelf(SHELF_PC_CARD) != nullptr;
    if (m_shelfSelector.GetCount() == 2 && !cardPresent) {
        if (GetSelectedShelf() == SHELF_PC_CARD) {
            m_shelfSelector.SetCurSel(0);
            OnShelfSelected();
        }
        m_shelfSelector.DeleteString(1);
    } else if (m_shelfSelector.GetCount() == 1 && cardPresent) {
        AddShelfEntry(SHELF_PC_CARD);
    }
    UpdateControls();
}

CPointedTarget* CMainPanel::GetTargetAt(int x, int y)
{
    if (!IsPointInside(x, y))
        return m_view->GetTargetAt(x, y);
    CWnd* list = m_list.GetWindow();
    if (list == nullptr)
        return nullptr;
    RECT rect;
    list->GetClientRect(&rect);
    list->ClientToScreen(&rect);
    if (x < rect.left || x >= rect.right || y < rect.top || y >= rect.bottom)
        return nullptr;
    return m_controller->GetViewKind() == VIEW_KIND_BOOKMARKS ? nullptr : m_controller.get();
}

void CMainPanel::ShowCaretBook(tag_MgrContentsTbl*, CBookShelf*) { OnCaretChanged(); }

void CMainPanel::OnCaretChanged()
{
    m_view->UpdateBookInformation(m_controller->GetCaretBookRecord(), GetSelectedShelf());
}

void CMainPanel::RefreshCategoryLists() { m_view->RefreshCategoryLists(); }

void CMainPanel::OpenCategoryList() { m_view->ShowSecondList(GetSelectedShelf()); }

void CMainPanel::ResetAndRefresh()
{
    m_viewKindSelector.SetCurSel(0);
    m_shelfSelector.SetCurSel(0);
    OnShelfSelected();
}

void CMainPanel::RefreshKeepingCaretBook() { m_controller->RefreshKeepingCaretBook(); }

void CMainPanel::RestoreListPosition()
{
    DWORD top = 0;
    DWORD opened = 0;
    CAppEnvironment* settings = CAppEnvironment::Instance();
    // The two are kept together: one alone restores neither.
    if (settings->GetBookListTopIndex(&top) && settings->GetBookListOpenedIndex(&opened))
        m_controller->RebuildList(static_cast<int>(top), static_cast<int>(opened));
}

void CMainPanel::StoreListState()
{
    CAppEnvironment* settings = CAppEnvironment::Instance();
    settings->SetBookListSortKey(static_cast<DWORD>(GetSelectedViewKind()));
    settings->SetBookListTopIndex(static_cast<DWORD>(m_list.GetTopIndex()));
    settings->SetBookListOpenedIndex(static_cast<DWORD>(m_controller->GetExpandedIndex()));
}

LRESULT CMainPanel::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITIALUPDATE) {
        RestoreListPosition();
        return 0;
    }
    return CEBManagementPanel::WindowProc(message, wParam, lParam);
}

void CMainPanel::OnKeyDown(UINT key, UINT repeat, UINT flags)
{
    if (key == VK_RETURN && m_controller) {
        m_controller->FocusListTop();
        return;
    }
    CEBManagementPanel::OnKeyDown(key, repeat, flags);
}

void CMainPanel::OnDestroy()
{
    if (m_controller)
        StoreListState();
    CEBManagementPanel::OnDestroy();
}

BOOL CMainPanel::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam)) {
    case ID_BOOK_DETAILS:
        m_view->ShowBookInformation(m_controller->GetCaretBookRecord(), GetSelectedShelf());
        return TRUE;
    case ID_SHOW_SECOND_LIST:
        m_view->ShowSecondList(GetSelectedShelf());
        return TRUE;
    case ID_SHOW_SHELF_LIST:
        if (m_shelfSelector.GetCurSel() != 0) {
            m_shelfSelector.SetCurSel(0);
            OnShelfSelected();
        }
        m_view->ShowShelfList();
        return TRUE;
    default:
        return CEBManagementPanel::OnCommand(wParam, lParam);
    }
}
