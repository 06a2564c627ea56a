// Standard controls: notifications and owner-drawing states, handlers that keep input from the
// toolkit's widget, list and combo boxes with item data, progress bars; and pictures of dialogs
// and a menu as a person sees them.
#include "WindowTestSupport.h"

#include "platform/window/Controls.h"
#include "platform/window/DataExchange.h"
#include "platform/window/Dialog.h"
#include "platform/window/Font.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QTest>

#include <cstdlib>
#include <cstring>
#include <map>

namespace {

// The toolkit widget that shows a control and takes the person's input.
QWidget* FaceOf(HWND hwnd)
{
    // A control built on a toolkit widget passes its focus to that widget; one without a proxy,
    // such as an owner-drawn button, takes input on the host itself.
    QWidget* host = WidgetOf(hwnd);
    return host->focusProxy() != nullptr ? host->focusProxy() : host;
}

// A parent that records notifications and the owner-drawing states it is asked for.
class Parent : public LogWnd {
public:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        // The pair of id and code is noted before the base class routes the message, so
        // notifications are recorded whether or not anyone handles them.
        notices.emplace_back(LOWORD(static_cast<DWORD>(wParam)), HIWORD(static_cast<DWORD>(wParam)));
        return LogWnd::OnCommand(wParam, lParam);
    }
    std::vector<std::pair<UINT, UINT>> notices;
};

// An owner-drawn button draws itself: the parent reflects WM_DRAWITEM to it.
class StateButton : public CButton {
public:
    // Each paint adds its state, so a test can look at the last one after several repaints.
    void DrawItem(LPDRAWITEMSTRUCT item) override { states.push_back(item->itemState); }
    std::vector<UINT> states;
};

// How many pixels differ from the picture's most common colour: a picture with text and
// controls has many.
int Busy(const gfx::Bitmap& bitmap)
{
    std::map<uint32_t, int> counts;
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x)
            ++counts[reinterpret_cast<const uint32_t*>(bitmap.Scanline(y))[x]];
    int most = 0;
    for (const auto& [colour, n] : counts)
        most = std::max(most, n);
    // A picture of 100 pixels with 90 of one colour gives 10; a plain or empty one gives 0.
    return bitmap.Width() * bitmap.Height() - most;
}

class ControlTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // A fatal failure here keeps the test body from running without a parent.
        ASSERT_TRUE(m_parent.MakeTop(0, 0, 400, 300));
    }
    // The parent belongs to the fixture, so it outlives the controls a test body makes as locals.
    Parent m_parent;
};

TEST_F(ControlTest, NotificationsAndOwnerDrawingStates)
{
    CButton push, check;
    StateButton owner;
    ASSERT_TRUE(push.Create(u"押す", WS_VISIBLE | BS_PUSHBUTTON, CRect(10, 10, 90, 40), &m_parent, 101));
    ASSERT_TRUE(owner.Create(u"", WS_VISIBLE | BS_OWNERDRAW, CRect(100, 10, 180, 40), &m_parent, 102));
    ASSERT_TRUE(check.Create(u"すべて", WS_VISIBLE | BS_AUTOCHECKBOX, CRect(200, 10, 300, 40), &m_parent, 103));
    // The rows run in order on the same three buttons and build on each other: the release needs
    // the press before it, and the focus it leaves shows in the double click. An empty lastState
    // means that drawing is not checked.
    struct Case {
        const char* what;
        std::function<void()> act;
        std::vector<std::pair<UINT, UINT>> notices;
        std::vector<UINT> lastState; // of WM_DRAWITEM for the owner-drawn button, when it draws
    } cases[] = {
        {"push click", [&] { QTest::mouseClick(FaceOf(push.m_hWnd), Qt::LeftButton); }, {{101, BN_CLICKED}}, {}},
        {"check click", [&] { QTest::mouseClick(FaceOf(check.m_hWnd), Qt::LeftButton); }, {{103, BN_CLICKED}}, {}},
        {"owner press",
         [&] {
             QTest::mousePress(WidgetOf(owner.m_hWnd), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
             // UpdateWindow paints at once, so the WM_DRAWITEM for the new state has come before
             // the row is judged.
             UpdateWindow(owner.m_hWnd);
         },
         {},
         {ODS_SELECTED | ODS_FOCUS}},
        {"owner release",
         [&] {
             QTest::mouseRelease(WidgetOf(owner.m_hWnd), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
             UpdateWindow(owner.m_hWnd);
         },
         {{102, BN_CLICKED}},
         {ODS_FOCUS}},
        {"owner double click",
         [&] {
             // The second press of a double click, then its release.
             owner.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 5));
             owner.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
             UpdateWindow(owner.m_hWnd);
         },
         {{102, BN_DOUBLECLICKED}, {102, BN_CLICKED}},
         {ODS_FOCUS}},
        {"owner disabled",
         [&] {
             // Disabling also takes the focus flag away: the state expected is ODS_DISABLED alone.
             owner.EnableWindow(FALSE);
             UpdateWindow(owner.m_hWnd);
         },
         {},
         {ODS_DISABLED}},
        {"set check", [&] { check.SetCheck(BST_UNCHECKED); }, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both records are emptied just before the action, so a row sees only what it caused
        // itself.
        m_parent.notices.clear();
        owner.states.clear();
        c.act();
        // The whole list is compared, so an extra notification or a wrong order fails too; the
        // press and the program's own SetCheck must send none.
        EXPECT_EQ(m_parent.notices, c.notices);
        if (!c.lastState.empty()) {
            ASSERT_FALSE(owner.states.empty());
            EXPECT_EQ(owner.states.back(), c.lastState[0]) << testing::PrintToString(owner.states);
        }
    }
    // The click had checked the box, so this shows that the last row really cleared it.
    EXPECT_EQ(check.GetCheck(), BST_UNCHECKED);
}

TEST_F(ControlTest, BitmapButtonShowsTheBitmapOfItsState)
{
    CBitmapButton button;
    ASSERT_TRUE(button.Create(u"", WS_VISIBLE | BS_OWNERDRAW, CRect(10, 10, 20, 20), &m_parent, 2022));
    // The ids are for the normal, pressed and focused states, in that order; no bitmap is given
    // for the disabled state.
    ASSERT_TRUE(button.LoadBitmaps(329, 327, 328));
    // The button was made 10 by 10 and takes the size of its bitmap, 169 by 46.
    button.SizeToContent();
    CRect rect;
    button.GetClientRect(&rect);
    EXPECT_EQ(rect.Size(), CSize(169, 46));
    // One pixel stands for the whole bitmap: for 169 by 46 it is column 84 of row 23. It can be
    // compared because button and bitmap have the same size.
    auto centre = [](const gfx::Bitmap& b) {
        return reinterpret_cast<const uint32_t*>(b.Scanline(b.Height() / 2))[b.Width() / 2];
    };
    // The state carries over from row to row, so the focused row first releases the button that
    // the pressed row held down. The disabled row expects the normal bitmap again.
    struct Case {
        const char* state;
        std::function<void()> set;
        UINT bitmap;
    } cases[] = {
        {"normal", [] {}, 329},
        {"pressed", [&] { button.SetState(TRUE); }, 327},
        {"focused",
         [&] {
             button.SetState(FALSE);
             button.SetFocus();
         },
         328},
        {"disabled without a bitmap of its own", [&] { button.EnableWindow(FALSE); }, 329},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        c.set();
        auto picture = CaptureWindowPicture(button.m_hWnd);
        auto expected = LoadBitmapResource(c.bitmap);
        ASSERT_NE(picture, nullptr);
        ASSERT_NE(expected, nullptr);
        EXPECT_EQ(centre(*picture), centre(*expected));
    }
}

// An edit box whose class keeps some characters from the toolkit's widget, as a handler that
// does not call Default does.
class NoDigits : public CEdit {
public:
    void OnChar(UINT ch, UINT repeat, UINT flags) override
    {
        // Returning here is what drops a digit: only the call to the base class lets the character
        // reach the widget.
        if (ch >= '0' && ch <= '9')
            return;
        CEdit::OnChar(ch, repeat, flags);
    }
};

TEST_F(ControlTest, AHandlerThatDoesNotCallDefaultKeepsTheWidgetOut)
{
    NoDigits edit;
    ASSERT_TRUE(edit.Create(WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, CRect(10, 60, 200, 85), &m_parent, 201));
    edit.SetFocus();
    // The list is emptied after the focus is set, so that only what typing causes is left in it.
    m_parent.notices.clear();
    QTest::keyClicks(FaceOf(edit.m_hWnd), "a1b2");
    EXPECT_EQ(edit.GetWindowText(), u"ab");
    // Four keys give two changes, one each for a and b; the dropped digits must not announce any.
    EXPECT_EQ(std::count(m_parent.notices.begin(), m_parent.notices.end(), std::make_pair(201u, UINT(EN_CHANGE))), 2);
    // The range 0 to -1 selects all the text, which GetSel reports with its real end: 0 and 2 for
    // "ab".
    edit.SetSel(0, -1);
    int start = -1, end = -1;
    edit.GetSel(start, end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 2);
    edit.ReplaceSel(u"しおり");
    EXPECT_EQ(edit.GetWindowText(), u"しおり");
    EXPECT_TRUE(edit.CanUndo());
}

TEST_F(ControlTest, RichEditStreamsUnicodeTextInAndOutAndStaticsShowSystemIcons)
{
    CRichEditCtrl edit;
    ASSERT_TRUE(edit.Create(WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, CRect(10, 10, 300, 35), &m_parent, 1068));
    // The mode is set while the control is still empty, as a rich edit requires.
    EXPECT_TRUE(edit.SetTextMode(TM_PLAINTEXT));
    EXPECT_EQ(edit.GetTextMode(), TM_PLAINTEXT);
    edit.SetLangOptions(IMF_AUTOKEYBOARD);
    EXPECT_EQ(edit.GetLangOptions(), IMF_AUTOKEYBOARD);
    // The stream callbacks are plain functions without captures, so they reach their buffer
    // through the cookie. The read position matters only for streaming in.
    struct Buffer {
        std::string bytes;
        size_t read = 0;
    } in, out;
    // The last character lies outside the basic plane and takes two units, so the text has 9 units
    // and 18 bytes.
    std::u16string text = u"吾輩は猫である😀";
    in.bytes.assign(reinterpret_cast<const char*>(text.data()), text.size() * 2);
    EDITSTREAM stream{reinterpret_cast<DWORD_PTR>(&in), 0, [](DWORD_PTR cookie, BYTE* buf, LONG cb, LONG* pcb) {
                          auto* b = reinterpret_cast<Buffer*>(cookie);
                          // No more is copied than the control asks for or the buffer still holds.
                          // Once all 18 bytes are read this gives 0, which ends the stream.
                          size_t n = std::min<size_t>(static_cast<size_t>(cb), b->bytes.size() - b->read);
                          std::memcpy(buf, b->bytes.data() + b->read, n);
                          b->read += n;
                          *pcb = static_cast<LONG>(n);
                          // Zero reports success; another value would break off the transfer.
                          return DWORD(0);
                      }};
    // The result counts UTF-16 units and not bytes: 9 for this text.
    EXPECT_EQ(edit.StreamIn(SF_TEXT | SF_UNICODE, stream), static_cast<long>(text.size()));
    EXPECT_EQ(edit.GetWindowText(), text);
    EDITSTREAM back{reinterpret_cast<DWORD_PTR>(&out), 0, [](DWORD_PTR cookie, BYTE* buf, LONG cb, LONG* pcb) {
                        // Each block is appended and reported as fully taken, so the text may
                        // arrive in pieces of any size.
                        reinterpret_cast<Buffer*>(cookie)->bytes.append(reinterpret_cast<const char*>(buf),
                                                                        static_cast<size_t>(cb));
                        *pcb = cb;
                        return DWORD(0);
                    }};
    edit.StreamOut(SF_TEXT | SF_UNICODE, back);
    // The bytes are compared, which would also show an added terminator or byte order mark.
    EXPECT_EQ(out.bytes, in.bytes);
    edit.LimitText(4); // the limit counts units and keeps text the program set
    EXPECT_EQ(edit.GetLimitText(), 4u);
    EXPECT_EQ(edit.GetWindowText(), text);

    CStatic icon;
    ASSERT_TRUE(icon.Create(u"", WS_VISIBLE | SS_ICON, CRect(10, 50, 42, 82), &m_parent, 1084));
    HICON exclamation = LoadIcon(nullptr, IDI_EXCLAMATION);
    // SetIcon returns the icon it replaces, and a new control has none.
    EXPECT_EQ(icon.SetIcon(exclamation), nullptr);
    EXPECT_EQ(icon.GetIcon(), exclamation);
    auto picture = CaptureWindowPicture(icon.m_hWnd);
    ASSERT_NE(picture, nullptr);
    EXPECT_GT(Busy(*picture), 50); // the icon shows
}

TEST_F(ControlTest, FontsOfTheProgramsFacesShowInTheirInstalledStandIns)
{
    struct Case {
        const char16_t* face;
        LONG height;
        LONG weight;
        const char* family;
    } cases[] = {
        {u"ＭＳ ゴシック", -15, FW_NORMAL, "IPAGothic"},
        {u"IWAゴ-中N-eb", -20, FW_BOLD, "IPAGothic"},
        {u"MS UI Gothic", -12, FW_NORMAL, "IPAPGothic"},
    };
    CEdit edit;
    ASSERT_TRUE(edit.Create(WS_VISIBLE | ES_CENTER, CRect(10, 10, 200, 40), &m_parent, 120));
    // The checks below read the font from the toolkit's line edit, since that is what appears on
    // the screen.
    auto* line = qobject_cast<QLineEdit*>(FaceOf(edit.m_hWnd));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.family);
        LOGFONT lf;
        lf.lfHeight = c.height;
        lf.lfWeight = c.weight;
        lf.lfCharSet = SHIFTJIS_CHARSET;
        // The extra one copies the terminating zero along with the name.
        std::copy_n(c.face, std::char_traits<char16_t>::length(c.face) + 1, lf.lfFaceName);
        CFont font;
        ASSERT_TRUE(font.CreateFontIndirect(&lf));
        edit.SetFont(&font);
        // The control must give back the very handle it was given, not an equal font.
        EXPECT_EQ(edit.GetFont()->GetSafeHandle(), font.GetSafeHandle());
        EXPECT_EQ(line->font().family(), QString::fromLatin1(c.family));
        // A negative height is the character height in pixels, so -15 has to show as pixel size
        // 15.
        EXPECT_EQ(line->font().pixelSize(), -c.height);
        EXPECT_EQ(line->font().bold(), c.weight >= FW_BOLD);
        // The font object ends with this round of the loop, so the control is moved to a stock
        // font first.
        edit.SetFont(CFont::FromHandle(reinterpret_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT))));
    }
    LOGFONT gui;
    ASSERT_EQ(GetObject(GetStockObject(DEFAULT_GUI_FONT), sizeof gui, &gui), static_cast<int>(sizeof gui));
    EXPECT_EQ(gui.lfCharSet, SHIFTJIS_CHARSET);
    EXPECT_EQ(gui.lfHeight, PointsToPixels(9));
}

// The rename box's way of colouring itself: the parent reflects the colour message to it.
class ColouredEdit : public CEdit {
public:
    // The brush lives as long as the edit: the colour message hands out only its handle, and the
    // destructor deletes it.
    ColouredEdit() : m_brush(CreateSolidBrush(RGB(0xF7, 0xDB, 0xCA))) {}
    ~ColouredEdit() override { DeleteObject(m_brush); }
    BOOL OnChildNotify(UINT message, WPARAM, LPARAM, LRESULT* result) override
    {
        // FALSE leaves other messages to the parent; TRUE keeps the parent's OnCtlColor from being
        // asked and makes this brush the answer.
        if (message != WM_CTLCOLOREDIT)
            return FALSE;
        ++m_asked;
        *result = reinterpret_cast<LRESULT>(m_brush);
        return TRUE;
    }
    HBRUSH m_brush;
    int m_asked = 0;
};

TEST_F(ControlTest, AnEditTakesTheBackgroundItsColourMessageAnswers)
{
    ColouredEdit edit;
    ASSERT_TRUE(edit.Create(WS_VISIBLE | ES_CENTER, CRect(10, 10, 210, 40), &m_parent, 0));
    auto picture = CaptureWindowPicture(edit.m_hWnd);
    ASSERT_NE(picture, nullptr);
    EXPECT_GE(edit.m_asked, 1);
    // A COLORREF has red in its low byte and the picture has it in the high one, so RGB(0xF7,
    // 0xDB, 0xCA) reads as 0xF7DBCA once the alpha is masked off. The box is empty and its text
    // would be centred, so column 5 shows plain background.
    EXPECT_EQ(reinterpret_cast<const uint32_t*>(picture->Scanline(15))[5] & 0xFFFFFF, 0xF7DBCAu);
}

// An owner-drawn list of item data, as the bookshelf's lists are.
class RowList : public CListBox {
public:
    // The item data is noted, not the row number, since numbers shift when rows go.
    void DeleteItem(LPDELETEITEMSTRUCT item) override { deleted.push_back(item->itemData); }
    void DrawItem(LPDRAWITEMSTRUCT item) override { drawn.push_back(item->itemID); }
    void MeasureItem(LPMEASUREITEMSTRUCT item) override { item->itemHeight = 25; }
    std::vector<ULONG_PTR> deleted;
    std::vector<UINT> drawn;
};

TEST_F(ControlTest, OwnerDrawnListKeepsItemDataAndTellsOfDeletedRows)
{
    // The list is made with new and deleted at the end: it has to outlive its window to hear of
    // the rows deleted with it.
    auto* list = new RowList;
    ASSERT_TRUE(list->Create(WS_VISIBLE | LBS_OWNERDRAWFIXED | LBS_MULTIPLESEL | WS_VSCROLL | LBS_NOTIFY,
                             CRect(10, 10, 210, 110), &m_parent, 117));
    EXPECT_EQ(list->GetItemHeight(0), 25); // measured once, by the list's own class
    // An owner-drawn list without LBS_HASSTRINGS stores the pointer value as the item's data and
    // never reads it as text. Rows 0 to 9 thus hold 100 to 1000.
    for (ULONG_PTR row = 1; row <= 10; ++row)
        list->AddString(reinterpret_cast<LPCWSTR>(row * 100));
    EXPECT_EQ(list->GetCount(), 10);
    EXPECT_EQ(list->GetItemData(3), 400u);
    // Without strings, FindString compares the data itself: 700 is in row 6.
    EXPECT_EQ(list->FindString(-1, reinterpret_cast<LPCWSTR>(700)), 6);
    UpdateWindow(list->m_hWnd);
    EXPECT_EQ(list->drawn, (std::vector<UINT>{0, 1, 2, 3, 4})); // four rows and the part of a fifth in view
    SCROLLINFO info;
    info.fMask = SIF_ALL;
    ASSERT_TRUE(GetScrollInfo(list->m_hWnd, SB_VERT, &info));
    // Scrolling counts rows from 0, so ten rows end at 9.
    EXPECT_EQ(info.nMax, 9);
    EXPECT_EQ(info.nPage, 4u);
    list->SendMessage(WM_VSCROLL, SB_PAGEDOWN);
    // A page is four rows, so the top moves from 0 to 4.
    EXPECT_EQ(list->GetTopIndex(), 4);
    list->SendMessage(WM_VSCROLL, SB_BOTTOM);
    // The last page starts at 10 - 4 = 6, so the list does not scroll past its end.
    EXPECT_EQ(list->GetTopIndex(), 6);
    // The deleted row's data, 100, must be reported before the list forgets it.
    list->DeleteString(0);
    EXPECT_EQ(list->deleted, (std::vector<ULONG_PTR>{100}));
    HWND hwnd = list->m_hWnd;
    list->DestroyWindow();
    EXPECT_FALSE(IsWindow(hwnd));
    // One row was deleted by hand and the nine others are reported while the window is destroyed.
    EXPECT_EQ(list->deleted.size(), 10u); // the rest go with the window
    delete list;
}

TEST_F(ControlTest, ComboBoxChoicesAndProgressBarPositions)
{
    CComboBox combo;
    ASSERT_TRUE(combo.Create(WS_VISIBLE | CBS_DROPDOWNLIST, CRect(10, 10, 200, 200), &m_parent, 1035));
    // A drop-down list starts without a choice, even before it has items.
    EXPECT_EQ(combo.GetCurSel(), CB_ERR);
    combo.AddString(u"リムーバブル ディスク (E:)");
    combo.AddString(u"リムーバブル ディスク (F:)");
    // The data travels with the row, so the letter is found again from the current choice without
    // reading the text.
    combo.SetItemData(1, 'F');
    EXPECT_EQ(combo.GetLBText(1), u"リムーバブル ディスク (F:)");
    EXPECT_EQ(combo.SetCurSel(1), 1);
    EXPECT_EQ(combo.GetItemData(combo.GetCurSel()), static_cast<DWORD_PTR>('F'));
    m_parent.notices.clear();
    combo.SetCurSel(0); // the program's choice is not notified
    EXPECT_TRUE(m_parent.notices.empty());
    auto* box = qobject_cast<QComboBox*>(WidgetOf(combo.m_hWnd)->focusProxy());
    ASSERT_NE(box, nullptr);
    // Qt sends this signal for a person's choice only, so emitting it stands in for a click in the
    // list.
    box->activated(1); // the person's choice is
    EXPECT_EQ(m_parent.notices, (std::vector<std::pair<UINT, UINT>>{{1035, CBN_SELCHANGE}}));

    CProgressCtrl progress;
    ASSERT_TRUE(progress.Create(WS_VISIBLE, CRect(10, 220, 300, 240), &m_parent, 1054));
    progress.SetRange(0, 100);
    // SetPos returns the position it replaces: 0 here, then 40 on the next call.
    EXPECT_EQ(progress.SetPos(40), 0);
    EXPECT_EQ(progress.GetPos(), 40);
    EXPECT_EQ(progress.SetPos(250), 40);
    // A position beyond the range is held at its end, so 250 becomes 100.
    EXPECT_EQ(progress.GetPos(), 100);
    // FALSE asks for the upper limit, TRUE would ask for the lower.
    EXPECT_EQ(progress.SendMessage(PBM_GETRANGE, FALSE), 100);
}

// The shelf selector's kind of combo box: item data and a face the control draws itself.
class SkinnedCombo : public CComboBox {
public:
    void DrawItem(LPDRAWITEMSTRUCT item) override
    {
        // The state is kept with the row because the same row can be drawn in the open list and on
        // the face.
        drawn.emplace_back(item->itemID, item->itemState);
        CDC dc(item->hDC);
        // The face is green and the list white, so one pixel tells which of the two was drawn.
        dc.FillSolidRect(item->rcItem, (item->itemState & ODS_COMBOBOXEDIT) ? RGB(0, 160, 0) : RGB(255, 255, 255));
    }
    void MeasureItem(LPMEASUREITEMSTRUCT item) override { item->itemHeight = 50; }
    std::vector<std::pair<UINT, UINT>> drawn;
};

TEST_F(ControlTest, OwnerDrawnComboDrawsItsFaceAsTheComboBoxEdit)
{
    SkinnedCombo combo;
    ASSERT_TRUE(
        combo.Create(WS_VISIBLE | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED, CRect(10, 10, 87, 300), &m_parent, 1019));
    CRect rect;
    combo.GetWindowRect(&rect);
    // The box was created 290 high, which covers the opened list; the closed box is the measured
    // 50 and 6 more.
    EXPECT_EQ(rect.Height(), 56); // the face, not the opened list
    EXPECT_TRUE(CaptureWindowPicture(combo.m_hWnd) != nullptr);
    EXPECT_TRUE(combo.drawn.empty()); // an empty box draws nothing on its face
    // Here too the value is the data: the first row holds 0, which is a valid value and not a
    // missing string.
    combo.AddString(reinterpret_cast<LPCWSTR>(0));
    combo.AddString(reinterpret_cast<LPCWSTR>(4));
    EXPECT_EQ(combo.GetItemData(1), 4u);
    combo.SetCurSel(1);
    auto picture = CaptureWindowPicture(combo.m_hWnd);
    ASSERT_FALSE(combo.drawn.empty());
    // Row 1 is the one selected, and the flag shows that it was drawn as the face.
    EXPECT_EQ(combo.drawn.back().first, 1u);
    EXPECT_TRUE(combo.drawn.back().second & ODS_COMBOBOXEDIT);
    // Green 160 is 0xA0, so an opaque pixel of the face reads 0xFF00A000.
    EXPECT_EQ(reinterpret_cast<const uint32_t*>(picture->Scanline(20))[30], 0xFF00A000u);
}

// Pictures for a person to look at, written when KVF_PICTURE_DIR names a folder.
void Save(const gfx::Bitmap& bitmap, const char* name)
{
    const char* dir = std::getenv("KVF_PICTURE_DIR");
    if (dir == nullptr)
        return;
    // The image uses the bitmap's own memory with 4 bytes a pixel, so it must be saved while the
    // bitmap exists.
    QImage image(reinterpret_cast<const uchar*>(bitmap.Scanline(0)), bitmap.Width(), bitmap.Height(),
                 bitmap.Width() * 4, QImage::Format_ARGB32_Premultiplied);
    image.save(QString::fromUtf8(dir) + "/" + name);
}

QImage Grab(QWidget* widget) { return widget->grab().toImage(); }

void SaveImage(const QImage& image, const char* name)
{
    if (const char* dir = std::getenv("KVF_PICTURE_DIR"))
        image.save(QString::fromUtf8(dir) + "/" + name);
}

class AddBookShown : public CDialog {
public:
    AddBookShown() : CDialog(377) {}
    BOOL OnInitDialog() override
    {
        // The base class goes first, and the text is filled in after it.
        CDialog::OnInitDialog();
        SetDlgItemText(1081,
                       u"指定された書籍ファイルは本棚管理されていません。\n本棚管理を行うようにファイルをコピーしますか"
                       u"？\n\nTitle\t 吾輩は猫である\nAuthor\t 夏目漱石\n");
        return TRUE;
    }
};

TEST_F(ControlTest, PicturesOfDialogsAndAMenuShowTheirControls)
{
    AddBookShown add;
    ASSERT_TRUE(add.Create(377, &m_parent));
    add.ShowWindow(SW_SHOW);
    ::SetFocus(::GetDlgItem(add.m_hWnd, 6));
    PumpWindowEvents();
    auto picture = CaptureWindowPicture(add.m_hWnd);
    ASSERT_NE(picture, nullptr);
    // At least 2 percent of the pixels must differ from the background: more than 2400 in a
    // picture of 400 by 300.
    EXPECT_GT(Busy(*picture), picture->Width() * picture->Height() / 50); // texts and buttons, not a bare face
    Save(*picture, "dialog-377.png");

    CDialog card;
    ASSERT_TRUE(card.Create(176, &m_parent));
    card.ShowWindow(SW_SHOW);
    CComboBox drives;
    // The dialog template already made the combo box; attaching an object gives it the class's
    // calls without making a second window.
    ASSERT_TRUE(drives.SubclassDlgItem(1035, &card));
    drives.AddString(u"リムーバブル ディスク (E:)");
    drives.AddString(u"リムーバブル ディスク (F:)");
    drives.SetCurSel(0);
    card.CheckRadioButton(1036, 1038, 1037);
    drives.ShowDropDown(TRUE);
    // The list opens as its own window, so events are served before it is looked for.
    PumpWindowEvents();
    EXPECT_TRUE(drives.GetDroppedState());
    auto cardPicture = CaptureWindowPicture(card.m_hWnd);
    ASSERT_NE(cardPicture, nullptr);
    // The open list is a window of its own: it goes onto the picture where it stands.
    QImage composed(reinterpret_cast<const uchar*>(cardPicture->Scanline(0)), cardPicture->Width(),
                    cardPicture->Height(), cardPicture->Width() * 4, QImage::Format_ARGB32_Premultiplied);
    // The copy gives the image its own pixels before the list is painted on it.
    composed = composed.copy();
    if (auto* box = qobject_cast<QComboBox*>(WidgetOf(drives.m_hWnd)->focusProxy())) {
        QWidget* popup = box->view()->window();
        // Both corners are taken in screen coordinates, so their difference is the list's place
        // within the dialog's picture.
        QPoint at = popup->mapToGlobal(QPoint(0, 0)) - WidgetOf(card.m_hWnd)->mapToGlobal(QPoint(0, 0));
        QPainter painter(&composed);
        painter.drawImage(at, Grab(popup));
    }
    SaveImage(composed, "dialog-176-open.png");
    drives.ShowDropDown(FALSE);
    // The object lets go of the combo box, which stays with its dialog, before either goes out of
    // scope.
    drives.UnsubclassWindow();
}

TEST_F(ControlTest, PictureOfAFramelessFrameWithItsMenuOpen)
{
    LogWnd frame(0xFF707078);
    ASSERT_TRUE(frame.CreateEx(0, LogWnd::ClassName(), u"本棚", WS_OVERLAPPED | WS_SYSMENU | WS_VISIBLE, 0, 0, 462, 300,
                               nullptr, nullptr));
    // Nonzero flags make ModifyStyle follow the change with SetWindowPos, so the window really
    // loses its frame.
    frame.ModifyStyle(WS_CAPTION | WS_THICKFRAME, 0, SWP_FRAMECHANGED);
    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(128));
    CMenu* file = menu.GetSubMenu(0);
    file->EnableMenuItem(3040, MF_BYCOMMAND | MF_GRAYED);
    QMenu* shown = nullptr;
    QImage composed;
    QTimer look;
    // TrackPopupMenu does not return while the menu is open, so the picture is taken by a timer
    // that runs inside its loop.
    QObject::connect(&look, &QTimer::timeout, [&] {
        auto* open = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // Ticks before the menu appears do nothing, and so do those after the first picture.
        if (open == nullptr || shown != nullptr)
            return;
        shown = open;
        auto picture = CaptureWindowPicture(frame.m_hWnd);
        composed = QImage(reinterpret_cast<const uchar*>(picture->Scanline(0)), picture->Width(), picture->Height(),
                          picture->Width() * 4, QImage::Format_ARGB32_Premultiplied)
                       .copy();
        QPainter painter(&composed);
        painter.drawImage(open->mapToGlobal(QPoint(0, 0)) - WidgetOf(frame.m_hWnd)->mapToGlobal(QPoint(0, 0)),
                          Grab(open));
        // Painting is finished before the key is sent, since Esc closes the menu that was drawn.
        painter.end();
        QTest::keyClick(open, Qt::Key_Escape);
    });
    // The timer has to run before the tracking call, which would otherwise wait for a person.
    look.start(20);
    // Esc chooses nothing, so the call returns FALSE.
    EXPECT_FALSE(file->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, 266, 48, &frame));
    // The pointer only records that a menu was seen; it is not followed once the menu has closed.
    ASSERT_NE(shown, nullptr);
    EXPECT_FALSE(composed.isNull());
    SaveImage(composed, "frameless-menu.png");
    frame.DestroyWindow();
}

} // namespace
