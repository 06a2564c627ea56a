// The count and search-time labels of the bookshelf: a window of class "LabelExClass" divided into
// cells side by side, each with its text and format, painted off-screen in one blit, optionally
// framed. A right-button release goes to the parent, so the panel's menu works over a label.
#pragma once

#include "platform/CString.h"
#include "platform/window/Wnd.h"

#include <vector>

class CFont;

// Cell formats: horizontally centred, else right, else left; vertically centred, else bottom,
// else top.
enum LabelFormat : int {
    LABEL_CENTER = 0x1,
    LABEL_RIGHT = 0x2,
    LABEL_VCENTER = 0x4,
    LABEL_BOTTOM = 0x8,
};

class CLabelEx : public CWnd {
public:
    CLabelEx();
    ~CLabelEx() override;

    BOOL Create(CWnd* parent, const RECT& rect, DWORD style, UINT id, int cellCount, COLORREF background,
                COLORREF frame, COLORREF text);
    // For a cell below the count: the text and format, and the whole label drawn again.
    void SetText(const CString& text, int format, int cell);
    void SetFont(CFont* font, BOOL redraw = TRUE);
    void SetFramed(BOOL framed) { m_framed = framed; }
    int GetCellCount() const { return static_cast<int>(m_texts.size()); }
    const CString& GetCellText(int cell) const { return m_texts[static_cast<size_t>(cell)]; }
    // The cell's rectangle in a client of the width and height: width / count pixels each.
    static RECT CellRect(int width, int height, int count, int cell);

    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    void Paint();

    BOOL m_framed = FALSE;
    CFont* m_font = nullptr;
    COLORREF m_text = 0;
    COLORREF m_background = 0xFFFFFF;
    COLORREF m_frame = 0;
    std::vector<CString> m_texts;
    std::vector<int> m_formats;
};
