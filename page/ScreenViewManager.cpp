// The view controller: set-up, opening a book, laying out at a location, and the status.
#include "page/ScreenViewManager.h"

#include "bookfile/KVFBookAtr.h"
#include "bookfile/KVFHeldObject.h"
#include "bookfile/KVFObject.h"
#include "bookfile/KVFPage.h"
#include "bookfile/KVFReader.h"
#include "bookfile/KVFTag.h"
#include "page/ContentsView.h"
#include "page/EBookViewServices.h"
#include "page/RenderScreen.h"
#include "page/RenderScreenAttr.h"
#include "render/KVFBmpMemManager.h"
#include "render/RenderState.h"

#include <cstring>

namespace {

// Locations compare equal on their first five words: page, the three enclosing ids and the item.
bool SameTarget(const SRenderLocation& a, const SRenderLocation& b)
{
    return a.pageId == b.pageId && a.objectIds[0] == b.objectIds[0] && a.objectIds[1] == b.objectIds[1] &&
           a.objectIds[2] == b.objectIds[2] && a.charOffset == b.charOffset;
}

// Reduces a location to the start of its page.
void ToPageStart(SRenderLocation& location)
{
    // The page id is saved first because the next assignment wipes the whole location, that id
    // included.
    const DWORD page = location.pageId;
    location = SRenderLocation{};
    location.pageId = page;
}

// The page id itself is not looked at: a location with no outermost enclosing id and no item
// stands for its page, which is the form ToPageStart produces.
bool IsPageStart(const SRenderLocation& location) { return location.objectIds[0] == 0 && location.charOffset == 0; }

// The index of a page in a page tree's list, or -1.
int IndexInTree(const CKVFPageTree* tree, DWORD pageId)
{
    // A missing tree gives the same -1 as a page that is not listed, so LayoutAt can go on to look
    // for another tree without testing for null itself.
    if (tree == nullptr || tree->m_pPageIds == nullptr)
        return -1;
    const DWORD* ids = tree->m_pPageIds->Ids();
    for (int i = 0; i < tree->m_pPageIds->count; ++i)
        if (ids[i] == pageId)
            return i;
    return -1;
}

} // namespace

// Stricter than SameTarget: two locations at the same item that differ in line start, cross start,
// start flag, text object or marker are equal there but not here.
bool SameLocation(const SRenderLocation& a, const SRenderLocation& b)
{
    return SameTarget(a, b) && a.lineStart == b.lineStart && a.crossStart == b.crossStart &&
           a.startFlag == b.startFlag && a.textObjectId == b.textObjectId && a.marker == b.marker;
}

bool SameStatus(const _SVMStatus& a, const _SVMStatus& b)
{
    return SameLocation(a.location, b.location) && SameLocation(a.returnLocation, b.returnLocation) &&
           a.zoomMode == b.zoomMode && a.normalPercentage == b.normalPercentage &&
           a.zoomModePercentage == b.zoomModePercentage && a.splitPage == b.splitPage && a.secondHalf == b.secondHalf;
}

CScreenViewManager::CScreenViewManager()
{
    m_status.normalPercentage = 100;
    m_status.zoomModePercentage = 150;
}

CScreenViewManager::~CScreenViewManager()
{
    // Reset hands the held book objects back through m_reader, so the reader must still be alive
    // when the controller is destroyed.
    Reset();
    // Another controller may have published itself since, so the global pointer is cleared only
    // while it still names this one.
    if (GetReaderController() == this)
        SetReaderController(nullptr);
}

BOOL CScreenViewManager::Initialize(IEBookViewServices* view, CKVFReader* reader, CKVFBmpMemManager* manager,
                                    SIZE paneSize, BOOL interactive, CContentsView* firstPane,
                                    CContentsView* secondPane)
{
    // Must come before the fields are replaced: objects still held from an earlier set-up belong
    // to the old m_reader and are released through it.
    Reset();
    m_view = view;
    m_manager = manager;
    m_reader = reader;
    m_firstPane = firstPane;
    m_secondPane = secondPane;
    m_paneWidth = paneSize.cx;
    m_paneHeight = paneSize.cy;
    m_interactive = interactive ? 1 : 0;
    ComputePageGeometry(reader, paneSize.cx, paneSize.cy);
    m_secondBitmap = CKVFBmpMemManager::CreateWhiteBitmap(m_paneWidth, m_paneHeight);
    m_firstBitmap = CKVFBmpMemManager::CreateWhiteBitmap(m_paneWidth, m_paneHeight);
    m_pageState = 1;
    m_paginator.Init(reader, manager);
    SetBookReader(reader);
    SetDrawContext(manager);
    // Comes after the bitmaps are created and the reader is stored, since it publishes raw
    // pointers to those bitmaps and takes the base unit from the reader's book header.
    PublishRenderState();
    m_status.secondHalf = 0;
    m_resolver.Attach(reader);
    return TRUE;
}

// Follows the same order as Initialize, but takes a rectangle and a host window instead of a pane
// size. A non-null host is what makes IsPopupWindowController true.
BOOL CScreenViewManager::InitializePopup(IEBookViewServices* view, CKVFReader* reader, CKVFBmpMemManager* manager,
                                         const RECT& popupRect, BOOL interactive, CWnd* host, CContentsView* firstPane,
                                         CContentsView* secondPane)
{
    Reset();
    m_view = view;
    m_manager = manager;
    m_reader = reader;
    m_firstPane = firstPane;
    m_secondPane = secondPane;
    m_interactive = interactive ? 1 : 0;
    m_popupHost = host;
    m_popupRect = popupRect;
    // PlacePopupPane takes no arguments, so the host, the rectangle and the panes have to be in
    // their fields before this call.
    PlacePopupPane();
    m_pageState = 1;
    m_paginator.Init(reader, manager);
    SetBookReader(reader);
    SetDrawContext(manager);
    PublishRenderState();
    m_status.secondHalf = 0;
    m_resolver.Attach(reader);
    return TRUE;
}

// Drops what belongs to the open book but keeps the view, reader, manager, panes and m_status, so
// a caller that wants a fresh status must set it. It can be repeated, since each pointer it gives
// up is also cleared.
void CScreenViewManager::Reset()
{
    m_firstBitmap.reset();
    m_secondBitmap.reset();
    ClosePopupBlock();
    m_lastDrawnFirst = nullptr;
    m_lastDrawnSecond = nullptr;
    // The open run adds screens to m_screens, so it is ended before the list is emptied.
    m_paginator.EndPagination();
    CRenderPaginator::DeleteScreens(m_screens);
    m_current = nullptr;
    m_trimmedPage = 0;
    CRenderPaginator::FreeElements(&m_elements);
    // The resolver was given the page tree by AttachPageTree and has to let go of it before the
    // tree is released below.
    m_resolver.Detach();
    ClearHistory();
    ClearPending();
    if (m_reader != nullptr) {
        if (m_bookAtr != nullptr)
            m_reader->ReleaseObject(m_bookAtr);
        if (m_pageTree != nullptr)
            m_reader->ReleaseObject(m_pageTree);
    }
    m_bookAtr = nullptr;
    m_pageTree = nullptr;
}

void CScreenViewManager::SetPaneIndices(BOOL splitPage, int firstSlot, int secondSlot)
{
    m_status.splitPage = splitPage ? 1 : 0;
    m_firstPaneSlot = firstSlot;
    m_secondPaneSlot = secondSlot;
}

// In split-page mode the pair is shown in the first pane alone, so showing raises that pane and
// leaves the second as it is. Hiding applies to both panes in either mode.
void CScreenViewManager::ShowPanes(BOOL show)
{
    if (show && m_status.splitPage) {
        if (m_firstPane != nullptr && m_firstPane->GetSafeHwnd() != nullptr)
            ::SetWindowPos(m_firstPane->GetSafeHwnd(), HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_SHOWWINDOW);
        return;
    }
    for (CContentsView* pane : {m_firstPane, m_secondPane})
        if (pane != nullptr && pane->GetSafeHwnd() != nullptr)
            pane->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

// Loads the book's root object, registers its fonts and shows a first location: the one in the
// given status, or else the resolver's first page. FALSE means no reader or file header, a root of
// another type, or a failure of the fonts or the layout.
BOOL CScreenViewManager::OpenBook(const _SVMStatus* status)
{
    if (m_reader == nullptr || m_reader->m_pFileHeader == nullptr)
        return FALSE;
    if (m_bookAtr != nullptr)
        m_reader->ReleaseObject(m_bookAtr);
    if (m_pageTree != nullptr)
        m_reader->ReleaseObject(m_pageTree);
    m_bookAtr = nullptr;
    m_pageTree = nullptr;

    CKVFHeldObject root(m_reader, m_reader->m_pFileHeader->rootObjectId);
    // The type is checked while the holder still has the object; Take then moves it to m_bookAtr,
    // which from there on is released by Reset or by the next OpenBook.
    auto* book = root.As<CKVFBookAtr>();
    if (book == nullptr)
        return FALSE;
    m_bookAtr = static_cast<CKVFBookAtr*>(root.Take());
    if (!m_bookAtr->RegisterEmbeddedFonts(m_reader, m_manager))
        return FALSE;

    SRenderLocation location{};
    if (status != nullptr) {
        // The whole status is copied before the jump because JumpToLocation takes the percentage
        // from m_status. A status in zoom mode at 150 is thus laid out at 150 straight away.
        m_status = *status;
        location = status->location;
    } else {
        m_firstPageFlag = m_resolver.GetFirstPageLocation(&location, TRUE) ? 1 : 0;
    }
    return JumpToLocation(location);
}

void CScreenViewManager::ResetToStart()
{
    if (m_bookAtr == nullptr)
        return;
    m_firstPageFlag = m_resolver.GetFirstPageLocation(&m_status.location, TRUE) ? 1 : 0;
    m_status.normalPercentage = 100;
    m_status.zoomModePercentage = 150;
    // LayoutAt takes the location by reference and works on m_status while it runs; the copy keeps
    // the location fixed during the layout.
    const SRenderLocation location = m_status.location;
    // Not forced: if the first page is already on show at this percentage, its screens are kept
    // and only the pair is looked up again.
    LayoutAt(m_screens, m_current, location, m_status.zoomMode ? 150 : 100, FALSE, FALSE);
    ClearHistory();
    CancelInteraction(TRUE);
}

SHORT CScreenViewManager::CurrentPercentage() const
{
    return m_status.zoomMode ? m_status.zoomModePercentage : m_status.normalPercentage;
}

// Gives a screen only when another follows it, so FirstScreen and SecondScreen are either both set
// or both null for a given position.
CRenderScreen* CScreenViewManager::FirstScreen() const
{
    if (m_current == nullptr)
        return nullptr;
    POSITION next = m_current;
    CRenderScreen* first = m_screens.GetNext(next);
    return next != nullptr ? first : nullptr;
}

CRenderScreen* CScreenViewManager::SecondScreen() const
{
    if (m_current == nullptr)
        return nullptr;
    POSITION next = m_current;
    m_screens.GetNext(next);
    return next != nullptr ? m_screens.GetAt(next) : nullptr;
}

void CScreenViewManager::ClearPending()
{
    m_pendingKind = SVM_PENDING_NONE;
    m_pendingButton = nullptr;
    m_pendingState = 0;
    m_pendingCommand = nullptr;
    // The command count belongs to the wait being cleared; a later wait must not start from it.
    m_pendingCommandIndex = 0;
}

void CScreenViewManager::ClosePopupBlock()
{
    // Deleting null does nothing, so this may be called with no pop-up open, as LayoutAt does on
    // each call.
    delete m_popupBlock;
    m_popupBlock = nullptr;
}

// --- laying out ------------------------------------------------------------------------------

BOOL CScreenViewManager::LayoutAt(CRenderScreenList& screens, POSITION& current, const SRenderLocation& location,
                                  SHORT percentage, BOOL force, BOOL keepHalf)
{
    const POSITION remembered = current;
    ClosePopupBlock();
    PublishRenderState();

    // A page counts as on show when either screen of a complete pair has it at the same
    // percentage. Its screens can then be reused and only the pair position is searched for; a
    // page on show at 100 that is asked for at 150 is laid out anew.
    bool onShow = false;
    if (current != nullptr && PairState(screens, current) == SVM_PAIR_COMPLETE) {
        POSITION p = current;
        for (int i = 0; i < 2 && p != nullptr; ++i) {
            CRenderScreen* s = screens.GetNext(p);
            if (s->m_pageId == location.pageId && s->m_attr != nullptr && s->m_attr->m_zoomPercent == percentage)
                onShow = true;
        }
    }

    SRenderLocation key = location;
    if (!onShow || force) {
        const DWORD pageId = location.pageId;
        int index = IndexInTree(m_pageTree, pageId);
        // The page is not in the tree in use, so the tree that lists it has to replace the current
        // one before the page can be laid out with an index.
        if (index < 0) {
            // The page's own page tree: its parent link, else the book's main one.
            DWORD treeId = 0;
            {
                CKVFHeldObject page(m_reader, pageId);
                if (auto* p = page.As<CKVFPage>())
                    treeId = p->m_parentPageTreeId;
                else if (page.get() == nullptr && m_bookAtr != nullptr)
                    treeId = m_bookAtr->m_pageTreeId;
            }
            CKVFHeldObject tree(m_reader, treeId);
            auto* newTree = tree.As<CKVFPageTree>();
            const int newIndex = IndexInTree(newTree, pageId);
            if (newTree != nullptr && newIndex >= 0) {
                const DWORD mainTree = m_bookAtr != nullptr ? m_bookAtr->m_pageTreeId : 0;
                // The return location records where the reader left the main tree, and only the
                // first departure counts. With main tree 5, a jump into tree 9 stores the current
                // location, a further jump into tree 12 keeps it because tree 9 is not the main
                // one, and a jump back into tree 5 clears it.
                if (m_pageTree != nullptr && m_pageTree->m_id == mainTree && m_status.returnLocation.pageId == 0)
                    m_status.returnLocation = m_status.location;
                if (newTree->m_id == mainTree)
                    m_status.returnLocation = SRenderLocation{};
                if (m_pageTree != nullptr)
                    m_reader->ReleaseObject(m_pageTree);
                m_pageTree = static_cast<CKVFPageTree*>(tree.Take());
                // The old tree has just been released, so the resolver must be given the new one
                // before it is used again.
                m_resolver.AttachPageTree(m_pageTree);
                index = newIndex;
            }
        }
        if (index < 0) {
            // Only a window object stands on its own.
            CKVFHeldObject object(m_reader, pageId);
            // For any other object the call fails here, before the old screens are deleted, so the
            // current pair stays in place.
            if (object.get() == nullptr || object.get()->m_type != KVF_TYPE_WINDOW)
                return FALSE;
            if (m_pageTree != nullptr)
                m_reader->ReleaseObject(m_pageTree);
            m_pageTree = nullptr;
            m_lastDrawnFirst = nullptr;
            m_lastDrawnSecond = nullptr;
            m_paginator.EndPagination();
            CRenderPaginator::DeleteScreens(screens);
            current = nullptr;
        }

        CRenderScreenAttr* attr = m_paginator.CreateScreenAttr(pageId, index, percentage);
        if (attr == nullptr)
            return FALSE;
        // This function's own reference, given back on each way out from here and once
        // StartPagination has returned.
        attr->AddRef();
        CRenderPaginator::FreeElements(&m_elements);
        m_elements = m_paginator.BuildPageElements(pageId);
        if (m_elements == nullptr) {
            attr->Release();
            return FALSE;
        }

        m_lastDrawnFirst = nullptr;
        m_lastDrawnSecond = nullptr;
        // Focus and selection point into the screens, so they are dropped while those screens
        // still exist. The same holds for the last drawn pointers above, and the run that fills
        // the list must end before the list is emptied.
        CancelInteraction(TRUE);
        m_paginator.EndPagination();
        CRenderPaginator::DeleteScreens(screens);
        current = nullptr;
        m_trimmedPage = 0;

        // Must be settled before StartPagination, which lays the page out with this attribute. A
        // window object has index -1 and is not affected.
        if (index == 0 && attr->m_spreadCode == 0)
            attr->m_spreadCode = 2;
        m_pageState = PageState(pageId);
        // Compared before the run because StartPagination is given the address of m_layoutTarget;
        // if they match, the key is read back from that field afterwards.
        const bool atTarget = SameTarget(location, m_layoutTarget);

        // The page is laid out as far as the pair on show needs (and up to the target); turns lay
        // out the rest.
        SRenderElementNode* elements = m_elements;
        // The elements now go to the paginator's run. Clearing the field keeps the FreeElements
        // calls at the end of this function from freeing nodes that run still uses.
        m_elements = nullptr;
        m_runPageState = m_pageState;
        const int ok = m_paginator.StartPagination(screens, m_pageTree, pageId, 0, elements, attr, &m_layoutTarget,
                                                   TRUE, kScreensPerTurn);
        attr->Release();
        if (!ok) {
            CRenderPaginator::DeleteScreens(screens);
            current = nullptr;
            return FALSE;
        }
        key = atTarget ? m_layoutTarget : location;
        // A target serves one layout. Left in place, it would be passed to the next layout that
        // sets none.
        m_layoutTarget = SRenderLocation{};
    }

    // The run may have stopped before the wanted item was reached, so the page is laid out further
    // before the list is searched.
    PaginateUntilHeld(screens, key);
    POSITION n = FindScreenForLocation(screens, key, keepHalf);
    // A location that cannot be placed falls back to the first screen of the list instead of
    // failing.
    if (n == nullptr)
        n = screens.GetHeadPosition();
    if (n == nullptr) {
        CRenderPaginator::FreeElements(&m_elements);
        return FALSE;
    }
    const int state = PairState(screens, n);
    // A pair is shown only when complete. If the found screen is the last in the list, the next
    // page has to supply its partner.
    if (state != SVM_PAIR_COMPLETE && !LoadNextPage(screens, state)) {
        CRenderPaginator::FreeElements(&m_elements);
        return FALSE;
    }
    current = n;
    // Only a layout into the controller's own position is drawn. A caller that passes a position
    // variable of its own gets the screens without a refresh of the panes.
    if (&current == &m_current) {
        if (n != remembered) {
            CancelInteraction(FALSE);
            Refresh(SVM_DRAW_NEW_PAIR);
        } else {
            Refresh(0);
        }
    }
    CRenderPaginator::FreeElements(&m_elements);
    return TRUE;
}

void CScreenViewManager::PaginateUntilHeld(CRenderScreenList& screens, const SRenderLocation& key)
{
    // The open run belongs to another page, or there is none, so going on with it could not bring
    // up the wanted location.
    if (m_paginator.PaginatingPage() != key.pageId)
        return;
    const bool pageStart = IsPageStart(key);
    POSITION checked = nullptr; // the last screen looked at; each is looked at once
    for (;;) {
        // Continues behind the last screen checked. If the first two screens do not hold the key
        // and the run adds two more, the next round starts at the third.
        POSITION p = checked;
        if (p != nullptr)
            screens.GetNext(p);
        else
            p = screens.GetHeadPosition();
        while (p != nullptr) {
            const POSITION node = p;
            CRenderScreen* s = screens.GetNext(p);
            if (s->m_pageId == key.pageId && (pageStart || s->FindByLocation(key) != nullptr))
                return;
            checked = node;
        }
        if (!m_paginator.IsPaginating(screens))
            return;
        // m_pageState is what GetPageState reports and may have been set for another page since
        // the run began, so the run's own value is put back before more is laid out.
        m_pageState = m_runPageState;
        if (m_paginator.ResumePagination(kScreensPerTurn) == CRenderPaginator::kPaginationFailed)
            return;
    }
}

// Returns the position of the pair's first screen, not necessarily of the screen that holds the
// location; in split-page mode m_status.secondHalf tells which of the two it is. Null means that
// no pair could be formed.
POSITION CScreenViewManager::FindScreenForLocation(CRenderScreenList& screens, const SRenderLocation& key,
                                                   BOOL keepHalf)
{
    // Each relayout of the previous page puts screens before the head; a damaged book cannot make
    // this go on for ever, since each round adds a page before the first.
    for (int round = 0; round < 4; ++round) {
        POSITION head = screens.GetHeadPosition();
        if (head == nullptr)
            return nullptr;
        CRenderScreen* first = screens.GetAt(head);
        const bool pageStart = IsPageStart(key);
        bool onSecond = false;
        POSITION answer = nullptr;

        if (pageStart && first->m_pageId == key.pageId) {
            // The head belongs in the second place of a pair, so the previous page must be loaded
            // to supply the first. The list then has a new head and the search starts over.
            if (first->m_side == 1) {
                if (!LoadPreviousPage(screens, PairState(screens, screens.GetHeadPosition())))
                    return nullptr;
                continue;
            }
            answer = head;
            // With a blank first screen the page's content begins on the second one, so that half
            // is to be shown.
            onSecond = (first->m_flags & RENDER_SCREEN_BLANK) != 0;
        } else {
            POSITION candidate = nullptr;
            POSITION stop = nullptr;
            const CRenderScreen* before = nullptr;
            int index = 0;
            const bool headFirst = first->m_side == 0;
            for (POSITION p = head; p != nullptr; ++index) {
                POSITION node = p;
                CRenderScreen* s = screens.GetNext(p);
                // Remembers the latest screen that can begin a pair. With a head of side 0 these
                // are indexes 0, 2, 4, so a hit at 3 gives the pair at 2 and its second half. With
                // a head of side 1 they are 1, 3, 5, and a hit at 0 leaves no candidate, so the
                // head is taken and the previous page loaded below.
                if ((index % 2 == 0) == headFirst)
                    candidate = node;
                bool hit = false;
                if (pageStart) {
                    // A page starts where the page id changes from one screen to the next; later
                    // screens of the same page are not its start.
                    const bool differs = before == nullptr ? s->m_side != 1 : s->m_pageId != before->m_pageId;
                    hit = differs && s->m_pageId == key.pageId;
                } else if (s->m_pageId == key.pageId) {
                    hit = s->FindByLocation(key) != nullptr;
                }
                if (hit) {
                    stop = node;
                    onSecond = candidate != node;
                    break;
                }
                before = s;
            }
            answer = stop != nullptr ? candidate : head;
            if (answer == nullptr)
                answer = head;
            if (screens.GetAt(answer)->m_side == 1) {
                // Past the head, loading an earlier page cannot put a second-side screen into
                // first place, so the search gives up and LayoutAt uses the head.
                if (answer != head)
                    return nullptr;
                if (!LoadPreviousPage(screens, PairState(screens, screens.GetHeadPosition())))
                    return nullptr;
                continue;
            }
        }
        // SyncToLocation passes keepHalf so that the half being read stays on show; the jumps let
        // the location choose it.
        if (!keepHalf && m_status.splitPage)
            m_status.secondHalf = onSecond ? 1 : 0;
        return answer;
    }
    return nullptr;
}

// Lays the page out even if it is on show, with the location as target. The status from before the
// jump goes into the history only if the layout succeeded and a page had been shown.
BOOL CScreenViewManager::JumpToLocation(const SRenderLocation& location)
{
    const _SVMStatus before = m_status;
    m_layoutTarget = location;
    const BOOL ok = LayoutAt(m_screens, m_current, location, CurrentPercentage(), TRUE, FALSE);
    if (ok && before.location.pageId != 0)
        PushHistory(before);
    return ok;
}

// Moves to a location without a history entry and without changing the half on show. Without
// setTarget, a page already on show at the current percentage is not laid out again.
BOOL CScreenViewManager::SyncToLocation(const SRenderLocation& location, BOOL setTarget)
{
    BOOL force = FALSE;
    if (setTarget) {
        m_layoutTarget = location;
        force = TRUE;
    }
    BOOL ok = LayoutAt(m_screens, m_current, location, CurrentPercentage(), force, TRUE);
    CRenderScreen* a = FirstScreen();
    CRenderScreen* b = SecondScreen();
    // A screen of the pair is still marked as laid out at a target. The forced second layout runs
    // after LayoutAt has cleared the target, so the page is built without one.
    if (ok && ((a && (a->m_flags & RENDER_SCREEN_AT_TARGET)) || (b && (b->m_flags & RENDER_SCREEN_AT_TARGET))))
        ok = LayoutAt(m_screens, m_current, location, CurrentPercentage(), TRUE, TRUE);
    return ok;
}

// Takes over the places and zoom values of a status but not its split-page setting, which follows
// the present panes; LayoutAt sets the half from the location.
BOOL CScreenViewManager::RestoreStatus(const _SVMStatus& status, BOOL force, BOOL pushPrevious)
{
    const _SVMStatus kept = m_status;
    m_layoutTarget = status.location;
    // Written before the layout because LayoutAt publishes the text scale from m_status, which
    // must match the percentage passed to it.
    m_status.location = status.location;
    m_status.returnLocation = status.returnLocation;
    m_status.normalPercentage = status.normalPercentage;
    m_status.zoomModePercentage = status.zoomModePercentage;
    m_status.zoomMode = status.zoomMode;
    const SHORT percentage = status.zoomMode ? status.zoomModePercentage : status.normalPercentage;
    if (!LayoutAt(m_screens, m_current, status.location, percentage, force, FALSE)) {
        m_status = kept;
        LayoutAt(m_screens, m_current, status.location, percentage, FALSE, FALSE);
        return FALSE;
    }
    CRenderScreen* a = FirstScreen();
    CRenderScreen* b = SecondScreen();
    if ((a && (a->m_flags & RENDER_SCREEN_AT_TARGET)) || (b && (b->m_flags & RENDER_SCREEN_AT_TARGET))) {
        if (!LayoutAt(m_screens, m_current, status.location, percentage, TRUE, FALSE))
            return FALSE;
    }
    if (pushPrevious)
        PushHistory(kept);
    else if (m_history.IsEmpty())
        PushHistory(m_status);
    return TRUE;
}

BOOL CScreenViewManager::GetStatus(_SVMStatus* out)
{
    if (out == nullptr)
        return FALSE;
    *out = m_status;
    // With the second half on show the location has to be that of the second screen. If it cannot
    // be found the result is FALSE, although the other fields of out are already filled.
    if (m_status.splitPage && m_status.secondHalf)
        return GetCurrentLocation(&out->location);
    return TRUE;
}

BOOL CScreenViewManager::GetCurrentLocation(SRenderLocation* out)
{
    CRenderScreen* first = FirstScreen();
    if (out == nullptr || first == nullptr)
        return FALSE;
    CRenderScreen* second = SecondScreen();
    const SRenderLocation* start = first->GetStartLocation();
    // The second screen also stands in when the first has no recorded start.
    if ((m_status.splitPage && m_status.secondHalf) || start == nullptr) {
        const SRenderLocation* secondStart = second != nullptr ? second->GetStartLocation() : nullptr;
        if (secondStart == nullptr)
            return FALSE;
        *out = *secondStart;
        // The exact start is kept only when the second screen continues the page of a first screen
        // that is not blank. With page 12 on both it stays inside page 12; with 12 and then 13 it
        // becomes the start of page 13.
        if (!(first->m_pageId == second->m_pageId && (first->m_flags & RENDER_SCREEN_BLANK) == 0))
            ToPageStart(*out);
        return TRUE;
    }
    *out = *start;
    // For the first pair of the list the place is given as the page itself, not as the item it
    // begins with.
    if (m_current == m_screens.GetHeadPosition())
        ToPageStart(*out);
    return TRUE;
}

namespace {

// The recorded start of a screen of the pair; FALSE without the screen or its start.
BOOL CopyScreenStart(const CRenderScreen* screen, SRenderLocation* out)
{
    const SRenderLocation* start = screen != nullptr ? screen->GetStartLocation() : nullptr;
    if (out == nullptr || start == nullptr)
        return FALSE;
    *out = *start;
    return TRUE;
}

} // namespace

// Unlike GetCurrentLocation, this ignores the half on show and does not reduce the result to a
// page start.
BOOL CScreenViewManager::GetCurrentScreenLocation(SRenderLocation* out) { return CopyScreenStart(FirstScreen(), out); }

BOOL CScreenViewManager::GetNextScreenLocation(SRenderLocation* out) { return CopyScreenStart(SecondScreen(), out); }

DWORD CScreenViewManager::GetPageInPane(CContentsView* pane)
{
    if (pane == nullptr)
        return 0;
    CRenderScreen* screen = ScreenInPane(pane->GetPicture());
    return screen != nullptr ? screen->m_pageId : 0;
}

CRenderScreen* CScreenViewManager::ScreenInPane(const gfx::Bitmap* paneBitmap)
{
    CRenderScreen* first = FirstScreen();
    CRenderScreen* second = SecondScreen();
    if (first == nullptr || second == nullptr)
        return nullptr;
    const bool isFirstBitmap = paneBitmap == m_firstBitmap.get();
    const bool leftToRight = IsLeftToRight() != FALSE;
    // The first screen goes with the second bitmap when pages run left to right and with the first
    // bitmap otherwise. Any bitmap other than the first is taken as the second.
    return (leftToRight && !isFirstBitmap) || (!leftToRight && isFirstBitmap) ? first : second;
}

int CScreenViewManager::ScreenIndex(const CRenderScreenList& screens, const CRenderScreen* screen)
{
    int index = 0;
    for (POSITION p = screens.GetHeadPosition(); p != nullptr; ++index) {
        const CRenderScreen* s = screens.GetNext(p);
        // The last screen gives -1 like one that is not in the list, because no screen follows it
        // to complete a pair. In a list A, B, C the results are 0, 1 and -1.
        if (s == screen)
            return p != nullptr ? index : -1;
    }
    return -1;
}

int CScreenViewManager::PairState(const CRenderScreenList& screens, POSITION first)
{
    if (first == nullptr)
        return SVM_PAIR_NONE;
    POSITION p = first;
    screens.GetNext(p);
    return p != nullptr ? SVM_PAIR_COMPLETE : SVM_PAIR_FIRST_ONLY;
}

// --- shared state ----------------------------------------------------------------------------

void CScreenViewManager::PublishRenderState()
{
    // These settings are shared by all controllers, so each layout publishes them again; otherwise
    // drawing could go to the bitmaps of a pop-up or main controller that was active before. The
    // bitmaps are passed as raw pointers, so replacing one calls for a new publish.
    SetReaderController(this);
    SetDisplayZoom(m_displayZoom);
    SetFirstDrawTarget(m_firstBitmap.get());
    SetSecondDrawTarget(m_secondBitmap.get());
    SetTextScalePercent(CurrentPercentage());
    if (m_reader != nullptr && m_reader->m_pBookHeader != nullptr)
        SetBaseUnit(m_reader->m_pBookHeader->resolution);
}

BOOL CScreenViewManager::IsInteractive() const
{
    // The view must be in page mode as well, so the answer can change during the controller's life
    // though m_interactive is set once at set-up.
    return m_view != nullptr && m_view->IsPageModeActive() && m_interactive != 0;
}

BOOL CScreenViewManager::IsLeftToRight() const { return m_view != nullptr && m_view->IsPageProgressionRight(); }

void CScreenViewManager::ShowWaitSign(int time)
{
    if (m_manager != nullptr)
        m_manager->ShowWaitSign(static_cast<SHORT>(time));
}

void CScreenViewManager::SetPending(int kind, CRenderControl* command)
{
    // Removes the button, state and command count of an earlier wait, so that they are not
    // combined with the new kind.
    ClearPending();
    m_pendingKind = static_cast<DWORD>(kind);
    m_pendingCommand = command;
}

const char* CScreenViewManager::GetBookPath() const { return m_reader != nullptr ? m_reader->GetFullPath() : nullptr; }
