// CKVFView: the base window of every reader pane. It gives the pane its window class, a back
// bitmap of its client size, a text font scaled by the view's zoom, the panel mask the pane
// contributes to the control panel, and the text and rounded-rectangle drawing the panes compose
// their pictures with. Also the line-start rule of pane text and the bits of a bitmap resource.
#pragma once

#include "page/EBookViewServices.h"
#include "platform/Resource.h"
#include "platform/Types.h"
#include "platform/graphics/Forward.h"
#include "platform/graphics/GraphicsTypes.h"
#include "platform/window/Wnd.h"

#include <memory>

// Flags of the text drawing calls.
inline constexpr UINT KVFTEXT_CENTER = 0x2;
inline constexpr UINT KVFTEXT_FAR = 0x3;
inline constexpr UINT KVFTEXT_VCENTER = 0x20;
inline constexpr UINT KVFTEXT_VFAR = 0x30;
inline constexpr UINT KVFTEXT_ELLIPSIS = 0x80;
inline constexpr UINT KVFTEXT_NO_ANTIALIAS = 0x100;
inline constexpr UINT KVFTEXT_ANTIALIAS = 0x200;

class CKVFView : public CWnd {
public:
    static constexpr LPCWSTR kClassName = u"KVFViewClass";
    static constexpr float kBaseFontPixels = 16;
    static constexpr int kMaxCharsPerLine = 32;

    CKVFView();
    ~CKVFView() override;

    // Takes the view and its zoom, makes the back bitmap of the rectangle's size, re-creates the
    // font at 16 x zoom / 10000 pixels and creates the window as a child of the view's window.
    virtual BOOL Create(LPCWSTR windowName, DWORD style, const RECT& rect, IEBookViewServices* view, UINT id);
    // The pane recomposes its back bitmap when it next paints.
    virtual void RequestRedraw();

    void SetPanelMask(DWORD mask);
    DWORD GetPanelMask() const { return m_panelMask; }
    int GetZoom() const { return m_zoom; }
    IEBookViewServices* GetView() const { return m_pView; }
    gfx::Bitmap* GetBackBitmap() const { return m_backBitmap.get(); }
    const gfx::Font* GetFont() const { return m_font.get(); }

    // A negative length stands for a text ended by a null unit.
    BOOL DrawTextInRect(gfx::Bitmap* target, const WCHAR* text, int length, const RECT* rect, gfx::ARGB colour,
                        UINT flags);
    // Lines of at most charsPerLine full-width cells (1 to 32), broken at line feeds and never
    // before a character that must not begin a line when one or two units back avoid it.
    BOOL DrawWrappedText(gfx::Bitmap* target, const WCHAR* text, int length, int charsPerLine, int maxLines,
                         const gfx::PointF* origin, float letterSpacing, float lineSpacing, gfx::ARGB colour,
                         UINT flags);
    void DrawRoundRect(gfx::Bitmap* target, const gfx::Pen* pen, const gfx::Brush* brush, const gfx::RectF& rect,
                       float radiusX, float radiusY);
    // A line feed opens a line and takes its first cell.
    static int CountWrappedLines(const WCHAR* text, int length, int charsPerLine);

protected:
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    void OnSize(UINT type, int cx, int cy) override;
    BOOL OnEraseBkgnd(CDC* dc) override;

    DWORD m_reserved = 0;
    BOOL m_bNeedRender = TRUE;
    int m_zoom = 10000;
    IEBookViewServices* m_pView = nullptr;
    DWORD m_panelMask = 0;
    std::unique_ptr<gfx::Bitmap> m_backBitmap;
    std::unique_ptr<gfx::Font> m_font;
    gfx::Status m_fontStatus = gfx::Status::Ok;

    // Replaces the pane font by one of its family at the size (regular style, pixel unit).
    void CreateFont(float pixels);

private:
    static void RegisterWindowClass();
    // Anti-aliased when the view's setting is on and the flags do not refuse it, or the flags ask.
    gfx::TextRenderingHint TextHint(UINT flags) const;
};

// TRUE when a line must not break between prev and next: next must not begin a line or prev
// must not end one.
BOOL IsNoLineStartChar(WCHAR prev, WCHAR next);

// Where the pixel bits of a DIB start, counted from its header: the header, then the colour
// masks of a bit-field bitmap or the colour table of one of 8 bits or fewer.
size_t DibBitsOffset(const BITMAPINFOHEADER& header);
// The pixel bits of the program's bitmap resource id, its header in *header; null (and *header
// null) when there is no such bitmap or its bits would lie outside it.
LPVOID LoadDibResource(UINT id, BITMAPINFOHEADER** header);
