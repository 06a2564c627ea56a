// The placeholder bookshelf: its document's queue and its empty frame.
#include "app/main/PlaceholderShelf.h"

#include "app/AppEnvironment.h"
#include "app/BookManagement.h"
#include "app/main/QuilloApp.h"
#include "bookfile/KVFFile.h"
#include "bookfile/KVFXMLInfo.h"
#include "platform/FileApi.h"
#include "platform/TextConv.h"

#include <algorithm>

// Collects the paths handed to the bookshelf and opens them in the reader one at a time during
// idle time. OnOpenDocument only queues; OnIdle waits until no book is open, then has
// CSingleBookShelf::Hold make a record for the next path and passes it to the environment. Hold
// also installs that shelf as the current bookshelf data, with the former one behind it for other
// records. Release puts the former one back, and runs at idle time once the book is closed.
IMPLEMENT_DYNCREATE(CPlaceholderShelfDoc, CDocument)
IMPLEMENT_DYNCREATE(CPlaceholderShelfFrame, CFrameWnd)

BOOL CPlaceholderShelfDoc::OnOpenDocument(LPCWSTR path)
{
    if (path == nullptr || GetFileAttributesA(Utf16ToUtf8(path).c_str()) == INVALID_FILE_ATTRIBUTES)
        return TRUE;
    // Opened paths stay in the queue, behind m_nextToOpen, so this search also finds a path that
    // has already had its turn.
    if (std::find(m_queue.begin(), m_queue.end(), path) == m_queue.end())
        m_queue.emplace_back(path);
    return TRUE;
}

void CPlaceholderShelfDoc::OnIdle()
{
    CDocument::OnIdle();
    CQuilloApp* app = GetQuilloApp();
    CAppEnvironment* environment = CAppEnvironment::Instance();
    IBookManagementFacade* facade = environment->GetFacade();
    // While a book is open, nothing below may run: Release would take away the shelf that answers
    // for its record.
    if (app == nullptr || app->GetReaderTemplate() == nullptr || facade == nullptr ||
        facade->GetCurrentBook() != nullptr)
        return;
    // The handed book is closed: the bookshelf's own shelves serve the facade again.
    m_oneBook.Release();
    if (m_nextToOpen >= m_queue.size())
        return;
    CWnd* shelf = app->GetBookshelfFrame();
    // The queue is left untouched here, so a hidden or disabled bookshelf merely delays the
    // opening to a later idle time.
    if (shelf == nullptr || !IsWindow(shelf->m_hWnd) || !shelf->IsWindowVisible() || !shelf->IsWindowEnabled())
        return;
    while (m_nextToOpen < m_queue.size()) {
        // The index advances before Hold is tried, so a file that is not a book is passed over
        // once and not tried at each idle time. The loop goes on to the first path that yields a
        // record.
        const std::string path = Utf16ToUtf8(m_queue[m_nextToOpen++]);
        if (tag_MgrContentsTbl* record = m_oneBook.Hold(path)) {
            environment->OpenBook(record, m_oneBook.GetShelf(), nullptr);
            return;
        }
    }
}

CSingleBookShelf::~CSingleBookShelf() { Release(); }

void CSingleBookShelf::Release()
{
    // If other bookshelf data has been installed since, it stays. A second call changes nothing,
    // which lets the destructor call this after OnIdle has.
    if (GetInstance() == this)
        SetInstance(m_previous);
    m_previous = nullptr;
}

// A failure returns before any member is changed, so the book held before stays valid. The record
// returned is a member of this object: its address is the same for each book, and the next
// successful Hold overwrites it.
tag_MgrContentsTbl* CSingleBookShelf::Hold(const std::string& path)
{
    const BookFileKind kind = GetBookFileKind(path.c_str());
    if (kind != BookFileKindBook && kind != BookFileKindStoreBook)
        return nullptr;
    CKVFFile file;
    if (!file.Open(path.c_str()))
        return nullptr;
    const CKVFXMLInfo* info = file.m_pBookHeader != nullptr ? file.m_pBookHeader->xmlInfo : nullptr;
    const size_t slash = path.find_last_of('/');
    std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
    m_title = info != nullptr && info->Title.GetLength() > 0
                  ? std::u16string(info->Title.GetString(), static_cast<size_t>(info->Title.GetLength()))
                  : Utf8ToUtf16(name);
    // The title fallback above keeps the extension, the memo name loses it: "/books/a.b.kvf" gives
    // the title "a.b.kvf" and the memo file "a.b.ant". A dot in first place is not taken as the
    // start of an extension.
    if (const size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0)
        name.erase(dot);
    CString data;
    CAppEnvironment::Instance()->GetDataFolder(data);
    m_path = path;
    m_memoPath = std::string(data.GetString()) + "/" + name + ".ant";
    m_record = tag_MgrContentsTbl{};
    // When this shelf is already installed, m_previous must stay as it is: pointing it at this
    // object would make the forwarding methods call themselves without end.
    if (GetInstance() != this) {
        m_previous = GetInstance();
        SetInstance(this);
    }
    return &m_record;
}

CString CSingleBookShelf::GetBookPath(CBookShelf* shelf, const tag_MgrContentsTbl* record)
{
    // The book is recognised by the address of its record, not by its contents, so a copy of the
    // record would be forwarded.
    if (record == &m_record)
        return CString(m_path);
    return m_previous ? m_previous->GetBookPath(shelf, record) : CString();
}

CString CSingleBookShelf::GetAnnotationPath(CBookShelf* shelf, const tag_MgrContentsTbl* record)
{
    if (record == &m_record)
        return CString(m_memoPath);
    return m_previous ? m_previous->GetAnnotationPath(shelf, record) : CString();
}

std::u16string CSingleBookShelf::GetTitle(const tag_MgrContentsTbl* record)
{
    if (record == &m_record)
        return m_title;
    return m_previous ? m_previous->GetTitle(record) : std::u16string();
}

int CSingleBookShelf::TouchLastRead(CBookShelf* shelf, tag_MgrContentsTbl* record, DWORD time)
{
    if (record != &m_record)
        return m_previous ? m_previous->TouchLastRead(shelf, record, time) : SHELF_FAILED;
    // The time is kept in the record alone and is lost at the next Hold, which resets it.
    m_record.lastRead = time;
    return SHELF_OK;
}

int CSingleBookShelf::CreateScrapbook(CBookShelf* shelf)
{
    // The one-book shelf cannot take a scrapbook; a request for another shelf is forwarded.
    return m_previous && shelf != &m_shelf ? m_previous->CreateScrapbook(shelf) : SHELF_FAILED;
}

BOOL CPlaceholderShelfFrame::LoadFrame(UINT resourceId, DWORD style, CWnd* parent, CCreateContext* context)
{
    if (!CFrameWnd::LoadFrame(resourceId, style, parent, context))
        return FALSE;
    // The bookshelf pops its menus up under buttons of its own: the frame has no menu bar.
    if (HMENU menu = ::GetMenu(m_hWnd)) {
        ::SetMenu(m_hWnd, nullptr);
        ::DestroyMenu(menu);
    }
    return TRUE;
}

BOOL CPlaceholderShelfFrame::PreCreateWindow(CREATESTRUCT& cs)
{
    if (!CFrameWnd::PreCreateWindow(cs))
        return FALSE;
    // Set after the base class has filled cs, so that this size is the one that holds.
    cs.cx = kWidth;
    cs.cy = kHeight;
    return TRUE;
}

CBookshelfTemplate* MakePlaceholderShelfTemplate()
{
    auto* shelf = new CBookshelfTemplate(IDR_MAINFRAME, RUNTIME_CLASS(CPlaceholderShelfDoc),
                                         RUNTIME_CLASS(CPlaceholderShelfFrame), nullptr);
    // The extension does not limit what the template takes: CFixateMatchLevelDocTemplate answers
    // its fixed level for any path not already open.
    shelf->SetFilterExt(u".kvf");
    return shelf;
}
