// The element list of a page as the render engine sees it: doubly linked nodes of object
// begins, tags, characters and object ends. The page composition builds and owns the list;
// render items point at the nodes they were made from.
#pragma once

#include "platform/Types.h"

struct SRenderElementNode;

struct SRenderElement {
    static constexpr WORD kObjectBegin = 1;
    static constexpr WORD kTag = 2;
    static constexpr WORD kCharacter = 3;
    static constexpr WORD kObjectEnd = 4;
    // flags
    static constexpr WORD kPending = 0x1; // not yet consumed
    static constexpr WORD kFence = 0x2;   // consumed on an earlier screen
    static constexpr WORD kRepeatNotExpanded = 0x4;

    WORD kind = 0;
    WORD code = 0;  // object type, tag code or code unit
    DWORD value = 0; // object id or stream offset
    ULONG_PTR extra = 0;
    SRenderElementNode* chainLink = nullptr;
    WORD flags = kPending | kRepeatNotExpanded;
    SRenderElementNode* node = nullptr;
    DWORD ownsParameter = 0;
};

struct SRenderElementNode {
    SRenderElement* element = nullptr;
    SRenderElementNode* next = nullptr;
    SRenderElementNode* previous = nullptr;
    SRenderElementNode* partner = nullptr; // a begin's end node, an end's begin node
    DWORD ownsElement = 0;
};
