// The search bar of a book list panel in its "Find Books" view: the Title and Author radios that
// choose the searched field, the text box for the words and the search button. It only collects
// the parameters; the search itself is asked of the listener, the owning panel.
#pragma once

#include "shelfui/RadioButtonEx.h"
#include "shelfui/TemporaryEditBox.h"

#include "ui/BitmapButtonEx.h"

#include "platform/CString.h"
#include "platform/window/Font.h"
#include "platform/window/GdiObject.h"
#include "platform/window/Wnd.h"

inline constexpr UINT IDC_SEARCH_FIELD_RADIO = 118;
inline constexpr UINT IDC_SEARCH_TEXT = 120;
inline constexpr UINT IDC_SEARCH_BUTTON = 111;

// The message of a search asked for with an empty text box (UTF-8).
inline constexpr const char* kSearchTextMissing = "検索文字が入力されていません";

class CSearchParameterWndListener {
public:
    virtual ~CSearchParameterWndListener() = default;
    virtual void OnSearch() = 0;
};

class CSearchParameterWnd : public CWnd {
public:
    CSearchParameterWnd();
    ~CSearchParameterWnd() override;

    BOOL Create(CWnd* parent, UINT id, DWORD style, const RECT& rect, COLORREF background);
    void SetListener(CSearchParameterWndListener* listener) { m_listener = listener; }
    // 0 searches titles, 1 authors.
    void SetSearchField(int field);
    int GetSearchField() const;
    void SetSearchText(const CString& text);
    void GetSearchText(CString* text) const;
    // The windows of the panel's focus ring: title radio, author radio, text box, search button.
    int GetRingCount() const { return 4; }
    CWnd* GetRingWindow(int index);

    CRadioButtonEx& GetTitleRadio() { return m_titleRadio; }
    CRadioButtonEx& GetAuthorRadio() { return m_authorRadio; }
    CEditEx& GetTextBox() { return m_textBox; }
    CBitmapButtonEx& GetSearchButton() { return m_searchButton; }

    // The text box's Enter and the search button: an empty text says so, any other asks the
    // listener.
    void OnSearch();
    // Command 118 of either radio: the focused one decides where the check goes.
    void OnFieldRadio();

    int OnCreate(LPCREATESTRUCT cs) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnRButtonUp(UINT flags, CPoint point) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    COLORREF m_background = RGB(255, 255, 255);
    CBitmap m_picture;
    CRadioButtonEx m_titleRadio;
    CRadioButtonEx m_authorRadio;
    CEditEx m_textBox;
    CBitmapButtonEx m_searchButton;
    CFont m_fonts[3];
    CSearchParameterWndListener* m_listener = nullptr;
};
