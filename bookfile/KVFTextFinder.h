// The in-book text search: the list of the book's text blocks in reading order, and the worker
// thread that looks for the next or previous hit from the current block and posts the outcome to
// the search dialog's window.
#pragma once

#include "bookfile/CodeUnitSet.h"
#include "bookfile/KVFLocation.h"
#include "bookfile/KVFPatternMatcher.h"
#include "platform/Collections.h"
#include "platform/Handle.h"
#include "platform/Message.h"

#include <atomic>
#include <string>

class CKVFBlock;
class CKVFPageTree;
class CKVFReader;
class CKVFStream;

// Posted to the result window: wParam one of the KVF_FIND_ results, lParam a tagKVFFindPos* or 0.
inline constexpr UINT UM_SEARCH_RESULT = WM_APP + 6;

enum : WPARAM {
    KVF_FIND_FAILED = 0, // a candidate block's content is not a text, or the walk was cancelled
    KVF_FIND_FOUND = 1, // lParam: the block, with the hit's start and distance
    KVF_FIND_OUT_OF_MEMORY = 2, // memory ran out while recording a hit; the block is scanned again next time
    KVF_FIND_PASSED_FIRST = 3, // lParam: the first block, now current
    KVF_FIND_PASSED_LAST = 4, // lParam: the last block, now current
};

// One listed text block. The search dialog keeps the pointer and hands it back; the finder owns it
// until the next Start or Reset.
struct tagKVFFindPos {
    // The block's place: page, the ids that lead to the block (the block's own id last), and the
    // character offset, which a posted hit sets to its start.
    SRenderLocation location;
    // A posted hit's byte distance from its first matched character to its last.
    DWORD distance;
    // The block, in the reader's object cache.
    CKVFBlock* block;
    // The block's content id and summary, copied under the reader's lock when listed.
    DWORD contentId;
    CodeUnitSet codeUnits;
};

// One hit inside the current block: byte offsets in the decoded text stream.
struct tagOffsetPair {
    DWORD offset;
    DWORD distance;
};

class CKVFTextFinder {
public:
    CKVFTextFinder();
    virtual ~CKVFTextFinder();
    CKVFTextFinder(const CKVFTextFinder&) = delete;
    CKVFTextFinder& operator=(const CKVFTextFinder&) = delete;

    // Lists the book's text blocks and makes the one at start current; returns its record. NULL
    // when an argument is missing or 0, when a search is already set up, or when the list cannot
    // be built.
    tagKVFFindPos* Start(CKVFReader* reader, const char16_t* pattern, WORD patternBytes, const SRenderLocation* start,
                         HWND resultWindow);
    // Starts the worker toward the end (forward) or the start of the book from the current block,
    // which from must be; FALSE when nothing is set up or a worker still runs.
    BOOL FindAsync(BOOL forward, tagKVFFindPos* from);
    // Make the first (last) block current and forget the hits; its record, NULL for an empty
    // list. Refused (NULL, nothing changed) while a worker runs: it walks the same list.
    tagKVFFindPos* RestartFromFirst();
    tagKVFFindPos* RestartFromLast();
    BOOL IsRunning();
    // TRUE when no worker runs or it ended within milliseconds.
    BOOL Wait(DWORD milliseconds);
    // Asks the worker to stop and waits until it has ended.
    void Cancel();
    // Cancels, then forgets reader, pattern, window, blocks and hits.
    void Reset();

    // Set by Cancel while it waits; the worker stops at the next hit or the next block.
    std::atomic<BOOL> m_cancelFlag{FALSE};

protected:
    // Records one hit of the current block. A failure to allocate throws CMemoryException.
    virtual void RecordMatch(DWORD offset, DWORD distance);

private:
    enum class Collect { Done, NotText, OutOfMemory };

    BOOL BuildBlockList(const SRenderLocation& start);
    // The id of the page tree that names the page as its parent, or 0.
    DWORD GetPageTreeOfPage(DWORD pageId);
    // The id of the page tree that the book attribute object names, or 0.
    DWORD GetBookPageTree();
    BOOL AddPagesOfTree(const CKVFPageTree& tree);
    BOOL AddBlocksOfPage(const CKVFStream* page);
    BOOL AddBlocksOfMiniPage(const CKVFStream* miniPage);
    BOOL AddBlocksOfCanvas(const CKVFStream* canvas);
    // Adds or walks one object that a page or mini-page stream links; level is the word of the
    // work record that a mini page or canvas takes.
    BOOL AddLinkedObject(DWORD id, int level);
    BOOL AddBlock(CKVFBlock* block);
    // Counts one link or placement followed while listing; FALSE past kMaxLinksListed. Links of
    // mini pages and canvases multiply: a small damaged book could make the walk endless.
    BOOL CountLinkVisit();
    static constexpr DWORD kMaxLinksListed = 1u << 20;
    POSITION FindBlockAt(const SRenderLocation& location) const;
    Collect CollectMatches(tagKVFFindPos* block);
    static BOOL AddMatch(DWORD offset, DWORD distance, void* finder);
    void ClearMatches();
    void ClearBlocks();
    void Post(WPARAM result, tagKVFFindPos* record);
    // One request: from the current hit or block toward the end (forward) or the start.
    void Walk(BOOL forward);
    void FindNextWorker();
    void FindPreviousWorker();
    static UINT WorkerMain(LPVOID job);

    CKVFReader* m_reader = nullptr;
    std::u16string m_pattern;
    WORD m_patternBytes = 0;
    CodeUnitSet m_patternSet;
    HWND m_resultWindow = nullptr;
    CList<tagOffsetPair*, tagOffsetPair*> m_matches{10};
    POSITION m_currentMatch = nullptr;
    CList<tagKVFFindPos*, tagKVFFindPos*> m_blocks{10};
    POSITION m_currentBlock = nullptr;
    std::atomic<HANDLE> m_worker{nullptr};
    CKVFPatternMatcher m_matcher;
    tagKVFFindPos m_work{};
    bool m_outOfMemory = false;
    DWORD m_linksVisited = 0;
};
