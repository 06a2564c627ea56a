// The table-of-contents pane: loading, the pages of rows, focus, and the rows' commands.
#include "reader/ListTableView.h"

#include "bookfile/KVFHeldObject.h"
#include "bookfile/KVFPlaneStream.h"
#include "bookfile/KVFReader.h"
#include "platform/Exception.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Brush.h"
#include "platform/graphics/Graphics.h"
#include "platform/window/ControlMessages.h"
#include "platform/window/Desktop.h"
#include "platform/window/MessageBox.h"
#include "reader/PanelButtonMask.h"
#include "reader/ReaderPaneCommands.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

constexpr gfx::ARGB kWhite = 0xFFFFFFFF;
constexpr gfx::ARGB kBlack = 0xFF000000;
constexpr UINT kDamagedBookMessage = 6302;
constexpr UINT kBackgroundBitmap = 330;
// The resource picture carries no words: the pane writes them on the band.
constexpr const char16_t* kTitleText = u"目次";
constexpr int kLabelCharsPerLine = 18;
constexpr UINT kLabelTextFlags = 33;

// One window name for each row. A larger kListRowsPerPage without more names here would leave null
// pointers at the end.
const char16_t* const kEntryNames[kListRowsPerPage] = {u"T0", u"T1", u"T2", u"T3", u"T4",
                                                       u"T5", u"T6", u"T7", u"T8", u"T9"};

} // namespace

CListTableView::CListTableView() { m_panelMask = kInitialPanelMask; }

CListTableView::~CListTableView() = default;

BOOL CListTableView::Create(DWORD style, const RECT& rect, IReaderPaneHost* view, UINT id)
{
    m_pHost = view;
    if (!CKVFView::Create(u"lt", style, rect, view, id))
        return FALSE;
    const auto scaled = [this](int n) { return MulDiv(n, m_zoom, 10000); };
    // Centres the 532-wide rows: a pane 600 wide at zoom 10000 gives x = 34. These places are
    // provisional, as ShowPage moves and sizes each button it shows.
    const int x = (rect.right - rect.left - scaled(532)) / 2;
    for (int i = 0; i < kListRowsPerPage; ++i) {
        if (m_entryButtons[i].m_hWnd != nullptr)
            continue;
        const int y = scaled(109) + i * scaled(66);
        // The ids run on from IDC_TOC_ENTRY_FIRST in row order; OnCommand subtracts it again to
        // find the row.
        m_entryButtons[i].Create(kEntryNames[i], RECT{x, y, x + scaled(532), y + scaled(28)}, this,
                                 IDC_TOC_ENTRY_FIRST + i);
    }
    CreateCloseButton();
    return TRUE;
}

BOOL CListTableView::LoadTableOfContents()
{
    CKVFReader* reader = m_pHost != nullptr ? m_pHost->GetReader() : nullptr;
    if (m_hWnd == nullptr || reader == nullptr)
        return FALSE;
    CKVFHeldObject held;
    try {
        held.Load(reader, reader->m_pBookHeader != nullptr ? reader->m_pBookHeader->tocObjectId : 0);
        auto* stream = held.As<CKVFPlaneStream>();
        // Returning here leaves the earlier entries and their count in place, whereas a damaged
        // table empties them below.
        if (stream == nullptr || stream->m_pData == nullptr)
            return FALSE;
        m_entries = ParseTableOfContents(stream->m_pData, stream->m_decodedLength);
    } catch (CException* e) {
        AfxMessageBox(kDamagedBookMessage, MB_ICONEXCLAMATION);
        e->Delete();
        m_entries.clear();
    }
    const int count = static_cast<int>(m_entries.size());
    // The count goes in before SetFirstIndex, which checks the index against it.
    m_paging.SetCount(count);
    if (count == 0)
        return FALSE;
    // A first page left over from another table starts again at the top.
    if (m_paging.GetFirst() >= count) {
        // The page bits are dropped here because ShowPage works them out again, with the real
        // panel mask, when the page is drawn.
        DWORD unused = 0;
        m_paging.SetFirstIndex(0, &unused);
    }
    RequestRedraw();
    return TRUE;
}

void CListTableView::RenderBackground()
{
    gfx::Bitmap* back = m_backBitmap.get();
    if (back == nullptr)
        return;
    // Wipes the whole bitmap, arrows included, so this has to run before ShowPage draws the
    // arrows.
    back->Clear(kWhite);
    const float bandHeight = 56.0f * static_cast<float>(m_zoom) / 10000;
    DrawResourceBitmap(back, kBackgroundBitmap, gfx::RectF{0, 0, static_cast<float>(back->Width()), bandHeight});
    CreateFont(28.0f * static_cast<float>(m_zoom) / 10000);
    const RECT title{MulDiv(24, m_zoom, 10000), 0, back->Width(), static_cast<int>(bandHeight)};
    DrawTextInRect(back, kTitleText, -1, &title, kWhite, KVFTEXT_VCENTER);
}

void CListTableView::CreateButtonImages()
{
    CWaitCursor wait;
    const auto scaled = [this](int n) { return MulDiv(n, m_zoom, 10000); };
    // 72 is what the height formula in ShowPage gives for two lines (28 * 2 + 16), so its one-line
    // rows of 44 fit. Replacing the bitmaps frees those the buttons still point to; ShowPage must
    // follow to hand over the new ones.
    for (auto& row : m_rowImages)
        for (auto& image : row)
            image = gfx::Bitmap::Create(scaled(532) + 1, scaled(72) + 1);
    CreateCloseImages();
}

void CListTableView::DrawRowImages(int row, const STocEntry& entry, int width, int height)
{
    gfx::Bitmap* const faces[kTableButtonFaceCount] = {m_rowImages[row][0].get(), m_rowImages[row][1].get(),
                                                       m_rowImages[row][2].get()};
    // The frame follows the row, so that a row of either height shows all of it.
    DrawTableButtonFaces(*this, faces, static_cast<float>(width), static_cast<float>(height));
    if (entry.label.empty())
        return;
    // The 8 above the text is half of the 16 that ShowPage adds to the height of the lines. The
    // text uses the font ShowPage has set.
    const gfx::PointF at{static_cast<float>(MulDiv(14, m_zoom, 10000)), static_cast<float>(MulDiv(8, m_zoom, 10000))};
    for (gfx::Bitmap* face : faces)
        if (face != nullptr)
            DrawWrappedText(face, entry.label.data(), static_cast<int>(entry.label.size()), kLabelCharsPerLine, 1, &at,
                            0, 0, kBlack, kLabelTextFlags);
}

BOOL CListTableView::SetFirstIndex(int first)
{
    // Starts from the host's mask so that the bits for the other panel buttons survive; the paging
    // changes only bits 0 and 1.
    DWORD mask = m_pHost != nullptr ? m_pHost->GetPanelMask() : m_panelMask;
    const BOOL ok = m_paging.SetFirstIndex(first, &mask);
    // Set before the check, so that a refused index also switches both page buttons off.
    SetPanelMask(mask);
    if (!ok)
        return FALSE;
    DrawPageArrow(TRUE, (mask & kListNextBit) != 0);
    DrawPageArrow(FALSE, (mask & kListPreviousBit) != 0);
    return TRUE;
}

BOOL CListTableView::ShowPage(int first)
{
    // Holds back drawing while the buttons move. Both ways out of the method have to turn it on
    // again.
    SetRedraw(FALSE);
    if (!SetFirstIndex(first)) {
        SetRedraw(TRUE);
        return FALSE;
    }
    const auto scaled = [this](int n) { return MulDiv(n, m_zoom, 10000); };
    const double z = m_zoom / 10000.0;
    RECT client{};
    GetClientRect(&client);
    // Needed on every call, since CreateCloseImages leaves the 24-high font of the close button
    // behind.
    CreateFont(28.0f * static_cast<float>(z));
    int y = scaled(109);
    for (int i = 0; i < kListRowsPerPage; ++i) {
        CTableButton& button = m_entryButtons[i];
        if (button.m_hWnd == nullptr)
            continue;
        // On a short last page the buttons left over still hold rows of the page before, so they
        // are hidden.
        if (first + i > m_paging.GetLast()) {
            button.ShowWindow(SW_HIDE);
            continue;
        }
        const STocEntry& entry = m_entries[first + i];
        const int left = static_cast<int>(std::ceil((client.right - client.left - 532 * z) / 2)) + 1;
        const int width = scaled(532);
        // A label counts as one line at most, however far it would wrap, and an empty one as none.
        const int lines = entry.label.empty()
                              ? 0
                              : std::min(CountWrappedLines(entry.label.data(), static_cast<int>(entry.label.size()),
                                                           kLabelCharsPerLine),
                                         1);
        const int h = 28 * lines + 16;
        // y is the middle of the row, so rows stay 66 apart whatever their height. At zoom 10000 a
        // one-line row has h = 44, and the first one gets top = 109 - 22 + 1 = 88; dividing by
        // 20000 yields the half height.
        const int top = y - static_cast<int>(std::ceil(h * m_zoom / 20000.0)) + 1;
        const int height = static_cast<int>(std::ceil(h * m_zoom / 10000.0));
        y += scaled(66);
        ::SetWindowPos(button.m_hWnd, HWND_BOTTOM, left, top, width, height, 0);
        button.ShowWindow(SW_SHOW);
        // The region leaves out its right and bottom edges, hence the + 1. Once set it belongs to
        // the system and must not be deleted here.
        button.SetWindowRgn(CreateRoundRectRgn(0, 0, width + 1, height + 1, scaled(18), scaled(18)), TRUE);
        DrawRowImages(i, entry, width, height);
        button.SetImages(m_rowImages[i][0].get(), m_rowImages[i][1].get(), m_rowImages[i][2].get());
    }
    PlaceCloseButton();
    m_closeButton.SetImages(m_closeImages[0].get(), m_closeImages[1].get(), m_closeImages[2].get());
    // Keeps the focused row across pages where it can: row 7 becomes row 2 on a page of three
    // rows, and the close button (-1) stays focused.
    FocusRow(std::min(m_paging.GetLast() - m_paging.GetFirst(), m_paging.GetFocusedRow()));
    SetRedraw(TRUE);
    // Drawing must be on again by now. RDW_UPDATENOW paints before the call returns, so OnPaint
    // can be entered from here.
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    return TRUE;
}

void CListTableView::OpenEntry(int row)
{
    // Also turns away kListCloseRow, so the menu's open command does nothing while the close
    // button has the focus.
    if (row < 0 || row >= m_paging.RowsShown() || m_pHost == nullptr)
        return;
    const STocEntry& entry = m_entries[static_cast<size_t>(m_paging.GetFirst() + row)];
    if (!entry.HasTarget())
        return;
    CWaitCursor wait;
    m_pHost->JumpToObject(entry.pageId, entry.objectId);
}

void CListTableView::OnPaint()
{
    if (m_bNeedRender) {
        // Cleared first, because ShowPage paints at once and comes back into OnPaint; with the
        // flag still set it would render again and again.
        m_bNeedRender = FALSE;
        RenderBackground();
        CreateButtonImages();
        ShowPage(m_paging.GetFirst());
    }
    PaintBackBitmap(*this);
}

BOOL CListTableView::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    if (id >= IDC_TOC_ENTRY_FIRST && id < IDC_TOC_ENTRY_FIRST + kListRowsPerPage) {
        // Other notifications from a row, such as a single click, are taken without opening
        // anything.
        if (HIWORD(wParam) == BN_DOUBLECLICKED)
            OpenEntry(static_cast<int>(id - IDC_TOC_ENTRY_FIRST));
        return TRUE;
    }
    switch (id) {
    case ID_PAGE_LEFT:
        // -1 means no such page. With 23 entries and the page at 10, the command for the left goes
        // to 0 and the one for the right to 20.
        if (m_paging.PreviousPageFirst() >= 0)
            ShowPage(m_paging.PreviousPageFirst());
        break;
    case ID_PAGE_RIGHT:
        if (m_paging.NextPageFirst() >= 0)
            ShowPage(m_paging.NextPageFirst());
        break;
    case ID_NEXT_LINK:
        FocusNextRow();
        break;
    case ID_PREV_LINK:
        FocusPreviousRow();
        break;
    case ID_TABLEBUTTON_FOCUS:
        // The button has the focus already, so only the paging is told. Calling the pane's own
        // FocusRow would set the focus a second time.
        if (int row = 0; RowOfButton(lParam, m_entryButtons, kListRowsPerPage, &row))
            m_paging.FocusRow(row);
        break;
    case ID_TABLEBUTTON_CONTEXT:
        // Here lParam is the screen point of the click, not a button's window as in the focus
        // command above.
        ShowRowMenu(lParam, kTocRowSubMenu);
        break;
    case ID_TOC_OPEN:
        OpenEntry(m_paging.GetFocusedRow());
        break;
    case ID_ENTER:
        // Enter on the close button leaves the list as Back does; OpenEntry would ignore that row.
        if (m_paging.GetFocusedRow() == kListCloseRow)
            PostToView(ID_BACK);
        else
            OpenEntry(m_paging.GetFocusedRow());
        break;
    case ID_BACK:
    case ID_CLOSE_LIST:
        PostToView(id);
        break;
    default:
        break;
    }
    // Unknown ids are reported as handled too, and nothing is passed on to the base class.
    return TRUE;
}
