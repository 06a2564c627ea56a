// Line building in a text box of a 1024 x 600 screen: a generated vertical text laid out
// screen after screen with the real drawing manager's measurements, each screen drawn.
#include "render/KVFBmpMemManager.h"
#include "render/tests/ElementText.h"
#include "render/tests/RenderTreeFixtures.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 600;
constexpr int kSize = 16;

// Kana, kanji, Latin words, digits and the punctuation and small kana that meet the kinsoku
// rules at line ends and starts.
std::u16string GeneratedText(size_t length)
{
    const std::u16string pieces[] = {u"吾輩は猫である。",
                                     u"名前はまだ無い、",
                                     u"どこで生れたか「頓と」見当がつかぬ。",
                                     u"Lectoria ",
                                     u"ニャーニャーっと泣いていた。",
                                     u"（かっこ）の中で",
                                     u"2026年に",
                                     u"書生という人間中で一番獰悪な種族であった。"};
    std::u16string text;
    // The step 5 shares no factor with the 8 pieces, so the order 0, 5, 2, 7, 4, 1, 6, 3 uses each
    // piece once before it repeats.
    for (size_t i = 0; text.size() < length; ++i)
        text += pieces[(i * 5) % std::size(pieces)];
    // The last piece may overshoot, so the text is cut to the exact length. Each character here is
    // one UTF-16 unit, so the cut can't split one.
    text.resize(length);
    return text;
}

// The render globals are given pointers to this object's manager, controller and page. The
// destructor resets them in its body, before those members are destroyed, and the constructor
// resets them first so that nothing set earlier affects the measurement.
struct Layout {
    explicit Layout(size_t length) : text(GeneratedText(length))
    {
        ResetRenderGlobals();
        SetDisplayZoom({7200, 1});
        SetBaseUnit(1);
        SetDrawContext(&manager);
        SetReaderController(&controller);
        page = CKVFBmpMemManager::CreateWhiteBitmap(kWidth, kHeight);
        SetFirstDrawTarget(page.get());
        font.size = kSize;
        font.flags = SRenderFont::kVertical;
        font.SetFace(u"IPAMincho");
        manager.SelectFont(&font, TRUE);
    }
    ~Layout() { ResetRenderGlobals(); }

    // Lays out one screen from `from`; the index where the next screen starts.
    size_t Screen(size_t from)
    {
        TestScreen screen;
        auto* box = new CRenderTextBox(WritingDirection::kVertical);
        // The qualified name calls the base container's AddItem directly, even where a derived
        // class overrides it.
        screen.Contents()->CRenderContainer::AddItem(box);
        auto* attr = new CRenderTextAttr;
        attr->fontSize = kSize;
        // Integer division: 16 / 3 gives 5. The line skip below is 16 * 3 / 2 = 24, one and a half
        // times the font size.
        attr->wordSpace = kSize / 3;
        attr->letterSpace = 0;
        attr->charSpace = 0;
        attr->baseLineSkip = kSize * 3 / 2;
        attr->lineSpace = 0;
        attr->parIndent = 0;
        box->SetAttr(attr);
        box->m_layoutRect = box->m_hitRect = box->m_contentRect = RECT{0, 0, kWidth, kHeight};
        box->m_active = 1;
        box->m_paragraphStart = 0;
        box->m_xOffset = box->m_yOffset = 0;
        box->m_font = font;
        // Feed starts at `from` and reports where it stopped; that index is kept and returned once
        // the box is drawn.
        const size_t next = text.Feed(box, from).next;
        ElementText::Forget(box);
        box->Draw(0);
        return next;
    }

    ElementText text;
    CKVFBmpMemManager manager{nullptr};
    TestController controller;
    SRenderFont font;
    // Held here because the draw target is set from the raw pointer, so the bitmap has to outlive
    // the drawing.
    std::shared_ptr<gfx::Bitmap> page;
};

// The text is built once outside the timed loop; each iteration then lays out and draws all its
// screens, each starting where the last one stopped.
void BM_TextBoxLayoutAndDraw(benchmark::State& state)
{
    Layout layout(static_cast<size_t>(state.range(0)));
    int64_t screens = 0;
    for (auto _ : state) {
        for (size_t at = 0; at < layout.text.text.size();) {
            const size_t next = layout.Screen(at);
            ++screens;
            // A screen that takes in no text would repeat forever, so the pass ends there.
            if (next == at)
                break;
            at = next;
        }
    }
    // Rate and invert together give the time per screen: 200 screens in one second show as 5 ms.
    state.counters["screens"] =
        benchmark::Counter(static_cast<double>(screens), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TextBoxLayoutAndDraw)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
