// CViewChangeManager: which two panes stand in the reader's two page areas and which mode the
// reader is in (the cover with the information page, the pages, the table of contents, the
// memo list). It remembers the mode it came from for Back, computes the control panel's mask for
// the mode and the active pane, and forwards commands to the active pane.
//
// Slot 0 is the right-hand page area, slot 1 the left-hand one. The active pane is the shown
// pane with the higher pane id.
#pragma once

#include "platform/Message.h"
#include "platform/Types.h"
#include "reader/ReaderPaneCommands.h"
#include "reader/ViewChangeHost.h"

class CWnd;

enum : int {
    VIEW_MODE_NONE = 0,
    VIEW_MODE_COVER = 1,
    VIEW_MODE_PAGES = 2,
    VIEW_MODE_CONTENTS = 3,
    VIEW_MODE_MEMOS = 4,
};

enum : int {
    PANE_RIGHT_PAGE = 1,
    PANE_LEFT_PAGE = 2,
    PANE_INFORMATION = 3,
    PANE_COVER = 4,
    PANE_CONTENTS = 5,
    PANE_MEMOS = 6,
    PANE_COUNT = 7,
};

// The slots of a spread's pages: the first page's slot and the other one.
inline constexpr int SLOT_FIRST_PAGE = -1;
inline constexpr int SLOT_SECOND_PAGE = -2;

class CViewChangeManager {
public:
    CViewChangeManager() = default;
    virtual ~CViewChangeManager() = default;
    CViewChangeManager(const CViewChangeManager&) = delete;
    CViewChangeManager& operator=(const CViewChangeManager&) = delete;

    // slotRects points at the two page rectangles, slot 0 first; they stay the view's.
    void Init(BOOL leftToRight, const RECT* slotRects, IViewChangeHost* host);
    // Back to its state at construction: no panes, no mode, nothing shown yet.
    void Clear();
    // The window of a pane id (1 to 6).
    void SetPane(int paneId, CWnd* window);
    CWnd* GetPane(int paneId) const;

    BOOL ChangeMode(int mode, BOOL forgetPrevious);
    BOOL ShowPane(int slot, int paneId);
    BOOL GoBack();
    BOOL CloseList();
    void UpdateModeAndMask(int mode, BOOL forgetPrevious);
    void UpdatePanelMask();
    DWORD ComputePanelMask(DWORD paneMask, int slot, int mode, int previous);
    BOOL PostToActivePane(const MSG* msg);
    void RepositionPanes();
    void SetPagePanes(CWnd* right, CWnd* left);
    void ForgetPrevious() { m_previousMode = VIEW_MODE_NONE; }

    int GetMode() const { return m_mode; }
    int GetPreviousMode() const { return m_previousMode; }
    BOOL ArePagesShown() const { return m_pagesShown; }
    int GetSlotPane(int slot) const { return m_slotPane[slot]; }
    CWnd* GetSlotWindow(int slot) const { return m_slotWindow[slot]; }
    // The slot of the active pane, and its window.
    int ActiveSlot() const { return m_slotPane[0] <= m_slotPane[1] ? 1 : 0; }
    CWnd* GetActivePane() const { return m_slotWindow[ActiveSlot()]; }

private:
    CWnd* m_panes[PANE_COUNT] = {};
    CWnd* m_slotWindow[2] = {};
    const RECT* m_slotRects = nullptr;
    IViewChangeHost* m_host = nullptr;
    int m_mode = VIEW_MODE_NONE;
    int m_previousMode = VIEW_MODE_NONE;
    BOOL m_leftToRight = FALSE;
    int m_slotPane[2] = {0, 0};
    BOOL m_pagesShown = FALSE;
};
