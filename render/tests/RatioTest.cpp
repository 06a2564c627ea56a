#include "render/Ratio.h"

#include <gtest/gtest.h>

TEST(RatioTest, SetReducesByEuclidsDivisor)
{
    struct Case {
        int32_t num, den, wantNum, wantDen;
    } cases[] = {
        {7200, 14400, 1, 2}, {-2, 4, 1, -2}, // Euclid leaves -2 as the divisor
        {150, 100, 3, 2},    {0, 100, 0, 1}, {5, 0, 5, 1}, // never a zero denominator
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.num << "/" << c.den);
        SRatio r;
        r.Set(c.num, c.den);
        EXPECT_EQ(r.num, c.wantNum);
        EXPECT_EQ(r.den, c.wantDen);
    }
}

TEST(RatioTest, MultiplyCutsOnlyTermsTooLargeForTheProduct)
{
    struct Case {
        SRatio a, b, want;
    } cases[] = {
        {{7200, 1}, {1, 7200}, {1, 1}}, // sizes 17 + 5: no cut
        {{100000, 8}, {3000, 1}, {37500000, 1}}, // first cut to 50000/4
        {{3, 4}, {2, 3}, {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a.num << "/" << c.a.den << " x " << c.b.num << "/" << c.b.den);
        EXPECT_EQ(SRatio::Multiply(c.a, c.b), c.want);
    }
}

TEST(RatioTest, MultiplyOfHugeOrNegativeTermsEndsWithAUsableRatio)
{
    // The cut would shift the denominator 3 to 0; it stays 1, and the 64-bit product is scaled
    // into 32 bits instead of wrapping.
    const SRatio big = SRatio::Multiply({0x7FFFFFFF, 3}, {0x7FFFFFFF, 5});
    EXPECT_NE(big.den, 0);
    EXPECT_GT(big.num, 0);

    // Negative terms are cut by magnitude, so the cut ends: -100000/7 becomes -50000/3.
    EXPECT_EQ(SRatio::Multiply({-100000, 7}, {-3000, 1}), (SRatio{50000000, 1}));
}
