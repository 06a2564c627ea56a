// The controller's input: the mouse and keys of its page panes by mode, the text range picked for
// a quotation or the search dialog, the text of a range or of the screen on show, and the
// highlight of a search hit.
#include "page/ScreenViewManager.h"

#include "bookfile/KVFButton.h"
#include "bookfile/KVFTextFinder.h"
#include "page/ContentsView.h"
#include "page/EBookViewServices.h"
#include "page/RenderScreen.h"
#include "platform/window/MessageBox.h"
#include "platform/window/Window.h"
#include "platform/window/Wnd.h"
#include "render/RenderButtonInfo.h"
#include "render/RenderContainer.h"
#include "render/RenderState.h"
#include "render/RenderStatus.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace {

constexpr UINT kMessageRangeExceeded = 6411;
constexpr WPARAM kCommandQuotationEnd = 4028;
constexpr int kLayoutUnitsPerPixel = 7200;
constexpr int kEndPrompt = 1;

// Both bits together mark an item that is a whole range by itself; one end of a longer range
// carries kHighlightEnd alone. Clearing uses both, so either kind of mark goes.
constexpr DWORD kHighlightBits = PartFlag::kHighlightEnd | PartFlag::kHighlightOff;

void MarkEnd(CRenderParts* item) { item->m_partFlags |= PartFlag::kHighlightEnd; }

void MarkSingle(CRenderParts* item) { item->m_partFlags |= kHighlightBits; }

// Turns a pane pixel into layout units. At zoom 3/2, pixel 15 becomes 15 * 7200 * 2 / 3 = 72000.
// The product is formed in 64 bits and clamped to the 32-bit range; a zoom of 0 returns the pixel
// unchanged.
LONG ToLayout(LONG pixels, const SRatio& zoom)
{
    if (zoom.num == 0)
        return pixels;
    const int64_t v = static_cast<int64_t>(pixels) * kLayoutUnitsPerPixel * zoom.den / zoom.num;
    return static_cast<LONG>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// Whether the walked leaf is the item or lies inside it (a koma hit as a whole is walked as its
// glyphs).
bool IsWithin(const CRenderItem* leaf, const CRenderParts* item)
{
    if (leaf == item)
        return true;
    const CRenderWindow* window = AsWindow(const_cast<CRenderItem*>(leaf));
    for (const CRenderWindow* w = window != nullptr ? window->m_parent : nullptr; w != nullptr; w = w->m_parent)
        if (w == item)
            return true;
    return false;
}

// Appends the codes of one walked leaf; the number written.
DWORD AppendCodes(CRenderItem* leaf, WCHAR* out, DWORD room)
{
    if (room == 0)
        return 0;
    if (CRenderCharactor* glyph = AsGlyph(leaf)) {
        *out = glyph->m_code;
        return 1;
    }
    if (CRenderKoma* koma = AsKoma(leaf))
        return static_cast<DWORD>(koma->CopyGlyphCodes(out, static_cast<int>(std::min<DWORD>(room, INT_MAX))));
    return 0;
}

// Walks the screens from `at` in order, from the leaf at or inside `from` (null: the first) up to
// and including `to` (null: to the end of the first screen); at most count - 1 codes and a
// terminating 0. A range goes on into the next screens of the same page until its last item.
void CollectText(const CRenderScreenList& screens, POSITION at, const CRenderParts* from, const CRenderParts* to,
                 WCHAR* buffer, DWORD count)
{
    // The caller must pass a count of at least 1, because a terminating 0 is written even when
    // nothing was collected.
    DWORD n = 0;
    bool started = from == nullptr;
    // An item can be walked as several leaves, so reaching `to` does not end the text; the first
    // leaf after it does. With leaves A B C D, from B and to C, the walk writes B and C and ends
    // on D.
    bool inLast = false;
    DWORD page = 0;
    // One place is held back for the terminator: a count of 4 yields at most three codes.
    for (bool firstScreen = true; at != nullptr && n + 1 < count; firstScreen = false) {
        CRenderScreen* screen = screens.GetNext(at);
        if (firstScreen)
            page = screen->m_pageId;
        else if (to == nullptr || screen->m_pageId != page)
            break;
        SRenderWalk walk;
        screen->BeginItemWalk(walk);
        while (CRenderItem* leaf = screen->NextWalkItem(walk)) {
            const bool inTo = to != nullptr && IsWithin(leaf, to);
            if (inLast && !inTo) {
                buffer[n] = 0;
                return;
            }
            // The start is tested before the end, so a range of one item is still collected. If
            // the end turns up first, nothing has been written and the text is empty.
            if (!started) {
                if (from != nullptr && IsWithin(leaf, from))
                    started = true;
                else if (inTo) {
                    buffer[n] = 0;
                    return;
                } else {
                    continue;
                }
            }
            n += AppendCodes(leaf, buffer + n, count - 1 - n);
            inLast = inTo;
            if (n + 1 >= count)
                break;
        }
        // The last item closed this screen, so the next one must not be entered.
        if (inLast)
            break;
    }
    buffer[n] = 0;
}

} // namespace

// --- routing -----------------------------------------------------------------------------------

BOOL CScreenViewManager::OnMouse(CContentsView* pane, int /*side*/, UINT message, UINT keys, POINT point)
{
    BOOL used = FALSE;
    switch (message) {
    case WM_MOUSEMOVE:
        used = OnMouseMove(pane, keys, point);
        // A move without the left button means that the press is over, even if its release never
        // came here; the flag must not claim a later release.
        if (!used && (keys & MK_LBUTTON) == 0)
            m_mouseFlag = 0;
        return used;
    case WM_LBUTTONDOWN:
        used = OnLButtonDown(pane, keys, point);
        if (used)
            m_mouseFlag = 1;
        return used;
    case WM_LBUTTONUP:
        used = OnLButtonUp(pane, keys, point);
        // A press that was used also claims its release, so the caller doesn't treat the release
        // as a click of its own.
        if (!used && m_mouseFlag)
            used = TRUE;
        m_mouseFlag = 0;
        return used;
    default:
        return FALSE;
    }
}

BOOL CScreenViewManager::OnKeyDown(UINT key, UINT /*repeat*/, UINT /*flags*/)
{
    // In quotation mode all keys are swallowed, so they neither press buttons nor turn pages.
    if (m_view != nullptr && m_view->IsQuotationMode())
        return TRUE;
    if (key == VK_RETURN)
        return EnterPress();
    // Shift with an arrow key selects nothing here, and it must not turn the page either.
    if ((key == VK_LEFT || key == VK_RIGHT) && GetKeyState(VK_SHIFT) < 0)
        return TRUE;
    return FALSE;
}

BOOL CScreenViewManager::OnKeyUp(UINT key, UINT /*repeat*/, UINT /*flags*/)
{
    if (m_view != nullptr && m_view->IsQuotationMode())
        return TRUE;
    if (key == VK_RETURN)
        return EnterRelease();
    return FALSE;
}

// --- buttons under the mouse ---------------------------------------------------------------------

BOOL CScreenViewManager::OnLButtonDown(CContentsView* pane, UINT /*keys*/, POINT point)
{
    // The press only reports whether an item lies under the mouse; the range end itself is picked
    // on release, in OnLButtonUp.
    if (m_view != nullptr && m_view->IsQuotationMode()) {
        if (pane == nullptr || (pane != m_firstPane && pane != m_secondPane) || pane->GetPicture() == nullptr)
            return FALSE;
        CRenderScreen* screen = ScreenInPane(pane->GetPicture());
        const POINT at{ToLayout(point.x, m_displayZoom), ToLayout(point.y, m_displayZoom)};
        return screen != nullptr && screen->HitTest(at, 0) != nullptr ? TRUE : FALSE;
    }
    // Mode 1 holds a focused button that the mouse may have left, so the point is tested again and
    // the focus given up if it misses. Mode 0 needs only a focused button, and other modes take no
    // press.
    if (m_mode != 0) {
        if (m_mode != 1 || m_focusButton == nullptr)
            return FALSE;
        if (m_focusButton->HitTestButton(point) == nullptr)
            return LoseButtonFocus();
    } else if (m_focusButton == nullptr) {
        return FALSE;
    }
    if (m_focusButton->m_state != KVF_BUTTON_FOCUSED)
        return FALSE;
    // A button action is still pending: the press is used up without starting another.
    if (m_pendingKind == SVM_PENDING_BUTTON)
        return TRUE;
    return EngageFocusedButton(KVF_BUTTON_PRESSED);
}

BOOL CScreenViewManager::OnLButtonUp(CContentsView* pane, UINT keys, POINT point)
{
    const BOOL quotation = m_view != nullptr && m_view->IsQuotationMode();
    if (quotation || (m_view != nullptr && m_view->IsSearchOpen())) {
        // With the search dialog open a range is picked only with Ctrl held, so plain clicks pass
        // through. Quotation mode needs no key.
        if (!quotation && (keys & MK_CONTROL) == 0)
            return FALSE;
        if (pane == nullptr || (pane != m_firstPane && pane != m_secondPane))
            return FALSE;
        return PickRangeEnd(pane, point, quotation);
    }
    if (m_mode == 1 && m_focusButton != nullptr) {
        if (m_focusButton->HitTestButton(point) == nullptr)
            return LoseButtonFocus();
    } else if (m_mode != 0 || m_focusPosition == nullptr || m_focusButton == nullptr) {
        return FALSE;
    }
    // With nothing pending, the release activates a button that was pressed. During a wait it is
    // only recorded in m_keyFlags, and the event still counts as used.
    if (m_pendingKind != SVM_PENDING_BUTTON)
        return m_focusButton->m_state == KVF_BUTTON_PRESSED ? EngageFocusedButton(KVF_BUTTON_ACTIVATED) : FALSE;
    if (m_focusButton->m_state == KVF_BUTTON_PRESSED)
        m_keyFlags |= SVM_KEY_RELEASED_DURING_WAIT;
    return TRUE;
}

BOOL CScreenViewManager::OnMouseMove(CContentsView* pane, UINT keys, POINT point)
{
    const BOOL quotation = m_view != nullptr && m_view->IsQuotationMode();
    // True between the two clicks of PickRangeEnd. Before the first click only quotation mode
    // follows the mouse; with the search dialog the highlight starts once the start is picked.
    const bool choosingEnd = m_selectionStart != nullptr && m_selectionEnd == nullptr;
    if (quotation || (m_view != nullptr && m_view->IsSearchOpen() && choosingEnd)) {
        if (pane == nullptr || (pane != m_firstPane && pane != m_secondPane))
            return FALSE;
        CRenderScreen* screen = nullptr;
        const POINT at{ToLayout(point.x, m_displayZoom), ToLayout(point.y, m_displayZoom)};
        // ItemAtPoint already marks the item it returns, so an item rejected further down has to
        // be unmarked again.
        CRenderParts* item = ItemAtPoint(pane, at, &screen, choosingEnd ? TRUE : FALSE);
        if (item == nullptr || item == m_hoverItem)
            return FALSE;
        if (!choosingEnd) {
            // The item remembered from the last move may have gone with its screen, so it is
            // looked up before its flags are touched.
            if (ScreenHolding(m_hoverItem) != nullptr)
                m_hoverItem->m_partFlags &= ~kHighlightBits;
            MarkSingle(item);
        } else {
            if (screen->m_pageId != m_selectionPage) {
                // Not a range end: it must not start a highlight of its own.
                if (item != m_selectionStart)
                    item->m_partFlags &= ~kHighlightBits;
                return FALSE;
            }
            if (ScreenHolding(m_hoverItem) != nullptr)
                m_hoverItem->m_partFlags &= ~kHighlightBits;
            if (ScreenHolding(m_selectionStart) == nullptr) {
                ClearSelection();
                return FALSE;
            }
            // The start is marked again because the last hovered item may have been the start
            // itself, and its bits were just cleared.
            MarkEnd(m_selectionStart);
            if (item == m_selectionStart)
                MarkSingle(item);
            else
                MarkEnd(item);
        }
        m_hoverItem = item;
        Refresh(0);
        return TRUE;
    }
    if (m_mode == 0)
        return HoverButton(pane, keys, point);
    return FALSE;
}

// The new state is set before Refresh, so the button is seen in it before its action runs.
BOOL CScreenViewManager::EngageFocusedButton(int32_t state)
{
    CRenderButtonInfo* button = m_focusButton;
    button->m_state = state;
    ClosePopupBlock();
    Refresh(0);
    m_mode = 0;
    return ExecuteButtonAction(button, state, FALSE);
}

// The result is always FALSE, so a mouse handler can return it directly and leave the event to its
// caller.
BOOL CScreenViewManager::LoseButtonFocus()
{
    DropButtonFocus();
    m_mode = 0;
    ClosePopupBlock();
    Refresh(0);
    return FALSE;
}

void CScreenViewManager::DropButtonFocus()
{
    // Done before ClearFocus, while m_focusButton still names the button to be reset.
    if (m_focusButton != nullptr)
        m_focusButton->m_state = KVF_BUTTON_NORMAL;
    ClearFocus();
    m_keyFlags = 0;
}

// --- picking a range -------------------------------------------------------------------------------

CRenderParts* CScreenViewManager::ItemAtPoint(CContentsView* pane, POINT layoutPoint, CRenderScreen** screen,
                                              BOOL choosingEnd)
{
    // Cleared first, so that each failing path leaves the caller with no screen.
    if (screen != nullptr)
        *screen = nullptr;
    if (pane == nullptr || (pane != m_firstPane && pane != m_secondPane) || pane->GetPicture() == nullptr)
        return nullptr;
    CRenderScreen* shown = ScreenInPane(pane->GetPicture());
    if (shown == nullptr || (shown->m_flags & RENDER_SCREEN_BLANK) != 0)
        return nullptr;
    // The second argument tells the hit test whether a range end is wanted.
    CRenderParts* item = AsParts(shown->HitTest(layoutPoint, choosingEnd ? 1 : 0));
    if (item == nullptr)
        return nullptr;
    // The mark is a side effect that callers rely on: PickRangeEnd adds none of its own for the
    // ends of a longer range.
    MarkEnd(item);
    if (screen != nullptr)
        *screen = shown;
    return item;
}

// The first click picks the start, the second the end. A range is finished once both are set, so a
// further click begins a new one.
BOOL CScreenViewManager::PickRangeEnd(CContentsView* pane, POINT point, BOOL quotation)
{
    const POINT at{ToLayout(point.x, m_displayZoom), ToLayout(point.y, m_displayZoom)};
    CRenderScreen* screen = nullptr;
    // A start that no screen holds any more counts as not picked, and this click becomes the new
    // start.
    if (m_selectionStart == nullptr || m_selectionEnd != nullptr || ScreenHolding(m_selectionStart) == nullptr) {
        ClearSelection();
        CRenderParts* start = ItemAtPoint(pane, at, &screen, FALSE);
        if (start == nullptr)
            return FALSE;
        m_selectionStart = start;
        m_selectionEnd = nullptr;
        for (CContentsView* p : {m_firstPane, m_secondPane})
            if (p != nullptr)
                p->SetSelectionTip(kEndPrompt);
        // The screen and its index let DrawFirst tell whether the range began before the screen it
        // draws; the page id limits where it may end.
        m_selectionStartScreen = screen;
        m_selectionScreen = ScreenIndex(m_screens, screen);
        m_selectionPage = screen->m_pageId;
        return TRUE;
    }

    CRenderParts* end = ItemAtPoint(pane, at, &screen, TRUE);
    if (end == nullptr)
        return FALSE;
    // A range can't leave its page. The new item loses its mark, but the start is kept, so another
    // end can still be tried.
    if (screen->m_pageId != m_selectionPage) {
        end->m_partFlags &= ~kHighlightBits;
        AfxMessageBox(kMessageRangeExceeded, MB_ICONEXCLAMATION);
        return FALSE;
    }
    m_selectionEnd = end;
    // A range of one item is highlighted alone, as the mouse over it shows it.
    if (end == m_selectionStart)
        MarkSingle(end);
    // Both ends and their marks must be in place here, since SendMessage returns only after the
    // command was handled. m_view is set in both branches, because OnLButtonUp gets here only
    // through a view that is in quotation mode or has the search open.
    if (quotation) {
        if (CWnd* window = m_view->GetViewWindow(); window != nullptr && window->GetSafeHwnd() != nullptr)
            window->SendMessage(WM_COMMAND, kCommandQuotationEnd, 0);
    } else {
        m_view->SeedSearchText();
    }
    return TRUE;
}

// Looks for the item through all screens of the list, not just the pair on show. Callers use it to
// check a remembered item before they touch it; null gives null.
CRenderScreen* CScreenViewManager::ScreenHolding(const CRenderItem* item)
{
    if (item == nullptr)
        return nullptr;
    for (POSITION p = m_screens.GetHeadPosition(); p != nullptr;) {
        CRenderScreen* screen = m_screens.GetNext(p);
        if (screen->FindEither(item, item) != nullptr)
            return screen;
    }
    return nullptr;
}

void CScreenViewManager::ClearSelection()
{
    // An item of a screen that was laid out again is gone: only items still held are touched.
    for (CRenderParts* item : {m_selectionStart, m_selectionEnd, m_hoverItem})
        if (ScreenHolding(item) != nullptr)
            item->m_partFlags &= ~kHighlightBits;
    m_selectionStart = nullptr;
    m_selectionEnd = nullptr;
    m_hoverItem = nullptr;
    m_selectionPage = 0;
    // A negative index tells DrawFirst and DrawSecond to leave the highlight mode alone. Nothing
    // is redrawn here, so the marks stay visible until the caller refreshes.
    m_selectionScreen = -1;
    m_selectionStartScreen = nullptr;
    SetHighlightMode(-1);
}

// The user may pick a range backwards. The screens are searched in list order, so if the start
// lies on the third and the end on the second, the end is returned as the earlier item.
CRenderParts* CScreenViewManager::OrderSelection(const CRenderParts* a, const CRenderParts* b)
{
    for (POSITION p = m_screens.GetHeadPosition(); p != nullptr;)
        if (CRenderParts* found = m_screens.GetNext(p)->FindEither(a, b))
            return found;
    return nullptr;
}

// Needs room for two locations in out, the start and the end of the range. The selection is used
// up whatever the result, and Refresh takes its highlight off the page.
BOOL CScreenViewManager::TakeSelectionRange(SRenderLocation* out)
{
    BOOL taken = FALSE;
    if (out != nullptr && m_selectionStart != nullptr && m_selectionEnd != nullptr) {
        CRenderParts* earlier = OrderSelection(m_selectionStart, m_selectionEnd);
        CRenderScreen* screen = ScreenHolding(earlier);
        // Null when neither end is in the list any more; the result then stays FALSE.
        if (screen != nullptr) {
            CRenderParts* later = earlier == m_selectionStart ? m_selectionEnd : m_selectionStart;
            screen->FillLocation(earlier, &out[0], false);
            screen->FillLocation(later, &out[1], true);
            // The range ends after the last character: one UTF-16 unit on.
            if (AsGlyph(later) != nullptr)
                out[1].charOffset += 2;
            // A page id of 0 means that a location was not filled, and half a range is not
            // reported as taken.
            taken = out[0].pageId != 0 && out[1].pageId != 0 ? TRUE : FALSE;
        }
    }
    ClearSelection();
    Refresh(0);
    return taken;
}

BOOL CScreenViewManager::TakeSelectionText(WCHAR* buffer, DWORD count)
{
    BOOL taken = FALSE;
    if (buffer != nullptr && count != 0 && m_selectionStart != nullptr && m_selectionEnd != nullptr) {
        CRenderParts* earlier = OrderSelection(m_selectionStart, m_selectionEnd);
        if (CRenderScreen* screen = ScreenHolding(earlier)) {
            CRenderParts* later = earlier == m_selectionStart ? m_selectionEnd : m_selectionStart;
            // Starts at the screen of the earlier item and may go on into later screens of the
            // page. Text that doesn't fit is cut off, and the result is still TRUE. If no range is
            // found, the buffer is not written.
            CollectText(m_screens, m_screens.Find(screen), earlier, later, buffer, count);
            taken = TRUE;
        }
    }
    ClearSelection();
    Refresh(0);
    return taken;
}

BOOL CScreenViewManager::GetScreenText(WCHAR* buffer, DWORD count)
{
    const auto usable = [this](CRenderScreen* s) {
        return s != nullptr && (s->m_flags & RENDER_SCREEN_BLANK) == 0 && m_screens.Find(s) != nullptr;
    };
    // The first screen is preferred; the second serves when the first is blank or no longer in the
    // list.
    CRenderScreen* screen = usable(m_lastDrawnFirst) ? m_lastDrawnFirst : m_lastDrawnSecond;
    // With neither screen usable the caller still gets an empty text along with FALSE.
    if (buffer != nullptr && count != 0 && !usable(screen))
        std::fill(buffer, buffer + count, WCHAR{0});
    return usable(screen) ? CopyScreenText(screen, buffer, count) : FALSE;
}

BOOL CScreenViewManager::CopyScreenText(CRenderScreen* screen, WCHAR* buffer, DWORD count)
{
    if (buffer == nullptr || count == 0)
        return FALSE;
    // The whole buffer is zeroed before the screen is looked up, so a failure also leaves an empty
    // text.
    std::fill(buffer, buffer + count, WCHAR{0});
    const POSITION at = screen != nullptr ? m_screens.Find(screen) : nullptr;
    if (at == nullptr)
        return FALSE;
    // With no start and no end, CollectText takes this one screen from its first leaf to its last.
    CollectText(m_screens, at, nullptr, nullptr, buffer, count);
    return TRUE;
}

void CScreenViewManager::SelectFoundText(const tagKVFFindPos* hit)
{
    // The earlier highlight goes even when there is no new hit, but the screen is not redrawn in
    // that case.
    ClearSelection();
    if (hit == nullptr)
        return;
    // The hit's page must be laid out first, because the items to be marked are looked for in the
    // resulting pair. A hit without an object id only shows its place.
    if (!LayoutAt(m_screens, m_current, hit->location, CurrentPercentage(), FALSE, FALSE) ||
        hit->location.objectIds[0] == 0)
        return;
    CRenderScreen* first = FirstScreen();
    CRenderScreen* second = SecondScreen();
    CRenderScreen* found = first;
    CRenderParts* start = first != nullptr ? AsParts(first->FindByLocation(hit->location)) : nullptr;
    if (start == nullptr && second != nullptr) {
        found = second;
        start = AsParts(second->FindByLocation(hit->location));
    }
    if (start == nullptr)
        return;

    CRenderParts* end = nullptr;
    // The distance is added to the character offset to find the last item. The search begins on
    // the screen holding the start and goes on to the second screen, as a hit can run across both.
    if (hit->distance != 0) {
        SRenderLocation last = hit->location;
        last.charOffset += hit->distance;
        end = AsParts(found->FindByLocation(last));
        if (end == nullptr && found == first && second != nullptr)
            end = AsParts(second->FindByLocation(last));
    }
    // If the end isn't found, or falls on the same item as the start, the start is marked alone
    // and serves as both ends.
    if (end != nullptr && end != start) {
        MarkEnd(start);
        MarkEnd(end);
    } else {
        MarkSingle(start);
        end = start;
    }
    // With both ends set this is a finished range: TakeSelectionText can read it, and the next
    // click in PickRangeEnd starts afresh. The selection index stays at -1, so drawing keeps the
    // highlight mode that ClearSelection set.
    m_selectionStart = start;
    m_selectionEnd = end;
    if (m_view != nullptr)
        m_view->SyncMainController(this);
    Refresh(0);
}
