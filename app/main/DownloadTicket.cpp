/*
 * Turns the text of a ticket into a list of books, or refuses it whole. ParseDownloadTicket checks
 * size and encoding first, then splits the text into lines and tabbed fields and puts each book's
 * address and file name through the two public checks. The pieces are views into the caller's text
 * until a line has passed and is copied into strings. JoinStoreAddress makes no check of its own,
 * so its relative address should have passed IsStoreRelativeAddress.
 */
#include "app/main/DownloadTicket.h"

#include "platform/CString.h"
#include "platform/TextConv.h"

namespace {

bool IsValidUtf8(std::string_view text)
{
    for (size_t at = 0; at < text.size();) {
        size_t length = 0;
        // A zero length would keep the loop at the same position for ever.
        if (DecodeUtf8At(text, at, &length) == kInvalidUtf8 || length == 0)
            return false;
        at += length;
    }
    return true;
}

bool HasControl(std::string_view text)
{
    for (char c : text) {
        // Where char is signed, the first byte of "é", 0xC3, would be negative and count as below
        // 0x20; the cast keeps such titles acceptable.
        unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F)
            return true;
    }
    return false;
}

// Empty parts are kept, so n separators give n + 1 parts: two tabs in a row enclose an empty
// field, and empty text gives one empty part. The parts point into text and must not outlive it.
std::vector<std::string_view> Split(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (;;) {
        size_t at = text.find(separator, start);
        parts.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos)
            return parts;
        start = at + 1;
    }
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A path segment with its percent escapes decoded, so that "%2e%2e" is seen as "..".
std::string DecodeSegment(std::string_view segment)
{
    std::string decoded;
    for (size_t i = 0; i < segment.size(); ++i) {
        // An escape needs two hex digits after the "%"; one that is cut short or malformed is kept
        // as written.
        if (segment[i] == '%' && i + 2 < segment.size()) {
            int high = HexValue(segment[i + 1]);
            int low = HexValue(segment[i + 2]);
            if (high >= 0 && low >= 0) {
                decoded += static_cast<char>(high * 16 + low);
                i += 2;
                continue;
            }
        }
        decoded += segment[i];
    }
    return decoded;
}

} // namespace

bool IsDownloadFileName(std::string_view name)
{
    constexpr std::string_view kExtension = ".kvx";
    if (name.size() <= kExtension.size() || name.size() > kMaxDownloadFileNameBytes || name.front() == '.')
        return false;
    if (name.find_first_of("/\\") != std::string_view::npos || HasControl(name))
        return false;
    // The extension matches in either case, so "A.KVX" passes.
    return _stricmp(std::string(name.substr(name.size() - kExtension.size())).c_str(), ".kvx") == 0;
}

bool IsStoreRelativeAddress(std::string_view address)
{
    if (address.empty() || address.size() > kMaxDownloadTicketLineBytes)
        return false;
    for (char c : address) {
        // Bytes from 0x80 up fail whether or not char is signed: they are either negative or above
        // 0x7F.
        if (c <= 0x20 || c >= 0x7F || c == '\\')
            return false;
    }
    if (address.starts_with("//"))
        return false;
    // A colon before the first "/", "?" or "#" would make the first segment a scheme.
    size_t pathEnd = address.find_first_of("?#");
    std::string_view path = address.substr(0, pathEnd);
    size_t colon = path.find(':');
    // With no "/" in the path, find gives npos, which is above the colon's position: "a:b" is
    // refused, while "a/b:c" passes.
    if (colon != std::string_view::npos && colon < path.find('/'))
        return false;
    for (std::string_view segment : Split(path, '/')) {
        std::string decoded = DecodeSegment(segment);
        // Separators are looked for after decoding, since "a%2Fb" would otherwise hide one inside
        // a segment.
        if (decoded == ".." || decoded.find_first_of("/\\") != std::string::npos)
            return false;
    }
    return true;
}

bool ParseDownloadTicket(std::string_view text, std::vector<SDownloadTicketBook>& books)
{
    books.clear();
    if (text.size() > kMaxDownloadTicketBytes || !IsValidUtf8(text))
        return false;
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    std::vector<std::string_view> lines = Split(text, '\n');
    // A final line end leaves one empty part, which is dropped; a blank line among the books fails
    // below, having one field instead of four.
    if (!lines.empty() && lines.back().empty())
        lines.pop_back();
    for (std::string_view& line : lines) {
        if (line.ends_with('\r'))
            line.remove_suffix(1);
    }
    if (lines.empty() || lines.front() != kDownloadTicketHeader)
        return false;
    // The header is not counted as a book: 999 books make 1000 lines.
    if (lines.size() < 2 || lines.size() - 1 > kMaxDownloadTicketBooks)
        return false;
    std::vector<SDownloadTicketBook> parsed;
    for (size_t i = 1; i < lines.size(); ++i) {
        std::string_view line = lines[i];
        if (line.size() > kMaxDownloadTicketLineBytes)
            return false;
        std::vector<std::string_view> fields = Split(line, '\t');
        if (fields.size() != 4 || !IsStoreRelativeAddress(fields[0]) || !IsDownloadFileName(fields[1]) ||
            HasControl(fields[2]) || HasControl(fields[3]))
            return false;
        parsed.push_back(
            {std::string(fields[0]), std::string(fields[1]), std::string(fields[2]), std::string(fields[3])});
    }
    // Handed over after the last line has passed, so a bad line leaves books empty rather than
    // half filled.
    books = std::move(parsed);
    return true;
}

std::string JoinStoreAddress(std::string_view store, std::string_view relative)
{
    // Slashes are evened out on both sides: "store/" and "/a.kvx" give "store/a.kvx".
    while (relative.starts_with('/'))
        relative.remove_prefix(1);
    std::string joined(store);
    if (!joined.ends_with('/'))
        joined += '/';
    joined += relative;
    return joined;
}
