// The book list controller's surroundings from the window layer: the modifier keys as the
// keyboard holds them now, the pointer, the capture and the cursors of the list's window, the
// application's wait cursor; and the user's side: message boxes, the confirmation dialogs, the
// reader through the application, the long operations through the controller's runner.
#pragma once

#include "shelfui/BookListServices.h"

class CBookListWindowInput : public CBookListInput {
public:
    BOOL IsControlDown() override;
    BOOL IsShiftDown() override;
    void BeginWaitCursor() override;
    void EndWaitCursor() override;
    POINT GetPointerPos() override;
    void SetPointerPos(POINT point) override;
    POINT ListClientToScreen(CListBoxEx* list, POINT point) override;
    POINT ListScreenToClient(CListBoxEx* list, POINT point) override;
    void CaptureMouse(CListBoxEx* list) override;
    void ReleaseMouse(CListBoxEx* list) override;
    void SetDragCursor(POINT screenPoint) override;
    void PostClick(CListBoxEx* list, POINT point) override;
    void DispatchPendingMouse() override;
    POINT GetListCentre(CListBoxEx* list) override;
};

class CBookListWindowUser : public CBookListUser {
public:
    void ShowMessage(const char* text, UINT icon) override;
    int ConfirmRemove(UINT templateId, CBookShelf** shelfSlot) override;
    int ChooseRemoveMethod(int* choice, BOOL categoryOnly, BOOL books, BOOL categoryAndBooks) override;
    BOOL OpenBook(tag_MgrContentsTbl* record, CBookShelf* shelf, CKVFBookmark* startAt) override;
    void RunShelfOperation(CBookManagementController* controller, int code) override;
};
