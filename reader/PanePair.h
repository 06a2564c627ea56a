// CPanePair: two page panes with their own controller, as the partial-zoom view (two pairs) and a
// book's pop-up window (one pair) show them beside the main pages. The pair's panes stand at two
// neighbouring slots of the drawing manager's pane table.
#pragma once

#include "platform/Types.h"

class CContentsView;
class CKVFReader;
class CScreenViewManager;
class CWnd;
class IEBookViewServices;
class CKVFBmpMemManager;
struct _SVMStatus;

// Window ids of the pairs' panes: 400 + the pane's slot.
inline constexpr UINT kPanePairBaseId = 400;
// The pane-table slot of a pop-up pair's first pane.
inline constexpr int kPopupPairSlot = 6;

// The drawing manager's pane table forgets the page pane, its window is destroyed and the pane
// deleted; the pointer becomes null.
void DestroyPagePane(CKVFBmpMemManager* manager, CContentsView*& pane);

class CPanePair {
public:
    CPanePair() = default;
    virtual ~CPanePair();
    CPanePair(const CPanePair&) = delete;
    CPanePair& operator=(const CPanePair&) = delete;

    // Makes what is missing: a hidden 1 x 1 second pane, the first pane in the rectangle on the
    // side, the controller in split-page mode at slots (slot, slot + 1); then opens the book at
    // the status (its split-page state taken from the new controller), or at the start. FALSE
    // when a pane window cannot be made; the caller then releases the pair.
    BOOL Setup(IEBookViewServices* view, CKVFBmpMemManager* manager, CKVFReader* reader, int slot, int side,
               const RECT& rect, BOOL interactive, const _SVMStatus* status);
    // A book's pop-up window: both panes (the first one placed in the rectangle, layout units of
    // the host) at slots 6 and 7, the controller set up for a pop-up in the host and the book
    // window opened at the status (its split-page state taken from the new controller), or at the
    // start. FALSE when a pane window cannot be made or the book window does not open; the caller
    // then releases the pair.
    BOOL SetupPopup(IEBookViewServices* view, CKVFBmpMemManager* manager, CKVFReader* reader, const RECT& rect,
                    BOOL interactive, CWnd* host, const _SVMStatus* status);
    // The controller is reset and deleted, each pane window destroyed and the pane deleted; the
    // pane table forgets them.
    void Release();
    // Enters both panes in the drawing manager's pane table.
    void RegisterPanes();

    IEBookViewServices* m_pView = nullptr;
    CKVFBmpMemManager* m_pManager = nullptr;
    CScreenViewManager* m_pController = nullptr;
    CContentsView* m_pFirstPane = nullptr;
    CContentsView* m_pSecondPane = nullptr;
    int m_firstSlot = 0;
    int m_secondSlot = 1;

protected:
    // Makes the panes that are missing: the second hidden at 1 x 1, the first in the rectangle.
    BOOL CreatePanes(int side, const RECT& rect);
    BOOL OpenAt(const _SVMStatus* status);

    // Creates the pane's window; a test overrides it to make a creation fail.
    virtual BOOL CreatePane(CContentsView* pane, DWORD style, const RECT& rect, int side, UINT id);
};
