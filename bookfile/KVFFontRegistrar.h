// What a book hands its embedded fonts to: the drawing manager implements it, so that the book
// reader does not depend on the render engine.
#pragma once

#include "platform/Types.h"

class CKVFFont;

class IKVFFontRegistrar {
public:
    virtual ~IKVFFontRegistrar() = default;

    // Offers the font's data, once per font object id; TRUE when its face is available.
    virtual BOOL AddEmbeddedFont(CKVFFont* font) = 0;
};
