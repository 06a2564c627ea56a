// ScopedClip: a rectangular clip region set on the drawing manager for the guard's lifetime;
// the previous clip is restored and the region deleted on every path out.
#pragma once

#include "platform/graphics/GraphicsTypes.h"
#include "render/RenderDrawContext.h"

class ScopedClip {
public:
    ScopedClip(IRenderDrawContext* context, const gfx::RectF& rect) : m_context(context)
    {
        m_region = context->CreateClipRegion(rect, 0, FALSE, 0, 0, 0);
        m_previous = context->SetClipRegion(m_region);
    }
    ~ScopedClip()
    {
        m_context->SetClipRegion(m_previous);
        m_context->DeleteRegion(m_region);
    }
    ScopedClip(const ScopedClip&) = delete;
    ScopedClip& operator=(const ScopedClip&) = delete;

    gfx::Region* Region() const { return m_region; }

private:
    IRenderDrawContext* m_context;
    gfx::Region* m_region;
    gfx::Region* m_previous;
};
