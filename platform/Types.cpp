// MulDiv and the rectangle helpers.
#include "platform/Types.h"

#include <algorithm>
#include <climits>

// Scales integers through a 64-bit intermediate and does the rectangle arithmetic. Rectangles are
// half-open: left and top belong to them, right and bottom do not, so equal or crossed edges mean
// empty. The intersection and union helpers rely on that one emptiness test and report through
// their result whether the output holds an area.
int MulDiv(int number, int numerator, int denominator)
{
    if (denominator == 0)
        return -1;
    int64_t product = static_cast<int64_t>(number) * numerator;
    // Round half away from zero, as the Windows function does.
    bool negative = (product < 0) != (denominator < 0);
    uint64_t magnitude = product < 0 ? static_cast<uint64_t>(-product) : static_cast<uint64_t>(product);
    // Widened before negating, because the negative of INT_MIN does not fit an int.
    uint64_t divisor = denominator < 0 ? static_cast<uint64_t>(-static_cast<int64_t>(denominator))
                                       : static_cast<uint64_t>(denominator);
    // Adding half the divisor turns truncation into rounding on the magnitude: for -5 * 1 / 2 this
    // is (5 + 1) / 2 = 3, and the sign makes it -3.
    uint64_t quotient = (magnitude + divisor / 2) / divisor;
    if (negative) {
        if (quotient > static_cast<uint64_t>(INT_MAX))
            return -1;
        return static_cast<int>(-static_cast<int64_t>(quotient));
    }
    if (quotient > static_cast<uint64_t>(INT_MAX))
        return -1;
    return static_cast<int>(quotient);
}

void SetRect(RECT* rect, LONG left, LONG top, LONG right, LONG bottom)
{
    rect->left = left;
    rect->top = top;
    rect->right = right;
    rect->bottom = bottom;
}

void SetRectEmpty(RECT* rect) { SetRect(rect, 0, 0, 0, 0); }

BOOL IsRectEmpty(const RECT* rect) { return rect->right <= rect->left || rect->bottom <= rect->top; }

BOOL PtInRect(const RECT* rect, POINT pt)
{
    return pt.x >= rect->left && pt.x < rect->right && pt.y >= rect->top && pt.y < rect->bottom;
}

BOOL IntersectRect(RECT* out, const RECT* a, const RECT* b)
{
    RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
           std::min(a->bottom, b->bottom)};
    // Rectangles that only touch, such as one ending at x = 10 and one starting there, share no
    // point.
    if (IsRectEmpty(&r)) {
        SetRectEmpty(out);
        return FALSE;
    }
    *out = r;
    return TRUE;
}

BOOL UnionRect(RECT* out, const RECT* a, const RECT* b)
{
    // An empty rectangle is left out, so its coordinates cannot stretch the union.
    if (IsRectEmpty(a)) {
        if (IsRectEmpty(b)) {
            SetRectEmpty(out);
            return FALSE;
        }
        *out = *b;
        return TRUE;
    }
    if (IsRectEmpty(b)) {
        *out = *a;
        return TRUE;
    }
    *out = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                std::max(a->bottom, b->bottom)};
    return TRUE;
}

BOOL OffsetRect(RECT* rect, LONG dx, LONG dy)
{
    rect->left += dx;
    rect->right += dx;
    rect->top += dy;
    rect->bottom += dy;
    return TRUE;
}

BOOL InflateRect(RECT* rect, LONG dx, LONG dy)
{
    // Each side moves, so the width changes by 2 * dx.
    rect->left -= dx;
    rect->right += dx;
    rect->top -= dy;
    rect->bottom += dy;
    return TRUE;
}

BOOL EqualRect(const RECT* a, const RECT* b) { return *a == *b; }
