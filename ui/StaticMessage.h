// The modeless "please wait" panel: a static text in the default GUI font whose owner takes no
// input from the panel's creation to its destruction. Created without a width or height, it is
// as wide as its text and three text lines high, centred on its owner; so is a later text while
// the panel still has no size.
#pragma once

#include "platform/window/Controls.h"

class CStaticMessage : public CStatic {
public:
    CStaticMessage() = default;
    ~CStaticMessage() override;

    // A pop-up style makes a panel owned by parent; WS_CHILD a child of it.
    BOOL Create(LPCWSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id = 0xFFFF);
    // The text is string stringId of the string table.
    BOOL CreateFromString(UINT stringId, DWORD style, const RECT& rect, CWnd* parent, UINT id = 0xFFFF);

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    // Sizes an unsized panel to the text (height three lines) and centres it on its owner.
    void FitToText(const std::u16string& text, int width, int height);

    HWND m_owner = nullptr;
};
