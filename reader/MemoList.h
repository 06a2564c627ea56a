// The memo list's rules without windows: the memos of a memo file (element 0 is the last
// reading position, the memos follow newest first) seven to a page with the page bits of the
// panel mask, adding, deleting and replacing the memo of a row, the row a row button's command
// names, and the arithmetic of the rows' position bars.
#pragma once

#include "bookfile/AnnotationFile.h"
#include "reader/ListPaging.h"

inline constexpr int kMemoRowsPerPage = 7;
// The row buttons' ids, row 0 first.
inline constexpr UINT IDC_MEMO_ROW_FIRST = 2060;
// A memo's text at most, in UTF-16 units.
inline constexpr int kMemoTextMax = 26;

enum class MemoDeleteResult {
    Shown, // a page is shown (the page of the deleted memo, or the page before it)
    Empty, // no memo remains: the list closes
    NotDeleted, // no memo in that row
};

class CMemoList {
public:
    CMemoList() : m_paging(kMemoRowsPerPage) {}

    // The file is not owned; the first page starts at the first memo. Null forgets the file.
    void SetFile(CAnnotationFile* file);
    CAnnotationFile* GetFile() const { return m_file; }
    int GetCount() const;
    // The memo at index (0 the newest); null outside the memos.
    CKVFBookmark* GetMemo(int index);
    // The memo a row of the shown page shows; null for a row without one.
    CKVFBookmark* GetRowMemo(int row);

    // Shows the page from index and sets bits 0 (an earlier memo) and 1 (a later memo) of *mask;
    // FALSE, both bits cleared, when index is no memo.
    BOOL ShowFrom(int first, DWORD* mask);
    BOOL ShowPrevious(DWORD* mask);
    BOOL ShowNext(DWORD* mask);

    // FALSE, nothing added, when 40 memos are held. Else the new memo (the newest) stands first
    // on the first page, its row focused.
    BOOL Add(const CKVFBookmark& memo, DWORD* mask);
    // Removes the memo of the row. A page keeps its first index while memos remain from it;
    // when the page's only memo goes, the page before it is shown.
    MemoDeleteResult Delete(int row, DWORD* mask);
    BOOL Replace(int row, const CKVFBookmark& memo);

    // The row of a row button's command: ids 2060 to 2066, -1 for any other.
    static int RowOfCommand(UINT id);

    CListPaging& Paging() { return m_paging; }
    const CListPaging& Paging() const { return m_paging; }

private:
    POSITION PositionOf(int index) const;

    CAnnotationFile* m_file = nullptr;
    CListPaging m_paging;
};

// The length of a memo's position bar, 0 to 100: the part of the book after the memo's page,
// (last - page) x 100 / last rounded; a last page of 0 counts as page 0 of 1.
int MemoBarLength(DWORD page, DWORD last);
// Halves page and last together until last fits in 16 bits.
void FitPageToWord(DWORD* page, DWORD* last);
