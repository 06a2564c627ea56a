// The shelf icons: shown only with their shelf, highlighted under a drag.
#include "shelfui/BookShelfIcon.h"

#include "shelf/BookShelfManager.h"

CBookShelfIcon::~CBookShelfIcon() = default;

BOOL CBookShelfIcon::Create(CWnd* parent, int shelfIndex, CBookShelfManager* manager, UINT id, const UINT bitmaps[4])
{
    m_shelfIndex = shelfIndex;
    m_manager = manager;
    if (!CButton::Create(u"", WS_CHILD | BS_OWNERDRAW, RECT{0, 0, kShelfIconWidth, kShelfIconHeight}, parent, id))
        return FALSE;
    return LoadBitmaps(bitmaps[0], bitmaps[1], bitmaps[2], bitmaps[3]);
}

BOOL CBookShelfIcon::IsShelfPresent() const
{
    return m_manager != nullptr && m_manager->GetShelf(m_shelfIndex) != nullptr;
}

void CBookShelfIcon::ShowIcon(BOOL show)
{
    if (m_hWnd == nullptr)
        return;
    const BOOL visible = show && IsShelfPresent();
    if (visible != ((GetStyle() & WS_VISIBLE) != 0))
        ShowWindow(visible ? SW_SHOW : SW_HIDE);
}

BOOL CBookShelfIcon::IsTargetAt(POINT screen) const
{
    if (m_hWnd == nullptr || !IsWindowVisible() || !IsWindowEnabled())
        return FALSE;
    RECT rect;
    GetWindowRect(&rect);
    return screen.x >= rect.left && screen.x < rect.right && screen.y >= rect.top && screen.y < rect.bottom;
}

void CBookShelfIcon::OnDragOver(POINT screen)
{
    const BOOL over = IsTargetAt(screen);
    if (over == m_highlighted)
        return;
    m_highlighted = over;
    SetState(over);
}

void CBookShelfIcon::ClearDropHighlight()
{
    if (!m_highlighted)
        return;
    m_highlighted = FALSE;
    SetState(FALSE);
}
