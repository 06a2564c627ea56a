// The bookshelf template the program registers until the bookshelf window is built: a document
// that queues the files it is given, in an empty frame of the bookshelf's size and title.
#pragma once

#include "app/main/DocTemplates.h"

#include <string>
#include <vector>

class CPlaceholderShelfDoc : public CDocument {
    DECLARE_DYNCREATE(CPlaceholderShelfDoc)

public:
    // An existing file or folder is queued once (exact comparison); always TRUE, so that the
    // opening never reports a failure.
    BOOL OnOpenDocument(LPCWSTR path) override;

    const std::vector<std::u16string>& GetQueue() const { return m_queue; }

private:
    std::vector<std::u16string> m_queue;
};

class CPlaceholderShelfFrame : public CFrameWnd {
    DECLARE_DYNCREATE(CPlaceholderShelfFrame)

public:
    static constexpr int kWidth = 1024;
    static constexpr int kHeight = 600;

    BOOL LoadFrame(UINT resourceId, DWORD style = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, CWnd* parent = nullptr,
                   CCreateContext* context = nullptr) override;
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
};

// The bookshelf template of the placeholder document and frame, with no view.
CBookshelfTemplate* MakePlaceholderShelfTemplate();
