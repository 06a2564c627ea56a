// The spacing between two adjacent items of a line.
#pragma once

class CRenderItem;
class CRenderTextAttr;

// The gap placed between `previous` and `item`: the letter spacing between two Latin letters,
// the character spacing otherwise; 0 without an attribute record.
int GetInterCharSpace(CRenderItem* item, CRenderItem* previous, const CRenderTextAttr* attr);
