// CRenderHeaderFooter: the header or footer panel of a page. One panel serves every screen
// of the page, so the screens share it through a reference count.
#pragma once

#include "render/RenderContentsPanel.h"

class CRenderHeaderFooter : public CRenderContentsPanel {
public:
    explicit CRenderHeaderFooter(WORD direction = WritingDirection::kVertical);
    CRenderHeaderFooter(const CRenderHeaderFooter&) = delete;
    CRenderHeaderFooter& operator=(const CRenderHeaderFooter&) = delete;

    // A screen that shows the panel takes a reference.
    void AddRef() { ++m_refCount; }
    // Drops one reference; the panel deletes itself with its last one. A release without a
    // reference does nothing.
    void Release();

    void ComputeChildRect(CRenderBlock* child, RECT& rect) override;
    // The child is set at its candidate rect and appended, without any fitting.
    DWORD PlaceChildInRect(RECT& candidate, CRenderBlock* child) override;

    int32_t m_refCount = 0;

protected:
    ~CRenderHeaderFooter() override = default;
};
