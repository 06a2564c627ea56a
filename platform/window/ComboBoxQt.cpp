// Combo boxes on the toolkit's combo box: drop-down lists of texts or of item data, owner-drawn
// faces (ODS_COMBOBOXEDIT) and list items through the parent's WM_DRAWITEM, and CBN_SELCHANGE
// for the person's choices.
#include "platform/window/ControlQt.h"

#include "platform/graphics/Bitmap.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QPainter>
#include <QStyledItemDelegate>

namespace winqt {

namespace {

// One list entry. Insert fills either the text or the data, depending on hasStrings;
// CB_SETITEMDATA can add data to a text entry later.
struct ComboItem {
    std::u16string text;
    ULONG_PTR data = 0;
};

// The state behind one combo box. The items vector runs index for index with the rows of the
// QComboBox, so code that inserts or removes an entry must change both.
class ComboControl : public HostedControl {
public:
    // Null when the held widget is no QComboBox; ComboBoxProc then leaves the message to
    // DefWindowProc.
    QComboBox* Box() const { return qobject_cast<QComboBox*>(widget.data()); }
    std::vector<ComboItem> items;
    bool ownerDraw = false;
    // When false, the lParam of an insert or a find is the item's data and not a pointer to text.
    bool hasStrings = true;
    int itemHeight = 16;
};

// Paints an owner-drawn item through the parent into a picture of the item's size.
QImage DrawnItem(HWND hwnd, ComboControl* combo, int index, UINT state, QSize size)
{
    // A side of zero is raised to 1, so a collapsed box still asks for a valid bitmap.
    auto bitmap = gfx::Bitmap::Create(std::max(1, size.width()), std::max(1, size.height()));
    if (!bitmap)
        return QImage();
    // Starts from opaque white, which shows wherever the parent's handler paints nothing.
    bitmap->Clear(0xFFFFFFFF);
    HDC dc = MakeBitmapDC(bitmap.get());
    // An index outside the list gives data 0 and reads nothing from the vector.
    ULONG_PTR data = index >= 0 && static_cast<size_t>(index) < combo->items.size()
                         ? combo->items[static_cast<size_t>(index)].data
                         : 0;
    SendDrawItem(hwnd, ODT_COMBOBOX, static_cast<UINT>(index), ODA_DRAWENTIRE, state,
                 RECT{0, 0, size.width(), size.height()}, data, dc);
    FreeBitmapDC(dc);
    QImage image(reinterpret_cast<const uchar*>(bitmap->Scanline(0)), bitmap->Width(), bitmap->Height(),
                 bitmap->Width() * 4, QImage::Format_ARGB32_Premultiplied);
    // The QImage above only wraps the bitmap's memory. The deep copy is needed because the bitmap
    // is freed when this function returns.
    return image.copy();
}

class OwnerDrawnBox : public QComboBox {
public:
    explicit OwnerDrawnBox(HWND hwnd) : m_hwnd(hwnd) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        ComboControl* combo = ControlOf<ComboControl>(m_hwnd);
        if (combo == nullptr || combo->items.empty() || currentIndex() < 0)
            return; // an empty box draws nothing on its face
        // The parent draws in device pixels. At ratio 1.5 a face 100 wide gives a picture 150
        // wide, and setting the ratio on the image makes it cover 100 logical units again.
        double ratio = devicePixelRatioF();
        QSize size(RoundToInt(width() * ratio), RoundToInt(height() * ratio));
        UINT state = ODS_COMBOBOXEDIT | (hasFocus() ? ODS_FOCUS | ODS_SELECTED : 0) | (isEnabled() ? 0 : ODS_DISABLED);
        QImage image = DrawnItem(m_hwnd, combo, currentIndex(), state, size);
        image.setDevicePixelRatio(ratio);
        QPainter painter(this);
        painter.drawImage(QPointF(0, 0), image);
    }
    void showPopup() override
    {
        // Sent before the list opens, so a parent that fills the list on demand can do it in time.
        NotifyParent(m_hwnd, CBN_DROPDOWN);
        QComboBox::showPopup();
    }
    void hidePopup() override
    {
        QComboBox::hidePopup();
        // Closing can happen while the window is going away, so the parent is told only if the
        // handle still names a window.
        if (IsWindow(m_hwnd))
            NotifyParent(m_hwnd, CBN_CLOSEUP);
    }

private:
    HWND m_hwnd;
};

class OwnerDrawnItems : public QStyledItemDelegate {
public:
    OwnerDrawnItems(HWND hwnd, QObject* parent) : QStyledItemDelegate(parent), m_hwnd(hwnd) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        ComboControl* combo = ControlOf<ComboControl>(m_hwnd);
        if (combo == nullptr)
            return;
        double ratio = painter->device() != nullptr ? painter->device()->devicePixelRatioF() : 1.0;
        QSize size(RoundToInt(option.rect.width() * ratio), RoundToInt(option.rect.height() * ratio));
        // The row under the mouse counts as selected too, as in a Windows drop-down list, where
        // the highlight follows the pointer.
        UINT state = (option.state & (QStyle::State_Selected | QStyle::State_MouseOver)) ? ODS_SELECTED | ODS_FOCUS : 0;
        QImage image = DrawnItem(m_hwnd, combo, index.row(), state, size);
        image.setDevicePixelRatio(ratio);
        painter->drawImage(option.rect.topLeft(), image);
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        ComboControl* combo = ControlOf<ComboControl>(m_hwnd);
        NativeWindow* native = FromHandle(m_hwnd);
        double ratio = native != nullptr ? native->Ratio() : 1.0;
        // itemHeight is in device pixels and the toolkit wants logical ones: 24 at ratio 1.5
        // becomes 16.
        return QSize(option.rect.width(), RoundToInt((combo != nullptr ? combo->itemHeight : 16) / ratio));
    }

private:
    HWND m_hwnd;
};

// The box for lists the toolkit draws itself; it adds only the notifications for opening and
// closing.
class PlainBox : public QComboBox {
public:
    explicit PlainBox(HWND hwnd) : m_hwnd(hwnd) {}

protected:
    void showPopup() override
    {
        NotifyParent(m_hwnd, CBN_DROPDOWN);
        QComboBox::showPopup();
    }
    void hidePopup() override
    {
        QComboBox::hidePopup();
        if (IsWindow(m_hwnd))
            NotifyParent(m_hwnd, CBN_CLOSEUP);
    }

private:
    HWND m_hwnd;
};

void Make(NativeWindow* native)
{
    auto control = std::make_unique<ComboControl>();
    ComboControl* combo = control.get();
    // The window takes ownership here. The raw pointer stays good, since moving the unique_ptr
    // does not move the object.
    native->control = std::move(control);
    HWND hwnd = native->hwnd;
    combo->ownerDraw = (native->style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0;
    // A box that is not owner-drawn has strings whatever its style says; an owner-drawn one needs
    // CBS_HASSTRINGS.
    combo->hasStrings = !combo->ownerDraw || (native->style & CBS_HASSTRINGS) != 0;
    QComboBox* box = nullptr;
    if (combo->ownerDraw) {
        box = new OwnerDrawnBox(hwnd);
        box->setItemDelegate(new OwnerDrawnItems(hwnd, box));
        // The record goes out with the default height of 16. The parent may overwrite it, and
        // whatever it holds after the call becomes the item height.
        MEASUREITEMSTRUCT measure{ODT_COMBOBOX, native->id, 0, 0, static_cast<UINT>(combo->itemHeight), 0};
        if (HWND parent = GetParent(hwnd))
            SendMessage(parent, WM_MEASUREITEM, native->id, reinterpret_cast<LPARAM>(&measure));
        combo->itemHeight = static_cast<int>(measure.itemHeight);
    } else {
        box = new PlainBox(hwnd);
    }
    box->setFocusPolicy(Qt::ClickFocus);
    // The window's height is the opened list's; the face keeps the toolkit's height.
    HostWidget(native, box);
    combo->widget = box;
    // The activated signal comes only from a person's choice, even when the same item is picked
    // again; changes made by code do not raise it. The handle is captured by value.
    QObject::connect(box, QOverload<int>::of(&QComboBox::activated), box,
                     [hwnd](int) { NotifyParent(hwnd, CBN_SELCHANGE); });
}

// Adds an item to both lists and returns its index.
LRESULT Insert(ComboControl* combo, int at, LPARAM lParam)
{
    ComboItem item;
    if (combo->hasStrings)
        item.text = lParam != 0 ? reinterpret_cast<LPCWSTR>(lParam) : u"";
    else
        item.data = static_cast<ULONG_PTR>(lParam);
    // A negative or too large position appends: -1 with three items becomes 3. CB_ADDSTRING relies
    // on this.
    if (at < 0 || static_cast<size_t>(at) > combo->items.size())
        at = static_cast<int>(combo->items.size());
    combo->items.insert(combo->items.begin() + at, item);
    QSignalBlocker quiet(combo->Box());
    combo->Box()->insertItem(at, ToQString(item.text));
    // Qt selects the first item put into an empty box by itself, and this undoes it.
    if (combo->items.size() == 1)
        combo->Box()->setCurrentIndex(-1); // nothing is chosen until the program or the person chooses
    return at;
}

// Lets the parent release what an owner-drawn item's data refers to. It reads the entry, so it
// must run before the entry is erased.
void SendDeleteItem(HWND hwnd, ComboControl* combo, size_t index)
{
    if (!combo->ownerDraw)
        return;
    DELETEITEMSTRUCT item{ODT_COMBOBOX, static_cast<UINT>(GetDlgCtrlID(hwnd)), static_cast<UINT>(index), hwnd,
                          combo->items[index].data};
    if (HWND parent = GetParent(hwnd))
        SendMessage(parent, WM_DELETEITEM, item.CtlID, reinterpret_cast<LPARAM>(&item));
}

} // namespace

// Handles the messages of a combo box window. WM_CREATE builds the control; the CB_ messages work
// on the items and the QComboBox together; input goes to the widget, and the rest to
// DefWindowProc.
LRESULT ComboBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    NativeWindow* native = FromHandle(hwnd);
    if (native == nullptr)
        return 0;
    if (message == WM_CREATE) {
        Make(native);
        return 0;
    }
    auto* combo = dynamic_cast<ComboControl*>(native->control.get());
    QComboBox* box = combo != nullptr ? combo->Box() : nullptr;
    if (box == nullptr)
        return DefWindowProc(hwnd, message, wParam, lParam);
    // Taken before the message acts, so deleting one of three items returns 3 - 1 = 2, the number
    // left.
    auto count = static_cast<LRESULT>(combo->items.size());
    auto valid = [count](WPARAM index) {
        // The signed comparison turns away -1, which arrives in wParam as a huge unsigned number.
        return static_cast<LRESULT>(index) >= 0 && static_cast<LRESULT>(index) < count;
    };
    switch (message) {
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFONT:
        DefWindowProc(hwnd, message, wParam, lParam);
        ApplyFont(native, box);
        return 0;
    case CB_ADDSTRING:
        return Insert(combo, -1, lParam);
    case CB_INSERTSTRING:
        return Insert(combo, static_cast<int>(static_cast<LONG>(wParam)), lParam);
    case CB_DELETESTRING: {
        if (!valid(wParam))
            return CB_ERR;
        SendDeleteItem(hwnd, combo, wParam);
        combo->items.erase(combo->items.begin() + static_cast<std::ptrdiff_t>(wParam));
        QSignalBlocker quiet(box);
        box->removeItem(static_cast<int>(wParam));
        return count - 1;
    }
    case CB_RESETCONTENT:
        // All items are announced while the vector is still whole; only then are both lists
        // emptied.
        for (size_t i = 0; i < combo->items.size(); ++i)
            SendDeleteItem(hwnd, combo, i);
        combo->items.clear();
        {
            QSignalBlocker quiet(box);
            box->clear();
        }
        return 0;
    case CB_GETCOUNT:
        return count;
    case CB_GETCURSEL:
        return box->currentIndex() >= 0 ? box->currentIndex() : CB_ERR;
    case CB_SETCURSEL: {
        QSignalBlocker quiet(box);
        // Passing -1 is the usual way to clear the choice, so CB_ERR here need not mean a failure.
        if (!valid(wParam)) {
            box->setCurrentIndex(-1);
            return CB_ERR;
        }
        box->setCurrentIndex(static_cast<int>(wParam));
        box->update();
        return static_cast<LRESULT>(wParam);
    }
    case CB_GETLBTEXTLEN:
        return valid(wParam) ? static_cast<LRESULT>(combo->items[wParam].text.size()) : CB_ERR;
    case CB_GETLBTEXT: {
        if (!valid(wParam))
            return CB_ERR;
        const std::u16string& text = combo->items[wParam].text;
        if (lParam != 0) {
            auto* out = reinterpret_cast<char16_t*>(lParam);
            // The caller's buffer must hold the text and a terminating zero: 5 units for a text of
            // 4. CB_GETLBTEXTLEN gives the length without the zero.
            std::copy(text.begin(), text.end(), out);
            out[text.size()] = 0;
        }
        return static_cast<LRESULT>(text.size());
    }
    case CB_GETITEMDATA:
        return valid(wParam) ? static_cast<LRESULT>(combo->items[wParam].data) : CB_ERR;
    case CB_SETITEMDATA:
        if (!valid(wParam))
            return CB_ERR;
        combo->items[wParam].data = static_cast<ULONG_PTR>(lParam);
        return TRUE;
    case CB_FINDSTRING: {
        // wParam is the item before the first one tried: -1 starts at 0, and 4 starts at 5.
        for (LRESULT i = std::max<LRESULT>(0, static_cast<LONG>(wParam) + 1); i < count; ++i) {
            const ComboItem& item = combo->items[static_cast<size_t>(i)];
            // rfind with position 0 tests only the start of the text, so "ab" finds "abc" but not
            // "cab". Without strings the data must be equal.
            if (combo->hasStrings ? item.text.rfind(reinterpret_cast<LPCWSTR>(lParam), 0) == 0
                                  : item.data == static_cast<ULONG_PTR>(lParam))
                return i;
        }
        return CB_ERR;
    }
    case CB_SETITEMHEIGHT:
        // Takes heights from 1 to 255 for the list items; a negative wParam, which in Win32 means
        // the face, is refused.
        if (static_cast<LONG>(wParam) >= 0 && lParam > 0 && lParam < 256) {
            combo->itemHeight = static_cast<int>(lParam);
            return 0;
        }
        return CB_ERR;
    case CB_GETITEMHEIGHT:
        return combo->itemHeight;
    case CB_SHOWDROPDOWN:
        // These virtual calls reach the overrides above, so opening or closing by message notifies
        // the parent as well.
        if (wParam)
            box->showPopup();
        else
            box->hidePopup();
        return TRUE;
    case CB_GETDROPPEDSTATE:
        return box->view() != nullptr && box->view()->isVisible() ? TRUE : FALSE;
    case WM_ERASEBKGND:
        // Claims the background as erased, because the widget paints the whole face.
        return 1;
    default:
        break;
    }
    if (IsInputMessage(message)) {
        // The focus moves first, so the click is handled by a box that already has it.
        if (message == WM_LBUTTONDOWN)
            SetFocus(hwnd);
        return PassInput(hwnd, message, wParam, lParam);
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

} // namespace winqt
