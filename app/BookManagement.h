// The book management facade as the rooms below the program see it: the reader's only way into
// the bookshelf, holding the open book. The program implements both interfaces and installs them
// in the settings object (CAppEnvironment::SetFacade, SetBookWindows), which opens and closes a
// book through them.
#pragma once

#include "platform/CString.h"
#include "platform/Types.h"

class CBookShelf;
class CKVFBookmark;
struct tag_MgrContentsTbl;

class IBookManagementFacade {
public:
    virtual ~IBookManagementFacade() = default;

    // The open book: its shelf record and its shelf, both owned by the bookshelf and valid while
    // the book is open; null while none is. The start bookmark (null for the cover page) is the
    // opener's and is read only while the book opens.
    virtual tag_MgrContentsTbl* GetCurrentBook() = 0;
    virtual CBookShelf* GetCurrentShelf() = 0;
    virtual CKVFBookmark* GetStartBookmark() = 0;
    // Sets the three together; all null clears them.
    virtual void SetCurrentBook(tag_MgrContentsTbl* record, CBookShelf* shelf, CKVFBookmark* startAt) = 0;

    // Each writes into out and returns it: the open book's file, its memo file (*.ant) and its
    // title; empty while no book is open.
    virtual CString* GetBookPath(CString* out) = 0;
    virtual CString* GetAnnotationPath(CString* out) = 0;
    virtual CString* GetTitle(CString* out) = 0;
    // The open book's last-read time becomes now and its shelf's index file is rewritten; the
    // shelf's result (0 on success), with no message.
    virtual int TouchLastRead() = 0;
    virtual void AddToBookmarkHistory(const CKVFBookmark* bookmark) = 0;
    // Another book by its BookID (at most 16 units, zero-terminated): on the open book's shelf,
    // then on the PC disk shelf (or, when that is the open book's, the PC card shelf). Not found:
    // FALSE and shelf null. A null id: FALSE, nothing written.
    virtual BOOL FindBookById(const WCHAR* bookId, tag_MgrContentsTbl** record, CBookShelf** shelf) = 0;
    virtual BOOL GetBookPathById(const WCHAR* bookId, CString* path) = 0;
    // The scrapbook on the PC disk shelf: its record updated after a scrap was kept; a new one
    // made in place of the full one, with the message that says how it went (TRUE when made).
    virtual void RefreshScrapbook() = 0;
    virtual BOOL CreateNewScrapbook() = 0;
};

// The program's windows for a book: the reader window opens on the book's file, the bookshelf
// hides behind it and comes back when the book closes.
class IBookWindows {
public:
    virtual ~IBookWindows() = default;

    // FALSE when the reader could not open the book; the message has been shown.
    virtual BOOL OpenBook(LPCSTR path) = 0;
    virtual void CloseBook() = 0;
};
