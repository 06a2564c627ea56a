// The komas whose inside differs from the plain group: the word koma (a run of Latin letters
// kept together), the box koma (a framed group) and the yokomoji (a horizontal run set across
// a vertical line).
#pragma once

#include "render/RenderContainer.h"
#include "render/RenderFont.h"

class CRenderKomaWord : public CRenderKoma {
public:
    CRenderKomaWord() : CRenderKoma(KomaKind::kWord) {}
};

class CRenderKomaBox : public CRenderKoma {
public:
    // `style` is the pen style of the frame (0x30 double).
    explicit CRenderKomaBox(WORD style) : CRenderKoma(KomaKind::kBox), m_frameStyle(style) {}
    CRenderKomaBox(const CRenderKomaBox& other);

    DWORD Draw(DWORD flags) override;
    int GetAxisOffset() override;
    void AttachToBlock(CRenderBlock* block) override;
    int Layout() override;
    CRenderKoma* Clone() override;

    // The distance from the frame's outer edge to the content on every side.
    int GetPad() const;

    int32_t m_frameWidth = 0;
    WORD m_frameStyle;
};

class CRenderKomaYokomoji : public CRenderKoma {
public:
    CRenderKomaYokomoji() : CRenderKoma(KomaKind::kYokomoji) {}
    CRenderKomaYokomoji(const CRenderKomaYokomoji& other);
    // The run's font is no longer current in the drawing manager.
    ~CRenderKomaYokomoji() override;

    DWORD Draw(DWORD flags) override;
    void SetHitRect(const RECT& rect) override;
    int GetAxisOffset() override;
    int GetExtentBeforeAxis() override;
    int GetExtentAfterAxis() override;
    DWORD AddItem(CRenderItem* item) override;
    int Layout() override;
    CRenderKoma* Clone() override;

    // Selects a horizontal copy of the current font for the run, remembering the one before.
    void BeginRun();
    // Selects the font that was current before the run again.
    void EndRun();
    // Whether the laid-out run is wider than its room even squeezed as far as it may be: it is
    // then set upright instead, one glyph after the other in the vertical line. A run with no
    // room known (no block to measure) is never too long.
    bool IsTooLong() const
    {
        return m_availableLength > 0 && m_layoutRect.right - m_layoutRect.left > m_availableLength;
    }

    int32_t m_runLength = 0;
    SRenderFont m_font;
    SRenderFont* m_previousFont = nullptr;

private:
    // Scales the run down to the available length; false when there is no room to scale to or
    // the glyphs would be squeezed below half their size.
    bool Squeeze();
};
