// Builds small TrueType fonts in memory for the drawing tests: every glyph is one filled
// rectangle, so a test can tell from the ink which glyph was drawn.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TestGlyph {
    char16_t code;
    // The ink rectangle in font units (1000 to the em, baseline at 0, ascender 880).
    int16_t xMin, yMin, xMax, yMax;
    uint16_t advance = 1000;
};

struct TestFontDescription {
    std::u16string family; // English family name (name ID 1, language 0x409)
    std::u16string japaneseFamily; // Japanese family name (language 0x411); may be empty
    bool japaneseCodePage = true; // OS/2 code page bit of JIS/Japan
    std::vector<TestGlyph> glyphs;
};

std::vector<uint8_t> BuildTestFont(const TestFontDescription& description);
