// The main panel: the left, always visible list panel of the bookshelf. It lists the PC disk
// shelf or the PC card shelf by one of eight view kinds, carries the buttons that open the sub
// panel's category list and shelf list, decides which shelf icons of the view are offered, and
// keeps its view kind, top row and expanded category in the settings between runs.
#pragma once

#include "shelfui/EBManagementPanel.h"

#include "ui/BitmapButtonEx.h"

class CBookShelfIcon;

inline constexpr UINT IDC_MAIN_LIST = 117;
inline constexpr UINT ID_SHOW_SECOND_LIST = 113;
inline constexpr UINT ID_SHOW_SHELF_LIST = 114;

// The view kind the main panel starts with: the stored one, unless it is missing, 3 or above 8.
int StartViewKind(BOOL stored, DWORD key);

// What UpdateControls shows and enables, from the view kind, the layout mode, the shown shelf
// (the shelf selector's value), the selector's entry count and the attached shelves.
struct SMainPanelControls {
    BOOL shelfSelectorShown, shelfSelectorEnabled;
    BOOL secondListButton, shelfListButton; // buttons 113 and 114
    BOOL diskIcon, cardIcon, smartIcon, smartIconEnabled;
    BOOL countLabel, searchPanel;
    int searchTimeLabel; // 1 shown, 0 hidden, -1 kept as it is
};
SMainPanelControls MainPanelControls(int viewKind, int layoutMode, int shownShelf, int selectorEntries,
                                     BOOL cardAttached, BOOL deviceMemoryAttached, BOOL deviceCardAttached);

class CMainPanel : public CEBManagementPanel {
public:
    CMainPanel();
    ~CMainPanel() override;

    BOOL Create(CEBManagementView* view, CBookShelfIcon* diskIcon, CBookShelfIcon* cardIcon, CBookShelfIcon* smartIcon,
                const RECT& rect, UINT id, DWORD style);

    void OnCaretChanged();
    void ResetAndRefresh();
    void RefreshKeepingCaretBook();
    CBitmapButtonEx& GetButton(UINT id) { return id == ID_SHOW_SECOND_LIST ? m_secondListButton : m_shelfListButton; }

    CPointedTarget* GetTargetAt(int x, int y) override;
    BOOL IsMainPanel() override { return TRUE; }
    void OnShelvesChanged() override;
    void OnShelfSelected() override;
    void DrawPanel(int left, int top, int right, int bottom, CDC* dc) override;
    void CreateControls() override;
    void LayoutControls() override;
    void UpdateControls() override;
    void ShowCaretBook(tag_MgrContentsTbl* record, CBookShelf* shelf) override;
    // The sub panel's list of this panel's categories follows their changes.
    void RefreshCategoryLists() override;
    // Reclassify mode began: the shelf's categories to drop on stand beside the list.
    void OpenCategoryList() override;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnKeyDown(UINT key, UINT repeat, UINT flags) override;
    void OnDestroy() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void RestoreListPosition();
    void StoreListState();

    CBitmapButtonEx m_secondListButton;
    CBitmapButtonEx m_shelfListButton;
    CBookShelfIcon* m_icons[3] = {};
};
