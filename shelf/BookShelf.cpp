// The book shelf: construction, records, categories and their files, and books added from
// another shelf or from a book file.
#include "shelf/BookShelf.h"

#include "shelf/FolioStorage.h"
#include "shelf/PCHDDStorage.h"

#include "platform/FileApi.h"
#include "platform/TextConv.h"

#include <cstring>
#include <utility>
#include <vector>

namespace {

// Compares the whole fixed array, so any units behind the end of a shorter id have to match too.
bool SameBookId(const tag_MgrContentsTbl& a, const tag_MgrContentsTbl& b)
{
    return std::memcmp(a.bookId, b.bookId, sizeof a.bookId) == 0;
}

// Either bit is enough, so callers treat a set and its members alike.
bool IsSetMember(const tag_MgrContentsTbl& record)
{
    return (record.flags & (CONTENTS_SET | CONTENTS_SET_MEMBER)) != 0;
}

bool IsHidden(const tag_MgrContentsTbl& record) { return (record.flags & CONTENTS_HIDDEN_SET) != 0; }

// Only the attributes are asked for, so a folder of that name counts as existing too.
bool FileExists(const CString& path) { return !path.IsEmpty() && GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

// The attributes are reset first because DeleteFileA refuses a read-only file. Neither result is
// looked at: a path that is empty, missing or in use is no error to the caller.
void DeleteQuietly(const CString& path)
{
    if (path.IsEmpty())
        return;
    SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(path);
}

} // namespace

// STORAGE_SET_RECORD_ADDED, STORAGE_SET_DELETED and STORAGE_SET_RECORD_GONE are not listed and
// would come out as SHELF_FAILED. DeleteBook and AddBookFromShelf handle them as successes before
// they map anything, and a new caller has to do the same.
int MapStorageError(int storageResult)
{
    switch (storageResult) {
    case STORAGE_OK:
        return SHELF_OK;
    case STORAGE_NO_SPACE:
        return SHELF_NO_SPACE;
    case STORAGE_LINK_FAILED:
        return SHELF_LINK_LOST;
    case STORAGE_CANCELLED:
        return SHELF_CANCELLED;
    case STORAGE_CARD_READ_ONLY:
        return SHELF_READ_ONLY;
    case STORAGE_NOT_WRITABLE:
        return SHELF_NOT_WRITABLE;
    case STORAGE_DEVICE_CARD_MISSING:
        return SHELF_DEVICE_CARD_REMOVED;
    case STORAGE_MEDIUM_MISSING:
        return SHELF_MEDIUM_MISSING;
    case STORAGE_ACCESS_DENIED:
        return SHELF_CARD_LOCKED_DELETE;
    case STORAGE_DICTIONARY_BUILT_IN:
        return SHELF_BUILT_IN_DICTIONARY;
    case STORAGE_SCRAP_NOT_MADE:
        return SHELF_SCRAP_EXISTS;
    case STORAGE_SCRAP_MEMO_NOT_CARRIED:
        return SHELF_SCRAP_MEMO_NOT_CARRIED;
    case STORAGE_SCRAP_REFUSED:
        return SHELF_SCRAP_REFUSED;
    case STORAGE_NO_DATA_ROOT:
        return SHELF_NO_DATA_ROOT;
    default:
        return SHELF_FAILED;
    }
}

// Each hidden record's category, held while the category list changes, so that the record
// carries its category's new position afterwards (or 0 when its category went).
class CBookShelf::CHiddenAnchors {
public:
    // Has to be built before the list changes, while each hidden record's categoryId is still a
    // position in it. A position past the end gives a null category, which Apply turns into 0.
    explicit CHiddenAnchors(CBookShelf& shelf) : m_shelf(shelf)
    {
        for (POSITION pos = shelf.m_hidden.GetHeadPosition(); pos;) {
            tag_MgrContentsTbl* record = shelf.m_hidden.GetNext(pos);
            m_anchors.emplace_back(record, shelf.GetCategory(record->categoryId));
        }
    }
    // Needed before a category is deleted, because Apply calls GetId on every category still held.
    void Forget(const CUserTag* category)
    {
        for (auto& anchor : m_anchors)
            if (anchor.second == category)
                anchor.second = nullptr;
    }
    // Renumbers the categories and re-points the hidden records.
    void Apply()
    {
        // Renumbering comes first so that GetId below gives the new position. If the category at 1
        // was deleted, a hidden record of category 2 now gets 1.
        m_shelf.RenumberCategories();
        for (auto& [record, category] : m_anchors)
            record->categoryId = category ? static_cast<WORD>(category->GetId()) : 0;
    }

private:
    CBookShelf& m_shelf;
    std::vector<std::pair<tag_MgrContentsTbl*, const CUserTag*>> m_anchors;
};

// The shelf owns the storage and deletes it in its destructor. The records are loaded before the
// categories because LoadCategories sorts the chain at m_records into them. With a null storage
// nothing is loaded.
CBookShelf::CBookShelf(CEBookStorage* storage) : m_storage(storage)
{
    if (!storage)
        return;
    m_records = storage->LoadBookTable();
    LoadCategories(storage->LoadCategoryTable());
    LoadLastSearch();
}

CBookShelf::CBookShelf() = default;

unsigned CBookShelf::NextSerial()
{
    // Shared by all shelves and atomic, so two threads cannot draw the same number. fetch_add
    // returns the value before the addition, which makes the first serial 1.
    static std::atomic<unsigned> next{1};
    return next.fetch_add(1);
}

CBookShelf::~CBookShelf()
{
    if (m_storage) {
        FreeRecordList(m_records);
        m_records = nullptr;
        DeleteAllCategories();
        delete m_storage;
        m_storage = nullptr;
    }
    // These lists hold plain pointers to records and categories that may be freed by now, so they
    // are emptied without looking at the entries.
    m_lastSearch.results.RemoveAll();
    m_categories.RemoveAll();
    m_hidden.RemoveAll();
}

void CBookShelf::GetTransferProgress(float* out)
{
    // Loaded once into a local, so the null test and the call use the same pointer even if
    // Transfer clears the member in between. Without a running transfer, out is left as it was.
    CEBookStorage* storage = m_transferStorage.load();
    if (m_transferRunning.load() && storage)
        storage->GetProgress(out);
}

int CBookShelf::GetShelfStatus()
{
    return m_storage ? MapStorageError(m_storage->GetWriteState()) : SHELF_NOT_WRITABLE;
}

// A value outside the range is ignored and the earlier answer stays. The test relies on APPLY_ASK
// being the lowest of the constants and APPLY_SKIP_ALL the highest.
void CBookShelf::SetApplyToAll(int answer)
{
    if (answer >= APPLY_ASK && answer <= APPLY_SKIP_ALL)
        m_overwriteAnswer = answer;
}

// The index is a position in the list, which matches a category's id only once RenumberCategories
// has run. Past the end the answer is null.
CUserTag* CBookShelf::GetCategory(WORD index) const
{
    POSITION pos = m_categories.FindIndex(index);
    return pos ? m_categories.GetAt(pos) : nullptr;
}

int CBookShelf::CountVisibleBooks() const
{
    int count = 0;
    for (const tag_MgrContentsTbl* r = m_records; r; r = r->next)
        count += IsHidden(*r) ? 0 : 1;
    return count;
}

void CBookShelf::ClearWorkMarks()
{
    for (tag_MgrContentsTbl* r = m_records; r; r = r->next)
        r->workMark = 0;
}

// ---- Loading and saving the categories ----

void CBookShelf::LoadCategories(CategoryTableNode* nodes)
{
    auto* others = new CUserTag("Others", 0, 0);
    std::vector<CUserTag*> made;
    for (const CategoryTableNode* node = nodes; node; node = node->next)
        made.push_back(new CUserTag(CString(node->name), static_cast<SHORT>(node->id), node->order));
    // A record goes into the first category of its stored id, else into "Others".
    auto categoryOfId = [&](WORD id) -> CUserTag* {
        // Id 0 needs its own branch because SaveCategoryTable leaves that category out of the
        // table. An unknown id gives null rather than "Others": the visible records fall back to
        // it below, the hidden ones end with id 0.
        if (id == 0)
            return others;
        for (CUserTag* tag : made)
            if (static_cast<WORD>(tag->GetId()) == id)
                return tag;
        return nullptr;
    };
    // Hidden records are paired with the category itself, since the ids are about to change. With
    // stored ids 3 and 7 in that order, the categories become 1 and 2, and a hidden record of 7
    // ends with 2.
    std::vector<std::pair<tag_MgrContentsTbl*, CUserTag*>> hidden;
    m_hidden.RemoveAll();
    for (tag_MgrContentsTbl* r = m_records; r; r = r->next) {
        if (IsHidden(*r)) {
            m_hidden.AddTail(r);
            hidden.emplace_back(r, categoryOfId(r->categoryId));
            continue;
        }
        CUserTag* tag = categoryOfId(r->categoryId);
        (tag ? tag : others)->AddBookInOrder(r);
    }
    FreeCategoryList(nodes);

    // "Others" goes in first, and later categories of equal order are placed behind it, so it
    // becomes the head of the list. DeleteCategory and MoveCategory count on that.
    others->RenumberBooks();
    InsertCategoryByOrder(others);
    for (CUserTag* tag : made) {
        tag->RenumberBooks();
        InsertCategoryByOrder(tag);
    }

    int counted = 0;
    for (POSITION pos = m_categories.GetHeadPosition(); pos;)
        counted += m_categories.GetNext(pos)->GetBookCount();
    // The fallback deletes the category behind the head until just "Others" is left, then fills it
    // afresh from the chain. The pointers in hidden are cleared because their categories have been
    // deleted, so the last loop gives those records 0.
    if (counted != CountVisibleBooks()) {
        // A guard: the placement above puts every visible record into one category.
        while (m_categories.GetCount() > 1)
            DeleteCategory(GetCategory(1));
        others->RemoveAllBooks();
        for (tag_MgrContentsTbl* r = m_records; r; r = r->next)
            if (!IsHidden(*r))
                others->AddBook(r);
        for (auto& entry : hidden)
            entry.second = nullptr;
    }

    // From here on a category's id is its position, and only now can the hidden records take it
    // over.
    RenumberCategories();
    for (auto& [record, tag] : hidden)
        record->categoryId = tag ? static_cast<WORD>(tag->GetId()) : 0;
}

// Inserts before the first category of a strictly greater order, so equal orders keep the order in
// which they were inserted: 0, 2, 1 become 0, 1, 2, and a second 2 goes to the end.
void CBookShelf::InsertCategoryByOrder(CUserTag* category)
{
    for (POSITION pos = m_categories.GetHeadPosition(); pos;) {
        POSITION here = pos;
        if (m_categories.GetNext(pos)->GetOrder() > category->GetOrder()) {
            m_categories.InsertBefore(here, category);
            return;
        }
    }
    m_categories.AddTail(category);
}

void CBookShelf::RenumberCategories()
{
    SHORT id = 0;
    for (POSITION pos = m_categories.GetHeadPosition(); pos;)
        m_categories.GetNext(pos)->SetId(id++);
}

// Deletes the categories only. Both callers free the records through m_records beforehand.
void CBookShelf::DeleteAllCategories()
{
    while (!m_categories.IsEmpty())
        delete m_categories.RemoveHead();
}

int CBookShelf::SaveBookTable()
{
    if (!m_storage)
        return SHELF_FAILED;
    // Hidden records stand in no category's list, so they are numbered behind its visible books:
    // with 3 visible books the first hidden record gets order 3 and the next 4.
    WORD position = 0;
    for (POSITION pos = m_categories.GetHeadPosition(); pos; ++position) {
        WORD order = static_cast<WORD>(m_categories.GetNext(pos)->GetBookCount());
        for (POSITION h = m_hidden.GetHeadPosition(); h;) {
            tag_MgrContentsTbl* record = m_hidden.GetNext(h);
            if (record->categoryId == position)
                record->order = order++;
        }
    }
    return MapStorageError(m_storage->SaveBookTable(m_records));
}

int CBookShelf::SaveCategoryTable()
{
    if (!m_storage)
        return SHELF_FAILED;
    CategoryTableNode* head = nullptr;
    CategoryTableNode** tail = &head;
    for (POSITION pos = m_categories.GetHeadPosition(); pos;) {
        const CUserTag* category = m_categories.GetNext(pos);
        // The head category is not stored; LoadCategories makes it anew each time.
        if (category->GetId() == 0)
            continue;
        auto* node = new CategoryTableNode;
        // Id and order are both the current position, so the next load rebuilds the same sequence.
        node->id = node->order = static_cast<WORD>(category->GetId());
        std::u16string name = Utf8ToUtf16(category->GetName().str());
        // A cut can fall inside a surrogate pair. The high half left at the end is then dropped,
        // making the name one unit shorter than the limit.
        if (name.size() > kCategoryNameUnits) {
            name.resize(kCategoryNameUnits);
            if (name.back() >= 0xD800 && name.back() < 0xDC00)
                name.pop_back();
        }
        std::memcpy(node->name, name.data(), name.size() * sizeof(WCHAR));
        // The length is in bytes: a name of 5 units is stored as 10.
        node->nameLength = static_cast<WORD>(name.size() * 2);
        // Hidden records are counted too, because the book table stores them under the same
        // category id.
        int count = category->GetBookCount();
        for (POSITION h = m_hidden.GetHeadPosition(); h;)
            count += m_hidden.GetNext(h)->categoryId == node->id ? 1 : 0;
        node->bookCount = static_cast<WORD>(count);
        *tail = node;
        tail = &node->next;
    }
    const int result = m_storage->SaveCategoryTable(head);
    FreeCategoryList(head);
    return MapStorageError(result);
}

// ---- Category operations ----

void CBookShelf::DeleteCategory(CUserTag* category)
{
    // Null, a category of another shelf and the head are all ignored; the head has to stay, as it
    // takes over the books below.
    POSITION pos = category ? m_categories.Find(category) : nullptr;
    if (!pos || pos == m_categories.GetHeadPosition())
        return;
    CHiddenAnchors anchors(*this);
    anchors.Forget(category);
    CUserTag* others = m_categories.GetHead();
    // Asks for book 0 each time because removing a book moves the next one up; the loop ends when
    // GetBook gives null.
    while (tag_MgrContentsTbl* book = category->GetBook(0)) {
        category->RemoveBook(book);
        others->AddBook(book);
    }
    m_categories.RemoveAt(pos);
    delete category;
    anchors.Apply();
}

// With "Others", A, B, C in the list, moving C before A gives "Others", C, A, B. If before is the
// head or not in the list, moved goes directly behind the head, which keeps its place.
void CBookShelf::MoveCategory(CUserTag* before, CUserTag* moved)
{
    if (!before || !moved || before == moved)
        return;
    POSITION from = m_categories.Find(moved);
    if (!from || from == m_categories.GetHeadPosition())
        return;
    CHiddenAnchors anchors(*this);
    m_categories.RemoveAt(from);
    // Looked up only after the removal, so the position belongs to the list as it now stands.
    POSITION at = m_categories.Find(before);
    if (!at || at == m_categories.GetHeadPosition())
        m_categories.InsertAfter(m_categories.GetHeadPosition(), moved);
    else
        m_categories.InsertBefore(at, moved);
    anchors.Apply();
}

CUserTag* CBookShelf::InsertUserCategory(CUserTag* before)
{
    CHiddenAnchors anchors(*this);
    // The id is provisional, as Apply renumbers the list. The order of 0 plays no part in the
    // placement here, and the next SaveCategoryTable writes the position instead.
    auto* category = new CUserTag(CString(), static_cast<SHORT>(m_categories.GetCount()), 0);
    // Unlike MoveCategory, a null, unknown or head category as before puts the new one at the end.
    // The list keeps ownership of the category returned.
    POSITION at = before ? m_categories.Find(before) : nullptr;
    if (at && at != m_categories.GetHeadPosition())
        m_categories.InsertBefore(at, category);
    else
        m_categories.AddTail(category);
    anchors.Apply();
    return category;
}

// ---- Records ----

CUserTag* CBookShelf::CategoryOf(const tag_MgrContentsTbl* record) const
{
    // Tries the category the record names and checks that it really holds this record, since
    // categoryId need not be current. Otherwise all categories are searched, and a record in none
    // of them gives null.
    CUserTag* category = GetCategory(record->categoryId);
    if (category)
        for (int i = 0; i < category->GetBookCount(); ++i)
            if (category->GetBook(i) == record)
                return category;
    for (POSITION pos = m_categories.GetHeadPosition(); pos;) {
        CUserTag* other = m_categories.GetNext(pos);
        for (int i = 0; i < other->GetBookCount(); ++i)
            if (other->GetBook(i) == record)
                return other;
    }
    return nullptr;
}

BOOL CBookShelf::UnlinkRecord(tag_MgrContentsTbl* record)
{
    // Walks the links rather than the records, so the head needs no special case. next is cleared
    // because callers pass the record on to FreeRecordList, which takes a chain and must not
    // follow it into the shelf's own. Nothing is freed here.
    for (tag_MgrContentsTbl** link = &m_records; *link; link = &(*link)->next) {
        if (*link == record) {
            *link = record->next;
            record->next = nullptr;
            return TRUE;
        }
    }
    return FALSE;
}

void CBookShelf::AddToHead(tag_MgrContentsTbl* record)
{
    record->next = m_records;
    m_records = record;
}

int CBookShelf::SearchIndexOf(const tag_MgrContentsTbl* record) const
{
    int index = 0;
    for (POSITION pos = m_lastSearch.results.GetHeadPosition(); pos; ++index)
        if (m_lastSearch.results.GetNext(pos) == record)
            return index;
    return -1;
}

// Does not stop at the first match, so no pointer to a record about to be freed stays in the
// results.
void CBookShelf::RemoveFromSearch(const tag_MgrContentsTbl* record)
{
    for (POSITION pos = m_lastSearch.results.GetHeadPosition(); pos;) {
        POSITION here = pos;
        if (m_lastSearch.results.GetNext(pos) == record)
            m_lastSearch.results.RemoveAt(here);
    }
}

// Takes the answer of SearchIndexOf, where -1 means the old record was not in the results. If the
// replaced record stood at 4 of 0 to 4, only four entries remain, FindIndex(4) finds nothing and
// the new one is appended in the same place.
void CBookShelf::InsertIntoSearch(int index, tag_MgrContentsTbl* record)
{
    if (index < 0)
        return;
    POSITION at = m_lastSearch.results.FindIndex(index);
    if (at)
        m_lastSearch.results.InsertBefore(at, record);
    else
        m_lastSearch.results.AddTail(record);
}

int CBookShelf::DeleteBook(tag_MgrContentsTbl* record)
{
    if (!record || !m_storage)
        return SHELF_FAILED;
    // Only addresses are compared, so a pointer that is not in the chain is refused without being
    // read.
    bool inChain = false;
    for (const tag_MgrContentsTbl* r = m_records; r && !inChain; r = r->next)
        inChain = r == record;
    if (!inChain)
        return SHELF_FAILED;
    // The storage goes first: if it refuses, the chain, the category and the search results still
    // hold the record.
    const int result = m_storage->DeleteBook(record);
    if (result == STORAGE_SET_DELETED || result == STORAGE_SET_RECORD_GONE)
        RemoveHiddenSetRecord(record);
    else if (result != STORAGE_OK)
        return MapStorageError(result);
    if (CUserTag* category = CategoryOf(record))
        category->RemoveBook(record);
    UnlinkRecord(record);
    RemoveFromSearch(record);
    // The record is unlinked but not freed; that is left to the caller, as AddBookFromShelf does.
    return SHELF_OK;
}

// bookId must point to as many units as the field holds, because memcmp reads them all whatever
// the length of the id.
tag_MgrContentsTbl* CBookShelf::FindBookById(const WCHAR* bookId) const
{
    for (tag_MgrContentsTbl* r = m_records; r; r = r->next)
        if (IsBookRecord(*r) && std::memcmp(r->bookId, bookId, sizeof r->bookId) == 0)
            return r;
    return nullptr;
}

// Answers 1 or 0, not a position.
int CBookShelf::FindByContentId(const BYTE* contentId) const
{
    for (const tag_MgrContentsTbl* r = m_records; r; r = r->next)
        if (std::memcmp(r->contentId, contentId, kMgrContentIdBytes) == 0)
            return 1;
    return 0;
}

void CBookShelf::RemoveHiddenSetRecord(const tag_MgrContentsTbl* record)
{
    if (!record || !IsSetMember(*record))
        return;
    for (POSITION pos = m_hidden.GetHeadPosition(); pos;) {
        POSITION here = pos;
        tag_MgrContentsTbl* hidden = m_hidden.GetNext(pos);
        // A set and its hidden record are matched by content id. The first match leaves all three
        // lists before it is freed, and here, unlike in DeleteBook, the freeing is done on the
        // spot.
        if (std::memcmp(hidden->contentId, record->contentId, kMgrContentIdBytes) == 0) {
            m_hidden.RemoveAt(here);
            UnlinkRecord(hidden);
            RemoveFromSearch(hidden);
            FreeRecordList(hidden);
            return;
        }
    }
}

// ---- Books from another shelf ----

int CBookShelf::AskOverwrite(const tag_MgrContentsTbl* record)
{
    // With nobody to ask, the addition fails rather than replacing a book unasked.
    if (!m_prompt)
        return SHELF_FAILED;
    BOOL applyToAll = FALSE;
    const CString title = record->title ? CString(record->title) : CString();
    switch (m_prompt->AskOverwrite(title, &applyToAll)) {
    case PROMPT_OVERWRITE:
        // Remembering the answer makes AddBookFromShelf skip the question for later books. After a
        // cancel nothing is remembered.
        if (applyToAll)
            m_overwriteAnswer = APPLY_OVERWRITE_ALL;
        return SHELF_OK;
    case PROMPT_DO_NOT_OVERWRITE:
        if (applyToAll)
            m_overwriteAnswer = APPLY_SKIP_ALL;
        return SHELF_SKIPPED;
    case PROMPT_CANCEL:
        return SHELF_CANCELLED;
    default:
        return SHELF_FAILED;
    }
}

int CBookShelf::AddBookFromShelf(int* continueFlag, CBookShelf* source, tag_MgrContentsTbl* sourceRecord,
                                 WORD categoryId)
{
    if (!m_storage || !source || !source->GetStorage() || !sourceRecord)
        return SHELF_FAILED;
    // A source medium that went away (the PC card pulled out) is said as such.
    if (!source->GetStorage()->VerifyEntry(sourceRecord))
        return source->GetStorage()->IsAvailable() ? SHELF_FAILED : SHELF_MEDIUM_MISSING;

    tag_MgrContentsTbl* existing = nullptr;
    // Both ids have to match; a record sharing only one of them is left alone and the new book is
    // added beside it.
    for (tag_MgrContentsTbl* r = m_records; r && !existing; r = r->next)
        if (SameBookId(*r, *sourceRecord) &&
            std::memcmp(r->contentId, sourceRecord->contentId, kMgrContentIdBytes) == 0)
            existing = r;

    int searchIndex = -1;
    // A book replaced on a PC-side shelf is overwritten in place by the copy and leaves the shelf
    // only when the copy is complete; everything else is deleted first.
    bool replaceInPlace = false;
    if (existing) {
        if (m_overwriteAnswer == APPLY_SKIP_ALL)
            return SHELF_SKIPPED;
        if (m_overwriteAnswer == APPLY_ASK) {
            const int answer = AskOverwrite(sourceRecord);
            if (answer != SHELF_OK)
                return answer;
        }
        // Read before the old record goes, because DeleteBook and ReplaceInPlace both take it out
        // of the search results.
        searchIndex = SearchIndexOf(existing);
        replaceInPlace = IsBookRecord(*existing) && dynamic_cast<CPCHDDStorage*>(m_storage) != nullptr;
        if (!replaceInPlace) {
            const int deleted = DeleteBook(existing);
            if (deleted != SHELF_OK)
                return deleted == SHELF_CARD_LOCKED_DELETE ? SHELF_CARD_LOCKED_REPLACE : deleted;
            FreeRecordList(existing);
            existing = nullptr;
        }
    }

    // The clone is what this shelf changes and keeps; the source shelf's record stays its own.
    tag_MgrContentsTbl* record = m_storage->CloneRecord(sourceRecord);
    if (!record)
        return SHELF_FAILED;
    record->categoryId = GetCategory(categoryId) ? categoryId : 0;
    // Worked out after the deletion above, so a record just deleted no longer counts as present.
    // It is 1 only for a set or member whose content id no record here has yet.
    const int newSet = IsSetMember(*record) && !FindByContentId(record->contentId) ? 1 : 0;

    int result = SHELF_OK;
    if (replaceInPlace) {
        result = ReplaceInPlace(continueFlag, source, sourceRecord, existing, record);
    } else {
        const int imported = Transfer(continueFlag, source->GetStorage(), record, newSet);
        // This code means the book was copied and a record for its set was made as well, so result
        // stays SHELF_OK. A hidden set record also joins m_hidden, where the saving methods look
        // for it.
        if (imported == STORAGE_SET_RECORD_ADDED) {
            if (tag_MgrContentsTbl* set = m_storage->GetAddedSetRecord()) {
                AddToHead(set);
                if (IsHidden(*set))
                    m_hidden.AddTail(set);
            }
        } else {
            result = MapStorageError(imported);
        }
    }
    if (result != SHELF_OK) {
        // The clone is not yet in the chain, a category or the search results, so it can be freed
        // directly.
        FreeRecordList(record);
        return result;
    }

    AddToHead(record);
    GetCategory(record->categoryId)->AddBook(record);
    InsertIntoSearch(searchIndex, record);
    return SHELF_OK;
}

int CBookShelf::Transfer(int* continueFlag, CEBookStorage* from, tag_MgrContentsTbl* record, int newSet)
{
    // A book of the device is fetched by the device's storage into this one, which must be a
    // PC-side storage; every other source is copied by this storage.
    auto* device = dynamic_cast<CFolioStorage*>(from);
    // The storage is set before the running flag and cleared after it, so GetTransferProgress
    // finds a storage whenever it sees the flag set.
    m_transferStorage.store(device ? from : m_storage);
    m_transferRunning.store(1);
    // Stays the result when the source is the device and this storage is not a PC-side one, as
    // neither branch then runs.
    int result = STORAGE_FAILED;
    if (!device)
        result = m_storage->ImportBook(continueFlag, from, record, newSet);
    else if (auto* pc = dynamic_cast<CPCHDDStorage*>(m_storage))
        result = device->FetchFromDevice(continueFlag, pc, record, newSet);
    m_transferRunning.store(0);
    m_transferStorage.store(nullptr);
    return result;
}

// The copy over the existing book: the storage stages the new files and renames them into place,
// so a failed or cancelled copy leaves the old book and its record as they were. On success the
// old record goes, and so does what the copy did not overwrite (a file of another name, a memo
// file the new book does not bring).
int CBookShelf::ReplaceInPlace(int* continueFlag, CBookShelf* source, tag_MgrContentsTbl* sourceRecord,
                               tag_MgrContentsTbl* existing, tag_MgrContentsTbl* record)
{
    CEBookStorage* from = source->GetStorage();
    // A fetch from the device puts the device's memo file in place when there is one and
    // leaves the PC's otherwise; a copy brings the source's memo file or none.
    const bool bringsMemo =
        dynamic_cast<CFolioStorage*>(from) != nullptr || FileExists(from->GetAnnotationPath(sourceRecord));
    // newSet is 0 because the existing record has the same content id, so the set is already known
    // here.
    const int result = Transfer(continueFlag, from, record, 0);
    if (result != STORAGE_OK)
        return result == STORAGE_ACCESS_DENIED ? SHELF_CARD_LOCKED_REPLACE : MapStorageError(result);

    // Both paths are taken while the existing record is still alive; it is freed at the end.
    const CString oldBook = m_storage->GetBookPath(existing);
    const CString oldMemo = m_storage->GetAnnotationPath(existing);
    // Equal paths mean the new file now lies where the old one was, and deleting it would remove
    // the fresh copy.
    if (oldBook != m_storage->GetBookPath(record))
        DeleteQuietly(oldBook);
    // At an equal path the memo file is kept only if the transfer brought one; otherwise it is the
    // old book's memo and would attach itself to the new book.
    if (oldMemo != m_storage->GetAnnotationPath(record) || !bringsMemo)
        DeleteQuietly(oldMemo);
    if (CUserTag* category = CategoryOf(existing))
        category->RemoveBook(existing);
    UnlinkRecord(existing);
    RemoveFromSearch(existing);
    FreeRecordList(existing);
    return SHELF_OK;
}

// ---- Refresh and book files ----

void CBookShelf::Reload()
{
    if (!m_storage)
        return;
    // The lists of pointers are emptied before the records they point to are freed, and the new
    // chain is in place before LoadCategories distributes it.
    m_lastSearch.results.RemoveAll();
    m_hidden.RemoveAll();
    FreeRecordList(m_records);
    m_records = nullptr;
    DeleteAllCategories();
    m_records = m_storage->RebuildIndex();
    LoadLastSearch();
    LoadCategories(m_storage->ResetCategoryTable());
}

tag_MgrContentsTbl* CBookShelf::ImportBookFile(CKVFFile* file, int* status, BOOL replace)
{
    auto* disk = dynamic_cast<CPCHDDStorage*>(m_storage);
    // Card storage and storages other than the PC's are turned away with null, and status is not
    // written.
    if (!disk || disk->IsCardForm())
        return nullptr;
    tag_MgrContentsTbl* record = disk->AddBookFromFile(file, status, replace);
    if (!record)
        return nullptr;
    int searchIndex = -1;
    if (replace) {
        // The new record is not in the chain yet, so a match here can only be the old one. Its
        // category and its place in the search results pass to the new record before it is freed.
        if (tag_MgrContentsTbl* old = FindBookById(record->bookId)) {
            record->categoryId = old->categoryId;
            searchIndex = SearchIndexOf(old);
            if (CUserTag* category = CategoryOf(old))
                category->RemoveBook(old);
            UnlinkRecord(old);
            RemoveFromSearch(old);
            FreeRecordList(old);
        }
    }
    // Position 0 always exists on a loaded shelf, so the lookup two lines below cannot give null.
    if (!GetCategory(record->categoryId))
        record->categoryId = 0;
    AddToHead(record);
    GetCategory(record->categoryId)->AddBook(record);
    InsertIntoSearch(searchIndex, record);
    // The tables are written once the record is in its category, so that the book counts include
    // it.
    SaveBookTable();
    SaveCategoryTable();
    return record;
}
