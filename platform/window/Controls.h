// The class library's standard controls over the layer's control windows: CButton,
// CBitmapButton, CEdit, CRichEditCtrl, CStatic, CListBox, CComboBox and CProgressCtrl, with the
// owner-drawing calls reflected to the control's own class (DrawItem, MeasureItem, DeleteItem),
// and CBitmap for the program's bitmap resources.
#pragma once

#include "platform/graphics/Bitmap.h"
#include "platform/window/ControlMessages.h"
#include "platform/window/GdiObject.h"
#include "platform/window/Wnd.h"

#include <memory>
#include <string>

// The system icons of LoadIcon with a null instance; they show the toolkit's standard icons.
inline const LPCWSTR IDI_HAND = reinterpret_cast<LPCWSTR>(32513);
// The same pointer under a second name, so LoadIcon returns equal handles for both.
inline const LPCWSTR IDI_ERROR = IDI_HAND;
inline const LPCWSTR IDI_QUESTION = reinterpret_cast<LPCWSTR>(32514);
inline const LPCWSTR IDI_EXCLAMATION = reinterpret_cast<LPCWSTR>(32515);
inline const LPCWSTR IDI_WARNING = IDI_EXCLAMATION;
inline const LPCWSTR IDI_ASTERISK = reinterpret_cast<LPCWSTR>(32516);
inline const LPCWSTR IDI_INFORMATION = IDI_ASTERISK;
HICON LoadIcon(HINSTANCE instance, LPCWSTR id);

// The resource's pixels; null for an unknown id or a DIB the layer does not read.
std::unique_ptr<gfx::Bitmap> LoadBitmapResource(UINT id);

// The check mark, pushed look and style are kept by the control window, so these calls mean
// something only after Create.
class CButton : public CWnd {
    DECLARE_DYNAMIC(CButton)

public:
    // WS_CHILD is added to style, but WS_VISIBLE is not, so a button meant to show at once needs
    // it from the caller.
    BOOL Create(LPCWSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id);
    // 0 is unchecked, 1 checked and 2 the undetermined state of a three-state button.
    int GetCheck() const { return static_cast<int>(SendMessage(BM_GETCHECK)); }
    void SetCheck(int check) { SendMessage(BM_SETCHECK, static_cast<WPARAM>(check)); }
    // A set of bits, not one value: the check state is in the lowest two, with pushed and focus
    // flags above them.
    UINT GetState() const { return static_cast<UINT>(SendMessage(BM_GETSTATE)); }
    // Changes the pushed look, not the check mark.
    void SetState(BOOL pushed) { SendMessage(BM_SETSTATE, static_cast<WPARAM>(pushed)); }
    // Keeps the low byte, where the button styles lie: 0x5000000B, a visible child with
    // BS_OWNERDRAW, gives 0x0B. Flags such as BS_LEFTTEXT remain in it beside the button's kind.
    UINT GetButtonStyle() const { return GetStyle() & 0xFF; }
    void SetButtonStyle(UINT style, BOOL redraw = TRUE) { SendMessage(BM_SETSTYLE, style, redraw); }
    // An owner-drawn button draws itself here (WM_DRAWITEM reflected from the parent).
    virtual void DrawItem(LPDRAWITEMSTRUCT item);
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
};

// An owner-drawn button of four bitmaps: normal, selected (pressed), focused and disabled.
class CBitmapButton : public CButton {
    DECLARE_DYNAMIC(CBitmapButton)

public:
    // An id of 0 means no picture for that state and is no failure.
    BOOL LoadBitmaps(UINT normal, UINT selected = 0, UINT focus = 0, UINT disabled = 0);
    // The button takes the size of its normal bitmap.
    void SizeToContent();
    void DrawItem(LPDRAWITEMSTRUCT item) override;

    // Gives the button its size and stands in for a state whose own bitmap is empty.
    CBitmap m_bitmap;
    CBitmap m_bitmapSel;
    CBitmap m_bitmapFocus;
    CBitmap m_bitmapDisabled;
};

class CEdit : public CWnd {
    DECLARE_DYNAMIC(CEdit)

public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    // In UTF-16 units; 0 for the largest.
    void LimitText(int count = 0) { SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(count)); }
    // In Win32 this is the same message as EM_LIMITTEXT under its newer name.
    void SetLimitText(UINT count) { SendMessage(EM_SETLIMITTEXT, count); }
    UINT GetLimitText() const { return static_cast<UINT>(SendMessage(EM_GETLIMITTEXT)); }
    // By the edit control's convention, 0 and -1 select the whole text, and a start of -1 removes
    // the selection.
    void SetSel(int start, int end, BOOL noScroll = FALSE);
    // Equal values mean that nothing is selected and give the caret's place.
    void GetSel(int& start, int& end) const;
    // With no selection the text goes in at the caret. Unless canUndo is set, the user cannot undo
    // the change.
    void ReplaceSel(LPCWSTR text, BOOL canUndo = FALSE);
    BOOL Undo() { return static_cast<BOOL>(SendMessage(EM_UNDO)); }
    BOOL CanUndo() const { return static_cast<BOOL>(SendMessage(EM_CANUNDO)); }
    // The result tells whether the call worked, not what the setting was before.
    BOOL SetReadOnly(BOOL readOnly = TRUE) { return static_cast<BOOL>(SendMessage(EM_SETREADONLY, readOnly)); }
    void Cut() { SendMessage(WM_CUT); }
    void Copy() { SendMessage(WM_COPY); }
    void Paste() { SendMessage(WM_PASTE); }
};

// Create and LimitText hide the base versions and are not virtual. Through a CEdit reference,
// Create would make a plain edit window and LimitText would send the plain edit's message.
class CRichEditCtrl : public CEdit {
    DECLARE_DYNAMIC(CRichEditCtrl)

public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    // EM_EXLIMITTEXT takes the limit in lParam, unlike EM_LIMITTEXT, so it can go beyond 64K.
    void LimitText(long count = 0) { SendMessage(EM_EXLIMITTEXT, 0, count); }
    // The message answers 0 for success, so it is compared with 0 to return TRUE then. A rich edit
    // accepts a new mode only while it holds no text.
    BOOL SetTextMode(UINT mode) { return SendMessage(EM_SETTEXTMODE, mode) == 0; }
    UINT GetTextMode() const { return static_cast<UINT>(SendMessage(EM_GETTEXTMODE)); }
    // Replaces the whole set of options. To change one, combine it with the result of
    // GetLangOptions.
    void SetLangOptions(UINT options) { SendMessage(EM_SETLANGOPTIONS, 0, options); }
    UINT GetLangOptions() const { return static_cast<UINT>(SendMessage(EM_GETLANGOPTIONS)); }
    // The caller fills in cbSize, and dwMask to say which members count; the control leaves the
    // other attributes as they are.
    BOOL SetDefaultCharFormat(CHARFORMAT2W& format)
    {
        return static_cast<BOOL>(SendMessage(EM_SETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&format)));
    }
    BOOL SetSelectionCharFormat(CHARFORMAT2W& format)
    {
        return static_cast<BOOL>(SendMessage(EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format)));
    }
    // The control calls the stream's callback for data until it has enough, all before this
    // returns, so the cookie need not live longer. Read errors are left in stream.dwError.
    long StreamIn(int format, EDITSTREAM& stream)
    {
        return static_cast<long>(
            SendMessage(EM_STREAMIN, static_cast<WPARAM>(format), reinterpret_cast<LPARAM>(&stream)));
    }
    long StreamOut(int format, EDITSTREAM& stream)
    {
        return static_cast<long>(
            SendMessage(EM_STREAMOUT, static_cast<WPARAM>(format), reinterpret_cast<LPARAM>(&stream)));
    }
};

class CStatic : public CWnd {
    DECLARE_DYNAMIC(CStatic)

public:
    // The default id is the usual one for labels that nobody looks up. Several statics may share
    // it, so a static that must be found by id needs its own.
    BOOL Create(LPCWSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id = 0xFFFF);
    // Returns the icon shown before, or null if there was none.
    HICON SetIcon(HICON icon)
    {
        return reinterpret_cast<HICON>(SendMessage(STM_SETICON, reinterpret_cast<WPARAM>(icon)));
    }
    HICON GetIcon() const { return reinterpret_cast<HICON>(SendMessage(STM_GETICON)); }
    virtual void DrawItem(LPDRAWITEMSTRUCT item);
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
};

// Most calls return the message's answer unchanged, so failure shows as LB_ERR, which is -1, and
// not as an exception.
class CListBox : public CWnd {
    DECLARE_DYNAMIC(CListBox)

public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    // A list without strings takes the pointer as the item's data.
    int AddString(LPCWSTR text) { return Int(SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text))); }
    // An index of -1 appends. Unlike AddString, this does not sort the item into a sorted list.
    int InsertString(int index, LPCWSTR text)
    {
        return Int(SendMessage(LB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text)));
    }
    // Returns how many items remain. The items after the deleted one move up, so a loop that
    // deletes several should run from the end.
    int DeleteString(UINT index) { return Int(SendMessage(LB_DELETESTRING, index)); }
    void ResetContent() { SendMessage(LB_RESETCONTENT); }
    int GetCount() const { return Int(SendMessage(LB_GETCOUNT)); }
    std::u16string GetText(int index) const;
    // An error comes back as -1 cast to unsigned, which cannot be told from stored data of that
    // value.
    DWORD_PTR GetItemData(int index) const
    {
        return static_cast<DWORD_PTR>(SendMessage(LB_GETITEMDATA, static_cast<WPARAM>(index)));
    }
    void* GetItemDataPtr(int index) const { return reinterpret_cast<void*>(GetItemData(index)); }
    int SetItemData(int index, DWORD_PTR data)
    {
        return Int(SendMessage(LB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(data)));
    }
    int GetCurSel() const { return Int(SendMessage(LB_GETCURSEL)); }
    int SetCurSel(int index) { return Int(SendMessage(LB_SETCURSEL, static_cast<WPARAM>(index))); }
    // Positive when selected, 0 when not and -1 on error. Compare with > 0, because -1 also counts
    // as true.
    int GetSel(int index) const { return Int(SendMessage(LB_GETSEL, static_cast<WPARAM>(index))); }
    // The flag travels in wParam and the index in lParam, the reverse of the other item calls. It
    // is meant for multiple-selection lists, where index -1 addresses all items.
    int SetSel(int index, BOOL select = TRUE) { return Int(SendMessage(LB_SETSEL, select, index)); }
    int GetSelCount() const { return Int(SendMessage(LB_GETSELCOUNT)); }
    int GetTopIndex() const { return Int(SendMessage(LB_GETTOPINDEX)); }
    int SetTopIndex(int index) { return Int(SendMessage(LB_SETTOPINDEX, static_cast<WPARAM>(index))); }
    int GetItemRect(int index, RECT* rect) const
    {
        return Int(SendMessage(LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(rect)));
    }
    int GetItemHeight(int index) const { return Int(SendMessage(LB_GETITEMHEIGHT, static_cast<WPARAM>(index))); }
    // Only the low 16 bits of the height are sent, which is the form LB_SETITEMHEIGHT expects.
    int SetItemHeight(int index, UINT height)
    {
        return Int(SendMessage(LB_SETITEMHEIGHT, static_cast<WPARAM>(index), MAKELPARAM(height, 0)));
    }
    // For a point outside, the index is that of the nearest item, so check outside before using
    // it.
    UINT ItemFromPoint(CPoint point, BOOL& outside) const;
    // The search begins after start and wraps round to the top; -1 searches from the first item.
    // It matches the beginning of an item, without regard to case.
    int FindString(int start, LPCWSTR text) const
    {
        return Int(SendMessage(LB_FINDSTRING, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(text)));
    }
    virtual void DrawItem(LPDRAWITEMSTRUCT item);
    // An override writes the size into the struct; the default leaves it as it came.
    virtual void MeasureItem(LPMEASUREITEMSTRUCT item);
    // The place for an override to free what the item's data points to, as the list does not own
    // it.
    virtual void DeleteItem(LPDELETEITEMSTRUCT item);
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

protected:
    // LRESULT is as wide as a pointer; narrowing keeps counts, indexes and the -1 of an error.
    static int Int(LRESULT r) { return static_cast<int>(r); }
};

class CComboBox : public CWnd {
    DECLARE_DYNAMIC(CComboBox)

public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    int AddString(LPCWSTR text) { return Int(SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text))); }
    int InsertString(int index, LPCWSTR text)
    {
        return Int(SendMessage(CB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text)));
    }
    int DeleteString(UINT index) { return Int(SendMessage(CB_DELETESTRING, index)); }
    void ResetContent() { SendMessage(CB_RESETCONTENT); }
    int GetCount() const { return Int(SendMessage(CB_GETCOUNT)); }
    int GetCurSel() const { return Int(SendMessage(CB_GETCURSEL)); }
    int SetCurSel(int index) { return Int(SendMessage(CB_SETCURSEL, static_cast<WPARAM>(index))); }
    std::u16string GetLBText(int index) const;
    // As with the list box, a failure looks like stored data of -1.
    DWORD_PTR GetItemData(int index) const
    {
        return static_cast<DWORD_PTR>(SendMessage(CB_GETITEMDATA, static_cast<WPARAM>(index)));
    }
    void* GetItemDataPtr(int index) const { return reinterpret_cast<void*>(GetItemData(index)); }
    int SetItemData(int index, DWORD_PTR data)
    {
        return Int(SendMessage(CB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(data)));
    }
    int GetItemHeight(int index) const { return Int(SendMessage(CB_GETITEMHEIGHT, static_cast<WPARAM>(index))); }
    // By the combo box's convention, index -1 sets the height of the selection field and not of an
    // item in the list.
    int SetItemHeight(int index, UINT height)
    {
        return Int(SendMessage(CB_SETITEMHEIGHT, static_cast<WPARAM>(index), static_cast<LPARAM>(height)));
    }
    void ShowDropDown(BOOL show = TRUE) { SendMessage(CB_SHOWDROPDOWN, show); }
    BOOL GetDroppedState() const { return static_cast<BOOL>(SendMessage(CB_GETDROPPEDSTATE)); }
    int FindString(int start, LPCWSTR text) const
    {
        return Int(SendMessage(CB_FINDSTRING, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(text)));
    }
    virtual void DrawItem(LPDRAWITEMSTRUCT item);
    virtual void MeasureItem(LPMEASUREITEMSTRUCT item);
    virtual void DeleteItem(LPDELETEITEMSTRUCT item);
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

protected:
    static int Int(LRESULT r) { return static_cast<int>(r); }
};

class CProgressCtrl : public CWnd {
    DECLARE_DYNAMIC(CProgressCtrl)

public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    // Both limits share one lParam, so they are 16-bit: 0 to 100 is sent as 0x00640000. Wider
    // ranges need SetRange32.
    void SetRange(short lower, short upper) { SendMessage(PBM_SETRANGE, 0, MAKELPARAM(lower, upper)); }
    void SetRange32(int lower, int upper) { SendMessage(PBM_SETRANGE32, static_cast<WPARAM>(lower), upper); }
    // Returns the position before the change, as OffsetPos and StepIt do; use GetPos for the new
    // one.
    int SetPos(int pos) { return static_cast<int>(SendMessage(PBM_SETPOS, static_cast<WPARAM>(pos))); }
    int GetPos() const { return static_cast<int>(SendMessage(PBM_GETPOS)); }
    int OffsetPos(int delta) { return static_cast<int>(SendMessage(PBM_DELTAPOS, static_cast<WPARAM>(delta))); }
    // Sets how far StepIt moves and returns the former step.
    int SetStep(int step) { return static_cast<int>(SendMessage(PBM_SETSTEP, static_cast<WPARAM>(step))); }
    int StepIt() { return static_cast<int>(SendMessage(PBM_STEPIT)); }
};
