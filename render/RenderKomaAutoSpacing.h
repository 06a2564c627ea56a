// CRenderKomaAutoSpacing: spreads its children evenly over a given number of character cells
// (a name set in two characters over three cells, say).
#pragma once

#include "render/RenderContainer.h"

class CRenderKomaAutoSpacing : public CRenderKoma {
public:
    explicit CRenderKomaAutoSpacing(WORD cellCount) : CRenderKoma(KomaKind::kAutoSpacing), m_cellCount(cellCount) {}

    // Takes the cell size from the text box's font and the gap from its character spacing.
    void AttachToBlock(CRenderBlock* block) override;
    int Layout() override;

    WORD m_cellCount;
    int32_t m_cellGap = 0;
    int32_t m_cellSize = 0;
};
