/*
 * Gives a list pane its close button, paging arrows, focus moves and row menu, while the derived
 * pane supplies its rows through RowPaging and ButtonOfRow. CListPaging decides which row has the
 * focus and FocusRow carries that over to the windows, whether a key, the showing of the pane or
 * its focusing asked for it. A click on an arrow turns no page here: it is posted to the reader's
 * view as a page command. Positions are written for zoom 10000 and scaled by m_zoom.
 */
#include "reader/ListPane.h"

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Brush.h"
#include "platform/graphics/Graphics.h"
#include "platform/window/Menu.h"
#include "reader/ReaderPaneCommands.h"

namespace {

constexpr gfx::ARGB kWhite = 0xFFFFFFFF;
constexpr UINT kPreviousArrowBitmap = 331;
constexpr UINT kNextArrowBitmap = 332;
// The close button's pictures, 169 x 46 pixels: normal, focused, pressed.
constexpr UINT kCloseBitmaps[kTableButtonFaceCount] = {329, 328, 327};
// The resource pictures carry no words: the pane writes them on.
constexpr const char16_t* kCloseText = u"閉じる";

} // namespace

void CListPane::CreateCloseButton()
{
    if (m_closeButton.m_hWnd != nullptr)
        return;
    const auto scaled = [this](int n) { return MulDiv(n, m_zoom, 10000); };
    // 387 - 218 and 796 - 750 give the 169 x 46 of the pictures, the size PlaceCloseButton sets
    // again.
    m_closeButton.Create(u"close", RECT{scaled(218), scaled(750), scaled(387), scaled(796)}, this, ID_CLOSE_LIST);
}

void CListPane::CreateCloseImages()
{
    const auto scaled = [this](int n) { return MulDiv(n, m_zoom, 10000); };
    for (int i = 0; i < kTableButtonFaceCount; ++i) {
        m_closeImages[i] = gfx::Bitmap::Create(scaled(169), scaled(46));
        gfx::Bitmap* image = m_closeImages[i].get();
        if (image == nullptr)
            continue;
        DrawResourceBitmap(image, kCloseBitmaps[i],
                           gfx::RectF{0, 0, static_cast<float>(image->Width()), static_cast<float>(image->Height())});
        CreateFont(24.0f * static_cast<float>(m_zoom) / 10000);
        const RECT all{0, 0, image->Width(), image->Height()};
        DrawTextInRect(image, kCloseText, -1, &all, kWhite, KVFTEXT_CENTER | KVFTEXT_VCENTER);
    }
    // The loop has freed the earlier bitmaps, so the button must get the new pointers before it
    // draws again. A face whose bitmap could not be made is passed as null.
    m_closeButton.SetImages(m_closeImages[0].get(), m_closeImages[1].get(), m_closeImages[2].get());
}

void CListPane::PlaceCloseButton()
{
    if (m_closeButton.m_hWnd == nullptr)
        return;
    const auto scaled = [this](int n) { return MulDiv(n, m_zoom, 10000); };
    ::SetWindowPos(m_closeButton.m_hWnd, HWND_TOP, scaled(218), scaled(750), scaled(169), scaled(46), 0);
    m_closeButton.ShowWindow(SW_SHOW);
}

void CListPane::DrawPageArrow(BOOL next, BOOL shown)
{
    gfx::Bitmap* back = m_backBitmap.get();
    if (back == nullptr)
        return;
    const RECT r = ListArrowRect(next, m_zoom);
    const gfx::RectF dest{static_cast<float>(r.left), static_cast<float>(r.top), static_cast<float>(r.right - r.left),
                          static_cast<float>(r.bottom - r.top)};
    {
        // The back bitmap keeps what was drawn before, so the old arrow is wiped even when no new
        // one follows. The inner block ends graphics before DrawResourceBitmap draws on the same
        // bitmap.
        gfx::Graphics graphics(back);
        graphics.FillRectangle(gfx::SolidBrush(kWhite), dest);
    }
    if (shown)
        DrawResourceBitmap(back, next ? kNextArrowBitmap : kPreviousArrowBitmap, dest);
    if (m_hWnd != nullptr)
        InvalidateRect(&r, FALSE);
}

void CListPane::FocusRow(int row)
{
    // The limited row replaces the one asked for, so ButtonOfRow gets the index of a shown row.
    row = RowPaging().FocusRow(row);
    CTableButton& button = row == kListCloseRow ? m_closeButton : ButtonOfRow(row);
    if (button.m_hWnd == nullptr)
        return;
    ::SetWindowPos(button.m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    button.SetFocus();
}

void CListPane::FocusNextRow() { FocusRow(RowPaging().FocusNextRow()); }

void CListPane::FocusPreviousRow() { FocusRow(RowPaging().FocusPreviousRow()); }

void CListPane::OnShowWindow(BOOL show, UINT status)
{
    CKVFView::OnShowWindow(show, status);
    // While a render is due the rows are not laid out yet; in the contents pane ShowPage sets the
    // focus at the end of that render.
    if (show && !m_bNeedRender)
        FocusRow(RowPaging().GetFocusedRow());
}

void CListPane::OnSetFocus(CWnd* oldWnd)
{
    CKVFView::OnSetFocus(oldWnd);
    FocusRow(RowPaging().GetFocusedRow());
}

void CListPane::OnKeyDown(UINT key, UINT repeat, UINT flags)
{
    if (key == VK_UP)
        FocusPreviousRow();
    else if (key == VK_DOWN)
        FocusNextRow();
    CKVFView::OnKeyDown(key, repeat, flags);
}

void CListPane::OnLButtonUp(UINT flags, CPoint point)
{
    if (const UINT command = ListArrowCommandAt(point, m_zoom, GetPanelMask()); command != 0)
        PostToView(command);
    CKVFView::OnLButtonUp(flags, point);
}

void CListPane::PostToView(UINT command)
{
    CWnd* view = GetView() != nullptr ? GetView()->GetViewWindow() : nullptr;
    // Posted, not sent, so the calling handler returns before the view acts on the command.
    if (view != nullptr)
        view->PostMessage(WM_COMMAND, command, 0);
}

BOOL CListPane::RowOfButton(LPARAM window, const CTableButton* rows, int count, int* row) const
{
    if (window == reinterpret_cast<LPARAM>(m_closeButton.m_hWnd)) {
        *row = kListCloseRow;
        return TRUE;
    }
    for (int i = 0; i < count; ++i) {
        if (rows[i].m_hWnd != nullptr && window == reinterpret_cast<LPARAM>(rows[i].m_hWnd)) {
            *row = i;
            return TRUE;
        }
    }
    return FALSE;
}

void CListPane::ShowRowMenu(LPARAM screenPoint, int subMenu)
{
    // The macros keep the sign: on a monitor left of or above the primary one, screen coordinates
    // are negative.
    const POINT point{GET_X_LPARAM(screenPoint), GET_Y_LPARAM(screenPoint)};
    if (m_closeButton.m_hWnd != nullptr) {
        RECT close{};
        m_closeButton.GetWindowRect(&close);
        if (PtInRect(&close, point))
            return;
    }
    CMenu menu;
    if (!menu.LoadMenu(IDR_READER_CONTEXT))
        return;
    // The pane owns the popup, so the chosen item arrives at its OnCommand as a command.
    if (CMenu* rowMenu = menu.GetSubMenu(subMenu))
        rowMenu->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, point.x, point.y, this);
}
