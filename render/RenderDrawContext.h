// IRenderDrawContext: the drawing operations that render items call on the drawing manager of
// the active view. CKVFBmpMemManager implements it for real; tests use a recording stand-in.
// Records are selected as in GDI: each select makes a record current and returns the one
// that was current, which the caller selects again when it is done.
#pragma once

#include "platform/Types.h"
#include "platform/graphics/Forward.h"

struct SRenderBrush;
struct SRenderFont;
struct SRenderLocation;
struct SRenderPen;

class IRenderDrawContext {
public:
    virtual ~IRenderDrawContext() = default;

    // ---- fonts and glyphs
    virtual SRenderFont* SelectFont(SRenderFont* record, BOOL forceNew) = 0;
    virtual SRenderFont* SelectDefaultFont() = 0;
    virtual SRenderFont* GetCurrentFont() const = 0;
    virtual int DrawGlyph(gfx::Bitmap* target, WCHAR code, gfx::RectF* rect, float angle, float* ascentOut) = 0;
    virtual BOOL IsGlyphDrawable(WCHAR code, int byteLength, const WCHAR* face) = 0;

    // ---- pens and brushes
    virtual SRenderPen* SelectPen(SRenderPen* record) = 0;
    virtual SRenderBrush* SelectBrush(SRenderBrush* record) = 0;
    virtual SRenderBrush* SelectBackBrush(SRenderBrush* record) = 0;
    virtual void SwapInverseBrush() = 0;
    virtual void SwapBackBrush() = 0;
    virtual SRenderPen* SelectDefaultPen() = 0;
    virtual SRenderBrush* SelectDefaultBrush() = 0;
    virtual SRenderBrush* SelectDefaultBackBrush() = 0;
    virtual SRenderPen* GetPenRecord() const = 0;
    virtual SRenderBrush* GetBrushRecord() const = 0;
    virtual SRenderBrush* GetBackBrushRecord() const = 0;

    // ---- lines, shapes, frames and clipping (device pixels)
    virtual void DrawLine(gfx::Bitmap* target, float x1, float y1, float x2, float y2) = 0;
    virtual void FillRect(gfx::Bitmap* target, const gfx::RectF& rect, WORD direction) = 0;
    virtual void DrawRect(gfx::Bitmap* target, const gfx::RectF& rect, BOOL inset) = 0;
    virtual void FillEllipse(gfx::Bitmap* target, float x, float y, float width, float height) = 0;
    virtual void DrawEllipse(gfx::Bitmap* target, float x, float y, float width, float height, BOOL inset) = 0;
    virtual BOOL DrawFrame(gfx::Bitmap* target, const gfx::RectF& rect, int shape, float a, float b, float c,
                           UINT sideMask, BOOL fill, WORD direction) = 0;
    virtual BOOL DrawFrameWithPen(gfx::Bitmap* target, const gfx::RectF& rect, int shape, UINT sideMask, BOOL fill,
                                  WORD direction) = 0;
    virtual BOOL DrawFrameToEdge(gfx::Bitmap* target, const gfx::RectF& rect, int shape, UINT sideMask, BOOL fill,
                                 WORD direction) = 0;
    virtual BOOL DrawFrameAround(gfx::Bitmap* target, const gfx::RectF& rect, int shape, float left, float top,
                                 float right, float bottom, BOOL fill, WORD direction) = 0;
    virtual gfx::Region* CreateClipRegion(const gfx::RectF& rect, UINT cornerMask, BOOL rounded, float a, float b,
                                          float c) = 0;
    virtual BOOL ExcludeRectFromRegion(gfx::Region* region, const gfx::RectF& rect) = 0;
    virtual void DeleteRegion(gfx::Region* region) = 0;
    virtual gfx::Region* SetClipRegion(gfx::Region* region) = 0;
    virtual gfx::Region* GetClipRegion() const = 0;

    // ---- pictures, wait sign and sounds
    virtual BOOL DrawImage(gfx::Bitmap* target, const gfx::Bitmap* image, const gfx::RectF& dest,
                           const gfx::RectF& source, BOOL invert) = 0;
    virtual int ShowWaitSign(SHORT time) = 0;
    virtual BOOL PlayBookSound(const char* bookPath, DWORD objectId, WORD streamFlags, UINT repeatCount,
                               BOOL noWait) = 0;
    virtual BOOL StopSound(int mode, BOOL keepNotify) = 0;
    virtual BOOL IsSoundPlaying(int mode) = 0;
    // The corner mark of a screen that holds a memo; range[0] and range[1] are the screen's start
    // and end. FALSE when nothing was drawn.
    virtual BOOL DrawBookmarkCorner(gfx::Bitmap* /*target*/, BOOL /*left*/, const SRenderLocation* /*range*/)
    {
        return FALSE;
    }
};
