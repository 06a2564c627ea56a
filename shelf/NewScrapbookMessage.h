// What the making of a new scrapbook tells the user, for each result of CreateScrapbook: the
// bookshelf's list and the reader (through the book management facade) say the same.
#pragma once

#include "platform/CString.h"

struct NewScrapbookMessage {
    CString text; // the string table's message, with a line of its own where memos stayed behind
    bool warning; // else information
    bool made; // a new scrapbook exists
};

NewScrapbookMessage DescribeNewScrapbook(int result);
