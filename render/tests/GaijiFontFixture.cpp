// The embedded gaiji font of the tests.
#include "render/tests/GaijiFontFixture.h"

#include "bookfile/KVFObject.h"
#include "bookfile/KVFObjectAccess.h"
#include "bookfile/KVFTagCodes.h"
#include "bookfile/tests/ReaderTestBook.h"
#include "tests/support/TestFontBuilder.h"

// Builds a font file in memory with one glyph, for kGaijiCode, and wraps it in a compressed,
// scrambled font object. The font's family and the object's face tag get the same name, so the two
// agree.
ObjectWriter GaijiFontObject(DWORD id, const std::u16string& face)
{
    TestFontDescription description;
    description.family = face;
    description.glyphs = {{kGaijiCode, 100, 0, 900, 800}};
    const std::vector<uint8_t> data = BuildTestFont(description);
    ObjectWriter font(id, KVF_TYPE_FONT);
    font.CountedText(KVF_TAG_FONT_FACE, face)
        .Stream(Bytes(data.begin(), data.end()), KVF_STREAM_COMPRESSED | KVF_STREAM_SCRAMBLED, kTestKeyBase);
    return font;
}
