// The plot koma, which carries an inline picture or picture button sized to the line and
// aligned to the text cell, and the plot-text koma, which carries a small inline text box with
// lines of its own.
#pragma once

#include "render/RenderBrush.h"
#include "render/RenderContainer.h"
#include "render/RenderFont.h"
#include "render/RenderPen.h"

class CRenderTextBox;

class CRenderKomaPlot : public CRenderKoma {
public:
    CRenderKomaPlot() : CRenderKoma(KomaKind::kPlot) {}
    // The settings of another plot: alignment, limits and font cell; no content.
    CRenderKomaPlot(const CRenderKomaPlot& other);

    DWORD Draw(DWORD flags) override;
    int GetAxisOffset() override;
    int GetExtentBeforeAxis() override;
    int GetExtentAfterAxis() override;
    int GetAscent() override;
    int GetDescent() override;
    CRenderWindow* HitTest(POINT point, int mode) override { return CRenderWindow::HitTest(point, mode); }
    // Takes an image or button box, turned in vertical writing and sized to the line within the
    // limits; anything else is deleted.
    DWORD AddItem(CRenderItem* item) override;
    int Layout() override;
    CRenderKoma* Clone() override;
    // A plot-text koma taken out of a line has its inner text read again; nothing for a picture.
    void RemarkContent();

    // Picture alignments against the text cell.
    enum : WORD { kAlignTop = 1, kAlignMiddle = 2, kAlignLeft = 3, kAlignBottom = 4 };

    RECT m_fontCell{0, 0, 0, 0};
    WORD m_alignment = 0;
    int32_t m_maxWidth = 0; // along the line
    int32_t m_maxHeight = 0; // across the line
    int32_t m_textFlag = 0;

protected:
    // The text cell of the drawing manager's current font, and the ascent by the alignment.
    void SetFontCell();
};

class CRenderKomaPlotText : public CRenderKomaPlot {
public:
    CRenderKomaPlotText() { m_textFlag = 1; }
    // The plot's settings and a link to the other's inner box, which stays the other's.
    CRenderKomaPlotText(const CRenderKomaPlotText& other);
    // An inner box never laid out into the children is deleted here.
    ~CRenderKomaPlotText() override;

    // Draws the inner box and puts the drawing manager's records back as they were.
    DWORD Draw(DWORD flags) override;
    // The first item is the inner text box; later items go into it, their statuses mapped for
    // the outer text box.
    DWORD AddItem(CRenderItem* item) override;
    int Layout() override;
    CRenderKoma* Clone() override;
    CRenderCharactor* GetFirstGlyph() override;
    CRenderCharactor* GetLastGlyph() override;

    // Remember and select again the drawing manager's font, pen, brush and back brush, so the
    // inner text's attribute changes do not leak out.
    void SaveDrawState();
    void RestoreDrawState();

    CRenderTextBox* m_innerBox = nullptr;
    SRenderFont m_drawFont;
    DWORD m_penColour = 0;
    float m_penWidth = 0;
    int32_t m_penStyle = 0;
    SRenderBrush m_drawBrush;
    SRenderBrush m_drawBackBrush;
    SRenderFont* m_savedFont = nullptr;
    SRenderPen* m_savedPen = nullptr;
    SRenderBrush* m_savedBrush = nullptr;
    SRenderBrush* m_savedBackBrush = nullptr;

private:
    bool m_ownsInnerBox = false;
};

// The status an inner text box's add answers, as the outer text box reads it.
DWORD MapPlotTextStatus(DWORD inner);
