// The glyph item: measuring and drawing one character.
#include "render/RangeDecorations.h"
#include "render/RenderButtonInfo.h"
#include "render/RenderController.h"
#include "render/RenderDrawContext.h"
#include "render/RenderItem.h"
#include "render/RenderState.h"
#include "render/RenderTextBox.h"

#include "platform/graphics/GraphicsTypes.h"

namespace {

constexpr WCHAR kSpace = 0x0020;

bool IsPresentColour(DWORD argb) { return argb > 0x00FFFFFF; }

} // namespace

CRenderCharactor::~CRenderCharactor()
{
    if (m_button)
        m_button->RemovePart(this);
}

int CRenderCharactor::GetCentreOffset() { return (2 * m_ascent - (m_layoutRect.right - m_layoutRect.left)) / 2; }

void CRenderCharactor::Measure()
{
    IRenderDrawContext* dc = GetDrawContext();
    if (!dc)
        return;
    gfx::RectF box{0, 0, 0, 0};
    float ascent = 0;
    dc->DrawGlyph(nullptr, m_code, &box, m_angle, &ascent);
    m_layoutRect.right = m_layoutRect.left + static_cast<LONG>(box.width);
    m_layoutRect.bottom = m_layoutRect.top + static_cast<LONG>(box.height);
    SetAscent(static_cast<int>(ascent));
}

DWORD CRenderCharactor::Draw(DWORD flags)
{
    const bool measureOnly = (flags & DrawFlag::kMeasureOnly) != 0;
    if (m_button && m_active) {
        IRenderController* controller = GetReaderController();
        if (controller && controller->IsInteractive()) {
            if (measureOnly)
                return RenderStatus::kDone;
            m_button->m_shown = 1;
        }
    }
    if (measureOnly)
        return RenderStatus::kDone;

    gfx::RectF glyphRect;
    gfx::RectF cellRect;
    LayoutRectToPixels(m_layoutRect, glyphRect);
    LayoutRectToPixels(m_hitRect, cellRect);

    IRenderDrawContext* dc = GetDrawContext();
    gfx::Bitmap* target = GetDrawTarget(this);
    if (!dc || !target)
        return RenderStatus::kDone;

    bool startedHighlight = false;
    if (GetHighlightMode() <= 0 && (m_partFlags & PartFlag::kHighlightEnd)) {
        SetHighlightMode(1);
        startedHighlight = true;
    }

    float angle = 0;
    if (CRenderTextBox* box = FindEnclosingTextBox(this))
        angle = box->m_nekaseAngle;

    if (SRenderBrush* back = dc->GetBackBrushRecord(); back && IsPresentColour(back->colour)) {
        dc->SwapBackBrush();
        dc->FillRect(target, cellRect, 0);
        dc->SwapBackBrush();
    }

    if (GetHighlightMode() > 0) {
        dc->FillRect(target, cellRect, 0);
        dc->SwapInverseBrush();
        if (m_code != kSpace)
            dc->DrawGlyph(target, m_code, &glyphRect, angle, nullptr);
        dc->SwapInverseBrush();
        const bool endsHere =
            (m_partFlags & PartFlag::kHighlightOff) || ((m_partFlags & PartFlag::kHighlightEnd) && !startedHighlight);
        if (endsHere)
            SetHighlightMode(-1);
    } else if (m_code != kSpace) {
        dc->DrawGlyph(target, m_code, &glyphRect, angle, nullptr);
    }

    OpenRangesAtGlyph(this);
    FlushPendingRuby(m_hitRect);
    return DrawRangeDecorations(this, flags);
}
