// What the memo list pane asks of the reader view beyond the other panes' services: the book's
// memo file path and whether it was read before, its title, the bookmark history, the page of a
// memo, opening the book at a memo and refreshing the page controllers. The reader view
// implements it; tests give a stand-in.
#pragma once

#include "platform/CString.h"
#include "reader/ReaderPaneHost.h"

#include <string>

class CKVFBookmark;

class IMemoListHost : public IReaderPaneHost {
public:
    virtual void GetAnnotationPath(CString* out) = 0;
    // The book has been read before (its shelf record has a last-read time).
    virtual BOOL WasBookReadBefore() = 0;
    virtual std::u16string GetBookTitle() = 0;
    virtual void AddToBookmarkHistory(const CKVFBookmark* bookmark) = 0;
    // The memo's page and the book's last page, both halved until last fits in 16 bits; FALSE
    // (both 0) when the memo leads nowhere.
    virtual BOOL GetBookmarkPage(CKVFBookmark* bookmark, WORD* page, WORD* last) = 0;
    virtual void OpenAtBookmark(CKVFBookmark* bookmark) = 0;
    virtual void RefreshAllControllers() = 0;
};
