// The spacing between two adjacent items of a line.
#pragma once

class CRenderItem;
class CRenderTextAttr;

// The gap placed between `previous` and `item` (komas by their facing glyphs): the letter
// spacing between two Latin letters, the character spacing otherwise, half of it next to one
// superscript or subscript; 0 next to a space, between two shifted glyphs, at a line start or
// without an attribute record.
int GetInterCharSpace(CRenderItem* item, CRenderItem* previous, const CRenderTextAttr* attr);
