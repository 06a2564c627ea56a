// The results of the scrapbook engine's entry point ScrapAdd.
#pragma once

enum ScrapResult : int {
    SCRAP_KEPT_NEW = 1, // kept; the scrapbook was newly made from the template
    SCRAP_KEPT_ADDED = 2, // kept; added to the existing scrapbook
    SCRAP_CANNOT_OPEN = -1, // scrapbook, template, temporary file, picture or source page unusable
    SCRAP_NOT_SCRAPBOOK = -2, // the key word's high byte is 0
    SCRAP_FULL = -3, // more than SCRAP_MAX_OBJECTS objects
    SCRAP_DAMAGED = -4, // page tree, table of contents or last page missing
    // Too little room on the temporary folder's volume, or the final swap failed. The two share
    // the code: a caller must not take -5 for "full" alone and offer a new scrapbook for it.
    SCRAP_NO_ROOM_OR_SWAP = -5,
    SCRAP_SOURCE_REFUSED = -6, // the source callbacks' check entry refused
    SCRAP_NO_DATA_ROOM = -8, // too little room on the data volume
    SCRAP_NO_ROOT = -9, // the data root cannot be read
    SCRAP_WRITE_FAILED = -10, // the new scrapbook could not be written
};

// A scrapbook may hold this many objects and no more.
constexpr unsigned SCRAP_MAX_OBJECTS = 0x7F00;
