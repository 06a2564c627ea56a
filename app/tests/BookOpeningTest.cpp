// Opening and closing a book through the settings object: the facade's current book is set for
// the opening and cleared again when the reader could not open it or the book closes; while a
// book is open no other one opens.
#include "app/AppEnvironment.h"
#include "app/BookManagement.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Only the current book and the path; the shelves are not asked.
class RecordingFacade : public IBookManagementFacade {
public:
    tag_MgrContentsTbl* GetCurrentBook() override { return m_record; }
    CBookShelf* GetCurrentShelf() override { return m_shelf; }
    CKVFBookmark* GetStartBookmark() override { return m_startAt; }
    // Record, shelf and start bookmark change together and only here, so clearing the book must
    // also arrive as a call of this method, with null pointers.
    void SetCurrentBook(tag_MgrContentsTbl* record, CBookShelf* shelf, CKVFBookmark* startAt) override
    {
        m_record = record;
        m_shelf = shelf;
        m_startAt = startAt;
    }
    // The path depends on the current book. The windows therefore get /books/current.kvf only when
    // SetCurrentBook was called before the path was asked for.
    CString* GetBookPath(CString* out) override
    {
        *out = m_record != nullptr ? "/books/current.kvf" : "";
        return out;
    }
    CString* GetAnnotationPath(CString* out) override { return out; }
    CString* GetTitle(CString* out) override { return out; }
    int TouchLastRead() override { return 0; }
    void AddToBookmarkHistory(const CKVFBookmark*) override {}
    BOOL FindBookById(const WCHAR*, tag_MgrContentsTbl**, CBookShelf**) override { return FALSE; }
    BOOL GetBookPathById(const WCHAR*, CString*) override { return FALSE; }
    void RefreshScrapbook() override {}
    BOOL CreateNewScrapbook() override { return FALSE; }

private:
    tag_MgrContentsTbl* m_record = nullptr;
    CBookShelf* m_shelf = nullptr;
    CKVFBookmark* m_startAt = nullptr;
};

// Records what the windows were asked and what the facade held at that moment.
class RecordingWindows : public IBookWindows {
public:
    explicit RecordingWindows(IBookManagementFacade& facade) : m_facade(facade) {}

    BOOL OpenBook(LPCSTR path) override
    {
        calls.push_back(std::string("open ") + path);
        // Taken during the call, because this is when the reader window needs the bookmark; a look
        // after OpenBook has returned would not show that it was set in time.
        startAtDuringOpen = m_facade.GetStartBookmark();
        // Moved into a local before it runs, since the function itself calls OpenBook, and a
        // nested opening that got through would come back to this line.
        if (std::function<void()> run = std::move(whileOpening))
            run();
        return opens;
    }
    void CloseBook() override
    {
        calls.push_back("close");
        // Shows whether the facade was cleared before or after the windows were told to close.
        bookAtClose = m_facade.GetCurrentBook();
    }

    BOOL opens = TRUE;
    // Runs once inside the opening, as a message box of the opening lets the bookshelf's input in.
    std::function<void()> whileOpening;
    std::vector<std::string> calls;
    CKVFBookmark* startAtDuringOpen = nullptr;
    // Starts as a pointer that is not null, so a null found later proves that CloseBook ran and
    // saw no current book.
    tag_MgrContentsTbl* bookAtClose = reinterpret_cast<tag_MgrContentsTbl*>(1);

private:
    IBookManagementFacade& m_facade;
};

// The settings object is shared by the whole process and holds pointers to these two members, so
// TearDown takes them out before the fixture is destroyed.
class BookOpeningTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        env->SetFacade(&facade);
        env->SetBookWindows(&windows);
    }
    void TearDown() override
    {
        env->SetFacade(nullptr);
        env->SetBookWindows(nullptr);
    }

    CAppEnvironment* env = CAppEnvironment::Instance();
    // Must stay above windows: members are initialised in the order of declaration, and windows
    // takes a reference to it.
    RecordingFacade facade;
    RecordingWindows windows{facade};
    // Stand-ins: the settings object only hands the pointers on.
    tag_MgrContentsTbl* record = reinterpret_cast<tag_MgrContentsTbl*>(0x10);
    CBookShelf* shelf = reinterpret_cast<CBookShelf*>(0x20);
    CKVFBookmark* startAt = reinterpret_cast<CKVFBookmark*>(0x30);
};

TEST_F(BookOpeningTest, OpeningSetsTheCurrentBookAndOpensItsFileWithTheStartBookmarkReadable)
{
    EXPECT_TRUE(env->OpenBook(record, shelf, startAt));
    EXPECT_EQ(windows.calls, std::vector<std::string>{"open /books/current.kvf"});
    EXPECT_EQ(windows.startAtDuringOpen, startAt);
    EXPECT_EQ(env->GetFacade()->GetCurrentBook(), record);
    EXPECT_EQ(env->GetFacade()->GetCurrentShelf(), shelf);

    env->CloseBook();
    EXPECT_EQ(windows.calls.back(), "close");
    EXPECT_EQ(windows.bookAtClose, nullptr) << "the current book is cleared before the bookshelf returns";
    // Closing clears the shelf and bookmark along with the record, so the next opening cannot pick
    // up an old start position.
    EXPECT_EQ(facade.GetCurrentShelf(), nullptr);
    EXPECT_EQ(facade.GetStartBookmark(), nullptr);
}

TEST_F(BookOpeningTest, AFailedOpeningClearsTheCurrentBook)
{
    // The current book is set before the windows are asked, so a refusal by them means that it has
    // to be undone.
    windows.opens = FALSE;
    EXPECT_FALSE(env->OpenBook(record, shelf, startAt));
    EXPECT_EQ(facade.GetCurrentBook(), nullptr);
    EXPECT_EQ(facade.GetCurrentShelf(), nullptr);
    EXPECT_EQ(facade.GetStartBookmark(), nullptr);
}

TEST_F(BookOpeningTest, AnotherBookIsRefusedWhileOneIsOpenOrOpeningAndOpensOnceItClosed)
{
    auto* other = reinterpret_cast<tag_MgrContentsTbl*>(0x40);
    auto* otherShelf = reinterpret_cast<CBookShelf*>(0x50);
    // Starts as TRUE, so the check for FALSE also fails if the nested call never ran.
    BOOL openedWhileOpening = TRUE;
    windows.whileOpening = [&] { openedWhileOpening = env->OpenBook(other, otherShelf, nullptr); };
    ASSERT_TRUE(env->OpenBook(record, shelf, startAt));
    EXPECT_FALSE(openedWhileOpening);
    // The nested attempt came while the first opening had not yet returned, so a book must count
    // as open from the start of its opening, not from its success.
    EXPECT_EQ(windows.calls, std::vector<std::string>{"open /books/current.kvf"});

    windows.calls.clear();
    EXPECT_FALSE(env->OpenBook(other, otherShelf, nullptr));
    EXPECT_TRUE(windows.calls.empty()) << "the reader window is not asked";
    // A refused opening must leave the facade alone; otherwise the reader would show one book
    // while the facade named another.
    EXPECT_EQ(facade.GetCurrentBook(), record);
    EXPECT_EQ(facade.GetCurrentShelf(), shelf);

    env->CloseBook();
    // The same arguments that were refused above now succeed, so the open book was the only
    // obstacle.
    EXPECT_TRUE(env->OpenBook(other, otherShelf, nullptr));
    EXPECT_EQ(facade.GetCurrentBook(), other);
}

TEST_F(BookOpeningTest, WithoutTheProgramsWindowsNothingOpens)
{
    env->SetBookWindows(nullptr);
    EXPECT_FALSE(env->OpenBook(record, shelf, startAt));
    // No book may stay current when there was no window to show it in.
    EXPECT_EQ(facade.GetCurrentBook(), nullptr);
    // Closing has to cope with having neither windows nor an open book.
    env->CloseBook();
    EXPECT_TRUE(windows.calls.empty());
}

} // namespace
