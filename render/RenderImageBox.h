// CRenderImageBox: the block that shows one picture of the book scaled into its inner rect,
// turned or mirrored by its image flags; a picture that failed to load draws a one-pixel
// outline in its place.
#pragma once

#include "render/RenderTextBox.h"

class CKVFImage;
struct SRenderImage;

class CRenderImageBox : public CRenderBox {
public:
    CRenderImageBox() : CRenderImageBox(BlockKind::kImageBox) {}
    explicit CRenderImageBox(WORD blockKind);
    ~CRenderImageBox() override;

    DWORD Draw(DWORD flags) override;
    void ReleaseContent() override;
    // The plain hit-rect test: the box answers for itself.
    CRenderWindow* HitTest(POINT point, int mode) override { return CRenderWindow::HitTest(point, mode); }
    // The inner rect.
    void GetOwnClipRect(RECT& rect) override;

    // Loads the block and the picture; always 1: a picture that fails to load leaves an empty
    // box that draws the outline.
    virtual BOOL LoadImage(const CKVFObject* block, const CKVFImage* image, SRatio textScale, const RECT* parentRect);
    virtual void SetImageFlags(UINT flags);

    UINT m_imageFlags = 0;
    SRenderImage* m_image = nullptr; // owned by the image box; a view in a button box

protected:
    // Loads the block for a picture: rule codes other than 0x22 and 0x44 become 0x44.
    BOOL LoadPictureBlock(const CKVFObject* block, SRatio textScale, const RECT* parentRect);
    // The picture or the outline, without the block passes; false when there is no target or
    // the source rect is empty (the frame pass is then left out too).
    bool DrawContent();
    // The factor from natural picture pixels to device pixels.
    float GetDeviceScale();
};
