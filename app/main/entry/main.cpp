// The program's entry point: the application object with the templates of its windows.
#include "app/main/BookshelfWindow.h"
#include "app/main/QuilloApp.h"

int main(int argc, char** argv)
{
    static CQuilloApp app;
    SQuilloTemplates templates;
    templates.bookshelf = &MakeBookshelfTemplate;
    app.SetTemplates(std::move(templates));
    InstallBookshelfData();
    return AfxWinMain(argc, argv);
}
