// The class library's document and view architecture: documents, views, frames and
// single-document templates, and the routing of commands among them.
//
// Routing. A frame gives a command to its active view, which tries itself and then its document
// (which tries itself and then its template); then the frame itself; then the application. A
// view or document handles what its command map lists.
//
// Idle. The application's idle step sends WM_IDLEUPDATECMDUI to the main window and all its
// descendants and runs each document's OnIdle; a frame updates its menu items' state with their
// update handlers when a pop-up opens (WM_INITMENUPOPUP).
#pragma once

#include "platform/Collections.h"
#include "platform/window/Menu.h"
#include "platform/window/Wnd.h"

#include <string>
#include <vector>

class CDocTemplate;
class CDocument;
class CFrameWnd;
class CView;

inline constexpr DWORD FWS_ADDTOTITLE = 0x00008000;
inline constexpr DWORD FWS_PREFIXTITLE = 0x00040000;
inline constexpr UINT AFX_IDW_PANE_FIRST = 0xE900;
// The class of frames and views that name none.
inline constexpr const char16_t* AFX_WND_FRAMEORVIEW = u"AfxFrameOrView";
void AfxRegisterFrameOrViewClass();

struct CCreateContext {
    const CRuntimeClass* m_pNewViewClass = nullptr;
    CDocument* m_pCurrentDoc = nullptr;
    CDocTemplate* m_pNewDocTemplate = nullptr;
    CView* m_pLastView = nullptr;
    CFrameWnd* m_pCurrentFrame = nullptr;
};

class CDocument : public CCmdTarget {
    DECLARE_DYNCREATE(CDocument)

public:
    CDocument() = default;
    ~CDocument() override;

    virtual BOOL OnNewDocument();
    virtual BOOL OnOpenDocument(LPCWSTR path);
    // Destroys the document's frames (and so its views), then deletes the document.
    virtual void OnCloseDocument();
    virtual void DeleteContents() {}
    virtual BOOL SaveModified() { return TRUE; }
    virtual BOOL CanCloseFrame(CFrameWnd* frame);
    virtual void SetPathName(LPCWSTR path, BOOL addToRecent = TRUE);
    const std::u16string& GetPathName() const { return m_strPathName; }
    virtual void SetTitle(LPCWSTR title);
    const std::u16string& GetTitle() const { return m_strTitle; }
    // Called by the application's idle step.
    virtual void OnIdle() {}
    BOOL OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo) override;

    void AddView(CView* view);
    void RemoveView(CView* view);
    POSITION GetFirstViewPosition() const;
    CView* GetNextView(POSITION& position) const;
    void UpdateAllViews(CView* sender, LPARAM hint = 0, CCmdTarget* hintObject = nullptr);
    CDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }

    std::u16string m_strTitle;
    std::u16string m_strPathName;
    CDocTemplate* m_pDocTemplate = nullptr;
    BOOL m_bAutoDelete = TRUE;

protected:
    CList<CView*, CView*> m_viewList;
};

class CView : public CWnd {
    DECLARE_DYNAMIC(CView)

public:
    CView() = default;
    ~CView() override;

    CDocument* GetDocument() const { return m_pDocument; }
    virtual void OnDraw(CDC* dc) = 0;
    virtual void OnInitialUpdate();
    virtual void OnUpdate(CView* sender, LPARAM hint, CCmdTarget* hintObject);
    virtual void OnPrepareDC(CDC*) {}
    virtual void OnActivateView(BOOL activate, CView* activateView, CView* deactiveView);
    CFrameWnd* GetParentFrame() const;

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    BOOL OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    int OnCreate(LPCREATESTRUCT cs) override;
    void OnDestroy() override;
    void OnPaint() override;
    void PostNcDestroy() override;

    CDocument* m_pDocument = nullptr;
};

class CFrameWnd : public CWnd {
    DECLARE_DYNCREATE(CFrameWnd)

public:
    CFrameWnd() = default;
    ~CFrameWnd() override;

    // Creates the frame with the menu and accelerators of the resource id and, from the context,
    // its view.
    virtual BOOL LoadFrame(UINT resourceId, DWORD style = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, CWnd* parent = nullptr,
                           CCreateContext* context = nullptr);
    virtual CView* GetActiveView() const { return m_pViewActive; }
    void SetActiveView(CView* view, BOOL notify = TRUE);
    virtual CDocument* GetActiveDocument();
    // Sends WM_INITIALUPDATE to the views, activates the view and shows the frame.
    virtual void InitialUpdateFrame(CDocument* doc, BOOL makeVisible);
    virtual void RecalcLayout(BOOL notify = TRUE);
    virtual CWnd* CreateView(CCreateContext* context, UINT id = AFX_IDW_PANE_FIRST);
    virtual BOOL OnCreateClient(LPCREATESTRUCT cs, CCreateContext* context);

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo) override;
    int OnCreate(LPCREATESTRUCT cs) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnSetFocus(CWnd* oldWnd) override;
    void OnClose() override;
    void OnDestroy() override;
    void OnInitMenuPopup(CMenu* popup, UINT index, BOOL sysMenu) override;
    void PostNcDestroy() override;
    // Opens each dropped file with the application (DropFilesQt.cpp).
    void OnDropFiles(HDROP__* drop) override;

    HACCEL m_hAccelTable = nullptr;
    // Menu items without an update or command handler are grayed when their pop-up opens.
    BOOL m_bAutoMenuEnable = TRUE;
    UINT m_nIDHelp = 0;

protected:
    CView* m_pViewActive = nullptr;
    CCreateContext* m_pCreateContext = nullptr;
};

class CDocTemplate : public CCmdTarget {
public:
    enum Confidence {
        noAttempt,
        maybeAttemptForeign,
        maybeAttemptNative,
        yesAttemptForeign,
        yesAttemptNative,
        yesAlreadyOpen,
    };

    CDocTemplate(UINT resourceId, const CRuntimeClass* docClass, const CRuntimeClass* frameClass,
                 const CRuntimeClass* viewClass);
    ~CDocTemplate() override;

    // yesAlreadyOpen (with the document) for a path already open, yesAttemptNative for a path
    // ending in the template's extension (SetFilterExt), else yesAttemptForeign.
    virtual Confidence MatchDocType(LPCWSTR path, CDocument*& match);
    virtual CDocument* OpenDocumentFile(LPCWSTR path, BOOL makeVisible = TRUE) = 0;
    virtual CDocument* CreateNewDocument();
    virtual CFrameWnd* CreateNewFrame(CDocument* doc, CFrameWnd* other);
    virtual void InitialUpdateFrame(CFrameWnd* frame, CDocument* doc, BOOL makeVisible = TRUE);
    virtual void AddDocument(CDocument* doc);
    virtual void RemoveDocument(CDocument* doc);
    virtual POSITION GetFirstDocPosition() const = 0;
    virtual CDocument* GetNextDoc(POSITION& position) const = 0;
    virtual void CloseAllDocuments(BOOL endSession);
    virtual void OnIdle();
    void SetFilterExt(LPCWSTR extension) { m_filterExt = extension != nullptr ? extension : u""; }

    UINT m_nIDResource;
    const CRuntimeClass* m_pDocClass;
    const CRuntimeClass* m_pFrameClass;
    const CRuntimeClass* m_pViewClass;

protected:
    std::u16string m_filterExt;
};

class CSingleDocTemplate : public CDocTemplate {
public:
    using CDocTemplate::CDocTemplate;
    ~CSingleDocTemplate() override;

    CDocument* OpenDocumentFile(LPCWSTR path, BOOL makeVisible = TRUE) override;
    void AddDocument(CDocument* doc) override;
    void RemoveDocument(CDocument* doc) override;
    POSITION GetFirstDocPosition() const override;
    CDocument* GetNextDoc(POSITION& position) const override;

    CDocument* m_pOnlyDoc = nullptr;
};
