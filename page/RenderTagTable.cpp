// CRenderScreen::DispatchTag: one lookup in the union of the handler families' tables.
#include "bookfile/KVFTagCodes.h"
#include "page/RenderScreen.h"
#include "page/RenderTagHandlers.h"
#include "render/RenderElement.h"
#include "render/RenderStatus.h"

#include <array>

namespace {

// One slot per tag code; the two pseudo codes of Latin words have slots after them.
constexpr size_t kSlots = 0x102;

// Tag codes count from KVF_TAG_CODE_FIRST, so the first one gets slot 0; kBeginWord gets 0x100.
// Other codes give kSlots, one past the end of the table, which callers must test before indexing.
size_t SlotOf(WORD code)
{
    if (KVFIsTagCode(code)) {
        return code - KVF_TAG_CODE_FIRST;
    }
    if (code == PseudoCode::kBeginWord || code == PseudoCode::kEndWord) {
        return 0x100u + (code - PseudoCode::kBeginWord);
    }
    return kSlots;
}

std::array<RenderTagHandler, kSlots> BuildTable()
{
    // The braces set every slot to null, which is how a code that no family lists is recognised
    // later. If two families list one code, the later family's handler stays.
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
    // Built on the first call and kept for all later ones.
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
    // A code without a handler counts as accepted, the same answer as for a null element.
    return handler != nullptr ? handler(*this, *element) : RenderStatus::kAccepted;
}
