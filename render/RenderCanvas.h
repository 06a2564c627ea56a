// CRenderCanvas, the drawing surface of a canvas object: drawing items drawn with its own pen
// and fill, blocks set at absolute positions and the canvas's timed controls.
#pragma once

#include "platform/graphics/Forward.h"
#include "render/RenderContentsPanel.h"

#include <memory>

class CKVFObject;
class CRenderCtrlMoveObj;

namespace CanvasMode {
inline constexpr WORD kPersistent = 0x1;
inline constexpr WORD kFirstReadingOnly = 0x2;
inline constexpr WORD kWaitTimeOut = 0x10;
// The screen's show-order options apply.
inline constexpr WORD kFromScreen = 0xFFFF;
} // namespace CanvasMode

// How far a canvas of natural size (width, height) moves so that a button with `bounds` (relative
// to the canvas's origin) comes into view. Each axis is tested on its own: the leading edge
// first, else the trailing edge.
POINT ComputeKeepRectShift(const RECT& bounds, LONG width, LONG height);

class CRenderCanvas : public CRenderContentsPanel {
public:
    explicit CRenderCanvas(WORD direction = WritingDirection::kHorizontal);

    DWORD Draw(DWORD flags) override;
    // The canvas itself when the point is in its hit rect; children are not tested.
    CRenderWindow* HitTest(POINT point, int mode) override;
    // A canvas's content is its whole layout rect.
    void GetContentRect(RECT& rect) override { rect = m_layoutRect; }
    void GetFreeRect(RECT& rect) override;
    void UpdateFreeRegionForFloats() override {}
    DWORD AddWindowItem(CRenderWindow* item) override;
    DWORD AddControlItem(CRenderControl* control) override;
    DWORD PlaceTextBlock(CRenderBlock* child) override;
    DWORD PlaceBoxBlock(CRenderBlock* child) override;
    void ComputeChildRect(CRenderBlock* child, RECT& rect) override;
    // The child is set at its candidate rect and appended, without any fitting.
    DWORD PlaceChildInRect(RECT& candidate, CRenderBlock* child) override;
    // The placement without fitting, for every block that sets its children where they ask.
    static DWORD SetChildAtCandidate(CRenderBlock* parent, const RECT& candidate, CRenderBlock* child);

    // Sets a drawing between the previous insertion point and the point its tag gives (its
    // layout rect's right and bottom, in the writing direction's terms); the point becomes the
    // new insertion point.
    virtual DWORD PlaceDrawing(CRenderDrawing* drawing);

    BOOL LoadCanvas(const CKVFObject* object, SRatio zoom, const RECT* parentRect);
    // The child's rule and laid-out size as the canvas's own rule sets them.
    void AdaptChildRule(CRenderBlock* child);
    // The mode word, with the screen's show-order options in place of kFromScreen.
    WORD GetMode() const;
    // The pen as the drawing manager takes it: its width in device units.
    float GetDevicePenWidth() const;

    DWORD m_penColour = 0x00FFFFFF;
    float m_penWidth = 0; // layout units
    SHORT m_penStyle = 16;
    DWORD m_fillColour = 0x00FFFFFF; // no fill
    SHORT m_fillKind = 1;
    std::shared_ptr<gfx::Bitmap> m_fillTexture;
    SRatio m_canvasZoom{0, 1};
    CRenderCtrlMoveObj* m_pendingMove = nullptr; // not owned
    BOOL m_fullSize = FALSE;
    WORD m_mode = 2;

private:
    POINT InsertionPoint() const;
    // Whether a pending move-object control waits for the block or pop-up that comes next.
    bool TakesNextObject();
    // Whether the controls of a canvas that shows only on a first reading are dropped now.
    bool DropsTimedControls() const;
    DWORD TakeTimedControl(CRenderControl* control, int32_t* persistent);
    void ScrollToFocusedButton();
};
