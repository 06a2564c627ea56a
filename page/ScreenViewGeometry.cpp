// The view controller's page geometry, pop-up pane placement, zoom commands and page pictures.
#include "page/ScreenViewManager.h"

#include "bookfile/KVFReader.h"
#include "page/ContentsView.h"
#include "page/EBookViewServices.h"
#include "page/RenderScreen.h"
#include "page/RenderScreenAttr.h"
#include "platform/window/Wnd.h"
#include "render/KVFBmpMemManager.h"
#include "render/RenderState.h"

namespace {

// Layout units per page unit: a layout length divided by this and multiplied by the display zoom
// gives pane pixels.
constexpr int kUnit = 7200;

SRatio Reduced(int64_t num, int64_t den)
{
    SRatio r;
    return r.Set(static_cast<int32_t>(num), static_cast<int32_t>(den));
}

} // namespace

// Fits the book's page into a pane of a by b pixels and sets the zoom and the offsets that centre
// it. It also overwrites the pane size, so a caller that measures with another window must put its
// own size back.
void CScreenViewManager::ComputePageGeometry(CKVFReader* reader, int a, int b)
{
    // Without a header the book counts as 1600, which rules out the first of the sizing branches
    // below.
    const int resolution =
        reader != nullptr && reader->m_pBookHeader != nullptr ? reader->m_pBookHeader->resolution : 1600;
    int32_t w = 0;
    int32_t h = 0;
    GetBookScreenSize(reader, w, h);
    m_pageXOffset = 0;
    m_pageYOffset = 0;
    m_paneWidth = a;
    m_paneHeight = b;
    if (a <= 0 || b <= 0) {
        m_displayZoom = SRatio{};
        return;
    }

    const int unit = GetBaseUnit();
    const double refW = MulDiv(600, unit * kUnit, 1600);
    const double refH = MulDiv(800, unit * kUnit, 1600);
    const double rw = refW / (static_cast<double>(w) * kUnit);
    const double rh = refH / (static_cast<double>(h) * kUnit);
    // The smaller ratio keeps both sides within the 600 by 800 reference. With a base unit of
    // 1600, a page of 300 by 400 gives 2.
    const double m = rw < rh ? rw : rh;

    auto centre = [&] {
        m_pageXOffset = (a - MulDiv(w, m_displayZoom.num, m_displayZoom.den)) / 2;
        m_pageYOffset = (b - MulDiv(h, m_displayZoom.num, m_displayZoom.den)) / 2;
    };

    // The zoom comes from the 600 by 800 reference and not from the page itself. A pane of 900 by
    // 1600 has ratios 1.5 and 2, so the width decides and the zoom is 900/600; a 600 by 800 page
    // becomes 900 by 1200 with a top offset of 200.
    if (resolution > 1600 && w <= 600 && h <= 800) {
        m_displayZoom = b * 0.00125 > a * 0.0016666666666666668 ? Reduced(a, 600) : Reduced(b, 800);
        centre();
    } else if (resolution <= 1600 && m > 1) {
        // The page is measured as if it were m times larger, so it keeps its small share of the
        // pane. With m = 2, a 300 by 400 page in a 900 by 1600 pane gets zoom 900/600, is shown at
        // 450 by 600 and has offsets 225 and 500.
        const double byHeight = (static_cast<double>(b) / h) / m;
        const double byWidth = (static_cast<double>(a) / w) / m;
        if (byHeight > byWidth)
            m_displayZoom = Reduced(a, static_cast<int64_t>(m * w));
        else
            m_displayZoom = Reduced(b, static_cast<int64_t>(m * h));
        centre();
    } else if (!(static_cast<double>(b) / h > static_cast<double>(a) / w)) {
        // The height is the tighter side and is filled exactly, so only the horizontal offset is
        // needed. A 600 by 800 page in a 900 by 800 pane keeps zoom 1 and gets a left offset of
        // 150.
        m_displayZoom = Reduced(b, h);
        m_pageXOffset = (a - MulDiv(w, m_displayZoom.num, m_displayZoom.den)) / 2;
    } else {
        m_displayZoom = Reduced(a, w);
        m_pageYOffset = (b - MulDiv(h, m_displayZoom.num, m_displayZoom.den)) / 2;
    }
}

// The pop-up rectangle is in layout units of the page, so the zoom is computed from the host's
// client area and not from the pop-up pane. Without a host only the present zoom is published.
void CScreenViewManager::PlacePopupPane()
{
    if (m_popupHost == nullptr) {
        SetDisplayZoom(m_displayZoom);
        return;
    }
    RECT client{};
    m_popupHost->GetClientRect(&client);
    ComputePageGeometry(m_reader, client.right - client.left, client.bottom - client.top);
    SetDisplayZoom(m_displayZoom);

    // One factor holds both the unit and the zoom. At zoom 3/2, a left edge of 72000 lands on
    // pixel 15.
    const SRatio k = SRatio::Multiply(SRatio{1, kUnit}, m_displayZoom);
    RECT r{MulDiv(m_popupRect.left, k.num, k.den), MulDiv(m_popupRect.top, k.num, k.den),
           MulDiv(m_popupRect.right, k.num, k.den), MulDiv(m_popupRect.bottom, k.num, k.den)};
    // ComputePageGeometry has just stored the host's size here; the drawing needs the size of the
    // pop-up.
    m_paneWidth = r.right - r.left;
    m_paneHeight = r.bottom - r.top;
    if (m_firstPane != nullptr && m_firstPane->GetSafeHwnd() != nullptr && m_view != nullptr &&
        m_view->GetViewWindow() != nullptr) {
        POINT origin{r.left, r.top};
        ::MapWindowPoints(m_popupHost->GetSafeHwnd(), m_view->GetViewWindow()->GetSafeHwnd(), &origin, 1);
        ::SetWindowPos(m_firstPane->GetSafeHwnd(), HWND_TOP, origin.x, origin.y, m_paneWidth, m_paneHeight,
                       SWP_SHOWWINDOW);
    }
}

void CScreenViewManager::Resize(int paneWidth, int paneHeight)
{
    m_paneWidth = paneWidth;
    m_paneHeight = paneHeight;
    ComputePageGeometry(m_reader, paneWidth, paneHeight);
    // Comes before Refresh because for a pop-up it replaces the zoom and pane size computed above.
    PlacePopupPane();
    Refresh(0);
}

void CScreenViewManager::ZoomIn()
{
    if (m_current == nullptr)
        return;
    // Kept so that a failed layout can be undone below, with the percentage and the location
    // together.
    const _SVMStatus saved = m_status;
    SRenderLocation target{};
    GetCurrentLocation(&target);
    m_layoutTarget = target;
    if (m_status.zoomMode) {
        // The steps are of 25, so 225 still goes to 250 and a further call does nothing. Outside
        // zoom mode the limit is 200.
        if (m_status.zoomModePercentage >= 250)
            return;
        if (m_view != nullptr)
            m_view->CancelWaitSign(TRUE);
        if (target.pageId != 0)
            m_status.location = target;
        m_status.zoomModePercentage = static_cast<int16_t>(m_status.zoomModePercentage + 25);
    } else {
        if (m_status.normalPercentage >= 200)
            return;
        if (m_view != nullptr)
            m_view->CancelWaitSign(TRUE);
        // In normal mode the stored location is kept, except on the second half of a split page,
        // where the place on show is taken instead.
        if (m_status.splitPage && m_status.secondHalf && target.pageId != 0)
            m_status.location = target;
        m_status.normalPercentage = static_cast<int16_t>(m_status.normalPercentage + 25);
    }
    SetTextScalePercent(CurrentPercentage());
    const SRenderLocation location = m_status.location;
    if (LayoutAt(m_screens, m_current, location, CurrentPercentage(), FALSE, FALSE))
        return;

    // The layout failed: the old status and text scale come back first, then the old place is laid
    // out with them.
    m_status = saved;
    SetTextScalePercent(CurrentPercentage());
    SRenderLocation back = saved.location;
    // A page id of 0 means that no place was recorded, so the book's first page is used.
    if (back.pageId == 0)
        m_resolver.GetFirstPageLocation(&back, TRUE);
    LayoutAt(m_screens, m_current, back, CurrentPercentage(), FALSE, FALSE);
}

// The mirror of ZoomIn, with floors of 150 in zoom mode and 100 outside it: 175 goes to 150, and
// 150 stays.
void CScreenViewManager::ZoomOut()
{
    if (m_current == nullptr)
        return;
    SRenderLocation target{};
    GetCurrentLocation(&target);
    m_layoutTarget = target;
    if (m_status.zoomMode) {
        if (m_status.zoomModePercentage <= 150)
            return;
        if (m_view != nullptr)
            m_view->CancelWaitSign(TRUE);
        if (target.pageId != 0)
            m_status.location = target;
        m_status.zoomModePercentage = static_cast<int16_t>(m_status.zoomModePercentage - 25);
    } else {
        if (m_status.normalPercentage <= 100)
            return;
        if (m_view != nullptr)
            m_view->CancelWaitSign(TRUE);
        if (m_status.splitPage && m_status.secondHalf && target.pageId != 0)
            m_status.location = target;
        m_status.normalPercentage = static_cast<int16_t>(m_status.normalPercentage - 25);
    }
    SetTextScalePercent(CurrentPercentage());
    const SRenderLocation location = m_status.location;
    LayoutAt(m_screens, m_current, location, CurrentPercentage(), FALSE, FALSE);
}

// Ignored while zoom mode is on, since the percentage is then in use and changing it takes a new
// layout.
void CScreenViewManager::SetZoomModePercent(SHORT percent)
{
    if (m_status.zoomMode == 0)
        m_status.zoomModePercentage = percent;
}

// Borrows the controller's own drawing: the geometry and bitmaps are swapped for ones of the
// wanted size, the pair is drawn, and everything is put back. With no screen to draw, the pictures
// stay white and the result is still TRUE.
BOOL CScreenViewManager::RenderPagePictures(int width, int height, std::shared_ptr<gfx::Bitmap>* outLeft,
                                            std::shared_ptr<gfx::Bitmap>* outRight)
{
    if (outLeft == nullptr || outRight == nullptr || width <= 0 || height <= 0)
        return FALSE;
    const SRatio savedZoom = m_displayZoom;
    const int32_t savedWidth = m_paneWidth;
    const int32_t savedHeight = m_paneHeight;
    const int32_t savedX = m_pageXOffset;
    const int32_t savedY = m_pageYOffset;
    // These copies keep the pane bitmaps alive while the members point to the pictures.
    std::shared_ptr<gfx::Bitmap> savedFirst = m_firstBitmap;
    std::shared_ptr<gfx::Bitmap> savedSecond = m_secondBitmap;

    ComputePageGeometry(m_reader, width, height);
    SetDisplayZoom(m_displayZoom);
    m_firstBitmap = CKVFBmpMemManager::CreateWhiteBitmap(width, height);
    m_secondBitmap = CKVFBmpMemManager::CreateWhiteBitmap(width, height);
    // The pictures are read from the members after this call, because Refresh stores new pointers
    // there. The second bitmap is the left page, the first the right.
    Refresh(0);
    *outLeft = m_secondBitmap;
    *outRight = m_firstBitmap;

    m_paneWidth = savedWidth;
    m_paneHeight = savedHeight;
    m_pageXOffset = savedX;
    m_pageYOffset = savedY;
    m_displayZoom = savedZoom;
    SetDisplayZoom(m_displayZoom);
    m_firstBitmap = savedFirst;
    m_secondBitmap = savedSecond;
    // The first Refresh gave the picture bitmaps to the panes; this one draws again at the
    // restored size and gives the panes their own bitmaps back.
    Refresh(0);
    return TRUE;
}

gfx::Bitmap* CScreenViewManager::GetCurrentPageBitmap()
{
    CRenderScreen* first = FirstScreen();
    if (!m_firstPageFlag || first == nullptr)
        return nullptr;
    // The flag keeps DrawScreens out of its coupled order.
    Refresh(SVM_DRAW_PAGE_PICTURE);
    const int spread = first->m_attr != nullptr ? first->m_attr->m_spreadCode : 0;
    const bool leftToRight = IsLeftToRight() != FALSE;
    // The second bitmap is chosen when reading left to right with spread code 1, or right to left
    // with another code. The caller gets a plain pointer to a bitmap the controller still owns,
    // and later drawing can change or replace it.
    if ((!leftToRight && spread != 1) || (leftToRight && spread == 1))
        return m_secondBitmap.get();
    return m_firstBitmap.get();
}
