// The bitmap button of the reader and the bookshelf: Enter acts as a click for the parent, and
// the background is never erased (the bitmaps cover the button).
#pragma once

#include "platform/window/Controls.h"

class CBitmapButtonEx : public CBitmapButton {
public:
    CBitmapButtonEx() = default;
    ~CBitmapButtonEx() override;

protected:
    void OnKeyDown(UINT key, UINT repeat, UINT flags) override;
    BOOL OnEraseBkgnd(CDC* dc) override;
};
