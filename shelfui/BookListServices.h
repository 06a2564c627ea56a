// What the book list controller asks of the window around it, as small interfaces: the panel
// that owns its list, and the input state (modifier keys, the wait cursor). The panels and the
// window layer implement them; tests give fakes.
#pragma once

#include "shelf/MgrContentsTbl.h"

#include "platform/Types.h"

class CBookShelf;

class CBookListPanel {
public:
    virtual ~CBookListPanel() = default;
    // The count label shows the controller's book count anew.
    virtual void RefreshBookCount() = 0;
    // A book row became the caret by a click: the main panel hands it to the view, which shows
    // it in the book details when they are open; other panels do nothing.
    virtual void ShowCaretBook(tag_MgrContentsTbl* record, CBookShelf* shelf) = 0;
};

class CBookListInput {
public:
    virtual ~CBookListInput() = default;
    virtual BOOL IsControlDown() = 0;
    virtual BOOL IsShiftDown() = 0;
    // Nested: the cursor is the wait cursor from the first begin to the last end.
    virtual void BeginWaitCursor() = 0;
    virtual void EndWaitCursor() = 0;
};
