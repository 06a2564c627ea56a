// The book list controller's input state from the window layer: the modifier keys as the
// keyboard holds them now, and the application's wait cursor.
#pragma once

#include "shelfui/BookListServices.h"

class CBookListWindowInput : public CBookListInput {
public:
    BOOL IsControlDown() override;
    BOOL IsShiftDown() override;
    void BeginWaitCursor() override;
    void EndWaitCursor() override;
};
