// The search bar: its window class, children, fonts, layout and painting, the radio pair's rule
// and the search request.
#include "shelfui/SearchParameterWnd.h"

#include "shelfui/UiFont.h"

#include "ui/DrawBitmap.h"
#include "ui/RegisterWindowClass.h"

#include "platform/TextConv.h"
#include "platform/window/DC.h"
#include "platform/window/MessageBox.h"

namespace {

// Builds one row of two radios, a framed text box and a search button, and turns the user's input
// there into a call to the listener. Create stores the background colour, and OnCreate, which runs
// inside it, makes the children without a size; OnSize then places them and OnPaint draws the
// frame picture behind the text box. The checks of the two radios are the sole record of the
// searched field, so SetSearchField writes both together. Commands of the children arrive in
// OnCommand, which passes them on to OnFieldRadio or OnSearch.
constexpr const char16_t* kClassName = u"SearchParameterWndClass";
constexpr const char* kFontFace = "IWAゴ-中N-eb";
constexpr UINT kFramePicture = 250;
constexpr int kFrameWidth = 123, kFrameHeight = 23;
constexpr int kRadioHeight = 15;

} // namespace

CSearchParameterWnd::CSearchParameterWnd()
{
    RegisterWindowClass(kClassName);
    m_picture.LoadBitmap(kFramePicture);
}

CSearchParameterWnd::~CSearchParameterWnd() = default;

BOOL CSearchParameterWnd::Create(CWnd* parent, UINT id, DWORD style, const RECT& rect, COLORREF background)
{
    // Stored before the window is made, because OnCreate runs during CWnd::Create and hands this
    // colour to the radios.
    m_background = background;
    return CWnd::Create(kClassName, u"", style | WS_CHILD | WS_CLIPCHILDREN, rect, parent, id);
}

int CSearchParameterWnd::OnCreate(LPCREATESTRUCT cs)
{
    if (CWnd::OnCreate(cs) == -1)
        return -1;
    // The children start with an empty rectangle; OnSize gives them their places.
    const RECT none{0, 0, 0, 0};
    m_titleRadio.Create(u"Title", WS_VISIBLE | BS_RADIOBUTTON, none, this, IDC_SEARCH_FIELD_RADIO, m_background);
    m_authorRadio.Create(u"著者", WS_VISIBLE | BS_RADIOBUTTON, none, this, IDC_SEARCH_FIELD_RADIO, m_background);
    m_titleRadio.SetCheck(1);
    m_textBox.Create(WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, none, this, IDC_SEARCH_TEXT);
    m_searchButton.Create(u"検索", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, none, this, IDC_SEARCH_BUTTON);
    m_searchButton.LoadBitmaps(248, 249, 247, 248);
    // The fonts are members, so they live on after OnCreate returns while the controls still draw
    // with them.
    CreateUiFont(m_fonts[0], 12, FALSE, kFontFace);
    CreateUiFont(m_fonts[1], 12, FALSE, kFontFace);
    CreateUiFont(m_fonts[2], 14, FALSE, kFontFace);
    m_titleRadio.SetFont(&m_fonts[0]);
    m_authorRadio.SetFont(&m_fonts[1]);
    m_textBox.SetFont(&m_fonts[2]);
    return 0;
}

void CSearchParameterWnd::OnSize(UINT type, int cx, int cy)
{
    CWnd::OnSize(type, cx, cy);
    RECT c;
    GetClientRect(&c);
    const int L = c.left, T = c.top, R = c.right, B = c.bottom;
    // Centres the 15-pixel radios: in a bar 23 pixels high they start at y = 4.
    const int y = T + (B - kRadioHeight) / 2;
    m_titleRadio.MoveWindow(L, y, 70, kRadioHeight, TRUE);
    m_authorRadio.MoveWindow(L + 80, y, 45, kRadioHeight, TRUE);
    // The box sits inside the frame picture, 4 pixels in from its cell on every side.
    m_textBox.MoveWindow(L + 133, T + 4, 115, B - T - 8, TRUE);
    m_searchButton.MoveWindow(R - 42, T, 42, B - T, TRUE);
}

void CSearchParameterWnd::OnPaint()
{
    CPaintDC dc(this);
    RECT c;
    GetClientRect(&c);
    // Paints the whole client area, since OnEraseBkgnd reports the erasing as done.
    // WS_CLIPCHILDREN, added in Create, keeps this fill off the children.
    dc.FillSolidRect(c, m_background);
    // The picture is tied to the right edge but the text box to the left one. At the 300 pixels
    // the sub panel gives the bar, the frame covers x 131 to 254 and the box 133 to 248, so
    // another width needs both offsets checked.
    const int left = c.right - 169;
    DrawBitmap(dc, m_picture, RECT{left, c.top, left + kFrameWidth, c.top + kFrameHeight});
}

BOOL CSearchParameterWnd::OnEraseBkgnd(CDC*) { return TRUE; }

void CSearchParameterWnd::SetSearchField(int field)
{
    // 1 marks the chosen radio and 2 the other. GetSearchField compares the title radio with 1
    // alone, so any other state there reads as the author field.
    m_titleRadio.SetCheck(field == 0 ? 1 : 2);
    m_authorRadio.SetCheck(field == 0 ? 2 : 1);
}

int CSearchParameterWnd::GetSearchField() const { return m_titleRadio.GetCheck() == 1 ? 0 : 1; }

void CSearchParameterWnd::SetSearchText(const CString& text)
{
    // Before the text box exists the text is dropped, not kept for later.
    if (m_textBox.GetSafeHwnd() != nullptr)
        m_textBox.SetWindowText(Utf8ToUtf16(text.str()).c_str());
}

void CSearchParameterWnd::GetSearchText(CString* text) const
{
    *text = m_textBox.GetSafeHwnd() != nullptr ? CString(m_textBox.GetWindowText().c_str()) : CString();
}

// Valid indexes are 0 to 3, matching GetRingCount; the bar keeps ownership of the windows.
CWnd* CSearchParameterWnd::GetRingWindow(int index)
{
    switch (index) {
    case 0:
        return &m_titleRadio;
    case 1:
        return &m_authorRadio;
    case 2:
        return &m_textBox;
    case 3:
        return &m_searchButton;
    default:
        return nullptr;
    }
}

// Both radios send the same id, so the focus tells which one was used. Using a radio that is
// already checked moves the check to the other: with author checked and focused, field 0 is set.
// With the focus elsewhere nothing changes.
void CSearchParameterWnd::OnFieldRadio()
{
    CWnd* focus = GetFocus();
    if (focus == &m_authorRadio)
        SetSearchField(m_authorRadio.GetCheck() == 1 ? 0 : 1);
    else if (focus == &m_titleRadio)
        SetSearchField(m_titleRadio.GetCheck() == 1 ? 1 : 0);
}

void CSearchParameterWnd::OnSearch()
{
    CString text;
    GetSearchText(&text);
    // Without a text box GetSearchText gives an empty string, which also ends here. Blanks are not
    // trimmed, so a single space goes on to the listener.
    if (text.IsEmpty()) {
        AfxMessageBox(Utf8ToUtf16(kSearchTextMissing).c_str(), MB_OK);
        return;
    }
    if (m_listener != nullptr)
        m_listener->OnSearch();
}

void CSearchParameterWnd::OnLButtonDown(UINT flags, CPoint point)
{
    CWnd* parent = GetParent();
    if (parent != nullptr && GetFocus() != parent)
        parent->SetFocus();
    CWnd::OnLButtonDown(flags, point);
}

// Hands the click to the parent as if it had happened there. The point goes through screen
// coordinates because the two windows have different client origins.
void CSearchParameterWnd::OnRButtonUp(UINT flags, CPoint point)
{
    CWnd* parent = GetParent();
    if (parent == nullptr)
        return;
    ClientToScreen(&point);
    parent->ScreenToClient(&point);
    parent->SendMessage(WM_RBUTTONUP, flags, MAKELPARAM(point.x, point.y));
}

BOOL CSearchParameterWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // The box's own notices (focus, change) share its id; only code 0 is a command.
    if (HIWORD(wParam) == 0) {
        switch (LOWORD(wParam)) {
        case IDC_SEARCH_FIELD_RADIO:
            OnFieldRadio();
            return TRUE;
        case IDC_SEARCH_BUTTON:
        case IDC_SEARCH_TEXT:
            OnSearch();
            return TRUE;
        default:
            break;
        }
    }
    return CWnd::OnCommand(wParam, lParam);
}
