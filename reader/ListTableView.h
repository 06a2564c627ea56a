// CListTableView: the table-of-contents pane. The book's entries ten to a page as large rounded
// list buttons, a close button and paging arrows; a double click, Enter or the row menu opens
// the book at the entry's target. Up and Down, Tab and Shift+Tab move the focus round the rows
// and the close button.
#pragma once

#include "reader/ListPaging.h"
#include "reader/ListPane.h"
#include "reader/ReaderPaneHost.h"
#include "reader/TableButton.h"
#include "reader/TableOfContents.h"

#include <memory>
#include <vector>

class CListTableView : public CListPane {
public:
    static constexpr UINT kPaneId = 340;
    // Previous/next page, Back, memo list and Close book; paging sets bits 0 and 1 afterwards.
    static constexpr DWORD kInitialPanelMask = 0x4407;

    CListTableView();
    ~CListTableView() override;

    // The pane window "lt", its ten entry buttons "T0" to "T9" and the close button "close".
    BOOL Create(DWORD style, const RECT& rect, IReaderPaneHost* view, UINT id);
    // Reads the book's table of contents; FALSE when it has none or no entries.
    BOOL LoadTableOfContents();
    // Shows the page of entries from first; FALSE when first is not an entry.
    BOOL ShowPage(int first);
    BOOL SetFirstIndex(int first);
    // Opens the book at the target of the row's entry; an entry without a target does nothing.
    void OpenEntry(int row);

    const std::vector<STocEntry>& GetEntries() const { return m_entries; }
    const CListPaging& Paging() const { return m_paging; }
    CTableButton& EntryButton(int row) { return m_entryButtons[row]; }

    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

protected:
    CListPaging& RowPaging() override { return m_paging; }
    CTableButton& ButtonOfRow(int row) override { return m_entryButtons[row]; }
    void OnPaint() override;

private:
    void RenderBackground();
    void CreateButtonImages();
    void DrawRowImages(int row, const STocEntry& entry, int width, int height);

    IReaderPaneHost* m_pHost = nullptr;
    std::vector<STocEntry> m_entries;
    CListPaging m_paging;
    // Before the buttons, which borrow them: the buttons go first.
    std::unique_ptr<gfx::Bitmap> m_rowImages[kListRowsPerPage][kTableButtonFaceCount];
    CTableButton m_entryButtons[kListRowsPerPage];
};
