// SRatio: the reduced fraction of the display zoom, the text scale and the scales of pop-up
// blocks and image boxes.
#pragma once

#include "platform/Types.h"

struct SRatio {
    int32_t num = 1;
    int32_t den = 1;

    // Stores both terms reduced. A denominator of 0 is taken as 1 so that no ratio ever
    // divides by zero.
    SRatio& Set(int32_t numerator, int32_t denominator);
    // Divides both terms by their greatest common divisor (Euclid on the signed values).
    SRatio& Reduce();
    // The reduced product. Terms too large for a 32-bit product are first cut to 16 bits by
    // shifting both terms of the fraction; the product is then formed in 64 bits and reduced
    // before it is stored, and a cut that would bring a denominator to 0 leaves it at 1.
    static SRatio Multiply(SRatio a, SRatio b);
};

inline bool operator==(const SRatio& a, const SRatio& b) { return a.num == b.num && a.den == b.den; }

// Greatest common divisor by Euclid's algorithm with truncating division; the sign follows
// the last non-zero divisor. 0 only when the divisor is 0.
int64_t RatioGcd(int64_t num, int64_t den);
