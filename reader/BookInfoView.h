// CBookInfoView: the information pane beside the cover. A framed thumbnail of the book's current
// page (a stand-in picture before any page is laid out) and, from the book's metadata, its
// label, its first two categories, a summary of its classifications, page count and book ID,
// and its free text. It draws itself again when the view's zoom has changed.
#pragma once

#include "page/KVFView.h"
#include "reader/ReaderPaneHost.h"

#include <memory>
#include <string>

class CKVFXMLInfo;

class CBookInfoView : public CKVFView {
public:
    static constexpr UINT kPaneId = 339;
    // Table of contents, memo list and Close book.
    static constexpr DWORD kPanelMask = 0x4600;

    CBookInfoView();
    ~CBookInfoView() override;

    // The pane window "bi".
    BOOL Create(DWORD style, const RECT& rect, IReaderPaneHost* view, UINT id);
    // Draws the pane into the back bitmap at the view's zoom; FALSE without a book.
    BOOL RenderInfo();
    const gfx::Bitmap* GetThumbnail() const { return m_thumbnail.get(); }

protected:
    void OnPaint() override;

private:
    IReaderPaneHost* m_pHost = nullptr;
    const CKVFXMLInfo* m_pInfo = nullptr;
    std::unique_ptr<gfx::Bitmap> m_thumbnail;
};

// The summary lines of the pane: the classifications joined by ideographic spaces; the page
// count followed by "ページ", or an empty line without one; the book ID.
std::u16string BuildInfoSummary(const CKVFXMLInfo& info);
