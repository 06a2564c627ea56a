// What the tests of the reader window share: a builder book (vertical or horizontal), a book
// management facade and book windows that record what the reader asks, a message box observer
// that answers every box, the screen size the display query reports, and a reader template that
// opens the book in a real frame and view.
#pragma once

#include "ReaderWindowTest.h"
#include "app/AppEnvironment.h"
#include "app/BookManagement.h"
#include "page/ContentsView.h"
#include "page/ScreenViewManager.h"
#include "platform/CString.h"
#include "platform/Registry.h"
#include "platform/TextConv.h"
#include "platform/window/Desktop.h"
#include "platform/window/MessageBox.h"
#include "reader/EBookDoc.h"
#include "reader/EBookFrame.h"
#include "reader/EBookView.h"
#include "render/RenderState.h"
#include "res/StringTable.h"
#include "shelf/MgrContentsTbl.h"
#include "tests/support/BookBuilder.h"
#include "tests/support/ObjectWriter.h"
#include "tests/support/PagedBookWriter.h"
#include "tests/support/SampleBookWriter.h"
#include "tests/support/TestFolder.h"

#include <sys/stat.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

inline constexpr UINT kReaderTemplateId = 132;

class RecordingFacade : public IBookManagementFacade {
public:
    tag_MgrContentsTbl* GetCurrentBook() override { return current; }
    CBookShelf* GetCurrentShelf() override { return shelf; }
    CKVFBookmark* GetStartBookmark() override { return startAt; }
    void SetCurrentBook(tag_MgrContentsTbl* record, CBookShelf* s, CKVFBookmark* start) override
    {
        current = record;
        shelf = s;
        startAt = start;
        events.push_back(record != nullptr ? "set" : "clear");
    }
    CString* GetBookPath(CString* out) override { return &(*out = CString(current ? paths[current] : "")); }
    // The current book's own memo file when one is named for it, else the common one.
    CString* GetAnnotationPath(CString* out) override
    {
        auto own = annotationPaths.find(current);
        return &(*out = CString(own != annotationPaths.end() ? own->second.c_str() : annotationPath.c_str()));
    }
    CString* GetTitle(CString* out) override { return &(*out = CString(title)); }
    int TouchLastRead() override
    {
        ++touches;
        return 0;
    }
    void AddToBookmarkHistory(const CKVFBookmark*) override {}
    BOOL FindBookById(const WCHAR*, tag_MgrContentsTbl**, CBookShelf**) override { return FALSE; }
    BOOL GetBookPathById(const WCHAR*, CString*) override { return FALSE; }
    void RefreshScrapbook() override {}
    BOOL CreateNewScrapbook() override { return FALSE; }

    tag_MgrContentsTbl* current = nullptr;
    CBookShelf* shelf = nullptr;
    CKVFBookmark* startAt = nullptr;
    std::map<const tag_MgrContentsTbl*, std::string> paths;
    std::string title = "読書の本";
    std::string annotationPath;
    std::map<const tag_MgrContentsTbl*, std::string> annotationPaths;
    int touches = 0;
    std::vector<std::string> events;
};

// The program's book windows: closing is recorded, opening goes to the reader template.
class RecordingBookWindows : public IBookWindows {
public:
    BOOL OpenBook(LPCSTR path) override
    {
        events.push_back(std::string("open ") + path);
        return opener ? opener(path) : FALSE;
    }
    void CloseBook() override { events.push_back("close"); }

    std::function<BOOL(const char*)> opener;
    std::vector<std::string> events;
};

// Answers every box at once (OK, or what `answer` says) and keeps its text.
class AnsweringObserver : public CMessageBoxObserver {
public:
    void OnMessageBoxOpened(const MessageBoxInfo& box) override
    {
        texts.push_back(Utf16ToUtf8(box.text));
        // Run once: a box opened by it is answered plainly.
        if (std::function<void()> run = std::move(whileOpen)) {
            whileOpen = nullptr;
            run();
        }
        EndMessageBox(IDOK);
    }
    std::vector<std::string> texts;
    std::function<void()> whileOpen;
};

inline std::string StringText(UINT id) { return LoadResString(id); }

class ReaderFixture : public testing::Test {
protected:
    void SetUp() override
    {
        ::mkdir(m_folder.File("machine").c_str(), 0755);
        SetRegistryFolders(m_folder.File("machine").c_str(), m_folder.File("user").c_str());
        SetReportedDisplaySize(1280, 1024);
        SetMessageBoxObserver(&m_boxes);
        CAppEnvironment::Instance()->SetFacade(&m_facade);
        CAppEnvironment::Instance()->SetBookWindows(&m_windows);
        m_template = std::make_unique<CSingleDocTemplate>(kReaderTemplateId, RUNTIME_CLASS(CEBookDoc),
                                                          RUNTIME_CLASS(CEBookFrame), ViewClass());
    }
    void TearDown() override
    {
        CloseReader();
        m_template.reset();
        CAppEnvironment::Instance()->SetFacade(nullptr);
        CAppEnvironment::Instance()->SetBookWindows(nullptr);
        SetMessageBoxObserver(nullptr);
        SetReportedDisplaySize(0, 0);
        SetChangeDisplaySettingsResult(DISP_CHANGE_SUCCESSFUL);
        SetRegistryFolders(nullptr, nullptr);
        ResetRenderGlobals();
    }
    virtual const CRuntimeClass* ViewClass() const { return RUNTIME_CLASS(CEBookView); }

    // A sample book of vertical pages, or the same pages advancing to the right.
    std::string WriteBook(const std::string& name, BOOL leftToRight, int pages = 12)
    {
        BookBuilder builder;
        builder.fileHeader.keyWord = 0x0100 | 0x35;
        if (leftToRight)
            builder.bookHeader.layoutFlags = 1 | 16;
        WriteSampleBook(builder, pages);
        const std::string path = m_folder.File(name);
        builder.WriteTo(path);
        return path;
    }

    // Short pages of one screen each, with the page-position table the slider counts by.
    std::string WriteShortPageBook(const std::string& name, BOOL leftToRight, int pages)
    {
        BookBuilder builder;
        builder.fileHeader.keyWord = 0x0100 | 0x35;
        if (leftToRight)
            builder.bookHeader.layoutFlags = 1 | 16;
        PagedBookWriter writer(builder);
        writer.AddPagePositions();
        for (int i = 0; i < pages; ++i)
            writer.Page({writer.TextBlock(Utf16Bytes(u"第" + Utf8ToUtf16(std::to_string(i + 1)) + u"頁。"))});
        writer.Finish();
        const std::string path = m_folder.File(name);
        builder.WriteTo(path);
        return path;
    }

    // Opens the path as the current book of the facade, as the bookshelf does; with a memo file
    // of its own when one is named.
    CEBookDoc* Open(const std::string& path, CKVFBookmark* startAt = nullptr, const std::string& memoFile = "")
    {
        m_records.push_back(std::make_unique<tag_MgrContentsTbl>());
        m_facade.current = m_records.back().get();
        m_facade.paths[m_facade.current] = path;
        if (!memoFile.empty())
            m_facade.annotationPaths[m_facade.current] = memoFile;
        m_facade.startAt = startAt;
        auto* doc = dynamic_cast<CEBookDoc*>(m_template->OpenDocumentFile(Utf8ToUtf16(path).c_str(), TRUE));
        PumpFor(30);
        return doc;
    }
    CEBookDoc* Doc() const
    {
        POSITION pos = m_template->GetFirstDocPosition();
        return pos != nullptr ? dynamic_cast<CEBookDoc*>(m_template->GetNextDoc(pos)) : nullptr;
    }
    CEBookView* View() const
    {
        CEBookDoc* doc = Doc();
        POSITION pos = doc != nullptr ? doc->GetFirstViewPosition() : nullptr;
        return pos != nullptr ? dynamic_cast<CEBookView*>(doc->GetNextView(pos)) : nullptr;
    }
    CEBookFrame* Frame() const
    {
        CEBookView* view = View();
        return view != nullptr ? dynamic_cast<CEBookFrame*>(view->GetParentFrame()) : nullptr;
    }
    // Closes the book as the frame does, if one is open.
    void CloseReader()
    {
        if (CEBookDoc* doc = Doc())
            doc->OnCloseDocument();
        PumpFor(10);
    }
    // A command as the control panel or a pane stamps it, then the frame's idle step.
    void Command(UINT id)
    {
        MSG msg{View()->m_hWnd, WM_COMMAND, id, 0, static_cast<DWORD>(GetMessageTime()), POINT{}};
        View()->DispatchCommand(&msg);
        PumpFor(20);
        if (CEBookFrame* frame = Frame())
            frame->OnIdle(0);
    }
    // From the cover to the pages, as the cover's "from the beginning" button goes.
    void ReadFromTheBeginning()
    {
        ASSERT_TRUE(View()->GoToPosition(0, 100, FALSE));
        View()->ShowPages();
        PumpFor(20);
        Frame()->OnIdle(0);
    }

    TestFolder m_folder;
    RecordingFacade m_facade;
    RecordingBookWindows m_windows;
    AnsweringObserver m_boxes;
    std::vector<std::unique_ptr<tag_MgrContentsTbl>> m_records;
    std::unique_ptr<CSingleDocTemplate> m_template;
};
