// Decorations that span a range of glyphs: the emphasis line and the focus box of a button
// range. The range ends are part flags; the open range travels in the render state from one
// glyph to the next while a screen is drawn, and each piece ends at a line end.
#pragma once

#include "platform/Types.h"

class CRenderCharactor;
class CRenderItem;
class CRenderParts;

// Opens the ranges that start at a glyph being drawn (emphasis line, button range).
void OpenRangesAtGlyph(CRenderParts* part);
// The per-part check after a glyph or a container is drawn; returns 0.
DWORD DrawRangeDecorations(CRenderParts* part, DWORD flags);
// One piece of emphasis line from start to end.
void DrawEmphasisLine(CRenderParts* end, CRenderParts* start);
// One piece of focus box from start to end, grown by half the pen width with inflate.
void DrawRangeBox(CRenderParts* end, CRenderParts* start, bool inflate);
void MarkLineFirstGlyph(CRenderItem* item);
void MarkLineLastGlyph(CRenderItem* item);
// The glyph's line axis (vertical writing) and baseline (horizontal writing), layout units.
LONG GetLineAxisX(CRenderParts* glyph);
LONG GetLineBaselineY(CRenderParts* glyph);
