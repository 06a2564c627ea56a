// What the cover, information and contents panes ask of the reader view beyond the services of
// every pane: the open book's reader, the memo list's answers, the ways into the pages and the
// thumbnail of the current page. The reader view implements it; tests give a stand-in.
#pragma once

#include "page/EBookViewServices.h"

class CKVFReader;

namespace gfx {
class Bitmap;
}

class IReaderPaneHost : public IEBookViewServices {
public:
    // The open book's reader; null without a book.
    virtual CKVFReader* GetReader() const = 0;
    // The control panel's current button mask.
    virtual DWORD GetPanelMask() const = 0;

    // The memo list holds a last reading position / at least one memo.
    virtual BOOL HasLastPosition() = 0;
    virtual BOOL HasMemos() = 0;
    // Shows the memo list's last reading position, when there is one.
    virtual void OpenAtLastPosition() = 0;
    // Shows the position value / maximum of the book; FALSE when it cannot be shown.
    virtual BOOL GoToPosition(DWORD value, DWORD maximum, BOOL fromSlider) = 0;
    // The pages in the page areas (the pane manager's mode 2).
    virtual void ShowPages() = 0;
    // Shows the object of a contents entry inside its page, or tells why it cannot.
    virtual void JumpToObject(DWORD pageId, DWORD objectId) = 0;
    // Draws the current page of the main controller into the target at its size; FALSE when no
    // page is laid out.
    virtual BOOL RenderPageThumbnail(gfx::Bitmap* target, int width, int height) = 0;
};
