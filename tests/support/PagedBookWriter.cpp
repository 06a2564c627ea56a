// Whole books of pages for tests and benchmarks.
#include "tests/support/PagedBookWriter.h"

#include "bookfile/KVFTagCodes.h"
#include "tests/support/BlockObjectWriter.h"

DWORD PagedBookWriter::Add(ObjectWriter& object)
{
    // The builder is given the bytes as they are now. Tags put on the object after this call do
    // not reach the book, so Add comes last.
    m_builder.AddObject(object.id(), object.End());
    return object.id();
}

DWORD PagedBookWriter::Text(const Bytes& stream)
{
    ObjectWriter text(m_nextId++, KVF_TYPE_TEXT);
    text.Stream(stream);
    return Add(text);
}

DWORD PagedBookWriter::Block(DWORD contentId, WORD type)
{
    ObjectWriter block(m_nextId++, type);
    block.Stream(BlockContentStream(contentId));
    return Add(block);
}

DWORD PagedBookWriter::Linking(WORD type, const std::vector<DWORD>& ids)
{
    TagWriter stream;
    for (DWORD id : ids)
        stream.Tag(KVF_TAG_LINK, id);
    ObjectWriter object(m_nextId++, type);
    object.Stream(stream.bytes());
    return Add(object);
}

DWORD PagedBookWriter::Canvas(const std::vector<DWORD>& placed)
{
    TagWriter stream;
    for (DWORD id : placed) {
        Bytes parameter;
        // Each placed object gets the same two leading words, 10 and 20, followed by its id. The
        // eight bytes have to match the size in the tag table, or Tag throws.
        AppendLE16(parameter, 10);
        AppendLE16(parameter, 20);
        AppendLE32(parameter, id);
        stream.Tag(KVF_TAG_PUT_POSITION, parameter);
    }
    ObjectWriter canvas(m_nextId++, KVF_TYPE_CANVAS);
    canvas.Stream(stream.bytes());
    return Add(canvas);
}

DWORD PagedBookWriter::Plain(WORD type)
{
    ObjectWriter object(m_nextId++, type);
    return Add(object);
}

DWORD PagedBookWriter::Page(const std::vector<DWORD>& ids, DWORD parentTree, WORD spreadCode)
{
    TagWriter stream;
    for (DWORD id : ids)
        stream.Tag(KVF_TAG_LINK, id);
    // The page takes its id before its table of starts does: with 10 as the next id, the page is
    // 10 and the table 11, though the table is added first.
    ObjectWriter page(m_nextId++, KVF_TYPE_PAGE);
    page.Tag(KVF_TAG_PARENT_PAGE_TREE, parentTree);
    if (spreadCode != 0)
        page.Tag(KVF_TAG_SPREAD_CODE, spreadCode);
    if (m_pagePositions) {
        // One screen, from the start of the page.
        ObjectWriter starts(m_nextId++, KVF_TYPE_OBJECT_INFO);
        starts.Stream(SubPageStartTable({SubPageStart{0, 0, 0, {}}}), 0x82);
        page.Tag(KVF_TAG_INFO_LINK, Add(starts));
    }
    page.Stream(stream.bytes());
    // A page under another tree is still added to the book, but Finish does not list it.
    if (parentTree == kPageTreeId)
        m_pages.push_back(page.id());
    return Add(page);
}

// Call once, after the last page: the page list is copied from m_pages here, and a second call
// would add the fixed root and tree ids again.
void PagedBookWriter::Finish()
{
    ObjectWriter root(kRootId, KVF_TYPE_BOOK_ATR);
    root.Tag(KVF_TAG_PAGE_TREE, kPageTreeId);
    Add(root);
    ObjectWriter tree(kPageTreeId, KVF_TYPE_PAGE_TREE);
    tree.IdList(KVF_TAG_PAGE_LIST, m_pages);
    if (m_pagePositions) {
        std::vector<PagePosition> positions;
        // Ids from MissingPage are included, so the table has as many entries as the page list, in
        // the same order.
        for (DWORD page : m_pages)
            positions.push_back(PagePosition{page, 1});
        ObjectWriter info(m_nextId++, KVF_TYPE_OBJECT_INFO);
        info.Stream(PagePositionTable(positions), 0x81);
        // The link has to be on the tree before Add(tree) takes its bytes.
        tree.Tag(KVF_TAG_INFO_LINK, info.id());
        Add(info);
    }
    Add(tree);
    m_builder.fileHeader.rootObjectId = kRootId;
}
