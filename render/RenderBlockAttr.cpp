// The attributes a block takes from its book object: sizes by rule code, colours as ARGB.
#include "bookfile/KVFBlock.h"
#include "bookfile/KVFHeaderFooter.h"
#include "bookfile/KVFPage.h"
#include "render/RenderContainer.h"
#include "render/RenderImage.h"

#include <new>

namespace {

// The drawing code divides layout lengths by this same 7200 to get pixels. The largest WORD,
// 65535, becomes 471852000, which still fits a LONG.
constexpr LONG kUnitsPerBookUnit = 7200;
// The value a stored colour keeps when the object names none; it would read as opaque blue.
constexpr DWORD kStoredColourDefault = 0xFF000000;
// For a block, 0x12 scales the width, 0x21 the height and 0x22 both; any other code leaves the
// laid-out size equal to the natural one.
constexpr SHORT kRuleWidthScaled = 0x12;
constexpr SHORT kRuleHeightScaled = 0x21;
constexpr SHORT kRuleBothScaled = 0x22;

// MulDiv forms a 64-bit product and rounds to the nearest integer, so large lengths do not
// overflow midway; a zero den yields -1.
LONG Scaled(LONG value, SRatio scale) { return MulDiv(value, scale.num, scale.den); }

void TakeFrame(CRenderBlockAttr& attr, WORD width, DWORD colour, WORD style)
{
    attr.frameWidth = static_cast<LONG>(width) * kUnitsPerBookUnit;
    attr.frameColour = ConvertBookColour(colour);
    attr.frameStyle = static_cast<SHORT>(style);
}

// Resets the laid-out pair to the natural one, so it must run before Load applies a scale, or that
// scale would be lost.
void TakeSize(CRenderBlockAttr& attr, WORD width, WORD height)
{
    attr.naturalWidth = attr.laidOutWidth = static_cast<LONG>(width) * kUnitsPerBookUnit;
    attr.naturalHeight = attr.laidOutHeight = static_cast<LONG>(height) * kUnitsPerBookUnit;
}

// A background pair of an object: none leaves the image as it is, an id of 0 drops it, any
// other makes a new record; a picture that does not load is dropped and the load goes on.
bool TakeBackground(CRenderBlockAttr& attr, const KVFBackgroundRecord* pair)
{
    if (!pair)
        return true;
    // attr owns the image. Nulling the pointer at once leaves no dangling address if the
    // allocation or the load below fails.
    delete attr.backgroundImage;
    attr.backgroundImage = nullptr;
    if (pair->imageId() == 0)
        return true;
    auto* image = new (std::nothrow) SRenderImage;
    if (!image)
        return false;
    if (LoadBackgroundImage(image, pair))
        attr.backgroundImage = image;
    else
        delete image;
    return true;
}

} // namespace

// Stored bytes run transparency, red, green, blue from the lowest up, and transparency is the
// inverse of alpha. So 0x30201000 becomes 0xFF102030.
DWORD ConvertBookColour(DWORD stored)
{
    const DWORD transparency = stored & 0xFF;
    const DWORD red = (stored >> 8) & 0xFF;
    const DWORD green = (stored >> 16) & 0xFF;
    const DWORD blue = (stored >> 24) & 0xFF;
    return ((255 - transparency) << 24) | (red << 16) | (green << 8) | blue;
}

// Returns false for a null object, an unknown type or a failed allocation of the image record. In
// that last case the sizes, colours and frame have already been written.
bool CRenderBlockAttr::Load(const CKVFObject* object, SRatio s)
{
    if (!object)
        return false;
    switch (object->m_type) {
    case KVF_TYPE_BLOCK:
    case KVF_TYPE_BLOCK_LIST: {
        const auto* block = static_cast<const CKVFBlock*>(object);
        ruleCode = static_cast<SHORT>(block->m_ruleCode);
        direction = static_cast<SHORT>(block->m_directionCode);
        // With width 100, code 0x12 and a scale of 3/2, the natural width stays 720000, the
        // laid-out width becomes 1080000 and the height is untouched.
        TakeSize(*this, block->m_width, block->m_height);
        if (ruleCode == kRuleWidthScaled || ruleCode == kRuleBothScaled)
            laidOutWidth = Scaled(laidOutWidth, s);
        if (ruleCode == kRuleHeightScaled || ruleCode == kRuleBothScaled)
            laidOutHeight = Scaled(laidOutHeight, s);
        backgroundColour =
            (block->m_setBits & KVF_BLOCKATR_BACKGROUND_COLOR) ? ConvertBookColour(block->m_backgroundColor) : 0;
        TakeFrame(*this, block->m_frameWidth, block->m_frameColor, block->m_frameStyle);
        return TakeBackground(*this, block->m_pBackground);
    }
    case KVF_TYPE_CANVAS:
    case KVF_TYPE_MINI_PAGE: {
        const auto* panel = static_cast<const CKVFHeaderFooter*>(object);
        direction = static_cast<SHORT>(panel->m_directionCode);
        // These objects keep no set bits: the stored default stands for "no background tag".
        backgroundColour =
            panel->m_backgroundColor == kStoredColourDefault ? 0 : ConvertBookColour(panel->m_backgroundColor);
        TakeFrame(*this, panel->m_frameWidth, panel->m_frameColor, panel->m_frameStyle);
        if (object->m_type == KVF_TYPE_CANVAS) {
            const auto* canvas = static_cast<const CKVFCanvas*>(object);
            ruleCode = static_cast<SHORT>(canvas->m_ruleCode);
            TakeSize(*this, canvas->m_width, canvas->m_height);
            // Unlike a block, a canvas scales only when both directions are asked for; 0x12 and
            // 0x21 leave its size alone.
            if (ruleCode == kRuleBothScaled) {
                laidOutWidth = Scaled(laidOutWidth, s);
                laidOutHeight = Scaled(laidOutHeight, s);
            }
        } else {
            const auto* mini = static_cast<const CKVFMiniPage*>(object);
            ruleCode = 0;
            TakeSize(*this, mini->m_width, mini->m_height);
            // A mini page scales along one axis, chosen by its direction: at 2/1, a 200 by 100
            // page becomes 400 by 100 when horizontal and 200 by 200 otherwise.
            if (direction == static_cast<SHORT>(WritingDirection::kHorizontal))
                laidOutWidth = Scaled(laidOutWidth, s);
            else
                laidOutHeight = Scaled(laidOutHeight, s);
            return TakeBackground(*this, mini->m_pBackground);
        }
        return true;
    }
    case KVF_TYPE_WINDOW: {
        const auto* window = static_cast<const CKVFWindow*>(object);
        ruleCode = 0;
        direction = static_cast<SHORT>(window->m_directionCode);
        // The extra 20 units are added before scaling and so grow with it: a text width of 100 at
        // 2/1 gives 240 book units.
        const WORD width = static_cast<WORD>(window->m_textWidth + 20);
        const WORD height = static_cast<WORD>(window->m_textHeight + 20);
        // Here the natural size is scaled as well, so it equals the laid-out size.
        naturalWidth = laidOutWidth = Scaled(static_cast<LONG>(width) * kUnitsPerBookUnit, s);
        naturalHeight = laidOutHeight = Scaled(static_cast<LONG>(height) * kUnitsPerBookUnit, s);
        frameWidth = 5 * kUnitsPerBookUnit;
        // This is already ARGB, opaque black. Passing it through ConvertBookColour would turn it
        // blue.
        frameColour = 0xFF000000;
        frameStyle = 1;
        backgroundColour = 0;
        return true;
    }
    default:
        return false;
    }
}
