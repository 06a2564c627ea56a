// The schedule of scrapbook titles by date, scrp.inf in the working folder (a text file):
//     number of entries
//     per entry: "first last" as MMDD, then eight lines of at most 49, 49, 49, 49, 99, 99, 499
//     and 9 characters (a longer line's rest is read as the next line); the second is the title.
// The first entry that covers today (first <= today <= last) gives the title; an entry that does
// not cover today leads on to the next only when its eighth line is not empty. A bad date token
// or a missing line stops reading with no title.
#pragma once

#include <string>
#include <string_view>

// The title for today (month x 100 + day) from the file's text: the second line of the covering
// entry as read, line end included when it fits; empty when no entry covers today.
std::string ScrapScheduleTitle(std::string_view text, int today);
// The same for the file at path; empty when it cannot be read.
std::string ScrapReadScheduleTitle(const std::string& path, int today);
