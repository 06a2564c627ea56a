// PartHighlight: the highlight of a selection or search hit around the drawing of one part. A
// part flagged as a highlight end switches the highlight on when it is off; afterwards the
// highlight goes off at a part flagged to end it, or at a highlight end that did not start it.
#pragma once

#include "render/RenderItem.h"
#include "render/RenderState.h"

class PartHighlight {
public:
    explicit PartHighlight(const CRenderParts& part) : m_flags(part.m_partFlags)
    {
        if (GetHighlightMode() <= 0 && (m_flags & PartFlag::kHighlightEnd)) {
            SetHighlightMode(1);
            m_started = true;
        }
    }
    ~PartHighlight()
    {
        if ((m_flags & PartFlag::kHighlightOff) || ((m_flags & PartFlag::kHighlightEnd) && !m_started))
            SetHighlightMode(-1);
    }
    PartHighlight(const PartHighlight&) = delete;
    PartHighlight& operator=(const PartHighlight&) = delete;

    static bool IsOn() { return GetHighlightMode() > 0; }

private:
    DWORD m_flags;
    bool m_started = false;
};
