// Turning a full scrapbook into an ordinary book of the shelf: the file gets a dated name, new
// metadata (title, book id, dates) and loses its scrapbook marker, so that the next scrap starts
// a new scrapbook from the template.
#pragma once

#include "platform/SystemTime.h"
#include "platform/Types.h"

#include <string>

// The new title: a caller's buffer of at least SCRAP_REGULAR_TITLE_BYTES bytes and its length.
struct ScrapTitleRecord {
    char16_t* text = nullptr;
    WORD length = 0;
};

constexpr WORD SCRAP_REGULAR_TITLE_BYTES = 50;
constexpr int SCRAP_REGULAR_BOOK_ID_UNITS = 16;

// The metadata text of the regular book (Shift_JIS, CR LF line ends): converted on date, made on
// created (its FreeText line is left out when a number of it is 0), under the book id.
std::string ScrapRegularMetadataText(const SYSTEMTIME& date, const SYSTEMTIME& created, const std::string& bookId);

// Converts the scrapbook at sourcePath (its name ends in "CBSCRAP.kvf") into
// "CBSCRAP_yymmddNN.kvf" in the same folder, NN the first two-digit suffix from 00 whose file
// does not exist yet, and fills the outputs that are given: the title (50 bytes with its
// terminator), the path (a buffer of MAX_PATH bytes, zero-terminated) and the 16 units of the
// book id. The new book is written whole beside the scrapbook and put in place by a rename, and
// the scrapbook is removed only after that: on every failure the scrapbook stays as it was.
// 0; -1 for a source that is refused (no path, another name, not openable, no scrapbook marker);
// -5 when the new header region cannot be made or does not fit below 4096 bytes; -6 when the
// new book cannot be written or put in place, or every suffix of the day is taken.
int ScrapMakeRegularBook(ScrapTitleRecord* title, char* pathBuffer, char16_t* bookIdBuffer, const char* sourcePath);
