// The reader window's template.
#include "app/main/ReaderTemplate.h"

#include "reader/EBookDoc.h"
#include "reader/EBookFrame.h"
#include "reader/EBookView.h"

// The template creates document, frame and view from these runtime classes; the object comes from
// new.
CReaderTemplate* MakeReaderTemplate()
{
    return new CReaderTemplate(IDR_READER, RUNTIME_CLASS(CEBookDoc), RUNTIME_CLASS(CEBookFrame),
                               RUNTIME_CLASS(CEBookView));
}
