// The tag interpreter's handlers. Each family of handlers lists its codes in a table of its own;
// CRenderScreen::DispatchTag looks a code up in the union of the tables (RenderTagTable.cpp).
// A code without a handler is accepted and does nothing (0x800000).
#pragma once

#include "platform/Types.h"

class CRenderScreen;
struct SRenderElement;

using RenderTagHandler = DWORD (*)(CRenderScreen& screen, SRenderElement& element);

struct SRenderTagHandlerEntry {
    WORD code;
    RenderTagHandler handler;
};

struct SRenderTagHandlerTable {
    const SRenderTagHandlerEntry* entries;
    size_t count;
};

// Text attributes and spacing (RenderTagsText.cpp).
SRenderTagHandlerTable TextTagHandlers();
// Positions, panes, ruled lines and drawing (RenderTagsPosition.cpp).
SRenderTagHandlerTable PositionTagHandlers();
// Komas, ruby, emphasis dots and glyphs (RenderTagsKoma.cpp).
SRenderTagHandlerTable KomaTagHandlers();
// Buttons, sounds, waits and line ends (RenderTagsButton.cpp).
SRenderTagHandlerTable ButtonTagHandlers();

// The handler of `code`, or null.
RenderTagHandler FindTagHandler(WORD code);
