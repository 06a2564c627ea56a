// Temporary selections on a drawing context, undone when their scope ends on every path: a probe
// font, a pen or brush on the stack, a clip set aside. The record selected before is selected
// again; when that fails (a font record whose size or face has changed, memory running out), the
// default is selected, so that the context never keeps a record that has gone with its scope.
#pragma once

#include "render/RenderDrawContext.h"

class CScopedFont {
public:
    CScopedFont(IRenderDrawContext& dc, SRenderFont* record, BOOL forceNew)
        : m_dc(dc),
          m_previous(dc.GetCurrentFont()),
          m_selected(dc.SelectFont(record, forceNew) != nullptr)
    {}
    ~CScopedFont()
    {
        if (!m_selected)
            return;
        try {
            if (!m_previous || !m_dc.SelectFont(m_previous, TRUE))
                m_dc.SelectDefaultFont();
        } catch (...) {
            try {
                m_dc.SelectDefaultFont();
            } catch (...) {
            }
        }
    }
    CScopedFont(const CScopedFont&) = delete;
    CScopedFont& operator=(const CScopedFont&) = delete;
    // Whether the record was selected; when not, nothing changed and nothing is restored.
    bool Selected() const { return m_selected; }

private:
    IRenderDrawContext& m_dc;
    SRenderFont* m_previous;
    bool m_selected;
};

class CScopedBrush {
public:
    CScopedBrush(IRenderDrawContext& dc, SRenderBrush* record) : m_dc(dc), m_previous(dc.SelectBrush(record)) {}
    ~CScopedBrush()
    {
        try {
            m_dc.SelectBrush(m_previous);
        } catch (...) {
            try {
                m_dc.SelectDefaultBrush();
            } catch (...) {
            }
        }
    }
    CScopedBrush(const CScopedBrush&) = delete;
    CScopedBrush& operator=(const CScopedBrush&) = delete;

private:
    IRenderDrawContext& m_dc;
    SRenderBrush* m_previous;
};

class CScopedPen {
public:
    CScopedPen(IRenderDrawContext& dc, SRenderPen* record) : m_dc(dc), m_previous(dc.SelectPen(record)) {}
    ~CScopedPen()
    {
        try {
            m_dc.SelectPen(m_previous);
        } catch (...) {
            try {
                m_dc.SelectDefaultPen();
            } catch (...) {
            }
        }
    }
    CScopedPen(const CScopedPen&) = delete;
    CScopedPen& operator=(const CScopedPen&) = delete;

private:
    IRenderDrawContext& m_dc;
    SRenderPen* m_previous;
};

// The clip region of the context for a scope (null: none); the region before comes back after.
class CScopedClip {
public:
    CScopedClip(IRenderDrawContext& dc, gfx::Region* region) : m_dc(dc), m_previous(dc.SetClipRegion(region)) {}
    ~CScopedClip() { m_dc.SetClipRegion(m_previous); }
    CScopedClip(const CScopedClip&) = delete;
    CScopedClip& operator=(const CScopedClip&) = delete;

private:
    IRenderDrawContext& m_dc;
    gfx::Region* m_previous;
};
