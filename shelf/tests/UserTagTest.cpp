// Category bookkeeping: ids and orders of the books as they are added, removed and inserted.
#include "shelf/UserTag.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The cases add only records from this array, which lets Listing name a record by its distance
// from r. Indexing gives a pointer because the tag methods take pointers.
struct Books {
    tag_MgrContentsTbl r[4];
    tag_MgrContentsTbl* operator[](int i) { return &r[i]; }
};

// The list as "index:order" pairs, the index being the record's place in Books.
std::string Listing(const CUserTag& tag, Books& books)
{
    std::string text;
    for (int i = 0; i < tag.GetBookCount(); ++i) {
        const tag_MgrContentsTbl* record = tag.GetBook(i);
        // Checked inside the walk, so each case also tests that the listed records carry the tag's
        // id, besides their place and order.
        EXPECT_EQ(tag.GetId(), static_cast<SHORT>(record->categoryId));
        text += std::to_string(record - books.r) + ":" + std::to_string(record->order) + " ";
    }
    return text;
}

} // namespace

TEST(UserTag, BookkeepingKeepsIdsAndOrders)
{
    const struct {
        const char* name;
        void (*run)(CUserTag&, Books&);
        const char* listing;
        bool loading = false;
    } cases[] = {
        {"three added", [](CUserTag& t, Books& b) { t.AddBook(b[0]), t.AddBook(b[1]), t.AddBook(b[2]); },
         "0:0 1:1 2:2 "},
        {"the middle of three removed",
         [](CUserTag& t, Books& b) { t.AddBook(b[0]), t.AddBook(b[1]), t.AddBook(b[2]), t.RemoveBook(b[1]); },
         "0:0 2:1 "},
        {"a book not in the list removed", [](CUserTag& t, Books& b) { t.AddBook(b[0]), t.RemoveBook(b[1]); }, "0:0 "},
        {"inserted at the first book",
         [](CUserTag& t, Books& b) { t.AddBook(b[0]), t.AddBook(b[1]), t.InsertBookAt(b[0], b[2]); }, "2:0 0:1 1:2 "},
        {"inserted at the last book",
         [](CUserTag& t, Books& b) { t.AddBook(b[0]), t.AddBook(b[1]), t.InsertBookAt(b[1], b[2]); }, "0:0 2:1 1:2 "},
        {"in order, equal orders: the later goes in front",
         [](CUserTag& t, Books& b) {
             // The second book has the same order 1 as the first and goes in front of it. The
             // third, with 0, goes in front of both, which gives 2:0 1:1 0:1.
             b[0]->order = 1, b[1]->order = 1, b[2]->order = 0;
             t.AddBookInOrder(b[0]), t.AddBookInOrder(b[1]), t.AddBookInOrder(b[2]);
         },
         "2:0 1:1 0:1 ", true},
        {"in order, between two books",
         [](CUserTag& t, Books& b) {
             // Book 2 with order 3 lands between 1 and 5. The listing keeps the gaps, so
             // AddBookInOrder must not renumber.
             b[0]->order = 1, b[1]->order = 5, b[2]->order = 3;
             t.AddBookInOrder(b[0]), t.AddBookInOrder(b[1]), t.AddBookInOrder(b[2]);
         },
         "0:1 2:3 1:5 ", true},
        {"in order, equal to the last: in front of it",
         [](CUserTag& t, Books& b) {
             b[0]->order = 0, b[1]->order = 2, b[2]->order = 2;
             t.AddBookInOrder(b[0]), t.AddBookInOrder(b[1]), t.AddBookInOrder(b[2]);
         },
         "0:0 2:2 1:2 ", true},
        {"in order then renumbered",
         [](CUserTag& t, Books& b) {
             // Order 3 sorts before 7, so book 1 leads. RenumberBooks then turns 3 and 7 into 0
             // and 1 without moving a book.
             b[0]->order = 7, b[1]->order = 3;
             t.AddBookInOrder(b[0]), t.AddBookInOrder(b[1]), t.RenumberBooks();
         },
         "1:0 0:1 ", true},
        {"new id reaches every book", [](CUserTag& t, Books& b) { t.AddBook(b[0]), t.AddBook(b[1]), t.SetId(9); },
         "0:0 1:1 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Books books;
        // The records start with id 5. A loading case gives its tag the same id, so the ids
        // already agree. The other cases give the tag 3, so the id check in Listing passes only if
        // adding a book writes the tag's id into the record.
        for (auto& r : books.r)
            r.categoryId = 5;
        // Books placed in order while a shelf loads already carry the category's id.
        CUserTag tag("Mystery/Horror", c.loading ? 5 : 3, 1);
        c.run(tag, books);
        EXPECT_EQ(c.listing, Listing(tag, books));
    }
}

TEST(UserTag, GetBookOutsideTheListGivesNull)
{
    tag_MgrContentsTbl a, b;
    CTag tag("New");
    tag.AddBook(&a);
    // The second add must give 2, which is the count after it and not the new index 1.
    EXPECT_EQ(2, tag.AddBook(&b));
    EXPECT_EQ(&b, tag.GetBook(1));
    EXPECT_EQ(nullptr, tag.GetBook(2));
    EXPECT_EQ(nullptr, tag.GetBook(-1));
    // Removal closes the gap, so the second book moves from index 1 to index 0.
    tag.RemoveBook(&a);
    EXPECT_EQ(&b, tag.GetBook(0));
    // A plain tag changes no field of its books.
    EXPECT_EQ(0, b.categoryId);
    // The id and order of b are never set here, so these checks rely on a new record starting with
    // zeros in both.
    EXPECT_EQ(0, b.order);
}
