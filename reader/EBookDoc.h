// CEBookDoc: the reader window's document. It owns the open book's reader (published through
// CurrentReaderSlot, so at most one book is open), answers the reader's questions about the book
// through the book management facade, reports reader failures that happened in the background
// once a message box can be shown, and opens the book a link named once this one is closed.
#pragma once

#include "bookfile/StringX.h"
#include "platform/Types.h"
#include "platform/window/DocView.h"

#include <ctime>

class CBookShelf;
class CKVFBookmark;
class CKVFReader;
class CString;
struct tag_MgrContentsTbl;

class CEBookDoc : public CDocument {
    DECLARE_DYNCREATE(CEBookDoc)

public:
    CEBookDoc() = default;
    ~CEBookDoc() override;

    BOOL OnNewDocument() override { return CDocument::OnNewDocument(); }
    // Replaces the open reader with a new one on the path, once the views have given the open
    // book up; 6302, or the exception's own text, when it cannot be opened.
    BOOL OnOpenDocument(LPCWSTR path) override;
    // Back to the bookshelf, then the jump target's book, if one is stored.
    void OnCloseDocument() override;
    // The window keeps the book's title, never the file name.
    void SetPathName(LPCWSTR path, BOOL addToRecent = TRUE) override;
    // Shows a pending reader exception when the reader frame can show a message box; else it
    // waits for a later idle step.
    void OnIdle() override;

    CKVFReader* GetReader() const;
    CKVFBookmark* GetStartBookmark() const;
    void GetAnnotationPath(CString* out) const;
    time_t GetLastReadTime() const;
    void TouchLastRead();
    void AddToBookmarkHistory(const CKVFBookmark* bookmark);
    BOOL IsScrapbook() const;
    // The first target wins: FALSE, and nothing stored, when one is stored already.
    BOOL SetJumpTarget(tag_MgrContentsTbl* record, CBookShelf* shelf);

    tag_MgrContentsTbl* GetJumpTargetRecord() const { return m_pJumpRecord; }
    CBookShelf* GetJumpTargetShelf() const { return m_pJumpShelf; }

protected:
    // The reader for a new opening; a test makes one that throws.
    virtual CKVFReader* NewReader();

private:
    void DeleteReader();

    tag_MgrContentsTbl* m_pJumpRecord = nullptr;
    CBookShelf* m_pJumpShelf = nullptr;
    // The cell this document made for CurrentReaderSlot.
    CKVFReader** m_pReaderCell = nullptr;
};
