// The test bookshelf.
#include "tests/support/FakeBookLookup.h"

CString* FakeBookLookup::GetBookPath(CString* out)
{
    *out = CString(bookPath);
    return out;
}

BOOL FakeBookLookup::FindBookById(const char16_t* bookId, tag_MgrContentsTbl** record, CBookShelf** shelf)
{
    // The ID is noted before the search, so unknown books are listed too.
    askedIds.emplace_back(bookId);
    if (record)
        *record = nullptr;
    if (shelf)
        *shelf = nullptr;
    return booksById.count(bookId) != 0;
}

BOOL FakeBookLookup::GetBookPathById(const char16_t* bookId, CString* path, CString* second)
{
    // Searching through FindBookById records the request as well. For an unknown ID path and
    // second stay untouched.
    if (!FindBookById(bookId, nullptr, nullptr))
        return FALSE;
    *path = CString(booksById.at(bookId));
    *second = CString();
    return TRUE;
}

ScopedFakeBookLookup::ScopedFakeBookLookup() : m_previous(IKVFBookLookup::GetInstance())
{
    // The previous lookup was saved before this call, so nested scopes unwind correctly when
    // destroyed in reverse order.
    IKVFBookLookup::SetInstance(&facade);
}

ScopedFakeBookLookup::~ScopedFakeBookLookup() { IKVFBookLookup::SetInstance(m_previous); }
