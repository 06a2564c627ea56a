/*
 * Fits a finished pop-up to its children: their union becomes its layout, hit and content rect
 * before the free region is rebuilt. Without a window child, its rects stay as they were.
 */
#include "render/RenderPopupWindow.h"

#include <algorithm>

DWORD CRenderPopupWindow::PlaceInParent()
{
    POSITION pos;
    CRenderWindow* child = GetFirstWindowChild(pos);
    if (!child)
        return RenderStatus::kDone;
    RECT all = child->m_layoutRect;
    while ((child = NextWindowChild(pos)) != nullptr) {
        const RECT& r = child->m_layoutRect;
        all.left = std::min(all.left, r.left);
        all.top = std::min(all.top, r.top);
        all.right = std::max(all.right, r.right);
        all.bottom = std::max(all.bottom, r.bottom);
    }
    m_layoutRect = all;
    m_hitRect = all;
    m_contentRect = all;
    RebuildFreeRegion();
    return RenderStatus::kDone;
}
