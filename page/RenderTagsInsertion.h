// Small steps the koma and button tag handlers share: finding the text box that receives new
// items, handing glyphs and komas to the screen's current container, and making plain controls.
#pragma once

#include "page/RenderScreen.h"
#include "page/RenderTagConventions.h"
#include "render/RenderContainer.h"
#include "render/RenderElement.h"
#include "render/RenderItem.h"
#include "render/RenderStatus.h"
#include "render/RenderTextBox.h"


namespace tags {

// The insertion text box, or the status of a handler that needs one: 2 without an insertion
// block, 0x800000 (nothing to do) when the insertion block is not a text box.
struct STextBoxLookup {
    CRenderTextBox* box = nullptr;
    DWORD status = RenderError::kNoCurrentContainer;
};

inline STextBoxLookup FindInsertionTextBox(CRenderScreen& screen)
{
    STextBoxLookup lookup;
    CRenderBlock* block = screen.GetInsertionBlock();
    if (!block)
        return lookup;
    if (!block->IsTextBox()) {
        lookup.status = RenderStatus::kAccepted;
        return lookup;
    }
    lookup.box = static_cast<CRenderTextBox*>(block);
    lookup.status = RenderStatus::kDone;
    return lookup;
}

// Hands a glyph or koma to the current container. `kept` says whether the container kept it;
// one it did not keep is still the caller's, to delete or to hand on.
inline DWORD AddPartsToContainer(CRenderScreen& screen, CRenderParts* parts, bool& kept)
{
    if (!screen.m_currentContainer) {
        kept = false;
        return RenderError::kNoCurrentContainer;
    }
    const DWORD status = screen.m_currentContainer->AddItem(parts);
    kept = RenderStatus::IsItemKept(status);
    return status;
}

// A control without a class of its own: its source is the element's node, which the text box
// reads to open and close komas and to know where a line resumes.
inline DWORD AddPlainControl(CRenderScreen& screen, const SRenderElement& element, DWORD code)
{
    auto* control = NewTagItem<CRenderControl>(code, reinterpret_cast<ULONG_PTR>(element.node));
    if (!control)
        return RenderError::kOutOfMemory;
    return AddTagItem(screen, control);
}

inline bool IsCommitted(DWORD status) { return status == 0 || (status & RenderStatus::kLineCommitted) != 0; }

} // namespace tags
