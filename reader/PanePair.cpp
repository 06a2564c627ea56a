// The reader's pane pairs.
#include "reader/PanePair.h"

#include "page/ContentsView.h"
#include "page/ScreenViewManager.h"
#include "render/KVFBmpMemManager.h"

// Builds and tears down two page panes and the controller that drives them. Setup and SetupPopup
// store the view, manager and slots, make the missing panes, enter them in the manager's table,
// initialise the controller and open the book through OpenAt. The slots must be set before the
// panes are made or registered, since window ids and table places come from them. A failed setup
// leaves what it has made; Release, which the destructor also runs, clears it and may be called
// repeatedly.
CPanePair::~CPanePair() { Release(); }

BOOL CPanePair::CreatePane(CContentsView* pane, DWORD style, const RECT& rect, int side, UINT id)
{
    return pane->Create(style, rect, side, m_pView, id);
}

BOOL CPanePair::Setup(IEBookViewServices* view, CKVFBmpMemManager* manager, CKVFReader* reader, int slot, int side,
                      const RECT& rect, BOOL interactive, const _SVMStatus* status)
{
    m_pView = view;
    m_pManager = manager;
    m_firstSlot = slot;
    m_secondSlot = slot + 1;
    if (!CreatePanes(side, rect))
        return FALSE;
    RegisterPanes();
    if (m_pController == nullptr)
        m_pController = new CScreenViewManager;
    m_pController->SetPaneIndices(TRUE, m_firstSlot, m_secondSlot);
    m_pController->Initialize(view, reader, manager, SIZE{rect.right - rect.left, rect.bottom - rect.top}, interactive,
                              m_pFirstPane, m_pSecondPane);
    // The result is not passed on: here TRUE means the panes and controller stand, whereas
    // SetupPopup also reports whether the book opened.
    OpenAt(status);
    return TRUE;
}

BOOL CPanePair::SetupPopup(IEBookViewServices* view, CKVFBmpMemManager* manager, CKVFReader* reader, const RECT& rect,
                           BOOL interactive, CWnd* host, const _SVMStatus* status)
{
    m_pView = view;
    m_pManager = manager;
    m_firstSlot = kPopupPairSlot;
    m_secondSlot = kPopupPairSlot + 1;
    if (!CreatePanes(2, rect))
        return FALSE;
    RegisterPanes();
    if (m_pController == nullptr)
        m_pController = new CScreenViewManager;
    m_pController->SetPaneIndices(TRUE, m_firstSlot, m_secondSlot);
    if (!m_pController->InitializePopup(view, reader, manager, rect, interactive, host, m_pFirstPane, m_pSecondPane))
        return FALSE;
    return OpenAt(status);
}

BOOL CPanePair::CreatePanes(int side, const RECT& rect)
{
    if (m_pSecondPane == nullptr) {
        // The pointer is set before the window exists, so after a failed creation another call
        // would skip this pane; Release has to come first.
        m_pSecondPane = new CContentsView;
        if (!CreatePane(m_pSecondPane, WS_CHILD, RECT{0, 0, 1, 1}, side, kPanePairBaseId + m_secondSlot))
            return FALSE;
    }
    if (m_pFirstPane == nullptr) {
        m_pFirstPane = new CContentsView;
        if (!CreatePane(m_pFirstPane, WS_CHILD, rect, side, kPanePairBaseId + m_firstSlot))
            return FALSE;
    }
    return TRUE;
}

BOOL CPanePair::OpenAt(const _SVMStatus* status)
{
    if (status == nullptr)
        return m_pController->OpenBook(nullptr);
    // The caller's status is read-only, so the split-page state is replaced in a copy.
    _SVMStatus opening = *status;
    opening.splitPage = m_pController->m_status.splitPage;
    return m_pController->OpenBook(&opening);
}

void CPanePair::RegisterPanes()
{
    if (m_pManager == nullptr)
        return;
    m_pManager->m_panes[m_firstSlot] = m_pFirstPane;
    m_pManager->m_panes[m_secondSlot] = m_pSecondPane;
}

void CPanePair::Release()
{
    // The controller was given both panes, so it goes before they do.
    if (m_pController != nullptr) {
        m_pController->Reset();
        delete m_pController;
        m_pController = nullptr;
    }
    DestroyPagePane(m_pManager, m_pFirstPane);
    DestroyPagePane(m_pManager, m_pSecondPane);
}

void DestroyPagePane(CKVFBmpMemManager* manager, CContentsView*& pane)
{
    if (pane == nullptr)
        return;
    if (manager != nullptr) {
        // The pane may stand in any slot, so the whole table is searched; an entry left behind
        // would point to a deleted pane.
        for (IKVFView*& entry : manager->m_panes)
            if (entry == pane)
                entry = nullptr;
    }
    pane->SetPicture(nullptr);
    // A pane whose window could not be created has no handle and is just deleted.
    if (pane->m_hWnd != nullptr)
        pane->DestroyWindow();
    delete pane;
    pane = nullptr;
}
