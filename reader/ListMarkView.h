// CListMarkView: the memo list pane. It owns the book's memo file from the opening of the book to
// its closing and shows the memos seven to a page as rows with the memo's text, its date and a
// bar of how much of the book follows it; a double click, Enter or the row menu opens the book at
// a memo, Delete and the row menu delete one, the row menu edits one. Up and Down, Tab and
// Shift+Tab move the focus round the rows and the close button.
#pragma once

#include "reader/ListPane.h"
#include "reader/MemoList.h"
#include "reader/MemoListHost.h"

#include <memory>

class CListMarkView : public CListPane {
public:
    static constexpr UINT kPaneId = 341;
    // Previous/next page, Back, contents and Close book; paging sets bits 0 and 1 afterwards.
    static constexpr DWORD kInitialPanelMask = 0x4207;

    CListMarkView();
    ~CListMarkView() override;

    // The pane window "lm", its seven row buttons "M0" to "M6" and the close button "close".
    BOOL Create(DWORD style, const RECT& rect, IMemoListHost* view, UINT id);

    // Reads the book's memo file; a damaged or missing one of a book read before is announced.
    // FALSE without a book.
    BOOL LoadBookmarks();
    // Stores lastPosition (when given) as element 0, saves the file and forgets it; FALSE without
    // a file or when the save fails.
    BOOL SaveBookmarks(const CKVFBookmark* lastPosition);
    // A new memo, first on the first page and focused; 6310 at 40 memos.
    void AddBookmark(const CKVFBookmark& memo);
    void SetLastPosition(const CKVFBookmark& position);
    CKVFBookmark* GetLastPosition();
    BOOL HasLastPosition() const;
    int GetMemoCount() const { return m_list.GetCount(); }
    // The memos, element 0 the last position; null without a file.
    const CAnnotationFile* GetFile() const { return m_file.get(); }

    // Shows the page of memos from index; FALSE when it is no memo.
    BOOL ShowPage(int first);
    void OpenMemo(int row);
    // Asks 5022, then deletes the row's memo; 2097 goes to the view when none remains.
    void DeleteBookmark(int row);
    // The edit dialog for the row's memo until its text fits or the user cancels.
    void EditBookmark(int row);

    const CMemoList& List() const { return m_list; }
    CTableButton& RowButton(int row) { return m_rowButtons[row]; }
    const gfx::Bitmap* RowImage(int row, int face) const { return m_rowImages[row][face].get(); }

    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

protected:
    CListPaging& RowPaging() override { return m_list.Paging(); }
    CTableButton& ButtonOfRow(int row) override { return m_rowButtons[row]; }
    void OnPaint() override;
    // Delete deletes the focused row's memo.
    void OnKeyDown(UINT key, UINT repeat, UINT flags) override;

private:
    void RenderBackground();
    void CreateButtonImages();
    void DrawRowImages(int row, CKVFBookmark& memo);
    void DrawPositionBar(gfx::Bitmap* face, CKVFBookmark& memo);
    void DrawPageSigns();
    void ApplyPage(DWORD mask);

    IMemoListHost* m_pHost = nullptr;
    std::unique_ptr<CAnnotationFile> m_file;
    CMemoList m_list;
    int m_renderedZoom = 0;
    // Before the buttons, which borrow them: the buttons go first.
    std::unique_ptr<gfx::Bitmap> m_rowImages[kMemoRowsPerPage][kTableButtonFaceCount];
    CTableButton m_rowButtons[kMemoRowsPerPage];
};
