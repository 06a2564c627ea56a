// CRenderScreenAttr: the layout record that every screen of one page shares: the page's header,
// text and footer rectangles for odd and even screens, its margins, direction, spread code,
// blank-page style, show-order steps and background. Lengths are layout units (book units
// times 7200, without the text scale). Screens hold it by reference count.
#pragma once

#include "bookfile/KVFTagCodes.h"
#include "platform/Collections.h"
#include "platform/Types.h"

class CKVFPage;
class CKVFReader;

// The size of the book's screen in book units from its header; 600 x 800 without a book, or when
// a damaged header names a width or height of 0.
void GetBookScreenSize(const CKVFReader* reader, int32_t& width, int32_t& height);
struct SRenderImage;

// One show-order step: tag KVF_TAG_SHOW_BLOCK shows the blocks of a u32 block id; any other tag is a wait
// whose u16 value is the time in 100 ms units.
struct SShowOrder {
    WORD tag = 0;
    DWORD value = 0;
};

class CRenderScreenAttr {
public:
    // Layout units per book unit.
    static constexpr int32_t kUnit = 7200;

    CRenderScreenAttr();
    // Frees the background picture.
    virtual ~CRenderScreenAttr();
    CRenderScreenAttr(const CRenderScreenAttr&) = delete;
    CRenderScreenAttr& operator=(const CRenderScreenAttr&) = delete;

    // Fills the record from the page (a window when isWindow), fitting it into the screen of the
    // book open in the render state (600 x 800 without one). Nothing for a null page.
    void LoadPageAttr(CKVFPage* page, BOOL isWindow);
    void ComputePageRects();

    void AddRef() { ++m_refCount; }
    // Drops one reference; the last one deletes the record.
    void Release();

    DWORD m_parentPageTreeId = 0;
    DWORD m_oddHeaderId = 0;
    DWORD m_evenHeaderId = 0;
    DWORD m_oddFooterId = 0;
    DWORD m_evenFooterId = 0;
    CList<SShowOrder> m_showOrderList{10};
    WORD m_backgroundMode = 0;
    DWORD m_backgroundImageId = 0;
    SHORT m_blankPageStyle = 0;
    // 0 the page follows on, 1 it begins a new pair of screens, 2 it begins on the second screen
    // of a pair after a blank facing screen.
    SHORT m_spreadCode = 0;
    SHORT m_showOrderOptions = 2;
    int32_t m_topMargin = 0;
    int32_t m_headerHeight = 0;
    int32_t m_headerGap = 0;
    int32_t m_oddLeftMargin = 0;
    int32_t m_evenLeftMargin = 0;
    int32_t m_textHeight = 800 * kUnit;
    int32_t m_textWidth = 600 * kUnit;
    // From the text bottom to the footer's bottom edge.
    int32_t m_footerOffset = 0;
    int32_t m_footerHeight = 0;
    WORD m_direction = 0x34;
    SHORT m_zoomPercent = 100;
    int32_t m_refCount = 0;
    int32_t m_pageIndex = -1;
    // The page's background picture (owned), loaded from the background image id; null when the
    // page names none or it cannot be loaded.
    SRenderImage* m_backgroundImage = nullptr;
    // A window page's size in book units (its text area and 20); 0 for other pages.
    int32_t m_windowWidth = 0;
    int32_t m_windowHeight = 0;
    // Odd rectangles serve screens of side 1, even ones screens of side 0.
    RECT m_oddTextRect{};
    RECT m_evenTextRect{};
    RECT m_oddHeaderRect{};
    RECT m_oddFooterRect{};
    RECT m_evenHeaderRect{};
    RECT m_evenFooterRect{};
};
