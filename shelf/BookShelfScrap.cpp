// The scrapbook's bookkeeping on the PC disk shelf: the current scrapbook, today's dated one and
// the current scrapbook's record after a scrap was written.
#include "shelf/BookShelf.h"

#include "shelf/PCHDDStorage.h"

#include "scrapbook/ScrapEngine.h"

#include <cstring>
#include <string>

namespace {

bool HasBookId(const tag_MgrContentsTbl& record, const std::string& id)
{
    // The ID is zero-padded to the full width and all units are compared, so "CBSCRAP" matches the
    // current scrapbook alone and not a dated ID that merely begins with it.
    WCHAR units[kMgrBookIdUnits] = {};
    for (size_t i = 0; i < id.size() && i < kMgrBookIdUnits; ++i)
        units[i] = static_cast<WCHAR>(id[i]);
    return std::memcmp(record.bookId, units, sizeof units) == 0;
}

std::string TwoDigits(int value)
{
    const char digits[3] = {static_cast<char>('0' + value / 10 % 10), static_cast<char>('0' + value % 10), 0};
    return digits;
}

} // namespace

tag_MgrContentsTbl* CBookShelf::FindCurrentScrapbook() const
{
    for (tag_MgrContentsTbl* r = m_records; r; r = r->next)
        if (HasBookId(*r, "CBSCRAP"))
            return r;
    return nullptr;
}

int CBookShelf::HasTodaysScrapbook() const
{
    const SYSTEMTIME today = ScrapToday();
    // 5 March 2024 gives "CBSCRAP_24030500": 16 characters, which fill the ID field and leave no
    // terminator.
    const std::string id =
        "CBSCRAP_" + TwoDigits(today.wYear % 100) + TwoDigits(today.wMonth) + TwoDigits(today.wDay) + "00";
    for (const tag_MgrContentsTbl* r = m_records; r; r = r->next)
        if (IsBookRecord(*r) && HasBookId(*r, id))
            return 1;
    return 0;
}

int CBookShelf::CreateScrapbook(CString* title)
{
    if (GetShelfStatus() != SHELF_OK)
        return SHELF_READ_ONLY;
    auto* disk = dynamic_cast<CPCHDDStorage*>(m_storage);
    tag_MgrContentsTbl* current = FindCurrentScrapbook();
    if (!current)
        return SHELF_NO_SCRAPBOOK;
    if (HasTodaysScrapbook())
        return SHELF_SCRAP_EXISTS;
    if (!disk || disk->IsCardForm())
        return SHELF_FAILED;
    int result = MapStorageError(disk->ImportScrapbook(current));
    // A memo that was not carried over does not stop the operation: the current scrapbook's
    // lastRead is cleared, the table is still saved, and the caller gets this code unless the save
    // fails. Other errors return before the title and the table are touched.
    if (result == SHELF_SCRAP_MEMO_NOT_CARRIED)
        current->lastRead = 0;
    else if (result != SHELF_OK)
        return result;
    if (title)
        *title = current->title ? CString(current->title) : CString();
    const int saved = SaveBookTable();
    return saved != SHELF_OK ? saved : result;
}

void CBookShelf::RefreshScrapbook()
{
    auto* disk = dynamic_cast<CPCHDDStorage*>(m_storage);
    if (!disk || disk->IsCardForm())
        return;
    // An existing record only has its size brought up to date. A newly made one must join both the
    // record chain and category 0; this method does not call SaveBookTable itself.
    if (tag_MgrContentsTbl* current = FindCurrentScrapbook()) {
        disk->RefreshScrapbookSize(current);
        return;
    }
    if (tag_MgrContentsTbl* made = disk->MakeScrapbookRecord()) {
        made->categoryId = 0;
        AddToHead(made);
        GetCategory(0)->AddBook(made);
    }
}
