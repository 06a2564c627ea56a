/*
 * Paints two kinds of owner-drawn drop-down lists. DrawItem receives both the closed face and the
 * rows of the open list, paints them off-screen, and sends the face through PaintFace, which lays
 * a skin or a drawn border under the item. Both paths end in the virtual PaintContent, where the
 * base class draws a text and CImageComboBox a picture. What is drawn comes from the item data: a
 * pointer to a text that must outlive the item, or a record that CImageComboBox allocates and
 * frees itself.
 */
#include "shelfui/CustomizedComboBox.h"

#include "shelfui/RowPainting.h"
#include "shelfui/UiFont.h"

#include "platform/TextConv.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Path.h"
#include "platform/graphics/Pen.h"
#include "platform/window/DC.h"

namespace {

// A COLORREF holds blue in its high byte: this is red 0xA6, green 0xEE, blue 0xFE, a light blue.
constexpr COLORREF kHighlight = 0xFEEEA6;

std::unique_ptr<CBitmap> LoadSkin(UINT id)
{
    if (id == 0)
        return nullptr;
    auto bitmap = std::make_unique<CBitmap>();
    // A bitmap that fails to load is dropped and gives null, the same as ID 0, so the callers test
    // for null alone.
    return bitmap->LoadBitmap(id) ? std::move(bitmap) : nullptr;
}

// The corner value is the side of the box around each arc, so twice the radius: 6 gives corners of
// radius 3. The arcs run clockwise from the top left; the path joins them with straight lines, and
// closing it adds the left edge.
gfx::Path RoundedBox(gfx::RectF box, float corner)
{
    gfx::Path path;
    path.AddArc(gfx::RectF{box.x, box.y, corner, corner}, 180, 90);
    path.AddArc(gfx::RectF{box.x + box.width - corner, box.y, corner, corner}, 270, 90);
    path.AddArc(gfx::RectF{box.x + box.width - corner, box.y + box.height - corner, corner, corner}, 0, 90);
    path.AddArc(gfx::RectF{box.x, box.y + box.height - corner, corner, corner}, 90, 90);
    path.CloseFigure();
    return path;
}

} // namespace

CCustomizedComboBox::~CCustomizedComboBox() = default;

BOOL CCustomizedComboBox::Create(CWnd* parent, const RECT& rect, UINT id, int itemHeight)
{
    // Stored before the window is made: a fixed-height owner-drawn combo box asks for its item
    // height during creation, and MeasureItem answers from this field.
    m_itemHeight = itemHeight;
    return CComboBox::Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED, rect, parent, id);
}

void CCustomizedComboBox::SetSkin(int left, int top, int right, int bottom, UINT normal, UINT hover, UINT disabled)
{
    m_insets = RECT{left, top, right, bottom};
    m_normal = LoadSkin(normal);
    // Each bitmap depends on the one before it: if the normal one is missing or fails, the other
    // two stay null as well.
    m_hover = m_normal ? LoadSkin(hover) : nullptr;
    m_disabled = m_hover ? LoadSkin(disabled) : nullptr;
}

ComboFace CCustomizedComboBox::ChooseFace(BOOL enabled, BOOL focused, BOOL open, BOOL cursorOver) const
{
    // Each state is tested together with its bitmap, so a missing one falls through: a disabled
    // selector without a disabled bitmap shows the normal face, and without that the plain one.
    if (enabled && focused && !open && cursorOver && m_hover)
        return ComboFace::Hover;
    if (!enabled && m_disabled)
        return ComboFace::Disabled;
    return m_normal ? ComboFace::Normal : ComboFace::Plain;
}

BOOL CCustomizedComboBox::IsCursorOver() const
{
    POINT cursor;
    RECT window;
    GetCursorPos(&cursor);
    GetWindowRect(&window);
    // Both the cursor and the window rectangle are in screen coordinates, so no conversion is
    // needed.
    return PtInRect(&window, cursor);
}

void CCustomizedComboBox::MeasureItem(LPMEASUREITEMSTRUCT item) { item->itemHeight = static_cast<UINT>(m_itemHeight); }

void CCustomizedComboBox::DrawItem(LPDRAWITEMSTRUCT item)
{
    const RECT& r = item->rcItem;
    // This flag marks the closed selector's own field; without it the item is a row of the open
    // list.
    const BOOL face = (item->itemState & ODS_COMBOBOXEDIT) != 0;
    if (face && (GetCount() == 0 || GetCurSel() < 0))
        return;
    const int index = static_cast<int>(item->itemID);
    BOOL highlighted = (item->itemState & (ODS_SELECTED | ODS_FOCUS)) != 0;
    // Away from the cursor the face shows its item plain, whatever the control reports.
    if (face && !IsCursorOver())
        highlighted = FALSE;
    // The painting runs on an off-screen surface, so the area starts at 0,0 and keeps just the
    // size of the item's rectangle.
    const RECT area{0, 0, r.right - r.left, r.bottom - r.top};
    CDC target(item->hDC);
    RowPainting::PaintOffscreen(&target, r, [&](CDC* dc) {
        if (face)
            PaintFace(dc, area, index, item->itemData, highlighted);
        else
            PaintContent(dc, area, index, item->itemData, highlighted);
    });
    // The device context belongs to the system, which lent it for this message; detaching keeps
    // the CDC's destructor from deleting it.
    target.Detach();
}

void CCustomizedComboBox::PaintFace(CDC* dc, const RECT& window, int index, DWORD_PTR data, BOOL highlighted)
{
    const ComboFace face = ChooseFace(IsWindowEnabled(), ::GetFocus() == m_hWnd, GetDroppedState(), IsCursorOver());
    const CBitmap* skin = face == ComboFace::Hover      ? m_hover.get()
                          : face == ComboFace::Disabled ? m_disabled.get()
                          : face == ComboFace::Normal   ? m_normal.get()
                                                        : nullptr;
    if (skin) {
        RowPainting::Blit(dc, *skin, window.left, window.top);
    } else if (gfx::Graphics* graphics = dc->GetGraphics()) {
        // Without a skin the border is two nested outlines one pixel apart. With a width of 100
        // the outer one runs from 0 to 99 and the inner one from 1 to 98; the smaller corner value
        // inside keeps the curves parallel.
        const gfx::Pen pen(RowPainting::Opaque(0xCACACA), 1.0f);
        const float w = static_cast<float>(window.right - window.left);
        const float h = static_cast<float>(window.bottom - window.top);
        dc->FillSolidRect(window, 0xFFFFFF);
        graphics->DrawPath(pen, RoundedBox(gfx::RectF{0, 0, w - 1, h - 1}, 6));
        graphics->DrawPath(pen, RoundedBox(gfx::RectF{1, 1, w - 3, h - 3}, 4));
    }
    // The insets hold for the plain face too. PaintContent fills this whole area, so whatever the
    // skin shows inside it is covered; the insets have to leave out the parts that should stay
    // visible, such as a drop arrow.
    const RECT area{window.left + m_insets.left, window.top + m_insets.top, window.right - m_insets.right,
                    window.bottom - m_insets.bottom};
    PaintContent(dc, area, index, data, highlighted);
}

void CCustomizedComboBox::PaintContent(CDC* dc, const RECT& area, int, DWORD_PTR data, BOOL highlighted)
{
    dc->FillSolidRect(area, highlighted ? kHighlight : 0xFFFFFF);
    const auto* text = reinterpret_cast<const char*>(data);
    // The control is asked for its font at each painting, so a font set later is followed. Without
    // a font or a text the filled background remains.
    const auto font = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT));
    std::shared_ptr<gfx::Font> drawing = DrawingFontOf(font ? CFont::FromHandle(font) : nullptr);
    if (!text || !drawing)
        return;
    const std::u16string units = Utf8ToUtf16(text);
    RowPainting::Text(dc, units.c_str(),
                      gfx::RectF{static_cast<float>(area.left), static_cast<float>(area.top),
                                 static_cast<float>(area.right - area.left),
                                 static_cast<float>(area.bottom - area.top)},
                      *drawing, 0x000000, gfx::StringAlignment::Near, gfx::StringAlignment::Near);
}

BOOL CCustomizedComboBox::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    // Closed, the skin covers the face: nothing is erased under it.
    if (message == WM_ERASEBKGND && !GetDroppedState()) {
        *result = TRUE;
        return TRUE;
    }
    return CComboBox::OnWndMsg(message, wParam, lParam, result);
}

// ---- The shelf selector ----

CImageComboBox::~CImageComboBox()
{
    // The window has to go while this object is still a CImageComboBox. Once the base destructor
    // runs, virtual calls no longer reach this class's OnWndMsg, and the records would not be
    // freed.
    if (m_hWnd)
        DestroyWindow();
}

void CImageComboBox::FreeRecords()
{
    for (int i = 0; i < GetCount(); ++i) {
        delete static_cast<ImageItem*>(GetItemDataPtr(i));
        // The data is cleared after the delete, so that a later DeleteItem for the same item
        // deletes null, which does nothing, instead of freeing the record twice.
        SetItemData(i, 0);
    }
}

BOOL CImageComboBox::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    // Freed before the base handles the message, while the list can still be asked for its items.
    if (message == WM_DESTROY)
        FreeRecords();
    return CCustomizedComboBox::OnWndMsg(message, wParam, lParam, result);
}

int CImageComboBox::AddImageItem(CBitmap* normal, CBitmap* highlighted, int value)
{
    auto* record = new ImageItem{highlighted, normal, value};
    // Create leaves out CBS_HASSTRINGS, so the list does not copy a string: it keeps the pointer
    // itself as the item data, from which DeleteItem and PaintContent take the record back.
    const int index = AddString(reinterpret_cast<LPCWSTR>(record));
    // A negative index is the list's error code; it did not take the record, which therefore is
    // still to be freed here.
    if (index < 0)
        delete record;
    return index;
}

int CImageComboBox::GetSelectedValue() const
{
    const int selected = GetCurSel();
    // -1 also stands for an item whose record is gone, so no item should carry -1 as its value.
    if (selected < 0)
        return -1;
    const auto* record = static_cast<const ImageItem*>(GetItemDataPtr(selected));
    return record ? record->value : -1;
}

// Frees the record when the list reports one item's removal; FreeRecords covers the end of the
// window.
void CImageComboBox::DeleteItem(LPDELETEITEMSTRUCT item) { delete reinterpret_cast<ImageItem*>(item->itemData); }

void CImageComboBox::PaintContent(CDC* dc, const RECT& area, int, DWORD_PTR data, BOOL highlighted)
{
    dc->FillSolidRect(area, highlighted ? kHighlight : 0xFFFFFF);
    const auto* record = reinterpret_cast<const ImageItem*>(data);
    const CBitmap* image = record ? (highlighted ? record->highlighted : record->normal) : nullptr;
    // An item without a picture for its present state shows just the background.
    if (!image)
        return;
    const SIZE size = RowPainting::BitmapSize(*image);
    // Centred in both directions: a picture 40 wide in an area 100 wide starts 30 from the left. A
    // larger picture gets a negative offset and extends equally past both sides.
    RowPainting::Blit(dc, *image, area.left + (area.right - area.left - size.cx) / 2,
                      area.top + (area.bottom - area.top - size.cy) / 2);
}
