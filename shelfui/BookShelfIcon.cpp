/*
 * Gives one shelf a bitmap button that is also a drop target. Create binds a shelf index to a
 * source of shelves, and GetShelf and ShowIcon ask that source afresh instead of keeping a shelf,
 * so Create comes first. Dragging sets one flag through OnDragOver and ClearDropHighlight, both of
 * which repaint at once, and DrawItem turns that flag into the pressed look.
 */
#include "shelfui/BookShelfIcon.h"

#include "shelf/BookShelfManager.h"

namespace {

struct IconBitmaps {
    int shelfIndex;
    UINT normal, selected, focused, disabled;
};

// A shelf index with no row here gets no bitmaps, yet Create still succeeds.
constexpr IconBitmaps kIconBitmaps[] = {
    {SHELF_PC_DISK, 188, 191, 190, 189},
    {SHELF_PC_CARD, 156, 197, 196, 195},
    {SHELF_SMART, 154, 194, 192, 193},
};

class CManagerShelves : public CShelfSource {
public:
    explicit CManagerShelves(CBookShelfManager* manager) : m_manager(manager) {}
    CBookShelf* GetShelf(int index) override { return m_manager ? m_manager->GetShelf(index) : nullptr; }

private:
    CBookShelfManager* m_manager;
};

} // namespace

CBookShelfIcon::~CBookShelfIcon() = default;

BOOL CBookShelfIcon::Create(CWnd* parent, const RECT& rect, int shelfIndex, CBookShelfManager* manager)
{
    // The adapter is kept in m_ownSource because m_shelves is only a borrowed pointer; a source
    // passed to the other Create must outlive the icon's use of it.
    m_ownSource = std::make_unique<CManagerShelves>(manager);
    return Create(parent, rect, shelfIndex, m_ownSource.get());
}

BOOL CBookShelfIcon::Create(CWnd* parent, const RECT& rect, int shelfIndex, CShelfSource* shelves)
{
    m_shelves = shelves;
    m_shelfIndex = shelfIndex;
    if (!CButton::Create(u"", WS_CHILD | BS_OWNERDRAW, rect, parent, 0))
        return FALSE;
    for (const IconBitmaps& bitmaps : kIconBitmaps)
        if (bitmaps.shelfIndex == shelfIndex)
            LoadBitmaps(bitmaps.normal, bitmaps.selected, bitmaps.focused, bitmaps.disabled);
    return TRUE;
}

BOOL CBookShelfIcon::IsOffered() const { return m_hWnd && IsWindowVisible() && IsWindowEnabled(); }

CBookShelf* CBookShelfIcon::GetShelf()
{
    return IsOffered() && m_shelves ? m_shelves->GetShelf(m_shelfIndex) : nullptr;
}

void CBookShelfIcon::ShowIcon(int command)
{
    if (command != SW_SHOW) {
        ShowWindow(command);
        return;
    }
    m_dropHighlight = FALSE;
    BOOL present = m_shelves && m_shelves->GetShelf(m_shelfIndex) != nullptr;
    // Testing present first also keeps a null m_shelves from being used.
    if (m_shelfIndex == SHELF_SMART)
        present = present && m_shelves->GetShelf(SHELF_DEVICE_MEMORY) != nullptr;
    ShowWindow(present ? SW_SHOW : SW_HIDE);
}

BOOL CBookShelfIcon::HitTest(POINT screenPoint) const
{
    POINT point = screenPoint;
    ScreenToClient(&point);
    RECT client;
    GetClientRect(&client);
    return PtInRect(&client, point);
}

void CBookShelfIcon::OnDragOver(POINT screenPoint)
{
    if (!IsOffered())
        return;
    m_dropHighlight = HitTest(screenPoint);
    RedrawNow();
}

void CBookShelfIcon::ClearDropHighlight()
{
    if (!IsOffered())
        return;
    m_dropHighlight = FALSE;
    RedrawNow();
}

void CBookShelfIcon::RedrawNow() { RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE); }

void CBookShelfIcon::DrawItem(LPDRAWITEMSTRUCT item)
{
    // The flags are changed in a copy, so the caller's structure keeps the button's real state.
    DRAWITEMSTRUCT shown = *item;
    if (m_dropHighlight)
        shown.itemState |= ODS_SELECTED;
    else
        shown.itemState &= ~static_cast<UINT>(ODS_SELECTED);
    CBitmapButtonEx::DrawItem(&shown);
}
