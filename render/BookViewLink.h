// What the drawing manager needs of the reader view that owns it and of the pane windows that
// show its bitmaps. The reader window implements them; tests fake them.
#pragma once

#include "platform/Message.h"
#include "platform/Types.h"
#include "platform/graphics/Forward.h"

struct SRenderLocation;

class IEBookView {
public:
    virtual ~IEBookView() = default;
    // Display scale of the panes in units of 1/10000 (10000 = 100 %).
    virtual int GetDisplayScale() const = 0;
    // Shows the wait sign: positive time x 100 ms, negative |time| x 100 ms or until a key,
    // 0 until a key. Returns the status view's result.
    virtual int ShowWaitSign(SHORT time) = 0;
    // TRUE when a memo of the open book starts within the screen range (range[0] start,
    // range[1] end).
    virtual BOOL ScreenHasBookmark(const SRenderLocation* range) = 0;
};

class IKVFView {
public:
    virtual ~IKVFView() = default;
    // The pane shows the bitmap from now on; it does not own it.
    virtual void SetPicture(gfx::Bitmap* bitmap) = 0;
    // Invalidates the whole window, erasing the background.
    virtual void InvalidateErase() = 0;
    // The pane's window, which receives the end notice of sounds that block the page.
    virtual HWND GetSafeHwnd() const { return nullptr; }
};
