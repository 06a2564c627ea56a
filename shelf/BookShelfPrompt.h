// How a shelf asks whether a book already at the destination of a copy or move is overwritten.
// The bookshelf window gives the shelf a prompt; the shelf calls it on the worker thread that
// runs the copy, and the window's prompt shows its dialog on the UI thread and waits for it.
#pragma once

#include "platform/CString.h"
#include "platform/Types.h"

enum OverwritePromptAnswer : int {
    PROMPT_DO_NOT_OVERWRITE = 0,
    PROMPT_OVERWRITE = 1,
    PROMPT_CANCEL = 2,
    PROMPT_FAILED = 3, // the prompt could not be shown or ended some other way
};

class CBookShelfPrompt {
public:
    virtual ~CBookShelfPrompt() = default;
    // title: the incoming book's title (UTF-8). *applyToAll (0 on entry) is set to 1 when the
    // answer is to serve every later duplicate of the same operation.
    virtual int AskOverwrite(const CString& title, BOOL* applyToAll) = 0;
};

// The title as the prompt shows it: at most 40 bytes of code page 932, cut on a character
// boundary, followed by "..." when it was longer.
CString CutPromptTitle(const CString& title);
