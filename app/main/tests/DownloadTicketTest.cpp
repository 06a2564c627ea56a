// The ticket format: what is taken, and the outside input that makes a ticket malformed.
#include "app/main/DownloadTicket.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Feeds hand-written tickets to ParseDownloadTicket: a header line, then one line per book with
// address, file name, title and author separated by tabs. Ticket puts the header in front, so a
// case can concentrate on its book lines, while the cases about the header itself pass their text
// directly. A good ticket must give its books in order, and a bad one must give FALSE and an empty
// list.
std::string Ticket(const std::string& lines) { return std::string(kDownloadTicketHeader) + "\n" + lines; }

TEST(DownloadTicketTest, ReadsEveryBookOfAWellFormedTicket)
{
    std::vector<SDownloadTicketBook> books;
    // Mixes what must be tolerated: a leading byte order mark, both CRLF and LF line ends, an
    // address with a query, an extension in capitals, and an empty title and author.
    ASSERT_TRUE(ParseDownloadTicket("\xEF\xBB\xBF" + Ticket("books/a.kvx\ta.kvx\t吾輩は猫である\t夏目漱石\r\n"
                                                            "/b?id=2\tB.KVX\t\t\n"),
                                    books));
    ASSERT_EQ(2u, books.size());
    EXPECT_EQ("books/a.kvx", books[0].address);
    EXPECT_EQ("a.kvx", books[0].fileName);
    EXPECT_EQ("吾輩は猫である", books[0].title);
    EXPECT_EQ("夏目漱石", books[0].author);
    EXPECT_EQ("B.KVX", books[1].fileName);
    EXPECT_EQ("", books[1].author);

    // Exactly one slash ends up between the two parts, whether the store's address or the book's
    // brings it.
    EXPECT_EQ("http://s/store/books/a.kvx", JoinStoreAddress("http://s/store/", "books/a.kvx"));
    EXPECT_EQ("http://s/store/b?id=2", JoinStoreAddress("http://s/store", "/b?id=2"));
}

TEST(DownloadTicketTest, RefusesMalformedTickets)
{
    std::string book = "books/a.kvx\ta.kvx\tT\tA\n";
    std::string manyBooks;
    // 1000 lines of 22 bytes make about 22 KB, well below 64 KiB, so the size limit is not what
    // refuses this ticket.
    for (int i = 0; i < 1000; ++i)
        manyBooks += book;
    struct Case {
        const char* what;
        std::string text;
    };
    // The length cases lie just past their limits: 200 letters plus .kvx make a name of 204 bytes,
    // and a title of 2100 bytes alone exceeds the 2048 allowed for a line.
    const Case cases[] = {
        {"empty", ""},
        {"no header", book},
        {"another version", "LECTORIA-TICKET 2\n" + book},
        {"no book", Ticket("")},
        {"1000 books", Ticket(manyBooks)},
        {"three fields", Ticket("books/a.kvx\ta.kvx\tT\n")},
        {"five fields", Ticket("books/a.kvx\ta.kvx\tT\tA\tX\n")},
        {"an empty line between books", Ticket(book + "\n" + book)},
        {"name with a slash", Ticket("books/a.kvx\tsub/a.kvx\tT\tA\n")},
        {"name with a backslash", Ticket("books/a.kvx\t..\\a.kvx\tT\tA\n")},
        {"name that is a parent", Ticket("books/a.kvx\t..\tT\tA\n")},
        {"hidden name", Ticket("books/a.kvx\t.a.kvx\tT\tA\n")},
        {"bare extension", Ticket("books/a.kvx\t.kvx\tT\tA\n")},
        {"another extension", Ticket("books/a.kvx\ta.kvf\tT\tA\n")},
        {"a script", Ticket("books/a.kvx\ta.sh\tT\tA\n")},
        {"name over 200 bytes", Ticket("books/a.kvx\t" + std::string(200, 'n') + ".kvx\tT\tA\n")},
        {"address with a scheme", Ticket("http://elsewhere/a.kvx\ta.kvx\tT\tA\n")},
        {"address with file scheme", Ticket("file:/etc/passwd\ta.kvx\tT\tA\n")},
        {"address with a host", Ticket("//elsewhere/a.kvx\ta.kvx\tT\tA\n")},
        {"address with a parent segment", Ticket("books/../../a.kvx\ta.kvx\tT\tA\n")},
        {"address with an encoded parent", Ticket("books/%2e%2E/a.kvx\ta.kvx\tT\tA\n")},
        {"address with a blank", Ticket("books/a b.kvx\ta.kvx\tT\tA\n")},
        {"empty address", Ticket("\ta.kvx\tT\tA\n")},
        {"control character in the title", Ticket("books/a.kvx\ta.kvx\tT\x01\tA\n")},
        {"line over 2048 bytes", Ticket("books/a.kvx\ta.kvx\t" + std::string(2100, 't') + "\tA\n")},
        {"not UTF-8", Ticket("books/a.kvx\ta.kvx\t\x82\xa0\tA\n")},
        {"over 64 KiB", Ticket(book + std::string(64 * 1024, ' '))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The list starts with one book, so finding it empty proves that a refusal clears earlier
        // contents and leaves no books read before the bad line.
        std::vector<SDownloadTicketBook> books{{"x", "x.kvx", "", ""}};
        EXPECT_FALSE(ParseDownloadTicket(c.text, books));
        EXPECT_TRUE(books.empty());
    }
}

} // namespace
