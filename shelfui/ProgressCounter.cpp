// The progress dialog's counts and counter text.
#include "shelfui/ProgressCounter.h"

#include "shelf/BookShelf.h"

#include <algorithm>

namespace {

// Client size, clip, counters and Cancel of each kind.
constexpr ProgressKindInfo kKinds[] = {
    {280, 115, 166, true, false, true}, // delete
    {280, 115, 165, false, true, true}, // copy
    {280, 115, 167, false, true, true}, // move
    {160, 90, 169, false, false, true}, // search
    {150, 65, 0, false, false, false}, // refresh
};

} // namespace

// The kind is used directly as an index, so the rows of kKinds must stay in the order of
// ProgressKind. The range check comes first: a kind of 7 or -1 gets the refresh row.
const ProgressKindInfo& ProgressKindInfoOf(int kind)
{
    return kind >= PROGRESS_DELETE && kind <= PROGRESS_REFRESH ? kKinds[kind] : kKinds[PROGRESS_REFRESH];
}

int digits(int n)
{
    int places = 1;
    // Divides before testing, so 0 still counts one place; 250 goes to 25, 2, 0 and gives 3.
    while ((n /= 10) != 0)
        ++places;
    return places;
}

// With 300 bytes done, a current book of 200 at 0.5 and a total of 1000, this gives (300 + 100) *
// 100 / 1000 = 40.
unsigned TransferRate(uint64_t doneBytes, uint64_t currentSize, float currentProgress, uint64_t totalBytes)
{
    if (totalBytes == 0)
        return 0;
    const float progress = std::clamp(currentProgress, 0.0f, 1.0f);
    // Multiplied as double because a float holds only 24 significant bits and would round sizes
    // above 16 MiB.
    const auto current = static_cast<uint64_t>(static_cast<double>(currentSize) * progress);
    return static_cast<unsigned>((doneBytes + current) * 100 / totalBytes);
}

CString FormatDeleteCounter(int done, int total)
{
    // The star takes its width from digits(total): 7 of 120 is printed as "  7/120", which keeps
    // the text from shifting as the count grows.
    CString text;
    text.Format("削除済み %*d/%d", digits(total), done, total);
    return text;
}

CString FormatTransferCounter(int done, int total, unsigned rate)
{
    CString text;
    text.Format("転送済み %*d/%d, 転送率 %3u%%", digits(total), done, total, rate);
    return text;
}

BOOL CProgressCounter::SetTotals(uint64_t totalBytes, int count)
{
    // Refusing 0 leaves the count untouched as well, so neither total changes without the other.
    if (totalBytes == 0)
        return FALSE;
    m_totalBytes.store(totalBytes);
    m_totalCount.store(count);
    return TRUE;
}

void CProgressCounter::SetCurrentSize(uint64_t bytes)
{
    CSingleLock lock(&m_lock, TRUE);
    // The old size must be added before it is overwritten. For books of 100 and 50 bytes, the
    // second call leaves 100 done and 50 current; the first adds only the initial 0.
    m_doneBytes += m_currentSize;
    m_currentSize = bytes;
    m_currentProgress = 0.0f;
}

void CProgressCounter::StepItem()
{
    m_doneCount.fetch_add(1);
    if (m_kind == PROGRESS_COPY || m_kind == PROGRESS_MOVE) {
        CSingleLock lock(&m_lock, TRUE);
        // Counts the finished book in full even if the shelf last reported less. The bytes stay in
        // m_currentSize until the next SetCurrentSize, so the last book reaches the rate only
        // through this 1.0.
        m_currentProgress = 1.0f;
    }
}

void CProgressCounter::SetShelf(CBookShelf* shelf)
{
    // Under the lock: once this returns, the text maker is not inside the old shelf.
    CSingleLock lock(&m_lock, TRUE);
    m_shelf.store(shelf);
}

// The lock is held across the call into the shelf, which is what lets SetShelf promise that the
// old shelf is no longer in use.
CString CProgressCounter::MakeText()
{
    const ProgressKindInfo& info = ProgressKindInfoOf(m_kind);
    CSingleLock lock(&m_lock, TRUE);
    if (info.deleteCounter)
        return FormatDeleteCounter(m_doneCount.load(), m_totalCount.load());
    if (!info.transferCounter)
        return CString();
    if (CBookShelf* shelf = m_shelf.load()) {
        // Starts from the last known value, so a shelf that leaves it alone changes nothing.
        float progress = m_currentProgress;
        shelf->GetTransferProgress(&progress);
        m_currentProgress = std::max(m_currentProgress, progress);
    }
    return FormatTransferCounter(m_doneCount.load(), m_totalCount.load(),
                                 TransferRate(m_doneBytes, m_currentSize, m_currentProgress, m_totalBytes.load()));
}
