// The drawing manager on a typical vertical page: measuring and drawing its glyphs with the font
// cache warm, the same glyphs set with cairo and HarfBuzz directly as the baseline it is held to,
// and a whole 1024 x 600 pane with frames, a picture and the text.
#include "render/KVFBmpMemManager.h"

#include <benchmark/benchmark.h>
#include <cairo-ft.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <hb-ft.h>
#include <hb.h>

#include <string>
#include <vector>

namespace {

// About 600 glyphs of mixed kana, kanji, Latin letters, digits and punctuation.
std::u16string pageText()
{
    const std::u16string paragraph =
        u"吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。何でも薄暗いじめじめした所で"
        u"ニャーニャー泣いていた事だけは記憶している。「Hello, World!」と書いた紙が2026年の机にあった、"
        u"ABCDEFG abcdefg 0123456789（かっこ）……";
    std::u16string text;
    // Whole paragraphs are appended until there are at least 600 code units, then the tail is cut,
    // so the text has exactly 600 whatever the paragraph's length. Each character here is a single
    // UTF-16 unit, so the cut cannot split one.
    while (text.size() < 600)
        text += paragraph;
    text.resize(600);
    return text;
}

constexpr float kGlyphSize = 16;
// 34 glyphs of 16 pixels take 544, so a column begun at y = 20 ends near 564, inside the 600-pixel
// pane. The 600 glyphs make 17 full columns and one of 22.
constexpr int kGlyphsPerColumn = 34;

// One pane with its own manager, font and brush. The constructor selects the font and the black
// brush once; DrawText relies on both still being selected, so a benchmark that selects another
// brush must put black back first.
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

    // Sets the text in columns from right to left. It does not clear the pane, so repeated calls
    // draw the same glyphs over the same places.
    void DrawText()
    {
        float x = float(width - 40), y = 20;
        int inColumn = 0;
        for (char16_t code : text) {
            // The call without a bitmap only measures: it fills box, whose height then moves y to
            // the next glyph. Each character therefore costs two DrawGlyph calls, and both are
            // timed.
            gfx::RectF box{0, 0, 0, 0};
            manager.DrawGlyph(nullptr, code, &box, 0, nullptr);
            gfx::RectF at{x, y, 0, 0};
            manager.DrawGlyph(pane.get(), code, &at, 0, nullptr);
            y += box.height;
            if (++inColumn == kGlyphsPerColumn) {
                inColumn = 0;
                y = 20;
                // Columns are 27.2 pixels apart. On a 512-pixel pane the first stands at x = 472
                // and the eighteenth at 472 - 17 * 27.2 = 9.6, so 600 glyphs fit without the wrap
                // below; a longer text would start again at the right edge.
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
        benchmark::DoNotOptimize(page.pane->Surface()); // every glyph in the pixels
        benchmark::ClobberMemory();
    }
    // Counts characters, so the reported rate is glyphs per second and compares directly with the
    // cairo and HarfBuzz baseline.
    state.SetItemsProcessed(state.iterations() * int64_t(page.text.size()));
}
BENCHMARK(BM_VerticalPageGlyphs)->Unit(benchmark::kMillisecond);

// The page set with the libraries directly, as a program that draws only this page would: one
// context on the pane, the scaled font set once, each column shaped top to bottom in one HarfBuzz
// buffer (with the vertical alternates) and drawn with one call.
class DirectPage {
public:
    DirectPage()
    {
        FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("IPAMincho"));
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result;
        FcPattern* match = FcFontMatch(nullptr, pattern, &result);
        FcChar8* file = nullptr;
        if (match)
            FcPatternGetString(match, FC_FILE, 0, &file);
        FT_Init_FreeType(&m_library);
        // The file name belongs to the matched pattern, so the face has to be opened before that
        // pattern is destroyed below.
        if (!file || FT_New_Face(m_library, reinterpret_cast<const char*>(file), 0, &m_face) != 0)
            m_face = nullptr;
        if (match)
            FcPatternDestroy(match);
        FcPatternDestroy(pattern);
        // Returning here leaves m_cr null, which Ready() reports, and the other handles null,
        // which the destructor checks for.
        if (!m_face)
            return;
        // Pixels per font unit. A new HarfBuzz font is scaled to its units per em, so shaping
        // results come in font units: with 2048 units per em, an advance of 2048 becomes 16
        // pixels.
        m_scale = kGlyphSize / float(m_face->units_per_EM);
        hb_face_t* hbFace = hb_ft_face_create_referenced(m_face);
        m_hb = hb_font_create(hbFace);
        // The font holds its own reference to the face, so only the local one is dropped.
        hb_face_destroy(hbFace);
        m_buffer = hb_buffer_create();
        m_surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1024, 600);
        m_cr = cairo_create(m_surface);
        m_cairoFace = cairo_ft_font_face_create_for_ft_face(m_face, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP);
        cairo_set_font_face(m_cr, m_cairoFace);
        cairo_set_font_size(m_cr, kGlyphSize);
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        // With metrics hinting off, advances and positions are not rounded to whole pixels.
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_set_font_options(m_cr, options);
        cairo_font_options_destroy(options);
        cairo_set_source_rgb(m_cr, 0, 0, 0);
    }
    ~DirectPage()
    {
        if (m_cr)
            cairo_destroy(m_cr);
        if (m_cairoFace)
            cairo_font_face_destroy(m_cairoFace);
        if (m_surface)
            cairo_surface_destroy(m_surface);
        if (m_buffer)
            hb_buffer_destroy(m_buffer);
        if (m_hb)
            hb_font_destroy(m_hb);
        // The cairo face may still hold the FreeType face in its caches; both go with the process.
    }
    bool Ready() const { return m_cr != nullptr; }

    void DrawText(const std::u16string& text)
    {
        static const hb_feature_t features[] = {{HB_TAG('v', 'e', 'r', 't'), 1, 0, ~0u},
                                                {HB_TAG('v', 'r', 't', '2'), 1, 0, ~0u}};
        float x = 1024 - 40;
        for (size_t start = 0; start < text.size(); start += kGlyphsPerColumn) {
            const int count = int(std::min<size_t>(kGlyphsPerColumn, text.size() - start));
            // Clearing also resets the direction and script, so they are set again for each
            // column.
            hb_buffer_clear_contents(m_buffer);
            hb_buffer_add_utf16(m_buffer, reinterpret_cast<const uint16_t*>(text.data()) + start, count, 0, count);
            // Must come before the guess, which fills in only what is unset; otherwise the
            // direction would follow the script and the column would be shaped horizontally.
            hb_buffer_set_direction(m_buffer, HB_DIRECTION_TTB);
            hb_buffer_guess_segment_properties(m_buffer);
            hb_shape(m_hb, m_buffer, features, 2);
            unsigned int n = 0;
            const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(m_buffer, &n);
            const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(m_buffer, nullptr);
            // Shaping may change the number of glyphs, so the array follows n rather than count.
            // Keeping it as a member reuses its storage between columns.
            m_glyphs.resize(n);
            float y = 20;
            for (unsigned int i = 0; i < n; ++i) {
                // After shaping, codepoint holds a glyph index, as cairo expects. Vertical offsets
                // are measured from the glyph's top centre, hence the added half em: at x = 984, a
                // full-width glyph with an offset of -8 pixels lands back at 984.
                m_glyphs[i] = cairo_glyph_t{info[i].codepoint, x + kGlyphSize / 2 + pos[i].x_offset * m_scale,
                                            y - pos[i].y_offset * m_scale};
                // HarfBuzz's y axis points up and cairo's down. A top-to-bottom advance is
                // negative, so subtracting it moves down: 20 - (-16) = 36.
                y -= pos[i].y_advance * m_scale;
            }
            cairo_show_glyphs(m_cr, m_glyphs.data(), int(n));
            x -= kGlyphSize * 1.7f;
            if (x < 0)
                x = 1024 - 40;
        }
        cairo_surface_flush(m_surface);
    }

private:
    FT_Library m_library = nullptr;
    FT_Face m_face = nullptr;
    float m_scale = 1;
    hb_font_t* m_hb = nullptr;
    hb_buffer_t* m_buffer = nullptr;
    cairo_surface_t* m_surface = nullptr;
    cairo_t* m_cr = nullptr;
    cairo_font_face_t* m_cairoFace = nullptr;
    std::vector<cairo_glyph_t> m_glyphs;
};

void BM_VerticalPageGlyphsDirect(benchmark::State& state)
{
    DirectPage page;
    if (!page.Ready()) {
        state.SkipWithError("IPAMincho is not installed");
        return;
    }
    const std::u16string text = pageText();
    // One untimed pass fills the glyph caches, as Page's constructor does for the manager.
    page.DrawText(text);
    for (auto _ : state) {
        page.DrawText(text);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(text.size()));
}
BENCHMARK(BM_VerticalPageGlyphsDirect)->Unit(benchmark::kMillisecond);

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
        // Clearing is part of the timed work. The result replaces page.pane, so the calls below
        // fetch the pointer afresh.
        page.pane = CKVFBmpMemManager::ClearBitmap(page.pane, 1024, 600);
        m.SelectPen(&framePen);
        m.SelectBrush(&tint);
        m.DrawFrame(page.pane.get(), gfx::RectF{10, 10, 1004, 580}, 1, 2, 2, 2, 0, FALSE, 0x41);
        m.DrawFrame(page.pane.get(), gfx::RectF{30, 30, 330, 260}, 2, 12, 12, 12, 0, TRUE, 0x41);
        m.DrawFrameWithPen(page.pane.get(), gfx::RectF{30, 320, 330, 250}, 2, 0, FALSE, 0x41);
        // 400 x 300 is scaled by 0.75 to 300 x 225, which keeps its proportions and leaves 15
        // pixels to the second frame's left and top edges.
        m.DrawImage(page.pane.get(), picture.get(), gfx::RectF{45, 45, 300, 225}, gfx::RectF{0, 0, 400, 300}, FALSE);
        // The frames used the tint brush; without this the text would be drawn with it too.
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
    // Each page has its own manager, so the pen selected for one leaves the other alone, and the
    // black brush from the constructor stays selected throughout.
    Page left(512), right(512);
    SRenderPen framePen;
    framePen.width = 1;
    for (auto _ : state) {
        for (Page* page : {&left, &right}) {
            page->pane = CKVFBmpMemManager::ClearBitmap(page->pane, 512, 600);
            page->manager.SelectPen(&framePen);
            page->manager.DrawFrame(page->pane.get(), gfx::RectF{8, 8, 496, 584}, 1, 1, 1, 1, 0, FALSE, 0x41);
            page->DrawText();
            // The flag is true for the left page only, so the two halves of the spread ask for
            // different corner marks.
            page->manager.DrawBookmarkCorner(page->pane.get(), page == &left, nullptr);
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PairOfPages)->Unit(benchmark::kMillisecond);

} // namespace
