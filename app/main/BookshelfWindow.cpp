// The bookshelf template and the facade's bookshelf data.
#include "app/main/BookshelfWindow.h"

#include "app/main/PlaceholderShelf.h"
#include "app/main/QuilloApp.h"
#include "shelfui/BookshelfDataAdapter.h"
#include "shelfui/EBManagementFrame.h"
#include "shelfui/EBManagementView.h"

CBookshelfTemplate* MakeBookshelfTemplate()
{
    auto* shelf = new CBookshelfTemplate(IDR_MAINFRAME, RUNTIME_CLASS(CPlaceholderShelfDoc),
                                         RUNTIME_CLASS(CEBManagementFrame), RUNTIME_CLASS(CEBManagementView));
    shelf->SetFilterExt(u".kvf");
    return shelf;
}

void InstallBookshelfData()
{
    static CBookshelfDataAdapter shelves([]() -> CBookShelfManager* {
        CQuilloApp* app = GetQuilloApp();
        auto* frame = app != nullptr ? dynamic_cast<CEBManagementFrame*>(app->GetBookshelfFrame()) : nullptr;
        CEBManagementView* view = frame != nullptr ? frame->GetShelfView() : nullptr;
        return view != nullptr ? view->GetShelfManager() : nullptr;
    });
    IBookshelfData::SetInstance(&shelves);
}
