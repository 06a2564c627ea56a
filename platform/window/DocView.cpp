// Documents, views, frames and single-document templates.
#include "platform/window/DocView.h"

#include "platform/window/WinApp.h"

#include <algorithm>

// Ties documents, their views, the frame windows around them and the templates that create all
// three. OpenDocumentFile makes or reuses a document, makes a frame whose creation builds the
// view, and the view attaches itself to the document through the CCreateContext passed along.
// Commands go from the frame to the active view, its document and the template, then to the frame
// itself and the application. Teardown runs the other way: destroyed windows delete their objects,
// and a document that loses its last view closes and, with m_bAutoDelete set, deletes itself.
IMPLEMENT_DYNCREATE(CDocument, CCmdTarget)
IMPLEMENT_DYNAMIC(CView, CWnd)
IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)

void AfxRegisterFrameOrViewClass()
{
    WNDCLASSW wc;
    // Frames and views share this class and ask for it whenever they are created without one, so
    // an existing registration ends the call.
    if (GetClassInfo(nullptr, AFX_WND_FRAMEORVIEW, &wc))
        return;
    // The two redraw styles repaint the whole window when its width or height changes.
    wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = ::DefWindowProc;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = SysColorBrush(COLOR_WINDOW);
    wc.lpszClassName = AFX_WND_FRAMEORVIEW;
    RegisterClass(&wc);
}

// ---------------------------------------------------------------- documents

CDocument::~CDocument()
{
    // Lets the template forget the document, so that it keeps no pointer to a deleted object.
    if (m_pDocTemplate != nullptr)
        m_pDocTemplate->RemoveDocument(this);
}

BOOL CDocument::OnNewDocument()
{
    // The same object is reused for the next document, so the old contents and path must go first.
    DeleteContents();
    m_strPathName.clear();
    return TRUE;
}

BOOL CDocument::OnOpenDocument(LPCWSTR)
{
    // The base class just empties the document and reads nothing from the path. The path name is
    // set by OpenDocumentFile after success.
    DeleteContents();
    return TRUE;
}

BOOL CDocument::CanCloseFrame(CFrameWnd*) { return SaveModified(); }

void CDocument::OnCloseDocument()
{
    BOOL autoDelete = m_bAutoDelete;
    // Destroying the last view leads to RemoveView, which would call this method again and delete
    // the document in the middle of the loop if the flag were still set.
    m_bAutoDelete = FALSE; // not while the frames go
    while (!m_viewList.IsEmpty()) {
        CView* view = m_viewList.GetHead();
        // Destroying a frame takes its views with it, so one pass may remove several entries from
        // the list.
        CFrameWnd* frame = view->GetParentFrame();
        if (frame != nullptr)
            frame->DestroyWindow();
        else
            view->DestroyWindow();
        // Removing the entry by hand guarantees that each pass shortens the list and the loop
        // ends.
        if (!m_viewList.IsEmpty() && m_viewList.GetHead() == view)
            m_viewList.RemoveHead(); // a view that did not go
    }
    m_bAutoDelete = autoDelete;
    DeleteContents();
    // After this the document may be gone, so callers must not touch it again unless they know
    // that m_bAutoDelete is off.
    if (m_bAutoDelete)
        delete this;
}

void CDocument::SetPathName(LPCWSTR path, BOOL)
{
    m_strPathName = path != nullptr ? path : u"";
    // The title is what follows the last slash of either kind: "/data/plan.txt" gives "plan.txt".
    // Without a slash the whole path is the title, and a null path makes both empty.
    size_t slash = m_strPathName.find_last_of(u"/\\");
    SetTitle(slash == std::u16string::npos ? m_strPathName.c_str() : m_strPathName.c_str() + slash + 1);
}

void CDocument::SetTitle(LPCWSTR title) { m_strTitle = title != nullptr ? title : u""; }

BOOL CDocument::OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo)
{
    // The document's own handlers come first; the template is asked only if they leave the command
    // alone.
    if (CCmdTarget::OnCmdMsg(id, code, extra, handlerInfo))
        return TRUE;
    return m_pDocTemplate != nullptr && m_pDocTemplate->OnCmdMsg(id, code, extra, handlerInfo);
}

void CDocument::AddView(CView* view)
{
    // List and back pointer are set together; RemoveView undoes both.
    m_viewList.AddTail(view);
    view->m_pDocument = this;
}

void CDocument::RemoveView(CView* view)
{
    // The view may already be out of the list, because OnCloseDocument can drop it, so a failed
    // search is normal.
    if (POSITION pos = m_viewList.Find(view))
        m_viewList.RemoveAt(pos);
    view->m_pDocument = nullptr;
    // Losing the last view closes the document and deletes it, so neither the caller nor the view
    // may use it after this call. The view's back pointer is cleared before that.
    if (m_bAutoDelete && m_viewList.IsEmpty())
        OnCloseDocument();
}

POSITION CDocument::GetFirstViewPosition() const { return m_viewList.GetHeadPosition(); }

CView* CDocument::GetNextView(POSITION& position) const { return m_viewList.GetNext(position); }

void CDocument::UpdateAllViews(CView* sender, LPARAM hint, CCmdTarget* hintObject)
{
    for (POSITION pos = GetFirstViewPosition(); pos != nullptr;) {
        // GetNextView moves the position on before the view is updated. The sender is left out
        // because it has made the change itself; a null sender updates every view.
        CView* view = GetNextView(pos);
        if (view != sender)
            view->OnUpdate(sender, hint, hintObject);
    }
}

// ---------------------------------------------------------------- views

CView::~CView()
{
    // Reached through PostNcDestroy when the window goes; for the last view this can delete the
    // document as well.
    if (m_pDocument != nullptr)
        m_pDocument->RemoveView(this);
}

void CView::OnInitialUpdate() { OnUpdate(nullptr, 0, nullptr); }

void CView::OnUpdate(CView*, LPARAM, CCmdTarget*) { Invalidate(TRUE); }

void CView::OnActivateView(BOOL activate, CView* activateView, CView*)
{
    // Focus that is already in the view or in one of its children stays put, so activation does
    // not pull it out of a child control.
    if (activate && activateView == this && ::GetFocus() != m_hWnd && !::IsChild(m_hWnd, ::GetFocus()))
        SetFocus();
}

CFrameWnd* CView::GetParentFrame() const
{
    // Starts at the parent and climbs until a window belongs to a CFrameWnd object. Windows with
    // no object, or with one of another type, are passed over.
    for (HWND hwnd = ::GetParent(m_hWnd); hwnd != nullptr; hwnd = ::GetParent(hwnd))
        if (auto* frame = dynamic_cast<CFrameWnd*>(FromHandlePermanent(hwnd)))
            return frame;
    return nullptr;
}

BOOL CView::PreCreateWindow(CREATESTRUCT& cs)
{
    if (cs.lpszClass == nullptr) {
        AfxRegisterFrameOrViewClass();
        cs.lpszClass = AFX_WND_FRAMEORVIEW;
    }
    cs.style |= WS_CLIPSIBLINGS;
    return TRUE;
}

BOOL CView::OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo)
{
    // The view's handlers come before the document's, so a view can override a command for itself.
    if (CWnd::OnCmdMsg(id, code, extra, handlerInfo))
        return TRUE;
    return m_pDocument != nullptr && m_pDocument->OnCmdMsg(id, code, extra, handlerInfo);
}

LRESULT CView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Sent by CFrameWnd::InitialUpdateFrame to its descendants once the document is ready. It is
    // answered here and does not reach the base class.
    if (message == WM_INITIALUPDATE) {
        OnInitialUpdate();
        return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

int CView::OnCreate(LPCREATESTRUCT cs)
{
    if (CWnd::OnCreate(cs) == -1)
        return -1;
    // The creation parameter is the context handed on by CreateView. A view created without one
    // stays unattached until someone calls AddView.
    auto* context = static_cast<CCreateContext*>(cs->lpCreateParams);
    if (context != nullptr && context->m_pCurrentDoc != nullptr)
        context->m_pCurrentDoc->AddView(this);
    return 0;
}

void CView::OnDestroy()
{
    // The frame must drop its pointer now, since the view object is deleted once its window is
    // gone. No notification is sent, because the view is already on its way out.
    if (CFrameWnd* frame = GetParentFrame(); frame != nullptr && frame->GetActiveView() == this)
        frame->SetActiveView(nullptr, FALSE);
    CWnd::OnDestroy();
}

void CView::OnPaint()
{
    CPaintDC dc(this);
    // The device context is prepared before drawing, so that an override can set origin or mapping
    // for OnDraw.
    OnPrepareDC(&dc);
    OnDraw(&dc);
}

// The object ends with its window, so views must be allocated with new and not used after
// DestroyWindow.
void CView::PostNcDestroy() { delete this; }

// ---------------------------------------------------------------- frames

CFrameWnd::~CFrameWnd()
{
    if (m_hAccelTable != nullptr)
        DestroyAcceleratorTable(m_hAccelTable);
}

BOOL CFrameWnd::PreCreateWindow(CREATESTRUCT& cs)
{
    if (cs.lpszClass == nullptr) {
        AfxRegisterFrameOrViewClass();
        cs.lpszClass = AFX_WND_FRAMEORVIEW;
    }
    if (cs.style & FWS_ADDTOTITLE)
        cs.style |= FWS_PREFIXTITLE;
    cs.dwExStyle |= WS_EX_CLIENTEDGE;
    return TRUE;
}

BOOL CFrameWnd::LoadFrame(UINT resourceId, DWORD style, CWnd* parent, CCreateContext* context)
{
    m_nIDHelp = resourceId;
    CWinApp* app = AfxGetApp();
    std::u16string title = app != nullptr ? app->m_pszAppName : u"";
    HMENU menu = ::LoadMenu(nullptr, MAKEINTRESOURCE(resourceId));
    // The context is on the caller's stack, so the member is set only for the length of the
    // creation and cleared straight after.
    m_pCreateContext = context;
    BOOL created = CreateEx(0, nullptr, title.c_str(), style, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                            CW_USEDEFAULT, parent != nullptr ? parent->m_hWnd : nullptr, menu, context);
    m_pCreateContext = nullptr;
    if (!created) {
        // With no window to own it, the menu has to be destroyed here.
        if (menu != nullptr && m_hWnd == nullptr)
            ::DestroyMenu(menu);
        return FALSE;
    }
    // OnCreate has normally attached the menu already; this covers a frame whose creation did not.
    if (menu != nullptr && ::GetMenu(m_hWnd) == nullptr && ::IsMenu(menu))
        ::SetMenu(m_hWnd, menu);
    // An accelerator table that is already there is kept. The destructor destroys whichever one
    // the frame holds.
    if (m_hAccelTable == nullptr)
        m_hAccelTable = LoadAccelerators(nullptr, MAKEINTRESOURCE(resourceId));
    return TRUE;
}

int CFrameWnd::OnCreate(LPCREATESTRUCT cs)
{
    // The menu of LoadFrame is the frame's menu bar from the start.
    if (cs->hMenu != nullptr && ::IsMenu(cs->hMenu))
        ::SetMenu(m_hWnd, cs->hMenu);
    if (CWnd::OnCreate(cs) == -1)
        return -1;
    auto* context = static_cast<CCreateContext*>(cs->lpCreateParams);
    // A failed client area returns -1, which makes the creation of the frame fail too.
    if (!OnCreateClient(cs, context))
        return -1;
    RecalcLayout();
    return 0;
}

BOOL CFrameWnd::OnCreateClient(LPCREATESTRUCT, CCreateContext* context)
{
    // A frame without a view class is valid and simply has no view; only a view that was wanted
    // and could not be made counts as failure.
    if (context != nullptr && context->m_pNewViewClass != nullptr)
        return CreateView(context) != nullptr;
    return TRUE;
}

CWnd* CFrameWnd::CreateView(CCreateContext* context, UINT id)
{
    // Casts to CWnd rather than CView, so any window class that can be created at run time may
    // fill the frame.
    auto* view = dynamic_cast<CWnd*>(context->m_pNewViewClass->CreateObject());
    if (view == nullptr)
        return nullptr;
    CRect client;
    GetClientRect(&client);
    if (!view->CreateEx(0, nullptr, nullptr, WS_CHILD | WS_VISIBLE, client, this, id, context)) {
        delete view;
        return nullptr;
    }
    // The first view becomes active without a notification, since the document is not loaded yet.
    // InitialUpdateFrame activates it properly later.
    if (auto* asView = dynamic_cast<CView*>(view); asView != nullptr && m_pViewActive == nullptr)
        m_pViewActive = asView;
    return view;
}

void CFrameWnd::SetActiveView(CView* view, BOOL notify)
{
    CView* old = m_pViewActive;
    if (view == old)
        return;
    // The member changes before either view is told, so a handler that asks the frame already sees
    // the new view. The old view hears first, then the new one.
    m_pViewActive = view;
    if (notify && old != nullptr)
        old->OnActivateView(FALSE, view, old);
    if (notify && view != nullptr)
        view->OnActivateView(TRUE, view, old);
}

CDocument* CFrameWnd::GetActiveDocument()
{
    CView* view = GetActiveView();
    return view != nullptr ? view->GetDocument() : nullptr;
}

void CFrameWnd::InitialUpdateFrame(CDocument*, BOOL makeVisible)
{
    // Covers frames whose view was not made by CreateView: the first pane is taken, and if it is
    // not a CView the active view stays null.
    if (GetActiveView() == nullptr) {
        if (CWnd* first = GetDlgItem(AFX_IDW_PANE_FIRST))
            SetActiveView(dynamic_cast<CView*>(first), FALSE);
    }
    // Views get their first update before the frame is shown, so they appear with the document's
    // contents.
    SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, TRUE);
    // Called directly because SetActiveView does nothing for a view that is already active.
    if (CView* view = GetActiveView())
        view->OnActivateView(TRUE, view, view);
    if (makeVisible) {
        CWinApp* app = AfxGetApp();
        // The application's start-up show command applies to its main window alone; other frames
        // open normally.
        int show = app != nullptr && app->m_pMainWnd == this ? app->m_nCmdShow : SW_SHOWNORMAL;
        if (app != nullptr && app->m_pMainWnd == this)
            app->m_nCmdShow = SW_SHOWNORMAL; // the start-up command is used once
        ShowWindow(show);
        UpdateWindow();
    }
}

void CFrameWnd::RecalcLayout(BOOL)
{
    // The first pane fills the whole client area. Without one there is nothing to lay out.
    if (CWnd* pane = GetDlgItem(AFX_IDW_PANE_FIRST)) {
        CRect client;
        GetClientRect(&client);
        pane->MoveWindow(client);
    }
}

BOOL CFrameWnd::PreTranslateMessage(MSG* msg)
{
    // Accelerators are tried before the base class sees the key, and key messages are the only
    // ones checked.
    if (msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST && m_hAccelTable != nullptr &&
        TranslateAccelerator(m_hWnd, m_hAccelTable, msg))
        return TRUE;
    return CWnd::PreTranslateMessage(msg);
}

BOOL CFrameWnd::OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo)
{
    // The order decides who wins: active view with its document and template, then the frame, then
    // the application.
    if (CView* view = GetActiveView(); view != nullptr && view->OnCmdMsg(id, code, extra, handlerInfo))
        return TRUE;
    if (CWnd::OnCmdMsg(id, code, extra, handlerInfo))
        return TRUE;
    CWinApp* app = AfxGetApp();
    return app != nullptr && app->OnCmdMsg(id, code, extra, handlerInfo);
}

void CFrameWnd::OnSize(UINT type, int cx, int cy)
{
    CWnd::OnSize(type, cx, cy);
    // A minimised frame has no useful client area, so the view keeps its size until the frame is
    // restored.
    if (type != SIZE_MINIMIZED)
        RecalcLayout();
}

void CFrameWnd::OnSetFocus(CWnd* oldWnd)
{
    // The frame hands the focus on to its active view, so that keys reach the view.
    if (CView* view = GetActiveView())
        view->SetFocus();
    else
        CWnd::OnSetFocus(oldWnd);
}

void CFrameWnd::OnClose()
{
    CDocument* doc = GetActiveDocument();
    // The document can refuse, for example when the user cancels saving; then the frame stays
    // open.
    if (doc != nullptr && !doc->CanCloseFrame(this))
        return;
    // The last frame of a document closes the document, which destroys the frame.
    if (doc != nullptr) {
        // Counts the document's views that live outside this frame. Two views here and none
        // elsewhere give 0, and the document closes; one view in another frame gives 1, and just
        // this frame is destroyed.
        int frames = 0;
        for (POSITION pos = doc->GetFirstViewPosition(); pos != nullptr;)
            if (doc->GetNextView(pos)->GetParentFrame() != this)
                ++frames;
        if (frames == 0) {
            doc->OnCloseDocument();
            return;
        }
    }
    DestroyWindow();
}

void CFrameWnd::OnDestroy()
{
    // The children are about to be destroyed, so the pointer is cleared before it can refer to a
    // deleted view.
    m_pViewActive = nullptr;
    CWnd::OnDestroy();
}

void CFrameWnd::OnInitMenuPopup(CMenu* popup, UINT index, BOOL sysMenu)
{
    CWnd::OnInitMenuPopup(popup, index, sysMenu);
    if (sysMenu || popup == nullptr)
        return;
    // One CCmdUI object is reused for the whole menu; index, id and submenu are set anew for every
    // item that is updated.
    CCmdUI state;
    state.m_pMenu = popup->GetSafeHmenu();
    state.m_nIndexMax = popup->GetMenuItemCount();
    for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; ++state.m_nIndex) {
        state.m_nID = popup->GetMenuItemID(static_cast<int>(state.m_nIndex));
        if (state.m_nID == 0 || state.m_nID == static_cast<UINT>(-1))
            continue; // separators and pop-ups
        state.m_pSubMenu = nullptr;
        // The second argument allows an item to be disabled when nothing handles it. Ids from
        // 0xF000 up are exempt: 0xEFFF can be greyed automatically, 0xF000 cannot.
        state.DoUpdate(this, m_bAutoMenuEnable && state.m_nID < 0xF000);
    }
}

// As with views, the frame object deletes itself and must come from new.
void CFrameWnd::PostNcDestroy() { delete this; }

// ---------------------------------------------------------------- templates

CDocTemplate::CDocTemplate(UINT resourceId, const CRuntimeClass* docClass, const CRuntimeClass* frameClass,
                           const CRuntimeClass* viewClass)
    : m_nIDResource(resourceId),
      m_pDocClass(docClass),
      m_pFrameClass(frameClass),
      m_pViewClass(viewClass)
{}

CDocTemplate::~CDocTemplate() = default;

CDocTemplate::Confidence CDocTemplate::MatchDocType(LPCWSTR path, CDocument*& match)
{
    match = nullptr;
    if (path == nullptr)
        return noAttempt;
    for (POSITION pos = GetFirstDocPosition(); pos != nullptr;) {
        CDocument* doc = GetNextDoc(pos);
        // An open document is found by an exact comparison that respects case, unlike the
        // extension test below.
        if (doc->GetPathName() == path) {
            match = doc;
            return yesAlreadyOpen;
        }
    }
    std::u16string p(path);
    // The length test keeps the start of the comparison inside the path. With the filter ".txt",
    // the path "A.TXT" has its last four characters compared without regard to case and is native.
    if (!m_filterExt.empty() && p.size() >= m_filterExt.size()) {
        auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; };
        bool same = std::equal(m_filterExt.begin(), m_filterExt.end(),
                               p.end() - static_cast<std::ptrdiff_t>(m_filterExt.size()),
                               [&](char16_t a, char16_t b) { return lower(a) == lower(b); });
        if (same)
            return yesAttemptNative;
    }
    return yesAttemptForeign;
}

CDocument* CDocTemplate::CreateNewDocument()
{
    auto* doc = m_pDocClass != nullptr ? dynamic_cast<CDocument*>(m_pDocClass->CreateObject()) : nullptr;
    // AddDocument is called before anyone else sees the document, so its template pointer is set
    // when the frame and views are made.
    if (doc != nullptr)
        AddDocument(doc);
    return doc;
}

CFrameWnd* CDocTemplate::CreateNewFrame(CDocument* doc, CFrameWnd* other)
{
    // Everything the frame and view need during creation travels in this local object. It lasts
    // until LoadFrame returns, so nobody may keep a pointer to it.
    CCreateContext context;
    context.m_pCurrentFrame = other;
    context.m_pCurrentDoc = doc;
    context.m_pNewViewClass = m_pViewClass;
    context.m_pNewDocTemplate = this;
    auto* frame = m_pFrameClass != nullptr ? dynamic_cast<CFrameWnd*>(m_pFrameClass->CreateObject()) : nullptr;
    if (frame == nullptr)
        return nullptr;
    if (!frame->LoadFrame(m_nIDResource, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, nullptr, &context)) {
        if (frame->m_hWnd == nullptr)
            delete frame;
        return nullptr;
    }
    return frame;
}

void CDocTemplate::InitialUpdateFrame(CFrameWnd* frame, CDocument* doc, BOOL makeVisible)
{
    frame->InitialUpdateFrame(doc, makeVisible);
}

void CDocTemplate::AddDocument(CDocument* doc) { doc->m_pDocTemplate = this; }

void CDocTemplate::RemoveDocument(CDocument* doc) { doc->m_pDocTemplate = nullptr; }

void CDocTemplate::CloseAllDocuments(BOOL)
{
    for (POSITION pos = GetFirstDocPosition(); pos != nullptr;) {
        // The position moves on before the document is closed, because closing may delete it.
        CDocument* doc = GetNextDoc(pos);
        doc->OnCloseDocument();
    }
}

void CDocTemplate::OnIdle()
{
    for (POSITION pos = GetFirstDocPosition(); pos != nullptr;)
        GetNextDoc(pos)->OnIdle();
}

CSingleDocTemplate::~CSingleDocTemplate()
{
    // Clears the pointer in the document directly, so that its destructor does not call a template
    // that no longer exists.
    if (m_pOnlyDoc != nullptr)
        m_pOnlyDoc->m_pDocTemplate = nullptr;
}

CDocument* CSingleDocTemplate::OpenDocumentFile(LPCWSTR path, BOOL makeVisible)
{
    CDocument* doc = m_pOnlyDoc;
    CFrameWnd* frame = nullptr;
    bool created = false;
    if (doc != nullptr) {
        // The one document is reused, so unsaved changes are settled first. A refusal returns null
        // and leaves the current document open.
        if (!doc->SaveModified())
            return nullptr;
        if (POSITION pos = doc->GetFirstViewPosition())
            frame = doc->GetNextView(pos)->GetParentFrame();
    } else {
        doc = CreateNewDocument();
        if (doc == nullptr)
            return nullptr;
        // Remembers whether a failure further down has to undo the document and frame or must
        // leave an existing pair alone.
        created = true;
    }
    if (frame == nullptr) {
        frame = CreateNewFrame(doc, nullptr);
        if (frame == nullptr) {
            if (created)
                delete doc;
            return nullptr;
        }
        CWinApp* app = AfxGetApp();
        // Must happen before InitialUpdateFrame, which compares the frame with m_pMainWnd to
        // choose the show command.
        if (app != nullptr && app->m_pMainWnd == nullptr)
            app->m_pMainWnd = frame;
    }
    // The handle is kept so that IsWindow can later tell whether the frame still exists without
    // touching the object.
    HWND frameWindow = frame->m_hWnd;
    BOOL opened = path == nullptr ? doc->OnNewDocument() : doc->OnOpenDocument(path);
    if (!opened) {
        // A failed opening gives up the frame made for it, and with it the new document.
        if (created && IsWindow(frameWindow)) {
            CWinApp* app = AfxGetApp();
            // The application must not keep a pointer to the frame, whose object is deleted along
            // with its window.
            if (app != nullptr && app->m_pMainWnd == frame)
                app->m_pMainWnd = nullptr;
            frame->DestroyWindow();
        }
        return nullptr;
    }
    // Set only after a successful opening, so a failed one does not give the document the new
    // name.
    if (path != nullptr)
        doc->SetPathName(path);
    InitialUpdateFrame(frame, doc, makeVisible);
    return doc;
}

void CSingleDocTemplate::AddDocument(CDocument* doc)
{
    CDocTemplate::AddDocument(doc);
    // Replaces whatever was recorded: this template knows one document at a time.
    m_pOnlyDoc = doc;
}

void CSingleDocTemplate::RemoveDocument(CDocument* doc)
{
    CDocTemplate::RemoveDocument(doc);
    // Another document may have taken the place meanwhile; then the record stays.
    if (m_pOnlyDoc == doc)
        m_pOnlyDoc = nullptr;
}

POSITION CSingleDocTemplate::GetFirstDocPosition() const
{
    // The value 1 is a mere token for "there is one", not an address, and must not be
    // dereferenced.
    return m_pOnlyDoc != nullptr ? reinterpret_cast<POSITION>(static_cast<intptr_t>(1)) : nullptr;
}

CDocument* CSingleDocTemplate::GetNextDoc(POSITION& position) const
{
    // Ends the walk after one step, so the usual loop over positions visits the single document
    // once.
    position = nullptr;
    return m_pOnlyDoc;
}
