// The panels' context menus and their enable rules.
#include "shelfui/PanelMenus.h"

// Disabled items stay in the list greyed, so the order does not shift with the state. With three
// books selected on a writable shelf, Open, Details and Rearrange are grey while Copy, Move,
// Delete and Reclassify are enabled. Read-only leaves Copy enabled, but greys whatever would
// change this shelf.
PanelMenu BookRowMenu(const SBookRowMenuState& s)
{
    const BOOL one = s.selectedCount == 1;
    const BOOL writable = !s.readOnly;
    PanelMenu menu = {
        {ID_BOOK_OPEN, u"Open Book", s.isBook && one},
        {ID_BOOK_DETAILS, u"View Book Details", one && s.layoutMode != 1},
        {ID_BOOK_COPY, u"Copy Book", TRUE},
        {ID_BOOK_MOVE, u"Move Book", writable},
        {ID_BOOK_DELETE, u"Delete Book", writable},
        {ID_BOOK_RECLASSIFY, u"Reclassify", writable},
        {ID_REARRANGE, u"Rearrange Book", s.inUserCategoryOfMany && one && writable},
    };
    // The one item that is left out altogether instead of greyed when it does not apply.
    if (s.isScrapbook)
        menu.push_back({ID_NEW_SCRAPBOOK, u"Create New Scrapbook", one && writable && !s.hasTodaysScrapbook});
    return menu;
}

// An unnumbered user category of five books, selected alone on a writable shelf, enables New,
// Clear, Copy and Move; Rename, Rearrange, Delete and Delete with all books need a numbered one.
// Copy, Move and Rearrange share their ids with the book rows, so a command handler cannot tell
// from the id which kind of row was meant.
PanelMenu CategoryRowMenu(const SCategoryRowMenuState& s)
{
    const BOOL one = s.selectedCount == 1;
    const BOOL writable = !s.readOnly;
    // bookCount is a single number, so a selection of several rows is taken to hold books without
    // looking: a count of 0 with two rows selected still enables Copy.
    const BOOL hasBooks = s.bookCount > 0 || s.selectedCount > 1;
    const BOOL numberedUser = s.userCategory && s.numbered;
    return {
        {ID_CATEGORY_RENAME, u"Rename Category", numberedUser && one && writable},
        {ID_REARRANGE, u"Rearrange Categories", numberedUser && one && writable},
        {ID_CATEGORY_NEW, u"Create New Category", s.userCategory && one && writable},
        {ID_CATEGORY_DELETE, u"Delete Category", numberedUser && writable},
        {ID_CATEGORY_DELETE_BOOKS, u"Clear Category of Books", hasBooks && writable},
        {ID_CATEGORY_DELETE_ALL, u"Delete Category and all Books in it", hasBooks && numberedUser && writable},
        {ID_BOOK_COPY, u"Copy all Books in Category", hasBooks},
        {ID_BOOK_MOVE, u"Move all books in Group", hasBooks && writable},
    };
}

PanelMenu BookmarkRowMenu() { return {{ID_BOOK_OPEN, u"Open Book", TRUE}}; }

PanelMenu EmptyAreaMenu(BOOL bookmarkHistory, int shelfValue, BOOL readOnly)
{
    PanelMenu menu = {{ID_SELECT_ALL, u"Select entire bookshelf", !bookmarkHistory}};
    if (shelfValue == 1)
        menu.push_back({ID_REFRESH_LIST, u"書籍一覧の更新", !readOnly});
    return menu;
}

PanelMenu SubPanelBookRowMenu(BOOL readOnly)
{
    return {
        {ID_BOOK_COPY, u"Copy Book", TRUE},
        {ID_BOOK_MOVE, u"Move Book", !readOnly},
        {ID_BOOK_DELETE, u"Delete Book", !readOnly},
    };
}

// Follows the same hasBooks rule as CategoryRowMenu, but needs no user category, since nothing
// here renames or removes the category itself.
PanelMenu SubPanelCategoryRowMenu(int bookCount, int selectedCount, BOOL readOnly)
{
    const BOOL hasBooks = bookCount > 0 || selectedCount > 1;
    return {
        {ID_CATEGORY_DELETE_BOOKS, u"Delete All Books", hasBooks && !readOnly},
        {ID_BOOK_COPY, u"Copy All Books", hasBooks},
        {ID_BOOK_MOVE, u"Move All Books", hasBooks && !readOnly},
    };
}

PanelMenu DropMenu(BOOL moveGreyed)
{
    return {{ID_DROP_COPY, u"Copy Here", TRUE}, {ID_DROP_MOVE, u"Move Here", !moveGreyed}};
}

// Reuses the drop ids, so one pair of handlers can serve both menus; only the text hides whether
// it copies or moves.
PanelMenu TransferMenu(BOOL move) { return {{move ? ID_DROP_MOVE : ID_DROP_COPY, u"Transfer Here", TRUE}}; }
