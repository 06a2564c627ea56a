// A stand-in for the drawing manager that records every call as a line of text and keeps the
// selected records as GDI does, for tests of what render items draw and select.
#pragma once

#include "platform/graphics/GraphicsTypes.h"
#include "render/RenderBrush.h"
#include "render/RenderDrawContext.h"
#include "render/RenderFont.h"
#include "render/RenderPen.h"

#include <sstream>
#include <string>
#include <vector>

// Stands in for the painting side of the interface: drawing calls become lines of text in one
// list, and nothing is painted. Selecting a record swaps a current pointer and hands back the
// previous one, so code under test can restore it as it would with GDI. A test runs the code, then
// compares the lines from Take or reads the public fields. Default selects, clip changes and plain
// queries leave no line, so their effect shows only in those fields.
class RecordingDrawContext : public IRenderDrawContext {
public:
    RecordingDrawContext()
    {
        font.size = 12;
        pen.colour = 0xFF000000;
        pen.width = 1;
        brush.colour = 0xFF000000;
        backBrush.colour = 0x00FFFFFF;
    }

    SRenderFont* SelectFont(SRenderFont* record, BOOL forceNew) override
    {
        // A null font still gives a line, with four zeros before forceNew, whereas a null pen or
        // brush gives none. forceNew is only logged; the swap is the same either way.
        Log("SelectFont", record ? record->size : 0, record ? record->style : 0, record ? record->width : 0,
            record ? record->flags : 0, forceNew);
        return Swap(currentFont, record);
    }
    SRenderFont* SelectDefaultFont() override { return Swap(currentFont, &font); }
    SRenderFont* GetCurrentFont() const override { return currentFont; }
    int DrawGlyph(gfx::Bitmap*, WCHAR code, gfx::RectF*, float, float*) override
    {
        // The cast writes the code as a number, so 'A' gives "DrawGlyph 65". The float behind the
        // last pointer is not written, so the caller's value stays as it was.
        Log("DrawGlyph", static_cast<int>(code));
        return 1;
    }
    BOOL IsGlyphDrawable(WCHAR, int, const WCHAR*) override { return TRUE; }

    SRenderPen* SelectPen(SRenderPen* record) override
    {
        // Selecting null leaves no current pen and adds no line, and the check keeps the record
        // from being read through null.
        if (record)
            Log("SelectPen", Hex(record->colour), record->width, record->style);
        return Swap(currentPen, record);
    }
    SRenderBrush* SelectBrush(SRenderBrush* record) override
    {
        if (record)
            Log("SelectBrush", Hex(record->colour), record->kind);
        return Swap(currentBrush, record);
    }
    SRenderBrush* SelectBackBrush(SRenderBrush* record) override
    {
        if (record)
            Log("SelectBackBrush", Hex(record->colour));
        return Swap(currentBackBrush, record);
    }
    // Only logged: the current brush and back brush stay as they were, so the getters answer the
    // same before and after.
    void SwapInverseBrush() override { Log("SwapInverseBrush"); }
    void SwapBackBrush() override { Log("SwapBackBrush"); }
    SRenderPen* SelectDefaultPen() override { return Swap(currentPen, &pen); }
    SRenderBrush* SelectDefaultBrush() override { return Swap(currentBrush, &brush); }
    SRenderBrush* SelectDefaultBackBrush() override { return Swap(currentBackBrush, &backBrush); }
    SRenderPen* GetPenRecord() const override { return currentPen; }
    SRenderBrush* GetBrushRecord() const override { return currentBrush; }
    SRenderBrush* GetBackBrushRecord() const override { return currentBackBrush; }

    // Floats take the stream's default form of six significant digits without trailing zeros:
    // 10.0f is logged as "10" and 0.5f as "0.5".
    void DrawLine(gfx::Bitmap*, float x1, float y1, float x2, float y2) override { Log("DrawLine", x1, y1, x2, y2); }
    void FillRect(gfx::Bitmap*, const gfx::RectF& r, WORD direction) override
    {
        Log("FillRect", r.x, r.y, r.width, r.height, Hex(direction));
    }
    void DrawRect(gfx::Bitmap*, const gfx::RectF& r, BOOL inset) override
    {
        Log("DrawRect", r.x, r.y, r.width, r.height, inset);
    }
    void FillEllipse(gfx::Bitmap*, float x, float y, float w, float h) override { Log("FillEllipse", x, y, w, h); }
    void DrawEllipse(gfx::Bitmap*, float x, float y, float w, float h, BOOL inset) override
    {
        Log("DrawEllipse", x, y, w, h, inset);
    }
    BOOL DrawFrame(gfx::Bitmap*, const gfx::RectF& r, int shape, float, float, float, UINT sides, BOOL fill,
                   WORD) override
    {
        // The three floats and the last WORD are not in the line, so a test cannot check them
        // here.
        Log("DrawFrame", r.x, r.y, r.width, r.height, shape, sides, fill);
        return TRUE;
    }
    BOOL DrawFrameWithPen(gfx::Bitmap*, const gfx::RectF& r, int shape, UINT sides, BOOL fill, WORD) override
    {
        Log("DrawFrameWithPen", r.x, r.y, r.width, r.height, shape, sides, fill);
        return TRUE;
    }
    BOOL DrawFrameToEdge(gfx::Bitmap*, const gfx::RectF& r, int shape, UINT sides, BOOL fill, WORD) override
    {
        Log("DrawFrameToEdge", r.x, r.y, r.width, r.height, shape, sides, fill);
        return TRUE;
    }
    BOOL DrawFrameAround(gfx::Bitmap*, const gfx::RectF& r, int shape, float, float, float, float, BOOL fill,
                         WORD) override
    {
        Log("DrawFrameAround", r.x, r.y, r.width, r.height, shape, fill);
        return TRUE;
    }
    gfx::Region* CreateClipRegion(const gfx::RectF& r, UINT, BOOL, float, float, float) override
    {
        // Callers get a null region, so passing the result on to SetClipRegion leaves clip null.
        Log("CreateClipRegion", r.x, r.y, r.width, r.height);
        return nullptr;
    }
    BOOL ExcludeRectFromRegion(gfx::Region*, const gfx::RectF& r) override
    {
        Log("ExcludeRectFromRegion", r.x, r.y, r.width, r.height);
        return TRUE;
    }
    void DeleteRegion(gfx::Region*) override { Log("DeleteRegion"); }
    gfx::Region* SetClipRegion(gfx::Region* region) override
    {
        // The region is only remembered, not owned: DeleteRegion logs its call and does not touch
        // clip.
        gfx::Region* previous = clip;
        clip = region;
        return previous;
    }
    gfx::Region* GetClipRegion() const override { return clip; }

    BOOL DrawImage(gfx::Bitmap*, const gfx::Bitmap*, const gfx::RectF& dest, const gfx::RectF&, BOOL invert) override
    {
        Log("DrawImage", dest.x, dest.y, dest.width, dest.height, invert);
        return TRUE;
    }
    int ShowWaitSign(SHORT time) override
    {
        Log("ShowWaitSign", time);
        return 1;
    }
    BOOL PlayBookSound(const char* book, DWORD id, WORD flags, UINT repeat, BOOL noWait) override
    {
        Log("PlayBookSound", book, id, flags, repeat, noWait);
        // A test sets playSucceeds to FALSE to take the failure path; the line is logged in both
        // cases.
        return playSucceeds;
    }
    BOOL StopSound(int mode, BOOL keepNotify) override
    {
        Log("StopSound", mode, keepNotify);
        return TRUE;
    }
    // Set by the test alone: PlayBookSound and StopSound do not change it.
    BOOL IsSoundPlaying(int) override { return soundPlaying; }

    // The calls since the last Take, one line each.
    std::vector<std::string> Take()
    {
        std::vector<std::string> out;
        out.swap(calls);
        return out;
    }

    // The current pointers below start at these members, so the object must stay in place while
    // code under test holds them.
    SRenderFont font;
    SRenderPen pen;
    SRenderBrush brush;
    SRenderBrush backBrush;
    SRenderFont* currentFont = &font;
    SRenderPen* currentPen = &pen;
    SRenderBrush* currentBrush = &brush;
    SRenderBrush* currentBackBrush = &backBrush;
    gfx::Region* clip = nullptr;
    BOOL playSucceeds = TRUE;
    BOOL soundPlaying = FALSE;
    std::vector<std::string> calls;

private:
    // Marks a single argument of Log to be written in hex, without prefix or padding: 0x00FFFFFF
    // becomes "ffffff".
    struct Hex {
        explicit Hex(DWORD v) : value(v) {}
        DWORD value;
    };
    // std::dec must follow, or later numbers of the same line would come out in hex too, a width
    // of 16 as "10".
    friend std::ostream& operator<<(std::ostream& out, Hex h) { return out << std::hex << h.value << std::dec; }

    template <typename T>
    static T* Swap(T*& slot, T* record)
    {
        T* previous = slot;
        slot = record;
        return previous;
    }
    template <typename... Args>
    void Log(const char* name, Args... args)
    {
        std::ostringstream line;
        line << name;
        ((line << ' ' << args), ...);
        calls.push_back(line.str());
    }
};
