// The control items that change the drawing state of the items after them: font, colour,
// spacing, pen and emphasis changes, superscripts, buttons, drop caps, ruled lines and the
// line and word markers. Each Apply (Draw) acts on the drawing manager and on its owner.
#pragma once

#include "render/RenderItem.h"

// A control holding one value in layout units and, filled by the text box, the value it
// replaced (so that a line can be taken back).
class CRenderCtrlValue : public CRenderControl {
public:
    CRenderCtrlValue(DWORD code, ULONG_PTR source, int32_t value) : CRenderControl(code, source), m_value(value) {}

    int32_t m_value;
    int32_t m_previous = 0;
};

// Tag 0xF5CA: space before the next glyph or koma (layout only).
class CRenderCtrlSpace : public CRenderControl {
public:
    CRenderCtrlSpace(ULONG_PTR source, int32_t value) : CRenderControl(0xF5CA, source), m_value(value) {}

    int32_t m_value;
};
