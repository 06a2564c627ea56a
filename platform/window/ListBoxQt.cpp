// List boxes painted by the layer: rows of text, or owner-drawn rows (WM_MEASUREITEM once for a
// fixed height, WM_DRAWITEM per visible row, WM_DELETEITEM as rows go); single and multiple
// selection; a vertical bar strip at the right with GetScrollInfo and WM_VSCROLL.
#include "platform/window/ControlQt.h"

#include "platform/window/FontQt.h"
#include "platform/window/WindowFrame.h"

#include <QImage>
#include <QPainter>

#include <map>

namespace winqt {

namespace {

struct ListItem {
    std::u16string text;
    ULONG_PTR data = 0;
    bool selected = false;
};

class ListControl : public Control {
public:
    std::vector<ListItem> items;
    int top = 0;
    int caret = -1;
    int current = -1; // the selection of a single-selection list
    int itemHeight = 16;
    bool ownerDraw = false;
    bool hasStrings = true;
    bool multiple = false;
    bool bar = false;
};

int Count(const ListControl* list) { return static_cast<int>(list->items.size()); }

SIZE Client(HWND hwnd)
{
    RECT r;
    GetClientRect(hwnd, &r);
    return SIZE{r.right, r.bottom};
}

int BarWidth(const ListControl* list) { return list->bar ? GetSystemMetrics(SM_CXVSCROLL) : 0; }
int Visible(HWND hwnd, const ListControl* list)
{
    return std::max(1, static_cast<int>(Client(hwnd).cy) / list->itemHeight);
}

void ClampTop(HWND hwnd, ListControl* list)
{
    int most = std::max(0, Count(list) - Visible(hwnd, list));
    list->top = std::clamp(list->top, 0, most);
}

RECT ItemRect(HWND hwnd, const ListControl* list, int index)
{
    int y = (index - list->top) * list->itemHeight;
    return RECT{0, y, static_cast<LONG>(Client(hwnd).cx) - BarWidth(list), y + list->itemHeight};
}

void Paint(HWND hwnd, NativeWindow* native, ListControl* list)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    if (dc == nullptr)
        return;
    if (ps.fErase == FALSE) {
        // WM_ERASEBKGND was answered: rows paint over it.
    }
    SIZE client = Client(hwnd);
    gfx::Bitmap* target = GetDCBitmap(dc);
    int visible = Visible(hwnd, list) + 1;
    for (int i = list->top; i < Count(list) && i < list->top + visible; ++i) {
        RECT rect = ItemRect(hwnd, list, i);
        const ListItem& item = list->items[static_cast<size_t>(i)];
        bool selected = list->multiple ? item.selected : i == list->current;
        if (list->ownerDraw) {
            UINT state = (selected ? ODS_SELECTED : 0) | (i == list->caret && GetFocus() == hwnd ? ODS_FOCUS : 0) |
                         (IsWindowEnabled(hwnd) ? 0 : ODS_DISABLED);
            SendDrawItem(hwnd, ODT_LISTBOX, static_cast<UINT>(i), ODA_DRAWENTIRE, state, rect, item.data, dc);
            continue;
        }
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
    if (list->bar) {
        // The strip: a track and a thumb that "Own-look scroll bars" may paint over.
        QImage image(reinterpret_cast<uchar*>(target->Scanline(0)), target->Width(), target->Height(),
                     target->Width() * 4, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        int width = BarWidth(list);
        QRect track(static_cast<int>(client.cx) - width, 0, width, static_cast<int>(client.cy));
        painter.fillRect(track, QColor(230, 230, 230));
        int count = Count(list);
        int page = Visible(hwnd, list);
        if (count > page) {
            int height = std::max(8, track.height() * page / count);
            int y = (track.height() - height) * list->top / std::max(1, count - page);
            painter.fillRect(QRect(track.left() + 2, y, width - 4, height), QColor(160, 160, 160));
        }
        target->MarkDirty();
    }
    EndPaint(hwnd, &ps);
}

void Redraw(HWND hwnd) { InvalidateRect(hwnd, nullptr, TRUE); }

void DeleteNotice(HWND hwnd, ListControl* list, size_t index)
{
    if (!list->ownerDraw)
        return;
    DELETEITEMSTRUCT item{ODT_LISTBOX, static_cast<UINT>(GetDlgCtrlID(hwnd)), static_cast<UINT>(index), hwnd,
                          list->items[index].data};
    if (HWND parent = GetParent(hwnd))
        SendMessage(parent, WM_DELETEITEM, item.CtlID, reinterpret_cast<LPARAM>(&item));
}

std::map<HWND, SCROLLINFO>& ScrollInfos()
{
    static std::map<HWND, SCROLLINFO> infos;
    return infos;
}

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
    if (notify && (GetWindowStyle(hwnd) & LBS_NOTIFY))
        NotifyParent(hwnd, LBN_SELCHANGE);
}

} // namespace

LRESULT ListBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    NativeWindow* native = FromHandle(hwnd);
    if (native == nullptr)
        return 0;
    if (message == WM_CREATE) {
        auto control = std::make_unique<ListControl>();
        ListControl* list = control.get();
        native->control = std::move(control);
        DWORD style = native->style;
        list->ownerDraw = (style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0;
        list->hasStrings = !list->ownerDraw || (style & LBS_HASSTRINGS) != 0;
        list->multiple = (style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0;
        list->bar = (style & WS_VSCROLL) != 0;
        if (list->ownerDraw) {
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
    int count = Count(list);
    auto valid = [count](WPARAM index) { return static_cast<LONG>(index) >= 0 && static_cast<int>(index) < count; };
    switch (message) {
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_PAINT:
        Paint(hwnd, native, list);
        return 0;
    case WM_NCDESTROY:
        for (size_t i = 0; i < list->items.size(); ++i)
            DeleteNotice(hwnd, list, i);
        list->items.clear();
        ScrollInfos().erase(hwnd);
        return DefWindowProc(hwnd, message, wParam, lParam);
    case LB_ADDSTRING:
    case LB_INSERTSTRING: {
        ListItem item;
        if (list->hasStrings)
            item.text = lParam != 0 ? reinterpret_cast<LPCWSTR>(lParam) : u"";
        else
            item.data = static_cast<ULONG_PTR>(lParam);
        int at = message == LB_ADDSTRING || static_cast<LONG>(wParam) < 0 || static_cast<int>(wParam) > count
                     ? count
                     : static_cast<int>(wParam);
        list->items.insert(list->items.begin() + at, item);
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
        if (!list->multiple) {
            if (list->current == static_cast<int>(wParam))
                list->current = -1;
            else if (list->current > static_cast<int>(wParam))
                --list->current;
        }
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
        if (!list->hasStrings) {
            if (lParam != 0)
                *reinterpret_cast<ULONG_PTR*>(lParam) = list->items[wParam].data;
            return sizeof(ULONG_PTR);
        }
        const std::u16string& text = list->items[wParam].text;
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
        ClampTop(hwnd, list);
        Redraw(hwnd);
        return 0;
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT:
        for (int i = std::max(0, static_cast<int>(static_cast<LONG>(wParam)) + 1); i < count; ++i) {
            const ListItem& item = list->items[static_cast<size_t>(i)];
            if (!list->hasStrings               ? item.data == static_cast<ULONG_PTR>(lParam)
                : message == LB_FINDSTRINGEXACT ? item.text == reinterpret_cast<LPCWSTR>(lParam)
                                                : item.text.rfind(reinterpret_cast<LPCWSTR>(lParam), 0) == 0)
                return i;
        }
        return LB_ERR;
    case LB_ITEMFROMPOINT: {
        int y = GET_Y_LPARAM(lParam);
        int index = list->top + (y >= 0 ? y / list->itemHeight : -1);
        bool outside = y < 0 || index >= count;
        return MAKELONG(std::clamp(index, 0, std::max(0, count - 1)), outside ? 1 : 0);
    }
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
            list->top = HIWORD(static_cast<DWORD>(wParam));
            break;
        case SB_TOP:
            list->top = 0;
            break;
        case SB_BOTTOM:
            list->top = count;
            break;
        default:
            return 0;
        }
        ClampTop(hwnd, list);
        Redraw(hwnd);
        return 0;
    }
    case WM_MOUSEWHEEL:
        SendMessage(hwnd, WM_VSCROLL, GET_WHEEL_DELTA_WPARAM(wParam) > 0 ? SB_LINEUP : SB_LINEDOWN, 0);
        return 0;
    case WM_LBUTTONDOWN: {
        SetFocus(hwnd);
        int x = GET_X_LPARAM(lParam);
        if (list->bar && x >= Client(hwnd).cx - BarWidth(list)) {
            // The strip: pages up or down by where it is pressed.
            int y = GET_Y_LPARAM(lParam);
            SendMessage(hwnd, WM_VSCROLL, y < Client(hwnd).cy / 2 ? SB_PAGEUP : SB_PAGEDOWN, 0);
            return 0;
        }
        LRESULT hit = SendMessage(hwnd, LB_ITEMFROMPOINT, 0, lParam);
        if (HIWORD(static_cast<DWORD>(hit)) == 0)
            Select(hwnd, list, LOWORD(static_cast<DWORD>(hit)), true);
        return 0;
    }
    case WM_LBUTTONDBLCLK:
        if (GetWindowStyle(hwnd) & LBS_NOTIFY)
            NotifyParent(hwnd, LBN_DBLCLK);
        return 0;
    case WM_KEYDOWN: {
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
        if (count > 0 && to != from) {
            if (list->multiple)
                list->caret = to;
            else
                Select(hwnd, list, to, true);
            if (to < list->top)
                list->top = to;
            else if (to >= list->top + page)
                list->top = to - page + 1;
            ClampTop(hwnd, list);
            Redraw(hwnd);
        }
        return 0;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        Redraw(hwnd);
        return 0;
    default:
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

} // namespace winqt

using namespace winqt;

BOOL GetScrollInfo(HWND hwnd, int bar, SCROLLINFO* info)
{
    if (info == nullptr || FromHandle(hwnd) == nullptr || bar != SB_VERT)
        return FALSE;
    if (auto* list = ControlOf<ListControl>(hwnd)) {
        info->nMin = 0;
        info->nMax = std::max(0, Count(list) - 1);
        info->nPage = static_cast<UINT>(Visible(hwnd, list));
        info->nPos = list->top;
        info->nTrackPos = list->top;
        return TRUE;
    }
    auto found = ScrollInfos().find(hwnd);
    if (found == ScrollInfos().end())
        return FALSE;
    UINT mask = info->fMask;
    if (mask & SIF_RANGE) {
        info->nMin = found->second.nMin;
        info->nMax = found->second.nMax;
    }
    if (mask & SIF_PAGE)
        info->nPage = found->second.nPage;
    if (mask & SIF_POS)
        info->nPos = found->second.nPos;
    if (mask & SIF_TRACKPOS)
        info->nTrackPos = found->second.nPos;
    return TRUE;
}

int SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* info, BOOL)
{
    if (info == nullptr || FromHandle(hwnd) == nullptr || bar != SB_VERT)
        return 0;
    if (auto* list = ControlOf<ListControl>(hwnd)) {
        if (info->fMask & SIF_POS)
            SendMessage(hwnd, LB_SETTOPINDEX, static_cast<WPARAM>(info->nPos), 0);
        return list->top;
    }
    SCROLLINFO& stored = ScrollInfos()[hwnd];
    if (info->fMask & SIF_RANGE) {
        stored.nMin = info->nMin;
        stored.nMax = info->nMax;
    }
    if (info->fMask & SIF_PAGE)
        stored.nPage = info->nPage;
    if (info->fMask & SIF_POS)
        stored.nPos = std::clamp(info->nPos, stored.nMin, std::max(stored.nMin, stored.nMax));
    return stored.nPos;
}
