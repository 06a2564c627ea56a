// The bitmaps of the reader's controls and of the bookshelf's search bar: present at their sizes, and the states of one control telling
// apart. With KVF_BITMAP_PNG_DIR set, each is also written there as a PNG to be looked at.
#include "platform/Resource.h"
#include "platform/graphics/Bitmap.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Checks the bitmap resources by decoding them into plain pixel arrays. Read finds a resource by
// its id and unpacks it into a Dib; the tests then compare sizes, the states of one control with
// each other, and button corners with the panel behind them. A missing resource gives an empty
// Dib, which fails the size checks instead of ending the run.
struct Dib {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels; // 0xRRGGBB, top row first
    // Compares only as many pixels as both have, so an empty picture differs in none and fails the
    // test for unlike states as well.
    int Differing(const Dib& other) const
    {
        int n = 0;
        for (size_t i = 0; i < pixels.size() && i < other.pixels.size(); ++i)
            n += pixels[i] != other.pixels[i];
        return n;
    }
};

Dib Read(UINT id)
{
    Dib dib;
    const SBitmapResource* found = FindBitmapResource(id);
    if (found == nullptr)
        return dib;
    const BITMAPINFOHEADER& h = *found->dib;
    EXPECT_EQ(h.biBitCount, 24);
    dib.width = h.biWidth;
    dib.height = h.biHeight;
    // Each row is padded to a multiple of four bytes: a width of 37 takes 111 bytes of colour and
    // 112 in all.
    const size_t stride = (size_t(h.biWidth) * 3 + 3) & ~size_t(3);
    // The pixels follow the header directly, as a 24-bit bitmap here carries no colour table.
    const BYTE* bits = reinterpret_cast<const BYTE*>(found->dib) + sizeof(BITMAPINFOHEADER);
    for (int y = 0; y < dib.height; ++y) {
        // The rows are stored bottom first, so the top row is read from the end. Each pixel's
        // bytes come as blue, green, red.
        const BYTE* row = bits + stride * size_t(dib.height - 1 - y);
        for (int x = 0; x < dib.width; ++x)
            dib.pixels.push_back(uint32_t(row[x * 3 + 2]) << 16 | uint32_t(row[x * 3 + 1]) << 8 | row[x * 3]);
    }
    if (const char* folder = std::getenv("KVF_BITMAP_PNG_DIR")) {
        auto png = gfx::Bitmap::Create(dib.width, dib.height);
        for (int y = 0; y < dib.height; ++y)
            for (int x = 0; x < dib.width; ++x)
                png->SetPixel(x, y, 0xFF000000 | dib.pixels[size_t(y) * dib.width + x]);
        png->SavePng(std::string(folder) + "/" + std::to_string(id) + ".png");
    }
    return dib;
}

struct Control {
    std::vector<UINT> ids; // its states
    int width, height;
};

// A row with a single id is checked only for its size, having no other state to compare with.
const Control kControls[] = {
    {{266, 267, 265, 268}, 37, 41},
    {{269, 270, 272, 271}, 87, 17},
    {{280, 277, 279, 278}, 87, 17},
    {{284, 281, 283, 282}, 87, 17},
    {{276, 273, 275, 274}, 87, 17},
    {{288, 285, 287, 286}, 50, 27},
    {{292, 294, 291, 290}, 42, 22},
    {{386, 387, 385, 383}, 55, 23},
    {{298, 299, 296, 295}, 42, 22},
    {{303, 300, 302, 301}, 96, 20},
    {{311, 308, 310, 309}, 54, 31},
    {{307, 304, 306, 305}, 42, 31},
    {{396, 394, 398, 395}, 12, 13},
    {{319, 315, 318, 320, 317, 316}, 82, 77},
    {{326, 321, 325}, 29, 23},
    {{322}, 408, 35},
    {{324}, 1, 7},
    {{338, 339, 340, 341, 337, 346, 347, 348, 349, 345}, 152, 238},
    {{336, 392}, 50, 49},
    {{248, 249, 247}, 42, 23},
    {{250}, 123, 23},
};

TEST(ControlBitmapsTest, EachStateIsThereAtItsSizeAndLooksUnlikeTheOthers)
{
    for (const Control& control : kControls) {
        std::vector<Dib> states;
        for (UINT id : control.ids) {
            SCOPED_TRACE(id);
            states.push_back(Read(id));
            EXPECT_EQ(states.back().width, control.width);
            EXPECT_EQ(states.back().height, control.height);
        }
        // Apart at a glance: a good share of the pixels differ between any two states.
        const int area = control.width * control.height;
        // For 37 x 41 the area is 1517, and 1517 / 40 is 37 in whole numbers, so at least 38
        // pixels must differ.
        for (size_t a = 0; a < states.size(); ++a)
            for (size_t b = a + 1; b < states.size(); ++b)
                EXPECT_GT(states[a].Differing(states[b]), area / 40)
                    << control.ids[a] << " and " << control.ids[b] << " look alike";
    }
}

TEST(ControlBitmapsTest, ButtonCornersTakeThePanelColourUnderThem)
{
    const Dib panel = Read(264);
    // x and y are where the button's top left corner stands on the panel.
    struct Placed {
        UINT id;
        int x, y;
    } placed[] = {{266, 831, 36}, {269, 17, 4}, {288, 394, 50}, {396, 859, 4}, {319, 118, 4}, {322, 215, 8}};
    for (const Placed& p : placed) {
        SCOPED_TRACE(p.id);
        const Dib button = Read(p.id);
        // Ends the test before the first pixel of an empty picture is read.
        ASSERT_FALSE(button.pixels.empty());
        EXPECT_EQ(button.pixels[0], panel.pixels[size_t(p.y) * panel.width + p.x]);
    }
}

TEST(ControlBitmapsTest, UnknownIdsHaveNoBitmap)
{
    for (UINT id : {289u, 312u, 323u, 999u})
        EXPECT_EQ(FindBitmapResource(id), nullptr) << id;
}

} // namespace
