// The page renderer behind kvfrender: opens a book through the real reader, view controller and
// drawing manager with a headless view, lays it out from its first page (or a stored location),
// turns pair by pair and writes each pair as one PNG, the two panes side by side as the reader
// shows them, with a JSON account of every screen.
#pragma once

#include "bookfile/KVFLocation.h"

#include <string>

class JsonWriter;

struct SBookRenderOptions {
    std::string bookPath;
    // Folder for the PNGs; empty writes none.
    std::string outDir;
    int paneWidth = 600;
    int paneHeight = 800;
    int percentage = 100;
    // Pairs [firstPair, lastPair] counted from 0; lastPair < 0 runs to the end of the book.
    int firstPair = 0;
    int lastPair = -1;
    // Where to begin; page id 0 begins at the book's first page.
    SStoredLocation start{};
    // Each screen's text (its characters in reading order, ruby readings left out) in the account.
    bool text = false;
};

// Writes the account into json; false when the book does not open or a page fails (the account
// then has an "error" member after what was laid out before it). The errors the layout met
// stand first, after the book's name.
bool RenderBook(const SBookRenderOptions& options, JsonWriter& json);

// A stored location from "PAGE[,FIRST[,SECOND[,THIRD]]]" (decimal or 0x hex); false when the
// text is not one.
bool ParseStoredLocation(const char* text, SStoredLocation* out);
