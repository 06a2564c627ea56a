// Where a scrap goes in the scrapbook and the objects it makes: the receiving list page (a new
// one when the last holds 7 links), the picture scrap's objects, the label of every scrap, the
// rewritten receiving page and the table of contents with the scrap's entry.
#pragma once

#include "platform/Types.h"
#include "scrapbook/ScrapConvertBitmap.h"

// Links a list page holds before a new one is started.
constexpr int SCRAP_LINKS_PER_PAGE = 7;

// Fixed attribute and link ids of the template.
constexpr DWORD SCRAP_BUTTON_STATE_IDS[3] = {57, 58, 59};
constexpr DWORD SCRAP_PICTURE_PAGE_ATR_ID = 64;
constexpr DWORD SCRAP_LIST_PAGE_ATR_ID = 65;
constexpr DWORD SCRAP_PICTURE_BLOCK_ATR_ID = 66;
constexpr DWORD SCRAP_BUTTON_BLOCK_ATR_ID = 67;
constexpr DWORD SCRAP_LABEL_BLOCK_ATR_ID = 68;
constexpr DWORD SCRAP_TEXT_BLOCK_ATR_ID = 69;
constexpr DWORD SCRAP_TEXT_ATR_ID = 70;
constexpr DWORD SCRAP_LABEL_TEXT_ATR_ID = 71;

// The label of a scrap: the open book's title.
struct ScrapLabel {
    const char16_t* text = nullptr;
    WORD bytes = 0;
};

class CScrapBytes;

// Writes a new object of the scrap into the session's "TMP" file and appends its node.
BOOL ScrapAppendObject(DWORD id, WORD type, const CScrapBytes& bytes);

// Finds the last page of the main page tree (id 53) among the object list; FALSE when the page
// tree does not begin with its page list, lists no page, or its last page is not in the list.
BOOL ScrapFindReceivingPage();

// The objects of a picture scrap, its label, and the rewritten receiving page and table of
// contents: 0, or a negative ScrapResult.
int ScrapPlacePicture(const ScrapBitmap& bitmap, const ScrapLabel& label);
// A text-range scrap: the copied objects of the range, then the label. 0, or a negative
// ScrapResult (-1 for a source page that cannot be copied).
int ScrapPlaceRange(DWORD pageId, DWORD startBlockId, DWORD startOffset, DWORD endBlockId, DWORD endOffset,
                    const ScrapLabel& label);
