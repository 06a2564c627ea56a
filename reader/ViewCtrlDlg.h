// The reader's control panel: a child dialog under the pages with twelve bitmap buttons, the
// Enter button, the two-half page button and the page slider on one background picture. Every
// command goes to the owner's dispatcher; keys typed on the panel go to the view; the button
// mask enables the buttons. In compact mode only the compact button remains.
#pragma once

#include "platform/window/Controls.h"
#include "platform/window/Dialog.h"
#include "reader/CustomSliderCtrl.h"
#include "reader/PanelButtonMask.h"
#include "reader/ViewCtrlOwner.h"
#include "reader/ViewNextPrevButton.h"
#include "reader/ViewReturnButton.h"

inline constexpr UINT IDD_VIEW_CTRL = 333;

class CViewCtrlDlg : public CDialog {
public:
    // The panel of the owner, a child of the parent window (the reader view).
    CViewCtrlDlg(IViewCtrlOwner* owner, CWnd* parent);
    BOOL Create();

    void SetButtonMask(DWORD mask);
    void PushButtonMask(DWORD value);
    DWORD GetButtonMask() const { return m_mask.GetButtonMask(); }
    BOOL HasTemporaryMask() const { return m_mask.HasTemporaryMask(); }
    void SetCompact(BOOL compact);
    BOOL IsCompact() const { return m_compact; }
    void SetSlider(int position, int range);
    void SetLeftToRight(BOOL leftToRight);

    CCustomSliderCtrl& Slider() { return m_slider; }

    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }

private:
    CBitmapButton* ButtonOf(UINT id);
    void ApplyMask();
    void PlaceButton(CBitmapButton& button, int x, int y);

    IViewCtrlOwner* m_owner;
    CPanelButtonMask m_mask;
    CBitmapButton m_buttons[12];
    CViewReturnButton m_enter;
    CViewNextPrevButton m_pageButton;
    CCustomSliderCtrl m_slider;
    CBitmap m_background;
    BOOL m_compact = FALSE;
};
