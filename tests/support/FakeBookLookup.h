// A bookshelf for tests: the open book's path and the books it knows by BookID, installed as the
// reader's book lookup for the lifetime of a scope.
#pragma once

#include "bookfile/KVFBookLookup.h"

#include <map>
#include <string>
#include <vector>

class FakeBookLookup : public IKVFBookLookup {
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

// Installs a fake lookup as the reader's book lookup until it is destroyed.
class ScopedFakeBookLookup {
public:
    ScopedFakeBookLookup();
    ~ScopedFakeBookLookup();
    ScopedFakeBookLookup(const ScopedFakeBookLookup&) = delete;
    ScopedFakeBookLookup& operator=(const ScopedFakeBookLookup&) = delete;

    FakeBookLookup facade;

private:
    IKVFBookLookup* m_previous;
};
