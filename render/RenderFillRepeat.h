// The kinds of line that hold a repeated fill character (leader dots and the like), by where
// its glyphs stand between the text before them (the lead) and the text after them (the tail).
#pragma once

#include "platform/Types.h"

// The shape of one group of items around its repeat glyphs; extents are along the line, the
// lead's including the last repeat glyph.
struct SFillLineShape {
    bool hasRepeat = false;
    bool hasLead = false;
    bool hasTail = false;
    bool spansLines = false; // the group runs on past a line end
    bool restart = false; // a repeat glyph begins a line of the group
    LONG leadExtent = 0;
    LONG tailExtent = 0;
};

// The kind of line, 1 to 10, or 0 without a repeat glyph. `lineLength` is the column's line
// length. The kind decides where the count of copies is measured from (RecountFillRepeat):
//  1, 2  lead without a tail (2: the lead is longer than a line)
//  3     lead and tail on one line
//  4, 5  lead and tail over lines, filled after the tail (5: the repeats restart a line)
//  6     lead and tail over lines, filled after the first repeat glyph
//  7     lead and tail both longer than a line, the repeats restarting a line: a whole line
//  8     repeat glyphs alone: a whole line
//  9, 10 tail without a lead (10: longer than a line, a whole line)
int ClassifyFillLineKind(const SFillLineShape& shape, LONG lineLength);
