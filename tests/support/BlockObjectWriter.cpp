// Pieces of block and container objects for test books.
#include "tests/support/BlockObjectWriter.h"

#include "bookfile/KVFTagCodes.h"

Bytes BlockContentStream(DWORD contentId) { return TagWriter().Tag(KVF_TAG_LINK, contentId).bytes(); }

Bytes BackgroundParameter(WORD mode, DWORD imageId)
{
    Bytes b;
    AppendLE16(b, mode);
    AppendLE32(b, imageId);
    return b;
}
