// The antialiased static: which kinds it draws, the format each style gives, and the pixels of
// enabled and disabled text.
#include "ui/StaticPlus.h"

#include "UiTestSupport.h"

#include "platform/graphics/Bitmap.h"

#include <memory>
#include <set>

namespace {

using gfx::HotkeyPrefix;
using gfx::StringAlignment;
using gfx::StringTrimming;
using NMFCContorolsEnhancedByGdiPlus::CStaticPlus;

// Compares the pure style mapping with a table first, then creates real controls and examines
// captured pixels. Text kinds are turned into owner-drawn statics, while the style asked for is
// kept apart so that the format can still be derived from it. The pixel checks rest on brightness
// limits and counts of levels rather than exact pictures, so they do not depend on the precise
// glyph shapes.
TEST(StaticPlusTest, StylesGiveTheirFormats)
{
    struct Case {
        DWORD style;
        bool ownerDrawn;
        StringAlignment horizontal, vertical;
        HotkeyPrefix prefix;
        StringTrimming trimming;
        bool noWrap;
    } cases[] = {
        {SS_LEFT, true, StringAlignment::Near, StringAlignment::Near, HotkeyPrefix::Show, StringTrimming::Character,
         false},
        {SS_CENTER, true, StringAlignment::Center, StringAlignment::Near, HotkeyPrefix::Show, StringTrimming::Character,
         false},
        {SS_RIGHT | SS_NOPREFIX, true, StringAlignment::Far, StringAlignment::Near, HotkeyPrefix::None,
         StringTrimming::Character, false},
        {SS_SIMPLE, true, StringAlignment::Near, StringAlignment::Near, HotkeyPrefix::Show, StringTrimming::Character,
         true},
        {SS_LEFTNOWORDWRAP | SS_ENDELLIPSIS, true, StringAlignment::Near, StringAlignment::Near, HotkeyPrefix::Show,
         StringTrimming::EllipsisCharacter, true},
        {SS_CENTER | SS_CENTERIMAGE | SS_PATHELLIPSIS, true, StringAlignment::Center, StringAlignment::Center,
         HotkeyPrefix::Show, StringTrimming::EllipsisPath, true},
        {SS_LEFT | SS_WORDELLIPSIS, true, StringAlignment::Near, StringAlignment::Near, HotkeyPrefix::Show,
         StringTrimming::EllipsisWord, false},
        {SS_ICON, false, StringAlignment::Near, StringAlignment::Near, HotkeyPrefix::Show, StringTrimming::Character,
         false},
        {SS_BITMAP, false, StringAlignment::Near, StringAlignment::Near, HotkeyPrefix::Show, StringTrimming::Character,
         false},
    };
    for (const Case& c : cases) {
        // The trace is in hexadecimal, so the type bits and the flag bits of a failing style can
        // be told apart.
        SCOPED_TRACE(testing::Message() << std::hex << c.style);
        EXPECT_EQ(c.ownerDrawn, CStaticPlus::IsTextKind(c.style));
        const DWORD made = CStaticPlus::OwnerDrawStyle(c.style);
        // Only the type bits may change, and the next check holds the others fixed. With
        // SS_CENTER, SS_CENTERIMAGE and SS_PATHELLIPSIS the style 0x8201 becomes 0x820D: type 1
        // gives way to 0xD, and 0x8200 survives.
        EXPECT_EQ(c.ownerDrawn ? SS_OWNERDRAW : (c.style & SS_TYPEMASK), made & SS_TYPEMASK);
        EXPECT_EQ(c.style & ~SS_TYPEMASK, made & ~SS_TYPEMASK);
        // The icon and bitmap rows carry format values only to fill the table; they are not
        // compared.
        if (!c.ownerDrawn)
            continue;
        const gfx::StringFormat format = CStaticPlus::FormatFor(c.style);
        EXPECT_EQ(c.horizontal, format.GetAlignment());
        EXPECT_EQ(c.vertical, format.GetLineAlignment());
        EXPECT_EQ(c.prefix, format.GetHotkeyPrefix());
        // SS_WORDELLIPSIS is the end and path ellipsis bits together, 0xC000, so a mapping that
        // tested single bits would confuse the three kinds.
        EXPECT_EQ(c.trimming, format.GetTrimming());
        // Wrapping is off for the simple and no-word-wrap types and also for SS_CENTERIMAGE,
        // whatever the alignment.
        EXPECT_EQ(c.noWrap, (format.GetFormatFlags() & gfx::StringFormat::NoWrap) != 0);
    }
}

// The darkest channel value of the picture and how many distinct grey levels it has.
void Inks(const gfx::Bitmap& picture, int* darkest, size_t* levels)
{
    *darkest = 255;
    // The set drops repeats, so its size is the number of different levels. A picture without
    // pixels gives darkest 255 and no levels.
    std::set<int> seen;
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x) {
            gfx::ARGB colour = 0;
            picture.GetPixel(x, y, &colour);
            // Green stands for the grey level, as the three channels of a grey are equal:
            // 0xFF404040 gives 0x40, which is 64.
            const int g = static_cast<int>((colour >> 8) & 0xFF);
            *darkest = std::min(*darkest, g);
            seen.insert(g);
        }
    *levels = seen.size();
}

TEST(StaticPlusTest, TextIsAntialiasedAndLighterWhenDisabled)
{
    TestApp app;
    CStaticPlus text;
    ASSERT_TRUE(text.Create(u"Quillo for Windows", WS_CHILD | WS_VISIBLE | SS_CENTER, CRect(10, 10, 210, 40),
                            &app.m_main, 1066));
    // The window's own style now says owner-drawn, so the alignment asked for can be read only
    // from the kept style.
    EXPECT_EQ(SS_OWNERDRAW, text.GetStyle() & SS_TYPEMASK);
    EXPECT_EQ(SS_CENTER, text.GetKeptStyle() & SS_TYPEMASK);
    auto enabled = CaptureWindowPicture(text.m_hWnd);
    ASSERT_NE(nullptr, enabled);
    text.EnableWindow(FALSE);
    // Marks the whole control for repainting, and UpdateWindow then paints it at once, so the
    // second capture shows the disabled look.
    text.Invalidate();
    text.UpdateWindow();
    PumpWindowEvents();
    auto disabled = CaptureWindowPicture(text.m_hWnd);
    ASSERT_NE(nullptr, disabled);
    int darkEnabled = 0, darkDisabled = 0;
    size_t levelsEnabled = 0, levelsDisabled = 0;
    // The pictures are written before the comparisons, so they can be looked at even when a
    // comparison fails.
    KeepPicture(*enabled, "static-plus-enabled.png");
    KeepPicture(*disabled, "static-plus-disabled.png");
    Inks(*enabled, &darkEnabled, &levelsEnabled);
    Inks(*disabled, &darkDisabled, &levelsDisabled);
    EXPECT_LT(darkEnabled, 80); // the text is drawn at all
    // The limit is relative to the enabled text: if that is darkest at 30, the disabled text must
    // stay above 70.
    EXPECT_GT(darkDisabled, darkEnabled + 40);
    // Text drawn without smoothing would show about two levels, the ink and the paper.
    EXPECT_GT(levelsEnabled, 8u); // edges in between ink and paper
    EXPECT_GT(levelsDisabled, 8u);

    // Right-to-left reading: near is the right edge.
    EXPECT_TRUE(CStaticPlus::FormatFor(SS_LEFT, WS_EX_RTLREADING).GetFormatFlags() &
                gfx::StringFormat::DirectionRightToLeft);
    EXPECT_FALSE(CStaticPlus::FormatFor(SS_LEFT).GetFormatFlags() & gfx::StringFormat::DirectionRightToLeft);
    CStaticPlus rtl;
    // Reading order is an extended style, hence CreateEx. The style is still SS_LEFT, so ink on
    // the right can come only from the reading order.
    ASSERT_TRUE(rtl.CreateEx(WS_EX_RTLREADING, WC_STATIC, u"Quillo", WS_CHILD | WS_VISIBLE | SS_LEFT,
                             CRect(10, 90, 210, 120), &app.m_main, 1067));
    auto right = CaptureWindowPicture(rtl.m_hWnd);
    ASSERT_NE(nullptr, right);
    KeepPicture(*right, "static-plus-right-to-left.png");
    int darkLeft = 255, darkRight = 255;
    for (int y = 0; y < right->Height(); ++y)
        for (int x = 0; x < right->Width(); ++x) {
            gfx::ARGB colour = 0;
            right->GetPixel(x, y, &colour);
            // The control is 200 pixels wide and is split at its middle. The short text has to fit
            // within the right half for the left to stay blank.
            int& dark = x < 100 ? darkLeft : darkRight;
            dark = std::min(dark, static_cast<int>((colour >> 8) & 0xFF));
        }
    EXPECT_GT(darkLeft, 200); // no ink at the left
    EXPECT_LT(darkRight, 80);

    // An icon static stays the static control's.
    CStaticPlus icon;
    // The type bits must survive creation too, not just the style mapping tested above.
    ASSERT_TRUE(icon.Create(u"", WS_CHILD | WS_VISIBLE | SS_ICON, CRect(10, 50, 42, 82), &app.m_main, 1070));
    EXPECT_EQ(SS_ICON, icon.GetStyle() & SS_TYPEMASK);
}

} // namespace
