// Composes whole books of pages for tests and benchmarks: the book attribute object as the root,
// one page tree, and pages whose streams link blocks, block lists, mini pages and canvases with
// their texts. Ids are handed out in the order the objects are made.
#pragma once

#include "bookfile/KVFTagCodes.h"
#include "tests/support/BookBuilder.h"
#include "tests/support/ObjectWriter.h"

#include <vector>

class PagedBookWriter {
public:
    static constexpr DWORD kRootId = 1;
    static constexpr DWORD kPageTreeId = 2;

    // Objects go to builder; the root and the page tree when Finish runs.
    explicit PagedBookWriter(BookBuilder& builder) : m_builder(builder) {}

    // A text (type 10) with the decoded stream as it is.
    DWORD Text(const Bytes& stream);
    // A block (type 6) or block list (type 9) whose stream links the content.
    DWORD Block(DWORD contentId, WORD type = KVF_TYPE_BLOCK);
    DWORD TextBlock(const Bytes& stream) { return Block(Text(stream)); }
    // A mini page or any object with a stream of link tags KVF_TAG_LINK, one per id.
    DWORD Linking(WORD type, const std::vector<DWORD>& ids);
    DWORD MiniPage(const std::vector<DWORD>& ids) { return Linking(8, ids); }
    // A canvas whose stream places each object with a tag KVF_TAG_PUT_POSITION.
    DWORD Canvas(const std::vector<DWORD>& placed);
    // An object of the type with no stream.
    DWORD Plain(WORD type);
    // A page of the book's page tree (in the order made) linking the objects; parentTree names
    // another tree for a page outside the book's; a spread code other than 0 is written to the
    // page (tag KVF_TAG_SPREAD_CODE).
    DWORD Page(const std::vector<DWORD>& ids, DWORD parentTree = kPageTreeId, WORD spreadCode = 0);
    // An id that names no object.
    DWORD Unused() { return m_nextId++; }
    // Lists an id that names no object in the page tree, as a page that does not load.
    DWORD MissingPage()
    {
        m_pages.push_back(m_nextId);
        return m_nextId++;
    }

    // From now on each page gets a table of one screen from its start, and Finish adds to the
    // page tree a page-position table of one screen per page.
    void AddPagePositions() { m_pagePositions = true; }
    // Adds the book attribute object (root of the file header) and the page tree.
    void Finish();

private:
    DWORD Add(ObjectWriter& object);

    BookBuilder& m_builder;
    DWORD m_nextId = 10;
    std::vector<DWORD> m_pages;
    bool m_pagePositions = false;
};
