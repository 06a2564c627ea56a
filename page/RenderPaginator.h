// CRenderPaginator: turns a page and every object it links into the page's element list.
//
// The list is one flat, doubly linked list of element nodes (render/RenderElement.h) in reading
// order: object begins, tags, characters and object ends. Runs of Latin letters are bracketed by
// the pseudo-control tags of a Latin word's begin and end, begins are paired with their ends and begin tags with
// their end tags, and the block lists of a chain are linked member to member.
//
// Links are followed with a guard: an object that is already being read further out (a link to
// itself or a cycle of links), or one nested deeper than kMaxNesting, fails that link with
// error 8; so does a list that would grow past its element limit. Failures of linked objects leave
// the rest of the list intact; the first failure's code stays readable in GetBuildError.
#pragma once

#include "bookfile/KVFLocation.h"
#include "bookfile/KVFTagCodes.h"
#include "platform/Collections.h"
#include "platform/Types.h"

#include <memory>
#include <vector>

class CKVFBmpMemManager;
class CPaginationRun;
class CKVFObject;
class CKVFPageTree;
class CKVFReader;
class CRenderBlock;
class CRenderScreen;
class CRenderScreenAttr;
struct KVFMarkedTextsRecord;
struct SFillRepeatState;
struct SRenderElement;
struct SRenderElementNode;

// Where the paginator reports the faults of a book that it steps around: a linked object that
// cannot be read (a missing object, a cycle, a damaged stream: its code), and an object that
// cannot be placed on its screen and is passed over with what it holds (its status). The page is
// laid out on without it in both cases.
class IRenderErrorSink {
public:
    enum Kind { kRefusedLink, kPassedOver };
    virtual void LayoutError(Kind kind, DWORD pageId, DWORD objectId, DWORD code) = 0;

protected:
    ~IRenderErrorSink() = default;
};

// The screens of the pages laid out, in reading order; the controller owns them.
using CRenderScreenList = CList<CRenderScreen*, CRenderScreen*>;

class CRenderPaginator {
public:
    // Objects nested deeper than this are refused; real books nest a handful of levels.
    static constexpr size_t kMaxNesting = 32;
    // Elements one list may hold; a damaged book that links the same objects over and over again
    // is stopped here instead of exhausting memory.
    static constexpr size_t kMaxElements = size_t{1} << 21;

    CRenderPaginator();
    ~CRenderPaginator();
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
    // Receives every refused link and passed-over object from now on; null: none.
    void SetErrorSink(IRenderErrorSink* sink) { m_errorSink = sink; }
    void ReportError(IRenderErrorSink::Kind kind, DWORD pageId, DWORD objectId, DWORD code) const
    {
        if (m_errorSink)
            m_errorSink->LayoutError(kind, pageId, objectId, code);
    }

    static void FreeElements(SRenderElementNode** head);
    // Stores the element in an empty head node, else inserts a new node after node; the node
    // holding the element, or null when no node can be made.
    static SRenderElementNode* AppendElement(SRenderElementNode* node, SRenderElement* element);
    // The end element of an object. A page has none, nor has a window that is the outer object of its list (a pop-up's);
    // a window linked inside another object is closed like any container, or everything after it
    // would be read as its contents.
    static int AppendEndElement(SRenderElementNode** tail, WORD objectType, DWORD objectId, bool outer = true);
    // One character element per unit after node; the last node, or null.
    static SRenderElementNode* AppendCharacters(SRenderElementNode* node, const WCHAR* units, int count, DWORD offset);
    // Inserts one of the two texts of an alternative-text record (KVF_TAG_ALTERNATIVE_TEXT) after node: the first
    // when it is usable in the face, else the second. Frees the record, which the caller must own.
    SRenderElementNode* InsertAlternateText(SRenderElementNode* node, KVFMarkedTextsRecord* param, DWORD offset,
                                            const WCHAR* face);

    static void ChainBlockLists(SRenderElementNode* head);
    static void PairLinkedTags(SRenderElementNode* head);

    // --- screens (RenderPaginatorScreens.cpp) ---------------------------------------------
    // The attribute record of a page or window, or null when it is neither or cannot be read.
    CRenderScreenAttr* CreateScreenAttr(DWORD pageId, int32_t pageIndex, SHORT zoomPercent);
    CRenderScreen* CreateScreen(CRenderScreenList& screens, int32_t side, DWORD pageId, CRenderScreenAttr* attr);
    CRenderScreen* CreateBlankScreen(CRenderScreenList& screens, int32_t side, DWORD pageId, CRenderScreenAttr* attr,
                                     const CKVFPageTree* pageTree);
    CRenderScreen* CreateBlankScreenLike(CRenderScreenList& screens, int32_t side, CRenderScreen* model,
                                         const CKVFPageTree* pageTree);
    static int DeleteScreens(CRenderScreenList& screens);
    int NextScreen(CRenderScreenList& screens, CRenderScreen*& current, int32_t& side, DWORD pageId,
                   CRenderScreenAttr* attr, bool breakBefore);

    // --- pagination (RenderPaginatorLoop.cpp) ---------------------------------------------
    // Feeds the element list to screens appended to `screens`; 1 when it was fed to its end,
    // 0 on failure. A matched target is copied back into *target.
    int PaginatePage(CRenderScreenList& screens, const CKVFPageTree* pageTree, DWORD pageId, int32_t side,
                     SRenderElementNode* head, CRenderScreenAttr* attr, SRenderLocation* target, bool allowBlankStart);

    // A page laid out as far as it is read: the run pauses once the list holds the screens asked
    // for and goes on from there at the next call, as a whole run would have gone on. The run owns
    // the element list (freed when the page is done or the run ended) and keeps the screen it was
    // filling out of the list while paused; a target inside the page is met before the run pauses.
    enum : int { kPaginationFailed = 0, kPaginationDone = 1, kPaginationPaused = 2 };
    // Ends any run still open and starts one; `screensWanted` finished screens (0: the whole page).
    int StartPagination(CRenderScreenList& screens, const CKVFPageTree* pageTree, DWORD pageId, int32_t side,
                        SRenderElementNode* head, CRenderScreenAttr* attr, SRenderLocation* target,
                        bool allowBlankStart, int screensWanted);
    // Goes on until the list holds `screensWanted` more finished screens (0: to the page's end).
    // A failed run keeps the screens it finished before.
    int ResumePagination(int screensWanted);
    // A run paused on this list, whose last screen is still the last one the run finished.
    bool IsPaginating(const CRenderScreenList& screens) const;
    // The page of the open run (0: none).
    DWORD PaginatingPage() const;
    // Drops the open run, its element list and the screen it was filling.
    void EndPagination();
    // A screen before the run's last is deleted: the run no longer refers to it.
    void ForgetScreen(const CRenderScreen* screen);

    bool MatchTargetLocation(SRenderLocation& target, const SRenderElement* element, DWORD pageId,
                             const SRenderElementNode* outerBlock, const SRenderElementNode* innerBlock,
                             const SRenderElementNode* textBegin);
    // What the loop asks of a screen for each element; null: CRenderScreen::ProcessElement. Tests
    // put a script of statuses here to drive the loop down each of its paths.
    using ProcessElementHook = DWORD (*)(CRenderScreen& screen, SRenderElement& element, void* context);
    ProcessElementHook m_processElement = nullptr;
    void* m_processContext = nullptr;

    // Operations on the element list.
    static void RemarkPending(SRenderElementNode* from, SRenderElementNode* to);
    static void ConsumeObject(SRenderElementNode* end);
    static void ReleaseConsumed(SRenderElementNode* from, SRenderElementNode* to, bool all);
    static void CommitRun(SRenderElementNode* last, SRenderElementNode* first);
    static void FenceConsumed(SRenderElementNode* node);
    static SRenderElementNode* RewindToStop(SRenderElementNode* node);
    static SRenderElementNode* BackToEnclosingBlock(SRenderElementNode* node);
    static SRenderElementNode* InsertLineEnd(SRenderElementNode* node);
    static void ExpandRepeatedCharacter(SRenderElementNode* from, const SFillRepeatState& state);
    static void CloseBracketPairs(SRenderElementNode* node);
    static void RestoreBlockListTexts(SRenderElementNode* from);
    static void CloseBlockListOnScreen(CRenderScreen* screen, SRenderElementNode* from);
    static SRenderElementNode* FindElement(WORD kind, WORD code, SRenderElementNode* from, SRenderElementNode* to);

    // --- pop-up blocks (RenderPaginatorPopup.cpp) -----------------------------------------
    CRenderBlock* LayoutPopupFromButton(CKVFObject* popup, CRenderScreen* screen, const RECT& reference, WORD direction,
                                        int mode);
    CRenderBlock* LayoutPopup(CRenderScreen* screen, CRenderBlock* enclosing, DWORD popupId, int32_t offsetX,
                              int32_t offsetY);
    int LayoutElements(CRenderScreen* screen, SRenderElementNode* head);
    static SRenderElementNode* FindRetryBlock(SRenderElementNode* from, SRenderElementNode* stop, int count);

    CKVFReader* m_pReader = nullptr;
    CKVFBmpMemManager* m_pManager = nullptr;
    BOOL m_skipNext = FALSE;
    // At most this many elements per list.
    size_t m_elementLimit = kMaxElements;

private:
    class StreamBuilder;

    std::unique_ptr<CPaginationRun> m_run;

    std::vector<DWORD> m_openObjects;
    size_t m_elementCount = 0;
    DWORD m_buildError = 0;
    DWORD m_buildPageId = 0; // the page whose list is being built
    IRenderErrorSink* m_errorSink = nullptr;
};
