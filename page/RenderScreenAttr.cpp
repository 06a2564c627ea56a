// The screen attributes of a page: its fields, their fitting into the book's screen, and the
// header, text and footer rectangles of odd and even screens.
#include "page/RenderScreenAttr.h"

#include "bookfile/KVFFile.h"
#include "bookfile/KVFPage.h"
#include "bookfile/KVFReader.h"
#include "bookfile/KVFTagCodes.h"
#include "render/RenderImage.h"
#include "render/RenderState.h"

#include <algorithm>
#include <new>

namespace {

// The page stores these lengths as 16-bit words read as signed: 0xFFFF becomes -1, then -7200,
// which LoadPageAttr finds as a negative length.
int32_t SignedLength(WORD value) { return static_cast<SHORT>(value) * CRenderScreenAttr::kUnit; }
// The largest word, 65535, gives 471852000, which still fits 32 bits.
int32_t UnsignedLength(WORD value) { return static_cast<int32_t>(value) * CRenderScreenAttr::kUnit; }

RECT MakeRect(int64_t left, int64_t top, int64_t right, int64_t bottom)
{
    return RECT{static_cast<LONG>(left), static_cast<LONG>(top), static_cast<LONG>(right), static_cast<LONG>(bottom)};
}

} // namespace

// The default lengths give a usable layout before any page is loaded: a text rectangle of 4320000
// by 5760000 at the corner (600 x 800 book units), with headers and footers of no height.
CRenderScreenAttr::CRenderScreenAttr() { ComputePageRects(); }

CRenderScreenAttr::~CRenderScreenAttr() { FreeImageRecord(m_backgroundImage); }

// The count starts at 0, so a new record belongs to nobody until its first AddRef; a Release
// without one deletes it as well.
void CRenderScreenAttr::Release()
{
    if (--m_refCount <= 0)
        delete this;
}

void CRenderScreenAttr::LoadPageAttr(CKVFPage* page, BOOL isWindow)
{
    if (!page)
        return;
    m_parentPageTreeId = page->m_parentPageTreeId;
    m_oddHeaderId = page->m_oddHeaderId;
    m_evenHeaderId = page->m_evenHeaderId;
    m_oddFooterId = page->m_oddFooterId;
    m_evenFooterId = page->m_evenFooterId;
    m_blankPageStyle = static_cast<SHORT>(page->m_blankPageStyle);
    m_spreadCode = static_cast<SHORT>(page->m_spreadCode);
    m_showOrderOptions = static_cast<SHORT>(page->m_showOrderOptions);
    m_topMargin = SignedLength(page->m_topMargin);
    m_headerHeight = SignedLength(page->m_headerHeight);
    m_headerGap = SignedLength(page->m_headerGap);
    m_footerOffset = SignedLength(page->m_footerOffset);
    m_footerHeight = SignedLength(page->m_footerHeight);
    m_oddLeftMargin = UnsignedLength(page->m_oddLeftMargin);
    m_evenLeftMargin = UnsignedLength(page->m_evenLeftMargin);
    m_textHeight = UnsignedLength(page->m_textHeight);
    m_textWidth = UnsignedLength(page->m_textWidth);
    m_direction = page->m_directionCode;

    // The book's screen; a window page may span both screens of a pair. Sums are taken in 64 bits
    // so that the largest book values cannot wrap past the checks.
    int32_t bookWidth = 0;
    int32_t bookHeight = 0;
    GetBookScreenSize(GetBookReader(), bookWidth, bookHeight);
    int64_t screenWidth = int64_t{bookWidth} * kUnit;
    const int64_t screenHeight = int64_t{bookHeight} * kUnit;
    if (isWindow)
        screenWidth *= 2;

    // Only the lengths read as signed can be negative; the left margins and the text size are read
    // unsigned.
    const bool negative =
        m_topMargin < 0 || m_headerHeight < 0 || m_headerGap < 0 || m_footerOffset < 0 || m_footerHeight < 0;
    // The footer height is left out because the footer lies within m_footerOffset, measured up
    // from its bottom edge. In book units, 20 top, 30 header, 10 gap, 700 text and 50 offset make
    // 810, too tall for a screen of 800.
    const int64_t height = int64_t{m_headerGap} + m_footerOffset + m_headerHeight + m_topMargin + m_textHeight;
    const bool invalid = negative || height > screenHeight || int64_t{m_textWidth} + m_oddLeftMargin > screenWidth ||
                         int64_t{m_textWidth} + m_evenLeftMargin > screenWidth;
    // One failed check on either axis drops the header, gap and footer heights. In the example
    // above an ordinary page also loses its margins and keeps its 700 of text, while a window
    // keeps its margins and has 800 - 20 - 50 = 730 of room.
    if (invalid) {
        int64_t widthRoom = screenWidth;
        int64_t heightRoom = screenHeight;
        m_footerHeight = m_headerGap = m_headerHeight = 0;
        if (isWindow) {
            widthRoom -= int64_t{m_oddLeftMargin} + m_evenLeftMargin;
            heightRoom -= int64_t{m_topMargin} + m_footerOffset;
        } else {
            m_oddLeftMargin = m_evenLeftMargin = m_footerOffset = m_topMargin = 0;
        }
        // The room is negative when a window's margins alone exceed the screen; the text size then
        // becomes 0 instead of a negative length.
        if (m_textWidth > widthRoom)
            m_textWidth = static_cast<int32_t>(std::max<int64_t>(widthRoom, 0));
        if (m_textHeight > heightRoom)
            m_textHeight = static_cast<int32_t>(std::max<int64_t>(heightRoom, 0));
    }

    if (page->m_pBackground) {
        m_backgroundMode = page->m_pBackground->mode();
        m_backgroundImageId = page->m_pBackground->imageId();
    }
    for (POSITION pos = page->m_showOrderList.GetHeadPosition(); pos;) {
        const CKVFShowOrder& step = page->m_showOrderList.GetNext(pos);
        // A block id needs all 32 bits; the value of another step is its low word, so 0x00120005
        // becomes 5.
        const DWORD value = step.code == KVF_TAG_SHOW_BLOCK ? step.value : (step.value & 0xFFFF);
        m_showOrderList.AddTail(SShowOrder{step.code, value});
    }
    if (page->m_pBackground) {
        // A page that names no picture drops one loaded before.
        FreeImageRecord(m_backgroundImage);
        // An image id of 0 means no picture. A failed allocation or load is not reported: the page
        // is laid out without its picture.
        if (m_backgroundImageId != 0) {
            m_backgroundImage = new (std::nothrow) SRenderImage;
            if (m_backgroundImage && !LoadBackgroundImage(m_backgroundImage, page->m_pBackground))
                FreeImageRecord(m_backgroundImage);
        }
    }
    // Has to follow the fitting above, since the rectangles are built from the lengths it may have
    // cut.
    ComputePageRects();
    if (isWindow) {
        // Taken from the page's own sizes in book units, not from the fitted layout lengths: a
        // text width of 300 gives 320.
        m_windowWidth = static_cast<WORD>(page->m_textWidth + 20);
        m_windowHeight = static_cast<WORD>(page->m_textHeight + 20);
    } else {
        m_windowWidth = m_windowHeight = 0;
    }
}

void CRenderScreenAttr::ComputePageRects()
{
    // In book units, a top margin of 10, header 20, gap 5, text 700, offset 40 and footer height
    // 15 put the header at 10 to 30, the text at 35 to 735 and the footer at 760 to 775.
    const int64_t textTop = int64_t{m_topMargin} + m_headerHeight + m_headerGap;
    const int64_t textBottom = textTop + m_textHeight;
    const int64_t footerBottom = textBottom + m_footerOffset;
    auto rects = [&](int32_t left, RECT* header, RECT* text, RECT* footer) {
        const int64_t right = int64_t{left} + m_textWidth;
        *header = MakeRect(left, m_topMargin, right, int64_t{m_topMargin} + m_headerHeight);
        *text = MakeRect(left, textTop, right, textBottom);
        *footer = MakeRect(left, footerBottom - m_footerHeight, right, footerBottom);
    };
    // Odd and even screens share their vertical positions and differ only in the left margin.
    rects(m_oddLeftMargin, &m_oddHeaderRect, &m_oddTextRect, &m_oddFooterRect);
    rects(m_evenLeftMargin, &m_evenHeaderRect, &m_evenTextRect, &m_evenFooterRect);
}

void GetBookScreenSize(const CKVFReader* reader, int32_t& width, int32_t& height)
{
    const tagKVFBookHeader* header = reader ? reader->m_pBookHeader : nullptr;
    width = 600;
    height = 800;
    // Both sizes must be nonzero to be used: a header of 480 x 0 gives 600 x 800, not 480 x 800.
    if (header && header->pageWidth != 0 && header->pageHeight != 0) {
        width = header->pageWidth;
        height = header->pageHeight;
    }
}
