// Reading positions: the in-memory form used while pages are laid out and
// shown, and the 20-byte form kept in memo files and the bookmark history.
#pragma once

#include "platform/ByteOrder.h"
#include "platform/Types.h"

// A position by object ids: the page, the chain of objects that hold the
// position (level 1 first, zero-terminated) and the byte offset of the
// character in the decoded stream of the innermost of them. Words 5 to 9
// are layout detail that screens write.
struct SRenderLocation {
    DWORD pageId; // 0 = no location
    DWORD objectIds[3]; // level-1, level-2, level-3 object ids; 0 = none
    DWORD charOffset; // byte offset in the innermost object's decoded stream
    DWORD lineStart; // screen start along the line, in layout units / damped text scale
    DWORD crossStart; // screen start across the lines, same units
    DWORD startFlag; // flag of a screen's start
    DWORD textObjectId; // text object that holds the character
    DWORD marker; // 1 in a screen's recorded start location

    // Two locations denote the same position when page, object chain and
    // character offset agree; the rest is layout detail.
    bool SamePosition(const SRenderLocation& other) const
    {
        return pageId == other.pageId && objectIds[0] == other.objectIds[0] && objectIds[1] == other.objectIds[1] &&
               objectIds[2] == other.objectIds[2] && charOffset == other.charOffset;
    }

    // The last non-zero id of the object chain, or the page id at page level.
    DWORD InnermostObjectId() const
    {
        for (int level = 2; level >= 0; --level)
            if (objectIds[level] != 0)
                return objectIds[level];
        return pageId;
    }
};
static_assert(sizeof(SRenderLocation) == 40);

// A position by link-tag offsets inside the decoded page (and mini-page)
// streams, so that it survives as long as the page streams do.
struct SStoredLocation {
    static constexpr int kSize = 20;

    DWORD pageId; // 0 = no position
    DWORD first; // page-stream offset of the level-1 link tag, else the character offset
    DWORD second; // level-1-stream offset of the level-2 link tag, else the character offset
    DWORD third; // the character offset when both levels are present
    DWORD reserved; // always 0

    void Write(BYTE* out) const
    {
        const DWORD words[5] = {pageId, first, second, third, reserved};
        for (int i = 0; i < 5; ++i)
            for (int b = 0; b < 4; ++b)
                out[i * 4 + b] = static_cast<BYTE>(words[i] >> (8 * b));
    }

    static SStoredLocation Read(const BYTE* in)
    {
        return {LoadLE32(in), LoadLE32(in + 4), LoadLE32(in + 8), LoadLE32(in + 12), LoadLE32(in + 16)};
    }
};
static_assert(sizeof(SStoredLocation) == SStoredLocation::kSize);
