// Command targets of the class library: run-time classes (RUNTIME_CLASS, IsKindOf, dynamic
// creation), command maps with their handlers and update handlers, and CCmdUI.
//
// Commands. A class lists its command handlers in a command map:
//
//     BEGIN_MESSAGE_MAP(CMyView, CView)
//         ON_COMMAND(ID_ZOOM_IN, &CMyView::OnZoomIn)
//         ON_UPDATE_COMMAND_UI(ID_ZOOM_IN, &CMyView::OnUpdateZoomIn)
//         ON_BN_CLICKED(IDC_APPLY, &CMyView::OnApply)
//     END_MESSAGE_MAP()
//
// The map holds commands and control notifications only: window messages go to the virtual
// handlers of CWnd. OnCmdMsg looks the command up in the object's map and its bases' maps; frames
// route on (view, document, frame, application) as CFrameWnd says.
#pragma once

#include "platform/window/Window.h"

class CCmdTarget;
class CCmdUI;
class CWnd;

// A class's name, base and maker, for IsKindOf and dynamic creation.
struct CRuntimeClass {
    const char* m_lpszClassName;
    const CRuntimeClass* m_pBaseClass;
    CCmdTarget* (*m_pfnCreateObject)();
    CCmdTarget* CreateObject() const { return m_pfnCreateObject != nullptr ? m_pfnCreateObject() : nullptr; }
    bool IsDerivedFrom(const CRuntimeClass* base) const;
};

#define RUNTIME_CLASS(name) (&name::classInfo)
#define DECLARE_DYNAMIC(name)                                                                                          \
public:                                                                                                                \
    static const CRuntimeClass classInfo;                                                                              \
    const CRuntimeClass* GetRuntimeClass() const override { return &classInfo; }
#define DECLARE_DYNCREATE(name)                                                                                        \
    DECLARE_DYNAMIC(name)                                                                                              \
    static CCmdTarget* CreateObject();
#define IMPLEMENT_DYNAMIC(name, base) const CRuntimeClass name::classInfo{#name, RUNTIME_CLASS(base), nullptr};
#define IMPLEMENT_DYNCREATE(name, base)                                                                                \
    CCmdTarget* name::CreateObject() { return new name; }                                                              \
    const CRuntimeClass name::classInfo{#name, RUNTIME_CLASS(base), &name::CreateObject};

// Notification codes of OnCmdMsg: a command, or the update of a command's user interface.
inline constexpr int CN_COMMAND = 0;
inline constexpr int CN_UPDATE_COMMAND_UI = -1;

enum class AfxSig {
    end, // the map's last entry
    vv, // void Handler()
    vw, // void Handler(UINT id)  (ranges)
    bw, // BOOL Handler(UINT id)  (extended ranges: FALSE routes on)
    cmdui, // void Handler(CCmdUI*)
};

struct AFX_MSGMAP_ENTRY {
    int nCode; // CN_COMMAND, CN_UPDATE_COMMAND_UI or a control notification code
    UINT nID;
    UINT nLastID;
    bool reflected; // a notification the control's parent reflects to the control's own class
    AfxSig sig;
    union Handler {
        void (*vv)(CCmdTarget*);
        void (*vw)(CCmdTarget*, UINT);
        BOOL (*bw)(CCmdTarget*, UINT);
        void (*cmdui)(CCmdTarget*, CCmdUI*);
    } pfn;
};

// Calls a handler of the class that lists it on the object that routing found.
template <class T, auto Fn>
void AfxCallVV(CCmdTarget* target)
{
    (static_cast<T*>(target)->*Fn)();
}
template <class T, auto Fn>
void AfxCallVW(CCmdTarget* target, UINT id)
{
    (static_cast<T*>(target)->*Fn)(id);
}
template <class T, auto Fn>
BOOL AfxCallBW(CCmdTarget* target, UINT id)
{
    return (static_cast<T*>(target)->*Fn)(id);
}
template <class T, auto Fn>
void AfxCallUI(CCmdTarget* target, CCmdUI* ui)
{
    (static_cast<T*>(target)->*Fn)(ui);
}

struct AFX_MSGMAP {
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
};

class CCmdTarget {
public:
    CCmdTarget() = default;
    virtual ~CCmdTarget() = default;

    static const CRuntimeClass classInfo;
    virtual const CRuntimeClass* GetRuntimeClass() const { return &classInfo; }
    BOOL IsKindOf(const CRuntimeClass* cls) const { return GetRuntimeClass()->IsDerivedFrom(cls) ? TRUE : FALSE; }

    // The handler of a command or update in this object's map: TRUE when one took it. With
    // CN_UPDATE_COMMAND_UI the extra is the CCmdUI.
    virtual BOOL OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo);
    // Runs the map's handler of a reflected control notification; TRUE when there was one.
    BOOL OnReflectedCommand(int code);

    static const AFX_MSGMAP* GetThisMessageMap();
    virtual const AFX_MSGMAP* GetMessageMap() const { return GetThisMessageMap(); }

protected:
    BOOL DispatchCmdMsg(UINT id, int code, void* extra, bool reflected);
};

// The user-interface state of one command: a menu item or a control. An update handler enables,
// checks or renames it; DoUpdate asks the target's handler and, without one, disables the item
// when asked to.
class CCmdUI {
public:
    virtual ~CCmdUI() = default;
    virtual void Enable(BOOL on = TRUE);
    virtual void SetCheck(int check = 1);
    virtual void SetRadio(BOOL on = TRUE) { SetCheck(on ? 1 : 0); }
    virtual void SetText(LPCWSTR text);
    // Run from an update handler: the command goes on to the next target too.
    void ContinueRouting() { m_bContinueRouting = TRUE; }
    BOOL DoUpdate(CCmdTarget* target, BOOL disableIfNoHandler);

    UINT m_nID = 0;
    UINT m_nIndex = 0;
    UINT m_nIndexMax = 0;
    HMENU m_pMenu = nullptr; // the menu of a menu item
    HMENU m_pSubMenu = nullptr;
    CWnd* m_pOther = nullptr; // the control of a control item
    BOOL m_bEnableChanged = FALSE;
    BOOL m_bContinueRouting = FALSE;
};

// Records what an update handler says without applying it: whether the command is enabled.
class CTestCmdUI : public CCmdUI {
public:
    void Enable(BOOL on = TRUE) override
    {
        m_bEnabled = on;
        m_bEnableChanged = TRUE;
    }
    void SetCheck(int) override {}
    void SetText(LPCWSTR) override {}
    BOOL m_bEnabled = TRUE;
};

#define DECLARE_MESSAGE_MAP()                                                                                          \
public:                                                                                                                \
    static const AFX_MSGMAP* GetThisMessageMap();                                                                      \
    const AFX_MSGMAP* GetMessageMap() const override { return GetThisMessageMap(); }

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                                                         \
    const AFX_MSGMAP* theClass::GetThisMessageMap()                                                                    \
    {                                                                                                                  \
        typedef theClass ThisClass;                                                                                    \
        typedef baseClass TheBaseClass;                                                                                \
        static const AFX_MSGMAP_ENTRY entries[] = {
#define END_MESSAGE_MAP()                                                                                              \
    {                                                                                                                  \
        0, 0, 0, false, AfxSig::end, {}                                                                                \
    }                                                                                                                  \
    }                                                                                                                  \
    ;                                                                                                                  \
    static const AFX_MSGMAP map = {&TheBaseClass::GetThisMessageMap, &entries[0]};                                     \
    return &map;                                                                                                       \
    }

// Each entry calls its handler through a function made for the class and the handler.
#define AFX_ENTRY(code, first, last, reflected, sig, caller, type, fn)                                                 \
    {code,                                                                                                             \
     static_cast<UINT>(first),                                                                                         \
     static_cast<UINT>(last),                                                                                          \
     reflected,                                                                                                        \
     AfxSig::sig,                                                                                                      \
     {.sig = &caller<ThisClass, static_cast<type>(fn)>}},
#define ON_COMMAND(id, fn) AFX_ENTRY(CN_COMMAND, id, id, false, vv, AfxCallVV, void (ThisClass::*)(), fn)
#define ON_COMMAND_RANGE(first, last, fn)                                                                              \
    AFX_ENTRY(CN_COMMAND, first, last, false, vw, AfxCallVW, void (ThisClass::*)(UINT), fn)
#define ON_COMMAND_EX(id, fn) AFX_ENTRY(CN_COMMAND, id, id, false, bw, AfxCallBW, BOOL (ThisClass::*)(UINT), fn)
#define ON_UPDATE_COMMAND_UI(id, fn)                                                                                   \
    AFX_ENTRY(CN_UPDATE_COMMAND_UI, id, id, false, cmdui, AfxCallUI, void (ThisClass::*)(CCmdUI*), fn)
#define ON_UPDATE_COMMAND_UI_RANGE(first, last, fn)                                                                    \
    AFX_ENTRY(CN_UPDATE_COMMAND_UI, first, last, false, cmdui, AfxCallUI, void (ThisClass::*)(CCmdUI*), fn)
#define ON_CONTROL(code, id, fn) AFX_ENTRY(code, id, id, false, vv, AfxCallVV, void (ThisClass::*)(), fn)
#define ON_BN_CLICKED(id, fn) ON_CONTROL(BN_CLICKED, id, fn)
#define ON_BN_DOUBLECLICKED(id, fn) ON_CONTROL(BN_DOUBLECLICKED, id, fn)
#define ON_EN_CHANGE(id, fn) ON_CONTROL(EN_CHANGE, id, fn)
#define ON_EN_MAXTEXT(id, fn) ON_CONTROL(EN_MAXTEXT, id, fn)
#define ON_CBN_SELCHANGE(id, fn) ON_CONTROL(CBN_SELCHANGE, id, fn)
#define ON_LBN_SELCHANGE(id, fn) ON_CONTROL(LBN_SELCHANGE, id, fn)
#define ON_CONTROL_REFLECT(code, fn) AFX_ENTRY(code, 0, 0, true, vv, AfxCallVV, void (ThisClass::*)(), fn)
