// The tooltip control: tools (a window, or a rectangle of it) with texts, shown after the
// initial delay while the mouse rests on a tool and hidden after the auto-pop delay, on a button
// press or when the mouse leaves the tool. The owner relays its mouse messages (RelayEvent or
// TTM_RELAYEVENT); the control is inactive until activated.
#pragma once

#include "platform/window/Wnd.h"

#include <memory>
#include <string>

inline constexpr UINT TTM_ACTIVATE = WM_USER + 1;
inline constexpr UINT TTM_SETDELAYTIME = WM_USER + 3;
inline constexpr UINT TTM_RELAYEVENT = WM_USER + 7;
inline constexpr UINT TTM_POP = WM_USER + 28;
inline constexpr UINT TTDT_AUTOMATIC = 0;
inline constexpr UINT TTDT_RESHOW = 1;
inline constexpr UINT TTDT_AUTOPOP = 2;
inline constexpr UINT TTDT_INITIAL = 3;

class CToolTipCtrl : public CWnd {
public:
    CToolTipCtrl();
    ~CToolTipCtrl() override;

    // A hidden pop-up owned by parent's top-level window; the control starts inactive.
    BOOL Create(CWnd* parent, DWORD style = 0);
    // A tool for window wnd: its whole client area (rect null or empty) or that rectangle.
    BOOL AddTool(CWnd* wnd, LPCWSTR text, const RECT* rect = nullptr, UINT_PTR toolId = 0);
    void DelTool(CWnd* wnd, UINT_PTR toolId = 0);
    void UpdateTipText(LPCWSTR text, CWnd* wnd, UINT_PTR toolId = 0);
    std::u16string GetText(CWnd* wnd, UINT_PTR toolId = 0) const;
    void Activate(BOOL activate);
    // Milliseconds; the automatic setting sets initial, auto-pop (10 times) and reshow (1/5).
    void SetDelayTime(UINT which, int milliseconds);
    int GetDelayTime(UINT which) const;
    void RelayEvent(MSG* msg);
    void Pop();

    // What shows now, for whoever checks the control.
    BOOL IsTipShown() const;
    std::u16string GetShownText() const;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    struct State;
    std::unique_ptr<State> m_state;
};
