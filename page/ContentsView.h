// CContentsView: the window of one page pane. It paints the picture the drawing manager hands
// it, and shows the prompts of the text-range selection in its tooltip.
#pragma once

#include "page/KVFView.h"
#include "render/BookViewLink.h"
#include "platform/window/ToolTipCtrl.h"

class CContentsView : public CKVFView, public IKVFView {
public:
    static constexpr DWORD kPagePanelMask = 0x7FFF;
    static constexpr int kRightSide = 0;
    static constexpr int kLeftSide = 1;

    CContentsView();
    ~CContentsView() override;

    BOOL Create(DWORD style, const RECT& rect, int side, IEBookViewServices* view, UINT id);
    // On: the tooltip shows the start prompt; off: it shows nothing. Returns enable.
    BOOL EnableSelectionTips(BOOL enable);
    // 0 the start prompt, 1 the end prompt.
    void SetSelectionTip(int which);
    void SetFramed(BOOL framed) { m_bFramed = framed; }
    BOOL IsFramed() const { return m_bFramed; }
    int GetSide() const { return m_nSide; }
    gfx::Bitmap* GetPicture() const { return m_pBitmap; }
    CToolTipCtrl& GetSelectionToolTip() { return m_toolTip; }

    // IKVFView: the drawing manager's view of the pane.
    void SetPicture(gfx::Bitmap* bitmap) override { m_pBitmap = bitmap; }
    void InvalidateErase() override;
    HWND GetSafeHwnd() const override { return m_hWnd; }

    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    void OnPaint() override;

    gfx::Bitmap* m_pBitmap = nullptr;
    int m_nSide = kRightSide;
    CToolTipCtrl m_toolTip;
    DWORD m_reservedPane = 0;
    BOOL m_bButtonDown = FALSE;
    BOOL m_bFramed = FALSE;
};
