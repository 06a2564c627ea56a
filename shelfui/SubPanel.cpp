// The sub panel: its three faces (information page, category list, second shelf list), their
// controls, the shelf selector over attached shelves, and the information page's drawing.
#include "shelfui/SubPanel.h"

#include "shelfui/EBManagementView.h"
#include "shelfui/ListItem.h"
#include "shelfui/TagItem.h"

#include "shelf/BookShelf.h"
#include "shelf/BookShelfManager.h"
#include "shelf/UserTag.h"

#include "platform/graphics/Brush.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/LogFont.h"
#include "platform/graphics/Pen.h"
#include "platform/window/Desktop.h"

#include <algorithm>
#include <map>

namespace {

// Shows one of three faces in a single window, chosen by the view's layout mode. A face is put up
// by giving the controller its shelf or clearing it, then calling UpdateControls to show the right
// controls and LayoutControls to place them; DrawPanel paints what lies behind them. Both helpers
// read the mode from the view, so the view must have switched before a Show method is called.
// CreateControls must have run earlier, because the Show methods use the controller without a null
// check.
constexpr const char16_t* kSubPanelClass = u"SubPanelClass";
constexpr const char16_t* kPageFace = u"IWA明-中細N-eb";

// Paired by index with kViewKinds, whose size is the count handed on; a new view kind needs an
// entry at the same place in both.
const char* const kViewKindTexts[] = {"By Title",          "By Author", "By File Size", "By Category",
                                      "By Date Last Read", "By Date",   "Find Books"};
constexpr int kViewKinds[] = {VIEW_KIND_TITLE,     VIEW_KIND_AUTHOR, VIEW_KIND_SIZE,  VIEW_KIND_CATEGORY,
                              VIEW_KIND_LAST_READ, VIEW_KIND_DATE,   VIEW_KIND_SEARCH};
constexpr UINT kCloseBitmaps[3] = {256, 254, 255};

// The page's inset from the client rectangle.
constexpr int kPageLeft = 25, kPageTop = 20, kPageRight = 10;
constexpr int kTitleHeight = 31, kTitleMaxLines = 4;
constexpr int kRowFontHeight = 21;

// The selector's shelves in their order.
constexpr int kSubShelves[] = {SHELF_DEVICE_MEMORY, SHELF_DEVICE_CARD, SHELF_PC_CARD};

// Fonts are kept by height in a static map that is never emptied, so the returned pointer stays
// valid and belongs to the map. A font that could not be made is remembered as null and not tried
// again. The map has no lock, so calls must not overlap between threads.
const gfx::Font* PageFont(int height)
{
    static std::map<int, std::shared_ptr<gfx::Font>> made;
    auto found = made.find(height);
    if (found != made.end())
        return found->second.get();
    LOGFONTW logFont;
    logFont.lfHeight = height;
    logFont.lfCharSet = 128;
    // Copies at most LF_FACESIZE - 1 characters, so a long face name cannot run past the array.
    for (int i = 0; kPageFace[i] != 0 && i < LF_FACESIZE - 1; ++i)
        logFont.lfFaceName[i] = kPageFace[i];
    return (made[height] = gfx::FontFromLogFont(logFont)).get();
}

// Measuring and drawing share this format, so a line count from MeasureLines holds for DrawText.
// Without LineLimit a last line that fits only in part is still laid out, and without NoClip it is
// cut at the box. Trimming by character adds no ellipsis.
gfx::StringFormat PageFormat()
{
    gfx::StringFormat format = gfx::StringFormat::GenericTypographic();
    format.SetFormatFlags(format.GetFormatFlags() & ~(gfx::StringFormat::LineLimit | gfx::StringFormat::NoClip));
    format.SetTrimming(gfx::StringTrimming::Character);
    return format;
}

std::u16string TextOf(const WCHAR* text) { return text != nullptr ? std::u16string(text) : std::u16string(); }

// The lines the text takes in a box of the width and at most maxHeight.
int MeasureLines(gfx::Graphics& g, const std::u16string& text, const gfx::Font& font, float width, float maxHeight)
{
    // An empty text still counts as one line, so the page below an empty title keeps its place.
    if (text.empty())
        return 1;
    gfx::RectF bounds;
    int lines = 0;
    g.MeasureString(text.c_str(), static_cast<int>(text.size()), font, gfx::RectF{0, 0, width, maxHeight}, PageFormat(),
                    &bounds, nullptr, &lines);
    return std::max(lines, 1);
}

void DrawText(gfx::Graphics& g, const std::u16string& text, const gfx::Font& font, gfx::RectF box)
{
    if (text.empty())
        return;
    gfx::SolidBrush black(0xFF000000);
    g.DrawString(text.c_str(), static_cast<int>(text.size()), font, box, PageFormat(), black);
}

float TextWidth(gfx::Graphics& g, const std::u16string& text, const gfx::Font& font)
{
    gfx::RectF bounds;
    // A layout box of zero size sets no limit, so the text is measured without wrapping.
    g.MeasureString(text.c_str(), static_cast<int>(text.size()), font, gfx::RectF{0, 0, 0, 0}, PageFormat(), &bounds);
    return bounds.width;
}

} // namespace

CString CategoryNameOf(const CBookShelf* shelf, const tag_MgrContentsTbl* record)
{
    if (shelf == nullptr || record == nullptr)
        return CString();
    for (int i = 0; i < shelf->GetCategoryCount(); ++i) {
        CUserTag* category = shelf->GetCategory(static_cast<WORD>(i));
        // The record's id is compared as a signed 16-bit value. The first category that matches
        // wins; with no match the name is empty.
        if (category != nullptr && category->GetId() == static_cast<SHORT>(record->categoryId))
            return category->GetName();
    }
    return CString();
}

// Draws from the top down, each block placed from the one above, and returns the number of title
// lines, or 0 when nothing could be drawn. With top 20 and a title of two lines the rule lies at
// 20 + 62 + 5 = 87, the publisher at 101, the author at 129, the shelf at 167 and the four rows at
// 192, 217, 242 and 267.
int DrawInformationPage(CDC* dc, const CBookDetail& detail, int left, int top, int width)
{
    gfx::Graphics* g = dc->GetGraphics();
    const gfx::Font* title = PageFont(kTitleHeight);
    const gfx::Font* medium = PageFont(24);
    const gfx::Font* small = PageFont(kRowFontHeight);
    // Checked before the first stroke, so a missing font leaves the page blank instead of half
    // drawn.
    if (g == nullptr || title == nullptr || medium == nullptr || small == nullptr)
        return 0;
    g->SetTextRenderingHint(gfx::TextRenderingHint::AntiAliasGridFit);
    const float X = float(left), Y = float(top), W = float(width);

    const std::u16string titleText = TextOf(detail.GetTitle());
    // The measuring box is 4 * 31 = 124 pixels high. The cap is still needed because the format
    // also counts a line that fits only in part.
    const int lines =
        std::min(MeasureLines(*g, titleText, *title, W, float(kTitleHeight * kTitleMaxLines)), kTitleMaxLines);
    DrawText(*g, titleText, *title, gfx::RectF{X, Y, W, float(lines * kTitleHeight)});

    const float rule = Y + float(lines * kTitleHeight) + 5;
    gfx::Pen thick(0xFF000000, 3.0f);
    gfx::Pen thin(0xFF000000, 1.0f);
    g->DrawLine(thick, gfx::PointF{X, rule}, gfx::PointF{X + W, rule});
    g->DrawLine(thin, gfx::PointF{X, rule + 3}, gfx::PointF{X + W, rule + 3});

    const float publisherY = rule + 14;
    const float authorY = publisherY + 28;
    const float shelfY = authorY + 38;
    DrawText(*g, TextOf(detail.GetPublisher()), *medium, gfx::RectF{X, publisherY, W, 28});
    DrawText(*g, TextOf(detail.GetAuthor()), *medium, gfx::RectF{X, authorY, W, 28});
    DrawText(*g, TextOf(detail.GetShelf()), *small, gfx::RectF{X, shelfY, W, 25});

    const std::u16string labels[4] = {u"最後に読んだ日", u"作成日", u"ファイルサイズ", u"ユーザー分類"};
    const std::u16string values[4] = {TextOf(detail.GetLastRead()), TextOf(detail.GetCreationDate()),
                                      TextOf(detail.GetSize()), TextOf(detail.GetCategory())};
    // The widest label sets the column, so the colons and values of all four rows line up.
    float column = 0;
    for (const std::u16string& label : labels)
        column = std::max(column, TextWidth(*g, label, *small));
    const float valueX = X + column + kRowFontHeight;
    // Kept at 1 or more in a narrow panel: a width of 0 would mean no limit to the measuring and
    // the text would not wrap.
    const float valueWidth = std::max(W - column - kRowFontHeight, 1.0f);
    for (int row = 0; row < 4; ++row) {
        const float y = shelfY + 25 * float(row + 1);
        DrawText(*g, labels[row], *small, gfx::RectF{X, y, column + 1, 25});
        DrawText(*g, u"：", *small, gfx::RectF{X + column, y, float(kRowFontHeight), 25});
        float height = 25;
        // Only the category may wrap, to two lines at most: one line gives 21 + 4 = 25, the height
        // of the other rows, and two give 46. It is the last row, so the extra height covers
        // nothing.
        if (row == 3)
            height = float(std::min(MeasureLines(*g, values[row], *small, valueWidth, 42), 2) * kRowFontHeight) + 4;
        DrawText(*g, values[row], *small, gfx::RectF{valueX, y, valueWidth, height});
    }
    return lines;
}

CSubPanel::CSubPanel() : CEBManagementPanel(kSubPanelClass) {}

CSubPanel::~CSubPanel() = default;

BOOL CSubPanel::Create(CEBManagementView* view, const RECT& rect, UINT id, DWORD style)
{
    // WS_VISIBLE is taken out of the caller's style, so the panel is created hidden and has to be
    // shown separately.
    return CEBManagementPanel::Create(kSubPanelClass, view, rect, id, style & ~WS_VISIBLE);
}

void CSubPanel::CreateControls()
{
    CreateCommonControls(IDC_SUB_LIST, kViewKindTexts, kViewKinds, static_cast<int>(std::size(kViewKinds)));
    m_closeButton.Create(u"", WS_CHILD | WS_TABSTOP | BS_OWNERDRAW, RECT{0, 0, 84, 25}, this, ID_CLOSE_SUB_PANEL);
    m_closeButton.LoadBitmaps(kCloseBitmaps[0], kCloseBitmaps[1], kCloseBitmaps[2]);
    // The controller gets the addresses of this panel's own members, so it must not be used after
    // the panel is gone.
    m_controller = std::make_unique<CBookManagementController>(this, &m_list, nullptr, &m_input, &m_user);
    // The Add calls follow the layout from top to bottom: the selectors, the search bar, the list
    // and the close button.
    Add(&m_shelfSelector);
    Add(&m_viewKindSelector);
    AddSearchPanelToRing();
    Add(m_list.GetWindow());
    Add(&m_closeButton);
}

void CSubPanel::ShowInformation(const tag_MgrContentsTbl* record, int shelfIndex)
{
    // Empties the controller first, as this face has no list and should not hold on to what an
    // earlier face showed.
    m_controller->Clear();
    UpdateInformation(record, shelfIndex);
    UpdateControls();
    LayoutControls();
    Invalidate(FALSE);
}

// Changes just the data of the page, not the controls or their places, so it can be called alone
// when another record is to be shown. A null record empties the page.
void CSubPanel::UpdateInformation(const tag_MgrContentsTbl* record, int shelfIndex)
{
    if (record == nullptr) {
        m_detail.Clear();
    } else {
        // A record whose category id names no category of its shelf shows an empty category.
        m_detail.FillBookDetail(record, CategoryNameOf(m_view->GetShelf(shelfIndex), record), shelfIndex);
    }
    if (m_hWnd != nullptr)
        Invalidate(FALSE);
}

void CSubPanel::ShowShelfCategories(int shelfIndex)
{
    // The flag is 0 for the category list and 1 in ShowShelfBooks. Flag and shelf are both set
    // before ShowCategoryList fills the list.
    m_controller->SetBookListFlag(0);
    m_controller->SetListShelf(m_view->GetShelf(shelfIndex));
    UpdateControls();
    LayoutControls();
    m_controller->ShowCategoryList();
    Invalidate(FALSE);
}

// Refills the list without a visible jump. The top row is read first because the refill can lose
// it, and redrawing stays off until the list is scrolled back; the final RedrawWindow then paints
// it once. Each SetRedraw(FALSE) needs its TRUE, or the list would stay frozen.
void CSubPanel::UpdateCategoryList(int shelfIndex)
{
    CWnd* list = m_list.GetWindow();
    if (list != nullptr)
        list->SetRedraw(FALSE);
    const int top = m_list.GetTopIndex();
    ShowShelfCategories(shelfIndex);
    m_list.ScrollTo(top);
    if (list != nullptr) {
        list->SetRedraw(TRUE);
        list->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
    }
}

void CSubPanel::ShowShelfBooks()
{
    // Falls back to the first shelf when none is chosen. With an empty selector the selection
    // stays below 0 and the controller gets a null shelf.
    if (m_shelfSelector.GetCurSel() < 0 && m_shelfSelector.GetCount() > 0)
        m_shelfSelector.SetCurSel(0);
    m_controller->SetBookListFlag(1);
    const int shelf = GetSelectedShelf();
    m_controller->SetListShelf(shelf >= 0 ? m_view->GetShelf(shelf) : nullptr);
    UpdateControls();
    LayoutControls();
    OnViewKindChanged();
    Invalidate(FALSE);
}

// The layout mode stays the same here, so the controls are updated but not placed again. The wait
// cursor lasts until the method returns.
void CSubPanel::OnShelfSelected()
{
    CWaitCursor wait;
    const int shelf = GetSelectedShelf();
    m_controller->SetListShelf(shelf >= 0 ? m_view->GetShelf(shelf) : nullptr);
    UpdateControls();
    OnViewKindChanged();
}

// Hides the close button as well, so each face that calls this has to show it again. The list's
// window may be null, hence the check in the loop.
void CSubPanel::HideControls()
{
    for (CWnd* window : {static_cast<CWnd*>(&m_countLabel), static_cast<CWnd*>(&m_shelfSelector),
                         static_cast<CWnd*>(&m_viewKindSelector), static_cast<CWnd*>(&m_searchTimeLabel),
                         static_cast<CWnd*>(&m_searchPanel), m_list.GetWindow(), static_cast<CWnd*>(&m_closeButton)})
        if (window != nullptr)
            Show(*window, FALSE);
}

void CSubPanel::PointToNearTopRow()
{
    CWnd* list = m_list.GetWindow();
    if (list == nullptr || m_list.GetCount() == 0)
        return;
    const int top = m_list.GetTopIndex();
    // Counted from the first visible row, not from the start of the list. Scrolled to top row 5 of
    // 20 with rows 40 high, row is 1 and the pointer lands at y = 40 + 20 = 60; unscrolled it
    // lands at y = 20. The second row is used only if it exists.
    const int row = top > 0 && top + 1 < m_list.GetCount() ? 1 : 0;
    const int height = m_list.GetItemHeight();
    RECT client;
    list->GetClientRect(&client);
    POINT centre{(client.left + client.right) / 2, row * height + height / 2};
    list->ClientToScreen(&centre);
    SetCursorPos(centre.x, centre.y);
}

// The first two faces hide everything and then show what they need. The shelf list face hides
// nothing beforehand, so a control it does not use must be hidden here by name.
void CSubPanel::UpdateControls()
{
    if (m_hWnd == nullptr || m_view == nullptr)
        return;
    switch (m_view->GetLayoutMode()) {
    case LAYOUT_BOOK_INFORMATION:
        HideControls();
        Show(m_closeButton, TRUE);
        break;
    case LAYOUT_CATEGORIES:
        HideControls();
        if (CWnd* list = m_list.GetWindow())
            Show(*list, TRUE);
        Show(m_closeButton, TRUE);
        break;
    case LAYOUT_SHELF_BOOKS:
        Show(m_shelfSelector, TRUE);
        Show(m_viewKindSelector, TRUE);
        if (CWnd* list = m_list.GetWindow())
            Show(*list, TRUE);
        Show(m_countLabel, TRUE);
        Show(m_closeButton, TRUE);
        // In the search view the count and the search time label are left as they are; the other
        // views refresh the count and hide both the search bar and the time label.
        if (m_controller->GetViewKind() == VIEW_KIND_SEARCH) {
            Show(m_searchPanel, TRUE);
        } else {
            SetCountLabel(m_controller->GetBookCount());
            Show(m_searchPanel, FALSE);
            Show(m_searchTimeLabel, FALSE);
        }
        break;
    default:
        break;
    }
}

void CSubPanel::LayoutControls()
{
    RECT c;
    GetClientRect(&c);
    // An empty client area would give negative sizes, so the controls keep their last places until
    // the window has a real one.
    if (c.right <= c.left || c.bottom <= c.top || m_view == nullptr)
        return;
    const int L = c.left, T = c.top, R = c.right, B = c.bottom;
    const int mode = m_view->GetLayoutMode();
    CWnd* list = m_list.GetWindow();
    if (mode == LAYOUT_CATEGORIES && list != nullptr)
        Place(*list, L + 16, T + 36, R - L - 24, B - T - 86);
    if (mode == LAYOUT_SHELF_BOOKS) {
        Place(m_shelfSelector, L + 10, T + 5, 77, 44 * 4);
        Place(m_countLabel, L + 97, T + 5, R - L - 246, 21);
        Place(m_viewKindSelector, R - 139, T + 5, 129, 15 * 10);
        Place(m_searchPanel, R - 310, T + 35, 300, 23);
        // The search view gives up 50 pixels of the list for the time label. In a client area 600
        // high the list normally runs from 61 to 550; in a search it ends at 500 and the label
        // takes 525 to 550.
        if (list != nullptr)
            Place(*list, L + 10, T + 61, R - L - 20,
                  B - T - 111 - (GetSelectedViewKind() == VIEW_KIND_SEARCH ? 50 : 0));
        Place(m_searchTimeLabel, L + 25, B - 75, R - L - 55, 25);
    }
    if (mode != LAYOUT_MAIN_ONLY)
        Place(m_closeButton, R - 95, B - 34, 84, 25);
}

void CSubPanel::DrawPanel(int left, int top, int right, int bottom, CDC* dc)
{
    // White goes down first because the page text and the shadow are drawn over it. Without a view
    // the mode counts as LAYOUT_MAIN_ONLY and nothing more is painted.
    dc->FillSolidRect(RECT{left, top, right, bottom}, RGB(255, 255, 255));
    const int mode = m_view != nullptr ? m_view->GetLayoutMode() : LAYOUT_MAIN_ONLY;
    if (mode == LAYOUT_BOOK_INFORMATION)
        DrawInformationPage(dc, m_detail, left + kPageLeft, top + kPageTop, right - left - kPageLeft - kPageRight);
    if (mode == LAYOUT_BOOK_INFORMATION || mode == LAYOUT_CATEGORIES) {
        // The shadow the main panel casts on the sub panel.
        if (gfx::Graphics* g = dc->GetGraphics()) {
            const gfx::RectF strip{float(left), float(top), 5, float(bottom - top)};
            gfx::LinearGradientBrush shadow(strip, gfx::makeARGB(255, 112, 112, 112), 0xFFFFFFFF,
                                            gfx::LinearGradientMode::Horizontal);
            g->FillRectangle(shadow, strip);
        }
    }
}

void CSubPanel::ShowItemMenu(int x, int y, int row, int selectedCount)
{
    // The class of the row's item picks the menu. A null item fails both casts, so no menu opens.
    CListItem* item = m_list.GetItem(row);
    if (dynamic_cast<CBookItem*>(item) != nullptr)
        TrackPanelMenu(SubPanelBookRowMenu(IsShelfReadOnly()), x, y, this);
    else if (auto* tag = dynamic_cast<CTagItem*>(item))
        TrackPanelMenu(SubPanelCategoryRowMenu(tag->GetBookCount(), selectedCount, IsShelfReadOnly()), x, y, this);
}

void CSubPanel::ShowEmptyAreaMenu(int x, int y)
{
    // In the other two faces a click beside the rows opens nothing.
    if (m_view->GetLayoutMode() == LAYOUT_SHELF_BOOKS)
        CEBManagementPanel::ShowEmptyAreaMenu(x, y);
}

// Rebuilds the selector from the shelves now attached and keeps the choice where it can. With
// device memory and PC card attached and the card selected, the card becomes entry 1 and is
// selected again, and the controller keeps its shelf.
void CSubPanel::OnShelvesChanged()
{
    if (m_hWnd == nullptr)
        return;
    m_shelfSelector.ShowDropDown(FALSE);
    m_viewKindSelector.ShowDropDown(FALSE);
    // Read before ResetContent, which also clears the selection.
    const int selected = GetSelectedShelf();
    m_shelfSelector.ResetContent();
    for (int shelf : kSubShelves) {
        if (m_view->GetShelf(shelf) == nullptr)
            continue;
        AddShelfEntry(shelf);
        if (shelf == selected)
            m_shelfSelector.SetCurSel(m_shelfSelector.GetCount() - 1);
    }
    if (m_shelfSelector.GetCount() > 0) {
        // The chosen shelf is gone, so the first one takes over, and OnShelfSelected passes it to
        // the controller. The other faces do not use the selector and are left alone.
        if (m_view->GetLayoutMode() == LAYOUT_SHELF_BOOKS && m_shelfSelector.GetCurSel() < 0) {
            m_shelfSelector.SetCurSel(0);
            OnShelfSelected();
        }
        // With a single shelf there is nothing to choose, so the selector is disabled.
        m_shelfSelector.EnableWindow(m_shelfSelector.GetCount() > 1);
    } else {
        // The controller lets go of its shelf in any face, before the panel is closed.
        m_controller->SetListShelf(nullptr);
        if (m_view->GetLayoutMode() == LAYOUT_SHELF_BOOKS)
            m_view->CloseSubPanel();
    }
}

BOOL CSubPanel::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == ID_CLOSE_SUB_PANEL) {
        // Cleared before the view closes the panel, so the controller keeps no contents while the
        // panel is away.
        m_controller->Clear();
        m_view->CloseSubPanel();
        return TRUE;
    }
    return CEBManagementPanel::OnCommand(wParam, lParam);
}
