// Test help: rows of the bookshelf's list found by what they show.
#pragma once

#include "shelfui/ListItem.h"
#include "shelfui/TagItem.h"

#include "shelf/UserTag.h"

#include <string>

// The row of the category named name, or -1.
template <class List>
int FindCategoryRow(List& list, const char* name)
{
    for (int i = 0; i < list.GetCount(); ++i)
        if (auto* tag = dynamic_cast<CTagItem*>(list.GetItem(i));
            tag && tag->GetTag() && tag->GetTag()->GetName() == CString(name))
            return i;
    return -1;
}

// The row of the book titled title, or -1.
template <class List>
int FindBookRow(List& list, const char16_t* title)
{
    for (int i = 0; i < list.GetCount(); ++i)
        if (auto* book = dynamic_cast<CBookItem*>(list.GetItem(i)); book && std::u16string(book->GetTitle()) == title)
            return i;
    return -1;
}
