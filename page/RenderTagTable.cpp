// CRenderScreen::DispatchTag: one lookup in the union of the handler families' tables.
#include "page/RenderScreen.h"
#include "page/RenderTagHandlers.h"
#include "render/RenderElement.h"
#include "render/RenderStatus.h"

#include <array>

namespace {

// Tag codes run from 0xF500 to 0xF5FF; the two pseudo codes of Latin words have slots after them.
constexpr size_t kSlots = 0x102;

size_t SlotOf(WORD code)
{
    if (code >= 0xF500 && code <= 0xF5FF) {
        return code - 0xF500u;
    }
    if (code == 0x8002 || code == 0x8003) {
        return 0x100u + (code - 0x8002u);
    }
    return kSlots;
}

std::array<RenderTagHandler, kSlots> BuildTable()
{
    std::array<RenderTagHandler, kSlots> table{};
    for (SRenderTagHandlerTable family :
         {TextTagHandlers(), PositionTagHandlers(), KomaTagHandlers(), ButtonTagHandlers()}) {
        for (size_t i = 0; i < family.count; ++i) {
            size_t slot = SlotOf(family.entries[i].code);
            if (slot < kSlots) {
                table[slot] = family.entries[i].handler;
            }
        }
    }
    return table;
}

} // namespace

RenderTagHandler FindTagHandler(WORD code)
{
    static const std::array<RenderTagHandler, kSlots> table = BuildTable();
    size_t slot = SlotOf(code);
    return slot < kSlots ? table[slot] : nullptr;
}

DWORD CRenderScreen::DispatchTag(SRenderElement* element)
{
    if (element == nullptr) {
        return RenderStatus::kAccepted;
    }
    RenderTagHandler handler = FindTagHandler(element->code);
    return handler != nullptr ? handler(*this, *element) : RenderStatus::kAccepted;
}
