// The information pane: the thumbnail and the metadata texts.
#include "reader/BookInfoView.h"

#include "bookfile/KVFReader.h"
#include "bookfile/KVFXMLInfo.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Pen.h"
#include "reader/PaneDrawing.h"

namespace {

// Renders a book's information pane into a back bitmap and copies that to the window on paint.
// RenderInfo looks up the book's metadata afresh through the host and reader, draws the framed
// thumbnail, then the texts, with layout numbers given for zoom 10000 and scaled from there.
// OnPaint calls it again only when a render is due or the view's zoom differs from the one last
// used.
constexpr gfx::ARGB kWhite = 0xFFFFFFFF;
constexpr gfx::ARGB kBlack = 0xFF000000;
// The picture shown until a page is laid out, 300 x 400 pixels.
constexpr UINT kNoPageBitmap = 350;
constexpr char16_t kIdeographicSpace = 0x3000;

// The length is passed along, so the copy does not stop at an embedded zero character.
std::u16string TextOf(const CKVFString& text) { return std::u16string(text.GetString(), text.GetLength()); }

} // namespace

std::u16string BuildInfoSummary(const CKVFXMLInfo& info)
{
    std::u16string summary;
    bool first = true;
    for (POSITION pos = info.ClassificationList.GetHeadPosition(); pos != nullptr;) {
        if (!first)
            summary += kIdeographicSpace;
        summary += TextOf(info.ClassificationList.GetNext(pos));
        first = false;
    }
    summary += u'\n';
    if (!info.Page.IsEmpty())
        summary += TextOf(info.Page) + u"ページ\n";
    else
        summary += u'\n';
    summary += TextOf(info.BookID);
    return summary;
}

CBookInfoView::CBookInfoView() { m_panelMask = kPanelMask; }

CBookInfoView::~CBookInfoView() = default;

BOOL CBookInfoView::Create(DWORD style, const RECT& rect, IReaderPaneHost* view, UINT id)
{
    // Set before the window exists, so that a paint already finds the host.
    m_pHost = view;
    return CKVFView::Create(u"bi", style, rect, view, id);
}

BOOL CBookInfoView::RenderInfo()
{
    // The zoom is taken before the early return, so a pane without a book does not look out of
    // date to OnPaint at every paint.
    if (m_pView != nullptr)
        m_zoom = m_pView->GetDisplayScale();
    CKVFReader* reader = m_pHost != nullptr ? m_pHost->GetReader() : nullptr;
    // The metadata belongs to the reader's book header and is only borrowed here; a missing link
    // on the way gives null.
    m_pInfo = reader != nullptr && reader->m_pBookHeader != nullptr ? reader->m_pBookHeader->xmlInfo : nullptr;
    gfx::Bitmap* back = m_backBitmap.get();
    if (m_pInfo == nullptr || back == nullptr)
        return FALSE;
    // Zoom is in ten-thousandths and MulDiv rounds to the nearest pixel: at 5000, scaled(300) is
    // 150.
    const auto scaled = [this](int n) { return MulDiv(n, m_zoom, 10000); };
    const float z = static_cast<float>(m_zoom) / 10000.0f;
    back->Clear(kWhite);

    m_thumbnail = gfx::Bitmap::Create(scaled(300), scaled(400));
    if (m_thumbnail != nullptr) {
        const float w = static_cast<float>(m_thumbnail->Width()), h = static_cast<float>(m_thumbnail->Height());
        if (!m_pHost->RenderPageThumbnail(m_thumbnail.get(), m_thumbnail->Width(), m_thumbnail->Height())) {
            DrawResourceBitmap(m_thumbnail.get(), kNoPageBitmap, gfx::RectF{0, 0, w, h});
        }
        {
            // The block ends this graphics object before the thumbnail is read as the source
            // below.
            gfx::Graphics graphics(m_thumbnail.get());
            gfx::Pen frame(kBlack, 1);
            // An inset pen along the bitmap's edges: the frame takes its outermost pixels.
            frame.SetAlignment(gfx::PenAlignment::Inset);
            graphics.DrawRectangle(frame, gfx::RectF{0, 0, w, h});
        }
        gfx::Graphics graphics(back);
        // Source and target have the same size, so the thumbnail is not scaled a second time.
        graphics.DrawImage(*m_thumbnail,
                           gfx::RectF{static_cast<float>(scaled(8)), static_cast<float>(scaled(20)), w, h},
                           gfx::RectF{0, 0, w, h});
    }

    const auto point = [&scaled](int x, int y) {
        return gfx::PointF{static_cast<float>(scaled(x)), static_cast<float>(scaled(y))};
    };
    const auto draw = [&](const std::u16string& text, int chars, int lines, gfx::PointF at, float spacing) {
        DrawWrappedText(back, text.data(), static_cast<int>(text.size()), chars, lines, &at, 0, spacing, kBlack, 0);
    };
    CreateFont(27 * z);
    draw(TextOf(m_pInfo->Label), 10, 3, point(319, 24), 1 * z);
    POSITION category = m_pInfo->CategoryList.GetHeadPosition();
    // At most two categories are drawn, 87 units apart; a shorter list ends the loop early.
    for (int y : {119, 206}) {
        if (category == nullptr)
            break;
        draw(TextOf(m_pInfo->CategoryList.GetNext(category)), 10, 3, point(319, y), 0);
    }
    draw(BuildInfoSummary(*m_pInfo), 10, 3, point(319, 337), 1 * z);
    CreateFont(26 * z);
    draw(TextOf(m_pInfo->FreeText), 22, 10, point(15, 458), 4 * z);

    Invalidate(FALSE);
    return TRUE;
}

void CBookInfoView::OnPaint()
{
    if (m_bNeedRender || (m_pView != nullptr && m_pView->GetDisplayScale() != m_zoom)) {
        RenderInfo();
        m_bNeedRender = FALSE;
    }
    PaintBackBitmap(*this);
}
