// Categories and their book lists.
#include "shelf/UserTag.h"

void CTag::RemoveBook(tag_MgrContentsTbl* record)
{
    if (POSITION pos = m_books.Find(record))
        m_books.RemoveAt(pos);
}

int CTag::AddBook(tag_MgrContentsTbl* record)
{
    m_books.AddTail(record);
    return GetBookCount();
}

tag_MgrContentsTbl* CTag::GetBook(int index) const
{
    POSITION pos = m_books.FindIndex(index);
    return pos ? m_books.GetAt(pos) : nullptr;
}

void CUserTag::RemoveBook(tag_MgrContentsTbl* record)
{
    POSITION pos = m_books.Find(record);
    if (!pos)
        return;
    for (POSITION later = pos; later;)
        --m_books.GetNext(later)->order;
    m_books.RemoveAt(pos);
}

int CUserTag::AddBook(tag_MgrContentsTbl* record)
{
    const int count = CTag::AddBook(record);
    record->categoryId = static_cast<WORD>(m_id);
    record->order = static_cast<WORD>(count - 1);
    return count;
}

void CUserTag::SetId(SHORT id)
{
    m_id = id;
    for (POSITION pos = m_books.GetHeadPosition(); pos;)
        m_books.GetNext(pos)->categoryId = static_cast<WORD>(id);
}

void CUserTag::InsertBookAt(tag_MgrContentsTbl* at, tag_MgrContentsTbl* record)
{
    POSITION pos = m_books.Find(at);
    if (!pos) {
        AddBook(record);
        return;
    }
    record->categoryId = static_cast<WORD>(m_id);
    record->order = at->order;
    for (POSITION later = pos; later;)
        ++m_books.GetNext(later)->order;
    m_books.InsertBefore(pos, record);
}

void CUserTag::AddBookInOrder(tag_MgrContentsTbl* record)
{
    // The list runs in order, so the first book at or past the record's order follows the last
    // one before it. Searched from the tail: a table read in its saved order appends each book
    // at once; one read in reverse goes in front of the head at once.
    if (!m_books.IsEmpty() && m_books.GetHead()->order >= record->order) {
        m_books.AddHead(record);
        return;
    }
    for (POSITION pos = m_books.GetTailPosition(); pos;) {
        POSITION here = pos;
        if (m_books.GetPrev(pos)->order < record->order) {
            m_books.InsertAfter(here, record);
            return;
        }
    }
    m_books.AddHead(record);
}

void CUserTag::RenumberBooks()
{
    WORD order = 0;
    for (POSITION pos = m_books.GetHeadPosition(); pos;)
        m_books.GetNext(pos)->order = order++;
}
