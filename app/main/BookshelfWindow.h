// The program's bookshelf template: the bookshelf document in the skinned bookshelf frame and
// view; and the bookshelf data the facade reaches, over the view's shelf manager.
#pragma once

#include "app/main/DocTemplates.h"
#include "shelfui/EBManagementDoc.h"

#include <string>

// The bookshelf document of the program: a book handed over on the command line opens in the
// reader once it is on the PC disk shelf, from there.
class CProgramShelfDoc : public CEBManagementDoc {
    DECLARE_DYNCREATE(CProgramShelfDoc)

public:
    BOOL OnOpenDocument(LPCWSTR path) override;
    void OnIdle() override;

protected:
    void OnBookPlaced(const std::string& path, tag_MgrContentsTbl* record) override;

private:
    std::string m_startPath;
    std::u16string m_bookToOpen;
};

CBookshelfTemplate* MakeBookshelfTemplate();

// Installs the shelves of the bookshelf frame's view as the facade's bookshelf data, for the
// program's life.
void InstallBookshelfData();
