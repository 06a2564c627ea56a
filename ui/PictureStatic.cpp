/*
 * Keeps a borrowed picture and paints it unscaled; the picture must outlive its use here.
 */
#include "ui/PictureStatic.h"

#include "platform/graphics/Graphics.h"

void CPictureStatic::SetPicture(gfx::Bitmap* picture)
{
    m_picture = picture;
    if (m_hWnd != nullptr)
        Invalidate();
}

void CPictureStatic::OnPaint()
{
    // Constructed before the early return: it validates the update region, without which WM_PAINT
    // would keep coming.
    CPaintDC dc(this);
    gfx::Graphics* graphics = dc.GetGraphics();
    if (graphics == nullptr || m_picture == nullptr)
        return;
    const auto w = static_cast<float>(m_picture->Width());
    const auto h = static_cast<float>(m_picture->Height());
    graphics->DrawImage(*m_picture, gfx::RectF{0, 0, w, h}, gfx::RectF{0, 0, w, h});
}
