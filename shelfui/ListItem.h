// The rows of the bookshelf lists: CListItem with its selection, focus and mark state, the book
// row CBookItem (one shelf record) and the bookmark-history row CBookmarkItem. A row's texts are
// made once, when the row is made; the row never reads its record again while it is drawn, and
// it owns neither its record nor its history entry. The list box owns and deletes the rows.
#pragma once

#include "shelf/MgrContentsTbl.h"

#include "platform/Types.h"
#include "platform/window/Window.h"

#include <optional>
#include <string>

class CDC;
class CFont;
class CTagItem;
class CBookmarkHistoryRecord;

// The mark of one row.
enum ItemMark : int {
    ITEM_MARK_DROP = 0, // drop into this category: the row is shown filled
    ITEM_MARK_INSERT = 1, // insertion point in front of this row: a bar along its top
    ITEM_MARK_MOVING = 2, // the row is being moved: shown plain
    ITEM_MARK_DASHED = 3, // keyboard target of Ctrl navigation: a dashed frame
    ITEM_MARK_NONE = 4,
};

class CListItem {
public:
    CListItem() = default;
    virtual ~CListItem() = default;
    CListItem(const CListItem&) = delete;
    CListItem& operator=(const CListItem&) = delete;

    // Whether other is of this row's kind: rows join one multiple selection only then.
    virtual BOOL IsSameKind(const CListItem* other) const = 0;
    // Paints the row with its state into the rectangle.
    virtual void Draw(int left, int top, int right, int bottom, CDC* dc) = 0;
    // Paints the row without frame and marks, for the drag image.
    virtual void DrawPlain(int left, int top, int right, int bottom, CDC* dc) = 0;

    void SetSelected(BOOL selected) { m_selected = selected; }
    BOOL IsSelected() const { return m_selected; }
    void SetListFocused() { m_listFocused = TRUE; }
    void ClearListFocused() { m_listFocused = FALSE; }
    BOOL IsListFocused() const { return m_listFocused; }
    void SetMark(int mark) { m_mark = mark; }
    int GetMark() const { return m_mark; }
    BOOL HasMark(int mark) const { return m_mark == mark; }

    // The frames of a selected row: in the focus colour while its list has the focus, else grey.
    static void DrawFocusFrame(int left, int top, int right, int bottom, CDC* dc);
    static void DrawSelectionFrame(int left, int top, int right, int bottom, CDC* dc);
    static void DrawDashedFrame(int left, int top, int right, int bottom, CDC* dc);
    static void DrawInsertionBar(int left, int top, int right, int bottom, CDC* dc);
    // The rows' font: the face (multibyte code page) at the height, weight 100, Shift-JIS.
    static void CreateRowFont(CFont& font, int height, const char* faceName);

protected:
    // The frame of the row's state: focus or grey.
    void DrawStateFrame(int left, int top, int right, int bottom, CDC* dc) const;

private:
    BOOL m_selected = FALSE;
    BOOL m_listFocused = FALSE;
    int m_mark = ITEM_MARK_NONE;
};

// Status bit of a book row: a plain book never read.
constexpr int kBookNeverRead = 2;

// Colours of the rows (COLORREF, 0x00BBGGRR).
constexpr COLORREF kRowFocusFrame = 0xD0410E;
constexpr COLORREF kRowGreyFrame = 0x787878;
constexpr COLORREF kRowInsertionBar = 0x505050;
constexpr COLORREF kRowSeparator = 0xD0D0D0;
constexpr COLORREF kRowGreyText = 0x969696;
// The faces of the rows.
extern const char* const kRowFaceName;
extern const char* const kRowSmallFaceName;

// Bitmaps of the rows: the never-read icon, its grey form, the memo icon.
constexpr UINT IDB_BOOK_NEVER_READ = 134;
constexpr UINT IDB_BOOK_NEVER_READ_GREY = 252;
constexpr UINT IDB_BOOKMARK_MEMO = 261;

class CBookItem : public CListItem {
public:
    // columnKind: the view kind of the list, which chooses the second column; groupRow: the
    // category or group row the book is listed under, or null.
    CBookItem(tag_MgrContentsTbl* record, int columnKind, CTagItem* groupRow);

    BOOL IsSameKind(const CListItem* other) const override;
    void Draw(int left, int top, int right, int bottom, CDC* dc) override;
    void DrawPlain(int left, int top, int right, int bottom, CDC* dc) override;

    tag_MgrContentsTbl* GetRecord() const { return m_record; }
    CTagItem* GetGroupRow() const { return m_groupRow; }
    int GetColumnKind() const { return m_columnKind; }
    int GetStatus() const { return m_status; }

    const WCHAR* GetTitle() const { return m_title.c_str(); }
    // Null when the record has no author.
    const WCHAR* GetAuthor() const { return m_author ? m_author->c_str() : nullptr; }
    const WCHAR* GetPublisher() const { return m_publisher.c_str(); }
    const WCHAR* GetSizeText() const { return m_sizeText.c_str(); }
    // Null when the record has no date.
    const WCHAR* GetDateText() const { return m_dateText ? m_dateText->c_str() : nullptr; }
    const WCHAR* GetLastReadText() const { return m_lastReadText.c_str(); }
    // The text of the second column for the row's column kind; null when the column is empty.
    const WCHAR* GetSecondColumnText() const;

    // The never-read icons, loaded once for all book rows.
    static void LoadBookRowBitmaps();
    static void FreeBookRowBitmaps();

private:
    void PaintBox(int left, int top, int right, int bottom, CDC* dc, BOOL grey) const;

    tag_MgrContentsTbl* m_record;
    int m_columnKind;
    CTagItem* m_groupRow;
    std::u16string m_title;
    std::optional<std::u16string> m_author;
    std::u16string m_publisher;
    std::u16string m_sizeText;
    std::optional<std::u16string> m_dateText;
    std::u16string m_lastReadText;
    int m_status = 0;
};

class CBookmarkItem : public CListItem {
public:
    explicit CBookmarkItem(CBookmarkHistoryRecord* entry);

    // Bookmark rows never join a multiple selection.
    BOOL IsSameKind(const CListItem*) const override { return FALSE; }
    void Draw(int left, int top, int right, int bottom, CDC* dc) override;
    // Nothing: a dragged bookmark row shows an empty image.
    void DrawPlain(int, int, int, int, CDC*) override {}

    CBookmarkHistoryRecord* GetEntry() const { return m_entry; }
    const WCHAR* GetTitle() const { return m_title.c_str(); }
    const WCHAR* GetDateText() const { return m_dateText.c_str(); }
    const WCHAR* GetMemoText() const { return m_memoText.c_str(); }

    // The memo icon, loaded once for all bookmark rows.
    static void LoadBookmarkRowBitmap();
    static void FreeBookmarkRowBitmap();

private:
    CBookmarkHistoryRecord* m_entry;
    std::u16string m_title;
    std::u16string m_dateText;
    std::u16string m_memoText;
};
