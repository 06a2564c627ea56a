// List boxes painted by the layer: rows of text, or owner-drawn rows (WM_MEASUREITEM once for a
// fixed height, WM_DRAWITEM per visible row, WM_DELETEITEM as rows go); single and multiple
// selection; scrolling by the window's bars (WM_VSCROLL by rows, WM_HSCROLL by pixels of the
// horizontal extent), whose state the list keeps up to date. A list with WS_VSCROLL keeps its
// vertical bar (disabled while every row shows); one with WS_HSCROLL shows its horizontal bar only
// while the extent is wider than the list.
#include "platform/window/ControlQt.h"

#include "platform/window/FontQt.h"
#include "platform/window/NonClient.h"
#include "platform/window/WindowFrame.h"

#include <QImage>
#include <QPainter>

#include <map>

namespace winqt {

namespace {

// Which fields matter depends on the list: text is filled when it keeps strings, data takes the
// added value when it does not, and selected counts only with multiple selection.
struct ListItem {
    std::u16string text;
    ULONG_PTR data = 0;
    bool selected = false;
};

// State of one list, owned by its NativeWindow. Row indexes are zero-based and -1 stands for no
// row; top is brought back into range by ClampTop after changes that could push it out.
class ListControl : public Control {
public:
    std::vector<ListItem> items;
    int top = 0;
    // The row that the keyboard acts from in a multiple-selection list, where LB_GETCURSEL returns
    // it too.
    int caret = -1;
    int current = -1; // the selection of a single-selection list
    // Must stay at least 1, because Visible and LB_ITEMFROMPOINT divide by it.
    int itemHeight = 16;
    bool ownerDraw = false;
    // False only for owner-drawn lists without LBS_HASSTRINGS; the lParam of an added row is then
    // a value to keep, not a text pointer.
    bool hasStrings = true;
    bool multiple = false;
    bool horizontal = false; // made with WS_HSCROLL
    int extent = 0; // LB_SETHORIZONTALEXTENT
    int left = 0; // pixels scrolled to the right
    // True while FitHorizontal is changing the bar; it stops that method from entering itself.
    bool sizing = false;
};

int Count(const ListControl* list) { return static_cast<int>(list->items.size()); }

// A client rectangle starts at 0,0, so its right and bottom are the size.
SIZE Client(HWND hwnd)
{
    RECT r;
    GetClientRect(hwnd, &r);
    return SIZE{r.right, r.bottom};
}

// Counts whole rows: 100 pixels at 16 a row give 6. The minimum of 1 keeps paging moving in a list
// lower than one row.
int Visible(HWND hwnd, const ListControl* list)
{
    return std::max(1, static_cast<int>(Client(hwnd).cy) / list->itemHeight);
}

// Keeps the last page full: with 20 rows and 6 in view top is at most 14, and when all rows fit it
// is 0.
void ClampTop(HWND hwnd, ListControl* list)
{
    int most = std::max(0, Count(list) - Visible(hwnd, list));
    list->top = std::clamp(list->top, 0, most);
}

// Client coordinates, shifted by both scroll offsets. With top 3 and height 16, row 5 spans y 32
// to 48; with extent 300, client width 200 and left 50, it spans x -50 to 250. Rows above top get
// a negative y.
RECT ItemRect(HWND hwnd, const ListControl* list, int index)
{
    int y = (index - list->top) * list->itemHeight;
    LONG width = std::max<LONG>(Client(hwnd).cx, list->extent);
    return RECT{-list->left, y, width - list->left, y + list->itemHeight};
}

// The horizontal bar shows while the extent is wider than the list.
void FitHorizontal(HWND hwnd, ListControl* list)
{
    // Showing or hiding the bar can resize the client area and so send WM_SIZE, whose handler
    // calls this method again; the flag ends that nested call at once.
    if (!list->horizontal || list->sizing)
        return;
    list->sizing = true;
    ShowScrollBar(hwnd, SB_HORZ, list->extent > Client(hwnd).cx);
    list->sizing = false;
    // A smaller extent or a wider list can leave the offset too far right. With extent 300 and
    // width 200 the most is 100; once everything fits it returns to 0.
    list->left = std::clamp(list->left, 0, std::max(0, list->extent - static_cast<int>(Client(hwnd).cx)));
}

// The bars follow the rows in view and the horizontal offset.
void SyncBars(HWND hwnd, ListControl* list)
{
    SCROLLINFO info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = 0;
    // The range includes its last value, so it ends at the last row's index. A bar's furthest
    // position is nMax - nPage + 1: for 20 rows and a page of 6 that is 19 - 6 + 1 = 14, the same
    // limit as in ClampTop.
    info.nMax = std::max(0, Count(list) - 1);
    info.nPage = static_cast<UINT>(Visible(hwnd, list));
    info.nPos = list->top;
    SCROLLINFO now;
    now.fMask = info.fMask;
    GetScrollInfo(hwnd, SB_VERT, &now);
    // This runs after nearly every message, so the bar is set only when something differs;
    // otherwise it would be redrawn each time.
    if (now.nMax != info.nMax || now.nPage != info.nPage || now.nPos != info.nPos)
        SetScrollInfo(hwnd, SB_VERT, &info, TRUE);
    if (!list->horizontal)
        return;
    // From here the units are pixels, not rows: the range is the extent and the page is the client
    // width.
    info.nMax = std::max(0, list->extent - 1);
    info.nPage = static_cast<UINT>(Client(hwnd).cx);
    info.nPos = list->left;
    now.fMask = info.fMask;
    GetScrollInfo(hwnd, SB_HORZ, &now);
    if (now.nMax != info.nMax || now.nPage != info.nPage || now.nPos != info.nPos)
        SetScrollInfo(hwnd, SB_HORZ, &info, TRUE);
}

// Draws the rows from top downwards, through the parent for an owner-drawn list and directly into
// the context's bitmap otherwise.
void Paint(HWND hwnd, NativeWindow* native, ListControl* list)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    if (dc == nullptr)
        return;
    if (ps.fErase == FALSE) {
        // WM_ERASEBKGND was answered: rows paint over it.
    }
    gfx::Bitmap* target = GetDCBitmap(dc);
    // One more than the whole rows, for a row cut off by the bottom edge.
    int visible = Visible(hwnd, list) + 1;
    for (int i = list->top; i < Count(list) && i < list->top + visible; ++i) {
        RECT rect = ItemRect(hwnd, list, i);
        const ListItem& item = list->items[static_cast<size_t>(i)];
        bool selected = list->multiple ? item.selected : i == list->current;
        if (list->ownerDraw) {
            // The focus state needs both the caret row and the keyboard focus, which is why focus
            // changes repaint the list.
            UINT state = (selected ? ODS_SELECTED : 0) | (i == list->caret && GetFocus() == hwnd ? ODS_FOCUS : 0) |
                         (IsWindowEnabled(hwnd) ? 0 : ODS_DISABLED);
            SendDrawItem(hwnd, ODT_LISTBOX, static_cast<UINT>(i), ODA_DRAWENTIRE, state, rect, item.data, dc);
            continue;
        }
        // Wraps the bitmap's own memory without copying, so the painter draws straight into the
        // target. This relies on its rows lying one after another at width * 4 bytes.
        QImage image(reinterpret_cast<uchar*>(target->Scanline(0)), target->Width(), target->Height(),
                     target->Width() * 4, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        QRect area(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
        painter.fillRect(area, selected ? QColor(0, 120, 215) : QColor(Qt::white));
        painter.setPen(selected ? Qt::white : Qt::black);
        painter.setFont(ToQFont(native->font, 1.0));
        painter.drawText(area.adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter, ToQString(item.text));
        target->MarkDirty();
    }
    EndPaint(hwnd, &ps);
}

void Redraw(HWND hwnd) { InvalidateRect(hwnd, nullptr, TRUE); }

// Tells the parent that an owner-drawn row is going, so that it can free what the row's data
// refers to. Call it before the row is erased, since data is read from the row here.
void DeleteNotice(HWND hwnd, ListControl* list, size_t index)
{
    if (!list->ownerDraw)
        return;
    DELETEITEMSTRUCT item{ODT_LISTBOX, static_cast<UINT>(GetDlgCtrlID(hwnd)), static_cast<UINT>(index), hwnd,
                          list->items[index].data};
    if (HWND parent = GetParent(hwnd))
        SendMessage(parent, WM_DELETEITEM, item.CtlID, reinterpret_cast<LPARAM>(&item));
}

// The path for clicks, and for keys in a single-selection list: it toggles the row with multiple
// selection and otherwise makes it the current one. An index out of range is ignored.
void Select(HWND hwnd, ListControl* list, int index, bool notify)
{
    if (index < 0 || index >= Count(list))
        return;
    if (list->multiple)
        list->items[static_cast<size_t>(index)].selected = !list->items[static_cast<size_t>(index)].selected;
    else
        list->current = index;
    list->caret = index;
    Redraw(hwnd);
    // Sent last, so that a parent that answers by asking for the selection already gets the new
    // one. LB_SETCURSEL does not come through here and sends no notice.
    if (notify && (GetWindowStyle(hwnd) & LBS_NOTIFY))
        NotifyParent(hwnd, LBN_SELCHANGE);
}

LRESULT ListMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

} // namespace

// Lets ListMessage do the work, then brings the bars in line, so handlers need only change the
// list's fields. The result is kept aside because updating the bars may send further messages.
LRESULT ListBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = ListMessage(hwnd, message, wParam, lParam);
    // The bars are left alone while the window is being torn down. The list is looked up afresh
    // because the message itself may have created it.
    if (message != WM_DESTROY && message != WM_NCDESTROY) {
        if (auto* list = ControlOf<ListControl>(hwnd))
            SyncBars(hwnd, list);
    }
    return result;
}

namespace {

// Handles WM_CREATE before anything else, since that makes the ListControl the other cases need;
// messages that arrive without one get default handling.
LRESULT ListMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    NativeWindow* native = FromHandle(hwnd);
    if (native == nullptr)
        return 0;
    if (message == WM_CREATE) {
        auto control = std::make_unique<ListControl>();
        // The window takes ownership on the next line, so a plain pointer is kept for the setup
        // that follows.
        ListControl* list = control.get();
        native->control = std::move(control);
        DWORD style = native->style;
        list->ownerDraw = (style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0;
        list->hasStrings = !list->ownerDraw || (style & LBS_HASSTRINGS) != 0;
        // Extended selection is handled just like multiple selection: a click toggles one row.
        list->multiple = (style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0;
        list->horizontal = (style & WS_HSCROLL) != 0;
        FitHorizontal(hwnd, list);
        if (list->ownerDraw) {
            // The default height goes out as the starting value, so a parent that does not fill it
            // in leaves rows at 16. A zero answer is raised to 1 because the height is a divisor.
            MEASUREITEMSTRUCT measure{ODT_LISTBOX, native->id, 0, 0, static_cast<UINT>(list->itemHeight), 0};
            if (HWND parent = GetParent(hwnd))
                SendMessage(parent, WM_MEASUREITEM, native->id, reinterpret_cast<LPARAM>(&measure));
            list->itemHeight = std::max(1, static_cast<int>(measure.itemHeight));
        }
        return 0;
    }
    auto* list = dynamic_cast<ListControl*>(native->control.get());
    if (list == nullptr)
        return DefWindowProc(hwnd, message, wParam, lParam);
    // The count before the message acts; inserting and deleting below rely on this older value.
    int count = Count(list);
    // Going through LONG makes an index of -1, a huge number as WPARAM, negative again, so it is
    // refused.
    auto valid = [count](WPARAM index) { return static_cast<LONG>(index) >= 0 && static_cast<int>(index) < count; };
    switch (message) {
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_PAINT:
        Paint(hwnd, native, list);
        return 0;
    case WM_DESTROY: // rows go while the parent can still hear of them
        for (size_t i = 0; i < list->items.size(); ++i)
            DeleteNotice(hwnd, list, i);
        // Emptied at once so that no later message can report the same rows a second time.
        list->items.clear();
        return DefWindowProc(hwnd, message, wParam, lParam);
    case LB_ADDSTRING:
    case LB_INSERTSTRING: {
        // A row with text starts with data 0 until LB_SETITEMDATA sets it, and a null text pointer
        // is stored as empty text.
        ListItem item;
        if (list->hasStrings)
            item.text = lParam != 0 ? reinterpret_cast<LPCWSTR>(lParam) : u"";
        else
            item.data = static_cast<ULONG_PTR>(lParam);
        // Adding, inserting at a negative index and inserting past the end all append.
        int at = message == LB_ADDSTRING || static_cast<LONG>(wParam) < 0 || static_cast<int>(wParam) > count
                     ? count
                     : static_cast<int>(wParam);
        list->items.insert(list->items.begin() + at, item);
        // Keeps the same row selected: with row 2 current, an insertion at 1 makes it row 3.
        if (!list->multiple && list->current >= at)
            ++list->current;
        Redraw(hwnd);
        return at;
    }
    case LB_DELETESTRING: {
        if (!valid(wParam))
            return LB_ERR;
        DeleteNotice(hwnd, list, wParam);
        list->items.erase(list->items.begin() + static_cast<std::ptrdiff_t>(wParam));
        // Deleting the current row leaves no selection, while deleting one above it moves the
        // index up: current 4 becomes 3 when row 2 goes.
        if (!list->multiple) {
            if (list->current == static_cast<int>(wParam))
                list->current = -1;
            else if (list->current > static_cast<int>(wParam))
                --list->current;
        }
        // A list scrolled to its end would otherwise show a gap: with 20 rows and 6 in view, top
        // 14 becomes 13 after one deletion.
        ClampTop(hwnd, list);
        Redraw(hwnd);
        return count - 1;
    }
    case LB_RESETCONTENT:
        for (size_t i = 0; i < list->items.size(); ++i)
            DeleteNotice(hwnd, list, i);
        list->items.clear();
        list->top = 0;
        list->current = list->caret = -1;
        Redraw(hwnd);
        return 0;
    case LB_GETCOUNT:
        return count;
    case LB_GETTEXTLEN:
        return valid(wParam) ? static_cast<LRESULT>(list->items[wParam].text.size()) : LB_ERR;
    case LB_GETTEXT: {
        if (!valid(wParam))
            return LB_ERR;
        // Without strings the caller gets the row's value, so its buffer must hold a ULONG_PTR,
        // and the result is that size in bytes.
        if (!list->hasStrings) {
            if (lParam != 0)
                *reinterpret_cast<ULONG_PTR*>(lParam) = list->items[wParam].data;
            return sizeof(ULONG_PTR);
        }
        const std::u16string& text = list->items[wParam].text;
        // The buffer must have room for the text and a closing zero, one unit more than
        // LB_GETTEXTLEN reports. A null buffer just gets the length.
        auto* out = reinterpret_cast<char16_t*>(lParam);
        if (out != nullptr) {
            std::copy(text.begin(), text.end(), out);
            out[text.size()] = 0;
        }
        return static_cast<LRESULT>(text.size());
    }
    case LB_GETITEMDATA:
        return valid(wParam) ? static_cast<LRESULT>(list->items[wParam].data) : LB_ERR;
    case LB_SETITEMDATA:
        if (!valid(wParam))
            return LB_ERR;
        list->items[wParam].data = static_cast<ULONG_PTR>(lParam);
        return TRUE;
    case LB_GETCURSEL:
        return list->multiple ? list->caret : list->current;
    case LB_SETCURSEL:
        if (list->multiple)
            return LB_ERR;
        // An invalid index, -1 included, clears the selection; the -1 returned then equals LB_ERR.
        list->current = valid(wParam) ? static_cast<int>(wParam) : -1;
        Redraw(hwnd);
        return list->current;
    case LB_GETSEL:
        if (!valid(wParam))
            return LB_ERR;
        return list->multiple ? list->items[wParam].selected : static_cast<int>(wParam) == list->current;
    case LB_SETSEL: {
        if (!list->multiple)
            return LB_ERR;
        // The parameters swap roles here: lParam is the row and wParam the new state. Row -1
        // applies the state to all rows.
        auto index = static_cast<LONG>(lParam);
        if (index == -1) {
            for (ListItem& item : list->items)
                item.selected = wParam != 0;
        } else if (index >= 0 && index < count) {
            list->items[static_cast<size_t>(index)].selected = wParam != 0;
        } else {
            return LB_ERR;
        }
        Redraw(hwnd);
        return 0;
    }
    case LB_GETSELCOUNT: {
        if (!list->multiple)
            return LB_ERR;
        return std::count_if(list->items.begin(), list->items.end(), [](const ListItem& i) { return i.selected; });
    }
    case LB_GETTOPINDEX:
        return list->top;
    case LB_SETTOPINDEX:
        if (!valid(wParam))
            return LB_ERR;
        // The request is clamped afterwards: with 20 rows and 6 in view, asking for row 18 gives
        // top 14.
        list->top = static_cast<int>(wParam);
        ClampTop(hwnd, list);
        Redraw(hwnd);
        return 0;
    case LB_GETCARETINDEX:
        return list->caret;
    case LB_SETCARETINDEX:
        if (!valid(wParam))
            return LB_ERR;
        list->caret = static_cast<int>(wParam);
        return 0;
    case LB_GETITEMRECT:
        if (!valid(wParam) || lParam == 0)
            return LB_ERR;
        *reinterpret_cast<RECT*>(lParam) = ItemRect(hwnd, list, static_cast<int>(wParam));
        return 1;
    case LB_GETITEMHEIGHT:
        return list->itemHeight;
    case LB_SETITEMHEIGHT:
        if (lParam <= 0 || lParam > 255)
            return LB_ERR;
        list->itemHeight = static_cast<int>(lParam);
        // Taller or shorter rows change how many fit, and with that the largest allowed top.
        ClampTop(hwnd, list);
        Redraw(hwnd);
        return 0;
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT:
        // The search starts after the given row, so -1 starts at row 0 and 4 at row 5.
        for (int i = std::max(0, static_cast<int>(static_cast<LONG>(wParam)) + 1); i < count; ++i) {
            const ListItem& item = list->items[static_cast<size_t>(i)];
            // Without strings the stored values are compared. For text, rfind with position 0 can
            // match only at the start, which makes it a prefix test.
            if (!list->hasStrings               ? item.data == static_cast<ULONG_PTR>(lParam)
                : message == LB_FINDSTRINGEXACT ? item.text == reinterpret_cast<LPCWSTR>(lParam)
                                                : item.text.rfind(reinterpret_cast<LPCWSTR>(lParam), 0) == 0)
                return i;
        }
        return LB_ERR;
    // The low word is the nearest row and the high word is 1 when the point lies above or below
    // the rows. With top 3 and height 16, y 40 gives row 5; an empty list gives row 0 marked as
    // outside.
    case LB_ITEMFROMPOINT: {
        int y = GET_Y_LPARAM(lParam);
        int index = list->top + (y >= 0 ? y / list->itemHeight : -1);
        bool outside = y < 0 || index >= count;
        return MAKELONG(std::clamp(index, 0, std::max(0, count - 1)), outside ? 1 : 0);
    }
    // The cases may push top out of range; the ClampTop after the switch corrects them all.
    case WM_VSCROLL: {
        int page = Visible(hwnd, list);
        switch (LOWORD(static_cast<DWORD>(wParam))) {
        case SB_LINEUP:
            --list->top;
            break;
        case SB_LINEDOWN:
            ++list->top;
            break;
        case SB_PAGEUP:
            list->top -= page;
            break;
        case SB_PAGEDOWN:
            list->top += page;
            break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
            // The position travels in the high word, so it has 16 bits.
            list->top = HIWORD(static_cast<DWORD>(wParam));
            break;
        case SB_TOP:
            list->top = 0;
            break;
        case SB_BOTTOM:
            // Deliberately past the end: the clamp turns it into the start of the last full page.
            list->top = count;
            break;
        default:
            return 0;
        }
        ClampTop(hwnd, list);
        Redraw(hwnd);
        return 0;
    }
    case WM_HSCROLL: {
        int page = std::max(1, static_cast<int>(Client(hwnd).cx));
        switch (LOWORD(static_cast<DWORD>(wParam))) {
        // The vertical names have the same values as the horizontal ones, so line up and down mean
        // left and right here.
        case SB_LINEUP:
            list->left -= 8;
            break;
        case SB_LINEDOWN:
            list->left += 8;
            break;
        case SB_PAGEUP:
            list->left -= page;
            break;
        case SB_PAGEDOWN:
            list->left += page;
            break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
            list->left = HIWORD(static_cast<DWORD>(wParam));
            break;
        case SB_TOP:
            list->left = 0;
            break;
        case SB_BOTTOM:
            list->left = list->extent;
            break;
        default:
            return 0;
        }
        // Stops when the right edge of the extent meets the right edge of the list.
        list->left = std::clamp(list->left, 0, std::max(0, list->extent - page));
        Redraw(hwnd);
        return 0;
    }
    case LB_SETHORIZONTALEXTENT:
        list->extent = std::max(0, static_cast<int>(wParam));
        FitHorizontal(hwnd, list);
        Redraw(hwnd);
        return 0;
    case LB_GETHORIZONTALEXTENT:
        return list->extent;
    case WM_SIZE:
        // The bar comes first, because showing or hiding it changes the client height from which
        // ClampTop works out the rows in view.
        FitHorizontal(hwnd, list);
        ClampTop(hwnd, list);
        Redraw(hwnd);
        return 0;
    case WM_MOUSEWHEEL:
        // One row per message whatever the size of the delta, sent through WM_VSCROLL to share its
        // clamping.
        SendMessage(hwnd, WM_VSCROLL, GET_WHEEL_DELTA_WPARAM(wParam) > 0 ? SB_LINEUP : SB_LINEDOWN, 0);
        return 0;
    case WM_LBUTTONDOWN: {
        SetFocus(hwnd);
        LRESULT hit = SendMessage(hwnd, LB_ITEMFROMPOINT, 0, lParam);
        // A click below the last row takes the focus but leaves the selection as it was.
        if (HIWORD(static_cast<DWORD>(hit)) == 0)
            Select(hwnd, list, LOWORD(static_cast<DWORD>(hit)), true);
        return 0;
    }
    case WM_LBUTTONDBLCLK:
        if (GetWindowStyle(hwnd) & LBS_NOTIFY)
            NotifyParent(hwnd, LBN_DBLCLK);
        return 0;
    case WM_KEYDOWN: {
        // May be -1 when nothing is selected; Down then goes to row 0, and Up is clamped to row 0
        // as well.
        int from = list->multiple ? list->caret : list->current;
        int page = Visible(hwnd, list);
        int to = from;
        switch (wParam) {
        case VK_UP:
            to = from - 1;
            break;
        case VK_DOWN:
            to = from + 1;
            break;
        case VK_PRIOR:
            to = from - page;
            break;
        case VK_NEXT:
            to = from + page;
            break;
        case VK_HOME:
            to = 0;
            break;
        case VK_END:
            to = count - 1;
            break;
        default:
            return 0;
        }
        to = std::clamp(to, 0, std::max(0, count - 1));
        // Pressing a key at the end of the list changes nothing, so no LBN_SELCHANGE is sent for
        // it.
        if (count > 0 && to != from) {
            // With multiple selection the keys move only the caret and leave the selected rows
            // alone.
            if (list->multiple)
                list->caret = to;
            else
                Select(hwnd, list, to, true);
            // Scrolls just far enough to show the row: with top 0 and a page of 6, moving to row 6
            // makes top 1.
            if (to < list->top)
                list->top = to;
            else if (to >= list->top + page)
                list->top = to - page + 1;
            ClampTop(hwnd, list);
            Redraw(hwnd);
        }
        return 0;
    }
    // The caret row's look in an owner-drawn list depends on the focus.
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        Redraw(hwnd);
        return 0;
    default:
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

} // namespace

} // namespace winqt
