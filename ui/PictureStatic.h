// A static that paints a picture from its top-left corner: the window layer's static control
// draws no bitmaps, so the splash and the About box's icon paint their own.
#pragma once

#include "platform/window/Controls.h"

namespace gfx {
class Bitmap;
}

class CPictureStatic : public CStatic {
public:
    CPictureStatic() = default;
    explicit CPictureStatic(gfx::Bitmap* picture) : m_picture(picture) {}
    ~CPictureStatic() override { DestroyWindow(); }

    // Not owned; null paints nothing.
    void SetPicture(gfx::Bitmap* picture);

protected:
    void OnPaint() override;

private:
    gfx::Bitmap* m_picture = nullptr;
};
