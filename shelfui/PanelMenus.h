// The context menus of the bookshelf panels as plain lists of items: which items a row, the empty
// list area or a drop shows, and which of them are enabled, decided from ids, texts and states
// alone. The panels turn them into pop-up menus.
#pragma once

#include "platform/Types.h"

#include <vector>

// Commands of the panels' menus.
inline constexpr UINT ID_NEW_SCRAPBOOK = 123;
inline constexpr UINT ID_BOOK_COPY = 3006;
inline constexpr UINT ID_BOOK_MOVE = 3007;
inline constexpr UINT ID_BOOK_OPEN = 3008;
inline constexpr UINT ID_BOOK_DETAILS = 3009;
inline constexpr UINT ID_BOOK_DELETE = 3010;
inline constexpr UINT ID_BOOK_RECLASSIFY = 3011;
inline constexpr UINT ID_CATEGORY_RENAME = 3012;
inline constexpr UINT ID_CATEGORY_NEW = 3013;
inline constexpr UINT ID_CATEGORY_DELETE = 3014;
inline constexpr UINT ID_CATEGORY_DELETE_BOOKS = 3015;
inline constexpr UINT ID_CATEGORY_DELETE_ALL = 3016;
inline constexpr UINT ID_REARRANGE = 3017;
inline constexpr UINT ID_SELECT_ALL = 3018;
inline constexpr UINT ID_REFRESH_LIST = 3019;
inline constexpr UINT ID_DROP_COPY = 3021;
inline constexpr UINT ID_DROP_MOVE = 3022;

struct SPanelMenuItem {
    UINT id;
    const char16_t* text;
    BOOL enabled;
};
typedef std::vector<SPanelMenuItem> PanelMenu;

// A book row of the main panel's list.
struct SBookRowMenuState {
    BOOL isBook; // the record's flag says book (0x10 or 0x20)
    int selectedCount;
    int layoutMode;
    BOOL readOnly; // the shelf reports a non-zero status
    BOOL inUserCategoryOfMany; // the row stands under a user category holding more than one book
    BOOL isScrapbook; // the record's book ID is "CBSCRAP"
    BOOL hasTodaysScrapbook;
};
PanelMenu BookRowMenu(const SBookRowMenuState& state);

// A category row: a user category is a CUserTag row, a numbered one has an id other than 0.
struct SCategoryRowMenuState {
    BOOL userCategory;
    BOOL numbered;
    int selectedCount;
    int bookCount;
    BOOL readOnly;
};
PanelMenu CategoryRowMenu(const SCategoryRowMenuState& state);

// A bookmark row: Open Book, enabled.
PanelMenu BookmarkRowMenu();

// Outside the rows: Select entire bookshelf (greyed in the bookmark history), and on the PC card
// shelf (selector value 1) the refresh of the list, greyed while read-only.
PanelMenu EmptyAreaMenu(BOOL bookmarkHistory, int shelfValue, BOOL readOnly);

// The sub panel's rows.
PanelMenu SubPanelBookRowMenu(BOOL readOnly);
PanelMenu SubPanelCategoryRowMenu(int bookCount, int selectedCount, BOOL readOnly);

// A drop: Copy Here and Move Here (greyed when moveGreyed); a transfer: the one item.
PanelMenu DropMenu(BOOL moveGreyed);
PanelMenu TransferMenu(BOOL move);
