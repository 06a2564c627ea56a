// The render state module.
#include "render/RenderState.h"

#include "render/RenderContainer.h"
#include "render/RenderController.h"
#include "render/RenderControls.h"
#include "render/RenderScreenBase.h"
#include "render/RenderTimedControls.h"

#include "platform/graphics/GraphicsTypes.h"

namespace {

// Holds one file-local record, `g`, that the render classes share through plain setters and
// getters, and computes the scales and unit conversions that depend on it. Layout and drawing code
// store a pointer or value here for a later item to pick up, so the order of calls matters: what
// is read is whatever was set last. A paused layout copies its part of the record with
// SaveLayoutState and puts it back with RestoreLayoutState. An item about to be destroyed goes
// through ForgetRenderItem, which clears the slots that still point at it.
struct SRenderGlobals {
    IRenderDrawContext* drawContext = nullptr;
    CKVFReader* reader = nullptr;
    gfx::Bitmap* firstTarget = nullptr;
    gfx::Bitmap* secondTarget = nullptr;
    IRenderController* controller = nullptr;
    SRatio displayZoom;
    SRatio textScale;
    int baseUnit = 160;
    int buttonState = 0;
    int highlightMode = 0;
    DWORD rangeState = 0;
    CRenderParts* empLineStart = nullptr;
    CRenderParts* buttonRangeStart = nullptr;
    CRenderCtrlSound* soundControl = nullptr;
    int savedFontSize = 0;
    CRenderCtrlSpace* pendingSpace = nullptr;
    CRenderCtrlSpace* carriedSpace = nullptr;
    CRenderParts* lastCommitted = nullptr;
    CRenderKoma* pendingRuby = nullptr;
    DWORD pendingRubyValue = 0;
    DWORD layoutStatus = 0;
    SRenderElementNode* stopElement = nullptr;
    SRenderElement* splitElement = nullptr;
    SFillRepeatState fillRepeat;
};

SRenderGlobals g;

constexpr double kLayoutUnitsPerInch = 7200.0;

} // namespace

void ResetRenderGlobals()
{
    // Two values outlive a reset and are copied out before the whole record is overwritten: the
    // fill-repeat record and the value that goes with a pending ruby. The ruby pointer itself is
    // cleared.
    const SFillRepeatState fillRepeat = g.fillRepeat;
    const DWORD rubyValue = g.pendingRubyValue;
    g = SRenderGlobals();
    g.fillRepeat = fillRepeat;
    g.pendingRubyValue = rubyValue;
}

void SetDrawContext(IRenderDrawContext* context) { g.drawContext = context; }
IRenderDrawContext* GetDrawContext() { return g.drawContext; }
void SetBookReader(CKVFReader* reader) { g.reader = reader; }
CKVFReader* GetBookReader() { return g.reader; }
void SetFirstDrawTarget(gfx::Bitmap* target) { g.firstTarget = target; }
gfx::Bitmap* GetFirstDrawTarget() { return g.firstTarget; }
void SetSecondDrawTarget(gfx::Bitmap* target) { g.secondTarget = target; }

gfx::Bitmap* GetDrawTarget(const CRenderItem* item)
{
    // IsWindow is tested before the cast below, which is valid for window items alone. The
    // controller is needed because the reading direction decides which target belongs to which
    // side.
    if (!item || !item->IsWindow() || !g.controller)
        return nullptr;
    const CRenderScreenBase* screen = static_cast<const CRenderWindow*>(item)->GetScreen();
    if (!screen)
        return nullptr;
    const bool leftToRight = g.controller->IsLeftToRight() != FALSE;
    // Side 1 takes the first target when reading left to right, side 0 takes it when reading right
    // to left. Other combinations, including a side that is neither 0 nor 1, get the second
    // target.
    const bool first = screen->m_side == 1 ? leftToRight : (screen->m_side == 0 && !leftToRight);
    return first ? g.firstTarget : g.secondTarget;
}

void SetReaderController(IRenderController* controller) { g.controller = controller; }
IRenderController* GetReaderController() { return g.controller; }

void SetDisplayZoom(SRatio zoom) { g.displayZoom = zoom; }
SRatio GetDisplayZoom() { return g.displayZoom; }

void SetTextScalePercent(int percent) { g.textScale.Set(percent, 100); }

SRatio SetTextScale(SRatio scale)
{
    g.textScale = scale;
    return scale;
}

SRatio GetTextScale() { return g.textScale; }

namespace {

// Computes (r + parts - 1) / parts as one fraction, without dividing first. A text scale of
// 150/100 with 10 parts gives (150 + 9 * 100) / (10 * 100) = 1050/1000, so text grown by half
// yields a scale of 1.05.
SRatio& Damp(SRatio& out, int32_t parts)
{
    const int64_t n = g.textScale.num;
    const int64_t d = g.textScale.den;
    out.num = static_cast<int32_t>(n + (parts - 1) * d);
    out.den = static_cast<int32_t>(parts * d);
    return out.Reduce();
}

} // namespace

SRatio& GetDampedTextScale10(SRatio& out) { return Damp(out, 10); }
SRatio& GetDampedTextScale5(SRatio& out) { return Damp(out, 5); }
SRatio& GetDampedTextScale2(SRatio& out) { return Damp(out, 2); }
void SetBaseUnit(int unit) { g.baseUnit = unit; }
int GetBaseUnit() { return g.baseUnit; }

void SetHighlightMode(int mode)
{
    if (mode > 0)
        g.highlightMode = 1;
    else if (mode < 0)
        g.highlightMode = 0;
    else
        g.highlightMode = g.highlightMode ? 0 : 1;
}

int GetHighlightMode() { return g.highlightMode; }
void SetCurrentButtonState(int state) { g.buttonState = state; }
int GetCurrentButtonState() { return g.buttonState; }
// Either of the two low bits is enough: states 1, 2 and 3 are active, 4 is not.
bool IsCurrentButtonActive() { return (g.buttonState & 3) != 0; }
DWORD& RenderRangeState() { return g.rangeState; }

void SetEmpLineStartPart(CRenderParts* part) { g.empLineStart = part; }
CRenderParts* GetEmpLineStartPart() { return g.empLineStart; }
void SetButtonRangeStartPart(CRenderParts* part) { g.buttonRangeStart = part; }
CRenderParts* GetButtonRangeStartPart() { return g.buttonRangeStart; }
void SetCurrentSoundControl(CRenderCtrlSound* control) { g.soundControl = control; }
CRenderCtrlSound* GetCurrentSoundControl() { return g.soundControl; }
void SetSavedFontSize(int size) { g.savedFontSize = size; }
int GetSavedFontSize() { return g.savedFontSize; }
void SetPendingSpace(CRenderCtrlSpace* space) { g.pendingSpace = space; }
CRenderCtrlSpace* GetPendingSpace() { return g.pendingSpace; }
void SetCarriedSpace(CRenderCtrlSpace* space) { g.carriedSpace = space; }
CRenderCtrlSpace* GetCarriedSpace() { return g.carriedSpace; }
void SetLastCommittedPart(CRenderParts* part) { g.lastCommitted = part; }
CRenderParts* GetLastCommittedPart() { return g.lastCommitted; }

DWORD SetLayoutStatus(DWORD status)
{
    g.layoutStatus = status;
    return status;
}

DWORD GetLayoutStatus() { return g.layoutStatus; }
void SetStopElement(SRenderElementNode* node) { g.stopElement = node; }
SRenderElementNode* GetStopElement() { return g.stopElement; }
void SetSplitElement(SRenderElement* element) { g.splitElement = element; }
SRenderElement* GetSplitElement() { return g.splitElement; }

// There is one slot. A ruby still waiting here is replaced without being drawn, so it has to be
// flushed before the next one is set.
void SetPendingRuby(CRenderKoma* ruby, DWORD value)
{
    g.pendingRuby = ruby;
    g.pendingRubyValue = value;
}

CRenderKoma* GetPendingRuby() { return g.pendingRuby; }
DWORD GetPendingRubyValue() { return g.pendingRubyValue; }

void FlushPendingRuby(const RECT& glyphRect)
{
    CRenderKoma* ruby = g.pendingRuby;
    if (!ruby)
        return;
    // The slot is emptied before the ruby draws. A flush reached from inside that drawing then
    // finds nothing to repeat, and a ruby set during it is not wiped afterwards.
    const DWORD value = g.pendingRubyValue;
    g.pendingRuby = nullptr;
    g.pendingRubyValue = 0;
    ruby->DrawPendingRuby(glyphRect, value);
}

void SetFillRepeatState(const SFillRepeatState& state) { g.fillRepeat = state; }

SFillRepeatState& GetFillRepeatState(SFillRepeatState& out)
{
    out = g.fillRepeat;
    return out;
}

void ClearFillRepeatState() { g.fillRepeat = SFillRepeatState(); }

SRenderLayoutState SaveLayoutState()
{
    // The values are matched by position, so their order must follow the members of
    // SRenderLayoutState.
    return {g.savedFontSize, g.pendingSpace, g.carriedSpace, g.lastCommitted,
            g.layoutStatus,  g.splitElement, g.fillRepeat};
}

void RestoreLayoutState(const SRenderLayoutState& state)
{
    // The pending ruby, the range state and the stop element are not in the saved state; they stay
    // as the work in between left them.
    g.savedFontSize = state.savedFontSize;
    g.pendingSpace = state.pendingSpace;
    g.carriedSpace = state.carriedSpace;
    g.lastCommitted = state.lastCommitted;
    g.layoutStatus = state.layoutStatus;
    g.splitElement = state.splitElement;
    g.fillRepeat = state.fillRepeat;
}

void ForgetRenderItem(const CRenderItem* item)
{
    // Takes slots of different pointer types by reference. Both sides are compared as CRenderItem
    // pointers, so the match is by object whatever type the slot has. A null item clears nothing.
    auto forget = [item](auto*& slot) {
        if (slot && static_cast<const CRenderItem*>(slot) == item)
            slot = nullptr;
    };
    forget(g.empLineStart);
    forget(g.buttonRangeStart);
    forget(g.soundControl);
    forget(g.pendingSpace);
    forget(g.carriedSpace);
    forget(g.lastCommitted);
    forget(g.pendingRuby);
}

int BookToLayout(int value, SRatio scale)
{
    // MulDiv rounds to the nearest unit: value 5 at scale 1/7 is 36000 / 7 = 5142.86 and gives
    // 5143.
    return MulDiv(static_cast<int>(static_cast<int64_t>(value) * 7200), scale.num, scale.den);
}

int MetricToLayout(int value, SRatio scale)
{
    // With the default base unit of 160, value 10 at scale 3/2 gives 1600 * 3 / 2 = 2400.
    return MulDiv(static_cast<int>(static_cast<int64_t>(g.baseUnit) * value), scale.num, scale.den);
}

float LayoutToPixels(LONG value)
{
    const long double zoom = static_cast<long double>(g.displayZoom.num) / g.displayZoom.den;
    // At zoom 2/1, 3600 layout units come to 3600 / 7200 * 2 = 1 pixel.
    return static_cast<float>(static_cast<long double>(value) * (1.0L / kLayoutUnitsPerInch) * zoom);
}

void LayoutRectToPixels(const RECT& rect, gfx::RectF& out)
{
    out.x = LayoutToPixels(rect.left);
    out.y = LayoutToPixels(rect.top);
    // The size is converted from the whole-number difference, not from two converted edges, so
    // rects of equal layout width have equal pixel width wherever they lie.
    out.width = LayoutToPixels(rect.right - rect.left);
    out.height = LayoutToPixels(rect.bottom - rect.top);
}
