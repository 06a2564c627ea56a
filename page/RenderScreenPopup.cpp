// The screen's pop-up blocks: the floating block a pop-up's contents are laid out into, its
// placement beside the button that opened it or at the place of its control in the text, and the
// rectangle of a pop-up window's pane beside the link that opened it.
//
// Layout lengths of the widest books come close to the 32-bit range (a pop-up is laid out in
// three times the screen's size, and a screen may be 65535 book units of 7200 layout units), so
// every position is worked out in 64 bits and stored back clamped to the range of a rectangle.
#include "page/RenderScreen.h"

#include "page/RenderScreenAttr.h"
#include "render/RenderContentsPanel.h"
#include "render/RenderController.h"
#include "render/RenderPopupWindow.h"
#include "render/RenderState.h"
#include "render/RenderStatus.h"

#include <algorithm>
#include <limits>
#include <new>

namespace {

constexpr DWORD kPopupBackground = 0xFFFFFFFF;
constexpr SHORT kPopupRuleCode = 0x22;

constexpr int kPlaceBesideReference = 0;
constexpr int kPlaceAtTop = 1;
constexpr int kPlaceCentred = 16;
constexpr int kPlaceCentredToo = 17;
constexpr DWORD kPaneAtTop = 0x10;

// A rectangle in 64-bit layout units.
struct WideRect {
    int64_t left = 0;
    int64_t top = 0;
    int64_t right = 0;
    int64_t bottom = 0;

    int64_t Width() const { return right - left; }
    int64_t Height() const { return bottom - top; }
};

WideRect Widen(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

LONG Clamp(int64_t v)
{
    return static_cast<LONG>(
        std::clamp<int64_t>(v, std::numeric_limits<LONG>::min(), std::numeric_limits<LONG>::max()));
}

RECT Narrow(const WideRect& r) { return {Clamp(r.left), Clamp(r.top), Clamp(r.right), Clamp(r.bottom)}; }

// A rectangle of the given size with its top-left corner at (left, top).
WideRect At(int64_t left, int64_t top, int64_t width, int64_t height)
{
    return {left, top, left + width, top + height};
}

// Edges may touch.
bool Inside(const WideRect& r, const WideRect& bounds)
{
    return r.left >= bounds.left && r.top >= bounds.top && r.right <= bounds.right && r.bottom <= bounds.bottom;
}

// Touching edges do not intersect.
bool Intersects(const WideRect& a, const WideRect& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

int64_t CentredLeft(const WideRect& bounds, int64_t width) { return bounds.left + (bounds.Width() - width) / 2; }

// Moves a finished pop-up block with its children so that its top-left corner lies at `place`,
// shows it, and tells whether it lies inside the bounds.
bool MovePopupTo(CRenderBlock* block, const WideRect& place, const WideRect& bounds)
{
    const WideRect now = Widen(block->m_layoutRect);
    block->OffsetBy(Clamp(place.left - now.left), Clamp(place.top - now.top));
    block->m_active = 1;
    return Inside(Widen(block->m_layoutRect), bounds);
}

// A pop-up window's controller keeps its blocks inside the window's own body.
WideRect PopupBounds(const CRenderScreen& screen)
{
    const IRenderController* controller = GetReaderController();
    if (controller && controller->IsPopupWindowController() && screen.m_contentsPanel)
        return Widen(screen.m_contentsPanel->m_layoutRect);
    return Widen(screen.m_layoutRect);
}

} // namespace

CRenderPopupWindow* CRenderScreen::BeginPopupBlock(CRenderContainer** previous)
{
    const WORD direction = m_attr ? m_attr->m_direction : WritingDirection::kHorizontal;
    auto* block = new (std::nothrow) CRenderPopupWindow(direction);
    if (!block)
        return nullptr;
    block->m_parent = this;
    block->m_attr.ruleCode = kPopupRuleCode;
    block->m_attr.backgroundColour = kPopupBackground;
    const WideRect screen = Widen(m_layoutRect);
    block->SetLayoutRect(Narrow({0, 0, 3 * screen.right, 3 * screen.bottom}));
    block->m_active = 0;
    if (previous)
        *previous = m_currentContainer;
    m_currentContainer = block;
    return block;
}

bool CRenderScreen::PlacePopupBlock(CRenderBlock* block, const RECT& reference, WORD direction, int mode)
{
    if (!block)
        return false;
    block->Finish(FALSE);
    const WideRect bounds = PopupBounds(*this);
    const WideRect now = Widen(block->m_layoutRect);
    const int64_t left = CentredLeft(bounds, now.Width());
    WideRect place = now;
    switch (mode) {
    case kPlaceBesideReference: {
        RECT rect = block->m_layoutRect;
        ChoosePopupPosition(rect, reference, direction, Narrow(bounds));
        place = At(rect.left, rect.top, now.Width(), now.Height());
        break;
    }
    case kPlaceAtTop:
        place = At(left, bounds.top, now.Width(), now.Height());
        break;
    case kPlaceCentred:
    case kPlaceCentredToo:
        place = At(left, bounds.top + (bounds.Height() - now.Height()) / 2, now.Width(), now.Height());
        break;
    default:
        break;
    }
    return MovePopupTo(block, place, bounds);
}

bool CRenderScreen::PlacePopupBlockAt(CRenderBlock* block, CRenderBlock* enclosing, int32_t offsetX, int32_t offsetY)
{
    if (!block)
        return false;
    block->Finish(FALSE);
    const WideRect bounds = PopupBounds(*this);
    WideRect content = bounds;
    WORD direction = block->GetDirection();
    if (enclosing) {
        RECT rect;
        enclosing->GetContentRect(rect);
        content = Widen(rect);
        direction = enclosing->GetDirection();
    }
    const WideRect now = Widen(block->m_layoutRect);
    const int64_t width = now.Width();
    const int64_t height = now.Height();
    int64_t x = offsetX;
    int64_t y = offsetY;
    int64_t left = 0;
    if (direction == WritingDirection::kHorizontal) {
        if (content.left + x + width > bounds.right)
            x = bounds.right - width - content.left;
        left = std::max(content.left + x, bounds.left);
    } else {
        if (content.right - x - width < bounds.left)
            x = content.right - width - bounds.left;
        left = std::min(content.right - x, bounds.right) - width;
    }
    if (content.top + y + height > bounds.bottom)
        y = bounds.bottom - height - content.top;
    const int64_t top = std::max(content.top + y, bounds.top);
    return MovePopupTo(block, At(left, top, width, height), bounds);
}

void CRenderScreen::ChoosePopupPosition(RECT& rect, const RECT& reference, WORD direction, const RECT& boundsRect)
{
    const WideRect r = Widen(reference);
    const WideRect b = Widen(boundsRect);
    const WideRect given = Widen(rect);
    const int64_t w = given.Width();
    const int64_t h = given.Height();

    // Left edges beside the reference above or below it, top edges beside it to the right or left.
    const int64_t alongX[3] = {r.left, r.right - w, b.right - w};
    const int64_t alongY[3] = {r.top, r.bottom - h, b.top};
    const int64_t above = r.top - h;
    const int64_t below = r.bottom;
    const int64_t rightOf = r.right;
    const int64_t leftOf = r.left - w;

    WideRect candidates[12];
    int n = 0;
    auto rowsAt = [&](int64_t top) {
        for (int64_t x : alongX)
            candidates[n++] = At(x, top, w, h);
    };
    auto columnsAt = [&](int64_t left) {
        for (int64_t y : alongY)
            candidates[n++] = At(left, y, w, h);
    };
    WideRect fallback;
    if (direction == WritingDirection::kHorizontal) {
        rowsAt(above);
        rowsAt(below);
        columnsAt(rightOf);
        columnsAt(leftOf);
        fallback = At(b.left, b.top, w, h);
    } else {
        columnsAt(rightOf);
        columnsAt(leftOf);
        rowsAt(above);
        rowsAt(below);
        fallback = At(b.right - w, b.top, w, h);
    }
    WideRect chosen = fallback;
    for (const WideRect& c : candidates) {
        if (Inside(c, b)) {
            chosen = c;
            break;
        }
    }
    rect = Narrow(chosen);
}

void CRenderScreen::PlacePopupRect(RECT& rect, DWORD flags, const RECT& avoid, BOOL forceTop, BOOL preferLeft)
{
    const WideRect book = Widen(rect);
    const int64_t w = book.Width() * CRenderScreenAttr::kUnit;
    const int64_t h = book.Height() * CRenderScreenAttr::kUnit;
    const WideRect s = Widen(m_layoutRect);
    const WideRect a = Widen(avoid);
    const int64_t centred = CentredLeft(s, w);

    auto atTop = [&]() {
        if (s.Width() >= w)
            return At(centred, s.top, w, h);
        return At(preferLeft ? s.left : s.right - w, s.top, w, h);
    };
    WideRect chosen;
    if ((flags & kPaneAtTop) || forceTop) {
        chosen = atTop();
    } else {
        const WideRect candidates[] = {
            At(centred, s.top, w, h),     At(centred, s.bottom - h, w, h), At(s.left, s.top, w, h),
            At(s.right - w, s.top, w, h), At(s.left, s.bottom - h, w, h),  At(s.right - w, s.bottom - h, w, h),
        };
        chosen = atTop();
        for (const WideRect& c : candidates) {
            if (!Intersects(c, a)) {
                chosen = c;
                break;
            }
        }
    }
    rect = Narrow(chosen);
}
