// The stored form of a stream the engine copies into the scrapbook: its flags, its compression
// and its scramble with the scrapbook's key byte, undone by the book reader on reading.
#pragma once

#include "platform/Types.h"

#include <vector>

// The key byte the scrapbook's streams are scrambled with: the scrapbook's own, else the open
// book's, else the fixed key byte (a key base of 0 would leave the streams unreadable).
BYTE ScrapChooseKeyByte(BYTE scrapbookKeyByte, BYTE bookKeyByte);

// The byte every stored byte of a scrambled stream of storedLength bytes is combined with.
BYTE ScrapStreamKey(DWORD storedLength, BYTE keyBase);

struct ScrapEncodedStream {
    WORD flags = 0;
    std::vector<BYTE> stored;
};

// Encodes the decoded stream of a copied object of the type whose source stream had
// sourceFlags. Texts keep their flags with the scramble bit (compressed when they carry the
// compression bit) and are scrambled whole; picture and sound streams get their content type
// with the scramble bit, fonts their flags without the compression bit, and have their first
// 1024 bytes scrambled; imports are scrambled whole; every other type stays plain. An empty
// stream is never marked scrambled. FALSE when compression fails or keyBase is 0.
BOOL ScrapEncodeStream(WORD type, WORD sourceFlags, const std::vector<BYTE>& decoded, BYTE keyBase,
                       ScrapEncodedStream* out);
