// Page bitmaps, pictures, rotate and flip, pane hand-over, the bookmark corner and the wait sign.
#include "ManagerFixture.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

// Pins down what the drawing manager does with whole bitmaps by comparing single pixels and ink
// extents with values worked out beforehand. Pictures are built in memory, passed through one
// manager call, and read back with the fixture's Pixel, IsWhite and Ink. Bitmaps are handed around
// as shared pointers, while a pane gets only a raw pointer, so a test keeps its page alive as long
// as the pane may refer to it.
class FakePane : public IKVFView {
public:
    void SetPicture(gfx::Bitmap* bitmap) override { picture = bitmap; }
    void InvalidateErase() override { ++invalidated; }
    gfx::Bitmap* picture = nullptr;
    int invalidated = 0;
};

// A 3 x 2 bitmap whose pixels are all different.
std::shared_ptr<gfx::Bitmap> numbered()
{
    // Rows read 1 2 3 and 4 5 6 in the low byte, so one corner value tells which source pixel
    // landed there.
    std::shared_ptr<gfx::Bitmap> b = gfx::Bitmap::Create(3, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            b->SetPixel(x, y, 0xFF000000u | uint32_t(y * 3 + x + 1));
    return b;
}

} // namespace

using ImageTest = ManagerTest;

TEST_F(ImageTest, ClearBitmapReusesOnlyABitmapOfTheSameSize)
{
    std::shared_ptr<gfx::Bitmap> page = gfx::Bitmap::Create(600, 800);
    page->Clear(0xFF123456);
    gfx::Bitmap* raw = page.get();
    std::shared_ptr<gfx::Bitmap> same = CKVFBmpMemManager::ClearBitmap(page, 600, 800);
    EXPECT_EQ(same.get(), raw);
    EXPECT_EQ(Pixel(*same, 10, 10), 0xFFFFFFFFu);
    // A size of 0 x 0 asks for no new bitmap and gives back the one passed in; with no bitmap to
    // give back, the last check gets nullptr.
    EXPECT_EQ(CKVFBmpMemManager::ClearBitmap(same, 0, 0).get(), raw);
    // The weak pointer shows that ClearBitmap keeps no hidden reference: once same is moved away
    // and page is reset, no owner is left and the 600 x 800 bitmap must be gone.
    std::weak_ptr<gfx::Bitmap> old = same;
    std::shared_ptr<gfx::Bitmap> other = CKVFBmpMemManager::ClearBitmap(std::move(same), 800, 600);
    page.reset();
    EXPECT_TRUE(old.expired());
    EXPECT_EQ(other->Width(), 800);
    EXPECT_EQ(CKVFBmpMemManager::ClearBitmap(nullptr, 0, 10), nullptr);
}

TEST_F(ImageTest, RotateAndFlipMovePixels)
{
    const auto source = numbered();
    // Expected results for the source rows 1 2 3 and 4 5 6. A clockwise turn swaps the sides to 2
    // x 3 and makes the top row 4 1; flags 2 and 4 add up to 6, whose top row reads 6 5 4.
    const struct {
        UINT flags;
        int width, height;
        uint32_t topLeft, topRight;
    } cases[] = {
        {1, 2, 3, 4, 1}, // turned clockwise: top-left is the source's bottom-left
        {2, 3, 2, 3, 1}, // mirrored
        {4, 3, 2, 4, 6}, // upside down
        {6, 3, 2, 6, 4}, // both: half a turn
    };
    for (const auto& c : cases) {
        const auto out = CKVFBmpMemManager::RotateFlipBitmap(source.get(), c.flags);
        ASSERT_TRUE(out);
        EXPECT_EQ(out->Width(), c.width) << c.flags;
        EXPECT_EQ(out->Height(), c.height) << c.flags;
        // The mask drops the opaque alpha and leaves the pixel's number.
        EXPECT_EQ(Pixel(*out, 0, 0) & 0xFF, c.topLeft) << c.flags;
        EXPECT_EQ(Pixel(*out, c.width - 1, 0) & 0xFF, c.topRight) << c.flags;
    }
    EXPECT_EQ(CKVFBmpMemManager::RotateFlipBitmap(nullptr, 1), nullptr);
}

TEST_F(ImageTest, DrawImageScalesInvertsAndRefusesEmptyRectangles)
{
    auto picture = gfx::Bitmap::Create(2, 2);
    picture->Clear(0xFF204060);
    auto target = White(10, 10);
    // An empty rectangle on either side is refused: here the target has no width, in the next call
    // the source has no height.
    EXPECT_FALSE(manager.DrawImage(target.get(), picture.get(), gfx::RectF{0, 0, 0, 5}, gfx::RectF{0, 0, 2, 2}, FALSE));
    EXPECT_FALSE(manager.DrawImage(target.get(), picture.get(), gfx::RectF{0, 0, 5, 5}, gfx::RectF{0, 0, 2, 0}, FALSE));
    EXPECT_EQ(Ink(*target).width, 0);
    EXPECT_TRUE(manager.DrawImage(target.get(), picture.get(), gfx::RectF{0, 0, 6, 6}, gfx::RectF{0, 0, 2, 2}, FALSE));
    EXPECT_EQ(Pixel(*target, 3, 3), 0xFF204060u);
    EXPECT_TRUE(IsWhite(*target, 7, 3));
    EXPECT_TRUE(manager.DrawImage(target.get(), picture.get(), gfx::RectF{6, 6, 4, 4}, gfx::RectF{0, 0, 2, 2}, TRUE));
    // Inversion takes each colour channel from 0xFF and leaves alpha alone: 20, 40, 60 become DF,
    // BF, 9F.
    EXPECT_EQ(Pixel(*target, 8, 8), 0xFFDFBF9Fu);
}

TEST_F(ImageTest, PicturesLoadFromMemoryAndFiles)
{
    auto picture = gfx::Bitmap::Create(5, 3);
    // Half-transparent on purpose: the alpha of 0x80 has to survive saving and loading.
    picture->Clear(0x80FF0000);
    const std::string path = std::string(::testing::TempDir()) + "/picture.png";
    ASSERT_EQ(picture->SavePng(path), gfx::Status::Ok);
    auto fromFile = CKVFBmpMemManager::LoadImageFile(path.c_str());
    ASSERT_TRUE(fromFile);
    EXPECT_EQ(fromFile->Width(), 5);
    EXPECT_EQ(Pixel(*fromFile, 2, 1), 0x80FF0000u);
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(CKVFBmpMemManager::LoadImageFromMemory(bytes.data(), bytes.size()));
    // Twenty bytes end inside the PNG header, before the height, so decoding has to fail.
    EXPECT_FALSE(CKVFBmpMemManager::LoadImageFromMemory(bytes.data(), 20));
    EXPECT_FALSE(CKVFBmpMemManager::LoadImageFile(nullptr));
    EXPECT_FALSE(CKVFBmpMemManager::LoadImageFile((path + ".missing").c_str()));
    std::remove(path.c_str());
}

TEST_F(ImageTest, PaneSlotsReceiveTheirBitmaps)
{
    FakePane pane;
    auto page = White(4, 4);
    // Slot 1 is still empty, so there is no pane to take the bitmap and the call reports FALSE.
    EXPECT_FALSE(manager.SetPaneBitmap(page.get(), 1));
    manager.m_panes[1] = &pane;
    EXPECT_TRUE(manager.SetPaneBitmap(page.get(), 1));
    EXPECT_EQ(pane.picture, page.get());
    EXPECT_EQ(pane.invalidated, 1);
    EXPECT_FALSE(manager.SetPaneBitmap(page.get(), 8));
}

TEST_F(ImageTest, BookmarkCornerFollowsTheDisplayScale)
{
    // The scale counts in ten-thousandths, so 15000 means 1.5.
    view.scale = 15000; // 22 x 1.5 = 33 pixels
    auto page = White(100, 60);
    ASSERT_TRUE(manager.DrawBookmarkCorner(page.get(), TRUE, nullptr));
    EXPECT_EQ(Pixel(*page, 33, 10), 0xFF303030u); // the fold's edge
    EXPECT_EQ(Pixel(*page, 10, 33), 0xFF303030u);
    EXPECT_EQ(Pixel(*page, 10, 34), 0xFFC3C3C3u); // its shadow
    EXPECT_TRUE(IsWhite(*page, 35, 10));
    EXPECT_TRUE(IsWhite(*page, 10, 36));
    const gfx::RectF ink = Ink(*page);
    // Columns 0 to 33 make 34; the height is one more because the shadow adds row 34 below the
    // fold.
    EXPECT_EQ(ink.width, 34);
    EXPECT_EQ(ink.height, 35);

    auto right = White(100, 60);
    ASSERT_TRUE(manager.DrawBookmarkCorner(right.get(), FALSE, nullptr));
    // The right-hand corner is measured from the page's right side: 100 - 33 = 67.
    EXPECT_EQ(Pixel(*right, 67, 10), 0xFF303030u);
    EXPECT_EQ(Pixel(*right, 90, 33), 0xFF303030u);
    EXPECT_TRUE(IsWhite(*right, 64, 10));

    view.hasBookmark = FALSE;
    const SRenderLocation* range = reinterpret_cast<const SRenderLocation*>(&view);
    auto none = White(100, 60);
    // A range is given and the view reports no bookmark, so nothing is drawn and the result is
    // FALSE.
    EXPECT_FALSE(manager.DrawBookmarkCorner(none.get(), TRUE, range));
    EXPECT_EQ(Ink(*none).width, 0);
    EXPECT_FALSE(manager.DrawBookmarkCorner(nullptr, TRUE, nullptr));
}

TEST_F(ImageTest, WaitSignGoesToTheView)
{
    EXPECT_EQ(manager.ShowWaitSign(-15), 7);
    EXPECT_EQ(view.lastWait, -15);
    // Without a view there is no one to ask, and the result is 0 instead of the view's 7.
    CKVFBmpMemManager orphan(nullptr);
    EXPECT_EQ(orphan.ShowWaitSign(3), 0);
}
