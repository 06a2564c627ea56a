// A book whose first page holds one of every kind of object a page can hold: a header and a
// footer named by the page's attribute object (each a strip of horizontal text), a mini page, a canvas placing two sounds and a
// picture, a block list of two linked members, a button with a picture for each of its four
// states and every kind of command, a window, a pop-up window, an embedded font and a simple
// text, around a block of plain text. Its second page holds one line of text.
//
// With faults the page also links a block that links itself, a link the book's reader refuses
// (error 8), and a text straight from the page, where no block holds it and it cannot be placed.
#pragma once

#include "tests/support/BookBuilder.h"

#include <vector>

struct RichPageBook {
    DWORD page = 0;
    DWORD secondPage = 0;
    DWORD header = 0;
    DWORD footer = 0;
    DWORD miniPage = 0;
    DWORD canvas = 0;
    DWORD picture = 0;
    std::vector<DWORD> sounds;
    DWORD firstListMember = 0;
    DWORD secondListMember = 0;
    DWORD button = 0;
    DWORD window = 0;
    DWORD popup = 0;
    DWORD font = 0;
    DWORD simpleText = 0;
    DWORD selfLinkingBlock = 0; // with faults only
    DWORD bareText = 0; // with faults only
};

// Writes the book into the builder, the root object and page tree included.
RichPageBook WriteRichPageBook(BookBuilder& builder, bool withFaults = false);
