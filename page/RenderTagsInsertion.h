// Small steps the koma and button tag handlers share: finding the text box that receives new
// items, adding an item to the screen's current container, and making plain controls.
#pragma once

#include "page/RenderScreen.h"
#include "render/RenderContainer.h"
#include "render/RenderElement.h"
#include "render/RenderItem.h"
#include "render/RenderStatus.h"
#include "render/RenderTextBox.h"

#include <new>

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

// Hands a control to the current container, which owns it from then on, unless it answers
// that it did not take it (a text box has no use for waits or sound stops): then it is deleted
// here. Without a current container the control is deleted and 2 returned.
inline DWORD AddToContainer(CRenderScreen& screen, CRenderControl* control)
{
    if (!screen.m_currentContainer) {
        delete control;
        return RenderError::kNoCurrentContainer;
    }
    const DWORD status = screen.m_currentContainer->AddItem(control);
    if (status == RenderStatus::kNotTaken)
        delete control;
    return status;
}

// A glyph or koma that the container answered with `status` for is the container's; any other
// is the caller's to delete.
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
    auto* control = new (std::nothrow) CRenderControl(code, reinterpret_cast<ULONG_PTR>(element.node));
    if (!control)
        return RenderError::kOutOfMemory;
    return AddToContainer(screen, control);
}

inline bool IsCommitted(DWORD status) { return status == 0 || (status & RenderStatus::kLineCommitted) != 0; }

} // namespace tags
