// The glyph item: measuring and drawing one character.
#include "render/RangeDecorations.h"
#include "render/RenderButtonInfo.h"
#include "render/RenderController.h"
#include "render/RenderDrawContext.h"
#include "render/RenderItem.h"
#include "render/RenderState.h"
#include "render/RenderTextBox.h"

#include "platform/MemoryPoison.h"
#include "platform/graphics/GraphicsTypes.h"

namespace {

constexpr WCHAR kSpace = 0x0020;

// The glyphs given back on this thread, for the next ones made: a list threaded through their
// memory (poisoned for the address sanitizer while listed). The list is kept short enough that a
// thread holds at most a few screens' worth, and is given back to the heap when the thread ends.
struct SFreeGlyph {
    SFreeGlyph* next;
};
constexpr int kMaxFreeGlyphs = 4096;
thread_local SFreeGlyph* t_freeGlyphs = nullptr;
thread_local int t_freeGlyphCount = 0;
thread_local bool t_glyphPoolClosed = false;

struct SGlyphPoolCloser {
    ~SGlyphPoolCloser()
    {
        t_glyphPoolClosed = true;
        while (SFreeGlyph* glyph = t_freeGlyphs) {
            UnpoisonMemory(glyph, sizeof(CRenderCharactor));
            t_freeGlyphs = glyph->next;
            ::operator delete(glyph);
        }
        t_freeGlyphCount = 0;
    }
};

// Whether glyphs given back may still be kept: not once the thread's closer has run. The closer
// is made with the thread's first glyph given back, so that it runs when the thread ends.
bool GlyphPoolOpen()
{
    thread_local SGlyphPoolCloser closer;
    (void)closer;
    return !t_glyphPoolClosed;
}

void* TakeFreeGlyph()
{
    SFreeGlyph* glyph = t_freeGlyphs;
    if (!glyph)
        return nullptr;
    UnpoisonMemory(glyph, sizeof(CRenderCharactor));
    t_freeGlyphs = glyph->next;
    --t_freeGlyphCount;
    return glyph;
}

bool IsPresentColour(DWORD argb) { return argb > 0x00FFFFFF; }

} // namespace

void* CRenderCharactor::operator new(std::size_t size)
{
    if (size == sizeof(CRenderCharactor))
        if (void* memory = TakeFreeGlyph())
            return memory;
    return ::operator new(size);
}

void* CRenderCharactor::operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    if (size == sizeof(CRenderCharactor))
        if (void* memory = TakeFreeGlyph())
            return memory;
    return ::operator new(size, std::nothrow);
}

void CRenderCharactor::operator delete(void* memory, std::size_t size) noexcept
{
    if (!memory)
        return;
    if (size != sizeof(CRenderCharactor) || t_freeGlyphCount >= kMaxFreeGlyphs || !GlyphPoolOpen()) {
        ::operator delete(memory);
        return;
    }
    auto* glyph = static_cast<SFreeGlyph*>(memory);
    glyph->next = t_freeGlyphs;
    t_freeGlyphs = glyph;
    ++t_freeGlyphCount;
    PoisonMemory(glyph, sizeof(CRenderCharactor));
}

CRenderCharactor::~CRenderCharactor()
{
    if (m_button)
        m_button->RemovePart(this);
}

int CRenderCharactor::GetCentreOffset() { return (2 * m_ascent - (m_layoutRect.right - m_layoutRect.left)) / 2; }

void CRenderCharactor::Measure()
{
    IRenderDrawContext* dc = GetDrawContext();
    if (!dc)
        return;
    gfx::RectF box{0, 0, 0, 0};
    float ascent = 0;
    dc->DrawGlyph(nullptr, m_code, &box, m_angle, &ascent);
    m_layoutRect.right = m_layoutRect.left + static_cast<LONG>(box.width);
    m_layoutRect.bottom = m_layoutRect.top + static_cast<LONG>(box.height);
    SetAscent(static_cast<int>(ascent));
}

DWORD CRenderCharactor::Draw(DWORD flags)
{
    const bool measureOnly = (flags & DrawFlag::kMeasureOnly) != 0;
    if (m_button && m_active) {
        IRenderController* controller = GetReaderController();
        if (controller && controller->IsInteractive()) {
            if (measureOnly)
                return RenderStatus::kDone;
            m_button->m_shown = 1;
        }
    }
    if (measureOnly)
        return RenderStatus::kDone;

    gfx::RectF glyphRect;
    gfx::RectF cellRect;
    LayoutRectToPixels(m_layoutRect, glyphRect);
    LayoutRectToPixels(m_hitRect, cellRect);

    IRenderDrawContext* dc = GetDrawContext();
    gfx::Bitmap* target = GetDrawTarget(this);
    if (!dc || !target)
        return RenderStatus::kDone;

    bool startedHighlight = false;
    if (GetHighlightMode() <= 0 && (m_partFlags & PartFlag::kHighlightEnd)) {
        SetHighlightMode(1);
        startedHighlight = true;
    }

    float angle = 0;
    if (CRenderTextBox* box = FindEnclosingTextBox(this))
        angle = box->m_nekaseAngle;

    if (SRenderBrush* back = dc->GetBackBrushRecord(); back && IsPresentColour(back->colour)) {
        dc->SwapBackBrush();
        dc->FillRect(target, cellRect, 0);
        dc->SwapBackBrush();
    }

    if (GetHighlightMode() > 0) {
        dc->FillRect(target, cellRect, 0);
        dc->SwapInverseBrush();
        if (m_code != kSpace)
            dc->DrawGlyph(target, m_code, &glyphRect, angle, nullptr);
        dc->SwapInverseBrush();
        const bool endsHere =
            (m_partFlags & PartFlag::kHighlightOff) || ((m_partFlags & PartFlag::kHighlightEnd) && !startedHighlight);
        if (endsHere)
            SetHighlightMode(-1);
    } else if (m_code != kSpace) {
        dc->DrawGlyph(target, m_code, &glyphRect, angle, nullptr);
    }

    OpenRangesAtGlyph(this);
    FlushPendingRuby(m_hitRect);
    return DrawRangeDecorations(this, flags);
}
