// Registration of the program's window classes.
#include "ui/RegisterWindowClass.h"

#include "platform/Exception.h"

BOOL RegisterWindowClass(LPCWSTR className, HBRUSH background)
{
    WNDCLASSW existing;
    // A class that already exists is kept as it is, so the background given in a later call has no
    // effect.
    if (GetClassInfo(nullptr, className, &existing))
        return TRUE;
    WNDCLASSW wc;
    wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
    wc.lpfnWndProc = ::DefWindowProc;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = background;
    wc.lpszClassName = className;
    // Zero means failure, so callers need not test the result.
    if (RegisterClass(&wc) == 0)
        AfxThrowResourceException();
    return TRUE;
}
