// A bookshelf for tests: the open book's path and the books it knows by BookID, installed as the
// application's facade for the lifetime of a scope.
#pragma once

#include "app/AppEnvironment.h"

#include <map>
#include <string>
#include <vector>

class FakeBookManagementFacade : public CBookManagementFacade {
public:
    CString* GetBookPath(CString* out) override;
    BOOL FindBookById(const char16_t* bookId, tag_MgrContentsTbl** record, CBookShelf** shelf) override;
    BOOL GetBookPathById(const char16_t* bookId, CString* path, CString* second) override;

    // The path GetBookPath gives.
    std::string bookPath;
    // Book file paths by BookID.
    std::map<std::u16string, std::string> booksById;
    // Every BookID asked for, in order.
    std::vector<std::u16string> askedIds;
};

// Installs itself as the application environment, with a fake facade, until it is destroyed.
class ScopedFakeAppEnvironment : public CAppEnvironment {
public:
    ScopedFakeAppEnvironment();
    ~ScopedFakeAppEnvironment() override;
    ScopedFakeAppEnvironment(const ScopedFakeAppEnvironment&) = delete;
    ScopedFakeAppEnvironment& operator=(const ScopedFakeAppEnvironment&) = delete;

    CBookManagementFacade* GetFacade() override { return &facade; }

    FakeBookManagementFacade facade;

private:
    CAppEnvironment* m_previous;
};
