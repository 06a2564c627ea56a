/*
 * Removes the window creation hook while the box's own window is being created, before the default
 * creation handling.
 */
#include "ui/MessageBoxWnd.h"

int CMessageBox::OnCreate(LPCREATESTRUCT cs)
{
    AfxUnhookWindowCreate();
    return CWnd::OnCreate(cs);
}
