// The painting of category rows: by mark and book count, and the fixed look of the sub panel's
// category list.
#include "shelfui/TagItem.h"

#include "shelfui/RowPainting.h"

#include "shelf/UserTag.h"

#include "platform/TextConv.h"

namespace {

// COLORREF holds blue in the high byte and red in the low one, so this is a light blue.
constexpr COLORREF kFilledCategory = 0xF7DBCA;
constexpr COLORREF kEmptyCategory = 0xE4E4E4;
constexpr COLORREF kEmptyCategoryText = 0xB4B4B4;
constexpr COLORREF kDropTarget = 0x505050;

} // namespace

void CTagItem::PaintBox(int l, int t, int r, int b, CDC* dc, COLORREF text, COLORREF fill) const
{
    // Draw passes right - 2, so a row from 0 to 100 gets a box 97 wide.
    const gfx::RectF box{static_cast<float>(l), static_cast<float>(t), static_cast<float>(r - l - 1),
                         static_cast<float>(b - t - 1)};
    RowPainting::Fill(dc, box, fill);
    if (m_category && !m_category->GetName().IsEmpty()) {
        // Two thirds of the height, divided first: a height of 32 gives 20, not 21. Without a font
        // the box stays unlabelled.
        if (std::shared_ptr<gfx::Font> font = RowPainting::Font(((b - t) / 3) * 2, kRowFaceName)) {
            const std::u16string name = Utf8ToUtf16(m_category->GetName().str());
            RowPainting::Text(dc, name.c_str(), gfx::RectF{box.x, box.y + 2.0f, box.width, box.height}, *font, text,
                              gfx::StringAlignment::Center);
        }
    }
    RowPainting::Frame(dc, box, 0xFFB8B8B8);
}

void CTagItem::Draw(int left, int top, int right, int bottom, CDC* dc)
{
    const int r = right - 2;
    const int b = bottom - 1;
    // A row being moved shows neither its other marks nor the selection frame.
    if (HasMark(ITEM_MARK_MOVING)) {
        PaintBox(left, top, r, b, dc, kRowGreyFrame, 0xFFFFFF);
        return;
    }
    // The drop mark outranks the insertion and dashed marks, but a selected row still gets its
    // state frame on top.
    if (HasMark(ITEM_MARK_DROP)) {
        PaintBox(left, top, r, b, dc, 0xFFFFFF, kDropTarget);
    } else {
        const BOOL holdsBooks = GetBookCount() != 0;
        PaintBox(left, top, r, b, dc, holdsBooks ? 0x000000 : kEmptyCategoryText,
                 holdsBooks ? kFilledCategory : kEmptyCategory);
        if (HasMark(ITEM_MARK_INSERT))
            DrawInsertionBar(left, top, r, b, dc);
        else if (HasMark(ITEM_MARK_DASHED))
            DrawDashedFrame(left, top, r, b, dc);
    }
    if (IsSelected())
        DrawStateFrame(left, top, r, b, dc);
}

void CTagItem::DrawPlain(int left, int top, int right, int bottom, CDC* dc)
{
    PaintBox(left, top, right - 2, bottom - 1, dc, kRowGreyFrame, kEmptyCategory);
}

void CFixedTagItem::Draw(int left, int top, int right, int bottom, CDC* dc)
{
    // The copied category has an empty book list, so a fill chosen by book count would be grey.
    // The fill is fixed instead, and neither selection nor the other marks are shown.
    if (HasMark(ITEM_MARK_DROP))
        PaintBox(left, top, right - 2, bottom - 1, dc, 0xFFFFFF, kDropTarget);
    else
        PaintBox(left, top, right - 2, bottom - 1, dc, 0x000000, kFilledCategory);
}
