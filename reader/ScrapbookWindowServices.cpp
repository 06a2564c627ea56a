// The scrapbook client's services in the program: the engine, the installed facade, the
// program's boxes, the waiting panel and the wait cursor.
#include "app/AppEnvironment.h"
#include "platform/window/Desktop.h"
#include "platform/window/MessageBox.h"
#include "platform/window/WinApp.h"
#include "reader/ScrapbookClient.h"
#include "scrapbook/ScrapEngine.h"
#include "ui/StaticMessage.h"

namespace {

// Room for the text in any of the program's fonts; the height is three lines of it.
constexpr int kPanelWidth = 260;

class CScrapbookWindowServices : public IScrapbookClientServices {
public:
    explicit CScrapbookWindowServices(CWnd* owner) : m_owner(owner) {}

    int AddScrap(const char16_t* label, DWORD labelBytes, DWORD pageId, DWORD startBlockId, DWORD startOffset,
                 DWORD endBlockId, DWORD endOffset, const ScrapPicture* picture) override
    {
        return ::ScrapAdd(label, labelBytes, pageId, startBlockId, startOffset, endBlockId, endOffset, picture);
    }
    IBookManagementFacade* Facade() override { return CAppEnvironment::Instance()->GetFacade(); }
    int ShowMessage(UINT stringId, UINT type) override { return AfxMessageBox(stringId, type); }
    void ShowPanel() override
    {
        CWnd* owner = m_owner != nullptr ? m_owner : AfxGetMainWnd();
        CWnd* topLevel = owner != nullptr ? owner->GetTopLevelParent() : nullptr;
        if (topLevel == nullptr || m_panel != nullptr)
            return;
        m_panel = std::make_unique<CStaticMessage>();
        if (!m_panel->CreateFromString(IDS_SCRAP_KEEPING,
                                       WS_CHILD | WS_VISIBLE | WS_DLGFRAME | SS_CENTER | SS_CENTERIMAGE,
                                       CRect(0, 0, kPanelWidth, 0), topLevel)) {
            m_panel.reset();
            return;
        }
        // Over the reader's view, its sibling in the same window.
        ::SetWindowPos(m_panel->m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        m_panel->UpdateWindow();
    }
    void RemovePanel() override { m_panel.reset(); }
    void BeginWaitCursor() override { ::BeginWaitCursor(); }
    void RestoreWaitCursor() override { ::RestoreWaitCursor(); }
    void EndWaitCursor() override { ::EndWaitCursor(); }

private:
    CWnd* m_owner;
    std::unique_ptr<CStaticMessage> m_panel;
};

} // namespace

std::unique_ptr<IScrapbookClientServices> ScrapbookWindowServices(CWnd* owner)
{
    return std::make_unique<CScrapbookWindowServices>(owner);
}
