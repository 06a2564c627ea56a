/*
 * Hands over the two template makers as function pointers; calling ProgramTemplates builds no
 * template.
 */
#include "app/main/ProgramTemplates.h"

#include "app/main/BookshelfWindow.h"
#include "app/main/ReaderTemplate.h"

SQuilloTemplates ProgramTemplates()
{
    SQuilloTemplates templates;
    templates.bookshelf = &MakeBookshelfTemplate;
    templates.reader = &MakeReaderTemplate;
    return templates;
}
