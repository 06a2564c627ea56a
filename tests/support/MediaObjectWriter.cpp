// Media and action objects for test books.
#include "tests/support/MediaObjectWriter.h"

#include "bookfile/KVFTagCodes.h"

Bytes LocationStream(WORD kind, const std::u16string& text) { return TagWriter().Location(kind, text).bytes(); }

Bytes LocationWithObjectStream(WORD kind, const std::u16string& text, DWORD objectId)
{
    return TagWriter().LocationWithObject(kind, text, objectId).bytes();
}

ObjectWriter ImportObject(DWORD id, WORD importType, const Bytes& stream)
{
    // The type tag goes before the stream tags. The stream is written with flags 0, so its stored
    // bytes equal the given ones.
    ObjectWriter import(id, KVF_TYPE_IMPORT);
    import.Tag(KVF_TAG_IMPORT_TYPE, importType).Stream(stream);
    return import;
}

// Open and close codes advance by two per state, so state 2 opens with KVF_TAG_BUTTON_NORMAL_BEGIN
// + 4. The caller keeps state within 0 to 3.
WORD ButtonStateOpenCode(int state) { return static_cast<WORD>(KVF_TAG_BUTTON_NORMAL_BEGIN + 2 * state); }

WORD ButtonStateCloseCode(int state) { return static_cast<WORD>(KVF_TAG_BUTTON_NORMAL_END + 2 * state); }
