// The program's bookshelf template: the document that queues the files it is given, in the
// skinned bookshelf frame and view; and the bookshelf data the facade reaches, over the view's
// shelf manager.
#pragma once

#include "app/main/DocTemplates.h"

CBookshelfTemplate* MakeBookshelfTemplate();

// Installs the shelves of the bookshelf frame's view as the facade's bookshelf data, for the
// program's life.
void InstallBookshelfData();
