// The placeholder bookshelf: its document's queue and its empty frame.
#include "app/main/PlaceholderShelf.h"

#include "platform/FileApi.h"
#include "platform/TextConv.h"

#include <algorithm>

IMPLEMENT_DYNCREATE(CPlaceholderShelfDoc, CDocument)
IMPLEMENT_DYNCREATE(CPlaceholderShelfFrame, CFrameWnd)

BOOL CPlaceholderShelfDoc::OnOpenDocument(LPCWSTR path)
{
    if (path == nullptr || GetFileAttributesA(Utf16ToUtf8(path).c_str()) == INVALID_FILE_ATTRIBUTES)
        return TRUE;
    if (std::find(m_queue.begin(), m_queue.end(), path) == m_queue.end())
        m_queue.emplace_back(path);
    return TRUE;
}

BOOL CPlaceholderShelfFrame::LoadFrame(UINT resourceId, DWORD style, CWnd* parent, CCreateContext* context)
{
    if (!CFrameWnd::LoadFrame(resourceId, style, parent, context))
        return FALSE;
    // The bookshelf pops its menus up under buttons of its own: the frame has no menu bar.
    if (HMENU menu = ::GetMenu(m_hWnd)) {
        ::SetMenu(m_hWnd, nullptr);
        ::DestroyMenu(menu);
    }
    return TRUE;
}

BOOL CPlaceholderShelfFrame::PreCreateWindow(CREATESTRUCT& cs)
{
    if (!CFrameWnd::PreCreateWindow(cs))
        return FALSE;
    cs.cx = kWidth;
    cs.cy = kHeight;
    return TRUE;
}

CBookshelfTemplate* MakePlaceholderShelfTemplate()
{
    auto* shelf = new CBookshelfTemplate(IDR_MAINFRAME, RUNTIME_CLASS(CPlaceholderShelfDoc),
                                         RUNTIME_CLASS(CPlaceholderShelfFrame), nullptr);
    shelf->SetFilterExt(u".kvf");
    return shelf;
}
