// Categories: CTag, a name and an ordered list of book records (not owned), which also serves the
// bookshelf window's computed groups; CUserTag, a user's category with its id and stored order.
//
// CUserTag keeps this invariant: every book in its list carries the category's id as its
// category id, and the books' order fields run 0, 1, 2 ... in list order (AddBookInOrder, used
// while a shelf loads, places by order and renumbers nothing).
#pragma once

#include "shelf/MgrContentsTbl.h"

#include "platform/CString.h"
#include "platform/Collections.h"

class CTag {
public:
    explicit CTag(const CString& name) : m_books(10), m_name(name) {}
    virtual ~CTag() = default;
    CTag(const CTag&) = delete;
    CTag& operator=(const CTag&) = delete;

    // Removes the first entry that holds the record; nothing when it is absent.
    virtual void RemoveBook(tag_MgrContentsTbl* record);
    // Appends the record; the new book count.
    virtual int AddBook(tag_MgrContentsTbl* record);

    // Null for an index outside 0 to count - 1.
    tag_MgrContentsTbl* GetBook(int index) const;
    int GetBookCount() const { return static_cast<int>(m_books.GetCount()); }
    CString GetName() const { return m_name; }
    void SetName(const CString& name) { m_name = name; }
    void RemoveAllBooks() { m_books.RemoveAll(); }

protected:
    CList<tag_MgrContentsTbl*, tag_MgrContentsTbl*> m_books;
    CString m_name;
};

class CUserTag : public CTag {
public:
    CUserTag(const CString& name, SHORT id, WORD order) : CTag(name), m_id(id), m_order(order) {}

    // The record leaves the list; it and every later book's order decrease by 1.
    void RemoveBook(tag_MgrContentsTbl* record) override;
    // Appends the record with this category's id and the last order.
    int AddBook(tag_MgrContentsTbl* record) override;

    SHORT GetId() const { return m_id; }
    WORD GetOrder() const { return m_order; }
    // Sets the id, and the category id of every book in the list.
    void SetId(SHORT id);
    // Inserts record in front of at (a book of this category) with at's order and this id; at
    // and every later book move up by one. At not in the list appends the record.
    void InsertBookAt(tag_MgrContentsTbl* at, tag_MgrContentsTbl* record);
    // Inserts record in front of the first book whose order is >= the record's; orders stay.
    // The books' orders must not decrease in list order (as AddBookInOrder alone leaves them).
    void AddBookInOrder(tag_MgrContentsTbl* record);
    // Orders 0, 1, 2 ... in list order.
    void RenumberBooks();

private:
    SHORT m_id;
    WORD m_order;
};
