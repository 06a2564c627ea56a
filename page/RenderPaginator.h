// CRenderPaginator: turns a page and every object it links into the page's element list.
//
// The list is one flat, doubly linked list of element nodes (render/RenderElement.h) in reading
// order: object begins, tags, characters and object ends. Runs of Latin letters are bracketed by
// the pseudo-control tags 0x8002 and 0x8003, begins are paired with their ends and begin tags with
// their end tags, and the block lists of a chain are linked member to member.
//
// Links are followed with a guard: an object that is already being read further out (a link to
// itself or a cycle of links), or one nested deeper than kMaxNesting, fails that link with
// error 8; so does a list that would grow past its element limit. Failures of linked objects leave
// the rest of the list intact; the first failure's code stays readable in GetBuildError.
#pragma once

#include "platform/Types.h"

#include <vector>

class CKVFBmpMemManager;
class CKVFReader;
struct KVFMarkedTextsRecord;
struct SRenderElement;
struct SRenderElementNode;

class CRenderPaginator {
public:
    // Objects nested deeper than this are refused; real books nest a handful of levels.
    static constexpr size_t kMaxNesting = 32;
    // Elements one list may hold; a damaged book that links the same objects over and over again
    // is stopped here instead of exhausting memory.
    static constexpr size_t kMaxElements = size_t{1} << 21;

    CRenderPaginator() = default;
    CRenderPaginator(const CRenderPaginator&) = delete;
    CRenderPaginator& operator=(const CRenderPaginator&) = delete;

    int Init(CKVFReader* reader, CKVFBmpMemManager* manager);

    // The element list of the page, or null when the page itself cannot be read.
    SRenderElementNode* BuildPageElements(DWORD pageId);
    // Appends the elements of the object after *tail and advances *tail; 1 on success, 0 when
    // the object or part of it could not be read (what was made stays in the list).
    int BuildElementList(CKVFReader* reader, DWORD objectId, SRenderElementNode** tail, DWORD role);
    // The code of the first failure of the last build (0: none).
    DWORD GetBuildError() const { return m_buildError; }

    static void FreeElements(SRenderElementNode** head);
    // Stores the element in an empty head node, else inserts a new node after node; the node
    // holding the element, or null when no node can be made.
    static SRenderElementNode* AppendElement(SRenderElementNode* node, SRenderElement* element);
    // The end element of an object; none for pages and windows.
    static int AppendEndElement(SRenderElementNode** tail, WORD objectType, DWORD objectId);
    // One character element per unit after node; the last node, or null.
    static SRenderElementNode* AppendCharacters(SRenderElementNode* node, const WCHAR* units, int count,
                                                DWORD offset);
    // Inserts one of the two texts of an alternative-text record (0xF5CB) after node: the first
    // when it is usable in the face, else the second. Frees the record, which the caller must own.
    SRenderElementNode* InsertAlternateText(SRenderElementNode* node, KVFMarkedTextsRecord* param, DWORD offset,
                                            const WCHAR* face);

    static void ChainBlockLists(SRenderElementNode* head);
    static void PairLinkedTags(SRenderElementNode* head);

    CKVFReader* m_pReader = nullptr;
    CKVFBmpMemManager* m_pManager = nullptr;
    BOOL m_skipNext = FALSE;
    // At most this many elements per list.
    size_t m_elementLimit = kMaxElements;

private:
    class StreamBuilder;

    std::vector<DWORD> m_openObjects;
    size_t m_elementCount = 0;
    DWORD m_buildError = 0;
};
