// The reader window's document.
#include "reader/EBookDoc.h"

#include "app/AppEnvironment.h"
#include "app/BookManagement.h"
#include "bookfile/KVFCurrentReader.h"
#include "bookfile/KVFReader.h"
#include "platform/CString.h"
#include "platform/Exception.h"
#include "platform/TextConv.h"
#include "platform/window/MessageBox.h"
#include "reader/EBookView.h"
#include "shelf/MgrContentsTbl.h"

#include <string_view>

// Opens and closes the reader's book and answers questions about it. OnOpenDocument puts a new
// reader into a heap cell that CurrentReaderSlot points to, and GetReader reads it from there.
// Questions about title, memos and reading time go to the facade, which may be null. OnIdle shows
// failures the reader has kept, and OnCloseDocument goes on to a stored jump target.
IMPLEMENT_DYNCREATE(CEBookDoc, CDocument)

namespace {

constexpr UINT IDS_BOOK_DAMAGED = 6302;
constexpr char16_t kScrapbookId[] = u"CBSCRAP";

IBookManagementFacade* Facade() { return CAppEnvironment::Instance()->GetFacade(); }

} // namespace

CEBookDoc::~CEBookDoc()
{
    // The slot is shared by the whole program. Comparing it with this document's own cell keeps a
    // late destructor from deleting a reader that another document has published since.
    if (CurrentReaderSlot != nullptr && CurrentReaderSlot == m_pReaderCell)
        DeleteReader();
}

void CEBookDoc::DeleteReader()
{
    // First the reader, then the cell that holds it; clearing both pointers makes GetReader return
    // null and the destructor's test fail.
    delete *CurrentReaderSlot;
    delete CurrentReaderSlot;
    CurrentReaderSlot = nullptr;
    m_pReaderCell = nullptr;
}

CKVFReader* CEBookDoc::NewReader() { return new CKVFReader; }

BOOL CEBookDoc::OnOpenDocument(LPCWSTR path)
{
    if (CurrentReaderSlot != nullptr) {
        // Opened again in place: the views give the open book up while its reader still
        // answers, so that nothing reads it once it is deleted.
        for (POSITION pos = GetFirstViewPosition(); pos != nullptr;)
            if (auto* view = dynamic_cast<CEBookView*>(GetNextView(pos)))
                view->ReleaseBookForNextOpening();
        DeleteReader();
    }
    m_pReaderCell = new CKVFReader*(NewReader());
    // Published before Open, so code that Open reaches through the slot finds this reader. After a
    // failed opening it stays there until the destructor or the next opening deletes it.
    CurrentReaderSlot = m_pReaderCell;
    IBookManagementFacade* facade = Facade();
    try {
        if (!(*CurrentReaderSlot)->Open(Utf16ToUtf8(path != nullptr ? path : u"").c_str(), FALSE)) {
            AfxMessageBox(IDS_BOOK_DAMAGED, MB_OK);
            return FALSE;
        }
    } catch (CException* e) {
        // The exception is a heap object owned by the catcher, so it is deleted once reported.
        e->ReportError();
        e->Delete();
        return FALSE;
    }
    CString title;
    if (facade != nullptr)
        facade->GetTitle(&title);
    SetTitle(Utf8ToUtf16(title.GetString()).c_str());
    return TRUE;
}

void CEBookDoc::OnCloseDocument()
{
    CAppEnvironment* environment = CAppEnvironment::Instance();
    environment->CloseBook();
    // The jump target is copied to locals because the base call deletes this document; nothing
    // after that call may touch a member.
    tag_MgrContentsTbl* record = m_pJumpRecord;
    CBookShelf* shelf = m_pJumpShelf;
    CDocument::OnCloseDocument(); // deletes this document
    if (record != nullptr && shelf != nullptr)
        environment->OpenBook(record, shelf, nullptr);
}

void CEBookDoc::SetPathName(LPCWSTR path, BOOL addToRecent)
{
    // The base call derives a title from the path, so the book's title is saved and put back. An
    // empty one is not, which leaves the base's choice.
    const std::u16string title = GetTitle();
    CDocument::SetPathName(path, addToRecent);
    if (!title.empty())
        SetTitle(title.c_str());
}

void CEBookDoc::OnIdle()
{
    CDocument::OnIdle();
    // The message queue is empty: commands that come now are not stale.
    CView* first = nullptr;
    if (POSITION pos = GetFirstViewPosition())
        first = GetNextView(pos);
    if (auto* view = dynamic_cast<CEBookView*>(first))
        view->ResetCommandFilter(0);
    CKVFReader* reader = GetReader();
    if (reader == nullptr)
        return;
    // Taking the exception also takes its ownership: below it is either reported and deleted, or
    // handed back to the reader.
    CException* pending = reader->TakePendingException();
    if (pending == nullptr)
        return;
    CWnd* frame = first != nullptr ? first->GetTopLevelParent() : nullptr;
    // The frame must be enabled, visible and without an active popup; otherwise a message box
    // would open over a dialog or a hidden window.
    if (frame != nullptr && frame->IsWindowEnabled() && frame->IsWindowVisible() &&
        frame->GetLastActivePopup() == frame) {
        pending->ReportError();
        pending->Delete();
        return;
    }
    reader->SetPendingException(pending);
}

CKVFReader* CEBookDoc::GetReader() const { return CurrentReaderSlot != nullptr ? *CurrentReaderSlot : nullptr; }

CKVFBookmark* CEBookDoc::GetStartBookmark() const
{
    IBookManagementFacade* facade = Facade();
    return facade != nullptr ? facade->GetStartBookmark() : nullptr;
}

void CEBookDoc::GetAnnotationPath(CString* out) const
{
    *out = CString();
    if (IBookManagementFacade* facade = Facade())
        facade->GetAnnotationPath(out);
}

time_t CEBookDoc::GetLastReadTime() const
{
    IBookManagementFacade* facade = Facade();
    tag_MgrContentsTbl* record = facade != nullptr ? facade->GetCurrentBook() : nullptr;
    // 0 stands for no known reading time, also without a facade or a current book.
    return record != nullptr ? static_cast<time_t>(record->lastRead) : 0;
}

void CEBookDoc::TouchLastRead()
{
    if (IBookManagementFacade* facade = Facade())
        facade->TouchLastRead();
}

void CEBookDoc::AddToBookmarkHistory(const CKVFBookmark* bookmark)
{
    if (IBookManagementFacade* facade = Facade())
        facade->AddToBookmarkHistory(bookmark);
}

BOOL CEBookDoc::IsScrapbook() const
{
    CKVFReader* reader = GetReader();
    // Headers and metadata must be present before the ID is asked for. A key word below 0x100
    // gives 0 after the shift and rules the scrapbook out.
    if (reader == nullptr || reader->m_pFileHeader == nullptr || (reader->m_pFileHeader->keyWord >> 8) == 0 ||
        reader->m_pBookHeader == nullptr || reader->m_pBookHeader->xmlInfo == nullptr)
        return FALSE;
    CStringX<CStringXTraitsW> id;
    if (!reader->GetBookId(id))
        return FALSE;
    // The whole ID must match, length included: "CBSCRAP1" is not the scrapbook.
    return std::u16string_view(id.GetString(), id.GetLength()) == kScrapbookId ? TRUE : FALSE;
}

BOOL CEBookDoc::SetJumpTarget(tag_MgrContentsTbl* record, CBookShelf* shelf)
{
    // Either pointer alone counts as a stored target. Both are borrowed and used when the document
    // closes.
    if (m_pJumpRecord != nullptr || m_pJumpShelf != nullptr)
        return FALSE;
    m_pJumpRecord = record;
    m_pJumpShelf = shelf;
    return TRUE;
}
