// CRenderBox, a block with margins, and CRenderTextBox, the block that lays out the text of one
// text object into lines and columns. This file holds the box's data and the measures that
// control items and range decorations read.
#pragma once

#include "render/RenderBrush.h"
#include "render/RenderContainer.h"
#include "render/RenderFont.h"
#include "render/RenderPen.h"
#include "render/RenderTextAttr.h"

class CRenderKoma;

class CRenderBox : public CRenderBlock {
public:
    using CRenderBlock::CRenderBlock;

    LONG m_headMargin = 0;
    LONG m_sideMargin = 0;
    LONG m_footMargin = 0;
};

class CRenderTextBox : public CRenderBox {
public:
    explicit CRenderTextBox(WORD direction = WritingDirection::kVertical);
    ~CRenderTextBox() override;

    // Takes one reference to the attribute record, dropping the one held.
    void SetAttr(CRenderTextAttr* attr);
    // The inline extent of the content rect: its width in horizontal, its height in vertical
    // writing.
    LONG GetLineLength();

    // The largest value, not below 0, over the box's children from the one that is or holds
    // `from` up to and including the one that is or holds `to` (or the end). The walk starts
    // at `startNode`, or at the first child when it is null.
    LONG GetMaxAscent(const CRenderItem* from, const CRenderItem* to, POSITION startNode = nullptr);
    LONG GetMaxDescent(const CRenderItem* from, const CRenderItem* to, POSITION startNode = nullptr);
    LONG GetMaxExtentBeforeAxis(const CRenderItem* from, const CRenderItem* to, POSITION startNode = nullptr);
    LONG GetMaxExtentAfterAxis(const CRenderItem* from, const CRenderItem* to, POSITION startNode = nullptr);

    CRenderTextAttr* m_attr = nullptr;
    SRatio m_loadZoom{0, 1};
    DWORD m_textObjectId = 0;
    SRenderFont m_font;
    SRenderBrush m_textBrush;
    SRenderBrush m_backBrush;
    SRenderPen m_pen;
    SHORT m_lineMode = 16;
    float m_nekaseAngle = 0;
    CRenderKoma* m_openKoma = nullptr;

private:
    template <typename Measure>
    LONG MaxOverRange(const CRenderItem* from, const CRenderItem* to, POSITION startNode, Measure measure);
};

// The text box that holds an item: the nearest enclosing block of kind 1 or 2.
CRenderTextBox* FindEnclosingTextBox(CRenderWindow* item);
