// The common base of the bookshelf's two list panels (CMainPanel, CSubPanel): a child window of
// the bookshelf view with a book list driven by its own controller, a shelf selector, a view-kind
// selector, a count label, a search-time label, the search bar and its own focus ring. It paints
// double-buffered, hands the focus to the control under the mouse (except while an edit box has
// it), builds the context menus of rows, of the empty area and of drops, switches the view kind
// and runs the shelf's search behind the progress dialog. What the two panels differ in is in the
// pure virtual operations.
//
// The search runs on a worker under the storage lock of the panel's shelf; the worker runs only
// the shelf's search and hands the outcome to the UI thread by a sent message, which fills the
// rows, sets the labels and says when nothing was found.
#pragma once

#include "shelfui/BookListServices.h"
#include "shelfui/BookListWindowInput.h"
#include "shelfui/BookManagementController.h"
#include "shelfui/CustomizedComboBox.h"
#include "shelfui/LabelEx.h"
#include "shelfui/ListBoxEx.h"
#include "shelfui/PanelMenus.h"
#include "shelfui/SearchParameterWnd.h"
#include "shelfui/WndHolder.h"

#include "ui/ScrollBarPainter.h"

#include "platform/window/Controls.h"
#include "platform/window/Font.h"
#include "platform/window/Wnd.h"

#include <ctime>
#include <memory>
#include <string>

class CEBManagementView;
class CMessageDlg;

inline constexpr UINT IDC_VIEWKIND_COMBO = 115;
inline constexpr UINT IDC_SHELF_COMBO = 116;
inline constexpr UINT IDC_COUNT_LABEL = 1023;
inline constexpr UINT IDC_SEARCH_TIME_LABEL = 1024;
inline constexpr UINT IDC_SEARCH_PANEL = 1025;
// Sent by the search worker to its panel; lParam the search's outcome.
inline constexpr UINT UM_SEARCH_OUTCOME = 0x8107;

// The messages of a search that found nothing (UTF-8).
inline constexpr const char* kNoBooksFoundText = "該当する書籍はありません。";
inline constexpr const char* kSearchMessageCaption = "検索メッセージ";

class CEBManagementPanel : public CWnd, public CWndHolder, public CSearchParameterWndListener, public CBookListPanel {
public:
    explicit CEBManagementPanel(const char16_t* className);
    ~CEBManagementPanel() override;

    BOOL Create(const char16_t* className, CEBManagementView* view, const RECT& rect, UINT id, DWORD style);
    static void CreatePanelFont(CFont* font, int height, const char16_t* faceName);

    void SetCountLabel(int count);
    void SetSearchTimeLabel(time_t time);
    void UpdateCountLabel();
    // The screen point lies in the panel's client rectangle.
    BOOL IsPointInside(int x, int y) const;
    void MovePointer(BOOL down);
    CBookManagementController* GetController() const { return m_controller.get(); }
    CEBManagementView* GetView() const { return m_view; }
    CListBoxEx& GetList() { return m_list; }
    CImageComboBox& GetShelfSelector() { return m_shelfSelector; }
    CCustomizedComboBox& GetViewKindSelector() { return m_viewKindSelector; }
    CLabelEx& GetCountLabel() { return m_countLabel; }
    CLabelEx& GetSearchTimeLabel() { return m_searchTimeLabel; }
    CSearchParameterWnd& GetSearchPanel() { return m_searchPanel; }
    // The shelf selector's value (a ShelfIndex), -1 without a selection.
    int GetSelectedShelf() const;
    // The view kind of the view-kind selector's selection.
    int GetSelectedViewKind() const;
    // Selects the entry of the view kind; FALSE when there is none.
    BOOL SelectViewKind(int kind);

    void ShowDropMenu(int x, int y, BOOL moveGreyed) override;
    void ShowTransferMenu(int x, int y, BOOL move) override;

    // The panel's virtual operations.
    virtual void OnDragOver(int x, int y);
    void RouteDragOver(int x, int y) override;
    CPointedTarget* GetTargetAt(int x, int y) override;
    BOOL IsShelfIconAt(int x, int y) override;
    void ShowItemMenu(int x, int y, int row, int selectedCount) override;
    virtual void ShowEmptyAreaMenu(int x, int y);
    virtual void OnShelvesChanged() = 0;
    virtual void OnShelfSelected() {}
    virtual void DrawPanel(int left, int top, int right, int bottom, CDC* dc) = 0;
    virtual void CreateControls() = 0;
    virtual void LayoutControls() = 0;
    virtual void UpdateControls() = 0;

    // CBookListPanel.
    void RefreshBookCount() override { UpdateCountLabel(); }
    void ShowCaretBook(tag_MgrContentsTbl*, CBookShelf*) override {}

    int OnCreate(LPCREATESTRUCT cs) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnRButtonUp(UINT flags, CPoint point) override;
    void OnContextMenu(CWnd* wnd, CPoint point) override;
    BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    void OnViewKindChanged();

    // The search bar asks for a search: the progress dialog runs while the worker searches.
    void OnSearch() override;
    // The worker's part: the shelf's search with the parameters taken as it started, then the
    // outcome sent to the panel; the dialog is told that the work is done.
    void RunSearchAndShow(CMessageDlg* dialog);
    static UINT SearchThreadProc(LPVOID parameter);
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    // Pops the items up at the screen point with the owner; the chosen command goes to the owner.
    static void TrackPanelMenu(const PanelMenu& items, int x, int y, CWnd* owner);
    // A child shown or hidden by its own style (the panel may not be on the screen yet), and placed.
    static void Show(CWnd& window, BOOL show);
    static void Place(CWnd& window, int x, int y, int width, int height);
    // The shelf of the controller reports a non-zero status.
    BOOL IsShelfReadOnly() const;
    // The selectors, the list, the labels, the search bar and the fonts both panels make alike;
    // the view-kind selector's entries in their order, with their static texts.
    void CreateCommonControls(UINT listId, const char* const* viewKindTexts, const int* viewKinds, int kindCount);
    // The search bar's windows, appended to the focus ring in its order.
    void AddSearchPanelToRing();
    // The shelf's picture pair of the shelf selector, loaded on first use.
    void AddShelfEntry(int shelfIndex);

    CImageComboBox m_shelfSelector;
    CCustomizedComboBox m_viewKindSelector;
    CListBoxEx m_list;
    CLabelEx m_searchTimeLabel;
    CLabelEx m_countLabel;
    // The selector's pictures by ShelfIndex 0-3, normal and highlighted.
    CBitmap m_pictures[4][2];
    const int* m_viewKinds = nullptr;
    int m_viewKindCount = 0;
    CSearchParameterWnd m_searchPanel;
    CFont m_fonts[3];
    ScrollBarPainter_ListBox m_scrollBarPainter;
    CBookListWindowInput m_input;
    // The controller's user side: message boxes, dialogs, the reader, the long operations.
    CBookListWindowUser m_user;
    std::unique_ptr<CBookManagementController> m_controller;
    CEBManagementView* m_view = nullptr;
    std::u16string m_className;
    int m_shownKind = VIEW_KIND_TITLE;

private:
    struct SSearchOutcome;
    // On the UI thread, from the worker's message.
    void ShowSearchOutcome(const SSearchOutcome& outcome);

    // Cleared by the progress dialog's Cancel and by the frame's close.
    int m_continueFlag = 0;
    // The running search's field and text, taken from the search bar on the UI thread.
    DWORD m_searchField = 0;
    CString m_searchText;
};
