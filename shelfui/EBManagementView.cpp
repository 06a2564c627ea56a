// The bookshelf view: its child windows, their places per layout mode, the skin painted into a
// memory bitmap, the skinned border's hit codes, the caption buttons and frame menus, the
// sub panel's entry points and the Tab ring.
#include "shelfui/EBManagementView.h"

#include "shelfui/EBManagementFrame.h"

#include "app/AppEnvironment.h"
#include "shelf/BookShelfManager.h"
#include "shelf/FolioComm.h"
#include "ui/CardSlotNotify.h"
#include "ui/FPDriveSelection.h"

#include "platform/Exception.h"
#include "platform/graphics/Brush.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Pen.h"
#include "platform/window/Desktop.h"
#include "platform/window/MessageBox.h"

// Runs the bookshelf window: it builds the shelf manager and child windows, places them, paints
// the skin behind them and passes window actions on to the frame. The layout mode ties this
// together: the placing, the painting, the drag targets, the Tab ring and the sub panel's entry
// points all read it. A mode change stores the mode first, then resizes the frame, then lays out
// and repaints, and only then is the sub panel shown and filled. Because the view is a child
// covering the frame's client area, moving, sizing, minimising and closing are forwarded to the
// frame as messages.
IMPLEMENT_DYNCREATE(CEBManagementView, CView)

namespace {

// One row of the table below. Rows are matched to m_buttons by index, so the table's length has to
// fit that array; adding a row means enlarging the array too.
struct SCaptionButton {
    UINT id;
    int x, y; // from the right edge when right is set, else from the left
    bool right;
    int width, height;
    // Resource ids, handed to LoadBitmaps in this order.
    UINT bitmaps[4];
    // Restore starts hidden because it shares its place with Maximize; the two are swapped as the
    // frame is zoomed or restored.
    bool visible;
};

// In the order they are made.
constexpr SCaptionButton kCaptionButtons[] = {
    {ID_FRAME_MINIMIZE, 40, 3, true, 12, 12, {210, 199, 209, 208}, true},
    {ID_FRAME_MAXIMIZE, 28, 3, true, 12, 12, {206, 207, 205, 204}, true},
    {ID_FRAME_RESTORE, 28, 3, true, 12, 12, {214, 211, 213, 212}, false},
    {ID_FRAME_CLOSE, 15, 3, true, 12, 12, {202, 203, 201, 200}, true},
    {ID_MENU_FILE, 196, 36, true, 54, 12, {218, 219, 217, 216}, true},
    {ID_MENU_TOOLS, 137, 36, true, 44, 12, {230, 215, 229, 228}, true},
    {ID_MENU_REGISTRATION, 88, 36, true, 34, 12, {226, 227, 225, 224}, true},
    {ID_MENU_HELP, 49, 36, true, 44, 12, {222, 223, 221, 220}, true},
    {ID_STORE_TOP, 15, 25, false, 138, 25, {186, 187, 185, 186}, true},
};

// The shelves of the three icons, in their order.
constexpr int kShelfIcons[3] = {SHELF_PC_DISK, SHELF_PC_CARD, SHELF_SMART};
constexpr int kShelfIconWidth = 77;
constexpr int kShelfIconHeight = 48;

// The left ends of the menu-title buttons, from the right edge, for sub-menus 0-3.
constexpr int kMenuTitleFromRight[4] = {196, 137, 88, 49};

constexpr UINT kTitleLogo = 260;
constexpr UINT kCategoriesTitle = 257;
constexpr UINT kInformationTitle = 258;
constexpr UINT kShelfBooksTitle = 259;

constexpr const char16_t* kOutOfMemoryText =
    u"お使いのパソコンのメモリが不足しているためアプリケーションを正しく起動できません。"
    u"メモリを確保してから再起動してください。";

// Takes a width and a height, not a right and a bottom edge: Rect(7, 73, 387, 453) gives 7, 73,
// 394, 526.
RECT Rect(int x, int y, int width, int height) { return RECT{x, y, x + width, y + height}; }

gfx::ARGB Opaque(int r, int g, int b) { return gfx::makeARGB(255, uint8_t(r), uint8_t(g), uint8_t(b)); }

// Draws a separator bar, shading from dark at the top to lighter at the bottom.
void FillBar(gfx::Graphics& g, const RECT& r)
{
    const gfx::RectF box{float(r.left), float(r.top), float(r.right - r.left), float(r.bottom - r.top)};
    gfx::LinearGradientBrush brush(box, Opaque(22, 22, 31), Opaque(112, 112, 120), gfx::LinearGradientMode::Vertical);
    g.FillRectangle(brush, box);
}

void FillSolid(gfx::Graphics& g, const RECT& r, gfx::ARGB colour)
{
    gfx::SolidBrush brush(colour);
    g.FillRectangle(brush, gfx::RectF{float(r.left), float(r.top), float(r.right - r.left), float(r.bottom - r.top)});
}

// Draws at the picture's own size, unscaled. A bitmap that holds no image draws nothing, so a
// missing title leaves the rest of the skin intact.
void DrawPicture(gfx::Graphics& g, const CBitmap& bitmap, int x, int y)
{
    const gfx::Bitmap* image = bitmap.GetImage();
    if (image == nullptr)
        return;
    const float w = float(image->Width()), h = float(image->Height());
    g.DrawImage(*image, gfx::RectF{float(x), float(y), w, h}, gfx::RectF{0, 0, w, h});
}

// Gives 0 by 0 when there is no image, so the title positions in DrawSkin can still be computed.
SIZE PictureSize(const CBitmap& bitmap)
{
    const gfx::Bitmap* image = bitmap.GetImage();
    return image != nullptr ? SIZE{image->Width(), image->Height()} : SIZE{0, 0};
}

} // namespace

SSkinFrameMetrics SSkinFrameMetrics::FromSystem()
{
    return SSkinFrameMetrics{GetSystemMetrics(SM_CXFRAME),  GetSystemMetrics(SM_CYFRAME),
                             GetSystemMetrics(SM_CXSMSIZE), GetSystemMetrics(SM_CYSMSIZE),
                             GetSystemMetrics(SM_CXSIZE),   GetSystemMetrics(SM_CYCAPTION)};
}

// The tests run in order and the first match wins. Corners reach further along an edge than the
// border is thick: with frame sizes of 4 and small sizes of 15, both (10, 2) and (2, 10) are
// HTTOPLEFT.
int HitTestSkinFrame(POINT p, const RECT& c, const SSkinFrameMetrics& m, BOOL maximised)
{
    // A maximised frame has no sizing zones, so its edge points fall through to the caption and
    // client tests.
    if (!maximised) {
        if (p.y <= c.top + m.cyFrame)
            return p.x <= c.left + m.cxSmSize ? HTTOPLEFT : p.x < c.right - m.cxSmSize ? HTTOP : HTTOPRIGHT;
        if (p.y >= c.bottom - m.cyFrame)
            return p.x <= c.left + m.cxSmSize ? HTBOTTOMLEFT : p.x < c.right - m.cxSmSize ? HTBOTTOM : HTBOTTOMRIGHT;
        if (p.x <= c.left + m.cxFrame)
            return p.y <= c.top + m.cySmSize ? HTTOPLEFT : p.y < c.bottom - m.cySmSize ? HTLEFT : HTBOTTOMLEFT;
        if (p.x >= c.right - m.cxFrame)
            return p.y <= c.top + m.cySmSize ? HTTOPRIGHT : p.y < c.bottom - m.cySmSize ? HTRIGHT : HTBOTTOMRIGHT;
        // Enlarges the bottom right corner into a grip square. In an 800 by 600 client with small
        // sizes of 15, (792, 590) misses the thin borders but still hits here.
        if (p.y >= c.bottom - m.cySmSize && p.x >= c.right - m.cxSmSize)
            return HTBOTTOMRIGHT;
    }
    // Measured from 0, not from c.top, which holds because a client rectangle starts at 0. The
    // depth comes from the system's caption height and not from kCaptionBandHeight, so the lower
    // part of the painted band may count as client area.
    if (p.y > m.cyFrame + m.cyCaption)
        return HTCLIENT;
    return p.x <= m.cxSize + m.cxFrame ? HTSYSMENU : HTCAPTION;
}

// H is half the client width, rounded down. For an 800 by 600 client, mode 0 gives the main panel
// 7 to 794 across and 73 to 526 down. In mode 1 it ends at 394, and the sub panel takes 393 to 794
// across and 108 to 491 down. The panels' bottom edges must agree with the bars in DrawSkin.
SShelfViewLayout ComputeShelfViewLayout(int mode, const RECT& c, BOOL cardShelfPresent)
{
    const int L = c.left, T = c.top, R = c.right, B = c.bottom;
    const int H = (R - L) / 2;
    SShelfViewLayout layout{};
    switch (mode) {
    case LAYOUT_BOOK_INFORMATION:
        layout.mainPanel = Rect(L + 7, T + 73, H - 13, B - T - 147);
        layout.subPanel = Rect(L + H - 7, T + 108, H + 1, B - T - 217);
        break;
    case LAYOUT_CATEGORIES:
        layout.mainPanel = Rect(L + 7, T + 73, H - 13, B - T - 147);
        layout.subPanel = Rect(L + H - 7, T + 98, H + 1, B - T - 172);
        break;
    case LAYOUT_SHELF_BOOKS:
        layout.mainPanel = Rect(L + 7, T + 73, H - 13, B - T - 147);
        layout.subPanel = Rect(L + H + 7, T + 73, H - 13, B - T - 147);
        break;
    default:
        layout.mainPanel = Rect(L + 7, T + 73, R - L - 13, B - T - 147);
        break;
    }
    layout.diskAndCardIcons = POINT{L + 19, B - 58};
    // The smart icon moves 100 pixels right when a card shelf exists, and otherwise takes the same
    // place as the other two.
    layout.smartIcon = POINT{cardShelfPresent ? L + 119 : L + 19, B - 58};
    return layout;
}

// Example on a 1280 wide desktop: a frame from 600 to 1000 doubles to 800, would end at 1400, and
// so becomes 480 to 1280. Returning to mode 0 gives 480 to 880: the width is restored but the left
// edge stays where widening put it.
RECT FrameRectForLayoutChange(const RECT& frame, int oldMode, int newMode, int desktopWidth, BOOL maximised)
{
    RECT r = frame;
    if (maximised || oldMode == newMode)
        return r;
    const LONG width = frame.right - frame.left;
    if (oldMode == LAYOUT_MAIN_ONLY) {
        // The cap makes the round trip lossy: an 800 wide frame on a 1280 desktop widens to 1280
        // and comes back as 640.
        const LONG wide = std::min<LONG>(2 * width, desktopWidth);
        if (r.left + wide > desktopWidth)
            r.left = desktopWidth - wide;
        r.right = r.left + wide;
    } else if (newMode == LAYOUT_MAIN_ONLY) {
        if (r.left < 0)
            r.left = 0;
        r.right = r.left + width / 2;
    }
    return r;
}

BEGIN_MESSAGE_MAP(CEBManagementView, CView)
ON_COMMAND(ID_FRAME_MINIMIZE, &CEBManagementView::OnFrameMinimize)
ON_COMMAND(ID_FRAME_CLOSE, &CEBManagementView::OnFrameClose)
ON_COMMAND(ID_FRAME_MAXIMIZE, &CEBManagementView::OnFrameMaximize)
ON_UPDATE_COMMAND_UI(ID_FRAME_MAXIMIZE, &CEBManagementView::OnUpdateFrameMaximize)
ON_COMMAND(ID_FRAME_RESTORE, &CEBManagementView::OnFrameRestore)
ON_UPDATE_COMMAND_UI(ID_FRAME_RESTORE, &CEBManagementView::OnUpdateFrameRestore)
ON_COMMAND(ID_MENU_FILE, &CEBManagementView::OnMenuFile)
ON_COMMAND(ID_MENU_TOOLS, &CEBManagementView::OnMenuTools)
ON_COMMAND(ID_MENU_REGISTRATION, &CEBManagementView::OnMenuRegistration)
ON_COMMAND(ID_MENU_HELP, &CEBManagementView::OnMenuHelp)
ON_COMMAND(ID_DEVICE_CONNECT, &CEBManagementView::OnDeviceConnect)
ON_UPDATE_COMMAND_UI(ID_DEVICE_CONNECT, &CEBManagementView::OnUpdateDeviceConnect)
ON_COMMAND(ID_NEXT_CONTROL, &CEBManagementView::OnNextControl)
ON_COMMAND(ID_PREV_CONTROL, &CEBManagementView::OnPrevControl)
END_MESSAGE_MAP()

CEBManagementView::CEBManagementView()
{
    m_titleLogo.LoadBitmap(kTitleLogo);
    m_categoriesTitle.LoadBitmap(kCategoriesTitle);
    m_informationTitle.LoadBitmap(kInformationTitle);
    m_shelfBooksTitle.LoadBitmap(kShelfBooksTitle);
}

CEBManagementView::~CEBManagementView()
{
    // The panels' lists hold rows of the shelves: they are emptied before the shelves go.
    if (CBookManagementController* controller = m_mainPanel.GetController())
        controller->Clear();
    if (CBookManagementController* controller = m_subPanel.GetController())
        controller->Clear();
    m_deviceNotices.Clear();
    m_manager.reset();
}

// Null before the manager is made or for a negative index; other indexes are left to the manager
// to judge.
CBookShelf* CEBManagementView::GetShelf(int shelfIndex) const
{
    return m_manager && shelfIndex >= 0 ? m_manager->GetShelf(shelfIndex) : nullptr;
}

// Finds the button by its table index. The result is null for an id outside the table, and callers
// that pass fixed ids use it unchecked.
CBitmapButtonEx* CEBManagementView::GetCaptionButton(UINT id)
{
    for (size_t i = 0; i < std::size(kCaptionButtons); ++i)
        if (kCaptionButtons[i].id == id)
            return &m_buttons[i];
    return nullptr;
}

// The window must already exist, since its handle is given to the manager.
BOOL CEBManagementView::BuildWindowContents()
{
    CString root;
    CAppEnvironment::Instance()->GetAppDataFolder(root);
    DWORD option = FP_DRIVE_DISABLED;
    char letter = 'Z';
    CFPDriveSelection::LoadCardSlotSettings(&option, &letter);
    // The manager gets the drive as one char: 0 for automatic, the letter itself for a fixed
    // drive, and 0xFF for every other option, including the preset FP_DRIVE_DISABLED.
    const char cardDrive = option == FP_DRIVE_AUTOMATIC ? 0
                           : option == FP_DRIVE_FIXED   ? letter
                                                        : static_cast<char>(0xFF);
    m_manager = std::make_unique<CBookShelfManager>(static_cast<const char*>(root), m_hWnd, cardDrive);
    return MakeChildWindows();
}

// The manager must exist before this runs, and the icons are made before the main panel, because
// each is handed to the next as a pointer. All windows start at the origin or empty and get their
// places from LayoutChildren.
BOOL CEBManagementView::MakeChildWindows()
{
    for (size_t i = 0; i < std::size(kCaptionButtons); ++i) {
        const SCaptionButton& b = kCaptionButtons[i];
        const DWORD style = WS_CHILD | BS_OWNERDRAW | (b.visible ? WS_VISIBLE : 0);
        if (!m_buttons[i].Create(u"", style, Rect(0, 0, b.width, b.height), this, b.id))
            return FALSE;
        m_buttons[i].LoadBitmaps(b.bitmaps[0], b.bitmaps[1], b.bitmaps[2], b.bitmaps[3]);
    }
    for (int i = 0; i < 3; ++i)
        if (!m_icons[i].Create(this, Rect(0, 0, kShelfIconWidth, kShelfIconHeight), kShelfIcons[i], m_manager.get()))
            return FALSE;
    // These buttons are children of the view but join the main panel's focus ring. The minimise,
    // maximise, restore and close buttons are not added.
    for (UINT id : {ID_STORE_TOP, ID_MENU_FILE, ID_MENU_TOOLS, ID_MENU_REGISTRATION, ID_MENU_HELP})
        m_mainPanel.Add(GetCaptionButton(id));
    const RECT none{0, 0, 0, 0};
    if (!m_mainPanel.Create(this, &m_icons[0], &m_icons[1], &m_icons[2], none, IDC_MAIN_PANEL,
                            WS_VISIBLE | WS_CLIPCHILDREN | WS_BORDER))
        return FALSE;
    // Made without WS_VISIBLE, matching the initial mode 0; the entry points show it later.
    if (!m_subPanel.Create(this, none, IDC_SUB_PANEL, WS_CLIPCHILDREN | WS_BORDER))
        return FALSE;
    // The same calls that OnShelfChanged makes, so the panels' first state comes about as later
    // updates do.
    m_mainPanel.OnShelvesChanged();
    m_subPanel.OnShelvesChanged();
    m_currentRing = &m_mainPanel;
    return TRUE;
}

BOOL CEBManagementView::PreCreateWindow(CREATESTRUCT& cs)
{
    if (!CView::PreCreateWindow(cs))
        return FALSE;
    // Keeps the skin, which is copied over the whole client area, from painting over the child
    // windows.
    cs.style |= WS_CLIPCHILDREN;
    cs.dwExStyle &= ~WS_EX_CLIENTEDGE;
    return TRUE;
}

// Returning -1 makes the window's creation fail. The device workers' event is opened before the
// manager is built, and whether it is held is recorded in the member.
int CEBManagementView::OnCreate(LPCREATESTRUCT cs)
{
    if (CView::OnCreate(cs) == -1)
        return -1;
    m_holdsDeviceWorkerEvent = OpenDeviceWorkerEvent();
    if (!m_holdsDeviceWorkerEvent)
        return -1;
    try {
        if (!BuildWindowContents())
            return -1;
    } catch (CMemoryException* e) {
        e->Delete();
        // Memory failure while building is reported to the user here and then ends in the same -1
        // as any other failure.
        AfxMessageBox(kOutOfMemoryText, MB_OK | MB_ICONEXCLAMATION);
        return -1;
    }
    // The children were made without real places, so they are laid out now and not left to a later
    // resize.
    LayoutChildren();
    return 0;
}

void CEBManagementView::OnSize(UINT type, int cx, int cy)
{
    // A size message can come before the children exist; LayoutChildren then returns at once.
    CView::OnSize(type, cx, cy);
    LayoutChildren();
}

// Claims the background as erased: OnDraw covers the whole client area, and a separate erase would
// flicker.
BOOL CEBManagementView::OnEraseBkgnd(CDC*) { return TRUE; }

void CEBManagementView::LayoutChildren()
{
    if (m_hWnd == nullptr || m_mainPanel.GetSafeHwnd() == nullptr)
        return;
    RECT client;
    GetClientRect(&client);
    // The card shelf is looked up on each call, because its coming or going moves the smart icon.
    const SShelfViewLayout layout = ComputeShelfViewLayout(m_layoutMode, client, GetShelf(SHELF_PC_CARD) != nullptr);
    m_mainPanel.MoveWindow(layout.mainPanel, TRUE);
    // In mode 0 the hidden sub panel keeps its old rectangle.
    if (m_layoutMode != LAYOUT_MAIN_ONLY && m_subPanel.GetSafeHwnd() != nullptr)
        m_subPanel.MoveWindow(layout.subPanel, TRUE);
    for (size_t i = 0; i < std::size(kCaptionButtons); ++i) {
        const SCaptionButton& b = kCaptionButtons[i];
        if (m_buttons[i].GetSafeHwnd() != nullptr)
            m_buttons[i].MoveWindow(b.right ? client.right - b.x : client.left + b.x, client.top + b.y, b.width,
                                    b.height, TRUE);
    }
    // The disk and card icons are both put on the same spot.
    for (int i = 0; i < 2; ++i)
        if (m_icons[i].GetSafeHwnd() != nullptr)
            m_icons[i].MoveWindow(layout.diskAndCardIcons.x, layout.diskAndCardIcons.y, kShelfIconWidth,
                                  kShelfIconHeight, TRUE);
    if (m_icons[2].GetSafeHwnd() != nullptr)
        m_icons[2].MoveWindow(layout.smartIcon.x, layout.smartIcon.y, kShelfIconWidth, kShelfIconHeight, TRUE);
}

// The skin is composed in a memory bitmap and copied in one step, so no half-drawn state shows. An
// empty client area is skipped.
void CEBManagementView::OnDraw(CDC* dc)
{
    RECT client;
    GetClientRect(&client);
    if (client.right <= 0 || client.bottom <= 0)
        return;
    CDC memory;
    memory.CreateCompatibleDC(dc);
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(dc, client.right, client.bottom);
    CBitmap* old = memory.SelectObject(&bitmap);
    if (gfx::Bitmap* target = bitmap.GetImage())
        DrawSkin(*target, client);
    dc->BitBlt(0, 0, client.right, client.bottom, &memory, 0, 0, SRCCOPY);
    // The bitmap must be out of the DC before it is destroyed, and as the later local it is
    // destroyed before the DC.
    memory.SelectObject(old);
}

void CEBManagementView::DrawSkin(gfx::Bitmap& target, const RECT& c)
{
    gfx::Graphics g(&target);
    const int L = c.left, T = c.top, R = c.right, B = c.bottom;
    const int H = (R - L) / 2;
    FillSolid(g, c, Opaque(112, 112, 120));
    FillSolid(g, RECT{L, T, R, T + kCaptionBandHeight}, Opaque(229, 229, 229));
    FillBar(g, RECT{L + 1, T + 52, R - 1, T + 58});
    FillSolid(g, RECT{L, B - 64, R, B}, Opaque(229, 229, 229));
    // The bars start exactly where the panels from ComputeShelfViewLayout end: the main panel's
    // bottom is 73 - 147, so B - 74, and the information page's is 108 - 217, so B - 109. In the
    // categories mode both panels end at B - 74, so the default full-width bar serves them. Change
    // both functions together.
    switch (m_layoutMode) {
    case LAYOUT_BOOK_INFORMATION:
        FillBar(g, RECT{L + 7, B - 74, L + H - 6, B - 69});
        FillBar(g, RECT{L + H - 7, B - 109, R - 7, B - 104});
        break;
    case LAYOUT_SHELF_BOOKS:
        FillBar(g, RECT{L + 7, B - 74, L + H - 6, B - 69});
        FillBar(g, RECT{L + H + 7, B - 74, L + 2 * H - 6, B - 69});
        break;
    default:
        FillBar(g, RECT{L + 7, B - 74, R - 6, B - 69});
        break;
    }
    DrawPicture(g, m_titleLogo, 7, 4);
    if (m_layoutMode == LAYOUT_BOOK_INFORMATION) {
        // Placed by its bottom edge, so a picture of any height ends 3 pixels above the sub
        // panel's top at T + 108; the categories title does the same above T + 98.
        DrawPicture(g, m_informationTitle, L + H + 15, T + 105 - PictureSize(m_informationTitle).cy);
    } else if (m_layoutMode == LAYOUT_CATEGORIES) {
        DrawPicture(g, m_categoriesTitle, L + H + 15, T + 95 - PictureSize(m_categoriesTitle).cy);
    } else if (m_layoutMode == LAYOUT_SHELF_BOOKS) {
        const SIZE size = PictureSize(m_shelfBooksTitle);
        // Centred in the right half: with H = 400 and a picture 100 wide, it starts at L + 550.
        DrawPicture(g, m_shelfBooksTitle, L + H + (H - size.cx) / 2, T + 63 - (2 * size.cy) / 5);
    }
    gfx::Pen light(0xFFFFFFFF, 1.0f);
    gfx::Pen dark(Opaque(108, 109, 104), 1.0f);
    // Half-pixel offsets put the one pixel wide lines on pixel centres. With R = 800 the right
    // line runs at 799.5 and fills column 799, the last one inside the client.
    const float l = float(L) + 0.5f, t = float(T) + 0.5f, r = float(R) - 0.5f, b = float(B) - 0.5f;
    g.DrawLine(light, gfx::PointF{l, t}, gfx::PointF{r, t});
    g.DrawLine(light, gfx::PointF{l, t}, gfx::PointF{l, b});
    g.DrawLine(dark, gfx::PointF{l, b}, gfx::PointF{r, b});
    g.DrawLine(dark, gfx::PointF{r, t}, gfx::PointF{r, b});
    // Finishes the drawing before OnDraw copies the bitmap.
    target.Flush();
}

// The point arrives in screen coordinates, while HitTestSkinFrame wants client ones.
LRESULT CEBManagementView::OnNcHitTest(CPoint point)
{
    ScreenToClient(&point);
    RECT client;
    GetClientRect(&client);
    CFrameWnd* frame = GetParentFrame();
    return HitTestSkinFrame(point, client, SSkinFrameMetrics::FromSystem(), frame != nullptr && frame->IsZoomed());
}

// Posts rather than sends, so the caller's handler finishes before the frame acts. Without a
// parent frame the message is dropped.
void CEBManagementView::PostToFrame(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (CFrameWnd* frame = GetParentFrame())
        frame->PostMessage(message, wParam, lParam);
}

void CEBManagementView::OnNcLButtonDown(UINT hitTest, CPoint point)
{
    // Only the frame can be moved, so caption hits go to it, still in screen coordinates. Sizing
    // codes go to the base class, whose default handling turns them into SC_SIZE, which
    // OnSysCommand forwards.
    if (hitTest == HTCAPTION || hitTest == HTSYSMENU) {
        PostToFrame(WM_NCLBUTTONDOWN, hitTest, MAKELPARAM(point.x, point.y));
        return;
    }
    CView::OnNcLButtonDown(hitTest, point);
}

void CEBManagementView::OnNcRButtonUp(UINT hitTest, CPoint point)
{
    if (hitTest == HTCAPTION || hitTest == HTSYSMENU) {
        if (CFrameWnd* frame = GetParentFrame())
            frame->SendMessage(WM_POPUPSYSTEMMENU, hitTest, MAKELPARAM(point.x, point.y));
        return;
    }
    CView::OnNcRButtonUp(hitTest, point);
}

void CEBManagementView::OnLButtonDown(UINT flags, CPoint point)
{
    // OnNcHitTest and the frame's message both need screen coordinates, while the base class gets
    // the original client point.
    CPoint screen = point;
    ClientToScreen(&screen);
    if (OnNcHitTest(screen) == HTCLIENT) {
        // Dragging the background moves the window.
        PostToFrame(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(screen.x, screen.y));
        return;
    }
    CView::OnLButtonDown(flags, point);
}

void CEBManagementView::OnSysCommand(UINT id, LPARAM lParam)
{
    // The low four bits of a system command carry extra data, here the edge being dragged: 0xF002
    // masks to 0xF000, SC_SIZE. The full id is forwarded so that the frame knows the edge.
    if ((id & 0xFFF0) == SC_SIZE) {
        PostToFrame(WM_SYSCOMMAND, id, lParam);
        return;
    }
    CView::OnSysCommand(id, lParam);
}

BOOL CEBManagementView::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message)
{
    POINT cursor;
    GetCursorPos(&cursor);
    ScreenToClient(&cursor);
    // The comparison with GetFocus avoids setting the focus again at every mouse move over the
    // same child.
    if (cursor.y >= 0 && cursor.y < kCaptionBandHeight && wnd != nullptr && wnd != this && wnd != GetFocus())
        wnd->SetFocus();
    return CView::OnSetCursor(wnd, hitTest, message);
}

LRESULT CEBManagementView::OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam)
{
    // Runs the update handlers for the child buttons, which keeps Maximize and Restore in step
    // with the frame. FALSE leaves buttons without a handler enabled.
    UpdateDialogControls(this, FALSE);
    const LRESULT result = CView::OnIdleUpdateCmdUI(wParam, lParam);
    ShowDeviceStateDialog();
    return result;
}

LRESULT CEBManagementView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case UM_SHELF_CHANGED:
        return OnShelfChanged();
    case UM_DEVICE_NOTICE:
        return OnDeviceNotice(wParam, lParam);
    case UM_DEVICE_CARD_REMOVED:
        if (m_manager)
            m_manager->DropDeviceCardShelf();
        return 1;
    default:
        return CView::WindowProc(message, wParam, lParam);
    }
}

LRESULT CEBManagementView::OnShelfChanged()
{
    // Layout comes first because a new or lost card shelf changes the smart icon's place.
    LayoutChildren();
    m_mainPanel.OnShelvesChanged();
    m_subPanel.OnShelvesChanged();
    return 1;
}

void CEBManagementView::OnFrameMinimize() { PostToFrame(WM_SYSCOMMAND, SC_MINIMIZE, 0); }

void CEBManagementView::OnFrameClose() { PostToFrame(WM_SYSCOMMAND, SC_CLOSE, 0); }

// Swaps the buttons at once for a prompt response; the idle update later sets them from the
// frame's real state, which also covers zooming by other means.
void CEBManagementView::OnFrameMaximize()
{
    GetCaptionButton(ID_FRAME_MAXIMIZE)->ShowWindow(SW_HIDE);
    GetCaptionButton(ID_FRAME_RESTORE)->ShowWindow(SW_SHOW);
    PostToFrame(WM_SYSCOMMAND, SC_MAXIMIZE, 0);
}

void CEBManagementView::OnFrameRestore()
{
    GetCaptionButton(ID_FRAME_RESTORE)->ShowWindow(SW_HIDE);
    GetCaptionButton(ID_FRAME_MAXIMIZE)->ShowWindow(SW_SHOW);
    PostToFrame(WM_SYSCOMMAND, SC_RESTORE, 0);
}

void CEBManagementView::OnUpdateFrameMaximize(CCmdUI* ui)
{
    CFrameWnd* frame = GetParentFrame();
    // m_pOther is the button's window, and is null when the update is for a menu item.
    if (ui->m_pOther != nullptr && frame != nullptr)
        ui->m_pOther->ShowWindow(frame->IsZoomed() ? SW_HIDE : SW_SHOW);
}

void CEBManagementView::OnUpdateFrameRestore(CCmdUI* ui)
{
    CFrameWnd* frame = GetParentFrame();
    if (ui->m_pOther != nullptr && frame != nullptr)
        ui->m_pOther->ShowWindow(frame->IsZoomed() ? SW_SHOW : SW_HIDE);
}

POINT CEBManagementView::FrameMenuPoint(int n) const
{
    RECT client;
    GetClientRect(&client);
    // 48 is the bottom of the menu-title buttons, their top of 36 plus their height of 12. In an
    // 800 wide client, menu 1 opens at x = 663. The index is not checked here, so n must be 0 to
    // 3.
    POINT point{client.right - kMenuTitleFromRight[n], client.top + 48};
    ClientToScreen(&point);
    return point;
}

void CEBManagementView::ShowFrameMenu(int n)
{
    if (n < 0 || n > 3)
        return;
    // Relies on the four menu ids being consecutive and in sub-menu order: 107 + 2 is
    // ID_MENU_REGISTRATION.
    CBitmapButtonEx* button = GetCaptionButton(ID_MENU_FILE + static_cast<UINT>(n));
    HMENU menu = LoadMenu(nullptr, MAKEINTRESOURCE(IDR_SHELF_MAINFRAME));
    if (menu == nullptr)
        return;
    // TrackPopupMenu returns only once the menu is closed, so the title button stays disabled for
    // as long as its menu is up.
    button->EnableWindow(FALSE);
    const POINT at = FrameMenuPoint(n);
    CFrameWnd* frame = GetParentFrame();
    TrackPopupMenu(GetSubMenu(menu, n), TPM_LEFTALIGN | TPM_RIGHTBUTTON, at.x, at.y, 0,
                   frame != nullptr ? frame->GetSafeHwnd() : m_hWnd, nullptr);
    // Destroying the loaded menu also frees the sub-menu that was shown.
    DestroyMenu(menu);
    button->EnableWindow(TRUE);
}

void CEBManagementView::SetLayoutMode(int mode)
{
    if (mode == m_layoutMode)
        return;
    const int old = m_layoutMode;
    // Stored before the frame is resized, since the resize reaches OnSize and lays the children
    // out by the new mode.
    m_layoutMode = mode;
    CFrameWnd* frame = GetParentFrame();
    if (frame == nullptr)
        return;
    RECT desktop;
    ::GetWindowRect(GetDesktopWindow(), &desktop);
    RECT rect;
    frame->GetWindowRect(&rect);
    const RECT next = FrameRectForLayoutChange(rect, old, mode, desktop.right - desktop.left, frame->IsZoomed());
    // When maximised, or between modes 1 to 3, the rectangle is unchanged and no resize follows,
    // so callers must still run AfterLayoutChange.
    if (next.left != rect.left || next.right != rect.right)
        frame->SetWindowPos(nullptr, next.left, next.top, next.right - next.left, next.bottom - next.top, SWP_NOZORDER);
}

void CEBManagementView::AfterLayoutChange()
{
    m_mainPanel.UpdateControls();
    LayoutChildren();
    Invalidate(FALSE);
}

// Does nothing when the page is already open; UpdateBookInformation is the way to change its book.
void CEBManagementView::ShowBookInformation(const tag_MgrContentsTbl* record, int shelfIndex)
{
    if (m_layoutMode == LAYOUT_BOOK_INFORMATION || record == nullptr)
        return;
    SetLayoutMode(LAYOUT_BOOK_INFORMATION);
    AfterLayoutChange();
    m_subPanel.ShowWindow(SW_SHOW);
    m_subPanel.ShowInformation(record, shelfIndex);
}

// If the categories are already shown, the list is not refilled and only its pointer is moved.
void CEBManagementView::ShowSecondList(int shelfIndex)
{
    if (m_layoutMode != LAYOUT_CATEGORIES) {
        SetLayoutMode(LAYOUT_CATEGORIES);
        AfterLayoutChange();
        m_subPanel.ShowWindow(SW_SHOW);
        m_subPanel.ShowShelfCategories(shelfIndex);
    }
    m_subPanel.PointToNearTopRow();
}

// Has no check of the mode: when already in it, SetLayoutMode returns at once and the list is
// simply filled again.
void CEBManagementView::ShowShelfList()
{
    SetLayoutMode(LAYOUT_SHELF_BOOKS);
    AfterLayoutChange();
    m_subPanel.ShowWindow(SW_SHOW);
    m_subPanel.ShowShelfBooks();
}

void CEBManagementView::CloseSubPanel()
{
    m_subPanel.HideControls();
    m_subPanel.ShowWindow(SW_HIDE);
    // Tab must not continue in a hidden panel, so the ring goes back to the main panel.
    if (m_currentRing == &m_subPanel)
        m_currentRing = &m_mainPanel;
    SetLayoutMode(LAYOUT_MAIN_ONLY);
    AfterLayoutChange();
}

void CEBManagementView::UpdateBookInformation(const tag_MgrContentsTbl* record, int shelfIndex)
{
    if (m_layoutMode == LAYOUT_BOOK_INFORMATION)
        m_subPanel.UpdateInformation(record, shelfIndex);
}

void CEBManagementView::UpdateSecondListShelf(int shelfIndex)
{
    if (m_layoutMode == LAYOUT_CATEGORIES)
        m_subPanel.UpdateCategoryList(shelfIndex);
}

void CEBManagementView::RefreshCategoryLists() { UpdateSecondListShelf(m_mainPanel.GetSelectedShelf()); }

void CEBManagementView::MovePointerInOtherPanel(BOOL down, CEBManagementPanel* caller)
{
    // Both panels' pointers move independently except here: the information page takes no part.
    if (m_layoutMode == LAYOUT_BOOK_INFORMATION)
        return;
    CEBManagementPanel& other = caller == &m_mainPanel ? static_cast<CEBManagementPanel&>(m_subPanel)
                                                       : static_cast<CEBManagementPanel&>(m_mainPanel);
    other.MovePointer(down);
}

// The main panel is asked first, then the sub panel if visible, and last the icons, which are not
// targets while another shelf's books are listed.
CPointedTarget* CEBManagementView::GetTargetAt(int x, int y)
{
    if (m_mainPanel.IsPointInside(x, y))
        return m_mainPanel.GetTargetAt(x, y);
    if (m_subPanel.IsWindowVisible() && m_subPanel.IsPointInside(x, y))
        return m_subPanel.GetTargetAt(x, y);
    if (m_layoutMode == LAYOUT_SHELF_BOOKS)
        return nullptr;
    for (CBookShelfIcon& icon : m_icons)
        if (icon.HitTest(POINT{x, y}) && icon.GetShelf() != nullptr)
            return &icon;
    return nullptr;
}

// The dragging panel is not called itself. A drag from the sub panel concerns only the main panel;
// one from the main panel reaches the sub panel when it shows a list, and the icons except in the
// shelf books mode.
void CEBManagementView::RouteDragOver(int x, int y, CEBManagementPanel* caller)
{
    if (caller == &m_subPanel) {
        m_mainPanel.OnDragOver(x, y);
        return;
    }
    if (m_layoutMode == LAYOUT_CATEGORIES || m_layoutMode == LAYOUT_SHELF_BOOKS)
        m_subPanel.OnDragOver(x, y);
    if (m_layoutMode != LAYOUT_SHELF_BOOKS)
        for (CBookShelfIcon& icon : m_icons)
            icon.OnDragOver(POINT{x, y});
}

void CEBManagementView::RefreshMainList()
{
    CWaitCursor wait;
    m_mainPanel.ResetAndRefresh();
}

void CEBManagementView::RebuildListsOf(CBookShelf* shelf)
{
    // Both panels are checked, so a shelf shown in each is rebuilt twice, once per list. A null
    // shelf matches nothing.
    for (CEBManagementPanel* panel :
         {static_cast<CEBManagementPanel*>(&m_mainPanel), static_cast<CEBManagementPanel*>(&m_subPanel)}) {
        CBookManagementController* list = panel->GetController();
        if (shelf != nullptr && list != nullptr && list->GetShelf() == shelf)
            list->OnNotify(LIST_NOTIFY_REBUILD, 0);
    }
}

void CEBManagementView::RefreshKeepingCaretBook() { m_mainPanel.RefreshKeepingCaretBook(); }

void CEBManagementView::MoveFocusInRing(BOOL forward)
{
    if (m_currentRing == nullptr)
        return;
    CWnd* next = forward ? m_currentRing->Next() : m_currentRing->Previous();
    // Null marks the end of a ring. With the sub panel open the focus crosses to the other ring;
    // in mode 0 it wraps round within the main panel's.
    if (next == nullptr) {
        if (m_layoutMode != LAYOUT_MAIN_ONLY)
            m_currentRing = m_currentRing == &m_mainPanel ? static_cast<CWndHolder*>(&m_subPanel)
                                                          : static_cast<CWndHolder*>(&m_mainPanel);
        else
            m_currentRing = &m_mainPanel;
        next = forward ? m_currentRing->First() : m_currentRing->Last();
        if (next == nullptr)
            return;
    }
    RECT rect;
    next->GetWindowRect(&rect);
    // The mouse pointer travels with the focus. Left over another child in the caption band, it
    // would let OnSetCursor take the focus back.
    SetCursorPos((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    next->SetFocus();
}

void CEBManagementView::OnNextControl() { MoveFocusInRing(TRUE); }

void CEBManagementView::OnPrevControl() { MoveFocusInRing(FALSE); }
