// CRenderButtonInfo: one button of a screen, its state and the parts of its range. This file
// holds the fields the control items use.
#pragma once

#include "platform/Collections.h"
#include "platform/Types.h"

class CRenderParts;

class CRenderButtonInfo {
public:
    virtual ~CRenderButtonInfo() = default;

    int32_t m_state = 0; // 0 normal, 1 focused, 2 pressed, 3 activated
    CList<CRenderParts*, CRenderParts*> m_parts; // not owned
    DWORD m_objectId = 0;
    int32_t m_shown = 0;
    int32_t m_direction = 0;
};
