// The bases of the render tree.
#include "render/RenderItem.h"

#include "render/RangeDecorations.h"
#include "render/RenderContainer.h"
#include "render/RenderControlRecords.h"
#include "render/RenderDrawContext.h"
#include "render/RenderScreenBase.h"
#include "render/RenderState.h"

// Gives the items of the render tree their default behaviour and detaches them from shared state
// when they die. Controls create their drawing records on demand and hand out their addresses,
// which the drawing manager may still hold when the control is destroyed. Windows answer geometry
// questions from the layout rect, hit tests from the separate hit rect, and find their screen by
// following parent links.
CRenderItem::~CRenderItem() { ForgetRenderItem(this); }

CRenderControl::~CRenderControl()
{
    IRenderDrawContext* dc = GetDrawContext();
    if (m_records && dc) {
        // The context is compared by record address. A record still selected must be replaced
        // before the delete below, or the context would keep a pointer to freed memory.
        if (dc->GetCurrentFont() == &m_records->font)
            dc->SelectDefaultFont();
        if (dc->GetPenRecord() == &m_records->pen)
            dc->SelectDefaultPen();
        if (dc->GetBrushRecord() == &m_records->brush)
            dc->SelectDefaultBrush();
        if (dc->GetBackBrushRecord() == &m_records->backBrush)
            dc->SelectDefaultBackBrush();
    }
    delete m_records;
}

DWORD CRenderControl::Draw(DWORD) { return RenderStatus::kDone; }

SControlDrawRecords& CRenderControl::DrawRecords()
{
    // The records stay at one address from first use until destruction, which the address tests in
    // the destructor rely on.
    if (!m_records)
        m_records = new SControlDrawRecords();
    return *m_records;
}

DWORD CRenderWindow::Draw(DWORD) { return RenderStatus::kDone; }

void CRenderWindow::SetLayoutRect(const RECT& rect) { m_layoutRect = rect; }
void CRenderWindow::SetHitRect(const RECT& rect) { m_hitRect = rect; }
// The axis is the middle of the width, rounded down: a width of 101 gives 50.
int CRenderWindow::GetAxisOffset() { return (m_layoutRect.right - m_layoutRect.left) / 2; }
int CRenderWindow::GetExtentBeforeAxis() { return (m_layoutRect.right - m_layoutRect.left) / 2; }
int CRenderWindow::GetExtentAfterAxis() { return (m_layoutRect.right - m_layoutRect.left) / 2; }
int CRenderWindow::GetAscent() { return m_ascent; }
// Derived from the height, so ascent and descent add up to it; a new height with the old ascent
// changes the descent.
int CRenderWindow::GetDescent() { return (m_layoutRect.bottom - m_layoutRect.top) - m_ascent; }
void CRenderWindow::SetAscent(int ascent) { m_ascent = ascent; }

bool CRenderWindow::MoveBy(POINT offset)
{
    if (m_parent && !PtInRect(&m_parent->m_layoutRect, offset))
        return false;
    OffsetRect(&m_layoutRect, offset.x, offset.y);
    return true;
}

bool CRenderWindow::SetRectInParent(const RECT& rect)
{
    if (m_parent) {
        const RECT& p = m_parent->m_layoutRect;
        if (rect.left < p.left || rect.top < p.top || rect.right > p.right || rect.bottom > p.bottom)
            return false;
    }
    m_layoutRect = rect;
    return true;
}

CRenderWindow* CRenderWindow::HitTest(POINT point, int) { return PtInRect(&m_hitRect, point) ? this : nullptr; }

CRenderWindow* CRenderWindow::GetRoot()
{
    CRenderWindow* item = this;
    while (item->m_parent)
        item = item->m_parent;
    return item;
}

const CRenderWindow* CRenderWindow::GetRoot() const { return const_cast<CRenderWindow*>(this)->GetRoot(); }

CRenderScreenBase* CRenderWindow::GetScreen()
{
    CRenderWindow* root = GetRoot();
    // The kind test makes the cast valid; a detached subtree has some other root and yields null.
    return root->IsScreen() ? static_cast<CRenderScreenBase*>(root) : nullptr;
}

const CRenderScreenBase* CRenderWindow::GetScreen() const { return const_cast<CRenderWindow*>(this)->GetScreen(); }

void CRenderDrawing::SetExtent(LONG width, LONG height)
{
    RECT rect;
    // The shape starts at the origin and goes through the virtual setter, so an override sees the
    // new extent.
    SetRect(&rect, 0, 0, width, height);
    SetLayoutRect(rect);
}

int CRenderParts::GetCentreOffset() { return 0; }

CRenderParts* CRenderParts::FindEither(const CRenderItem* a, const CRenderItem* b)
{
    // A leaf has no subtree beyond itself, so comparing its own address is enough.
    return (this == a || this == b) ? this : nullptr;
}
