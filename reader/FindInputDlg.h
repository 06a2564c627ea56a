// CFindInputDlg: the reader's modeless search inside the book (dialog 366). The user types a
// text and searches toward the end or the start of the book; the finder's worker posts each
// result (UM_SEARCH_RESULT), the page controller shows and selects the hit, and at either end of
// the book the dialog offers to go on from the other end. Closing it releases the reader view's
// search lock and posts UM_SEARCH_END to the view.
#pragma once

#include "bookfile/KVFTextFinder.h"
#include "bookfile/SVMStatus.h"
#include "platform/Sync.h"
#include "platform/window/Dialog.h"
#include "reader/SearchSession.h"
#include "ui/RichEditCtrl20.h"

#include <memory>
#include <string>

class CKVFReader;
class CScreenViewManager;

inline constexpr UINT IDD_FIND_INPUT = 366;
inline constexpr UINT IDC_FIND_TEXT = 1068;
inline constexpr UINT IDC_FIND_FORWARD = 4;
inline constexpr UINT IDC_FIND_BACKWARD = 3;
inline constexpr UINT UM_SEARCH_END = WM_APP + 4;
inline constexpr long kSearchTextMax = 255;

// The reader view as the search dialog sees it.
class ISearchOwner {
public:
    virtual ~ISearchOwner() = default;
    virtual CWnd* GetViewWindow() = 0;
    // FALSE: the panel's buttons and the scrap button off while the dialog is open; TRUE: back.
    virtual void SetSearchLock(BOOL release) = 0;
};

// The book's finder with the reader and the dialog's window it posts to.
class CKVFFinderAdapter : public ISearchFinder {
public:
    CKVFFinderAdapter(CKVFReader* reader, HWND* resultWindow) : m_reader(reader), m_resultWindow(resultWindow) {}
    tagKVFFindPos* Start(const std::u16string& text, const SRenderLocation& start) override;
    BOOL FindAsync(BOOL forward, tagKVFFindPos* from) override { return m_finder.FindAsync(forward, from); }
    tagKVFFindPos* RestartFromFirst() override { return m_finder.RestartFromFirst(); }
    tagKVFFindPos* RestartFromLast() override { return m_finder.RestartFromLast(); }
    BOOL IsRunning() override { return m_finder.IsRunning(); }
    void Wait() override { m_finder.Wait(INFINITE); }
    void Cancel() override { m_finder.Cancel(); }
    void Reset() override
    {
        m_finder.Reset();
        m_started = FALSE;
    }
    BOOL HasSearch() override { return m_started; }

private:
    CKVFTextFinder m_finder;
    CKVFReader* m_reader;
    HWND* m_resultWindow;
    BOOL m_started = FALSE;
};

class CFindInputDlg : public CDialog, private ISearchDialogSide, private ISearchController {
public:
    explicit CFindInputDlg(CWnd* parent);
    ~CFindInputDlg() override;

    // The modeless window, child of the view's frame; the search starts at the status's location.
    // A finder given replaces the book's (tests).
    BOOL Create(ISearchOwner* view, CScreenViewManager* controller, CKVFReader* reader, const _SVMStatus* status,
                std::unique_ptr<ISearchFinder> finder = nullptr);
    // The field shows the text and the next search starts anew.
    void SetSearchText(const std::u16string& text);

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    const CSearchSession& Session() const { return *m_session; }
    SearchState GetState() const { return m_session->GetState(); }
    // The controller's status when the dialog opened: where Back returns after a search.
    const _SVMStatus& GetOpeningStatus() const { return m_status; }

private:
    void Search(int direction);
    // ISearchDialogSide
    int Message(UINT stringId, UINT type) override;
    void EnterState(SearchState state) override;
    void SelectField() override;
    // ISearchController
    void SelectFoundText(const tagKVFFindPos* hit) override;
    void ClearSelection() override;

    ISearchOwner* m_pOwner = nullptr;
    CScreenViewManager* m_pController = nullptr;
    HWND m_resultWindow = nullptr;
    std::unique_ptr<ISearchFinder> m_finder;
    std::unique_ptr<CSearchSession> m_session;
    CRichEditCtrl20 m_field;
    std::u16string m_text;
    _SVMStatus m_status{};
    LPCWSTR m_cursor = nullptr;
};
