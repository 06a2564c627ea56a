// The rich edit box of the reader's memo and search boxes (class "RichEdit20A"), with its text
// moved as UTF-16 through the control's stream messages.
#pragma once

#include "platform/window/Controls.h"

#include <string>

class CRichEditCtrl20 : public CRichEditCtrl {
public:
    using CWnd::CreateEx;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    // Create, then the extended style added.
    BOOL CreateEx(DWORD exStyle, DWORD style, const RECT& rect, CWnd* parent, UINT id);

    void SetText(const char* text);
    // The text streamed in as UTF-16, in pieces of the size the control asks for.
    void SetTextW(const char16_t* text);
    // The text streamed out as UTF-16; empty for an empty box.
    void GetTextW(std::u16string* out) const;
};
