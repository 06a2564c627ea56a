// The cover pane: drawing, button layout and focus, and the buttons' commands.
#include "reader/FirstView.h"

#include "bookfile/KVFReader.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Brush.h"
#include "platform/graphics/Graphics.h"
#include "platform/window/ControlMessages.h"
#include "reader/PanelButtonMask.h"
#include "reader/ReaderPaneCommands.h"

#include <algorithm>

namespace {

constexpr gfx::ARGB kWhite = 0xFFFFFFFF;
constexpr gfx::ARGB kBlack = 0xFF000000;

struct CoverButton {
    const char16_t* name;
    UINT id;
    const char16_t* caption;
};
// The position in this table is the button index used by m_buttons, m_images, the layout and
// ActOn, so a change of order has to be made in all of them.
constexpr CoverButton kButtons[kCoverButtonCount] = {
    {u"F0", ID_COVER_CONTINUE, u"続きを読む"},
    {u"F1", ID_COVER_FROM_START, u"最初から読む"},
    {u"F2", ID_SHOW_TOC, u"目次リストを表示"},
    {u"F3", ID_SHOW_MEMOS, u"しおりメモ一覧を表示"},
};

constexpr int kTitleCharsPerLine = 13;
constexpr int kTitleMaxLines = 4;
constexpr UINT kAuthorTextFlags = KVFTEXT_FAR | KVFTEXT_VCENTER;

} // namespace

CFirstView::CFirstView() { m_panelMask = kPanelMask; }

CFirstView::~CFirstView() = default;

BOOL CFirstView::Create(DWORD style, const RECT& rect, IReaderPaneHost* view, UINT id)
{
    m_pHost = view;
    if (!CKVFView::Create(u"fv", style, rect, view, id))
        return FALSE;
    // The buttons start at the corner with their final size; LayoutButtons moves them into place.
    const SIZE size = CCoverButtonLayout::ButtonSize(m_zoom);
    for (int i = 0; i < kCoverButtonCount; ++i)
        m_buttons[i].Create(kButtons[i].name, RECT{0, 0, size.cx, size.cy}, this, kButtons[i].id);
    return TRUE;
}

// Fails before anything is drawn when there is no host, reader, book header, book information or
// back bitmap. After that it works from top to bottom, with y as the running edge of what has been
// drawn.
BOOL CFirstView::RenderCover()
{
    CKVFReader* reader = m_pHost != nullptr ? m_pHost->GetReader() : nullptr;
    const CKVFXMLInfo* info =
        reader != nullptr && reader->m_pBookHeader != nullptr ? reader->m_pBookHeader->xmlInfo : nullptr;
    gfx::Bitmap* back = m_backBitmap.get();
    if (info == nullptr || back == nullptr)
        return FALSE;
    m_title = info->Title;
    m_author = info->Author;

    // The zoom counts in ten-thousandths: 15000 gives z = 1.5.
    const float z = static_cast<float>(m_zoom) / 10000.0f;
    const float width = static_cast<float>(back->Width());
    back->Clear(kWhite);
    float y = 24 * z;

    CreateFont(44 * z);
    const gfx::PointF titleAt{static_cast<float>(MulDiv(16, m_zoom, 10000)),
                              static_cast<float>(MulDiv(24, m_zoom, 10000))};
    DrawWrappedText(back, m_title, m_title.GetLength(), kTitleCharsPerLine, kTitleMaxLines, &titleAt, 0, 0, kBlack, 0);
    // Capped at the same four lines as the drawing, so a longer title does not push the rules down
    // further. At zoom 10000 a title of two lines moves y from 24 to 24 + 44 * 2 + 7 = 119.
    const int lines = std::min(CountWrappedLines(m_title, m_title.GetLength(), kTitleCharsPerLine), kTitleMaxLines);
    y += static_cast<float>(44 * lines + 7) * z;

    {
        gfx::Graphics graphics(back);
        const gfx::SolidBrush black(kBlack);
        graphics.FillRectangle(black, gfx::RectF{0, y, width, 5 * z});
        // One more than the rule's height, which leaves a gap of 1. With y at 119 the thick rule
        // covers 119 to 124, the thin one 125 to 127, and the author's rectangle begins at 127.
        y += 6 * z;
        graphics.FillRectangle(black, gfx::RectF{0, y, width, 2 * z});
        y += 2 * z;
    }

    CreateFont(28 * z);
    const RECT authorRect{MulDiv(16, m_zoom, 10000), static_cast<int>(y), MulDiv(589, m_zoom, 10000),
                          static_cast<int>(y + 46 * z)};
    DrawTextInRect(back, m_author, m_author.GetLength(), &authorRect, kBlack, kAuthorTextFlags);

    // Laid out again with each rendering, so a last position or memos that have come or gone since
    // are taken into account.
    LayoutButtons();
    Invalidate(FALSE);
    return TRUE;
}

// The host's last position and memos decide which buttons the layout shows. The others are
// disabled as well as hidden.
BOOL CFirstView::LayoutButtons()
{
    RECT client{};
    GetClientRect(&client);
    const BOOL hasLast = m_pHost != nullptr && m_pHost->HasLastPosition();
    const BOOL hasMemos = m_pHost != nullptr && m_pHost->HasMemos();
    m_layout.Layout(client.right - client.left, m_zoom, hasLast, hasMemos);
    for (int i = 0; i < kCoverButtonCount; ++i) {
        CTableButton& button = m_buttons[i];
        if (button.m_hWnd == nullptr)
            continue;
        if (m_layout.IsShown(i)) {
            const RECT& r = m_layout.GetRect(i);
            button.SetWindowPos(nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, 0);
            button.EnableWindow(TRUE);
            button.ShowWindow(SW_SHOW);
        } else {
            button.EnableWindow(FALSE);
            button.ShowWindow(SW_HIDE);
        }
    }
    // Tries the remembered button first and then goes round, so that a focused button which has
    // just been hidden hands over to another: from 3 the order is 3, 0, 1, 2.
    for (int i = 0; i < kCoverButtonCount; ++i)
        if (FocusButton((m_focused + i) % kCoverButtonCount))
            break;
    return TRUE;
}

// Lays the buttons out, then draws three faces for each at the current zoom. It has to run again
// when the zoom changes, because the bitmaps are made at the scaled size.
void CFirstView::CreateButtonImages()
{
    LayoutButtons();
    const float z = static_cast<float>(m_zoom) / 10000.0f;
    CreateFont(36 * z);
    const SIZE size = CCoverButtonLayout::ButtonSize(m_zoom);
    for (int i = 0; i < kCoverButtonCount; ++i) {
        auto& images = m_images[i];
        // Each assignment frees the bitmap the button still points to, so SetImages below must
        // follow before the button is drawn again.
        for (auto& image : images)
            image = gfx::Bitmap::Create(size.cx, size.cy);
        DrawButtonImages(i, images[0].get(), images[1].get(), images[2].get());
        m_buttons[i].SetImages(images[0].get(), images[1].get(), images[2].get());
    }
    // The captions were drawn at 36 with the pane's shared font; the base size is put back for
    // later text.
    CreateFont(kBaseFontPixels * z);
}

void CFirstView::DrawButtonImages(int index, gfx::Bitmap* normal, gfx::Bitmap* focused, gfx::Bitmap* pressed)
{
    gfx::Bitmap* const faces[kTableButtonFaceCount] = {normal, focused, pressed};
    const SIZE size = CCoverButtonLayout::ButtonSize(m_zoom);
    DrawTableButtonFaces(*this, faces, static_cast<float>(size.cx), static_cast<float>(size.cy));
    const char16_t* caption = kButtons[index].caption;
    const int length = static_cast<int>(std::char_traits<char16_t>::length(caption));
    const gfx::PointF at{static_cast<float>(MulDiv(14, m_zoom, 10000)), static_cast<float>(MulDiv(10, m_zoom, 10000))};
    // Ten characters to one line: the longest caption in the table has exactly ten, so a longer
    // one would not fit. A face whose bitmap could not be created is skipped.
    for (gfx::Bitmap* face : faces)
        if (face != nullptr)
            DrawWrappedText(face, caption, length, 10, 1, &at, 0, 0, kBlack, 0);
}

BOOL CFirstView::FocusButton(int index)
{
    // A hidden button, an index out of range or a button without a window is refused, and
    // m_focused keeps its old value.
    if (index < 0 || index >= kCoverButtonCount || !m_layout.IsShown(index) || m_buttons[index].m_hWnd == nullptr)
        return FALSE;
    // A cover that is neither shown nor being shown leaves the focus where it is; the button
    // takes it when the cover does.
    if ((GetStyle() & WS_VISIBLE) == 0 && !m_bShowing) {
        m_focused = index;
        return TRUE;
    }
    m_buttons[index].SetFocus();
    // SetFocus can fail, for example on a disabled window, so the index is remembered only once
    // the button really has the focus.
    if (::GetFocus() != m_buttons[index].m_hWnd)
        return FALSE;
    m_focused = index;
    return TRUE;
}

// Where the next shown button is comes from the layout; if FocusButton refuses it, the remembered
// index does not move.
void CFirstView::FocusNextButton() { FocusButton(m_layout.NextShown(m_focused)); }

void CFirstView::FocusPreviousButton() { FocusButton(m_layout.PreviousShown(m_focused)); }

void CFirstView::OnPaint()
{
    // The images and the cover are made at the first paint after a render is asked for. Later
    // paints just copy the back bitmap.
    if (m_bNeedRender) {
        CreateButtonImages();
        RenderCover();
        m_bNeedRender = FALSE;
    }
    PaintBackBitmap(*this);
}

void CFirstView::OnShowWindow(BOOL show, UINT status)
{
    CKVFView::OnShowWindow(show, status);
    // With a render still due, the work is left to OnPaint, which makes the button images too.
    if (show && !m_bNeedRender) {
        // WM_SHOWWINDOW arrives before WS_VISIBLE is set, so without this flag FocusButton would
        // only note the button and not give it the focus.
        m_bShowing = TRUE;
        RenderCover();
        m_bShowing = FALSE;
    }
}

void CFirstView::OnSetFocus(CWnd* oldWnd)
{
    CKVFView::OnSetFocus(oldWnd);
    // Focus that lands on the pane is passed on to a button, looking from the remembered one.
    FocusButton(m_layout.FirstShownFrom(m_focused));
}

void CFirstView::OnKeyDown(UINT key, UINT repeat, UINT flags)
{
    if (key == VK_UP)
        FocusPreviousButton();
    else if (key == VK_DOWN)
        FocusNextButton();
    CKVFView::OnKeyDown(key, repeat, flags);
}

void CFirstView::ActOn(int index)
{
    if (m_pHost == nullptr)
        return;
    switch (index) {
    case kCoverContinueButton:
        m_pHost->OpenAtLastPosition();
        break;
    case kCoverBeginningButton:
        // The pages are brought up only if the move succeeded.
        if (m_pHost->GoToPosition(0, 100, FALSE))
            m_pHost->ShowPages();
        break;
    case kCoverContentsButton:
        // Posted, not sent, so this handler does not wait while the view carries out the command.
        PostToView(WM_COMMAND, ID_SHOW_TOC, 0);
        break;
    case kCoverMemosButton:
        PostToView(WM_COMMAND, ID_SHOW_MEMOS, 0);
        break;
    default:
        break;
    }
}

void CFirstView::PostToView(UINT message, WPARAM wParam, LPARAM lParam)
{
    CWnd* view = m_pHost != nullptr ? m_pHost->GetViewWindow() : nullptr;
    if (view != nullptr)
        view->PostMessage(message, wParam, lParam);
}

BOOL CFirstView::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    // The high word is the notification code. A command with another code, such as a single
    // click's, goes past the tests below without acting.
    const bool doubleClick = HIWORD(wParam) == BN_DOUBLECLICKED;
    switch (id) {
    case ID_COVER_CONTINUE:
        if (doubleClick)
            ActOn(kCoverContinueButton);
        break;
    case ID_COVER_FROM_START:
        if (doubleClick)
            ActOn(kCoverBeginningButton);
        break;
    case ID_BACK:
    case ID_SHOW_TOC:
    case ID_SHOW_MEMOS:
        if (doubleClick)
            PostToView(WM_COMMAND, wParam, lParam);
        break;
    case ID_NEXT_LINK:
        FocusNextButton();
        break;
    case ID_PREV_LINK:
        FocusPreviousButton();
        break;
    case ID_TABLEBUTTON_FOCUS:
        // lParam holds the button's window handle. Matching it back to an index keeps m_focused
        // right when the focus moved without FocusButton.
        for (int i = 0; i < kCoverButtonCount; ++i)
            if (m_buttons[i].m_hWnd != nullptr && reinterpret_cast<LPARAM>(m_buttons[i].m_hWnd) == lParam)
                m_focused = i;
        break;
    case ID_TABLEBUTTON_CONTEXT:
        PostToView(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(m_hWnd), lParam);
        break;
    case ID_ENTER:
        ActOn(m_focused);
        break;
    default:
        break;
    }
    // The base class gets each command as well, including those handled above.
    return CKVFView::OnCommand(wParam, lParam);
}
