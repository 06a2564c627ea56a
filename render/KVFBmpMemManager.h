// CKVFBmpMemManager: the drawing manager of a book view. It keeps the current font, pen,
// brushes and clip region as GDI keeps selected objects, draws glyphs, lines, shapes, frames
// and pictures into ARGB bitmaps, and hands finished page bitmaps to the panes.
#pragma once

#include "bookfile/KVFFontRegistrar.h"
#include "bookfile/StringX.h"
#include "platform/Collections.h"
#include "platform/Types.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Brush.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/FontCollection.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Matrix.h"
#include "platform/graphics/Path.h"
#include "platform/graphics/Pen.h"
#include "platform/graphics/Region.h"
#include "render/BookViewLink.h"
#include "render/RenderBrush.h"
#include "render/RenderDrawContext.h"
#include "render/RenderFont.h"
#include "render/RenderPen.h"
#include "render/SoundPlayerHolder.h"

#include <bitset>
#include <functional>
#include <memory>

class CKVFImageStream;
class CKVFImport;
class CKVFReader;
class CKVFSound;
struct SRenderLocation;

// One font cache entry: the family of a face and which of its glyphs measure as squares.
struct tagFontCacheInfo {
    BOOL Japanese = FALSE;
    std::shared_ptr<gfx::FontFamily> family;
    std::bitset<65536> squareGlyphs;
};

class CKVFBmpMemManager : public IKVFFontRegistrar, public IRenderDrawContext {
public:
    static constexpr int kPaneSlots = 8;
    static constexpr WORD kVerticalDirection = 0x41;

    explicit CKVFBmpMemManager(IEBookView* owner);
    ~CKVFBmpMemManager() override;
    CKVFBmpMemManager(const CKVFBmpMemManager&) = delete;
    CKVFBmpMemManager& operator=(const CKVFBmpMemManager&) = delete;

    // ---- fonts and glyphs
    SRenderFont* SelectFont(SRenderFont* record, BOOL forceNew) override;
    SRenderFont* SelectDefaultFont() override;
    void ReleaseFontRecord(SRenderFont* record);
    // Measures (no target) or draws one character with the current font and brush; 0 when no
    // font is current, else 1.
    int DrawGlyph(gfx::Bitmap* target, WCHAR code, gfx::RectF* rect, float angle, float* ascentOut) override;
    BOOL AddMemoryFont(const void* data, size_t length);
    // The font object part of offering a book's embedded font: once per object id, the data is
    // added unless the face already resolves in the private collection; TRUE when the face is
    // available. Without data FALSE, and the id is not recorded.
    BOOL OfferEmbeddedFont(DWORD objectId, const WCHAR* face, const void* data, size_t length);
    // Offers the font object's decoded stream under its face name (OfferEmbeddedFont).
    BOOL AddEmbeddedFont(CKVFFont* font) override;
    BOOL IsGlyphDrawable(WCHAR code, int byteLength, const WCHAR* face) override;
    // The installed family that stands in for a face (UTF-8); family receives at most 31
    // bytes and a terminator.
    static BOOL FindSubstituteFace(const char* face, char family[32], BYTE* charset);
    // TRUE on a hit. On a miss a new empty entry is added under the face and returned as the
    // pending entry; records the cache does not serve get no entry.
    BOOL LookupFontCache(const SRenderFont* record, const SRenderFont* current, tagFontCacheInfo** entry,
                         BOOL forceNew);
    void ClearFontCache();

    SRenderFont* GetCurrentFont() const override { return m_fontRecord; }
    const gfx::Font* GetFont() const { return m_font.get(); }
    const tagFontCacheInfo* GetCurrentCacheEntry() const { return m_cacheEntry; }

    // ---- pens, brushes, lines, shapes, clipping
    SRenderPen* SelectPen(SRenderPen* record) override;
    SRenderBrush* SelectBrush(SRenderBrush* record) override;
    SRenderBrush* SelectBackBrush(SRenderBrush* record) override;
    void SwapInverseBrush() override;
    void SwapBackBrush() override;
    SRenderPen* SelectDefaultPen() override;
    SRenderBrush* SelectDefaultBrush() override;
    SRenderBrush* SelectDefaultBackBrush() override;
    SRenderPen* GetPenRecord() const override { return m_penRecord; }
    SRenderBrush* GetBrushRecord() const override { return m_brushRecord; }
    SRenderBrush* GetBackBrushRecord() const override { return m_backBrushRecord; }

    void DrawLine(gfx::Bitmap* target, float x1, float y1, float x2, float y2) override;
    void FillRect(gfx::Bitmap* target, const gfx::RectF& rect, WORD direction) override;
    void DrawBrushImage(gfx::Graphics& graphics, const gfx::RectF& rect, WORD direction);
    void DrawRect(gfx::Bitmap* target, const gfx::RectF& rect, BOOL inset) override;
    void FillEllipse(gfx::Bitmap* target, float x, float y, float width, float height) override;
    void DrawEllipse(gfx::Bitmap* target, float x, float y, float width, float height, BOOL inset) override;
    BOOL DrawFrame(gfx::Bitmap* target, const gfx::RectF& rect, int shape, float a, float b, float c, UINT sideMask,
                   BOOL fill, WORD direction) override;
    BOOL DrawFrameWithPen(gfx::Bitmap* target, const gfx::RectF& rect, int shape, UINT sideMask, BOOL fill,
                          WORD direction) override;
    BOOL DrawFrameToEdge(gfx::Bitmap* target, const gfx::RectF& rect, int shape, UINT sideMask, BOOL fill,
                         WORD direction) override;
    BOOL DrawFrameAround(gfx::Bitmap* target, const gfx::RectF& rect, int shape, float left, float top, float right,
                         float bottom, BOOL fill, WORD direction) override;
    gfx::Region* CreateClipRegion(const gfx::RectF& rect, UINT cornerMask, BOOL rounded, float a, float b,
                                  float c) override;
    BOOL ExcludeRectFromRegion(gfx::Region* region, const gfx::RectF& rect) override;
    // Deleting the selected clip region also clears the selection: drawing goes on unclipped.
    void DeleteRegion(gfx::Region* region) override;
    // Selects the caller's region (null: none) and returns the one before; the manager keeps the
    // pointer, and frames drawn with a side mask exclude their sides from that region.
    gfx::Region* SetClipRegion(gfx::Region* region) override;
    gfx::Region* GetClipRegion() const override { return m_clipRegion; }
    static BOOL AddRoundedRectPath(gfx::Path* path, const gfx::RectF& rect, UINT mask, float a, float b, float c);
    static void GetTransformedBounds(gfx::RectF* out, const gfx::RectF& rect, const gfx::Matrix& matrix);

    // ---- pictures, pane bitmaps, bookmark corner, wait sign
    static std::shared_ptr<gfx::Bitmap> CreateWhiteBitmap(int width, int height);
    static std::shared_ptr<gfx::Bitmap> ClearBitmap(std::shared_ptr<gfx::Bitmap> bitmap, int width, int height);
    static std::shared_ptr<gfx::Bitmap> LoadImageFromMemory(const void* data, size_t size);
    static std::shared_ptr<gfx::Bitmap> LoadImageFile(const char* path);
    // The picture of an image stream's decoded data; null when it has none or it does not decode.
    static std::shared_ptr<gfx::Bitmap> LoadImageFromStream(CKVFImageStream* stream);
    // The picture of the image stream that the import names in another book; null when there is
    // none.
    static std::shared_ptr<gfx::Bitmap> LoadImageFromImport(CKVFImport* import);
    BOOL DrawImage(gfx::Bitmap* target, const gfx::Bitmap* image, const gfx::RectF& dest, const gfx::RectF& source,
                   BOOL invert) override;
    static std::shared_ptr<gfx::Bitmap> RotateFlipBitmap(const gfx::Bitmap* bitmap, UINT flags);
    BOOL SetPaneBitmap(gfx::Bitmap* bitmap, int slot);
    BOOL DrawBookmarkCorner(gfx::Bitmap* bitmap, BOOL left, const SRenderLocation* range) override;
    int ShowWaitSign(SHORT time) override;

    // ---- sounds (the player thread of render/WaveOutBase.h)
    // Plays the sound data, sound file or other book's sound that the sound object names, with
    // its repeat count and no-wait flag; TRUE when a sound was started.
    BOOL PlaySoundObject(CKVFSound* sound, CKVFReader* reader);
    BOOL PlaySoundFile(const char* path, UINT repeatCount, BOOL noWait);
    BOOL PlayBookSound(const char* bookPath, DWORD objectId, WORD streamFlags, UINT repeatCount, BOOL noWait) override;
    // Mode 1 leaves a sound that blocks the page alone; mode 2 stops only such a sound and then
    // returns FALSE; any other mode stops any sound.
    BOOL StopSound(int mode, BOOL keepNotify) override;
    // With mode 2, only a sound that blocks the page counts.
    BOOL IsSoundPlaying(int mode) override;
    CWaveOutBase* GetSoundPlayer() const { return m_soundPlayer.Get(); }

    // Pane windows showing this manager's bitmaps; slot 0 also receives the end notice of sounds.
    IKVFView* m_panes[kPaneSlots] = {};
    // The current font is Japanese.
    BOOL IsJapaneseFont = FALSE;
    // The flags value of the records the font cache serves.
    int32_t CacheFlags = 2;
    // Text is anti-aliased and lines and ellipses smoothed while set.
    int Antialiasing = 1;

private:
    // A drawing context on the target with the clip region; smoothed when asked and
    // Antialiasing is set.
    std::unique_ptr<gfx::Graphics> BeginDraw(gfx::Bitmap* target, bool smooth);
    void AlignTexture(const gfx::RectF& rect, WORD direction);
    void DrawArrowHead(gfx::Graphics& graphics, const gfx::Pen& pen, gfx::PointF point, float angle);
    // One outline, or the two of a double pen, drawn inset or centred on the box.
    void DrawOutline(gfx::Graphics& graphics, const gfx::RectF& box, BOOL inset,
                     const std::function<void(gfx::Graphics&, const gfx::Pen&, const gfx::RectF&)>& draw);
    std::shared_ptr<gfx::FontFamily> FindFamily(const WCHAR* face);
    // Drops the cache entry of a face, which was made with a fallback family when the face was
    // looked up before its embedded font was added.
    void ForgetCachedFace(const WCHAR* face);
    // Readies the player for a new sound: a playing sound is stopped without its end notice and
    // an open one closed.
    void QuietSoundPlayer();
    // Where the end of a sound that blocks the page is reported: the window of pane slot 0.
    HWND SoundNotifyWindow() const;

    IEBookView* m_view;
    gfx::PrivateFontCollection m_privateFonts;
    std::unique_ptr<gfx::Font> m_font;
    std::shared_ptr<gfx::FontFamily> m_family;
    gfx::StringFormat m_format;
    SRenderFont* m_fontRecord = nullptr;
    CList<DWORD, DWORD> m_embeddedFontIds;
    tagFontCacheInfo* m_cacheEntry = nullptr;
    CMap<CStringX<CStringXTraitsW>, const WCHAR*, tagFontCacheInfo*, tagFontCacheInfo*> m_fontCache;
    std::unique_ptr<gfx::Bitmap> m_scratch;

    std::unique_ptr<gfx::Pen> m_pen;
    SRenderPen* m_penRecord = nullptr;
    std::unique_ptr<gfx::Brush> m_brush;
    std::unique_ptr<gfx::Brush> m_inverseBrush;
    std::unique_ptr<gfx::Brush> m_backBrush;
    SRenderBrush* m_brushRecord = nullptr;
    SRenderBrush* m_backBrushRecord = nullptr;
    gfx::Region* m_clipRegion = nullptr;

    CSoundPlayerHolder m_soundPlayer;
};
