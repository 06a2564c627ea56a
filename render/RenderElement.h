// The elements of a page's element list: object begins, tags, characters and object ends in
// reading order, one node each in a doubly linked list. The paginator builds the list; screens,
// text boxes and the tag handlers read and re-mark it while a page is laid out.
#pragma once

#include "bookfile/KVFTagCodes.h"
#include "platform/Types.h"

struct SRenderElementNode;

// Element kinds.
enum : WORD {
    RENDER_ELEMENT_BEGIN = 1,
    RENDER_ELEMENT_TAG = 2,
    RENDER_ELEMENT_CHARACTER = 3,
    RENDER_ELEMENT_END = 4,
};

// Element flags.
enum : WORD {
    RENDER_ELEMENT_PENDING = 0x1, // not yet consumed
    RENDER_ELEMENT_FENCE = 0x2, // consumed on an earlier screen
    RENDER_ELEMENT_UNEXPANDED = 0x4, // a repeat (KVF_TAG_FILL_REPEAT) not yet expanded
    RENDER_ELEMENT_UPRIGHT = 0x8, // a yokomoji begin whose run is too long: set upright
    RENDER_ELEMENT_NEW = RENDER_ELEMENT_PENDING | RENDER_ELEMENT_UNEXPANDED,
};

// Roles of object begins: the header and footer of a page, the members of a block-list chain.
enum : DWORD {
    RENDER_ROLE_ORDINARY = 0,
    RENDER_ROLE_ODD_HEADER = 1,
    RENDER_ROLE_ODD_FOOTER = 2,
    RENDER_ROLE_EVEN_HEADER = 3,
    RENDER_ROLE_EVEN_FOOTER = 4,
    RENDER_ROLE_CHAIN_FIRST = 1,
    RENDER_ROLE_CHAIN_MIDDLE = 2,
    RENDER_ROLE_CHAIN_LAST = 3,
    RENDER_ROLE_CANVAS_WITH_END = 1, // a canvas whose end tag KVF_TAG_VIEW_POINT follows in the list
};

struct SRenderElement {
    WORD kind = 0;
    // Begin and end: object type (a simple text is listed as a text); tag: its code; character:
    // the UTF-16 unit.
    WORD code = 0;
    // Begin and end: object id; tag and character: offset in the decoded stream.
    DWORD value = 0;
    // Begin: role; tag: the parameter, its value when it has at most 4 bytes, else a pointer to
    // the parameter bytes or the decoded record.
    uintptr_t extra = 0;
    // Block-list begin: the begin node of the next member of its chain.
    SRenderElementNode* chainLink = nullptr;
    WORD flags = RENDER_ELEMENT_NEW;
    // The pagination loop's count of how often it processed the element since `passRound` began.
    WORD passes = 0;
    DWORD passRound = 0;
    // The element's own node, set just before the element is processed.
    SRenderElementNode* node = nullptr;
    // The parameter is a heap block that freeing the element frees.
    DWORD ownsParameter = 0;

    void* GetParam() const { return reinterpret_cast<void*>(extra); }
    bool IsTag(WORD tagCode) const { return kind == RENDER_ELEMENT_TAG && code == tagCode; }
};

struct SRenderElementNode {
    SRenderElement* element = nullptr; // null only in a fresh, empty head node
    SRenderElementNode* next = nullptr;
    SRenderElementNode* previous = nullptr;
    // A begin's end node, an end's begin node.
    SRenderElementNode* partner = nullptr;
    DWORD ownsElement = 1;
};
