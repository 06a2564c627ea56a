// The fraction type of the reading engine.
#include "render/Ratio.h"

#include <limits>

int64_t RatioGcd(int64_t num, int64_t den)
{
    if (den == 0)
        return 0;
    int64_t r = num % den;
    while (r != 0) {
        num = den;
        den = r;
        r = num % den;
    }
    return den;
}

namespace {

// Reduces a 64-bit fraction into a ratio; a fraction still too large after reduction is
// scaled down keeping its value as closely as 32 bits allow.
SRatio FromWide(int64_t num, int64_t den)
{
    if (den == 0)
        den = 1;
    const int64_t g = RatioGcd(num, den);
    if (g != 0) {
        num /= g;
        den /= g;
    }
    constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
    while (num > kMax || num < -kMax || den > kMax || den < -kMax) {
        num /= 2;
        den /= 2;
        if (den == 0)
            den = 1;
    }
    SRatio r;
    r.num = static_cast<int32_t>(num);
    r.den = static_cast<int32_t>(den);
    return r;
}

// Bit length plus 4 of the low 28 bits: the size the program compares against 32.
int TermSize(int32_t v)
{
    const uint32_t bits = static_cast<uint32_t>(v) & 0x0FFFFFFFu;
    if (bits == 0)
        return 0;
    int j = 27;
    while (!(bits & (1u << j)))
        --j;
    return j + 5;
}

// Shifts both terms right until each fits 16 bits. Magnitudes are compared so that a
// negative term, whose high bits are always set, still ends the loop.
void Cut(SRatio& r)
{
    auto wide = [](int32_t v) { return (v < 0 ? -static_cast<int64_t>(v) : v) > 0xFFFF; };
    while (wide(r.num) || wide(r.den)) {
        r.num >>= 1;
        r.den >>= 1;
    }
    if (r.den == 0)
        r.den = 1;
}

} // namespace

SRatio& SRatio::Set(int32_t numerator, int32_t denominator)
{
    num = numerator;
    den = denominator == 0 ? 1 : denominator;
    return Reduce();
}

SRatio& SRatio::Reduce()
{
    *this = FromWide(num, den);
    return *this;
}

SRatio SRatio::Multiply(SRatio a, SRatio b)
{
    if (TermSize(a.num) + TermSize(b.num) >= 32 || TermSize(a.den) + TermSize(b.den) >= 32) {
        Cut(a);
        Cut(b);
    }
    return FromWide(static_cast<int64_t>(a.num) * b.num, static_cast<int64_t>(a.den) * b.den);
}
