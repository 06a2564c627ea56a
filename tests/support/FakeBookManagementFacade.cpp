// The test bookshelf.
#include "tests/support/FakeBookManagementFacade.h"

CString* FakeBookManagementFacade::GetBookPath(CString* out)
{
    *out = CString(bookPath);
    return out;
}

BOOL FakeBookManagementFacade::FindBookById(const char16_t* bookId, tag_MgrContentsTbl** record, CBookShelf** shelf)
{
    // Noting the ID first means that failed searches also appear in askedIds.
    askedIds.emplace_back(bookId);
    if (record)
        *record = nullptr;
    if (shelf)
        *shelf = nullptr;
    return booksById.count(bookId) != 0;
}

BOOL FakeBookManagementFacade::GetBookPathById(const char16_t* bookId, CString* path, CString* second)
{
    // This call also adds the ID to askedIds, once per request. When it fails, neither output
    // string is written.
    if (!FindBookById(bookId, nullptr, nullptr))
        return FALSE;
    *path = CString(booksById.at(bookId));
    *second = CString();
    return TRUE;
}

ScopedFakeAppEnvironment::ScopedFakeAppEnvironment() : m_previous(CAppEnvironment::GetInstance())
{
    // The former environment is already held in m_previous, so the destructor can put it back;
    // nested scopes must end in reverse order.
    CAppEnvironment::SetInstance(this);
}

ScopedFakeAppEnvironment::~ScopedFakeAppEnvironment() { CAppEnvironment::SetInstance(m_previous); }
