// Commands of the reader's cover and list panes (the control panel's commands are in
// PanelButtonMask.h, the list buttons' notices in TableButton.h).
#pragma once

#include "page/PageCommands.h"
#include "platform/Types.h"

inline constexpr UINT ID_COVER_CONTINUE = 2027;
inline constexpr UINT ID_COVER_FROM_START = 2028;
inline constexpr UINT IDC_TOC_ENTRY_FIRST = 2032;
inline constexpr UINT ID_CLOSE_LIST = 2097;
inline constexpr UINT ID_MEMO_OPEN = 4001;
inline constexpr UINT ID_MEMO_DELETE = 4002;
inline constexpr UINT ID_MEMO_EDIT = 4003;
inline constexpr UINT ID_TOC_OPEN = 4017;
inline constexpr UINT ID_ENTER = ID_PAGE_ENTER;

// The reader's context menus: 0 the page menu, 1 the memo row menu, 2 the contents row menu.
inline constexpr UINT IDR_READER_CONTEXT = 334;
inline constexpr int kTocRowSubMenu = 2;
