// The book management facade over the installed shelves.
#include "app/main/BookManagementFacade.h"

#include "app/BookshelfData.h"
#include "platform/TextConv.h"
#include "platform/window/MessageBox.h"
#include "shelf/BookShelf.h"
#include "shelf/MgrContentsTbl.h"
#include "shelf/NewScrapbookMessage.h"

#include <ctime>

// Remembers the open book, its shelf and its start bookmark as borrowed pointers, and answers
// questions about them through the installed shelves. SetCurrentBook replaces all three without
// freeing anything, and the other methods work from that state. The shelves are fetched anew in
// each call, since they can be absent; a method then returns an empty string, a failure code or
// FALSE, or does nothing. Lookup by BookID goes through FindBookById, on which both path lookups
// build.
void CBookManagementFacade::SetCurrentBook(tag_MgrContentsTbl* record, CBookShelf* shelf, CKVFBookmark* startAt)
{
    m_pCurrentBook = record;
    m_pCurrentShelf = shelf;
    m_pStartBookmark = startAt;
}

CString* CBookManagementFacade::GetBookPath(CString* out)
{
    // Both conditions are needed: a book may be set while no shelves are installed. The out string
    // is then emptied, so no earlier text remains in it.
    IBookshelfData* shelves = IBookshelfData::GetInstance();
    *out = shelves != nullptr && m_pCurrentBook != nullptr ? shelves->GetBookPath(m_pCurrentShelf, m_pCurrentBook)
                                                           : CString();
    return out;
}

CString* CBookManagementFacade::GetAnnotationPath(CString* out)
{
    IBookshelfData* shelves = IBookshelfData::GetInstance();
    *out = shelves != nullptr && m_pCurrentBook != nullptr ? shelves->GetAnnotationPath(m_pCurrentShelf, m_pCurrentBook)
                                                           : CString();
    return out;
}

// The shelves give the title in UTF-16; callers receive it as UTF-8.
CString* CBookManagementFacade::GetTitle(CString* out)
{
    IBookshelfData* shelves = IBookshelfData::GetInstance();
    *out = shelves != nullptr && m_pCurrentBook != nullptr ? CString(Utf16ToUtf8(shelves->GetTitle(m_pCurrentBook)))
                                                           : CString();
    return out;
}

int CBookManagementFacade::TouchLastRead()
{
    IBookshelfData* shelves = IBookshelfData::GetInstance();
    // Reported as a failure, because 0 would tell the caller that the index file had been
    // rewritten.
    if (shelves == nullptr || m_pCurrentBook == nullptr)
        return SHELF_FAILED;
    return shelves->TouchLastRead(m_pCurrentShelf, m_pCurrentBook, static_cast<DWORD>(std::time(nullptr)));
}

void CBookManagementFacade::AddToBookmarkHistory(const CKVFBookmark* bookmark)
{
    IBookshelfData* shelves = IBookshelfData::GetInstance();
    // Without shelves, an open book or a bookmark the entry is dropped silently.
    if (shelves != nullptr && m_pCurrentBook != nullptr && bookmark != nullptr)
        shelves->AddHistoryEntry(m_pCurrentBook, bookmark);
}

BOOL CBookManagementFacade::FindBookById(const WCHAR* bookId, tag_MgrContentsTbl** record, CBookShelf** shelf)
{
    if (bookId == nullptr)
        return FALSE;
    // The shelves compare exactly 16 units: a shorter id is padded with zeros.
    WCHAR id[kMgrBookIdUnits] = {};
    // Stops at the zero or after the last unit, so an id that fills all the units needs no
    // terminator.
    for (size_t i = 0; i < kMgrBookIdUnits && bookId[i] != 0; ++i)
        id[i] = bookId[i];

    IBookshelfData* shelves = IBookshelfData::GetInstance();
    // Writes both outputs on every try, a failed one included, so the caller's variables hold the
    // match as soon as a search succeeds. A null shelf simply counts as not found.
    auto findOn = [&](CBookShelf* on) {
        *shelf = on;
        *record = shelves != nullptr && on != nullptr ? shelves->FindBookById(on, id) : nullptr;
        return *record != nullptr;
    };
    if (findOn(m_pCurrentShelf))
        return TRUE;
    // One more shelf: the PC disk, or the PC card when the disk is the current shelf. A book on a
    // device shelf is looked for on that shelf only when it is current.
    if (shelves != nullptr) {
        CBookShelf* hardDisk = shelves->GetHardDiskShelf();
        // Avoids searching the same shelf twice. The card shelf may be null, which ends the
        // search.
        CBookShelf* second = hardDisk != m_pCurrentShelf ? hardDisk : shelves->GetCardShelf();
        if (second != nullptr && findOn(second))
            return TRUE;
    }
    *shelf = nullptr;
    return FALSE;
}

// The path is written only when the book is found; otherwise it keeps its old content.
BOOL CBookManagementFacade::GetBookPathById(const WCHAR* bookId, CString* path)
{
    tag_MgrContentsTbl* record = nullptr;
    CBookShelf* shelf = nullptr;
    if (!FindBookById(bookId, &record, &shelf))
        return FALSE;
    *path = IBookshelfData::GetInstance()->GetBookPath(shelf, record);
    return TRUE;
}

BOOL CBookManagementFacade::GetBookPathById(const char16_t* bookId, CString* path, CString* annotationPath)
{
    tag_MgrContentsTbl* record = nullptr;
    CBookShelf* shelf = nullptr;
    if (!FindBookById(bookId, &record, &shelf))
        return FALSE;
    // Cannot be null here, since FindBookById succeeds only with shelves installed.
    IBookshelfData* shelves = IBookshelfData::GetInstance();
    *path = shelves->GetBookPath(shelf, record);
    // The memo path is optional; callers that need only the book pass null.
    if (annotationPath != nullptr)
        *annotationPath = shelves->GetAnnotationPath(shelf, record);
    return TRUE;
}

void CBookManagementFacade::RefreshScrapbook()
{
    IBookshelfData* shelves = IBookshelfData::GetInstance();
    if (shelves == nullptr)
        return;
    // A missing disk shelf leaves nothing to refresh and is not reported.
    if (CBookShelf* hardDisk = shelves->GetHardDiskShelf())
        shelves->RefreshScrapbook(hardDisk);
}

BOOL CBookManagementFacade::CreateNewScrapbook()
{
    IBookshelfData* shelves = IBookshelfData::GetInstance();
    CBookShelf* hardDisk = shelves != nullptr ? shelves->GetHardDiskShelf() : nullptr;
    // Without the bookshelf's disk shelf no scrapbook can be made.
    const int result = hardDisk != nullptr ? shelves->CreateScrapbook(hardDisk) : SHELF_SCRAP_REFUSED;
    // The refusal code takes the same way as a real result, so the user gets a message even when
    // no attempt could be made.
    const NewScrapbookMessage message = DescribeNewScrapbook(result);
    AfxMessageBox(Utf8ToUtf16(static_cast<const char*>(message.text)).c_str(),
                  MB_OK | (message.warning ? MB_ICONEXCLAMATION : MB_ICONINFORMATION));
    return message.made ? TRUE : FALSE;
}
