// What the progress dialog counts while a long operation runs, apart from its window: the kinds of
// dialog, the books and bytes done, and the counter text made from them.
//
// A worker writes the counts (SetTotals, SetCurrentSize, StepItem) while the UI thread makes the
// text from its timer. The counts and totals are atomics; the done bytes, the current size and
// the current book's progress change together, so they and the making of the text are under the
// counter's lock. Byte counts are 64-bit: a selection over 4 GiB is nothing unusual.
#pragma once

#include "platform/CString.h"
#include "platform/Sync.h"
#include "platform/Types.h"

#include <atomic>
#include <cstdint>

class CBookShelf;

// The kind of a progress dialog.
enum ProgressKind : int {
    PROGRESS_DELETE = 0,
    PROGRESS_COPY = 1,
    PROGRESS_MOVE = 2,
    PROGRESS_SEARCH = 3,
    PROGRESS_REFRESH = 4,
};

struct ProgressKindInfo {
    int clientWidth;
    int clientHeight;
    UINT animation; // the clip's resource id; 0 for none
    bool deleteCounter;
    bool transferCounter;
    bool cancel;
};

// The row of the kind; an unknown kind is taken as a refresh (no clip, no counter, no Cancel).
const ProgressKindInfo& ProgressKindInfoOf(int kind);

// The places a count takes in decimal: 1 for 0 to 9, 2 for 10 to 99, ...
int digits(int n);

// (done + trunc(current x progress)) x 100 / total, in unsigned 64-bit with integer division;
// 0 for a total of 0.
unsigned TransferRate(uint64_t doneBytes, uint64_t currentSize, float currentProgress, uint64_t totalBytes);

// "削除済み %*d/%d" and "転送済み %*d/%d, 転送率 %3d%%", the done count padded to the places of the total.
CString FormatDeleteCounter(int done, int total);
CString FormatTransferCounter(int done, int total, unsigned rate);

class CProgressCounter {
public:
    explicit CProgressCounter(int kind) : m_kind(kind) {}

    int GetKind() const { return m_kind; }
    // Once, by the worker: a total of 0 bytes takes nothing and FALSE (the text stays hidden).
    BOOL SetTotals(uint64_t totalBytes, int count);
    // Before each book of a copy or move: the book before it counts as done.
    void SetCurrentSize(uint64_t bytes);
    // After each book.
    void StepItem();
    // The shelf asked for the current file's progress; null stops asking.
    void SetShelf(CBookShelf* shelf);
    void DetachShelf() { SetShelf(nullptr); }
    CBookShelf* GetShelf() const { return m_shelf.load(); }

    // The text for the kind, the current book's progress taken from the shelf first (never going
    // back within one book); empty for a kind without a counter.
    CString MakeText();

    int GetDoneCount() const { return m_doneCount.load(); }
    int GetTotalCount() const { return m_totalCount.load(); }
    uint64_t GetTotalBytes() const { return m_totalBytes.load(); }

private:
    const int m_kind;
    std::atomic<CBookShelf*> m_shelf{nullptr};
    std::atomic<int> m_doneCount{0};
    std::atomic<int> m_totalCount{0};
    std::atomic<uint64_t> m_totalBytes{1};
    CCriticalSection m_lock;
    uint64_t m_doneBytes = 0;
    uint64_t m_currentSize = 0;
    float m_currentProgress = 0.0f;
};
