// The string table, sorted by id, and CString::LoadString, which reads it.
#include "res/StringTable.h"

#include "platform/CString.h"

#include <algorithm>
#include <iterator>

namespace {

// Keeps the program's texts in one constant array and finds them by binary search. IdsAscend and
// the static_assert prove while compiling that the array has the order the search relies on, so
// nothing is sorted or checked at run time. LoadResString does the search and hands out a pointer
// to the literal itself, which stays valid for the whole run and must not be freed.
// CString::LoadString builds on it and reports whether the id was found.
struct SStringEntry {
    UINT id;
    const char* text;
};

// Entries 128 and 132 pack seven fields into one text, parted by line breaks. The second field is
// empty, which is why two breaks follow the title; dropping one would move every later field up by
// one place. In the formats, the kind and number of the placeholders are a contract with the code
// that fills them in: 5401 takes one unsigned number, 5402 one int, and 6101 one string. The
// doubled percent sign in 5402 prints a single one, so 7 comes out as two spaces and 7%.
constexpr SStringEntry kStrings[] = {
    // Document strings: window title, document name, new-file name, filter, extension, file type.
    {128, "Quillo for Windows\n\nQuillo\nKova Book (*.kvf)\n.kvf\nQuillo.Book\nKova Book"},
    {132, "Quillo for Windows\n\nQuillo\nKova Book (*.kvf)\n.kvf\nQuillo.Book\nKova Book"},
    {5009, "Downloading book ..."},
    {5010, "Cancel download?"},
    {5011, "Book download completed."},
    {5013, "A new scrapbook has been created.\nThe old scrapbook has become read-only."},
    {5014, "Inserting many books into the bookshelf may take time.\n\nContinue?"},
    {5015, "The book is being placed on the bookshelf ..."},
    {5016, "The scrapbook is full and cannot be added to.\nCreate a new scrapbook?"},
    {5017, "Retained in the scrapbook."},
    {5018, "Retaining in the scrapbook ..."},
    {5019, "Searching ..."},
    {5020, "Character search"},
    {5021, "Character search: Search results ..."},
    {5022, "You have chosed to delete a guidebook memo.\nAre you sure?"},
    {5401, "Code: %05u"},
    {5402, "%3d%%"},
    {5505, "downloading book"},
    {6001, "Quillo font not found.\nQuillo for Windows may not be properly installed.\nPlease re-install Quillo for "
           "Windows."},
    {6002, "Quillo for Windows is being used by another user.\nPlease wait for the other user to finish."},
    {6004, "Processing interrupted by an error."},
    {6005, "A book may not be added to bookshelf during perusal.\nPlease try adding it again after closing the book."},
    {6006, "It is not possible to download while reading a book.\nPlease close the open book and try again."},
    {6007, "The selected book could not be added to the bookshelf.\nPlease try again."},
    {6008, "The book could not be downloaded.\nPlease try again."},
    {6009, "An error occurred while adding the downloaded book to the bookshelf.\nPlease verify that the book has been "
           "added to the bookshelf."},
    {6010, "Settings data has been damaged or deleted. Please re-install Quillo for Windows."},
    {6011, "Exit Quillo for Windows"},
    {6012, "To run Quillo for Windows you must be logged on as an administrators or a power user.\nPlease consult your "
           "computer manager, or log on as a power user and try again."},
    {6013, "The web browser could not be started."},
    {6014, "A required DLL could not be found.\nQuillo for Windows may not have been installed properly.\nPlease "
           "re-install Quillo for Windows."},
    {6015, "The Flashpod settings could not be saved.\nThe choice applies until Quillo for Windows is closed."},
    {6101, "A network error occurred. Please confirm you are connceted to the internet and try %s again."},
    {6107, "%s was cancelled by the user."},
    {6108, "Hard drive space is insufficient. Please free some space and try %s again."},
    {6110, "An unknown error occurred. Please try %s again."},
    {6301, "Processing was interrupted by an error."},
    {6302, "This book cannot be displayed because it is\ndamaged or does not coform to the Kova Book format."},
    {6303, "This guidebook memo is damaged.\nIt has been ignored."},
    {6304, "This guidebook memo has been deleted.\nIt will be ignored."},
    {6305, "In order to use Quillo for Windows your monitor\nresolution must be at least 1024x600. Please "
           "check\nyour resolution and re-start Quillo for Windows."},
    {6309, "There is no table of contents."},
    {6310, "The guidebook can register a maximum of 40 memos."},
    {6311, "Memos may not exceed 26 characters."},
    {6312, "There is no corresponding location inside the book."},
    {6315, "An error occurred while opening the book."},
    {6317, "The selected book cannot be found."},
    {6318, "The page you did not open was skipped."},
    {6401, "A new scrapbook could not be created."},
    {6402, "There is insufficient space to\ncreate a new scrapbook."},
    {6403, "New scrapbook could not be created\non the first to one volume"},
    {6405, "Processing was interrupted by an error."},
    {6406, "The scrapbook could not be opened."},
    {6407, "Insufficient space.\nCould not store in scrapbook."},
    {6408, "Cannot retain in scrapbook."},
    {6409, "Cannot retain in scrapbook.\nThe selected book may be damaged."},
    {6410, "The Flashpod is read only or is locked.\nA new scrapbook could not be created."},
    {6411, "Allowable range exceeded."},
    {6415, "Cannot retain in scrapbook."},
    {6501, "This book cannot be added to bookshelf.\nIt is either damaged or does not conform to Kova Book format."},
    {6502, "Harddrive space was insufficient to add book to bookshelf. Please free up some space and try again."},
    {6503, "An error occurred while adding the book to the bookshelf."},
    {6701, "The selected text was not found.\nContinue searching from end of book?"},
    {6702, "The selected text was not found.\nContinue searching from start of book?"},
    {6703, "The selected text was not found in the book."},
    {6704, "Search cancelled."},
    {6705, "Please enter text to search for."},
    {57344, "Quillo for Windows"},
};

// Compares each id with the one before it, starting at index 1 so that i - 1 stays in the array.
// Equal ids fail as well as falling ones: 5015 after 5016 returns false, and so does a second
// 5015.
constexpr bool IdsAscend()
{
    for (size_t i = 1; i < std::size(kStrings); ++i) {
        if (kStrings[i - 1].id >= kStrings[i].id)
            return false;
    }
    return true;
}

// A misplaced entry stops the build here. Without this the search could miss an id that is in the
// table, and of two entries with one id it would find only the first. A new text therefore goes in
// at the place its id calls for, not at the end.
static_assert(IdsAscend(), "the string table must stay sorted by id, each id once");

} // namespace

// The text comes back as stored, with the placeholders of a format still unfilled.
const char* LoadResString(UINT id)
{
    const SStringEntry* end = std::end(kStrings);
    // Finds the first entry whose id is not below the one asked for, which need not be an equal
    // one: 5012 leads to the entry for 5013, and 60000 to the end of the array.
    const SStringEntry* entry =
        std::lower_bound(std::begin(kStrings), end, id, [](const SStringEntry& e, UINT key) { return e.id < key; });
    // The end is tested first because there is no entry to read there. The second test turns away
    // a neighbour such as 5013 when 5012 was asked for.
    return entry != end && entry->id == id ? entry->text : nullptr;
}

BOOL CString::LoadString(UINT id)
{
    // The assignment below runs for an unknown id too, with a null pointer, so callers learn from
    // the return value whether a text was found.
    const char* text = LoadResString(id);
    *this = text;
    // Depends on the pointer, not on the length: an entry with an empty text would still count as
    // found.
    return text ? TRUE : FALSE;
}
