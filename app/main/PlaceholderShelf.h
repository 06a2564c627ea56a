// The bookshelf template the program registers until the bookshelf window is built: a document
// that queues the files it is given, in an empty frame of the bookshelf's size and title. Until
// the bookshelf takes books onto its shelves, a book it is given opens straight in the reader,
// through a shelf of that one book.
#pragma once

#include "app/BookshelfData.h"
#include "app/main/DocTemplates.h"
#include "shelf/BookShelf.h"
#include "shelf/MgrContentsTbl.h"

#include <string>
#include <vector>

// The shelves as the facade sees them, holding one book: the file handed over, its title from
// its metadata (else its file name) and a memo file in the user's data folder.
class CSingleBookShelf : public IBookshelfData {
public:
    CSingleBookShelf() = default;
    ~CSingleBookShelf() override;
    CSingleBookShelf(const CSingleBookShelf&) = delete;
    CSingleBookShelf& operator=(const CSingleBookShelf&) = delete;

    // The record of the book at the path, which becomes the one book; null when the file is not
    // a book. These shelves stand in for the installed ones until Release.
    tag_MgrContentsTbl* Hold(const std::string& path);
    // Gives the shelves that were installed before Hold back their place.
    void Release();
    CBookShelf* GetShelf() { return &m_shelf; }

    // Everything but the one book's own record goes to the shelves installed before, when there
    // are any: a scrap kept from the handed book reaches the bookshelf's scrapbook.
    CBookShelf* GetHardDiskShelf() override { return m_previous ? m_previous->GetHardDiskShelf() : &m_shelf; }
    CBookShelf* GetCardShelf() override { return m_previous ? m_previous->GetCardShelf() : nullptr; }
    tag_MgrContentsTbl* FindBookById(CBookShelf* shelf, const WCHAR* id) override
    {
        return m_previous ? m_previous->FindBookById(shelf, id) : nullptr;
    }
    CString GetBookPath(CBookShelf* shelf, const tag_MgrContentsTbl* record) override;
    CString GetAnnotationPath(CBookShelf* shelf, const tag_MgrContentsTbl* record) override;
    std::u16string GetTitle(const tag_MgrContentsTbl* record) override;
    int TouchLastRead(CBookShelf* shelf, tag_MgrContentsTbl* record, DWORD time) override;
    void AddHistoryEntry(const tag_MgrContentsTbl* record, const CKVFBookmark* bookmark) override
    {
        if (m_previous && record != &m_record)
            m_previous->AddHistoryEntry(record, bookmark);
    }
    void RefreshScrapbook(CBookShelf* shelf) override
    {
        if (m_previous && shelf != &m_shelf)
            m_previous->RefreshScrapbook(shelf);
    }
    int CreateScrapbook(CBookShelf* shelf) override;

private:
    CBookShelf m_shelf;
    IBookshelfData* m_previous = nullptr;
    tag_MgrContentsTbl m_record;
    std::string m_path;
    std::string m_memoPath;
    std::u16string m_title;
};

class CPlaceholderShelfDoc : public CDocument {
    DECLARE_DYNCREATE(CPlaceholderShelfDoc)

public:
    // An existing file or folder is queued once (exact comparison); always TRUE, so that the
    // opening never reports a failure.
    BOOL OnOpenDocument(LPCWSTR path) override;

    // While the bookshelf frame is in front and no book is open, the next book of the queue not
    // yet opened opens in the reader (each once; a file that is not a book waits for the shelves).
    void OnIdle() override;

    const std::vector<std::u16string>& GetQueue() const { return m_queue; }
    CSingleBookShelf& GetSingleBookShelf() { return m_oneBook; }

private:
    std::vector<std::u16string> m_queue;
    size_t m_nextToOpen = 0;
    CSingleBookShelf m_oneBook;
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
