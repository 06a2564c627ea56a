// CRenderException: a failure inside the render engine, carrying a RenderError code. It is
// thrown and caught by value, so no handler can leak it.
#pragma once

#include "platform/Types.h"

class CRenderException {
public:
    explicit CRenderException(DWORD code) : m_code(code) {}
    virtual ~CRenderException() = default;
    DWORD GetCode() const { return m_code; }

private:
    DWORD m_code;
};
