// The memo list pane: the memo file's life, the pages of rows with their pictures, focus, and the
// rows' commands.
#include "reader/ListMarkView.h"

#include "bookfile/KVFReader.h"
#include "platform/SystemTime.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Brush.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Path.h"
#include "platform/graphics/Pen.h"
#include "platform/window/ControlMessages.h"
#include "platform/window/Desktop.h"
#include "platform/window/MessageBox.h"
#include "reader/BookmarkDlg.h"
#include "reader/ListTableView.h"
#include "reader/PanelButtonMask.h"
#include "reader/ReaderPaneCommands.h"

#include <cstdio>
#include <string>

namespace {

constexpr gfx::ARGB kWhite = 0xFFFFFFFF;
constexpr gfx::ARGB kBlack = 0xFF000000;
constexpr gfx::ARGB kBarColour = 0xFF333333;
constexpr UINT kBackgroundBitmap = 335;
constexpr UINT IDS_MEMO_DAMAGED = 6303;
constexpr UINT IDS_MEMO_MISSING = 6304;
constexpr UINT IDS_MEMO_ERROR = 6301;
constexpr UINT IDS_MEMO_LIMIT = 6310;
constexpr UINT IDS_MEMO_DELETE = 5022;
constexpr int kMemoRowSubMenu = 1;
constexpr const char16_t* kTitleText = u"しおりメモ一覧";
constexpr int kMemoCharsPerLine = 13;
constexpr UINT kMemoTextFlags = 33;
// Sizes at zoom 10000; they are scaled by the zoom wherever they are used.
constexpr int kRowWidth = 522;
constexpr int kRowHeight = 79;
constexpr int kHeadingHeight = 56;

const char16_t* const kRowNames[kMemoRowsPerPage] = {u"M0", u"M1", u"M2", u"M3", u"M4", u"M5", u"M6"};

} // namespace

CListMarkView::CListMarkView() { m_panelMask = kInitialPanelMask; }

// Saves what is still loaded. After an earlier SaveBookmarks m_file is null and the call does
// nothing.
CListMarkView::~CListMarkView() { SaveBookmarks(nullptr); }

BOOL CListMarkView::Create(DWORD style, const RECT& rect, IMemoListHost* view, UINT id)
{
    m_pHost = view;
    if (!CKVFView::Create(u"lm", style, rect, view, id))
        return FALSE;
    const auto scaled = [this](int n) { return MulDiv(n, m_zoom, 10000); };
    // Centres the rows: a pane 600 wide at zoom 10000 gives (600 - 522) / 2 = 39.
    const int x = (rect.right - rect.left - scaled(kRowWidth)) / 2;
    for (int i = 0; i < kMemoRowsPerPage; ++i) {
        // Rows that already have a window are kept when Create runs again.
        if (m_rowButtons[i].m_hWnd != nullptr)
            continue;
        // Rows 79 high at a step of 95 leave 16 between them. At zoom 10000 row 0 starts at 76,
        // row 1 at 171 and row 6 at 646.
        const int y = scaled(76 + 95 * i);
        m_rowButtons[i].Create(kRowNames[i], RECT{x, y, x + scaled(kRowWidth), y + scaled(kRowHeight)}, this,
                               IDC_MEMO_ROW_FIRST + i);
        // Stays hidden until ApplyPage finds a memo for the row.
        m_rowButtons[i].ShowWindow(SW_HIDE);
    }
    CreateCloseButton();
    return TRUE;
}

// ---------------------------------------------------------------- the memo file

BOOL CListMarkView::LoadBookmarks()
{
    CKVFReader* reader = m_pHost != nullptr ? m_pHost->GetReader() : nullptr;
    if (reader == nullptr)
        return FALSE;
    // The list only borrows the file, so it lets go before the next line destroys the old one.
    m_list.SetFile(nullptr);
    m_file = std::make_unique<CAnnotationFile>();
    CStringX<CStringXTraitsW> id;
    if (reader->GetBookId(id)) {
        CString path;
        m_pHost->GetAnnotationPath(&path);
        const int result = m_file->LoadAnnotationFile(path.GetString(), id);
        // Failure is reported only for a book that was read before; for a new one a missing memo
        // file is nothing unusual. -2 gives the damaged message, -1 the missing one and any other
        // non-zero result the general one.
        if (result != 0 && m_pHost->WasBookReadBefore())
            AfxMessageBox(result == -2 ? IDS_MEMO_DAMAGED : result == -1 ? IDS_MEMO_MISSING : IDS_MEMO_ERROR, MB_OK);
    }
    // Set whatever the load returned, so AddBookmark and SaveBookmarks find a file object even
    // after a failure.
    m_list.SetFile(m_file.get());
    m_list.Paging().FocusRow(0);
    RequestRedraw();
    return TRUE;
}

// Saves and unloads in one. Afterwards there is no file, and the methods that test m_file do
// nothing until LoadBookmarks runs again. A given last position is stored first, so that it goes
// into the save; null leaves the one already there.
BOOL CListMarkView::SaveBookmarks(const CKVFBookmark* lastPosition)
{
    if (m_file == nullptr)
        return FALSE;
    if (lastPosition != nullptr)
        m_file->SetLastPosition(*lastPosition);
    // A book without an ID or a memo path keeps no memo file: nothing to save.
    const BOOL saved = m_file->GetPath().IsEmpty() || m_file->SaveAnnotationFile(nullptr);
    // The file is let go whether or not the save worked; the caller learns that only from the
    // return value.
    m_file->RemoveAllMemos();
    // Before the reset, because the list still points to the file.
    m_list.SetFile(nullptr);
    m_file.reset();
    return saved;
}

void CListMarkView::AddBookmark(const CKVFBookmark& memo)
{
    if (m_file == nullptr)
        return;
    // The list works on a copy of the mask, so a refused memo leaves the panel as it was.
    DWORD mask = m_panelMask;
    if (!m_list.Add(memo, &mask)) {
        AfxMessageBox(IDS_MEMO_LIMIT, MB_OK);
        return;
    }
    m_panelMask = mask;
    if (m_pHost != nullptr)
        m_pHost->AddToBookmarkHistory(m_list.GetMemo(0));
    RequestRedraw();
    if (m_hWnd != nullptr)
        Invalidate(FALSE);
}

void CListMarkView::SetLastPosition(const CKVFBookmark& position)
{
    if (m_file != nullptr)
        m_file->SetLastPosition(position);
}

// The pointer leads into the loaded file's list and must not be kept past SaveBookmarks or
// LoadBookmarks, which destroy that file. Not null means only that the list has a head; whether a
// position is set is for HasLastPosition to say.
CKVFBookmark* CListMarkView::GetLastPosition()
{
    if (m_file == nullptr || m_file->GetList().IsEmpty())
        return nullptr;
    return &m_file->GetList().GetHead();
}

BOOL CListMarkView::HasLastPosition() const { return m_file != nullptr && m_file->HasLastPosition(); }

// ---------------------------------------------------------------- pictures

void CListMarkView::RenderBackground()
{
    gfx::Bitmap* back = m_backBitmap.get();
    if (back == nullptr)
        return;
    back->Clear(kWhite);
    const float bandHeight = static_cast<float>(kHeadingHeight) * static_cast<float>(m_zoom) / 10000;
    // Has to be drawn before the heading: the bitmap has just been cleared to white and the text
    // is white too, so without the band it could not be seen.
    DrawResourceBitmap(back, kBackgroundBitmap, gfx::RectF{0, 0, static_cast<float>(back->Width()), bandHeight});
    std::u16string title = kTitleText;
    if (m_pHost != nullptr && !m_pHost->GetBookTitle().empty())
        title += u"　" + m_pHost->GetBookTitle();
    CreateFont(28.0f * static_cast<float>(m_zoom) / 10000);
    const RECT heading{MulDiv(24, m_zoom, 10000), 0, back->Width() - MulDiv(24, m_zoom, 10000),
                       static_cast<int>(bandHeight)};
    DrawTextInRect(back, title.c_str(), static_cast<int>(title.size()), &heading, kWhite,
                   KVFTEXT_VCENTER | KVFTEXT_ELLIPSIS);
}

// Frees the bitmaps the row buttons were lent, so a page must be applied afterwards to lend the
// new ones. OnPaint does this by calling ShowPage straight after.
void CListMarkView::CreateButtonImages()
{
    CWaitCursor wait;
    const auto scaled = [this](int n) { return MulDiv(n, m_zoom, 10000); };
    for (auto& row : m_rowImages)
        for (auto& image : row)
            image = gfx::Bitmap::Create(scaled(kRowWidth), scaled(kRowHeight));
    CreateCloseImages();
}

void CListMarkView::DrawPositionBar(gfx::Bitmap* face, CKVFBookmark& memo)
{
    // Both stay 0 without a host, and the bar's length is then worked out from zeros.
    WORD page = 0, last = 0;
    if (m_pHost != nullptr)
        m_pHost->GetBookmarkPage(&memo, &page, &last);
    const float a = static_cast<float>(MemoBarLength(page, last));
    const float z = static_cast<float>(m_zoom) / 10000;
    const BOOL leftToRight = m_pHost != nullptr && m_pHost->IsPageProgressionRight();
    gfx::Graphics graphics(face);
    graphics.SetSmoothingMode(m_pHost != nullptr && m_pHost->IsAntialiasingOn() ? gfx::SmoothingMode::HighQuality
                                                                                : gfx::SmoothingMode::None);
    const gfx::SolidBrush brush(kBarColour);
    const gfx::Pen outline(kBarColour, 3 * z);
    // The drawing is mirrored with the reading direction. At zoom 10000, left to right puts the
    // box at 391 to 495 with the arrow on its right; otherwise it is at 399 to 503 with the arrow
    // on its left.
    const float outlineLeft = leftToRight ? 391 : 399;
    // The filled part begins at the arrow's side in both directions: with a = 40 it covers 453 to
    // 493 left to right and 401 to 441 otherwise.
    const float fillLeft = leftToRight ? 493 - a : 401;
    graphics.DrawRectangle(outline, gfx::RectF{outlineLeft * z, 15 * z, 104 * z, 19 * z});
    if (a > 0)
        graphics.FillRectangle(brush, gfx::RectF{fillLeft * z, 17 * z, a * z, 15 * z});
    const float tip = leftToRight ? 512 : 382;
    const float base = leftToRight ? 499 : 395;
    // Two lines give three corners; CloseFigure adds the third side.
    gfx::Path arrow;
    arrow.AddLine(gfx::PointF{tip * z, 24 * z}, gfx::PointF{base * z, 17 * z});
    arrow.AddLine(gfx::PointF{base * z, 17 * z}, gfx::PointF{base * z, 31 * z});
    arrow.CloseFigure();
    graphics.FillPath(brush, arrow);
}

void CListMarkView::DrawRowImages(int row, CKVFBookmark& memo)
{
    gfx::Bitmap* const faces[kTableButtonFaceCount] = {m_rowImages[row][0].get(), m_rowImages[row][1].get(),
                                                       m_rowImages[row][2].get()};
    // The first face gives the size for all three, so nothing can be drawn without it. The other
    // two are tested one by one in the loop.
    if (faces[0] == nullptr)
        return;
    DrawTableButtonFaces(*this, faces, static_cast<float>(faces[0]->Width()), static_cast<float>(faces[0]->Height()));
    const float z = static_cast<float>(m_zoom) / 10000;
    const std::u16string text = memo.GetText();
    char date[32] = "";
    SYSTEMTIME local{};
    // If the local time cannot be had, the date stays an empty string and no date appears.
    if (memo.GetTimeLocal(&local))
        std::snprintf(date, sizeof date, "%04d/%02d/%02d", local.wYear, local.wMonth, local.wDay);
    // The date holds only digits and slashes, so widening each char gives correct UTF-16.
    const std::u16string dateText(date, date + std::char_traits<char>::length(date));
    const gfx::PointF at{14 * z, 10 * z};
    const RECT dateRect{MulDiv(397, m_zoom, 10000), MulDiv(45, m_zoom, 10000), faces[0]->Width(),
                        MulDiv(45 + 28, m_zoom, 10000)};
    for (gfx::Bitmap* face : faces) {
        if (face == nullptr)
            continue;
        if (!text.empty()) {
            // The pane has one current font for both texts, so it is set again before each of them
            // on each face.
            CreateFont(28 * z);
            DrawWrappedText(face, text.data(), static_cast<int>(text.size()), kMemoCharsPerLine, 2, &at, 0, 0, kBlack,
                            kMemoTextFlags);
        }
        CreateFont(20 * z);
        DrawTextInRect(face, dateText.c_str(), static_cast<int>(dateText.size()), &dateRect, kBlack, 0);
        DrawPositionBar(face, memo);
    }
}

void CListMarkView::DrawPageSigns()
{
    // The mask that drives the panel's page buttons also decides how the arrows are drawn, so the
    // two agree.
    for (const BOOL next : {FALSE, TRUE})
        DrawPageArrow(next, (m_panelMask & (next ? kListNextBit : kListPreviousBit)) != 0);
}

// ---------------------------------------------------------------- pages and focus

void CListMarkView::ApplyPage(DWORD mask)
{
    // The panel follows even when the pane has no window yet; the rest needs one.
    SetPanelMask(mask);
    if (m_hWnd == nullptr)
        return;
    const auto scaled = [this](int n) { return MulDiv(n, m_zoom, 10000); };
    // Keeps the half-built page off the screen. Nothing may return between here and
    // SetRedraw(TRUE), or the pane would stay frozen.
    SetRedraw(FALSE);
    RECT client{};
    GetClientRect(&client);
    const int left = (client.right - client.left - scaled(kRowWidth)) / 2;
    for (int i = 0; i < kMemoRowsPerPage; ++i) {
        CTableButton& button = m_rowButtons[i];
        CKVFBookmark* memo = m_list.GetRowMemo(i);
        if (button.m_hWnd == nullptr)
            continue;
        // A row past the last memo of the page is hidden, not drawn empty.
        if (memo == nullptr) {
            button.ShowWindow(SW_HIDE);
            continue;
        }
        ::SetWindowPos(button.m_hWnd, HWND_BOTTOM, left, scaled(76 + 95 * i), scaled(kRowWidth), scaled(kRowHeight), 0);
        // Drawn into the shared row bitmaps before they are lent, so the button shows up with this
        // memo's faces.
        DrawRowImages(i, *memo);
        button.SetImages(m_rowImages[i][0].get(), m_rowImages[i][1].get(), m_rowImages[i][2].get());
        button.ShowWindow(SW_SHOW);
    }
    PlaceCloseButton();
    // Clears the whole back bitmap, so the separators and the page arrows have to be drawn after
    // it.
    RenderBackground();
    // The separators between the rows in use.
    if (gfx::Bitmap* back = m_backBitmap.get()) {
        gfx::Graphics graphics(back);
        // One line fewer than there are rows: three rows give two lines. At zoom 10000 the first
        // lies at 161, between the end of row 0 at 155 and the start of row 1 at 171. Its height
        // is kept at 1 or more, as scaled(2) rounds to 0 at a zoom of 2000.
        for (int k = 0; k + 1 < m_list.Paging().RowsShown(); ++k)
            graphics.FillRectangle(gfx::SolidBrush(kBlack),
                                   gfx::RectF{static_cast<float>(scaled(37)), static_cast<float>(scaled(161 + 95 * k)),
                                              static_cast<float>(scaled(526)),
                                              static_cast<float>(std::max(scaled(2), 1))});
    }
    DrawPageSigns();
    // A pane that is not visible must not pull the focus away from the window in use.
    if (IsWindowVisible())
        FocusRow(m_list.Paging().GetFocusedRow());
    SetRedraw(TRUE);
    // Changes made while redrawing was off are not painted by themselves, so the pane and its
    // buttons are repainted here at once.
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

BOOL CListMarkView::ShowPage(int first)
{
    DWORD mask = m_panelMask;
    // The page is applied even when ShowFrom returns FALSE, so the rows and the panel match the
    // list in either case.
    const BOOL shown = m_list.ShowFrom(first, &mask);
    ApplyPage(mask);
    return shown;
}

// ---------------------------------------------------------------- the rows' commands

void CListMarkView::OpenMemo(int row)
{
    CKVFBookmark* memo = m_list.GetRowMemo(row);
    if (memo == nullptr || m_pHost == nullptr)
        return;
    CWaitCursor wait;
    m_pHost->OpenAtBookmark(memo);
}

void CListMarkView::DeleteBookmark(int row)
{
    if (m_list.GetRowMemo(row) == nullptr)
        return;
    // No is the default button, so pressing Enter at the question deletes nothing.
    if (AfxMessageBox(IDS_MEMO_DELETE, MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2) != IDYES)
        return;
    DWORD mask = m_panelMask;
    const MemoDeleteResult result = m_list.Delete(row, &mask);
    // With the last memo gone the pane asks the view to close the list instead of showing an empty
    // page.
    if (result == MemoDeleteResult::Empty) {
        SetPanelMask(mask);
        PostToView(ID_CLOSE_LIST);
    } else if (result == MemoDeleteResult::Shown) {
        ApplyPage(mask);
    }
    if (m_pHost != nullptr)
        m_pHost->RefreshAllControllers();
}

void CListMarkView::EditBookmark(int row)
{
    CKVFBookmark* memo = m_list.GetRowMemo(row);
    if (memo == nullptr)
        return;
    CEditBookmarkDlg dialog(this);
    // The size is in bytes, two for each UTF-16 unit, hence the doubled limit. A longer text is
    // not put into the dialog.
    if (memo->GetTextBytes() <= 2 * kMemoTextMax)
        dialog.m_text = memo->GetText();
    if (!RunMemoDialog(dialog, kMemoTextMax))
        return;
    // The change is made on a copy that keeps the memo's other data, and the list takes it over
    // through Replace. Leaving the dialog without accepting it changes nothing.
    CKVFBookmark edited = *memo;
    edited.SetText(dialog.m_text.data(), static_cast<DWORD>(dialog.m_text.size() * 2));
    m_list.Replace(row, edited);
    // The number of memos is the same as before, so the current mask still holds.
    ApplyPage(m_panelMask);
    if (m_pHost != nullptr)
        m_pHost->AddToBookmarkHistory(&edited);
}

void CListMarkView::OnPaint()
{
    const int viewZoom = m_pHost != nullptr ? m_pHost->GetDisplayScale() : m_zoom;
    // A change of the host's display scale forces new bitmaps as well, since the row images are
    // made at the scaled size.
    if (m_bNeedRender || m_renderedZoom != viewZoom) {
        // Both fields are settled before ShowPage, because ApplyPage repaints at once and can come
        // back into this method. With the flag still set it would start rendering again.
        m_bNeedRender = FALSE;
        m_renderedZoom = viewZoom;
        CreateButtonImages();
        ShowPage(m_list.Paging().GetFirst());
    }
    PaintBackBitmap(*this);
}

void CListMarkView::OnKeyDown(UINT key, UINT repeat, UINT flags)
{
    if (key == VK_DELETE)
        DeleteBookmark(m_list.Paging().GetFocusedRow());
    CListPane::OnKeyDown(key, repeat, flags);
}

BOOL CListMarkView::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    // Only the seven rows that exist: a higher id would name a row without a button or pictures.
    const int row = CMemoList::RowOfCommand(id);
    if (row >= 0) {
        // A row's command ends here in any case, but only a double click opens the memo.
        if (HIWORD(wParam) == BN_DOUBLECLICKED)
            OpenMemo(row);
        return TRUE;
    }
    // The list changes this copy; the page is applied only when ShowPrevious or ShowNext reports a
    // turn.
    DWORD mask = m_panelMask;
    switch (id) {
    case ID_PAGE_LEFT:
        if (m_list.ShowPrevious(&mask))
            ApplyPage(mask);
        break;
    case ID_PAGE_RIGHT:
        if (m_list.ShowNext(&mask))
            ApplyPage(mask);
        break;
    case ID_BACK:
    case ID_CLOSE_LIST:
        PostToView(id);
        break;
    case ID_NEXT_LINK:
        FocusNextRow();
        break;
    case ID_PREV_LINK:
        FocusPreviousRow();
        break;
    case ID_TABLEBUTTON_FOCUS:
        // A separate variable that hides the outer row, which is below 0 at this point.
        if (int row = 0; RowOfButton(lParam, m_rowButtons, kMemoRowsPerPage, &row))
            m_list.Paging().FocusRow(row);
        break;
    case ID_TABLEBUTTON_CONTEXT:
        ShowRowMenu(lParam, kMemoRowSubMenu);
        break;
    case ID_MEMO_OPEN:
    case ID_ENTER:
        // Close takes part in the focus cycle under its own row number, so Enter on it closes the
        // list.
        if (m_list.Paging().GetFocusedRow() == kListCloseRow)
            PostToView(ID_CLOSE_LIST);
        else
            OpenMemo(m_list.Paging().GetFocusedRow());
        break;
    case ID_MEMO_DELETE:
        DeleteBookmark(m_list.Paging().GetFocusedRow());
        break;
    case ID_MEMO_EDIT:
        EditBookmark(m_list.Paging().GetFocusedRow());
        break;
    default:
        break;
    }
    // Commands not listed above count as handled too; the base class is not asked.
    return TRUE;
}
