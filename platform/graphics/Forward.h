// Forward declarations of the graphics layer's classes, for headers that only pass them on.
#pragma once

namespace gfx {

class Bitmap;
class Brush;
class Font;
class FontCollection;
class FontFamily;
class Graphics;
class ImageDecoder;
class Matrix;
class Path;
class Pen;
class PrivateFontCollection;
class Region;
class SolidBrush;
class StringFormat;
class TextureBrush;
struct PointF;
struct RectF;

} // namespace gfx
