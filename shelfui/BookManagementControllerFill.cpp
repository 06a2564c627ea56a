// The book list controller: the rows of each view kind and the groups they are made of.
#include "shelfui/BookManagementController.h"

#include "shelfui/BookTexts.h"
#include "shelfui/ListItem.h"
#include "shelfui/TagItem.h"

#include "shelf/BookmarkHistoryFile.h"
#include "shelf/UserTag.h"

#include <cstdio>

namespace {

bool IsHidden(const tag_MgrContentsTbl* record) { return (record->flags & CONTENTS_HIDDEN_SET) != 0; }

// One index row: a record belongs to it when the folded first unit of its reading lies between
// first and last, both ends included.
struct ReadingGroup {
    const char* name;
    WCHAR first;
    WCHAR last;
};

// Bounds are given in hiragana and Latin letters because FoldReadingUnit maps katakana and
// full-width letters there before the comparison. The ranges do not overlap, so a reading fits at
// most one row, and the array order is the order of the rows on screen.
constexpr ReadingGroup kReadingGroups[] = {
    {"あ～お", 0x3041, 0x304A}, {"か～こ", 0x304B, 0x3054}, {"さ～そ", 0x3055, 0x305E}, {"た～と", 0x305F, 0x3069},
    {"な～の", 0x306A, 0x306E}, {"は～ほ", 0x306F, 0x307D}, {"ま～も", 0x307E, 0x3082}, {"や～よ", 0x3083, 0x3088},
    {"ら～ろ", 0x3089, 0x308D}, {"わ～ん", 0x308E, 0x309C}, {"A～Z", 0x0041, 0x007A},
};

} // namespace

void CBookManagementController::SetViewKind(int kind)
{
    m_viewKind = kind;
    RebuildList(0, -1);
}

// Refills the list for the current kind, then reopens a group and restores the scroll position.
// Expansion comes before scrolling because the rows it adds can move or lengthen what topIndex
// refers to.
void CBookManagementController::RebuildList(int topIndex, int expandedIndex)
{
    CRedrawPause pause(*this);
    FillBookList(m_viewKind);
    // The index may come from the list as it was before the refill, so it is used only if a group
    // row is found there now. SetViewKind passes -1 to ask for no expansion.
    if (GetTagRow(expandedIndex))
        ExpandCategory(expandedIndex);
    m_list->ScrollTo(topIndex);
}

// Both positions are read as arguments, before RebuildList clears the rows they describe.
void CBookManagementController::RebuildKeepingPosition() { RebuildList(m_list->GetTopIndex(), m_expandedIndex); }

// Clears first, so without a shelf, or for a kind with no case here, the list ends up empty.
void CBookManagementController::FillBookList(int kind)
{
    Clear();
    if (!m_shelf)
        return;
    switch (kind) {
    case VIEW_KIND_SIZE: {
        RecordList records;
        m_shelf->SortBooks(kind, records);
        AddBookRows(records, kind);
        break;
    }
    case VIEW_KIND_CATEGORY:
        FillCategoryList();
        break;
    case VIEW_KIND_SEARCH:
        AddBookRows(m_shelf->GetLastSearch().results, kind);
        break;
    case VIEW_KIND_TITLE:
    case VIEW_KIND_AUTHOR:
    case VIEW_KIND_LAST_READ:
    case VIEW_KIND_DATE:
        FillGroupedList(kind);
        break;
    default:
        break;
    }
}

void CBookManagementController::AddBookRows(const RecordList& records, int columnKind)
{
    for (POSITION pos = records.GetHeadPosition(); pos;) {
        tag_MgrContentsTbl* record = records.GetNext(pos);
        if (!IsHidden(record))
            m_list->AddItem(new CBookItem(record, columnKind, nullptr));
    }
}

void CBookManagementController::AddGroupRow(CTag* group) { m_list->AddItem(new CTagItem(group)); }

// The two computed groups come first, then the categories from id 1 upwards, and category 0 last.
// With a count of 4 the order is 1, 2, 3, 0, and row 0 is left out when it holds no books.
void CBookManagementController::FillCategoryList()
{
    RecordList records;
    m_shelf->SortBooks(VIEW_KIND_TITLE, records);
    AddGroupRow(MakeNewGroup(records));
    AddGroupRow(MakeRecentlyReadGroup(records));
    const int count = m_shelf->GetCategoryCount();
    for (int id = 1; id < count; ++id)
        m_list->AddItem(new CTagItem(m_shelf->GetCategory(static_cast<WORD>(id))));
    CUserTag* others = m_shelf->GetCategory(0);
    if (others && others->GetBookCount() > 0)
        m_list->AddItem(new CTagItem(others));
}

// The computed groups must be built before the reading groups, since MakeReadingGroup takes
// records out of the list and would leave them incomplete.
void CBookManagementController::FillGroupedList(int kind)
{
    RecordList records;
    m_shelf->SortBooks(kind, records);
    AddGroupRow(MakeNewGroup(records));
    AddGroupRow(MakeRecentlyReadGroup(records));
    if (kind == VIEW_KIND_LAST_READ || kind == VIEW_KIND_DATE) {
        if (kind == VIEW_KIND_DATE)
            AddGroupRow(MakeUnpurchasedGroup(records));
        FillMonthGroups(records, kind);
        return;
    }
    for (const ReadingGroup& group : kReadingGroups)
        AddGroupRow(MakeReadingGroup(records, kind, group.name, group.first, group.last));
    // What remains here matched no reading range, for example a title without a reading or one
    // starting with a kanji. Hidden records were never removed either, so they are filtered again.
    auto* rest = new CTag("その他");
    for (POSITION pos = records.GetHeadPosition(); pos;) {
        tag_MgrContentsTbl* record = records.GetNext(pos);
        if (!IsHidden(record))
            rest->AddBook(record);
    }
    AddGroupRow(rest);
}

// Starts a new group whenever the month differs from that of the previous dated record. This
// relies on the list being sorted by the same time field: March, March, February gives two groups,
// but March, February, March would give three.
void CBookManagementController::FillMonthGroups(const RecordList& records, int kind)
{
    CTag* current = nullptr;
    int currentYear = 0;
    int currentMonth = 0;
    for (POSITION pos = records.GetHeadPosition(); pos;) {
        tag_MgrContentsTbl* record = records.GetNext(pos);
        const DWORD time = kind == VIEW_KIND_LAST_READ ? record->lastRead : record->date;
        int year = 0;
        int month = 0;
        // A record without a usable time is passed over and does not close the current group.
        if (time == 0 || !GetLocalYearMonth(time, &year, &month))
            continue;
        if (!current || year != currentYear || month != currentMonth) {
            char name[32];
            std::snprintf(name, sizeof name, "%d年%02d月", year, month);
            current = new CTag(name);
            currentYear = year;
            currentMonth = month;
            // The row is added while its group is still empty; the books follow through the same
            // pointer.
            AddGroupRow(current);
        }
        current->AddBook(record);
    }
}

CTag* CBookManagementController::MakeNewGroup(const RecordList& records)
{
    auto* group = new CTag("New");
    for (POSITION pos = records.GetHeadPosition(); pos;) {
        tag_MgrContentsTbl* record = records.GetNext(pos);
        if (IsBookRecord(*record) && record->lastRead == 0)
            group->AddBook(record);
    }
    return group;
}

// Holds at most one book, the one with the highest lastRead. The comparison is strict, so among
// equal times the first in list order wins: 100, 300, 300 picks the second record. If nothing has
// been read, the group stays empty.
CTag* CBookManagementController::MakeRecentlyReadGroup(const RecordList& records)
{
    auto* group = new CTag("Recently Read");
    tag_MgrContentsTbl* latest = nullptr;
    for (POSITION pos = records.GetHeadPosition(); pos;) {
        tag_MgrContentsTbl* record = records.GetNext(pos);
        if (IsBookRecord(*record) && record->lastRead != 0 && (!latest || record->lastRead > latest->lastRead))
            latest = record;
    }
    if (latest)
        group->AddBook(latest);
    return group;
}

// Collects the visible records with a zero date, which FillMonthGroups skips in the date view.
CTag* CBookManagementController::MakeUnpurchasedGroup(const RecordList& records)
{
    auto* group = new CTag("Unpurchased");
    for (POSITION pos = records.GetHeadPosition(); pos;) {
        tag_MgrContentsTbl* record = records.GetNext(pos);
        if (!IsHidden(record) && record->date == 0)
            group->AddBook(record);
    }
    return group;
}

// Brings kana and letters to one form so that a single range per group is enough. Katakana 0x30AB
// becomes 0x304B and lands in the second group; full-width 0xFF41 and plain 0x0061 both become
// 0x0041. Other units pass unchanged.
WCHAR CBookManagementController::FoldReadingUnit(WCHAR unit)
{
    if (unit >= 0x30A1 && unit <= 0x30FE)
        return static_cast<WCHAR>(unit - 0x60);
    if (unit >= 0x0061 && unit <= 0x007A)
        return static_cast<WCHAR>(unit - 0x20);
    if (unit >= 0xFF21 && unit <= 0xFF3A)
        return static_cast<WCHAR>(unit - 0xFF21 + 0x0041);
    if (unit >= 0xFF41 && unit <= 0xFF5A)
        return static_cast<WCHAR>(unit - 0xFF41 + 0x0041);
    return unit;
}

// Moves matching records out of the shared list into the group, so each call sees only what
// earlier calls left. Callers that still need the full list must use it first.
CTag* CBookManagementController::MakeReadingGroup(RecordList& records, int kind, const char* name, WCHAR first,
                                                  WCHAR last)
{
    auto* group = new CTag(name);
    for (POSITION pos = records.GetHeadPosition(); pos;) {
        // GetNext advances pos past this node, so the saved position can be removed without
        // disturbing the loop.
        const POSITION here = pos;
        tag_MgrContentsTbl* record = records.GetNext(pos);
        const WCHAR* reading = kind == VIEW_KIND_AUTHOR ? record->authorReading : record->titleReading;
        const WORD bytes = kind == VIEW_KIND_AUTHOR ? record->authorReadingLength : record->titleReadingLength;
        // The length is in bytes, so at least 2 are needed for one unit. A missing or empty
        // reading yields 0, which lies in no range.
        const WCHAR unit = FoldReadingUnit(reading && bytes >= 2 ? reading[0] : 0);
        if (!IsHidden(record) && unit >= first && unit <= last) {
            group->AddBook(record);
            records.RemoveAt(here);
        }
    }
    return group;
}

// Shows the results the shelf already holds, without searching again. The four outputs are written
// only when there is a shelf; otherwise the caller's values stay as they were.
void CBookManagementController::ShowStoredSearch(int* count, DWORD* field, CString* text, DWORD* time)
{
    m_viewKind = VIEW_KIND_SEARCH;
    Clear();
    if (!m_shelf)
        return;
    const ShelfSearchState& search = m_shelf->GetLastSearch();
    *count = static_cast<int>(search.results.GetCount());
    *field = search.field;
    *text = search.text;
    *time = search.time;
    CRedrawPause pause(*this);
    for (POSITION pos = search.results.GetHeadPosition(); pos;)
        m_list->AddItem(new CBookItem(search.results.GetNext(pos), static_cast<int>(search.field), nullptr));
}

// Needs a shelf; RunSearch checks for one before calling.
const CBookManagementController::RecordList& CBookManagementController::SearchRecords(int* continueFlag, DWORD field,
                                                                                      const CString& text, DWORD time)
{
    return m_shelf->SearchBooks(continueFlag, field, text, time);
}

void CBookManagementController::ShowSearchResults(const RecordList& results, DWORD field)
{
    Clear();
    CRedrawPause pause(*this);
    for (POSITION pos = results.GetHeadPosition(); pos;)
        m_list->AddItem(new CBookItem(results.GetNext(pos), static_cast<int>(field), nullptr));
}

// Returns the number of records found, or 0 without a shelf, in which case the rows on screen are
// left alone. Unlike ShowStoredSearch, it does not itself set m_viewKind.
int CBookManagementController::RunSearch(int* continueFlag, DWORD field, const CString& text, DWORD time)
{
    if (!m_shelf)
        return 0;
    const RecordList& results = SearchRecords(continueFlag, field, text, time);
    ShowSearchResults(results, field);
    return static_cast<int>(results.GetCount());
}

void CBookManagementController::ShowBookmarkHistory()
{
    m_viewKind = VIEW_KIND_BOOKMARKS;
    Clear();
    CBookmarkHistoryFile* history = CBookmarkHistoryFile::Instance();
    if (!history)
        return;
    CRedrawPause pause(*this);
    for (int i = 0; i < history->GetEntryCount(); ++i)
        m_list->AddItem(new CBookmarkItem(history->GetEntry(i)));
}

// Lists only the categories from id 1, as CFixedTagItem rows, without category 0 or the computed
// groups of FillCategoryList.
void CBookManagementController::ShowCategoryList()
{
    Clear();
    if (!m_shelf)
        return;
    CRedrawPause pause(*this);
    const int count = m_shelf->GetCategoryCount();
    for (int id = 1; id < count; ++id)
        m_list->AddItem(new CFixedTagItem(m_shelf->GetCategory(static_cast<WORD>(id))));
}
