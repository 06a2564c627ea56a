// What every tag handler does the same way: read its parameter from the element, turn book
// lengths and text metrics into layout units, turn book colours into ARGB, make its item without
// throwing and hand it to the screen's current container.
//
// A parameter of at most 4 bytes is held in the element itself (a 16-bit one in the low half);
// a longer one is a pointer to its bytes or to its decoded record.
#pragma once

#include "page/RenderScreen.h"
#include "platform/Types.h"
#include "render/Ratio.h"
#include "render/RenderElement.h"
#include "render/RenderStatus.h"

#include <new>
#include <utility>

// The 16-bit parameter, signed (lengths) or unsigned (modes, counts, angles).
inline SHORT TagParamSigned(const SRenderElement& element) { return static_cast<SHORT>(element.extra & 0xFFFF); }
inline WORD TagParamUnsigned(const SRenderElement& element) { return static_cast<WORD>(element.extra & 0xFFFF); }
// The 32-bit parameter (colours, object ids, pairs).
inline DWORD TagParam32(const SRenderElement& element) { return static_cast<DWORD>(element.extra & 0xFFFFFFFFu); }
// The bytes of a parameter longer than 4 bytes, or null when the tag has none.
inline const BYTE* TagParamBytes(const SRenderElement& element) { return static_cast<const BYTE*>(element.GetParam()); }

// A 32-bit pair: x (or width) in the low half, y (or height) in the high half, both unsigned.
struct STagPair {
    int x;
    int y;
};
inline STagPair TagParamPair(const SRenderElement& element)
{
    const DWORD value = TagParam32(element);
    return {static_cast<int>(value & 0xFFFF), static_cast<int>(value >> 16)};
}

// A book colour held in the parameter, as ARGB (drawn only when HasColour).
DWORD TagParamColour(const SRenderElement& element);
// A book colour read from a parameter record at `bytes`, as ARGB.
DWORD TagRecordColour(const BYTE* bytes);

// A 16-bit angle in tenths of a degree.
inline float TagAngle(WORD value) { return static_cast<float>(value) * 0.1f; }

// A book length in layout units: MulDiv(v * 7200, scale).
int TagLength(int value, SRatio scale);
// A text metric in layout units with the current text scale: MulDiv(base unit * v, scale).
int TagMetric(int value);
// A book length taken unscaled (header and footer panels, pen widths): v * 7200.
int TagUnscaledLength(int value);
// The scale applied before the factor: MulDiv(v, scale) * factor.
int TagScaledThenFactor(int value, SRatio scale, int factor = 7200);

// A new item, or null when memory runs out (the handler then answers 512).
template <class T, class... Args>
T* NewTagItem(Args&&... args)
{
    return new (std::nothrow) T(std::forward<Args>(args)...);
}

// Hands the item to the container, which owns it from then on; the container's status. An item
// that no block takes (status 1) is deleted here; without a container the item is deleted and 2
// is returned.
DWORD AddTagItem(CRenderContainer* container, CRenderItem* item);
// The same with the screen's current container, which receives every new item.
inline DWORD AddTagItem(CRenderScreen& screen, CRenderItem* item)
{
    return AddTagItem(screen.m_currentContainer, item);
}

// Makes the item and hands it to the screen's current container: 512 when it cannot be made.
template <class T, class... Args>
DWORD AddNewTagItem(CRenderScreen& screen, Args&&... args)
{
    T* item = NewTagItem<T>(std::forward<Args>(args)...);
    return item != nullptr ? AddTagItem(screen, item) : RenderError::kOutOfMemory;
}
