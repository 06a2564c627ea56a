// A generated book for tools, tests and benchmarks: vertical pages of Japanese text with ruby,
// a picture page every tenth page and a two-column page every tenth page, written through the
// book builder. The same count gives the same book, byte for byte.
#pragma once

#include "tests/support/BookBuilder.h"

#include <vector>

// The kinds of page the sample book holds.
enum class SamplePageKind { Text, Picture, TwoColumns };

struct SampleBook {
    std::vector<DWORD> pages; // page ids in reading order
    std::vector<SamplePageKind> kinds;
};

// The kind of the page at an index of the sample book.
SamplePageKind SamplePageKindAt(int index);

// A 24-bit bottom-up BMP of a landscape: sky above, a hill in the middle, a field below.
std::vector<BYTE> LandscapeBmp(int width, int height);

// Writes a book of `pageCount` pages into the builder (the root object and page tree included).
SampleBook WriteSampleBook(BookBuilder& builder, int pageCount);
