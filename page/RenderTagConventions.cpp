// The tag handlers' shared readings of parameters, units and colours.
#include "page/RenderTagConventions.h"

#include "platform/ByteOrder.h"
#include "render/RenderContainer.h"
#include "render/RenderState.h"
#include "render/RenderStatus.h"

#include <algorithm>
#include <limits>

namespace {

int Saturate(int64_t value)
{
    return static_cast<int>(
        std::clamp<int64_t>(value, std::numeric_limits<int>::min() + 1, std::numeric_limits<int>::max()));
}

} // namespace

DWORD TagParamColour(const SRenderElement& element) { return ConvertBookColour(TagParam32(element)); }

DWORD TagRecordColour(const BYTE* bytes) { return ConvertBookColour(LoadLE32(bytes)); }

int TagLength(int value, SRatio scale) { return BookToLayout(value, scale); }

int TagMetric(int value) { return MetricToLayout(value, GetTextScale()); }

int TagUnscaledLength(int value) { return Saturate(static_cast<int64_t>(value) * 7200); }

int TagScaledThenFactor(int value, SRatio scale, int factor)
{
    return Saturate(static_cast<int64_t>(MulDiv(value, scale.num, scale.den)) * factor);
}

DWORD AddTagItem(CRenderContainer* container, CRenderItem* item)
{
    if (container == nullptr) {
        delete item;
        return RenderError::kNoCurrentContainer;
    }
    const DWORD status = container->AddItem(item);
    if (status == RenderStatus::kNotTaken) {
        // No block has a use for it: it was not taken, so it is the handler's to free.
        delete item;
    }
    return status;
}
