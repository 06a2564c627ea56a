// The page pane.
#include "page/ContentsView.h"

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Graphics.h"

namespace {

constexpr const char16_t* kStartPrompt = u"始点を選択してください。";
constexpr const char16_t* kEndPrompt = u"終点を選択してください。";
constexpr int kAutoPopMs = 0xFFFF;
constexpr int kReshowMs = 500;

} // namespace

CContentsView::CContentsView() { m_panelMask = kPagePanelMask; }

CContentsView::~CContentsView() = default;

BOOL CContentsView::Create(DWORD style, const RECT& rect, int side, IEBookViewServices* view, UINT id)
{
    m_nSide = side;
    const BOOL created = CKVFView::Create(u"ct", style, rect, view, id);
    if (created && m_toolTip.Create(this)) {
        m_toolTip.AddTool(this, kStartPrompt);
        m_toolTip.Activate(FALSE);
        m_toolTip.SetDelayTime(TTDT_AUTOPOP, kAutoPopMs);
        m_toolTip.SetDelayTime(TTDT_RESHOW, kReshowMs);
    }
    return created;
}

BOOL CContentsView::EnableSelectionTips(BOOL enable)
{
    if (enable)
        m_toolTip.UpdateTipText(kStartPrompt, this);
    m_toolTip.Activate(enable);
    return enable;
}

void CContentsView::SetSelectionTip(int which)
{
    if (which == 0)
        m_toolTip.UpdateTipText(kStartPrompt, this);
    else if (which == 1)
        m_toolTip.UpdateTipText(kEndPrompt, this);
}

void CContentsView::InvalidateErase()
{
    if (m_hWnd)
        InvalidateRect(nullptr, TRUE);
}

BOOL CContentsView::PreTranslateMessage(MSG* msg)
{
    const bool mouse = msg->message == WM_MOUSEMOVE || msg->message == WM_LBUTTONDOWN || msg->message == WM_LBUTTONUP;
    if (mouse && m_pView && m_pView->IsQuotationMode() && m_toolTip.GetSafeHwnd())
        m_toolTip.RelayEvent(msg);
    return CKVFView::PreTranslateMessage(msg);
}

void CContentsView::OnPaint()
{
    CPaintDC dc(this);
    gfx::Graphics* graphics = dc.GetGraphics();
    if (!m_pBitmap || !graphics)
        return;
    const float width = static_cast<float>(m_pBitmap->Width()), height = static_cast<float>(m_pBitmap->Height());
    graphics->DrawImage(*m_pBitmap, gfx::RectF{0, 0, width, height}, gfx::RectF{0, 0, width, height});
}
