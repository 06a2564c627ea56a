// Small steps the koma and button tag handlers share: finding the text box that receives new
// items, handing glyphs and komas to the screen's current container, and making plain controls.
#pragma once

#include "page/RenderScreen.h"
#include "page/RenderTagConventions.h"
#include "render/RenderContainer.h"
#include "render/RenderElement.h"
#include "render/RenderItem.h"
#include "render/RenderKomaPlot.h"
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

// The open plot of the insertion text box that holds a picture, or null. It takes nothing but
// its picture: the characters that stand in for a picture that cannot be read are set as text
// beside it.
inline CRenderKoma* OpenPicturePlot(CRenderScreen& screen)
{
    CRenderBlock* block = screen.GetInsertionBlock();
    if (!block || !block->IsTextBox())
        return nullptr;
    CRenderKoma* koma = static_cast<CRenderTextBox*>(block)->m_openKoma;
    if (!koma || koma->m_komaKind != KomaKind::kPlot || static_cast<CRenderKomaPlot*>(koma)->m_textFlag)
        return nullptr;
    return koma;
}

// Hands a glyph or koma to the current container. `kept` says whether the container kept it;
// one it did not keep is still the caller's, to delete or to hand on.
inline DWORD AddPartsToContainer(CRenderScreen& screen, CRenderParts* parts, bool& kept)
{
    kept = false;
    if (!screen.m_currentContainer)
        return RenderError::kNoCurrentContainer;
    CRenderKoma* plot = OpenPicturePlot(screen);
    auto* box = plot ? static_cast<CRenderTextBox*>(screen.GetInsertionBlock()) : nullptr;
    if (box)
        box->PopOpenKoma();
    const DWORD status = screen.m_currentContainer->AddItem(parts);
    if (box)
        box->PushOpenKoma(plot);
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
