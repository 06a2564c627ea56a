// Plain value types of the graphics layer: points, rectangles, colours and the status of a call.
#pragma once

#include <cstdint>

namespace gfx {

// Ok is 0 and each failure has a value of its own above it. As a scoped enum it does not convert
// to bool, so a result is compared with Status::Ok.
enum class Status {
    Ok = 0,
    GenericError,
    InvalidParameter,
    OutOfMemory,
    NotFound,
    UnknownImageFormat,
    ImageTooLarge,
    FileNotFound,
};

struct PointF {
    float x = 0;
    float y = 0;
};

struct RectF {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;

    // One past the last covered unit: x = 2 with width = 3 gives 5.
    float right() const { return x + width; }
    float bottom() const { return y + height; }
    // A negative side counts as empty too.
    bool isEmpty() const { return width <= 0 || height <= 0; }
};

// 32-bit colour as 0xAARRGGBB, never premultiplied.
typedef uint32_t ARGB;

inline uint8_t alphaOf(ARGB c) { return static_cast<uint8_t>(c >> 24); }
inline uint8_t redOf(ARGB c) { return static_cast<uint8_t>(c >> 16); }
inline uint8_t greenOf(ARGB c) { return static_cast<uint8_t>(c >> 8); }
inline uint8_t blueOf(ARGB c) { return static_cast<uint8_t>(c); }
// Each byte is widened to 32 unsigned bits before its shift, so an alpha of 128 or more never
// lands in a signed sign bit. makeARGB(255, 16, 32, 48) gives 0xFF102030.
inline ARGB makeARGB(uint8_t a, uint8_t r, uint8_t g, uint8_t b)
{
    return (ARGB(a) << 24) | (ARGB(r) << 16) | (ARGB(g) << 8) | ARGB(b);
}

enum class SmoothingMode { None, HighQuality };
enum class TextRenderingHint { Aliased, AntiAliasGridFit };
enum class InterpolationMode { NearestNeighbor, HighQualityBicubic };
enum class MatrixOrder { Prepend, Append };
enum class PenAlignment { Center, Inset };
enum class LineCap { Flat, Round };
enum class LineJoin { Miter, Round };
enum class CombineMode { Replace, Intersect, Exclude };

// Bit flags, so bold italic is 1 | 2 = 3.
enum FontStyle : int {
    FontStyleRegular = 0,
    FontStyleBold = 1,
    FontStyleItalic = 2,
    FontStyleUnderline = 4,
    FontStyleStrikeout = 8,
};

} // namespace gfx
