// The drawing manager on a typical vertical page: measuring and drawing its glyphs with the font
// cache warm, and a whole 1024 x 600 pane with frames, a picture and the text.
#include "render/KVFBmpMemManager.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// About 600 glyphs of mixed kana, kanji, Latin letters, digits and punctuation.
std::u16string pageText()
{
    const std::u16string paragraph =
        u"吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。何でも薄暗いじめじめした所で"
        u"ニャーニャー泣いていた事だけは記憶している。「Hello, World!」と書いた紙が2026年の机にあった、"
        u"ABCDEFG abcdefg 0123456789（かっこ）……";
    std::u16string text;
    while (text.size() < 600)
        text += paragraph;
    text.resize(600);
    return text;
}

constexpr float kGlyphSize = 16;
constexpr int kGlyphsPerColumn = 34;

struct Page {
    explicit Page(int width = 1024) : width(width)
    {
        font.size = kGlyphSize;
        font.flags = SRenderFont::kVertical;
        font.SetFace(u"IWA明-中細-eb");
        manager.SelectFont(&font, TRUE);
        black.colour = 0xFF000000;
        manager.SelectBrush(&black);
        pane = CKVFBmpMemManager::CreateWhiteBitmap(width, 600);
        DrawText(); // warms the font cache and the glyph caches
    }

    void DrawText()
    {
        float x = float(width - 40), y = 20;
        int inColumn = 0;
        for (char16_t code : text) {
            gfx::RectF box{0, 0, 0, 0};
            manager.DrawGlyph(nullptr, code, &box, 0, nullptr);
            gfx::RectF at{x, y, 0, 0};
            manager.DrawGlyph(pane.get(), code, &at, 0, nullptr);
            y += box.height;
            if (++inColumn == kGlyphsPerColumn) {
                inColumn = 0;
                y = 20;
                x -= kGlyphSize * 1.7f;
                if (x < 0)
                    x = float(width - 40);
            }
        }
    }

    const int width;
    const std::u16string text = pageText();
    CKVFBmpMemManager manager{nullptr};
    SRenderFont font;
    SRenderBrush black;
    std::shared_ptr<gfx::Bitmap> pane;
};

void BM_VerticalPageGlyphs(benchmark::State& state)
{
    Page page;
    for (auto _ : state) {
        page.DrawText();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(page.text.size()));
}
BENCHMARK(BM_VerticalPageGlyphs)->Unit(benchmark::kMillisecond);

void BM_FullPaneWithFramesAndPicture(benchmark::State& state)
{
    Page page;
    CKVFBmpMemManager& m = page.manager;
    auto picture = gfx::Bitmap::Create(400, 300);
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x)
            picture->SetPixel(x, y, 0xFF000000u | uint32_t((x * 255 / 400) << 16) | uint32_t((y * 255 / 300) << 8));
    SRenderPen framePen;
    framePen.colour = 0xFF404080;
    framePen.width = 2;
    SRenderBrush tint;
    tint.colour = 0xFFF0F0FF;
    for (auto _ : state) {
        page.pane = CKVFBmpMemManager::ClearBitmap(page.pane, 1024, 600);
        m.SelectPen(&framePen);
        m.SelectBrush(&tint);
        m.DrawFrame(page.pane.get(), gfx::RectF{10, 10, 1004, 580}, 1, 2, 2, 2, 0, FALSE, 0x41);
        m.DrawFrame(page.pane.get(), gfx::RectF{30, 30, 330, 260}, 2, 12, 12, 12, 0, TRUE, 0x41);
        m.DrawFrameWithPen(page.pane.get(), gfx::RectF{30, 320, 330, 250}, 2, 0, FALSE, 0x41);
        m.DrawImage(page.pane.get(), picture.get(), gfx::RectF{45, 45, 300, 225}, gfx::RectF{0, 0, 400, 300}, FALSE);
        m.SelectBrush(&page.black);
        page.DrawText();
        m.DrawBookmarkCorner(page.pane.get(), FALSE, nullptr);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FullPaneWithFramesAndPicture)->Unit(benchmark::kMillisecond);

// A two-page spread: two 512 x 600 panes, each framed with a page of text and the corner mark.
void BM_PairOfPages(benchmark::State& state)
{
    Page left(512), right(512);
    SRenderPen framePen;
    framePen.width = 1;
    for (auto _ : state) {
        for (Page* page : {&left, &right}) {
            page->pane = CKVFBmpMemManager::ClearBitmap(page->pane, 512, 600);
            page->manager.SelectPen(&framePen);
            page->manager.DrawFrame(page->pane.get(), gfx::RectF{8, 8, 496, 584}, 1, 1, 1, 1, 0, FALSE, 0x41);
            page->DrawText();
            page->manager.DrawBookmarkCorner(page->pane.get(), page == &left, nullptr);
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PairOfPages)->Unit(benchmark::kMillisecond);

} // namespace
