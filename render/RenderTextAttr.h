// CRenderTextAttr: the reference-counted text settings of a text box in layout units, and
// SRenderEmpDotsCode, the character and font of its emphasis dots.
#pragma once

#include "platform/Types.h"

#include <string>

struct SRenderEmpDotsCode {
    static constexpr int kMaxFaceBytes = 63;

    DWORD fontObjectId = 0; // embedded font object, 0 = none
    WORD dotCode = 0;
    std::u16string faceName;
    int32_t faceNameBytes = 0;

    void Clear() { *this = SRenderEmpDotsCode(); }
    void Free()
    {
        faceName.clear();
        faceNameBytes = 0;
    }
    // Copies byteLength / 2 units of the name; a name longer than 63 bytes is ignored.
    void SetFaceName(int byteLength, const WCHAR* name);
};

class CRenderTextAttr {
public:
    // Defaults in units of the base unit in force when the record is made.
    CRenderTextAttr();
    ~CRenderTextAttr() { delete empDots; }
    CRenderTextAttr(const CRenderTextAttr&) = delete;
    CRenderTextAttr& operator=(const CRenderTextAttr&) = delete;

    void AddRef() { ++refCount; }
    // Drops one reference and deletes the record at zero.
    void Release()
    {
        if (--refCount <= 0)
            delete this;
    }

    int32_t fontSize;
    int32_t fontWidth = 0;
    SHORT fontWeight = 400;
    DWORD textColor = 0xFF000000;
    DWORD textBgColor = 0;
    int32_t wordSpace;
    int32_t letterSpace = 0;
    int32_t charSpace = 0;
    int32_t baseLineSkip;
    int32_t lineSpace;
    int32_t parIndent;
    int32_t parSkip;
    SHORT rubyAlign = 1;
    SHORT rubyOverhang = 0;
    SHORT empDotsPosition = 1;
    SHORT empLinePosition = 1; // 1: ascent side (horizontal) or right side (vertical)
    SHORT empLineMode = 16;
    int32_t lineWidth = 28800;
    DWORD lineColor = 0xFF000000;
    WORD columnCount = 1;
    int32_t columnGap = 0;
    SHORT alignment = 1;
    SRenderEmpDotsCode* empDots = nullptr;
    std::u16string faceName;
    int32_t refCount = 0;
};
