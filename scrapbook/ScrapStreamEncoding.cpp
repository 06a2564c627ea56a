// Stream encoding of copied objects.
#include "scrapbook/ScrapStreamEncoding.h"

#include "bookfile/KVFObject.h"
#include "bookfile/KVFObjectAccess.h"
#include "platform/ByteOrder.h"
#include "scrapbook/ScrapEngine.h"

#include <zlib.h>

#include <algorithm>

// Turns a decoded stream into the flags and bytes the scrapbook stores. ScrapEncodeStream picks
// the flags and the scramble length by object type, compresses where the flags ask for it, and
// then XORs the leading bytes with one key byte. That key comes from the final stored length, so
// compression has to come first; keyBase divides that length, so 0 is refused.
BYTE ScrapChooseKeyByte(BYTE scrapbookKeyByte, BYTE bookKeyByte)
{
    if (scrapbookKeyByte)
        return scrapbookKeyByte;
    return bookKeyByte ? bookKeyByte : SCRAP_FIXED_KEY_BYTE;
}

BYTE ScrapStreamKey(DWORD storedLength, BYTE keyBase)
{
    return BYTE((storedLength % keyBase + KVF_STREAM_KEY_CONSTANT) % 256);
}

namespace {

constexpr WORD kFlagMask = 0x0FFF;

BOOL Compress(const std::vector<BYTE>& decoded, std::vector<BYTE>* stored)
{
    uLongf room = compressBound(uLong(decoded.size()));
    stored->assign(4 + room, 0);
    StoreLE32(stored->data(), DWORD(decoded.size()));
    if (compress(stored->data() + 4, &room, decoded.data(), uLong(decoded.size())) != Z_OK)
        return FALSE;
    // compress has set room to the length it really used; without this cut the unused tail would
    // be stored too and would change the key.
    stored->resize(4 + room);
    return TRUE;
}

} // namespace

BOOL ScrapEncodeStream(WORD type, WORD sourceFlags, const std::vector<BYTE>& decoded, BYTE keyBase,
                       ScrapEncodedStream* out)
{
    if (keyBase == 0)
        return FALSE;
    out->stored = decoded;
    size_t scrambled = 0;
    switch (type) {
    case KVF_TYPE_TEXT:
    case KVF_TYPE_SIMPLE_TEXT:
        out->flags = WORD((sourceFlags | KVF_STREAM_SCRAMBLED) & kFlagMask);
        if ((out->flags & KVF_STREAM_COMPRESSED) && !Compress(decoded, &out->stored))
            return FALSE;
        scrambled = out->stored.size();
        break;
    case KVF_TYPE_IMAGE_STREAM:
    case KVF_TYPE_SOUND_DATA:
    case KVF_TYPE_IMPORT:
        // stored holds the decoded bytes uncompressed, so the compression bit of the source must
        // not survive.
        out->flags = WORD(((sourceFlags & 0xFF) | KVF_STREAM_SCRAMBLED) & kFlagMask);
        scrambled = type == KVF_TYPE_IMPORT ? out->stored.size()
                                            : std::min<size_t>(out->stored.size(), KVF_SCRAMBLE_HEAD_LENGTH);
        break;
    case KVF_TYPE_FONT:
        out->flags = WORD(sourceFlags & ~KVF_STREAM_COMPRESSED & kFlagMask);
        if (out->flags & KVF_STREAM_SCRAMBLED)
            scrambled = std::min<size_t>(out->stored.size(), KVF_SCRAMBLE_HEAD_LENGTH);
        break;
    default:
        out->flags = WORD(sourceFlags & 0xFF);
        break;
    }
    // A compressed text is not empty here even when decoded is, since its 4-byte length prefix
    // counts.
    if (out->stored.empty())
        out->flags &= WORD(~KVF_STREAM_SCRAMBLED);
    const BYTE key = ScrapStreamKey(DWORD(out->stored.size()), keyBase);
    for (size_t i = 0; i < scrambled; ++i)
        out->stored[i] ^= key;
    return TRUE;
}
