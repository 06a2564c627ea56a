// What the book reader asks of the bookshelf: the path of the open book and other books by their
// BookID. The application's book management facade implements it and installs it; until then the
// reader knows no current book and finds no other book.
#pragma once

#include "platform/CString.h"
#include "platform/Types.h"

class CBookShelf;
struct tag_MgrContentsTbl;

class IKVFBookLookup {
public:
    virtual ~IKVFBookLookup() = default;

    // Writes the file path of the book open in the reader window into out; returns out.
    virtual CString* GetBookPath(CString* out) = 0;
    // Looks for the book (BookID of at most 16 UTF-16 units, zero-terminated) on the current
    // book's shelf, then on the PC disk shelf (or, when that is the current shelf, the PC card
    // shelf); FALSE with shelf null when not found.
    virtual BOOL FindBookById(const char16_t* bookId, tag_MgrContentsTbl** record, CBookShelf** shelf) = 0;
    // FindBookById, then the book file's path and a second path of its shelf's storage.
    virtual BOOL GetBookPathById(const char16_t* bookId, CString* path, CString* second) = 0;

    // The installed lookup; null while the application has installed none.
    static IKVFBookLookup* GetInstance() { return s_pInstance; }
    static void SetInstance(IKVFBookLookup* lookup) { s_pInstance = lookup; }

private:
    static inline IKVFBookLookup* s_pInstance = nullptr;
};
