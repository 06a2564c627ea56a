// The bookshelf template and the facade's bookshelf data.
#include "app/main/BookshelfWindow.h"

#include "app/AppEnvironment.h"
#include "app/BookManagement.h"
#include "app/main/QuilloApp.h"
#include "platform/TextConv.h"
#include "shelf/BookShelf.h"
#include "shelf/BookShelfManager.h"
#include "shelf/MgrContentsTbl.h"
#include "shelfui/BookshelfDataAdapter.h"
#include "shelfui/EBManagementFrame.h"
#include "shelfui/EBManagementView.h"
#include "shelfui/EBManagementViewUseTimer.h"

// Opens the book named at the program's start once the bookshelf is ready, and supplies the
// document template and the shelf data for the facade. The path moves through three steps:
// OnOpenDocument notes it, OnBookPlaced trades it for the BookID of the matching record, and
// OnIdle opens that book later. The macro lets the template create the document by its runtime
// class.
IMPLEMENT_DYNCREATE(CProgramShelfDoc, CEBManagementDoc)

BOOL CProgramShelfDoc::OnOpenDocument(LPCWSTR path)
{
    // The start's own opening comes before the application knows its bookshelf frame.
    CQuilloApp* app = GetQuilloApp();
    // Noted before the base class opens the document, so that a placement reported during that
    // call can already match.
    if (path != nullptr && app != nullptr && app->GetBookshelfFrame() == nullptr && m_startPath.empty())
        m_startPath = Utf16ToUtf8(path);
    return CEBManagementDoc::OnOpenDocument(path);
}

void CProgramShelfDoc::OnBookPlaced(const std::string& path, tag_MgrContentsTbl* record)
{
    if (record == nullptr || m_startPath.empty() || path != m_startPath)
        return;
    m_startPath.clear();
    // Copies the id, not the record's address, so the record is looked up afresh when the book is
    // opened. All units are copied, zeros included, which keeps the vector at the size OnIdle's
    // array expects.
    m_bookToOpen.assign(record->bookId, record->bookId + kMgrBookIdUnits);
}

void CProgramShelfDoc::OnIdle()
{
    CEBManagementDoc::OnIdle();
    // Until the frame is usable the id stays waiting, and the next idle call tries again.
    if (m_bookToOpen.empty() || !IsFrameUsable())
        return;
    CAppEnvironment* environment = CAppEnvironment::Instance();
    IBookManagementFacade* facade = environment->GetFacade();
    if (facade == nullptr || facade->GetCurrentBook() != nullptr)
        return;
    CBookShelf* shelf = GetDiskShelf();
    WCHAR id[kMgrBookIdUnits] = {};
    std::copy(m_bookToOpen.begin(), m_bookToOpen.end(), id);
    // Cleared before opening, so a book that is missing or fails to open is not tried again at
    // each idle call.
    m_bookToOpen.clear();
    if (tag_MgrContentsTbl* record = shelf != nullptr ? shelf->FindBookById(id) : nullptr)
        environment->OpenBook(record, shelf, nullptr);
}

CBookshelfTemplate* MakeBookshelfTemplate()
{
    auto* shelf = new CBookshelfTemplate(IDR_MAINFRAME, RUNTIME_CLASS(CProgramShelfDoc),
                                         RUNTIME_CLASS(CEBManagementFrame), RUNTIME_CLASS(CEBManagementViewUseTimer));
    shelf->SetFilterExt(u".kvf");
    return shelf;
}

void InstallBookshelfData()
{
    // Static, because the installed pointer must stay valid after this function returns. The
    // lambda follows the chain from application to manager whenever it is called and gives null if
    // a link is missing or the frame is of another type.
    static CBookshelfDataAdapter shelves([]() -> CBookShelfManager* {
        CQuilloApp* app = GetQuilloApp();
        auto* frame = app != nullptr ? dynamic_cast<CEBManagementFrame*>(app->GetBookshelfFrame()) : nullptr;
        CEBManagementView* view = frame != nullptr ? frame->GetShelfView() : nullptr;
        return view != nullptr ? view->GetShelfManager() : nullptr;
    });
    IBookshelfData::SetInstance(&shelves);
}
