// The view controller's buttons: keyboard focus over the buttons of the pair on show, the mouse
// over them, Enter, and their command lists (jumps, links to other books and web addresses,
// pop-up windows and blocks, sounds). Commands a pop-up window's controller cannot carry out
// itself go to the main controller through UM_DEFERRED_ACTION; a list that waits for a sound or a
// pop-up window keeps its place in the pending fields.
#include "page/ScreenViewManager.h"

#include "bookfile/KVFBookLookup.h"
#include "bookfile/KVFButton.h"
#include "bookfile/KVFObject.h"
#include "bookfile/KVFPage.h"
#include "bookfile/KVFReader.h"
#include "bookfile/KVFSound.h"
#include "bookfile/KVFTag.h"
#include "page/ContentsView.h"
#include "page/EBookViewServices.h"
#include "page/RenderScreen.h"
#include "platform/ByteOrder.h"
#include "platform/Message.h"
#include "platform/window/Browser.h"
#include "platform/window/MessageBox.h"
#include "platform/window/Window.h"
#include "platform/window/Wnd.h"
#include "render/KVFBmpMemManager.h"
#include "render/RenderButtonInfo.h"
#include "render/RenderItem.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// A jump carries a 32-bit page id at offset 0 and a 32-bit object id at offset 4, both
// little-endian.
constexpr size_t kJumpSize = 8;
// A show command carries 16-bit flags at offset 0 and a 32-bit object id at offset 2, packed with
// no gap between them, so the fields must be loaded bytewise.
constexpr size_t kShowSize = 6;
constexpr WORD kLinkBook = 17;
constexpr WORD kLinkUrl = 18;
// Counted in UTF-16 units, not bytes; a longer id is cut to this length before the lookup.
constexpr size_t kBookIdUnits = 16;
constexpr UINT kMessageBookNotFound = 6317;
constexpr UINT kMessageBrowserFailed = 6013;
constexpr LONG kPopupMargin = 20;
constexpr int kStopAllSounds = 0xFFFF;
constexpr int kStopBlockingSound = 2;

// Records carried by UM_DEFERRED_ACTION, by key; the message's lParam is the key, so a record is
// freed exactly once, by the receiver, or here when its window is gone before delivery.
struct SDeferredRecord {
    // The window the message was posted to. The sweep tests it with IsWindow to find records that
    // can no longer be delivered.
    HWND window;
    std::vector<BYTE> bytes;
};
// Guards both the record table and the next key. It is not recursive, so code that holds it must
// not call another function here that takes it.
std::mutex g_deferredLock;
std::map<LPARAM, SDeferredRecord>& DeferredRecords()
{
    // Built on first use, so the table does not depend on the order in which static objects are
    // constructed.
    static std::map<LPARAM, SDeferredRecord> records;
    return records;
}
// Starts at 1 because an lParam of 0 means an action without a record.
LPARAM g_nextDeferredKey = 1;

// The bytes of a deferred record, removed from the table; empty when the key is unknown.
bool TakeDeferredRecord(LPARAM key, std::vector<BYTE>* out)
{
    std::lock_guard<std::mutex> lock(g_deferredLock);
    auto& records = DeferredRecords();
    auto found = records.find(key);
    // A key that was already taken or swept is not found, and the output vector is then left as it
    // was.
    if (found == records.end())
        return false;
    *out = std::move(found->second.bytes);
    records.erase(found);
    return true;
}

// Returns the parameter bytes if at least the given number are there, else null. The cast keeps
// the comparison signed: against an unsigned size, a negative size field would become a huge value
// and pass.
const BYTE* ParamBytes(const tagKVFCmdParamSet* command, size_t size)
{
    if (command->size < static_cast<int32_t>(size) || command->GetParam() == nullptr)
        return nullptr;
    return static_cast<const BYTE*>(command->GetParam());
}

} // namespace

// --- deferred actions ---------------------------------------------------------------------------

size_t CScreenViewManager::DeferredActionCount()
{
    // Records of windows that have gone are still counted until the next sweep drops them.
    std::lock_guard<std::mutex> lock(g_deferredLock);
    return DeferredRecords().size();
}

void CScreenViewManager::FreeUndeliverableDeferredActions()
{
    std::lock_guard<std::mutex> lock(g_deferredLock);
    auto& records = DeferredRecords();
    // erase returns the following node, so the loop goes on without using the iterator it has just
    // invalidated.
    for (auto it = records.begin(); it != records.end();)
        it = ::IsWindow(it->second.window) ? std::next(it) : records.erase(it);
}

// Copies the parameter bytes into the table and posts their key to the view's window. The caller's
// buffer may go away as soon as this returns. FALSE means that nothing was queued and no record
// was left behind.
BOOL CScreenViewManager::PostDeferredAction(DWORD code, const BYTE* param, size_t size)
{
    // The sweep takes the lock itself, so it has to run before the lock is taken below.
    FreeUndeliverableDeferredActions();
    CWnd* window = m_view != nullptr ? m_view->GetViewWindow() : nullptr;
    const HWND hwnd = window != nullptr ? window->GetSafeHwnd() : nullptr;
    if (hwnd == nullptr)
        return FALSE;
    LPARAM key = 0;
    if (size != 0) {
        // The inner scope releases the lock before the message is posted; TakeDeferredRecord on
        // the failure path needs the same lock. The record is stored before posting, so the
        // receiver cannot look for a key that is not there yet.
        std::lock_guard<std::mutex> lock(g_deferredLock);
        key = g_nextDeferredKey++;
        DeferredRecords()[key] = SDeferredRecord{hwnd, std::vector<BYTE>(param, param + size)};
    }
    if (::PostMessage(hwnd, UM_DEFERRED_ACTION, code, key))
        return TRUE;
    // An action without parameters has key 0 here, which matches no record, so the call then
    // changes nothing.
    std::vector<BYTE> dropped;
    TakeDeferredRecord(key, &dropped);
    return FALSE;
}

// Carries out an action posted by PostDeferredAction. The record is taken from the table first,
// whatever the code is, so it is freed even when the action turns out to be unusable.
void CScreenViewManager::RunDeferredAction(DWORD code, LPARAM data)
{
    std::vector<BYTE> bytes;
    const bool carried = data != 0 && TakeDeferredRecord(data, &bytes);

    // The focus and the waiting list are copied here so that the show branch can put them back
    // after ClearFocus and CloseAll. The button's state is read now because it is set to 0 below.
    CRenderScreen* focusScreen = m_focusScreen;
    const POSITION focusPosition = m_focusPosition;
    CRenderButtonInfo* focusButton = m_focusButton;
    const int32_t focusState = focusButton != nullptr ? focusButton->m_state : 0;
    const DWORD pendingKind = m_pendingKind;
    CRenderButtonInfo* pendingButton = m_pendingButton;
    const DWORD pendingState = m_pendingState;
    void* pendingCommand = m_pendingCommand;
    const size_t pendingIndex = m_pendingCommandIndex;

    // A jump gives up the waiting list, while a show command gets its list back further down.
    if (code == KVF_TAG_COMMAND_JUMP)
        ClearPending();
    if ((code == KVF_TAG_COMMAND_JUMP || code == KVF_TAG_COMMAND_SHOW_OBJECT) && focusButton != nullptr)
        focusButton->m_state = 0;
    if (code == KVF_TAG_COMMAND_JUMP || code == KVF_TAG_COMMAND_SHOW_OBJECT)
        ClearFocus();
    // Runs for each code. This is all that a posted close-pop-up command needs, so it has no
    // branch of its own below.
    CloseAll();

    if (code == KVF_TAG_COMMAND_JUMP && carried && bytes.size() >= kJumpSize) {
        DoJump(bytes.data(), bytes.size());
    } else if (code == KVF_TAG_COMMAND_SHOW_OBJECT && carried && bytes.size() >= kShowSize) {
        // The focus and the waiting list go back before the window opens, so the list that was
        // waiting can still be resumed at its old index.
        m_focusScreen = focusScreen;
        m_focusPosition = focusPosition;
        m_focusButton = focusButton;
        if (focusButton != nullptr)
            focusButton->m_state = focusState;
        m_pendingKind = pendingKind;
        m_pendingButton = pendingButton;
        m_pendingState = pendingState;
        m_pendingCommand = pendingCommand;
        m_pendingCommandIndex = pendingIndex;
        CKVFObject* object = m_reader != nullptr ? m_reader->GetObject(LoadLE32(bytes.data() + 2), 0) : nullptr;
        if (object != nullptr) {
            if (auto* window = dynamic_cast<CKVFWindow*>(object))
                ShowWindowObject(window, LoadLE16(bytes.data()), focusButton, TRUE);
            // Pairs with GetObject and also runs when the object is not a window.
            m_reader->ReleaseObject(object);
        }
    }
}

// --- command lists ------------------------------------------------------------------------------

bool CScreenViewManager::IsListedButton(const CRenderButtonInfo* button) const
{
    // The button is compared by address and never dereferenced, so a pointer to a button that may
    // already be deleted can be asked about here.
    for (POSITION pos = m_screens.GetHeadPosition(); pos;) {
        const CRenderScreen* screen = m_screens.GetNext(pos);
        if (screen->m_buttonList.Find(const_cast<CRenderButtonInfo*>(button)) != nullptr)
            return true;
    }
    return false;
}

// Runs the commands a button has for one state, in order. A handler result of 2 parks the list in
// the pending fields, -1 ends it, and 0 or 1 lets it go on, so a failed command does not stop
// those after it. With resume set and a list waiting, the button, state and index come from the
// pending fields and replace the arguments.
BOOL CScreenViewManager::ExecuteButtonAction(CRenderButtonInfo* button, int state, BOOL resume)
{
    if (button == nullptr)
        return FALSE;
    POSITION position = nullptr;
    size_t index = 0;
    if (m_pendingKind == SVM_PENDING_BUTTON && resume) {
        // The waiting list goes on after the commands that have run.
        button = m_pendingButton;
        state = static_cast<int>(m_pendingState);
        index = m_pendingCommandIndex;
        ClearPending();
        // A button whose screen has gone takes its waiting list with it.
        if (button == nullptr || (!IsListedButton(button) && m_popupBlock == nullptr))
            return TRUE;
        // The place is kept as a count and found again by walking the list. If the second of four
        // commands made the list wait, the index is 2; two commands are skipped here and the third
        // runs next.
        position = button->GetFirstCommand(m_reader, state);
        for (size_t i = 0; i < index && position != nullptr; ++i)
            button->GetNextCommand(position);
    } else {
        position = button->GetFirstCommand(m_reader, state);
        // A new list replaces a waiting one only if it has commands. A button with nothing to do
        // for this state leaves the waiting list untouched.
        if (m_pendingKind == SVM_PENDING_BUTTON) {
            if (position == nullptr)
                return TRUE;
            ClearPending();
        }
    }

    // A jump lays the pair out anew and closing or opening a pop-up block deletes the open one:
    // the list stops when its button went with them.
    const bool listed = IsListedButton(button);
    // The buttons of a pop-up block are not in a screen's list. For such a button, a change of the
    // open block is taken to mean that the button has gone.
    const CRenderBlock* block = m_popupBlock;
    auto buttonGone = [&] { return listed ? !IsListedButton(button) : m_popupBlock != block; };

    // Unknown commands leave this value alone. It can then only be 0 or 1, because 2 and -1 have
    // already left the function.
    int result = 1;
    while (position != nullptr) {
        tagKVFCmdParamSet* command = button->GetNextCommand(position);
        if (command == nullptr)
            break;
        // Counted before the command runs, so a list that waits continues after the command that
        // made it wait and does not repeat it.
        ++index;
        switch (command->code) {
        case KVF_TAG_COMMAND_JUMP:
            if (const BYTE* p = ParamBytes(command, kJumpSize))
                result = DoJump(p, kJumpSize);
            else
                result = 0;
            break;
        case KVF_TAG_COMMAND_LINK:
            result = DoLink(static_cast<const KVFTwoTextsRecord*>(command->GetParam()));
            break;
        case KVF_TAG_COMMAND_CLOSE_POPUP:
            result = DoClosePopup();
            break;
        case KVF_TAG_SOUND_STOP:
            if (m_manager != nullptr)
                m_manager->StopSound(kStopAllSounds, FALSE);
            result = 1;
            break;
        case KVF_TAG_COMMAND_SHOW_OBJECT:
            if (const BYTE* p = ParamBytes(command, kShowSize))
                result = DoShowObject(p, kShowSize, button);
            else
                result = 0;
            break;
        default:
            break;
        }
        if (result == 2) {
            m_pendingKind = SVM_PENDING_BUTTON;
            m_pendingButton = button;
            m_pendingState = static_cast<DWORD>(state);
            m_pendingCommandIndex = index;
            return TRUE;
        }
        if (result == -1)
            return TRUE;
        // This has to come before the code after the loop, which may write to the button.
        // Returning here also keeps the loop from calling GetNextCommand on a deleted button.
        if ((command->code == KVF_TAG_COMMAND_JUMP || command->code == KVF_TAG_COMMAND_CLOSE_POPUP ||
             command->code == KVF_TAG_COMMAND_SHOW_OBJECT) &&
            buttonGone())
            return TRUE;
    }

    // The follow-up is for the button that still has the focus; its commands may have moved the
    // focus elsewhere.
    if (m_pendingKind != SVM_PENDING_BUTTON && button == m_focusButton) {
        if (state == KVF_BUTTON_FOCUSED || state == KVF_BUTTON_ACTIVATED) {
            UpdateHoverFromCursor();
        } else if (state == KVF_BUTTON_PRESSED && (m_keyFlags & SVM_KEY_RELEASED_DURING_WAIT)) {
            // Enter came up while the pressed list was waiting. For example, a press starts a
            // sound, the release sets the flag, and when the sound ends the resumed list finishes
            // here and the activated list runs at last.
            button->m_state = KVF_BUTTON_ACTIVATED;
            ClosePopupBlock();
            Refresh(0);
            // Cleared before the nested call, so one release gives one activation.
            m_keyFlags &= ~SVM_KEY_RELEASED_DURING_WAIT;
            ExecuteButtonAction(button, KVF_BUTTON_ACTIVATED, FALSE);
        }
    }
    return TRUE;
}

// Returns 0 when the jump fails, 1 when it leads to the place already shown, and -1 when the view
// has moved or the jump was handed over, which ends the command list.
int CScreenViewManager::DoJump(const BYTE* param, size_t size)
{
    if (param == nullptr || size < kJumpSize)
        return 0;
    if (IsPopupWindowController()) {
        PostDeferredAction(KVF_TAG_COMMAND_JUMP, param, kJumpSize);
        return -1;
    }
    // A copy from before the layout. It shows afterwards whether the view moved, and it is the
    // place that goes into the history.
    const _SVMStatus kept = m_status;
    const DWORD pageId = LoadLE32(param);
    const DWORD objectId = LoadLE32(param + 4);
    SRenderLocation location{};
    // If the object cannot be located, the two ids from the command are used as they are, with the
    // object id in the first slot.
    if (!m_resolver.LocateObject(pageId, objectId, &location)) {
        location = SRenderLocation{};
        location.pageId = pageId;
        location.objectIds[0] = objectId;
    }
    m_layoutTarget = location;
    if (!LayoutAt(m_screens, m_current, location, CurrentPercentage(), FALSE, FALSE))
        return 0;
    // A jump to the current place adds no history entry, and the command list goes on.
    if (SameStatus(kept, m_status))
        return 1;
    if (m_view != nullptr) {
        m_view->SyncMainController(this);
        m_view->ForgetPreviousMode();
    }
    PushHistory(kept);
    return -1;
}

// Returns 1 when a web address was opened, -1 when another book was found, which ends the list,
// and 0 otherwise, which lets the list go on.
int CScreenViewManager::DoLink(const KVFTwoTextsRecord* link)
{
    if (link == nullptr || link->text1 == nullptr)
        return 0;
    if (link->word == kLinkBook) {
        // The length is in bytes and is halved to get units. A length of 40 gives 20 units, which
        // are cut to 16.
        std::u16string id(link->text1, std::min<size_t>(link->length1 / 2, kBookIdUnits));
        tag_MgrContentsTbl* record = nullptr;
        CBookShelf* shelf = nullptr;
        IKVFBookLookup* facade = IKVFBookLookup::GetInstance();
        if (facade == nullptr || !facade->FindBookById(id.c_str(), &record, &shelf)) {
            AfxMessageBox(kMessageBookNotFound, MB_ICONEXCLAMATION);
            return 0;
        }
        if (m_view != nullptr && m_view->SetJumpTarget(record, shelf)) {
            // The close command is posted, not sent, so the running command list returns before
            // the window handles it.
            if (CWnd* window = m_view->GetViewWindow())
                window->PostMessage(WM_COMMAND, SVM_COMMAND_CLOSE_BOOK, 0);
        }
        return -1;
    }
    if (link->word == kLinkUrl) {
        // The platform opens http and https addresses only: a book cannot start a program or
        // open a local file through another scheme.
        const std::u16string url(link->text1, link->length1 / 2);
        if (OpenWebAddress(url.c_str()))
            return 1;
        AfxMessageBox(kMessageBrowserFailed, MB_ICONEXCLAMATION);
        return 0;
    }
    return 0;
}

// The object's type decides what happens, and the result tells the command list whether to go on,
// wait or end.
int CScreenViewManager::DoShowObject(const BYTE* param, size_t size, CRenderButtonInfo* button)
{
    if (param == nullptr || size < kShowSize || m_reader == nullptr)
        return 0;
    const WORD flags = LoadLE16(param);
    CKVFObject* object = m_reader->GetObject(LoadLE32(param + 2), 0);
    if (object == nullptr)
        return 0;
    int result = 0;
    switch (object->m_type) {
    case KVF_TYPE_WINDOW:
        // The main controller opens the window from a copy of the parameters. The -1 ends this
        // list before it can use a button that may have gone with the closed block.
        if (IsPopupWindowController()) {
            PostDeferredAction(KVF_TAG_COMMAND_SHOW_OBJECT, param, kShowSize);
            ClosePopupBlock();
            result = -1;
        } else if (auto* window = dynamic_cast<CKVFWindow*>(object)) {
            result = ShowWindowObject(window, flags, button, FALSE);
        }
        break;
    case KVF_TYPE_POPUP_WIN:
        result = ShowPopupBlockObject(object, flags, button);
        break;
    case KVF_TYPE_SOUND: {
        auto* sound = static_cast<CKVFSound*>(object);
        const BOOL started = m_manager != nullptr && m_manager->PlaySoundObject(sound, m_reader);
        // The list waits only for a sound that really started and whose m_noWait is 0. If it did
        // not start, the result is 1, so the list does not wait for an end that will not come.
        result = started && sound->m_noWait == 0 ? 2 : 1;
        break;
    }
    default:
        break;
    }
    m_reader->ReleaseObject(object);
    return result;
}

RECT CScreenViewManager::PopupWindowRect(WORD width, WORD height, WORD pageWidth, WORD pageHeight)
{
    // The sums are taken wide and held to 16 bits, so that a huge window cannot wrap to a tiny one.
    const LONG w = std::min<LONG>(static_cast<LONG>(width) + kPopupMargin, 0xFFFF);
    const LONG h = std::min<LONG>(static_cast<LONG>(height) + kPopupMargin, 0xFFFF);
    RECT rect{0, 0, w, h};
    // The width is held to two pages and the height to one. With a 600 by 800 page, a 1500 by 700
    // window grows to 1520 by 720 and is then cut to 1200 by 720.
    rect.right = std::min<LONG>(rect.right, 2 * static_cast<LONG>(pageWidth));
    rect.bottom = std::min<LONG>(rect.bottom, static_cast<LONG>(pageHeight));
    return rect;
}

// Picks a screen and an anchor rectangle, works out where the window goes, and asks the view to
// open it. The result 2 makes a calling command list wait.
int CScreenViewManager::ShowWindowObject(CKVFWindow* window, WORD flags, CRenderButtonInfo* button, BOOL fromView)
{
    if (window == nullptr)
        return 0;
    const bool secondHalf = m_status.splitPage && m_status.secondHalf;
    CRenderScreen* screen = nullptr;
    RECT anchor{};
    if (button != nullptr) {
        anchor = button->GetButtonBounds();
        screen = dynamic_cast<CRenderScreen*>(button->GetScreen());
    }
    // Without a button, or when its screen is not a CRenderScreen, the last drawn screen of the
    // current half serves, then the laid-out one. The anchor becomes the whole layout rectangle,
    // replacing any button bounds.
    if (screen == nullptr) {
        screen = secondHalf ? m_lastDrawnSecond : m_lastDrawnFirst;
        if (screen == nullptr)
            screen = secondHalf ? SecondScreen() : FirstScreen();
        if (screen != nullptr)
            anchor = screen->m_layoutRect;
    }
    if (screen == nullptr)
        return 0;
    // Bit 0 moves the window to the other screen of the pair. The anchor stays where it was, and
    // so does the screen if there is no other.
    if (flags & 1) {
        CRenderScreen* other = screen == m_lastDrawnFirst ? m_lastDrawnSecond : m_lastDrawnFirst;
        if (other != nullptr)
            screen = other;
    }
    // The host is the pane whose picture holds the chosen screen; a screen not found in the first
    // pane is given to the second.
    const bool inFirstPane = ScreenInPane(m_firstBitmap.get()) == screen;
    CContentsView* host = inFirstPane ? m_firstPane : m_secondPane;

    // Page size used when the book has no header to read it from.
    WORD pageWidth = 600;
    WORD pageHeight = 800;
    if (m_reader != nullptr && m_reader->m_pBookHeader != nullptr) {
        pageWidth = m_reader->m_pBookHeader->pageWidth;
        pageHeight = m_reader->m_pBookHeader->pageHeight;
    }
    RECT rect = PopupWindowRect(window->m_textWidth, window->m_textHeight, pageWidth, pageHeight);
    const BOOL side = m_status.splitPage ? IsLeftToRight() : (inFirstPane ? TRUE : FALSE);
    screen->PlacePopupRect(rect, flags, anchor, fromView, side);

    // The starting status for the pop-up window: the window object's id serves as its page id, the
    // current location is the one to return to, and both zoom percentages are taken over.
    _SVMStatus status{};
    status.location.pageId = window->m_id;
    status.returnLocation = m_status.location;
    status.zoomMode = 0;
    status.normalPercentage = m_status.normalPercentage;
    status.zoomModePercentage = m_status.zoomModePercentage;
    status.splitPage = 1;
    if (m_view != nullptr)
        m_view->OpenPopupPanes(host, &rect, &status);
    return 2;
}

int CScreenViewManager::ShowPopupBlockObject(CKVFObject* popup, WORD flags, CRenderButtonInfo* button)
{
    ClosePopupBlock();
    CRenderScreen* screen = button != nullptr ? dynamic_cast<CRenderScreen*>(button->GetScreen()) : nullptr;
    if (screen == nullptr)
        screen = FirstScreen();
    // The bit is cleared and not just ignored, because the same flags are passed on to the
    // paginator.
    if (IsPopupWindowController())
        flags &= static_cast<WORD>(~1u);
    else if ((flags & 1) && screen != nullptr) {
        CRenderScreen* other = screen == m_lastDrawnFirst ? m_lastDrawnSecond : m_lastDrawnFirst;
        if (other != nullptr)
            screen = other;
    }
    if (screen == nullptr)
        return 0;
    // These are the button's own bounds even when bit 0 has chosen the other screen.
    const RECT bounds = button != nullptr ? button->GetButtonBounds() : screen->m_layoutRect;
    const WORD direction = static_cast<WORD>(button != nullptr ? button->m_direction : 0);
    m_popupBlock = m_paginator.LayoutPopupFromButton(popup, screen, bounds, direction, flags);
    Refresh(SVM_DRAW_AFTER_POPUP);
    return 1;
}

int CScreenViewManager::DoClosePopup()
{
    // A pop-up window's controller drops its own sounds, focus and waiting list first, then asks
    // the main controller to close it. The message has no parameters, so its key is 0.
    if (IsPopupWindowController()) {
        CancelInteraction(TRUE);
        PostDeferredAction(KVF_TAG_COMMAND_CLOSE_POPUP, nullptr, 0);
        return -1;
    }
    ClosePopupBlock();
    if (m_view != nullptr)
        m_view->ClosePopupPanes();
    return 0;
}

CRenderBlock* CScreenViewManager::OpenPopupBlock(CRenderScreenBase* screen, CRenderBlock* owner, DWORD popupId, int x,
                                                 int y)
{
    // The open block is closed even if the screen then proves unusable and null is returned.
    ClosePopupBlock();
    auto* target = dynamic_cast<CRenderScreen*>(screen);
    if (target == nullptr)
        return nullptr;
    m_popupBlock = m_paginator.LayoutPopup(target, owner, popupId, x, y);
    // The controller keeps the block, so the caller's pointer is good only until the block is next
    // closed.
    return m_popupBlock;
}

// Returns TRUE if a block or pop-up panes were open and have been closed. The page is redrawn here
// only when a block was.
BOOL CScreenViewManager::CloseAll()
{
    BOOL closed = FALSE;
    if (m_popupBlock != nullptr) {
        ClosePopupBlock();
        Refresh(0);
        closed = TRUE;
    }
    if (m_view != nullptr && m_view->ClosePopupPanes())
        closed = TRUE;
    return closed;
}

// --- interrupting and resuming ------------------------------------------------------------------

void CScreenViewManager::ClearFocus()
{
    // Forgets the focus without touching the button. A caller that wants the button drawn as
    // unfocused must set its state to 0 first, while the pointer is still there.
    m_focusScreen = nullptr;
    m_focusPosition = nullptr;
    m_focusButton = nullptr;
}

void CScreenViewManager::CancelInteraction(BOOL all)
{
    ClosePopupBlock();
    // A controller that is not interactive drops its own fields but leaves sounds, the wait sign
    // and the mode alone.
    if (!IsInteractive()) {
        ClearFocus();
        ClearPending();
        m_tabDuringWait = false;
        return;
    }
    if (m_manager != nullptr) {
        if (all)
            m_manager->StopSound(kStopAllSounds, TRUE);
        else
            m_manager->StopSound(kStopBlockingSound, FALSE);
    }
    if (m_view != nullptr)
        m_view->CancelWaitSign(TRUE);
    // Must come before ClearFocus, which loses the pointer. On a partial cancel the button keeps
    // its state.
    if (all && m_focusButton != nullptr)
        m_focusButton->m_state = 0;
    ClearFocus();
    ClearPending();
    m_tabDuringWait = false;
    // Mode 3 outlasts a cancel; the other modes fall back to 0, in which the mouse can give focus
    // again.
    if (m_mode != 3)
        m_mode = 0;
}

void CScreenViewManager::ResumeAfterWait(BOOL byUser)
{
    switch (m_pendingKind) {
    case SVM_PENDING_TIMED: {
        // Read before ClearPending. For a timed wait, this field holds draw flags that are
        // combined with those of the refresh below.
        const DWORD state = m_pendingState;
        const bool tab = m_tabDuringWait;
        ClearPending();
        m_tabDuringWait = false;
        Refresh((byUser ? (SVM_DRAW_USER_ENDED | SVM_DRAW_AFTER_WAIT) : SVM_DRAW_AFTER_WAIT) | state);
        // Replays a Tab that was held back during the wait. With TRUE, a replay that finds no
        // button keeps the old focus and does not turn the page.
        if (tab)
            FocusNextButton(m_screens, m_current, TRUE);
        break;
    }
    case SVM_PENDING_SHOW_ORDER:
        ClearPending();
        Refresh(byUser ? (SVM_DRAW_USER_ENDED | SVM_DRAW_CONTINUE_SHOW_ORDER) : SVM_DRAW_CONTINUE_SHOW_ORDER);
        break;
    case SVM_PENDING_BUTTON:
        // The waiting button must not be null, or the call returns before it reaches the resume
        // branch.
        ExecuteButtonAction(m_pendingButton, static_cast<int>(m_pendingState), TRUE);
        break;
    default:
        break;
    }
}

// Goes on with a button list or a timed wait. A wait in the show order is left as it is.
void CScreenViewManager::OnSoundEnded()
{
    if (m_pendingKind == SVM_PENDING_BUTTON) {
        ExecuteButtonAction(m_pendingButton, static_cast<int>(m_pendingState), TRUE);
    } else if (m_pendingKind == SVM_PENDING_TIMED) {
        ClearPending();
        m_tabDuringWait = false;
        Refresh(SVM_DRAW_AFTER_WAIT);
    }
}

BOOL CScreenViewManager::ResumePendingAction()
{
    // FALSE tells the caller that no button list was waiting, so nothing was resumed.
    if (m_pendingKind != SVM_PENDING_BUTTON)
        return FALSE;
    ResumeAfterWait(TRUE);
    return TRUE;
}

void CScreenViewManager::ForgetPendingControl(CRenderControl* control)
{
    // Only the pointer to the control is dropped; the timed wait itself goes on.
    if (control != nullptr && m_pendingKind == SVM_PENDING_TIMED && m_pendingCommand == control)
        m_pendingCommand = nullptr;
}

// --- keyboard focus -----------------------------------------------------------------------------

void CScreenViewManager::NextButton()
{
    // While a list waits or a sound of kind 2 plays, Tab does nothing, because moving the focus
    // would start another button's list.
    if (m_pendingKind == SVM_PENDING_BUTTON || (m_manager != nullptr && m_manager->IsSoundPlaying(2)))
        return;
    FocusNextButton(m_screens, m_current, FALSE);
}

void CScreenViewManager::PreviousButton()
{
    if (m_pendingKind == SVM_PENDING_BUTTON || (m_manager != nullptr && m_manager->IsSoundPlaying(2)))
        return;
    FocusPreviousButton(m_screens, m_current);
}

namespace {

typedef CList<CRenderButtonInfo*, CRenderButtonInfo*> CRenderButtonList;

// The first (or last) shown button of a screen and its node.
CRenderButtonInfo* EdgeButton(CRenderScreen* screen, bool last, POSITION* node)
{
    *node = nullptr;
    if (screen == nullptr)
        return nullptr;
    POSITION pos = last ? screen->LastShownButton() : screen->FirstShownButton();
    *node = pos;
    return screen->GetShownButton(pos);
}

// The shown button after (or before) the node in the screen's list, and its node.
CRenderButtonInfo* NeighbourButton(CRenderScreen* screen, POSITION from, bool forward, POSITION* node)
{
    *node = nullptr;
    POSITION pos = from;
    if (pos == nullptr)
        return nullptr;
    CRenderButtonList& list = screen->m_buttonList;
    // The first step only leaves the starting node, since GetNext and GetPrev return the current
    // entry and then move.
    forward ? list.GetNext(pos) : list.GetPrev(pos);
    while (pos != nullptr) {
        // Kept because the next call moves past the candidate. With A shown, B hidden and C shown,
        // going forward from A skips B and returns C with C's own node.
        const POSITION at = pos;
        CRenderButtonInfo* candidate = forward ? list.GetNext(pos) : list.GetPrev(pos);
        if (candidate->m_shown) {
            *node = at;
            return candidate;
        }
    }
    return nullptr;
}

} // namespace

// Sets the focus fields before running the focused list, because ExecuteButtonAction compares its
// button with m_focusButton. That call comes last, as its commands may lay out the page anew and
// delete the button.
BOOL CScreenViewManager::GiveFocus(CRenderScreen* screen, POSITION node, CRenderButtonInfo* button)
{
    ClosePopupBlock();
    button->m_state = KVF_BUTTON_FOCUSED;
    m_focusScreen = screen;
    m_focusPosition = node;
    m_focusButton = button;
    // Mode 1 is what EnterPress and EnterRelease ask for, and it keeps the mouse from taking the
    // focus.
    m_mode = 1;
    Refresh(0);
    ExecuteButtonAction(button, KVF_BUTTON_FOCUSED, FALSE);
    return TRUE;
}

// Looks for the next shown button in the current screen, then in the second screen of the pair,
// and failing that steps the view forward. With restoreOnFail it puts the old focus back and does
// not step.
BOOL CScreenViewManager::FocusNextButton(CRenderScreenList& screens, POSITION current, BOOL restoreOnFail)
{
    if (PairState(screens, current) != SVM_PAIR_COMPLETE || m_mode == 2 || m_mode == 3)
        return FALSE;
    CRenderScreen* a = FirstScreen();
    CRenderScreen* b = SecondScreen();
    CRenderScreen* keptScreen = m_focusScreen;
    const POSITION keptPosition = m_focusPosition;
    CRenderButtonInfo* keptButton = m_focusButton;

    CRenderScreen* screen = nullptr;
    POSITION node = nullptr;
    CRenderButtonInfo* found = nullptr;
    if (m_focusButton != nullptr && m_focusScreen != nullptr) {
        m_focusButton->m_state = 0;
        found = NeighbourButton(m_focusScreen, m_focusPosition, true, &node);
        screen = m_focusScreen;
        // The focus crosses to the second screen only when the page is not split; in a split page
        // the step forward below is tried instead.
        if (found == nullptr && m_focusScreen == a && !m_status.splitPage) {
            found = EdgeButton(b, false, &node);
            screen = b;
        }
    } else {
        // With no focus yet, the search starts at the first screen, unless the second half of a
        // split page is showing.
        if (!(m_status.splitPage && m_status.secondHalf)) {
            found = EdgeButton(a, false, &node);
            screen = a;
        }
        if (found == nullptr) {
            found = EdgeButton(b, false, &node);
            screen = b;
            // The first half has no button but the second has, so the view switches to that half
            // and draws it before the button gets the focus.
            if (found != nullptr && m_status.splitPage && !m_status.secondHalf) {
                m_status.secondHalf = 1;
                Refresh(SVM_DRAW_HALF_CHANGED);
            }
        }
    }

    if (found != nullptr)
        return GiveFocus(screen, node, found);

    // Needed because the old button's state was set to 0 before the search.
    auto restore = [&] {
        m_focusScreen = keptScreen;
        m_focusPosition = keptPosition;
        m_focusButton = keptButton;
        if (keptButton != nullptr)
            keptButton->m_state = KVF_BUTTON_FOCUSED;
    };
    if (restoreOnFail) {
        restore();
    } else if (m_view != nullptr && !m_view->CancelWaitSign(FALSE)) {
        // A wait that cannot be dropped: the Tab is replayed when it ends.
        if (m_manager != nullptr)
            m_manager->StopSound(kStopBlockingSound, FALSE);
        if (m_pendingKind == SVM_PENDING_TIMED)
            m_tabDuringWait = true;
        restore();
        return FALSE;
    } else {
        ClosePopupBlock();
        ClearFocus();
        if (StepForward(screens, m_current))
            return TRUE;
        // There was nowhere to step to, so keyboard mode ends and the mouse can give focus again.
        m_mode = 0;
    }
    Refresh(0);
    return FALSE;
}

// The mirror of FocusNextButton: it searches backwards, from the second screen to the last button
// of the first, then steps back. It has no restoring of the old focus and no check for a wait.
BOOL CScreenViewManager::FocusPreviousButton(CRenderScreenList& screens, POSITION current)
{
    if (PairState(screens, current) != SVM_PAIR_COMPLETE || m_mode == 2 || m_mode == 3)
        return FALSE;
    CRenderScreen* a = FirstScreen();
    CRenderScreen* b = SecondScreen();
    CRenderScreen* screen = nullptr;
    POSITION node = nullptr;
    CRenderButtonInfo* found = nullptr;
    if (m_focusButton != nullptr && m_focusScreen != nullptr) {
        m_focusButton->m_state = 0;
        found = NeighbourButton(m_focusScreen, m_focusPosition, false, &node);
        screen = m_focusScreen;
        if (found == nullptr && m_focusScreen == b && !m_status.splitPage) {
            found = EdgeButton(a, true, &node);
            screen = a;
        }
    } else {
        if (!(m_status.splitPage && !m_status.secondHalf)) {
            found = EdgeButton(b, true, &node);
            screen = b;
        }
        if (found == nullptr) {
            found = EdgeButton(a, true, &node);
            screen = a;
            // The button found is in the first half while the second is showing, so the view
            // switches back before giving it the focus.
            if (found != nullptr && m_status.splitPage && m_status.secondHalf) {
                m_status.secondHalf = 0;
                Refresh(SVM_DRAW_HALF_CHANGED);
            }
        }
    }

    if (found != nullptr)
        return GiveFocus(screen, node, found);
    ClosePopupBlock();
    ClearFocus();
    if (StepBackward(screens, m_current))
        return TRUE;
    m_mode = 0;
    Refresh(0);
    return FALSE;
}

// --- mouse and Enter ----------------------------------------------------------------------------

BOOL CScreenViewManager::HoverButton(CContentsView* pane, UINT keys, POINT point)
{
    // The mouse has no say while the keyboard holds the focus in mode 1, or in another non-zero
    // mode.
    if (m_mode != 0 || pane == nullptr)
        return FALSE;
    if (m_pendingKind == SVM_PENDING_BUTTON || (m_manager != nullptr && m_manager->IsSoundPlaying(2)))
        return FALSE;
    CRenderScreen* screen = ScreenInPane(pane->GetPicture());
    CRenderButtonInfo* button = screen != nullptr ? screen->ButtonAtPoint(point, nullptr) : nullptr;
    if (button != nullptr) {
        // Nothing changes for a button that already has the focus, or for one held down with the
        // left button, which would otherwise lose its pressed look on a small move.
        if (button->m_state == KVF_BUTTON_FOCUSED || (button->m_state == KVF_BUTTON_PRESSED && (keys & MK_LBUTTON)))
            return FALSE;
        CRenderButtonInfo* previous = m_focusButton;
        button->m_state = KVF_BUTTON_FOCUSED;
        if (previous != nullptr && previous != button)
            previous->m_state = 0;
        Refresh(0);
        // The fields are set before the list runs, since ExecuteButtonAction compares against
        // them.
        m_focusScreen = screen;
        m_focusPosition = screen->FindButtonNode(button);
        m_focusButton = button;
        // Coming back to the same button, for instance after a press, restores its look but does
        // not run its focused list again.
        if (button != previous)
            ExecuteButtonAction(button, KVF_BUTTON_FOCUSED, FALSE);
        return FALSE;
    }
    // The pointer has left the buttons: the old one loses its look and the block on show is
    // closed.
    if (m_focusButton != nullptr) {
        m_focusButton->m_state = 0;
        ClearFocus();
        ClosePopupBlock();
        Refresh(0);
    }
    return FALSE;
}

void CScreenViewManager::UpdateHoverFromCursor()
{
    // In keyboard mode the cursor is not asked; the focused button just returns from pressed or
    // activated to its focused look.
    if (m_mode == 1) {
        if (m_focusButton != nullptr) {
            m_focusButton->m_state = KVF_BUTTON_FOCUSED;
            Refresh(0);
        }
        return;
    }
    if (m_mode != 0 || m_firstPane == nullptr)
        return;
    POINT cursor{};
    if (!::GetCursorPos(&cursor))
        return;
    CContentsView* pane = m_firstPane;
    POINT point = cursor;
    ::ScreenToClient(pane->GetSafeHwnd(), &point);
    RECT client{};
    ::GetClientRect(pane->GetSafeHwnd(), &client);
    // Outside the first pane, the second is tried. The point is converted again from screen
    // coordinates, since each pane has its own origin.
    if (!::PtInRect(&client, point) && m_secondPane != nullptr) {
        pane = m_secondPane;
        point = cursor;
        ::ScreenToClient(pane->GetSafeHwnd(), &point);
    }
    // With no keys passed, a button left in the pressed state goes back to focused.
    HoverButton(pane, 0, point);
}

// Returns TRUE throughout mode 1, even when nothing was pressed, and FALSE in the other modes.
BOOL CScreenViewManager::EnterPress()
{
    if (m_mode != 1)
        return FALSE;
    // Requiring the focused state makes key repeat harmless: while Enter is held, the button is
    // already pressed and its list is not started again.
    if (m_focusButton != nullptr && m_focusButton->m_state == KVF_BUTTON_FOCUSED &&
        m_pendingKind != SVM_PENDING_BUTTON) {
        m_focusButton->m_state = KVF_BUTTON_PRESSED;
        ClosePopupBlock();
        Refresh(0);
        ExecuteButtonAction(m_focusButton, KVF_BUTTON_PRESSED, FALSE);
    }
    return TRUE;
}

BOOL CScreenViewManager::EnterRelease()
{
    if (m_mode != 1)
        return FALSE;
    if (m_pendingKind == SVM_PENDING_BUTTON) {
        // The pressed list has not finished, so the release is only noted; ExecuteButtonAction
        // activates the button when the list ends.
        m_keyFlags |= SVM_KEY_RELEASED_DURING_WAIT;
    } else if (m_focusButton != nullptr && m_focusButton->m_state == KVF_BUTTON_PRESSED) {
        // The state is set and drawn before the activated list runs, since a command in that list
        // may take the button away.
        m_focusButton->m_state = KVF_BUTTON_ACTIVATED;
        Refresh(0);
        ExecuteButtonAction(m_focusButton, KVF_BUTTON_ACTIVATED, FALSE);
    }
    return TRUE;
}
