/*
 * Checks the rounding and overflow rules of MulDiv and the intersection and union of rectangles.
 */
#include "platform/Types.h"

#include <gtest/gtest.h>

TEST(MulDiv, RoundsHalfAwayFromZeroWith64BitIntermediate)
{
    struct Case {
        int number, numerator, denominator, expected;
    } cases[] = {
        {10, 1, 3, 3},          {10, 1, 4, 3}, // 2.5 rounds up
        {-10, 1, 4, -3}, // -2.5 rounds away from zero
        {10, -1, 4, -3},        {-10, -1, 4, 3},
        {7, 1, -2, -4},         {100000, 100000, 100000, 100000}, // product overflows 32 bits
        {2000000000, 2, 1, -1}, // result overflows
        {5, 5, 0, -1}, // division by zero
        {0, 123, 7, 0},
    };
    // For 7 * 1 / -2 the exact value is -3.5, which moves away from zero to -4. A result of -1
    // also marks overflow and division by zero, so it cannot be told from a true -1.
    for (const Case& c : cases)
        EXPECT_EQ(MulDiv(c.number, c.numerator, c.denominator), c.expected)
            << c.number << "*" << c.numerator << "/" << c.denominator;
}

TEST(Rect, IntersectAndUnion)
{
    RECT a{0, 0, 10, 10}, b{5, 5, 20, 20}, out;
    EXPECT_TRUE(IntersectRect(&out, &a, &b));
    EXPECT_EQ(out, (RECT{5, 5, 10, 10}));
    // Shares only the edge x = 10 with a. Right and bottom edges lie outside a rectangle, so the
    // overlap is empty.
    RECT c{10, 0, 20, 10};
    EXPECT_FALSE(IntersectRect(&out, &a, &c));
    EXPECT_TRUE(IsRectEmpty(&out));
    EXPECT_TRUE(UnionRect(&out, &a, &b));
    // The union is the smallest rectangle around both, including corners that neither covers.
    EXPECT_EQ(out, (RECT{0, 0, 20, 20}));
}
