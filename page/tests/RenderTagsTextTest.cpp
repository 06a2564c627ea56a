// The tag handlers' shared conventions and the text attribute, spacing, position, pane, rule
// and drawing handlers, applied through a screen.
#include "page/RenderTagConventions.h"
#include "platform/ByteOrder.h"
#include "render/RenderContainer.h"
#include "render/RenderDrawings.h"
#include "render/RenderState.h"

#include <gtest/gtest.h>

#include <array>

namespace {

SRenderElement TagElement(WORD code, uintptr_t extra)
{
    SRenderElement element;
    element.kind = RENDER_ELEMENT_TAG;
    element.code = code;
    element.extra = extra;
    return element;
}

TEST(RenderTagConventions, ColoursFromFileBytesBecomeArgb)
{
    struct Case {
        std::array<BYTE, 4> bytes;
        DWORD argb;
        bool drawn;
    };
    const Case cases[] = {
        {{0x00, 0xFF, 0x00, 0x00}, 0xFFFF0000u, true},   // opaque red
        {{0xFF, 0x00, 0x00, 0x00}, 0x00000000u, false},  // fully transparent
        {{0x00, 0x00, 0x00, 0x00}, 0xFF000000u, true},   // opaque black
        {{0x80, 0x12, 0x34, 0x56}, 0x7F123456u, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.argb);
        EXPECT_EQ(TagRecordColour(c.bytes.data()), c.argb);
        const SRenderElement element = TagElement(0xF517, LoadLE32(c.bytes.data()));
        EXPECT_EQ(TagParamColour(element), c.argb);
        EXPECT_EQ(HasColour(TagParamColour(element)), c.drawn);
    }
}

TEST(RenderTagConventions, ParametersReadSignedUnsignedAndAsPairs)
{
    const SRenderElement length = TagElement(0xF546, 0xFF9C);  // -100
    EXPECT_EQ(TagParamSigned(length), -100);
    EXPECT_EQ(TagParamUnsigned(length), 0xFF9C);

    const SRenderElement pair = TagElement(0xF5F5, 0xFFFE000Au);
    EXPECT_EQ(TagParamPair(pair).x, 10);
    EXPECT_EQ(TagParamPair(pair).y, 0xFFFE);  // pairs are unsigned

    EXPECT_FLOAT_EQ(TagAngle(900), 90.0f);
}

TEST(RenderTagConventions, UnitsScaleLengthsAndMetrics)
{
    ResetRenderGlobals();
    SetBaseUnit(100);
    SetTextScale(SRatio{3, 2});
    EXPECT_EQ(TagLength(100, SRatio{21, 20}), MulDiv(720000, 21, 20));
    EXPECT_EQ(TagMetric(12), 1800);
    EXPECT_EQ(TagUnscaledLength(-3), -21600);
    EXPECT_EQ(TagScaledThenFactor(11, SRatio{3, 2}), 17 * 7200);  // 16.5 rounds half away from zero
    EXPECT_EQ(TagScaledThenFactor(0x7FFF, SRatio{1000, 1}), std::numeric_limits<int>::max());
    ResetRenderGlobals();
}

TEST(RenderTagConventions, ItemsNoContainerTakesAreFreed)
{
    // A plain block has no use for a line drawing (status 1): the item goes, nothing leaks.
    CRenderBlock block(BlockKind::kPlain);
    EXPECT_EQ(AddTagItem(&block, new CRenderLineTo), RenderStatus::kNotTaken);
    EXPECT_TRUE(block.m_children.IsEmpty());
    EXPECT_EQ(AddTagItem(static_cast<CRenderContainer*>(nullptr), new CRenderDrawBox),
              RenderError::kNoCurrentContainer);
}

}  // namespace
