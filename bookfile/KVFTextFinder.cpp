// The in-book text search: listing the text blocks of the book, and the workers of find next
// and find previous.
#include "bookfile/KVFTextFinder.h"

#include "bookfile/KVFBlock.h"
#include "bookfile/KVFBookAtr.h"
#include "bookfile/KVFHeldObject.h"
#include "bookfile/KVFPage.h"
#include "bookfile/KVFReadBuffer.h"
#include "bookfile/KVFReader.h"
#include "bookfile/KVFTag.h"
#include "bookfile/KVFText.h"
#include "platform/ByteOrder.h"
#include "platform/Exception.h"
#include "platform/Thread.h"

#include <memory>
#include <new>

namespace {

// Calls visit(tag, offset) for every tag of an object's decoded stream until it answers FALSE;
// the walk ends quietly at a unit that does not decode. FALSE when visit stopped it.
template <typename Visit>
BOOL ForEachStreamTag(const CKVFStream* stream, Visit visit)
{
    // A missing or unloaded stream has nothing to visit. That counts as a completed walk, because
    // FALSE is kept for a visitor that wants to stop.
    if (!stream || !stream->IsLoaded() || !stream->m_pData)
        return TRUE;
    CKVFBufStreamAccess access(stream->m_pData, stream->m_decodedLength);
    tagKVFTag tag;
    DWORD offset = 0;
    while (access.ReadTag(&tag, nullptr, &offset)) {
        // Undefined codes have a negative size in the tag table and are passed over. The offset
        // handed on is that of the tag's code word, on which AddBlocksOfCanvas relies.
        if (tag.size >= 0 && !visit(tag, offset))
            return FALSE;
    }
    return TRUE;
}

// What FindAsync hands to the worker thread. It lives on the heap because it must outlast the
// call, and WorkerMain deletes it.
struct WorkerJob {
    CKVFTextFinder* finder;
    BOOL forward;
    bool run;
};

} // namespace

CKVFTextFinder::CKVFTextFinder() = default;

CKVFTextFinder::~CKVFTextFinder() { Reset(); }

// Binds the finder to a reader and lists the book's text blocks. The returned record is the block
// nearest to the start location and is the value the first FindAsync expects; it stays owned by
// the finder.
tagKVFFindPos* CKVFTextFinder::Start(CKVFReader* reader, const char16_t* pattern, WORD patternBytes,
                                     const SRenderLocation* start, HWND resultWindow)
{
    // A finder that already has a reader is refused, so Reset must come before a second Start.
    if (!reader || !pattern || !patternBytes || !start || !resultWindow || m_reader)
        return nullptr;
    // Set before the listing, which loads its objects through m_reader. From here on a failure has
    // to go through Reset, which makes the finder usable again.
    m_reader = reader;
    try {
        const tagKVFObjectTable* table = reader->m_pObjectTable;
        // A null position here means that the listing failed or found no block with text.
        POSITION current = BuildBlockList(*start) ? FindBlockAt(*start) : nullptr;
        if (current && table && patternBytes <= table->fileSize) {
            m_pattern.assign(pattern, patternBytes / 2);
            m_patternBytes = patternBytes;
            // Units past those the matcher searches must not exclude a block.
            BuildCodeUnitSet(&m_patternSet, m_pattern.substr(0, KVF_MATCH_MAX_UNITS).c_str());
            m_resultWindow = resultWindow;
            m_currentBlock = current;
            return m_blocks.GetAt(current);
        }
    } catch (CException* exception) {
        exception->Delete();
    } catch (const std::bad_alloc&) {
    }
    Reset();
    return nullptr;
}

BOOL CKVFTextFinder::FindAsync(BOOL forward, tagKVFFindPos* from)
{
    // The caller must pass the record of the current block, as returned by Start or a restart or
    // posted with a found match; a stale record is refused. IsRunning also closes the handle of a
    // worker that has ended.
    if (!m_patternBytes || !from || IsRunning() || !m_currentBlock || m_blocks.GetAt(m_currentBlock) != from)
        return FALSE;
    auto* job = new (std::nothrow) WorkerJob{this, forward, false};
    if (!job)
        return FALSE;
    // Started suspended because an MFC thread object deletes itself when its thread ends; the
    // handle must be duplicated before that can happen.
    CWinThread* thread = AfxBeginThread(WorkerMain, job, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    if (!thread) {
        delete job;
        return FALSE;
    }
    HANDLE worker = nullptr;
    // The finder's own handle stays valid after the thread object is gone, so IsRunning and Wait
    // can use it at any time.
    const BOOL duplicated = DuplicateHandle(GetCurrentProcess(), thread->m_hThread, GetCurrentProcess(), &worker, 0,
                                            FALSE, DUPLICATE_SAME_ACCESS);
    // A thread that cannot be waited for ends at once without touching the finder.
    job->run = duplicated != FALSE;
    m_worker = duplicated ? worker : nullptr;
    // From here the job and the thread object belong to the running thread and must not be
    // touched.
    thread->ResumeThread();
    return duplicated;
}

tagKVFFindPos* CKVFTextFinder::RestartFromFirst()
{
    if (IsRunning())
        return nullptr;
    m_currentBlock = m_blocks.GetHeadPosition();
    // With the old matches gone, the next walk collects in the first block itself instead of
    // stepping on from a match elsewhere. The returned record is the one to pass to FindAsync.
    ClearMatches();
    return m_currentBlock ? m_blocks.GetAt(m_currentBlock) : nullptr;
}

tagKVFFindPos* CKVFTextFinder::RestartFromLast()
{
    if (IsRunning())
        return nullptr;
    m_currentBlock = m_blocks.GetTailPosition();
    // A following backward search collects in the last block and begins with its last match.
    ClearMatches();
    return m_currentBlock ? m_blocks.GetAt(m_currentBlock) : nullptr;
}

BOOL CKVFTextFinder::IsRunning()
{
    HANDLE worker = m_worker;
    if (!worker)
        return FALSE;
    DWORD exitCode = 0;
    // WorkerMain returns 0, so its exit code cannot be mistaken for STILL_ACTIVE.
    if (GetExitCodeThread(worker, &exitCode) && exitCode == STILL_ACTIVE)
        return TRUE;
    CloseHandle(worker);
    m_worker = nullptr;
    return FALSE;
}

BOOL CKVFTextFinder::Wait(DWORD milliseconds)
{
    HANDLE worker = m_worker;
    if (worker) {
        // On a timeout the handle and a pending cancel stay as they are, so the caller can wait
        // again.
        if (WaitForSingleObject(worker, milliseconds) == WAIT_TIMEOUT)
            return FALSE;
        CloseHandle(worker);
        m_worker = nullptr;
    }
    // Cleared once the worker is gone, otherwise the next search would stop at its first check.
    m_cancelFlag = FALSE;
    return TRUE;
}

void CKVFTextFinder::Cancel()
{
    // The worker looks at this flag after a recorded match and before moving to another block, so
    // the wait lasts until it reaches one of those points.
    m_cancelFlag = TRUE;
    Wait(INFINITE);
}

void CKVFTextFinder::Reset()
{
    // Must come first: the worker uses the lists, the pattern and the reader that are cleared
    // below.
    Cancel();
    ClearBlocks();
    ClearMatches();
    m_patternSet.Clear();
    m_reader = nullptr;
    m_resultWindow = nullptr;
    m_pattern.clear();
    m_patternBytes = 0;
}

void CKVFTextFinder::RecordMatch(DWORD offset, DWORD distance)
{
    std::unique_ptr<tagOffsetPair> pair(new (std::nothrow) tagOffsetPair{offset, distance});
    if (!pair)
        AfxThrowMemoryException();
    // The list stores a bare pointer. The pair stays guarded until it is in the list, so it is not
    // leaked if AddTail throws.
    m_matches.AddTail(pair.get());
    pair.release();
}

BOOL CKVFTextFinder::BuildBlockList(const SRenderLocation& start)
{
    // m_work holds the path to the place being listed. The methods below fill in its ids on the
    // way down and clear them on the way back, and AddBlock copies it.
    m_work = tagKVFFindPos{};
    m_linksVisited = 0;
    const DWORD treeId = GetPageTreeOfPage(start.pageId);
    // The start page must hang on the book's own page tree; a start on a page of another tree
    // gives no search.
    if (!treeId || GetBookPageTree() != treeId)
        return FALSE;
    CKVFHeldObject tree(m_reader, treeId);
    const auto* pageTree = tree.As<CKVFPageTree>();
    return pageTree && AddPagesOfTree(*pageTree);
}

DWORD CKVFTextFinder::GetPageTreeOfPage(DWORD pageId)
{
    CKVFHeldObject page(m_reader, pageId);
    const auto* asPage = page.As<CKVFPage>();
    if (!asPage)
        return 0;
    CKVFHeldObject tree(m_reader, asPage->m_parentPageTreeId);
    // An id of 0 stands for any failure here, be it a page that does not load or a parent of
    // another type.
    return tree.As<CKVFPageTree>() ? tree.get()->m_id : 0;
}

DWORD CKVFTextFinder::GetBookPageTree()
{
    const tagKVFFileHeader* header = m_reader->m_pFileHeader;
    if (!header)
        return 0;
    CKVFHeldObject root(m_reader, header->rootObjectId);
    const auto* book = root.As<CKVFBookAtr>();
    if (!book)
        return 0;
    CKVFHeldObject tree(m_reader, book->m_pageTreeId);
    return tree.As<CKVFPageTree>() ? tree.get()->m_id : 0;
}

BOOL CKVFTextFinder::AddPagesOfTree(const CKVFPageTree& tree)
{
    const KVFObjectIdList* pages = tree.m_pPageIds;
    if (!pages)
        return TRUE;
    for (WORD i = 0; i < pages->count; ++i) {
        CKVFHeldObject page(m_reader, pages->Ids()[i]);
        auto* asPage = page.As<CKVFPage>();
        // An id that is not a page is skipped, whereas a failure inside a page ends the whole
        // listing.
        if (!asPage)
            continue;
        m_work.location.pageId = asPage->m_id;
        const BOOL added = AddBlocksOfPage(asPage);
        m_work.location.pageId = 0;
        if (!added)
            return FALSE;
    }
    return TRUE;
}

BOOL CKVFTextFinder::AddBlocksOfPage(const CKVFStream* page)
{
    return ForEachStreamTag(page, [this](const tagKVFTag& tag, DWORD) -> BOOL {
        // Level 0 puts a mini page or canvas of the page into objectIds[0]; canvases inside a mini
        // page are entered at level 1.
        return tag.code != KVF_TAG_LINK || AddLinkedObject(tag.GetValue(), 0);
    });
}

BOOL CKVFTextFinder::AddBlocksOfMiniPage(const CKVFStream* miniPage)
{
    return ForEachStreamTag(miniPage, [this](const tagKVFTag& tag, DWORD) -> BOOL {
        return tag.code != KVF_TAG_LINK || AddLinkedObject(tag.GetValue(), 1);
    });
}

BOOL CKVFTextFinder::AddBlocksOfCanvas(const CKVFStream* canvas)
{
    return ForEachStreamTag(canvas, [this, canvas](const tagKVFTag& tag, DWORD offset) -> BOOL {
        if (tag.code != KVF_TAG_PUT_POSITION)
            return TRUE;
        if (!CountLinkVisit())
            return FALSE;
        // The parameter: two u16 coordinates, then the placed object's id.
        CKVFHeldObject placed(m_reader, LoadLE32(canvas->m_pData + offset + 2 + 4));
        if (!placed.get())
            return FALSE;
        auto* block = placed.As<CKVFBlock>();
        // Placed objects other than blocks are accepted and not listed.
        return !block || AddBlock(block);
    });
}

BOOL CKVFTextFinder::AddLinkedObject(DWORD id, int level)
{
    if (!CountLinkVisit())
        return FALSE;
    CKVFHeldObject linked(m_reader, id);
    CKVFObject* object = linked.get();
    if (!object)
        return FALSE;
    switch (object->m_type) {
    case KVF_TYPE_BLOCK:
    case KVF_TYPE_BLOCK_LIST:
        return AddBlock(static_cast<CKVFBlock*>(object));
    case KVF_TYPE_MINI_PAGE:
    case KVF_TYPE_CANVAS: {
        // Only a page's own stream holds mini pages; a mini page holds canvases.
        if (object->m_type == KVF_TYPE_MINI_PAGE && level > 0)
            return TRUE;
        const CKVFStream* stream = object->GetStreamPart();
        // For a block 40 in canvas 30 in mini page 20 the path becomes {20, 30, 40}; a block
        // directly on the page gives {40, 0, 0}.
        m_work.location.objectIds[level] = id;
        const BOOL added =
            object->m_type == KVF_TYPE_MINI_PAGE ? AddBlocksOfMiniPage(stream) : AddBlocksOfCanvas(stream);
        // Cleared even after a failure, so the next object of the page does not inherit this id.
        m_work.location.objectIds[level] = 0;
        return added;
    }
    default:
        // Headers, pop-up windows, texts and the like hold no text of the page's flow.
        return TRUE;
    }
}

// One count runs over the whole listing, not per page. It bounds the work when pages link the same
// objects many times; passing the limit makes Start fail.
BOOL CKVFTextFinder::CountLinkVisit() { return ++m_linksVisited <= kMaxLinksListed; }

BOOL CKVFTextFinder::AddBlock(CKVFBlock* block)
{
    tagKVFFindPos record = m_work;
    {
        // The lock covers both the summary and its copy, since the preload may be filling the same
        // block.
        CKVFReaderLock lock(m_reader);
        // A block the preload has not summarised yet is summarised now.
        if (block->m_codeUnits.IsEmpty() && block->m_contentId) {
            CKVFHeldObject content(m_reader, block->m_contentId);
            if (content.get())
                block->FillCodeUnitFilter(m_reader);
        }
        record.codeUnits = block->m_codeUnits;
    }
    // A block without any text cannot match and is left out, which is no error.
    if (record.codeUnits.IsEmpty())
        return TRUE;
    // The block's id goes into the first unused place behind its containers, in the copy and not
    // in m_work.
    DWORD* free = nullptr;
    for (DWORD& id : record.location.objectIds) {
        if (!id) {
            free = &id;
            break;
        }
    }
    if (!free)
        return FALSE;
    *free = block->m_id;
    record.block = block;
    record.contentId = block->m_contentId;
    std::unique_ptr<tagKVFFindPos> copy(new (std::nothrow) tagKVFFindPos(record));
    if (!copy)
        AfxThrowMemoryException();
    m_blocks.AddTail(copy.get());
    copy.release();
    return TRUE;
}

POSITION CKVFTextFinder::FindBlockAt(const SRenderLocation& location) const
{
    POSITION best = m_blocks.GetHeadPosition();
    int bestDepth = 0;
    // Depth is 0 on another page, 1 on the same page, and one more for each leading id that
    // agrees. Looking for {20, 30, 40}, a listed {20, 30, 41} reaches 3 and {20, 31, 40} just 2.
    // Unused zeros agree too, so an exact match reaches 4.
    for (POSITION pos = m_blocks.GetHeadPosition(); pos;) {
        const POSITION here = pos;
        const SRenderLocation& listed = m_blocks.GetNext(pos)->location;
        int depth = 0;
        if (listed.pageId == location.pageId) {
            depth = 1;
            while (depth < 4 && listed.objectIds[depth - 1] == location.objectIds[depth - 1])
                ++depth;
        }
        if (depth == 4)
            return here;
        // On equal depth the earlier block stays. If no block lies on the page, the result is the
        // first block of the list.
        if (depth > bestDepth) {
            best = here;
            bestDepth = depth;
        }
    }
    return best;
}

CKVFTextFinder::Collect CKVFTextFinder::CollectMatches(tagKVFFindPos* block)
{
    CKVFHeldObject content(m_reader, block->contentId);
    const auto* text = content.As<CKVFText>();
    if (!text)
        return Collect::NotText;
    ClearMatches();
    // AddMatch answers FALSE for a cancel as well as for lack of memory; this flag tells the two
    // apart after the search.
    m_outOfMemory = false;
    FindPatternInStream(&m_matcher, &block->codeUnits, text, m_pattern.c_str(), m_patternBytes, AddMatch, this);
    if (!m_outOfMemory)
        return Collect::Done;
    // A partial list is dropped, since stepping through it would miss matches.
    ClearMatches();
    return Collect::OutOfMemory;
}

BOOL CKVFTextFinder::AddMatch(DWORD offset, DWORD distance, void* context)
{
    auto* finder = static_cast<CKVFTextFinder*>(context);
    // The exception is caught here so that it does not pass through the pattern search that called
    // back.
    try {
        finder->RecordMatch(offset, distance);
    } catch (CMemoryException* exception) {
        exception->Delete();
        finder->m_outOfMemory = true;
        return FALSE;
    }
    return !finder->m_cancelFlag;
}

void CKVFTextFinder::ClearMatches()
{
    while (!m_matches.IsEmpty())
        delete m_matches.RemoveHead();
    // The position pointed into the emptied list. Together with the empty list, null tells Walk to
    // collect anew.
    m_currentMatch = nullptr;
}

void CKVFTextFinder::ClearBlocks()
{
    while (!m_blocks.IsEmpty())
        delete m_blocks.RemoveHead();
    m_currentBlock = nullptr;
}

void CKVFTextFinder::Post(WPARAM result, tagKVFFindPos* record)
{
    // Posting does not wait for the window, so the worker can finish even while the window's
    // thread sits in Cancel. The record stays owned by m_blocks and is valid until Reset.
    PostMessage(m_resultWindow, UM_SEARCH_RESULT, result, reinterpret_cast<LPARAM>(record));
}

void CKVFTextFinder::Walk(BOOL forward)
{
    auto step = [forward](auto& list, POSITION& pos) {
        if (forward)
            list.GetNext(pos);
        else
            list.GetPrev(pos);
    };
    tagKVFFindPos* block = m_blocks.GetAt(m_currentBlock);
    // Three cases: a current match is stepped from; an empty list means that the current block has
    // not been collected; matches without a current one mean that the block is used up, so the
    // loop moves on.
    if (m_currentMatch) {
        step(m_matches, m_currentMatch);
    } else if (m_matches.IsEmpty()) {
        const Collect collected = CollectMatches(block);
        if (collected == Collect::OutOfMemory) {
            Post(KVF_FIND_OUT_OF_MEMORY, nullptr);
            return;
        }
        // If the current block holds no text object, no match is set and the search goes on with
        // its neighbour; in a block reached later that is reported as a failure.
        if (collected == Collect::Done)
            m_currentMatch = forward ? m_matches.GetHeadPosition() : m_matches.GetTailPosition();
    }
    while (!m_currentMatch) {
        if (m_cancelFlag) {
            Post(KVF_FIND_FAILED, nullptr);
            return;
        }
        POSITION next = m_currentBlock;
        step(m_blocks, next);
        if (!next) {
            // The current block stays at the end of the list and its matches are dropped, so
            // another search from here collects this block again, in either direction.
            ClearMatches();
            Post(forward ? KVF_FIND_PASSED_LAST : KVF_FIND_PASSED_FIRST, m_blocks.GetAt(m_currentBlock));
            return;
        }
        m_currentBlock = next;
        block = m_blocks.GetAt(next);
        // A block lacking one of the pattern's units is passed over without loading its text.
        // Passing this test proves no match, since the units may stand in another order.
        if (!IsCodeUnitSubset(m_patternSet, block->codeUnits))
            continue;
        switch (CollectMatches(block)) {
        case Collect::NotText:
            Post(KVF_FIND_FAILED, nullptr);
            return;
        case Collect::OutOfMemory:
            Post(KVF_FIND_OUT_OF_MEMORY, nullptr);
            return;
        case Collect::Done:
            m_currentMatch = forward ? m_matches.GetHeadPosition() : m_matches.GetTailPosition();
            // Leaves just the switch. A block without matches keeps m_currentMatch null, and the
            // loop goes on to the next one.
            break;
        }
    }
    const tagOffsetPair* pair = m_matches.GetAt(m_currentMatch);
    // The result is written into the block's own record, so a later match in the same block
    // overwrites it.
    block->location.charOffset = pair->offset;
    block->distance = pair->distance;
    Post(KVF_FIND_FOUND, block);
}

void CKVFTextFinder::FindNextWorker() { Walk(TRUE); }

void CKVFTextFinder::FindPreviousWorker() { Walk(FALSE); }

UINT CKVFTextFinder::WorkerMain(LPVOID param)
{
    // Takes over the job, so it is freed on every way out, including the one where the thread must
    // not run.
    std::unique_ptr<WorkerJob> job(static_cast<WorkerJob*>(param));
    if (!job->run)
        return 0;
    CKVFTextFinder* finder = job->finder;
    try {
        if (job->forward)
            finder->FindNextWorker();
        else
            finder->FindPreviousWorker();
    } catch (CException* exception) {
        exception->Delete();
        // Tells the window that the search has ended, as it would otherwise get no answer after an
        // exception.
        finder->Post(KVF_FIND_FAILED, nullptr);
    }
    return 0;
}
