// The previous/next page button.
#include "reader/ViewNextPrevButton.h"

#include "platform/window/DC.h"
#include "ui/DrawBitmap.h"

using namespace PageButtonShape;

CViewNextPrevButton::CViewNextPrevButton()
{
    // The button owns all three regions: they are made once here, used for repainting and deleted
    // in the destructor.
    m_left = CreatePolygonRgn(kLeftHalf, kCorners, ALTERNATE);
    m_right = CreatePolygonRgn(kRightHalf, kCorners, ALTERNATE);
    // CombineRgn writes into a region that already exists, so an empty one is made first.
    m_both = CreateRectRgn(0, 0, 0, 0);
    CombineRgn(m_both, m_left, m_right, RGN_OR);
}

CViewNextPrevButton::~CViewNextPrevButton()
{
    for (HRGN region : {m_left, m_right, m_both})
        ::DeleteObject(region);
}

BOOL CViewNextPrevButton::LoadBitmaps(UINT normal, UINT rightSelected, UINT leftSelected, UINT rightFocused,
                                      UINT leftFocused, UINT disabled)
{
    const UINT ids[6] = {normal, rightSelected, leftSelected, rightFocused, leftFocused, disabled};
    // The base class gets only the normal picture; the six looks are kept here. An id of 0 leaves
    // its look empty without counting as a failure.
    BOOL all = CBitmapButton::LoadBitmaps(normal);
    for (int look = 0; look < 6; ++look) {
        m_looks[look].DeleteObject();
        if (ids[look] != 0 && !m_looks[look].LoadBitmap(ids[look]))
            all = FALSE;
    }
    return all;
}

void CViewNextPrevButton::DrawItem(LPDRAWITEMSTRUCT item)
{
    // The draw item carries no mouse position, so the pointer is read at drawing time to choose
    // between the left and right looks.
    POINT cursor{};
    GetCursorPos(&cursor);
    ScreenToClient(&cursor);
    const Look look = LookFor((item->itemState & ODS_SELECTED) != 0, (item->itemState & ODS_FOCUS) != 0,
                              (item->itemState & ODS_DISABLED) != 0, HalfAt(cursor.x, cursor.y));
    // A look without a bitmap is drawn as the normal one.
    CBitmap& shown = m_looks[look].GetSafeHandle() != nullptr ? m_looks[look] : m_looks[Normal];
    CDC dc(item->hDC);
    DrawBitmap(dc, shown, item->rcItem);
}

void CViewNextPrevButton::OnLButtonUp(UINT, CPoint point)
{
    const UINT command = CommandOf(HalfAt(point.x, point.y));
    // A release outside both halves gives 0 and posts nothing.
    if (command != 0)
        if (CWnd* parent = GetParent())
            parent->PostMessage(WM_COMMAND, command, 0);
    Default();
}

void CViewNextPrevButton::OnMouseMove(UINT, CPoint point)
{
    const Half under = HalfAt(point.x, point.y);
    // Repaints only when the pointer changes halves, not on each move.
    if (under != m_hover) {
        m_hover = under;
        InvalidateRgn(m_hWnd, m_both, FALSE);
    }
    Default();
}
