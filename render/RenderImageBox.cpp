// The picture block: loading, image flags and drawing.
#include "render/RenderImageBox.h"

#include "bookfile/KVFImage.h"
#include "render/PartHighlight.h"
#include "render/RenderController.h"
#include "render/RenderDrawContext.h"
#include "render/RenderImage.h"
#include "render/RenderPen.h"
#include "render/RenderScopedClip.h"
#include "render/RenderState.h"

namespace {

// Block rule codes a picture keeps; any other becomes kRuleNaturalSize.
constexpr SHORT kRuleFitted = 0x22;
constexpr SHORT kRuleNaturalSize = 0x44;

// Without a controller the view counts as not interactive, so Draw then ignores m_active.
bool IsInteractiveView()
{
    IRenderController* controller = GetReaderController();
    return controller && controller->IsInteractive();
}

// A zero denominator counts as a factor of 1, which avoids the division and leaves the product
// unchanged.
float Quotient(SRatio r) { return r.den ? static_cast<float>(r.num) / static_cast<float>(r.den) : 1.0f; }

} // namespace

CRenderImageBox::CRenderImageBox(WORD blockKind) : CRenderBox(blockKind) {}

CRenderImageBox::~CRenderImageBox() { FreeImageRecord(m_image); }

void CRenderImageBox::ReleaseContent()
{
    // The call also empties m_image, so the destructor can make the same call later without
    // freeing the record twice.
    FreeImageRecord(m_image);
    CRenderBox::ReleaseContent();
}

void CRenderImageBox::GetOwnClipRect(RECT& rect) { GetInnerRect(rect); }

BOOL CRenderImageBox::LoadPictureBlock(const CKVFObject* block, SRatio textScale, const RECT* parentRect)
{
    if (!LoadBox(block, textScale, parentRect))
        return FALSE;
    if (m_attr.ruleCode != kRuleFitted && m_attr.ruleCode != kRuleNaturalSize)
        m_attr.ruleCode = kRuleNaturalSize;
    return TRUE;
}

BOOL CRenderImageBox::LoadImage(const CKVFObject* block, const CKVFImage* image, SRatio textScale,
                                const RECT* parentRect)
{
    if (!LoadPictureBlock(block, textScale, parentRect)) {
        ReleaseContent();
        return TRUE;
    }
    m_image = new SRenderImage;
    // A failed load may leave the record partly filled. Dropping it makes DrawContent find no
    // image and draw the outline.
    if (!LoadImageRecord(m_image, image))
        ReleaseContent();
    return TRUE;
}

void CRenderImageBox::SetImageFlags(UINT flags)
{
    // The whole word is kept because DrawContent reads the stretch bit at each draw, while the
    // transform bits are applied to the loaded record once. A picture therefore has to be loaded
    // before its flags are set.
    m_imageFlags = flags;
    if (m_image)
        ApplyImageFlags(*m_image, flags);
}

float CRenderImageBox::GetDeviceScale()
{
    CRenderBlock* enclosing = FindEnclosingBlock(this);
    float factor = 1.0f;
    // Natural size, on this box or the block around it, leaves just the display zoom. Otherwise
    // the scales multiply: block 1/2, text 3/2, no enclosing block and zoom 2/1 give 1.5.
    if (m_attr.ruleCode != kRuleNaturalSize && !(enclosing && enclosing->m_attr.ruleCode == kRuleNaturalSize)) {
        factor = Quotient(m_blockScale) * Quotient(GetTextScale());
        if (enclosing)
            factor *= Quotient(enclosing->m_blockScale);
    }
    return factor * Quotient(GetDisplayZoom());
}

bool CRenderImageBox::DrawContent()
{
    IRenderDrawContext* context = GetDrawContext();
    gfx::Bitmap* target = GetDrawTarget(this);
    if (!context || !target)
        return false;
    RECT inner;
    GetInnerRect(inner);
    gfx::RectF dest;
    LayoutRectToPixels(inner, dest);
    if (!m_image || !m_image->bitmap) {
        SRenderPen pen;
        pen.colour = 0xFF000000;
        pen.width = 1.0f;
        pen.style = SRenderPen::kSolid;
        SRenderPen* old = context->SelectPen(&pen);
        context->DrawRect(target, dest, FALSE);
        // The pen is a local variable, so the earlier one must be selected again before it goes
        // out of scope.
        context->SelectPen(old);
        return true;
    }
    const SRenderImage& image = *m_image;
    if (image.sourceRight == image.sourceLeft || image.sourceBottom == image.sourceTop)
        return false;
    PartHighlight highlight(*this);
    if (!(m_imageFlags & ImageFlag::kStretch)) {
        const float scale = GetDeviceScale();
        const float width = static_cast<float>(image.naturalWidth) * scale;
        // Vertical writing keeps the picture at the right edge: x 100, width 300 and a picture 120
        // wide give x 280. This has to run while dest.width still holds the box's width.
        if (IsVertical())
            dest.x += dest.width - width;
        dest.width = width;
        dest.height = static_cast<float>(image.naturalHeight) * scale;
    }
    const gfx::RectF source{static_cast<float>(image.sourceLeft), static_cast<float>(image.sourceTop),
                            static_cast<float>(image.sourceRight - image.sourceLeft),
                            static_cast<float>(image.sourceBottom - image.sourceTop)};
    // Without the stretch flag the picture can be larger than the inner rect, so drawing is held
    // to the clip rect.
    RECT clip;
    GetClipRect(clip);
    gfx::RectF clipPixels;
    LayoutRectToPixels(clip, clipPixels);
    ScopedClip scoped(context, clipPixels);
    context->DrawImage(target, image.bitmap.get(), dest, source, PartHighlight::IsOn() ? TRUE : FALSE);
    return true;
}

DWORD CRenderImageBox::Draw(DWORD flags)
{
    // In an interactive view an inactive box skips its background and frame as well, yet still
    // reports that it is done.
    if (IsInteractiveView() && !m_active)
        return RenderStatus::kDone;
    if (!(flags & DrawFlag::kNoBackground))
        DrawBlockBackground();
    // A measure-only pass skips the content without counting as a failure, so the frame step is
    // still reached.
    if (!(flags & DrawFlag::kMeasureOnly) && !DrawContent())
        return RenderStatus::kDone;
    if (!(flags & DrawFlag::kNoFrame))
        DrawBlockFrame();
    return RenderStatus::kDone;
}
