// The render state: the one process-wide environment of the render engine. It points at the
// services of the active view (drawing manager, book reader, drawing targets, controller),
// holds the display zoom, the text scale and the base unit, and carries the small pieces of
// state that one item leaves for the next during layout and drawing. It owns nothing it points
// to; an item that is deleted is forgotten by it (ForgetRenderItem). UI thread only.
#pragma once

#include "platform/Types.h"
#include "platform/graphics/Forward.h"
#include "render/Ratio.h"

class CKVFReader;
class CRenderCtrlSound;
class CRenderCtrlSpace;
class CRenderItem;
class CRenderKoma;
class CRenderParts;
class IRenderController;
class IRenderDrawContext;
struct SRenderElement;
struct SRenderElementNode;

// The text box's fill-repeat recount record.
struct SFillRepeatState {
    SRenderElementNode* fillNode = nullptr;
    int32_t wanted = 0;
    int32_t lineKind = 0;
    int32_t flag = 0;
};

void ResetRenderGlobals();

void SetDrawContext(IRenderDrawContext* context);
IRenderDrawContext* GetDrawContext();
void SetBookReader(CKVFReader* reader);
CKVFReader* GetBookReader();
void SetFirstDrawTarget(gfx::Bitmap* target);
gfx::Bitmap* GetFirstDrawTarget();
void SetSecondDrawTarget(gfx::Bitmap* target);
// The pane bitmap that an item inside a screen draws into; null outside a screen or with no
// controller.
gfx::Bitmap* GetDrawTarget(const CRenderItem* item);
void SetReaderController(IRenderController* controller);
IRenderController* GetReaderController();

void SetDisplayZoom(SRatio zoom);
SRatio GetDisplayZoom();
void SetTextScalePercent(int percent);
SRatio SetTextScale(SRatio scale);
SRatio GetTextScale();
// Scales that grow more slowly than the text: (r + 9) / 10, (r + 4) / 5 and (r + 1) / 2 of
// the text scale r.
SRatio& GetDampedTextScale10(SRatio& out);
SRatio& GetDampedTextScale5(SRatio& out);
SRatio& GetDampedTextScale2(SRatio& out);
void SetBaseUnit(int unit);
int GetBaseUnit();

// > 0 on, < 0 off, 0 toggles.
void SetHighlightMode(int mode);
int GetHighlightMode();
void SetCurrentButtonState(int state);
int GetCurrentButtonState();
bool IsCurrentButtonActive();
// The range state bits (RangeState); drawing code reads and changes them in place.
DWORD& RenderRangeState();

void SetEmpLineStartPart(CRenderParts* part);
CRenderParts* GetEmpLineStartPart();
void SetButtonRangeStartPart(CRenderParts* part);
CRenderParts* GetButtonRangeStartPart();
void SetCurrentSoundControl(CRenderCtrlSound* control);
CRenderCtrlSound* GetCurrentSoundControl();
void SetSavedFontSize(int size);
int GetSavedFontSize();
void SetPendingSpace(CRenderCtrlSpace* space);
CRenderCtrlSpace* GetPendingSpace();
void SetCarriedSpace(CRenderCtrlSpace* space);
CRenderCtrlSpace* GetCarriedSpace();
void SetLastCommittedPart(CRenderParts* part);
CRenderParts* GetLastCommittedPart();
DWORD SetLayoutStatus(DWORD status);
DWORD GetLayoutStatus();
void SetStopElement(SRenderElementNode* node);
SRenderElementNode* GetStopElement();
void SetSplitElement(SRenderElement* element);
SRenderElement* GetSplitElement();

// The ruby koma whose protruding ruby is drawn again after the next glyph.
void SetPendingRuby(CRenderKoma* ruby, DWORD value);
CRenderKoma* GetPendingRuby();
DWORD GetPendingRubyValue();
void FlushPendingRuby(const RECT& glyphRect);

void SetFillRepeatState(const SFillRepeatState& state);
SFillRepeatState& GetFillRepeatState(SFillRepeatState& out);
void ClearFillRepeatState();

// What one element's layout leaves for the next: kept aside while a layout pauses, so that the
// layouts and drawing done in between do not change how it goes on.
struct SRenderLayoutState {
    int savedFontSize = 0;
    CRenderCtrlSpace* pendingSpace = nullptr;
    CRenderCtrlSpace* carriedSpace = nullptr;
    CRenderParts* lastCommitted = nullptr;
    DWORD layoutStatus = 0;
    SRenderElement* splitElement = nullptr;
    SFillRepeatState fillRepeat;
};
SRenderLayoutState SaveLayoutState();
void RestoreLayoutState(const SRenderLayoutState& state);

// Clears every reference the render state holds to `item`; every render item calls it as it
// is destroyed, so no later layout or draw follows a deleted item.
void ForgetRenderItem(const CRenderItem* item);

// Book length v to layout units: MulDiv(v * 7200, scale).
int BookToLayout(int value, SRatio scale);
// Text metric v to layout units: MulDiv(base unit * v, scale).
int MetricToLayout(int value, SRatio scale);
// Layout units to device pixels with the display zoom, in extended precision.
float LayoutToPixels(LONG value);
// A layout rect in pixels, edge by edge: right and bottom are left + width and top + height.
void LayoutRectToPixels(const RECT& rect, gfx::RectF& out);
