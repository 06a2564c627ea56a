// The sub panel: the right-hand panel of the bookshelf, shown while the view's layout mode is 1,
// 2 or 3. In mode 1 it draws the information page of one book; in mode 2 it lists the user
// categories of the main panel's shelf, as drop targets while books are reclassified; in mode 3 it
// is a second book list for the shelves the main panel does not show (the PC card and the
// device's memory and card), with its own selectors and labels.
#pragma once

#include "shelfui/BookDetail.h"
#include "shelfui/EBManagementPanel.h"

#include "ui/BitmapButtonEx.h"

class CBookShelf;

inline constexpr UINT IDC_SUB_LIST = 1022;
inline constexpr UINT ID_CLOSE_SUB_PANEL = 119;

// The name of the record's category on the shelf; empty when its id names no category there.
CString CategoryNameOf(const CBookShelf* shelf, const tag_MgrContentsTbl* record);

// The information page of the book details in the rectangle (left, top, width), drawn with the
// page's face: the title in at most four lines trimmed at a character, the rule, publisher,
// author and shelf lines, then the label column of four rows (the category in at most two lines).
// The number of title lines it used.
int DrawInformationPage(CDC* dc, const CBookDetail& detail, int left, int top, int width);

class CSubPanel : public CEBManagementPanel {
public:
    CSubPanel();
    ~CSubPanel() override;

    BOOL Create(CEBManagementView* view, const RECT& rect, UINT id, DWORD style);

    void ShowInformation(const tag_MgrContentsTbl* record, int shelfIndex);
    void UpdateInformation(const tag_MgrContentsTbl* record, int shelfIndex);
    void ShowShelfCategories(int shelfIndex);
    void UpdateCategoryList(int shelfIndex);
    void ShowShelfBooks();
    void HideControls();
    void PointToNearTopRow();
    const CBookDetail& GetBookDetail() const { return m_detail; }
    CBitmapButtonEx& GetCloseButton() { return m_closeButton; }

    void ShowItemMenu(int x, int y, int row, int selectedCount) override;
    void ShowEmptyAreaMenu(int x, int y) override;
    void OnShelvesChanged() override;
    void OnShelfSelected() override;
    void DrawPanel(int left, int top, int right, int bottom, CDC* dc) override;
    void CreateControls() override;
    void LayoutControls() override;
    void UpdateControls() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    CBitmapButtonEx m_closeButton;
    CBookDetail m_detail;
};
