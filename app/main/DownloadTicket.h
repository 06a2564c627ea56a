// The download ticket: the file (".dlkbt") that names the books a purchase lets the user fetch
// from the store. It is UTF-8 text of at most 64 KiB: a first line naming the format and its
// version, then one line per book (1 to 999), four fields separated by tabs:
//
//     LECTORIA-TICKET 1
//     books/0001.kvx<TAB>0001.kvx<TAB>Title<TAB>Author
//
// the book's address relative to the store's, the file name it gets in the download folder, its
// title and its author. Lines end in LF or CR LF. A ticket comes from outside: only file names
// of the form NAME.kvx (no separator, no leading dot) and addresses below the store's (no scheme,
// no host, no ".." segment) are taken, so nothing is ever written outside the download folder.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

inline constexpr const char* kDownloadTicketHeader = "LECTORIA-TICKET 1";
inline constexpr size_t kMaxDownloadTicketBytes = 64 * 1024;
inline constexpr size_t kMaxDownloadTicketBooks = 999;
inline constexpr size_t kMaxDownloadTicketLineBytes = 2048;
inline constexpr size_t kMaxDownloadFileNameBytes = 200;

struct SDownloadTicketBook {
    std::string address;
    std::string fileName;
    std::string title;
    std::string author;
};

// The books of a ticket's text; false, with books cleared, for a malformed ticket.
bool ParseDownloadTicket(std::string_view text, std::vector<SDownloadTicketBook>& books);

// A file name the download folder may take: NAME.kvx, without separators or control characters
// and not beginning with a dot.
bool IsDownloadFileName(std::string_view name);
// An address below the store's: printable, without scheme, host or ".." segment.
bool IsStoreRelativeAddress(std::string_view address);

// The store's address with a relative address below it, one "/" between them.
std::string JoinStoreAddress(std::string_view store, std::string_view relative);
