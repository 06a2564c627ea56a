// The reader's scrap button, a 55 x 55 picture button that opens the scrap mode dialog and ends a
// running text-range mode, and that dialog, in which the user chooses a picture of the right or
// left page or a text range.
#pragma once

#include "platform/window/Dialog.h"
#include "platform/window/GdiObject.h"
#include "platform/window/Wnd.h"
#include "reader/ScrapButtonState.h"

inline constexpr UINT IDC_SCRAP_BUTTON = 371;
inline constexpr UINT IDD_SCRAP_MODE = 373;
inline constexpr UINT IDC_SCRAP_METHOD_PICTURE = 1069;
inline constexpr UINT IDC_SCRAP_METHOD_RANGE = 1071;
inline constexpr UINT IDC_SCRAP_PAGE_RIGHT = 1072;
inline constexpr UINT IDC_SCRAP_PAGE_LEFT = 1070;
inline constexpr int SCRAP_BUTTON_SIZE = 55;

// What the button asks of the view it stands on.
class IScrapButtonOwner {
public:
    virtual ~IScrapButtonOwner() = default;
    // FALSE while the view takes no scrap (a wait sign shown, a sound holding the page).
    virtual BOOL CanScrap() = 0;
};

class CScrapModeDlg : public CDialog {
public:
    explicit CScrapModeDlg(CWnd* parent = nullptr);

    int m_method = SCRAP_METHOD_PICTURE;
    int m_page = SCRAP_PAGE_RIGHT;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void EnablePageChoice(BOOL enable);
};

class CScrapButton : public CWnd {
public:
    // Registers "ScrapButtonClass" once; a failed registration throws a resource exception.
    CScrapButton();
    ~CScrapButton() override;

    // A hidden, disabled child of the view with id 371; FALSE when a bitmap is missing. The view
    // answers CanScrap when it is an IScrapButtonOwner, and is where the commands go.
    BOOL Create(CWnd* view);

    // The view sets the look and the mode for what it does, then repaints (Invalidate).
    CScrapButtonState m_machine;

protected:
    // The dialog's run: IDOK or IDCANCEL, with its choice. Tests answer it through the dialog
    // layer's observer.
    virtual INT_PTR RunModeDialog(int* method, int* page);

    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnMouseLeave() override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;

private:
    BOOL Accepted();
    void Carry(const ScrapButtonStep& step);

    CWnd* m_view = nullptr;
    IScrapButtonOwner* m_owner = nullptr;
    CBitmap m_bitmaps[4];
    CBitmap m_disabled;
};
