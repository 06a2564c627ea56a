// The orientation classes of vertical writing.
#include "render/GlyphOrientation.h"

#include <gtest/gtest.h>

// Compares GetGlyphOrientation with a table of codes and expected classes 0 to 3. Several entries
// are neighbours on either side of a class change, such as 0x9FAF with 3 and 0x9FB0 with 0, so a
// bound shifted by one is caught.
TEST(GlyphOrientationTest, ClassesFollowTheTable)
{
    const struct {
        WCHAR code;
        int orientation;
    } cases[] = {
        {u'A', 0},   {u'(', 0},   {0x00A1, 0}, {0x00A2, 2}, {0x00B1, 2}, {0x00B9, 0}, {0x03B1, 2},
        {0x2010, 0}, {0x2011, 2}, {0x2015, 0}, {0x2025, 3}, {0x2026, 3}, {0x2027, 2}, {0x2190, 3},
        {0x21D2, 2}, {0x21D3, 0}, {0x2504, 0}, {0x2503, 3}, {0x250C, 3}, {0x250D, 0}, {0x3001, 3},
        {0x3042, 3}, {0x6F22, 3}, {0x9FAF, 3}, {0x9FB0, 0}, {0xE000, 3}, {0xFF5E, 3}, {0xFF5F, 1},
        {0xFF60, 0}, {0xFFEF, 3}, {0xFFF0, 0}, {0x31F0, 2}, {0x31EF, 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetGlyphOrientation(c.code), c.orientation) << "code " << unsigned(c.code);
}
