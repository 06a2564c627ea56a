// The program's entry point: the application object with the templates of its windows.
#include "app/main/BookshelfWindow.h"
#include "app/main/ProgramTemplates.h"
#include "app/main/QuilloApp.h"

int main(int argc, char** argv)
{
    static CQuilloApp app;
    app.SetTemplates(ProgramTemplates());
    InstallBookshelfData();
    return AfxWinMain(argc, argv);
}
